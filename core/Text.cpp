/*
 * Converts between UTF-16 strings and UTF-8, Latin-1 or ASCII bytes, and adds small helpers for
 * error messages and ASCII-only case-insensitive comparison. Both UTF converters size their output
 * for the worst case up front, write through a raw pointer and cut the string to the written
 * length at the end.
 */
#include "Text.h"

namespace tabeliks {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::u16string FromUtf8(std::string_view bytes) {
    // Never more UTF-16 units than bytes: write in place, then cut to size.
    std::u16string out(bytes.size(), u'\0');
    char16_t* o = out.data();
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            *o++ = b0;
            ++i;
            continue;
        }
        // A lead of C2..DF needs one continuation byte: D0 96 gives U+0416. C0 and C1 could only
        // form overlong sequences, so they fall through to the replacement below.
        if (b0 >= 0xC2 && b0 <= 0xDF && i + 1 < n && IsContinuation(static_cast<unsigned char>(bytes[i + 1]))) {
            // Two-byte characters (Cyrillic) are the common case here.
            *o++ = static_cast<char16_t>(((b0 & 0x1F) << 6) | (bytes[i + 1] & 0x3F));
            i += 2;
            continue;
        }
        int length;
        char32_t cp;
        // E0 with A0..BF excludes overlong three-byte forms, ED with 80..9F excludes surrogates,
        // F0 with 90..BF excludes overlong four-byte forms, and F4 with 80..8F keeps code points
        // at or below U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            cp = b0 & 0x0F;
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;  // no surrogates
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            cp = b0 & 0x07;
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;
        } else {
            *o++ = kReplacement;
            // A stray continuation byte or a lead of F5..FF becomes one replacement.
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool complete = true;
        for (int k = 1; k < length; ++k, ++j) {
            if (j >= n) { complete = false; break; }
            const auto b = static_cast<unsigned char>(bytes[j]);
            const bool ok = k == 1 ? (b >= lo && b <= hi) : IsContinuation(b);
            if (!ok) { complete = false; break; }
            cp = (cp << 6) | (b & 0x3F);
        }
        // On a bad byte, j stops at it without consuming it, so it is read again as the next lead:
        // E2 82 41 gives one U+FFFD, then "A".
        i = j;
        if (!complete) {
            *o++ = kReplacement;
        } else if (cp < 0x10000) {
            *o++ = static_cast<char16_t>(cp);
        } else {
            // Above U+FFFF a surrogate pair is written: U+1F600 becomes D83D DE00.
            cp -= 0x10000;
            *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

std::string ToUtf8(std::u16string_view text) {
    // At most three bytes per UTF-16 unit: write in place, then cut to size.
    std::string out(text.size() * 3, '\0');
    char* o = out.data();
    const auto put = [&o](unsigned value) { *o++ = static_cast<char>(value); };
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp < 0x80) {
            put(cp);
            continue;
        }
        // A high surrogate followed by a low one forms a single code point written as four bytes;
        // any other surrogate becomes U+FFFD, three bytes.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        if (cp < 0x800) {
            put(0xC0 | (cp >> 6));
            put(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            put(0xE0 | (cp >> 12));
            put(0x80 | ((cp >> 6) & 0x3F));
            put(0x80 | (cp & 0x3F));
        } else {
            put(0xF0 | (cp >> 18));
            put(0x80 | ((cp >> 12) & 0x3F));
            put(0x80 | ((cp >> 6) & 0x3F));
            put(0x80 | (cp & 0x3F));
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

std::u16string FromLatin1(std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0');
    for (size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<unsigned char>(bytes[i]);
    return out;
}

std::u16string FromAscii(std::string_view ascii) { return FromLatin1(ascii); }

std::u16string DecimalText(std::int64_t value) { return FromAscii(std::to_string(value)); }

std::u16string WithFullStop(std::u16string_view message) {
    std::u16string text(message);
    if (text.empty()) return text;
    // The Unicode collation's root order puts these, and blanks and control
    // characters, before the full stop; letters, digits, quotes and brackets
    // come after it.
    constexpr std::u16string_view kBeforeFullStop = u"_-,;:!?.";
    const char16_t last = text.back();
    // "Saved" becomes "Saved.", while "Done!" and a text ending in a blank are left unchanged.
    if (last > u' ' && kBeforeFullStop.find(last) == std::u16string_view::npos) text.push_back(u'.');
    return text;
}

// Only A to Z fold; every other byte, including those outside ASCII, compares as it is.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
    // The size check comes first, so a suffix longer than the text gives false before substr runs.
    return text.size() >= suffix.size() &&
           EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace tabeliks
