/*
 * Turns the body of an HTTP answer into UTF-16 according to its Content-Type. A charset parameter
 * wins when present. Without one, JSON types are read as UTF-8, text XML types as ASCII, and
 * application XML types by their byte-order mark or XML declaration; other text and everything
 * else is read as Latin-1. UTF-8, Latin-1 and US-ASCII are decoded here. Any other listed code
 * page goes to the CodePages object, with Latin-1 as the fallback when it cannot decode.
 */
#include "Charset.h"

#include "Text.h"

namespace tabeliks {
namespace {

constexpr unsigned kUtf8 = 65001;
constexpr unsigned kLatin1 = 28591;
constexpr unsigned kUsAscii = 20127;

struct CharsetName {
    std::string_view name;
    unsigned codePage;
};

// Names are matched whole and ignoring ASCII case, so "UTF-8" and "utf-8" give the same code page;
// several aliases lead to one page.
constexpr CharsetName kCharsets[] = {
    {"utf-8", kUtf8},           {"utf8", kUtf8},
    {"us-ascii", kUsAscii},     {"ascii", kUsAscii},           {"ansi_x3.4-1968", kUsAscii},
    {"iso-8859-1", kLatin1},    {"iso8859-1", kLatin1},        {"latin1", kLatin1},
    {"iso_8859-1", kLatin1},    {"l1", kLatin1},               {"cp819", kLatin1},
    {"iso-8859-2", 28592},      {"iso-8859-5", 28595},         {"iso-8859-15", 28605},
    {"windows-1250", 1250},     {"windows-1251", 1251},        {"windows-1252", 1252},
    {"windows-1253", 1253},     {"windows-1254", 1254},        {"windows-1257", 1257},
    {"cp1250", 1250},           {"cp1251", 1251},              {"cp1252", 1252},
    {"x-cp1251", 1251},         {"koi8-r", 20866},             {"koi8-u", 21866},
    {"ibm866", 866},            {"cp866", 866},                {"866", 866},
};

// One output unit per byte: bytes from 0x80 up become '?', so the result always has the input's
// length.
std::u16string FromUsAscii(std::string_view bytes) {
    std::u16string out(bytes.size(), u'?');
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) out[i] = b;
    }
    return out;
}

std::u16string DecodeIn(unsigned codePage, std::string_view bytes, const CodePages& codePages) {
    switch (codePage) {
        case kUtf8: return FromUtf8(bytes);
        case kLatin1: return FromLatin1(bytes);
        case kUsAscii: return FromUsAscii(bytes);
        default: break;
    }
    // Code pages beyond the three built in go to the CodePages object; when it returns nothing,
    // the bytes are read as Latin-1, which accepts any byte.
    if (std::optional<std::u16string> text = codePages.Decode(codePage, bytes)) return std::move(*text);
    return FromLatin1(bytes);
}

// Only spaces and tabs are trimmed, from both ends.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

struct MediaType {
    std::string type;     // lower case
    std::string subtype;  // lower case
    std::optional<std::string> charset;
};

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = AsciiLower(c);
    return out;
}

// The part before the first semicolon gives the type and subtype, lower-cased; with no slash the
// subtype stays empty.
MediaType ParseMediaType(std::string_view field) {
    MediaType media;
    const size_t semicolon = field.find(';');
    const std::string_view essence = Trim(field.substr(0, semicolon));
    const size_t slash = essence.find('/');
    media.type = Lower(Trim(essence.substr(0, slash)));
    if (slash != std::string_view::npos) media.subtype = Lower(Trim(essence.substr(slash + 1)));

    std::string_view params = semicolon == std::string_view::npos ? std::string_view() : field.substr(semicolon + 1);
    // Every semicolon splits off a parameter. Parameters without '=' are skipped, and the first
    // charset parameter ends the scan: for text/html; Charset="UTF-8" the charset is UTF-8.
    while (!params.empty()) {
        const size_t next = params.find(';');
        const std::string_view param = params.substr(0, next);
        params = next == std::string_view::npos ? std::string_view() : params.substr(next + 1);
        const size_t eq = param.find('=');
        if (eq == std::string_view::npos) continue;
        if (!EqualsIgnoringAsciiCase(Trim(param.substr(0, eq)), "charset")) continue;
        std::string_view value = Trim(param.substr(eq + 1));
        // Quotes are removed only when the value both starts and ends with one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        media.charset = std::string(value);
        break;
    }
    return media;
}

