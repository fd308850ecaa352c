/*
 * Checks conversion between UTF-8 and UTF-16 and the full stop added to messages shown in error
 * boxes. FromUtf8 replaces bad input with U+FFFD, and ToUtf8 writes a lone surrogate as the UTF-8
 * bytes of U+FFFD. WithFullStop appends '.' depending on how the last character compares with the
 * full stop.
 */
#include <gtest/gtest.h>

#include "Text.h"

namespace tabeliks {
namespace {

TEST(Text, Utf8ToUtf16) {
    struct Row {
        std::string bytes;
        std::u16string text;
        const char* shows;
    };
    // A sequence cut short by the end or by an ASCII byte gives one replacement. Overlong forms,
    // encoded surrogates and code points past U+10FFFF give one replacement per byte. Example: the
    // three bytes of an encoded surrogate give three.
    const Row rows[] = {
        {"abc", u"abc", "ASCII"},
        {"\xD0\x98\xD0\xB2", u"Ив", "two-byte Cyrillic"},
        {"\xE2\x82\xAC", u"€", "three bytes"},
        {"\xF0\x9F\x98\x80", u"\U0001F600", "four bytes become a surrogate pair"},
        {"a\x80" "b", u"a\uFFFDb", "a stray continuation byte"},
        {"\xD0", u"\uFFFD", "a cut sequence at the end"},
        {"\xE2\x82" "a", u"\uFFFDa", "a cut sequence before ASCII is one replacement"},
        {"\xC0\xAF", u"\uFFFD\uFFFD", "an overlong form"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", "an encoded surrogate"},
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", "beyond U+10FFFF"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3), "NUL passes"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        EXPECT_EQ(FromUtf8(r.bytes), r.text);
    }
}

TEST(Text, Utf16ToUtf8) {
    EXPECT_EQ(ToUtf8(u"aИ€\U0001F600"), "a\xD0\x98\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx") << "a lone surrogate";
    EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD") << "a lone low surrogate";
}

TEST(Text, ErrorBoxAddsAFullStop) {
    struct Row {
        std::u16string message;
        std::u16string shown;
        const char* shows;
    };
    // A stop is added after letters, ')' and '"'. It is not added after '.', '!', '?', '-' or a
    // blank, or to an empty message. The test names these outcomes by ordering, not by code value.
    const Row rows[] = {
        {u"List index out of bounds (-1)", u"List index out of bounds (-1).", "a bracket sorts after the full stop"},
        {u"HTTP/1.1 500 Internal Server Error", u"HTTP/1.1 500 Internal Server Error.", "a letter"},
        {u"no member \"X\"", u"no member \"X\".", "a double quote sorts after it"},
        {u"Ошибка", u"Ошибка.", "a Cyrillic letter"},
        {u"Done.", u"Done.", "a full stop already"},
        {u"Really!", u"Really!", "'!' sorts before it"},
        {u"What?", u"What?", "'?' sorts before it"},
        {u"a-", u"a-", "'-' sorts before it"},
        {u"trailing ", u"trailing ", "a blank sorts before it"},
        {u"", u"", "nothing to end"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        EXPECT_EQ(WithFullStop(r.message), r.shown);
    }
}

}  // namespace
}  // namespace tabeliks
