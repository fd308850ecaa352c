/*
 * Tests that DecodeAnswerBody chooses a charset from the Content-Type charset parameter, then from
 * the media type's default, an XML declaration or a byte-order mark, and otherwise widens each
 * byte to one UTF-16 unit. Undecodable bytes become '?' for US-ASCII or U+FFFD for UTF-8. It also
 * checks that CodePageOfCharset maps charset names to code page numbers, matching names in any
 * case, and that it returns nothing for empty or unknown names.
 */
#include <gtest/gtest.h>

#include "Charset.h"
#include "support/FakeList.h"

namespace tabeliks {
namespace {

TEST(Charset, BodyDecodesByContentType) {
    // ivanAsLatin1 widens each byte of utf8Ivan to a UTF-16 unit of the same value. It is the text
    // expected whenever no charset applies.
    const std::string utf8Ivan = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD";  // Иван
    const std::string cp1251Ivan = "\xC8\xE2\xE0\xED";
    const std::u16string ivan = u"Иван";
    const std::u16string ivanAsLatin1 = u"\u00D0\u0098\u00D0\u00B2\u00D0\u00B0\u00D0\u00BD";
    struct Row {
        const char* contentType;
        std::string body;
        std::u16string text;
        const char* shows;
    };
    // Traced rows: text/xml has no charset, so the non-ASCII byte becomes "?". The XML declaration
    // overrides application/xml's UTF-8 default. The FF FE byte-order mark makes the next two
    // bytes one little-endian unit, U+0418.
    const Row rows[] = {
        {"application/json; charset=utf-8", utf8Ivan, ivan, "named utf-8"},
        {"application/json;charset=\"UTF-8\"", utf8Ivan, ivan, "quoted, upper case, no blank"},
        {"text/html; charset=windows-1251", cp1251Ivan, ivan, "named windows-1251"},
        {"text/plain; format=flowed; charset=cp1251", cp1251Ivan, ivan, "charset after another parameter"},
        {"application/json", utf8Ivan, ivan, "JSON without charset is UTF-8"},
        {"Application/JSON", utf8Ivan, ivan, "type names ignore case"},
        {"application/problem+json", utf8Ivan, ivan, "a +json subtype is UTF-8"},
        {"text/html", utf8Ivan, ivanAsLatin1, "text without charset is ISO-8859-1"},
        {"text/plain", "\xE9", u"\u00E9", "a Latin-1 byte"},
        {"text/xml", "a\xE9", u"a?", "text/xml without charset is US-ASCII"},
        {"text/svg+xml", "\xE9", u"?", "a text +xml subtype is US-ASCII"},
        {"application/xml", utf8Ivan, ivan, "XML defaults to UTF-8"},
        {"application/xml", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>" + cp1251Ivan,
         u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>" + ivan, "the XML declaration names the encoding"},
        {"application/atom+xml", "\xEF\xBB\xBF" + utf8Ivan, ivan, "a UTF-8 byte-order mark"},
        {"application/xml", std::string("\xFF\xFE\x18\x04", 4), u"\u0418", "a UTF-16LE byte-order mark"},
        {"application/octet-stream", utf8Ivan, ivanAsLatin1, "another type: byte for byte"},
        {"", utf8Ivan, ivanAsLatin1, "no Content-Type: byte for byte"},
        {"text/html; charset=x-unknown", "\xC8", u"\u00C8", "an unknown charset: byte for byte"},
        {"text/html; charset=koi8-r", "\xC8", u"\u00C8", "a known name the system lacks: byte for byte"},
        {"application/json; charset=us-ascii", "\xC8", u"?", "named US-ASCII"},
        {"application/json; charset=utf-8", "a\xFF" "b", u"a\uFFFDb", "an invalid UTF-8 byte"},
    };
    // This code-page source decodes windows-1251 but lacks KOI8-R, as the koi8-r row shows by
    // falling back to byte-for-byte.
    const testing::Cp1251Only codePages;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        EXPECT_EQ(DecodeAnswerBody(r.contentType, r.body, codePages), r.text);
    }
}

// Name lookup does not depend on the decoder's code-page source. KOI8-R gets a number here even
// though Cp1251Only cannot decode it.
TEST(Charset, NamesMapToCodePages) {
    EXPECT_EQ(CodePageOfCharset("UTF-8"), 65001u);
    EXPECT_EQ(CodePageOfCharset("windows-1251"), 1251u);
    EXPECT_EQ(CodePageOfCharset("KOI8-R"), 20866u);
    EXPECT_EQ(CodePageOfCharset("iso-8859-1"), 28591u);
    EXPECT_FALSE(CodePageOfCharset("klingon").has_value());
    EXPECT_FALSE(CodePageOfCharset("").has_value());
}

}  // namespace
}  // namespace tabeliks