// XML 1.0, appendix F: a byte-order mark, else the declaration's encoding, else UTF-8.
std::u16string DecodeXml(std::string_view body, const CodePages& codePages) {
    // A UTF-8 byte-order mark is dropped before decoding.
    if (body.substr(0, 3) == "\xEF\xBB\xBF") return FromUtf8(body.substr(3));
    if (body.substr(0, 2) == "\xFF\xFE" || body.substr(0, 2) == "\xFE\xFF") {
        const bool little = body[0] == '\xFF';
        std::u16string text;
        // Units are built two bytes at a time after the mark, and a last odd byte is left out: FF
        // FE 41 00 reads as little-endian 0x0041, the letter A.
        for (size_t i = 2; i + 1 < body.size(); i += 2) {
            const auto a = static_cast<unsigned char>(body[i]);
            const auto b = static_cast<unsigned char>(body[i + 1]);
            text.push_back(static_cast<char16_t>(little ? a | (b << 8) : (a << 8) | b));
        }
        return text;
    }
    if (body.substr(0, 5) == "<?xml") {
        // With no "?>" the search runs over the whole body.
        const std::string_view decl = body.substr(0, body.find("?>"));
        const size_t at = decl.find("encoding");
        if (at != std::string_view::npos) {
            // Spaces may surround the '=' and the value may be in either kind of quote, as in
            // encoding = 'windows-1251'.
            std::string_view rest = Trim(decl.substr(at + 8));
            if (!rest.empty() && rest.front() == '=') {
                rest = Trim(rest.substr(1));
                if (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) {
                    const size_t end = rest.find(rest.front(), 1);
                    if (end != std::string_view::npos) {
                        if (const auto cp = CodePageOfCharset(rest.substr(1, end - 1))) {
                            // The whole body, declaration included, is decoded in the declared
                            // code page.
                            return DecodeIn(*cp, body, codePages);
                        }
                        // A declared name missing from the table gives Latin-1; a declaration
                        // without a well-formed encoding value falls through to UTF-8.
                        return FromLatin1(body);
                    }
                }
            }
        }
    }
    return FromUtf8(body);
}

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

// Linear scan of the table; the name must equal an entry entirely, without trimming, so " utf-8"
// finds nothing.
std::optional<unsigned> CodePageOfCharset(std::string_view name) {
    for (const CharsetName& c : kCharsets) {
        if (EqualsIgnoringAsciiCase(c.name, name)) return c.codePage;
    }
    return std::nullopt;
}

std::u16string DecodeAnswerBody(std::string_view contentType, std::string_view body,
                                const CodePages& codePages) {
    const MediaType media = ParseMediaType(contentType);
    if (media.charset) {
        // An explicit charset applies to every media type, JSON included; a name not in the table
        // gives Latin-1.
        if (const auto cp = CodePageOfCharset(*media.charset)) return DecodeIn(*cp, body, codePages);
        return FromLatin1(body);
    }
    // JSON is UTF-8 unless labelled otherwise (RFC 8259).
    if ((media.type == "application" && media.subtype == "json") || EndsWith(media.subtype, "+json")) {
        return FromUtf8(body);
    }
    if (media.type == "text") {
        if (media.subtype == "xml" || media.subtype == "xml-external-parsed-entity" || EndsWith(media.subtype, "+xml")) {
            // Without a charset, text XML types are read as ASCII, every byte from 0x80 up turning
            // into '?'.
            return FromUsAscii(body);
        }
        return FromLatin1(body);
    }
    if ((media.type == "application" &&
         (media.subtype == "xml" || media.subtype == "xml-external-parsed-entity" || media.subtype == "xml-dtd")) ||
        EndsWith(media.subtype, "+xml")) {
        // Only application XML types look at the body itself for a byte-order mark or declaration.
        return DecodeXml(body, codePages);
    }
    // Anything else, including an empty Content-Type, is read as Latin-1.
    return FromLatin1(body);
}

}  // namespace tabeliks
