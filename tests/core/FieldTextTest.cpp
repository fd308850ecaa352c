/*
 * Checks how one JSON value becomes display text and how text becomes a 32-bit item identifier.
 * TextOf parses a value, takes it as the first element of an array and passes it to FieldText with
 * the decimal separator chosen by the caller. The tables fix the number formatting rules and the
 * exact Failure message for text that is not an integer.
 */
#include <gtest/gtest.h>

#include "Failure.h"
#include "FieldText.h"

namespace tabeliks {
namespace {

// The value is wrapped in brackets so that any JSON text, lone or not, arrives as the first child
// of an array root. The separator defaults to a comma, which is why the expected decimal texts
// below use ',' rather than '.'.
std::u16string TextOf(const std::string& json, char16_t separator = u',') {
    const auto doc = JsonDocument::Parse("[" + json + "]");
    EXPECT_TRUE(doc) << json;
    return FieldText(doc->Root().FirstChild(), separator);
}

TEST(FieldText, ByKind) {
    struct Row {
        const char* json;
        std::u16string text;
        const char* shows;
    };
    // Strings pass through verbatim. Numbers use general format with at most fifteen significant
    // digits, and fall back to scientific notation below 1E-5 or past fifteen digits. Example:
    // 1234567890123456 has sixteen digits, so it rounds to 1,23456789012346 and takes E15. Plain
    // digit runs of twelve or more characters, with or without a sign, are read as exact 64-bit
    // integers. Forms with an exponent or a point stay in general format.
    const Row rows[] = {
        {"\"Иванов Иван\"", u"Иванов Иван", "a string, UTF-8"},
        {"\"\\u0418\\\"\\\\\"", u"И\"\\", "escapes decoded"},
        {"\"17.0\"", u"17.0", "a string is never reformatted"},
        {"17", u"17", "an integer"},
        {"17.0", u"17", "general format drops the zeros"},
        {"0.5", u"0,5", "the decimal separator handed in"},
        {"-0.25", u"-0,25", "negative"},
        {"1e2", u"100", "an exponent"},
        {"0.00001", u"0,00001", "the smallest fixed-point value"},
        {"0.000001", u"1E-6", "below it: scientific"},
        {"1e20", u"1E20", "too many digits: scientific"},
        {"123456789012345.0", u"123456789012345", "fifteen digits stay fixed"},
        {"1234567890123456.0", u"1,23456789012346E15", "sixteen do not, rounded to fifteen"},
        {"0.1234567890123456789", u"0,123456789012346", "fifteen significant digits"},
        {"12345678901", u"12345678901", "eleven characters: general format"},
        {"123456789012", u"123456789012", "twelve characters: a 64-bit integer"},
        {"-12345678901", u"-12345678901", "twelve with the sign"},
        {"9223372036854775807", u"9223372036854775807", "the largest 64-bit integer, exactly"},
        {"100000000000e-5", u"1000000", "an exponent form of more than eleven characters"},
        {"1.00000000000", u"1", "a long number with a point: general format"},
        {"-0", u"0", "negative zero"},
        {"1.8e308", u"INF", "beyond double"},
        {"true", u"true", "true"},
        {"false", u"false", "false"},
        {"null", u"null", "null"},
        {"{\"a\":1}", u"", "an object"},
        {"[1]", u"", "an array"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        EXPECT_EQ(TextOf(r.json), r.text);
    }
    // The same 0.5 with '.' handed in shows that the separator comes only from the argument.
    EXPECT_EQ(TextOf("0.5", u'.'), u"0.5");
}

TEST(FieldText, WideIntegerOutOfRangeFails) {
    try {
        // Twenty digits overflow the 64-bit path, so FieldText must throw Failure rather than fall
        // back to a double.
        TextOf("99999999999999999999");
        FAIL();
    } catch (const Failure& f) {
        EXPECT_EQ(f.Message(), u"'99999999999999999999' is not a valid integer value");
    }
}

TEST(ItemIdentifier, ReadsSigned32BitIntegers) {
    struct Row {
        std::u16string text;
        std::int32_t id;
        const char* shows;
    };
    // Accepts an optional sign, leading spaces, and hex with a '$', 'x' or '0x' prefix after the
    // sign. Values must lie within the signed 32-bit range.
    const Row rows[] = {
        {u"17", 17, "decimal"},
        {u"-17", -17, "negative"},
        {u"+17", 17, "a plus sign"},
        {u"   17", 17, "leading blanks"},
        {u"0017", 17, "leading zeros"},
        {u"$1F", 31, "a dollar prefix"},
        {u"x1f", 31, "an x prefix"},
        {u"0X1F", 31, "a 0X prefix"},
        {u"-$10", -16, "a sign before the prefix"},
        {u"2147483647", 2147483647, "the largest"},
        {u"-2147483648", INT32_MIN, "the smallest"},
        {u"$7FFFFFFF", 2147483647, "the largest in hex"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        EXPECT_EQ(ItemIdentifier(r.text), r.id);
    }
    // Rejected inputs: trailing blanks or tabs, a bare sign or prefix, values one past either
    // 32-bit limit, decimals, exponents, words and non-ASCII digits. Each one must throw a message
    // that quotes the input unchanged.
    for (const std::u16string bad : {u"17a", u"", u" ", u"-", u"$", u"0x", u"17 ", u"\t17", u"2147483648",
                                     u"-2147483649", u"123456789012", u"1.0", u"1e3", u"$80000000", u"true",
                                     u"١٧"}) {
        SCOPED_TRACE(std::string(bad.begin(), bad.end()));
        try {
            ItemIdentifier(bad);
            FAIL() << "accepted";
        } catch (const Failure& f) {
            EXPECT_EQ(f.Message(), u"'" + bad + u"' is not a valid integer value");
        }
    }
}

}  // namespace
}  // namespace tabeliks
