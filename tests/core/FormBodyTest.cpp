/*
 * Checks the form encoding of request lines into a POST body. FormEncode keeps the unreserved set,
 * turns a blank into '+', and percent-encodes each other character as upper-case hex UTF-8 bytes.
 * A lone surrogate becomes a decimal character reference. FormBody splits each line at its first
 * '=', encodes both sides and joins the lines with '&'.
 */
#include <gtest/gtest.h>

#include "FormBody.h"

namespace tabeliks {
namespace {

TEST(FormBody, EncodesEachCharacter) {
    struct Row {
        std::u16string text;
        std::string encoded;
        const char* shows;
    };
    // A surrogate pair encodes as one four-byte UTF-8 character. An unpaired half is written as
    // &#N; with its code unit in decimal, because it has no UTF-8 form.
    const Row rows[] = {
        {u"AZaz09*-._", "AZaz09*-._", "the unreserved set stays"},
        {u"a b", "a+b", "a blank is a plus"},
        {u"\"PC-07 (teacher7)\"", "%22PC-07+%28teacher7%29%22", "the workstation label"},
        {u"И", "%D0%98", "Cyrillic as UTF-8 bytes, upper-case hex"},
        {u"=&+%~!'", "%3D%26%2B%25%7E%21%27", "reserved and other ASCII"},
        {u"\U0001F600", "%F0%9F%98%80", "a surrogate pair is one character"},
        {std::u16string(1, char16_t(0xD800)), "&#55296;", "a lone high surrogate"},
        {std::u16string(u"x") + char16_t(0xDC01), "x&#56321;", "a lone low surrogate"},
        {std::u16string(1, char16_t(0)), "%00", "NUL"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        EXPECT_EQ(FormEncode(r.text), r.encoded);
    }
}

TEST(FormBody, JoinsLines) {
    struct Row {
        RequestLines lines;
        std::string body;
        const char* shows;
    };
    // Empty lines between others leave an empty segment ("a=1&&b=2"), but empty lines at either
    // end add no '&'. The last row's '&' belongs to the character reference, not to a separator.
    const Row rows[] = {
        {{u"name=DO_Schedule", u"P1=2016-09-30", u"P2=17"}, "name=DO_Schedule&P1=2016-09-30&P2=17", "the example"},
        {{u"P=a=b"}, "P=a%3Db", "split at the first ="},
        {{u"=x"}, "=x", "an empty field name"},
        {{u"a b"}, "a+b", "a line without = is encoded whole"},
        {{u"P1="}, "P1=", "an empty value"},
        {{}, "", "no line, empty body"},
        {{u"a=1", u"", u"b=2"}, "a=1&&b=2", "an empty line between others"},
        {{u"", u"", u"a=1", u""}, "a=1", "empty lines at either end leave no &"},
        {{u""}, "", "a single empty line"},
        {{std::u16string(1, char16_t(0xD800)) + u"=1"}, "&#55296;=1", "a leading lone surrogate keeps its &"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        EXPECT_EQ(FormBody(r.lines), r.body);
    }
    // 36 bytes is the body length that the Content-Length header in the request-bytes test expects
    // for this same example.
    EXPECT_EQ(FormBody({u"name=DO_Schedule", u"P1=2016-09-30", u"P2=17"}).size(), 36u);
}

}  // namespace
}  // namespace tabeliks
