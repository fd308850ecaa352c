#include "Json.h"

#include "Answer.h"

namespace tabeliks::service {

void AppendJsonString(std::string& out, std::string_view utf8) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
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
