/*
 * Writes text as quoted JSON strings and builds the error answers whose JSON body carries the
 * reason.
 */
#include "Json.h"

#include <array>

#include "Answer.h"

namespace tabeliks::service {

namespace {

// What a JSON string cannot hold as it is: control characters, the quote, the backslash.
constexpr std::array<bool, 256> kEscaped = [] {
    std::array<bool, 256> escaped{};
    for (int byte = 0; byte < 0x20; ++byte) escaped[byte] = true;
    escaped['"'] = escaped['\\'] = true;
    return escaped;
}();

}  // namespace

void AppendJsonString(std::string& out, std::string_view utf8) {
    static const char kHex[] = "0123456789abcdef";
    // Reserves the unescaped length plus the two quotes; escapes may still grow the string.
    out.reserve(out.size() + utf8.size() + 2);
    out += '"';
    std::size_t plain = 0;  // start of the run copied as it is
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // Bytes from 0x80 up are not escaped, so UTF-8 sequences are copied in runs as they stand.
        if (!kEscaped[byte]) continue;
        out.append(utf8.data() + plain, i - plain);
        plain = i + 1;
        if (byte == '"' || byte == '\\') {
            const char escape[] = {'\\', static_cast<char>(byte)};
            out.append(escape, sizeof escape);
        } else {
            const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 15]};
            out.append(escape, sizeof escape);
        }
    }
    out.append(utf8.data() + plain, utf8.size() - plain);
    out += '"';
}

Answer ErrorAnswer(int status, const std::string& reason) {
    std::string body = "{\"error\":";
    AppendJsonString(body, reason);
    body += '}';
    // The body is {"error":"<reason>"}, and the reason also goes into the answer unescaped.
    return Answer{status, reason, std::move(body), std::nullopt};
}

}  // namespace tabeliks::service
