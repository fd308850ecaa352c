/*
 * Checks which texts JsonDocument::Parse accepts and how the parsed tree is read. Parse returns an
 * empty optional for anything it rejects. Once parsed, a JsonValue exposes its kind, its member
 * count, members by position or by first matching name, and children through FirstChild and
 * NextSibling.
 */
#include <gtest/gtest.h>

#include "JsonDocument.h"

namespace tabeliks {
namespace {

TEST(JsonDocument, WhatIsJson) {
    struct Row {
        std::string text;
        bool json;
        const char* shows;
    };
    // Space, tab, CR and LF are accepted before a value. After a value, only the object row
    // accepts them; the array and number rows do not. A form feed, a NUL, a second value or any
    // other trailing character is rejected. The 100000-deep row requires the parser not to recurse
    // once per level.
    const Row rows[] = {
        {"{}", true, "an empty object"},
        {" \t\r\n{\"a\":1} \t\r\n", true, "blanks, tabs, CR and LF around an object"},
        {"[1,2]", true, "an array"},
        {"17", true, "a lone number"},
        {"\"x\"", true, "a lone string"},
        {"null", true, "null"},
        {"[1,2] ", false, "a blank after an array"},
        {"17 ", false, "a blank after a number"},
        {"{} x", false, "another character after an object"},
        {"{}{}", false, "two values"},
        {std::string("{}\0", 3), false, "NUL after the object"},
        {"{} \f", false, "a form feed is not a blank"},
        {"\f{}", false, "nor before the value"},
        {"OK", false, "two letters"},
        {"", false, "nothing"},
        {"{\"a\":}", false, "a syntax error"},
        {"{\"a\":1,}", false, "a trailing comma"},
        {"{'a':1}", false, "single quotes"},
        {"{\"a\":\"x\ty\"}", false, "a raw tab inside a string"},
        {std::string(100000, '[') + std::string(100000, ']'), true, "deep nesting does not exhaust the stack"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        EXPECT_EQ(JsonDocument::Parse(r.text).has_value(), r.json);
    }
}

TEST(JsonDocument, KeepsMembersInOrderWithDuplicates) {
    // Duplicate names are all kept, in source order. FirstMember returns the earliest match, while
    // MemberAt indexes every member, "second" included.
    const auto doc = JsonDocument::Parse(R"({"b":"first","a":[1,{"x":2}],"b":"second","c":-1.50e+3,"d":"\u0418\n"})");
    ASSERT_TRUE(doc);
    const JsonValue root = doc->Root();
    ASSERT_EQ(root.Kind(), JsonKind::Object);
    EXPECT_EQ(root.Count(), 5u);
    EXPECT_EQ(root.FirstMember(u"b")->Text(), "first") << "the first of duplicate names";
    EXPECT_FALSE(root.FirstMember(u"B")) << "letter case counts";
    EXPECT_EQ(root.MemberAt(2)->Text(), "second");
    EXPECT_EQ(root.MemberAt(3)->Kind(), JsonKind::Number);
    // Number text keeps its spelling as written, so FieldText can format it later.
    EXPECT_EQ(root.MemberAt(3)->Text(), "-1.50e+3") << "a number keeps its text as written";
    EXPECT_EQ(root.MemberAt(4)->Text(), "\xD0\x98\n") << "escapes decoded";
    // Index 5 is one past the last member and yields an empty result rather than throwing.
    EXPECT_FALSE(root.MemberAt(5));
    const JsonValue array = *root.MemberAt(1);
    EXPECT_EQ(array.Count(), 2u);
    EXPECT_EQ(array.FirstChild().Text(), "1");
    EXPECT_EQ(array.FirstChild().NextSibling().MemberAt(0)->Text(), "2");
}

}  // namespace
}  // namespace tabeliks
