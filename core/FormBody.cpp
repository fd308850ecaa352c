/*
 * Builds the form-encoded body posted for the request lines. FormBody trims empty lines at both
 * ends, splits each remaining line at its first '=' and passes each side through FormEncode.
 * FormEncode writes unreserved ASCII as it is and everything else as percent-encoded UTF-8.
 */
#include "FormBody.h"

#include "Text.h"

namespace tabeliks {
namespace {

bool IsUnreserved(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'*' || c == u'-' || c == u'.' || c == u'_';
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendPercentEncoded(std::string& out, std::u16string_view character) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char byte : ToUtf8(character)) {
        out.push_back('%');
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0x0F]);
    }
}

}  // namespace

std::string FormEncode(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u' ') {
            out.push_back('+');
        } else if (IsUnreserved(c)) {
            out.push_back(static_cast<char>(c));
        } else if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            AppendPercentEncoded(out, text.substr(i, 2));
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            // Example: a lone U+D800 is written as "&#55296;".
            out += "&#" + std::to_string(static_cast<unsigned>(c)) + ";";
        } else {
            AppendPercentEncoded(out, text.substr(i, 1));
        }
    }
    return out;
}

std::string FormBody(const RequestLines& lines) {
    size_t first = 0;
    size_t last = lines.size();
    while (first < last && lines[first].empty()) ++first;
    while (last > first && lines[last - 1].empty()) --last;

    std::string body;
    for (size_t i = first; i < last; ++i) {
        if (i > first) body.push_back('&');
        const std::u16string& line = lines[i];
        // Only the first '=' splits; later ones are encoded, so "x=1=2" gives "x=1%3D2". Empty
        // lines between others still add an '&'.
        const size_t eq = line.find(u'=');
        if (eq == std::u16string::npos) {
            body += FormEncode(line);
        } else {
            body += FormEncode(std::u16string_view(line).substr(0, eq));
            body.push_back('=');
            body += FormEncode(std::u16string_view(line).substr(eq + 1));
        }
    }
    return body;
}

}  // namespace tabeliks
