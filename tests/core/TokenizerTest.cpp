#include <gtest/gtest.h>

#include "Failure.h"
#include "RequestText.h"

namespace tabeliks {
namespace {

TEST(Tokenizer, SplitsRequestTextIntoLines) {
    struct Row {
        std::u16string text;
        RequestLines lines;
        const char* shows;
    };
    // Inside bars nothing is trimmed and blanks and quotes are kept. A closing bar followed
    // directly by an opening one reads as a doubled bar. A quoted token with no closing bar runs
    // to the end of the text. Outside bars, a bar is an ordinary character.
    const Row rows[] = {
        {u"|name=DO_Schedule| |P1=2016-09-30| |P2=17|", {u"name=DO_Schedule", u"P1=2016-09-30", u"P2=17"},
         "the plain schedule request"},
        {u"|name=x|  \t\r\n |P1=a|\x01\x1f|P2=b|", {u"name=x", u"P1=a", u"P2=b"},
         "blanks, tabs, line breaks and control characters between pairs"},
        {u"|P9=a||b|", {u"P9=a|b"}, "a doubled bar inside a quoted token"},
        {u"|P1=|", {u"P1="}, "an empty value"},
        {u"||", {u""}, "an empty quoted token gives an empty line"},
        {u"|a||||b|", {u"a||b"}, "two doubled bars"},
        {u"|a=1||b=2|", {u"a=1|b=2"}, "a closing bar directly before an opening one reads as doubled"},
        {u"|a=1|b=2", {u"a=1", u"b=2"}, "the next token starts right after a closing bar"},
        {u"P3=x|y", {u"P3=x|y"}, "a bar inside an unquoted token is ordinary"},
        {u"P3=x y", {u"P3=x", u"y"}, "a blank splits an unquoted token"},
        {u"|name=x| |P1=rest of the text", {u"name=x", u"P1=rest of the text"},
         "a quoted token without its closing bar runs to the end"},
        {u"|PSAVE_PC=\"PC-07 (teacher7)\"|", {u"PSAVE_PC=\"PC-07 (teacher7)\""},
         "blanks and double quotes inside a quoted value"},
        {u"| a\tb |", {u" a\tb "}, "nothing is trimmed inside quotes"},
        {std::u16string(u"|a=1| \0 |b=2|", 13), {u"a=1"}, "NUL ends the text"},
        {u"", {}, "no text, no lines"},
        {u"   \t ", {}, "only blanks"},
        {u"|Имя=Иван|", {u"Имя=Иван"}, "Cyrillic passes unchanged"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        EXPECT_EQ(TokenizeRequest(r.text), r.lines);
    }
}

TEST(Tokenizer, MemberNameDropsFirstFiveCharacters) {
    EXPECT_EQ(MemberName({u"name=DO_Schedule", u"P1=1"}), u"DO_Schedule");
    // Any five characters are dropped, whether or not they spell "name=". A line shorter than five
    // gives an empty name.
    EXPECT_EQ(MemberName({u"nameXDO_LIST_people"}), u"DO_LIST_people") << "the prefix is not checked";
    EXPECT_EQ(MemberName({u"P1=1"}), u"") << "a line shorter than five characters";
    try {
        // An empty line list must throw Failure with the index 0 in the message.
        MemberName({});
        FAIL() << "no line 0 must fail";
    } catch (const Failure& f) {
        EXPECT_EQ(f.Message(), u"List index out of bounds (0)");
    }
}

}  // namespace
}  // namespace tabeliks
