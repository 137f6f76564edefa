/*
 * Checks conversion between single-byte code pages and UTF-8 in both directions: whole byte ranges
 * round trip, single characters match the charts, and text a page cannot hold is replaced and
 * counted. The last test covers telling UTF-8 from other bytes.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

using codepage::CodePage;

TEST(CodePage, EveryWindows1252ByteSurvivesDecodeAndEncode)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // The round trip works only if each page gives all 256 bytes, zero included, distinct
    // characters.
    for (CodePage page : {CodePage::Windows1252, CodePage::Dos437, CodePage::Dos850, CodePage::Windows1250}) {
        const std::string utf8 = codepage::decode(all, page);
        EXPECT_TRUE(codepage::isValidUtf8(utf8));
        const auto back = codepage::encode(utf8, page);
        EXPECT_TRUE(back.ok());
        EXPECT_EQ(back.bytes, all);
    }
}

TEST(CodePage, KnownCharacters)
{
    // Values from the published Windows-1252, 437, 850 and 1250 charts.
    struct Case { CodePage page; unsigned char byte; char32_t ch; };
    // Windows-1252 has no character at 0x81 and 0x9D; they map to the code point of the same
    // number, which keeps them reversible.
    const Case cases[] = {
        {CodePage::Windows1252, 0xE9, U'é'}, {CodePage::Windows1252, 0x80, U'€'},
        {CodePage::Windows1252, 0x86, U'†'}, {CodePage::Windows1252, 0x82, U'‚'},
        {CodePage::Windows1252, 0x96, U'–'}, {CodePage::Windows1252, 0x81, 0x81},
        {CodePage::Windows1252, 0x9D, 0x9D}, {CodePage::Dos437, 0x82, U'é'},
        {CodePage::Dos437, 0xE1, U'ß'},      {CodePage::Dos850, 0x9B, U'ø'},
        {CodePage::Windows1250, 0x8A, U'Š'}, {CodePage::Windows1250, 0xE8, U'č'},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(codepage::toUnicode(c.byte, c.page), c.ch) << int(c.byte);
        EXPECT_EQ(codepage::fromUnicode(c.ch, c.page), c.byte) << int(c.byte);
    }
}

TEST(CodePage, CharactersThePageLacksBecomeQuestionMarksAndAreCounted)
{
    // Two losses: 中 is not in the page and \xFF is not valid UTF-8. The euro sign fits, as byte
    // 0x80.
    const auto r = codepage::encode("a中b€\xFF", CodePage::Windows1252);
    EXPECT_EQ(r.bytes, "a?b\x80?");
    EXPECT_EQ(r.unencodable, 2u);
    EXPECT_EQ(r.firstUnencodable, U'中');
}

TEST(CodePage, Utf8Detection)
{
    EXPECT_TRUE(codepage::looksLikeUtf8("Gr\xC3\xB6\xC3\x9F" "e"));
    // Plain ASCII is valid UTF-8 but gives no evidence of it, so the answer is false.
    EXPECT_FALSE(codepage::looksLikeUtf8("plain"));
    EXPECT_FALSE(codepage::isValidUtf8("caf\xE9"));
    EXPECT_FALSE(codepage::isValidUtf8("\xC0\xAF"));        // overlong "/"
    EXPECT_FALSE(codepage::isValidUtf8("\xED\xA0\x80"));    // surrogate
}
