/*
 * Turns a parsed JSON field into the text a row shows, and reads an item identifier back from
 * text. FieldText sends numbers longer than 11 characters without a decimal point to
 * WideIntegerText, which prints them as 64-bit integers. All other numbers go to
 * GeneralNumberText, which rebuilds a general format of up to 15 significant digits from a
 * scientific rendering. Both share NumberValue for numbers that from_chars cannot hold, and every
 * rejected integer text goes through NotAnInteger, so the message is always the same.
 */
#include "FieldText.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "Failure.h"
#include "Text.h"

namespace tabeliks {
namespace {

[[noreturn]] void NotAnInteger(std::u16string_view text) {
    throw Failure(u"'" + std::u16string(text) + u"' is not a valid integer value");
}

double NumberValue(std::string_view written) {
    double value = 0;
    const auto [end, ec] = std::from_chars(written.data(), written.data() + written.size(), value);
    // Example: "1e-400" has '-' right after the 'e' and becomes 0, while "-1e400" becomes minus
    // infinity.
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone: tell overflow from underflow by the exponent's sign.
        const size_t e = written.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < written.size() && written[e + 1] == '-';
        const bool negative = !written.empty() && written.front() == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        return negative ? -value : value;
    }
    return value;
}

std::u16string WideIntegerText(std::string_view written) {
    std::int64_t value = 0;
    const char* end = written.data() + written.size();
    const auto [stop, ec] = std::from_chars(written.data(), end, value);
    // Plain digits that fit int64 print as they are; from_chars must consume the whole text, so an
    // exponent form falls through to the double path.
    if (ec == std::errc() && stop == end) return DecimalText(value);
    // An exponent form such as 100000000000e-5 still has an integer value.
    const double d = NumberValue(written);
    constexpr double kTwoTo63 = 9223372036854775808.0;
    // 2^63 is exact as a double, and anything at or beyond it or infinite cannot fit int64, so it
    // is rejected before the cast; "99999999999999999999" overflows from_chars, reads as about
    // 1e20 and throws.
    if (!std::isfinite(d) || d >= kTwoTo63 || d < -kTwoTo63) NotAnInteger(FromAscii(written));
    return DecimalText(static_cast<std::int64_t>(d));
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// JSON writes an integer without leading zeros, so one of up to 15 digits
// already reads as its general format.
bool IsShortInteger(std::string_view written) {
    std::string_view digits = written;
    if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    // "0" and "-0" are left to the general path, which prints both as "0".
    if (digits.empty() || digits.size() > 15 || digits == "0") return false;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

std::u16string GeneralNumberText(std::string_view written, char16_t decimalSeparator) {
    if (IsShortInteger(written)) return FromAscii(written);
    const double value = NumberValue(written);
    if (std::isinf(value)) return value > 0 ? u"INF" : u"-INF";
    if (value == 0) return u"0";

    // 15 significant digits: "d.dddddddddddddde+XX".
    char buffer[64];
    // Precision 14 after the point gives 15 significant digits; rendering the magnitude keeps
    // sci[0] a digit, and the sign is added back later.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                         std::chars_format::scientific, 14);
    const std::string_view sci(buffer, static_cast<size_t>(end - buffer));
    const size_t e = sci.find('e');
    // digits holds the significant digits without the point, trailing zeros removed: 17 renders as
    // "1.70000000000000e+01" and leaves "17".
    std::string digits;
    digits.push_back(sci[0]);
    digits.append(sci.substr(2, e - 2));
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    int exponent = 0;
    std::from_chars(sci.data() + e + 2, sci.data() + sci.size(), exponent);  // after "e+" or "e-"
    if (sci[e + 1] == '-') exponent = -exponent;

    std::u16string out = value < 0 ? u"-" : u"";
    const int digitCount = static_cast<int>(digits.size());
    // Exponents of 15 or more, or below -5, use the E form: 1e20 gives "1E20", 1.5e-6 gives
    // "1,5E-6" with a comma separator.
    if (exponent >= 15 || exponent < -5) {
        out.push_back(static_cast<char16_t>(digits[0]));
        if (digitCount > 1) {
            out.push_back(decimalSeparator);
            out += FromAscii(std::string_view(digits).substr(1));
        }
        out += u"E" + DecimalText(exponent);
    } else if (exponent >= 0) {
        // Integer part: the digits up to the exponent, padded with zeros; 1.25e3 has digits "125"
        // and gives "1250".
        for (int i = 0; i <= exponent; ++i) out.push_back(i < digitCount ? digits[i] : u'0');
        if (digitCount > exponent + 1) {
            out.push_back(decimalSeparator);
            out += FromAscii(std::string_view(digits).substr(exponent + 1));
        }
    } else {
        // A negative exponent puts -exponent-1 zeros after the separator: 2.5e-3 gives "0,0025".
        out.push_back(u'0');
        out.push_back(decimalSeparator);
        out.append(static_cast<size_t>(-exponent - 1), u'0');
        out += FromAscii(digits);
    }
    return out;
}

std::u16string FieldText(const JsonValue& field, char16_t decimalSeparator) {
    switch (field.Kind()) {
        case JsonKind::String:
        case JsonKind::Key: return FromUtf8(field.Text());
        case JsonKind::Number: {
            const std::string_view written = field.Text();
            // Such a number takes the 64-bit integer path even with an exponent, so
            // "100000000000e-5" gives "1000000".
            if (written.size() > 11 && written.find('.') == std::string_view::npos) return WideIntegerText(written);
            return GeneralNumberText(written, decimalSeparator);
        }
        case JsonKind::True: return u"true";
        case JsonKind::False: return u"false";
        case JsonKind::Null: return u"null";
        case JsonKind::Array:
        // Containers have no text of their own.
        case JsonKind::Object: return {};
    }
    return {};
}

std::int32_t ItemIdentifier(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    bool negative = false;
    // A sign comes before any hexadecimal prefix, so "-$1F" reads as -31.
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    int base = 10;
    if (i < text.size() && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size()) NotAnInteger(text);
    // The magnitude may reach 2^31 only when negative, so -2147483648 is accepted and 2147483648
    // is not; checking after each digit keeps the int64 from overflowing.
    const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = HexDigit(text[i]);
        // Any character that is not a digit of the base, a trailing blank included, rejects the
        // whole text.
        if (digit < 0 || digit >= base) NotAnInteger(text);
        magnitude = magnitude * base + digit;
        if (magnitude > limit) NotAnInteger(text);
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace tabeliks
