/*
 * Splits a form-encoded body into decoded name-value pairs and reads typed values from them,
 * refusing bad input with 400. Parse cuts the body at each '&', decodes both halves of every
 * non-empty pair, checks UTF-8 after decoding and rejects a repeated name. Every typed getter goes
 * through Required, so a missing field is reported before a malformed one.
 */
#include "FormFields.h"

#include <charconv>

#include "Answer.h"
#include "Clock.h"

namespace tabeliks::service {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%') {
            // Both hex digits must lie inside the text: "%4" at the end, or "%zz" anywhere, gives
            // -1 and the body is refused.
            const int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
            if (high < 0 || low < 0) throw Refusal(400, "the form body has a malformed % escape");
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    // UTF-8 is checked on the decoded bytes, because escapes such as %C3%A9 only form a character
    // once they are joined.
    if (!IsValidUtf8(out)) throw Refusal(400, "the form body is not UTF-8");
    return out;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            code = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            code = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            code = b & 0x07;
        } else {
            return false;
        }
        if (i + length > bytes.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Rejects overlong three- and four-byte forms, values past U+10FFFF and surrogate halves;
        // for example, ED A0 80 builds 0xD and then 0x360, ends at 0xD800 and fails.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

std::optional<std::int32_t> ParseInt32(std::string_view text) {
    // "-2147483648" is eleven characters long, so the twelve-byte cap never turns away a value in
    // range; from_chars refuses a leading plus.
    if (text.empty() || text.size() > 12) return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

FormFields FormFields::Parse(std::string_view body) {
    FormFields form;
    std::size_t start = 0;
    // The loop runs while start <= size, so the piece after the last '&' is read; empty pieces, as
    // in "a=1&&b=2" or after a trailing '&', are skipped.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view pair = body.substr(start, end - start);
        if (!pair.empty()) {
            const std::size_t equals = pair.find('=');
            std::string name = Decode(pair.substr(0, equals));
            // A pair without '=' gets an empty value, so "flag" reads the same as "flag=".
            std::string value = equals == std::string_view::npos ? std::string() : Decode(pair.substr(equals + 1));
            // Names are compared after decoding, so "a" and "%61" count as the same field and the
            // second is refused.
            if (form.Find(name)) throw Refusal(400, "the field " + name + " is given twice");
            form.fields_.emplace_back(std::move(name), std::move(value));
        }
        start = end + 1;
    }
    return form;
}

const std::string* FormFields::Find(std::string_view name) const {
    for (const auto& [n, v] : fields_) {
        if (n == name) return &v;
    }
    return nullptr;
}

const std::string& FormFields::Required(std::string_view name) const {
    const std::string* value = Find(name);
    if (!value) throw Refusal(400, std::string(name) + " is missing");
    return *value;
}

std::int32_t FormFields::Int32(std::string_view name) const {
    const auto value = ParseInt32(Required(name));
    if (!value) throw Refusal(400, std::string(name) + " is not a 32-bit integer");
    return *value;
}

std::string FormFields::Date(std::string_view name) const {
    const std::string& text = Required(name);
    // Once the text names a real day it is returned exactly as given, keeping its yyyy-mm-dd
    // spelling.
    if (!ParseDate(text)) throw Refusal(400, std::string(name) + " is not a date of the form yyyy-mm-dd");
    return text;
}

bool FormFields::Flag(std::string_view name) const {
    const std::string& text = Required(name);
    if (text != "1" && text != "0") throw Refusal(400, std::string(name) + " is neither 1 nor 0");
    return text == "1";
}

}  // namespace tabeliks::service
