#include "Json.h"

#include "Answer.h"

namespace tabeliks::service {

void AppendJsonString(std::string& out, std::string_view utf8) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t plain = 0;  // start of the run copied as it is
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
        out.append(utf8.data() + plain, i - plain);
        plain = i + 1;
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else {
            const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 15]};
            out.append(escape, sizeof escape);
        }
    }
    out.append(utf8.data() + plain, utf8.size() - plain);
    out += '"';
}

void JsonWriter::Separate() {
    if (needComma_) out_ += ',';
}

JsonWriter& JsonWriter::BeginObject() {
    Separate();
    out_ += '{';
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    out_ += '}';
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    Separate();
    out_ += '[';
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    out_ += ']';
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
    Separate();
    AppendJsonString(out_, name);
    out_ += ':';
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view utf8) {
    Separate();
    AppendJsonString(out_, utf8);
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::Integer(std::int64_t value) {
    Separate();
    out_ += std::to_string(value);
    needComma_ = true;
    return *this;
}

Answer ErrorAnswer(int status, const std::string& reason) {
    return Answer{status, reason, JsonWriter().BeginObject().Key("error").String(reason).EndObject().Take()};
}

}  // namespace tabeliks::service
