/*
 * Checks the text and number helpers: padding, flags, HTML escaping, word counts, cell ranges,
 * report columns, number parsing and axis limits. Most tests pass a table of inputs through one
 * function and compare exact text, blanks included, since column widths matter. Some tests change
 * process-wide state, such as ShellHooks, ExeFolder and the default QLocale, and set it back at
 * their end so that later tests do not see it.
 */
#include "core/shell_services.h"
#include "core/random_generator.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "core/text_format.h"
#include "file_utils.h"

#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(TextFormat, TrimmingAndPadding)
{
    // Only spaces count as blanks: the leading tab stays, and it also protects the space behind
    // it.
    EXPECT_EQ(TrimBlanks("\t x  "), "\t x");
    EXPECT_EQ(TrimBlanks("   "), "");
    QString t = "  a b ";
    TrimBlanksInPlace(t);
    EXPECT_EQ(t, "a b");
    EXPECT_EQ(RepeatChar('*', 3), "***");
    EXPECT_EQ(RepeatChar('*', -1), "");
    EXPECT_EQ(IntToStrWidth(42, 5), "   42");
    EXPECT_EQ(IntToStrWidth(-7, 3), " -7");
    EXPECT_EQ(IntToStrWidth(123456, 3), "123456");  // never cut
    EXPECT_EQ(IfThenText(true, "a", "b"), "a");
    QString r = "aXbXc";
    ReplaceAllIn(r, "X", "--");
    ReplaceAllIn(r, "x", "?");
    EXPECT_EQ(r, "a--b--c");
    EXPECT_EQ(MaxByte(3, 200), 200);
    EXPECT_EQ(MinByte(3, 200), 3);
}

TEST(TextFormat, TabFieldsAndFlags)
{
    // Fields are counted from 1. Two tabs in a row enclose an empty field, so "c" is field 4 and
    // not 3; a number outside the text gives an empty string.
    EXPECT_EQ(GetTabField("a\tb\t\tc", 1), "a");
    EXPECT_EQ(GetTabField("a\tb\t\tc", 3), "");
    EXPECT_EQ(GetTabField("a\tb\t\tc", 4), "c");
    EXPECT_EQ(GetTabField("a\tb\t\tc", 5), "");
    EXPECT_EQ(GetTabField("a", 0), "");

    std::uint16_t flags = 0;
    SetFlagBit(flags, 0, true);
    SetFlagBit(flags, 15, true);
    // The word has bits 0 to 15. Bits 0 and 15 give 0x0001 + 0x8000 = 0x8001, and 16 changes
    // nothing.
    SetFlagBit(flags, 16, true);  // ignored
    EXPECT_EQ(flags, 0x8001);
    EXPECT_TRUE(IsFlagBitSet(flags, 15));
    EXPECT_FALSE(IsFlagBitSet(flags, 3));
    EXPECT_FALSE(IsFlagBitSet(0xFFFF, 16));
    SetFlagBit(flags, 0, false);
    EXPECT_EQ(flags, 0x8000);
}

TEST(TextFormat, RuleLineFollowsTheWidthPreference)
{
    // Without a hook for the width, the line has 90 em dashes.
    EXPECT_EQ(MakeRuleLine(), QString(90, QChar(0x2014)));
    ShellHooks.outputLineWidth = [] { return 80; };
    EXPECT_EQ(MakeRuleLine(), QString(80, QChar(0x2014)));
    ShellHooks = {};
}

TEST(TextFormat, HtmlEscape)
{
    // Characters above 128 become decimal references, for example U+00E9 gives 233. Only the pair
    // CR LF becomes a break; a lone CR or LF passes unchanged.
    struct Case { const char *in; const char *out; };
    const Case cases[] = {
        {"a<b & \"c\"", "a&lt;b &amp; &quot;c&quot;"},
        {"it's > x", "it&apos;s &gt; x"},
        {"\xC3\xA9", "&#233;"},
        {"\xF0\x9F\x98\x80", "&#128512;"},  // U+1F600: one reference, not two halves
        {"x\r\ny\nz\rw", "x<br/>y\nz\rw"},
        {"a\x01\x1F\tb", "a\tb"},           // controls XML forbids are dropped, tab stays
        {"\xC2\x80", "\xC2\x80"},            // code 128 stays
    };
    for (const Case &c : cases)
        EXPECT_EQ(HtmlEscape(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    EXPECT_EQ(HtmlEscape(QString(QChar(0xD800)) + "x"), "x");  // half a surrogate pair
}

TEST(TextFormat, RandomRecordKeyFromTheGenerator)
{
    // The key depends on this global seed, so it is fixed to make the first key repeatable.
    RandomSeed = 0;
    // Worked independently with Python from the recurrence and the key alphabet.
    EXPECT_EQ(RandomRecordKey(), "01rCGfJANQ");
    EXPECT_EQ(RandomRecordKey().size(), 10);
}

TEST(TextFormat, WordsWithoutLinks)
{
    int count = 0;
    QString cleaned;
    // The link goes together with its text, which leaves the blanks of both sides next to each
    // other. The control character becomes a blank and so splits "x" and "y" into two words; the
    // blank at the end is trimmed.
    CountWordsWithoutLinks("Hello <LK>link text</LK> world $5 x\x01y ", count, cleaned);
    EXPECT_EQ(count, 5);  // Hello, world, $5, x, y
    EXPECT_EQ(cleaned, "Hello  world $5 x y");
    // Unpaired tags: a closing tag alone is dropped, while an opening tag without an end removes
    // everything after it.
    CountWordsWithoutLinks("</LK>abc <LK>def", count, cleaned);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(cleaned, "abc");
    CountWordsWithoutLinks("xLK> gone", count, cleaned);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(cleaned, "");
}

TEST(TextFormat, CellRanges)
{
    int r1 = -9, c1 = -9, r2 = -9, c2 = -9;
    // Results are counted from zero, rows before columns. AA is 1 * 26 + 1 = 27 as a column
    // number, hence 26; row 10 becomes 9.
    ASSERT_TRUE(ParseCellRange("B3:AA10", r1, c1, r2, c2));
    EXPECT_EQ(r1, 2);
    EXPECT_EQ(c1, 1);
    EXPECT_EQ(r2, 9);
    EXPECT_EQ(c2, 26);
    // Blanks and small letters are accepted. IV is 9 * 26 + 22 = 256 and gives 255, the highest
    // last column allowed.
    ASSERT_TRUE(ParseCellRange(" a1 : iv65536 ", r1, c1, r2, c2));
    EXPECT_EQ(c2, 255);
    EXPECT_EQ(r2, 65535);
    // The corners are not put in order: the first column may lie to the right of the last.
    ASSERT_TRUE(ParseCellRange("ZZ1:IV2", r1, c1, r2, c2));
    EXPECT_EQ(c1, 701);  // (26 * 26 + 26) - 1; only the last column is limited
    // IW is column 257, one beyond the limit, and row 0 does not exist. The others lack a part,
    // have too many letters or carry extra text.
    for (const char *bad : {"A1:IW5", "A1:ABC2", "garbage", "A1", ":", "A1:", "ABCD1:A2", "A0:B2", "A1:B", "1:2", "A1:B2:C3",
                            "\xC3\xA9" "1:B2", "A1:B2x"})
        EXPECT_FALSE(ParseCellRange(QString::fromUtf8(bad), r1, c1, r2, c2)) << bad;
}

TEST(TextFormat, DisplayNamesAndInfoLink)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    writeFile(folder + "sub/file.txt", "x");
    EXPECT_EQ(ShellDisplayName(folder + "sub/file.txt"), "file.txt");
    // An existing file is shown by its bare name, but a path that does not exist comes back whole.
    EXPECT_EQ(ShellDisplayName(folder + "missing"), folder + "missing");
    EXPECT_EQ(GetDisplayPath(folder + "sub/file.txt"), folder + "sub/file.txt");

    const QString savedExe = ExeFolder;
    // ReadInfoLink looks for INFO.LNK in this global folder. It gives an empty text without the
    // file and otherwise only the first line, without its line end.
    ExeFolder = folder;
    EXPECT_EQ(ReadInfoLink(), "");
    writeFile(folder + "INFO.LNK", "https://example.org/tolvara\r\nsecond line\r\n");
    EXPECT_EQ(ReadInfoLink(), "https://example.org/tolvara");
    ExeFolder = savedExe;
}

TEST(TextFormat, ReportNumberWrappersPadAndNeverCut)
{
    // Report columns of width 8 with 3 decimals: "   0.500" with the zero kept.
    EXPECT_EQ(FormatNumberNoZeroStrip(8, 3, 0.5), "   0.500");
    EXPECT_EQ(FormatNumberLeft(8, 3, 0.5), "0.500   ");
    // "123.46" needs six characters and the column has five. The result is the whole part padded
    // with blanks, although "123.5" would just fit.
    EXPECT_EQ(FormatNumberLeft(5, 2, 123.456), "123  ");
    // The prefix counts towards the width: "p=0.05" has six characters, so two blanks go in front.
    EXPECT_EQ(FormatPrefixedNumberRight(8, 2, "p=", 0.05), "  p=0.05");
    // The column of width 4 holds " 0.0"; with the prefix the text is longer and stays whole.
    EXPECT_EQ(FormatPrefixedNumberRight(4, 2, "p<", 0.001), "p<0.0");
}

TEST(TextFormat, AutomaticDecimals)
{
    // 0.005 needs 4 decimals from a minimum of 2: the report column of width 11.
    EXPECT_EQ(FormatNumberAuto(11, 2, 0.005), "      .0050");
    EXPECT_EQ(FormatNumberAuto(11, 2, 12.5), "      12.50");
    // No number of decimals shows 0 or 1.5E-12: scientific, three characters
    // taken out (exponent zeros first), in exactly the width.
    EXPECT_EQ(FormatNumberAuto(11, 2, 0.0), "  0.0E+0000");
    // Taking three characters out of 1.5000E-0012 removes the two exponent zeros and one digit of
    // the mantissa, which leaves 1.500E-12. For 3.0000E-0009 the three exponent zeros are enough,
    // so its mantissa stays whole.
    EXPECT_EQ(FormatNumberAuto(11, 2, 1.5e-12), "  1.500E-12");
    EXPECT_EQ(FormatNumberAuto(11, 2, -2.5e-12), " -2.500E-12");
    EXPECT_EQ(FormatNumberAuto(11, 2, 3e-9), "  3.0000E-9");
}

TEST(TextFormat, CompactNumbers)
{
    struct Case { double x; const char *text; };
    // 1000 is as long as 1E+3 and stays plain; 10000 is longer than 1E+4 and turns scientific.
    // Among the fractions below 1, even 0.1 is written with an exponent.
    const Case cases[] = {{150, "150"},      {0.0025, "2.5E-3"},         {-2, "-2"},     {0, "0"},
                          {1500, "1500"},    {1234567.5, "1234567.5"},   {1e20, "1E+20"}, {0.1, "1E-1"},
                          {2.5, "2.5"},      {-1e-7, "-1E-7"},           {1000, "1000"}, {10000, "1E+4"}};
    for (const Case &c : cases)
        EXPECT_EQ(CompactNumberText(c.x), c.text) << c.x;
}

TEST(TextFormat, ReadingNumbers)
{
    // errorPos is 0 for a good number, otherwise the position, counted from 1, where reading
    // failed: "1.2.3" fails at its second point, 4. An empty text, a lone sign and an overflow
    // report 1.
    struct Case { const char *text; double value; int errorPos; };
    const Case cases[] = {
        {"3,5", 3.5, 0},  {"1.5e3", 1500, 0}, {"  7", 7, 0},   {"+4", 4, 0},   {"-.5", -0.5, 0},
        {"12x", 0, 3},    {"", 0, 1},         {"7 ", 0, 2},    {"1.2.3", 0, 4}, {"inf", 0, 1},
        {"nan", 0, 1},    {"1e999", 0, 1},    {"-", 0, 1},     {".", 0, 1},    {"1e", 0, 2},
    };
    for (const Case &c : cases) {
        double v = 0;
        int pos = -1;
        ValDecimal(c.text, v, pos);
        EXPECT_EQ(pos, c.errorPos) << c.text;
        // The value is compared only after success, as nothing is promised about it after an
        // error.
        if (c.errorPos == 0) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(NormalizeDecimalPoint("1,5.2"), "1.5.2");
    EXPECT_EQ(ParseNumberOrMissing("2,5"), 2.5);
    // This very large negative number marks a missing value, so a caller must test for it before
    // calculating.
    EXPECT_EQ(ParseNumberOrMissing("abc"), -1.66e308);

    int i = 0;
    EXPECT_TRUE(ReadInteger(u" -12", i));
    EXPECT_EQ(i, -12);
    EXPECT_TRUE(ReadInteger(u"+5", i));
    EXPECT_EQ(i, 5);
    // Blanks are accepted in front but not behind. 99999999999 has the form of an integer but
    // exceeds the range of int.
    for (const char16_t *bad : {u"", u"5x", u"+-5", u"1.0", u"99999999999", u"5 "})
        EXPECT_FALSE(ReadInteger(bad, i));
}

TEST(TextFormat, NumbersIgnoreAGermanLocale)
{
    // German writes a decimal comma. Reading must take both signs and compact text must keep the
    // point, whatever the default locale is.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    double v = 0;
    EXPECT_TRUE(ReadDecimal(u"1.5", v));
    EXPECT_EQ(v, 1.5);
    EXPECT_TRUE(ReadDecimal(u"1,5", v));
    EXPECT_EQ(v, 1.5);
    EXPECT_EQ(CompactNumberText(1234567.5), "1234567.5");
    EXPECT_EQ(IntToStrWidth(1234567, 8), " 1234567");
    // Report numbers keep the locale's separator, also in scientific form.
    EXPECT_EQ(FormatNumberLeft(8, 3, 0.5), "0,500   ");
    EXPECT_EQ(FormatNumberAuto(11, 2, 1.5e-12), "  1,500E-12");
    // Back to the C locale, since other tests expect points in report numbers.
    QLocale::setDefault(QLocale::c());
}

TEST(TextFormat, PowersAndDivisions)
{
    // The exponent comes first and the base second: |-4| to the power 0.5 is 2. IntegerPower has
    // the same order and keeps the sign, so (3, -2) means (-2)^3 = -8.
    EXPECT_DOUBLE_EQ(AbsPower(0.5, -4), 2);
    EXPECT_EQ(AbsPower(3, 0), 0);
    EXPECT_NEAR(IntegerPower(3, -2), -8, 1e-12);
    EXPECT_NEAR(IntegerPower(2, -3), 9, 1e-12);
    EXPECT_EQ(CeilDiv(7, 2), 4);
    // Rounding goes up towards plus infinity, not away from zero: -3.5 gives -3.
    EXPECT_EQ(CeilDiv(-7, 2), -3);
    EXPECT_EQ(CeilDiv(6, 3), 2);
    // The quotient does not fit the integer result. It throws as a division by zero does, instead
    // of returning a wrapped number.
    EXPECT_THROW(CeilDiv(1e10, 1), std::range_error);
    EXPECT_THROW(CeilDiv(1, 0), std::range_error);
    EXPECT_THROW(CeilDiv(0, 0), std::range_error);
    EXPECT_DOUBLE_EQ(AxisGap(1.5, 27.9), 2.6);
}

TEST(TextFormat, DecimalExponent)
{
    // The base-ten logarithm of the absolute value, rounded away from zero: 50 has 1.7 and gives
    // 2, 0.5 has -0.3 and gives -1. Exact powers keep their exponent, and zero is set to 1.
    const std::pair<double, int> cases[] = {{5, 1}, {10, 1}, {50, 2}, {1, 0}, {0.5, -1}, {0, 1},
                                            {-50, 2}, {0.001, -3}, {1000, 3}, {1001, 4}};
    for (const auto &[x, k] : cases)
        EXPECT_EQ(DecimalExponent(x), k) << x;
}

TEST(TextFormat, NiceAxisRanges)
{
    struct Case { double min, max; int steps; double niceMin, niceMax; };
    // Worked by hand through the search over 5, 2 and 1 times powers of ten.
    const Case cases[] = {
        {1.3, 9.7, 5, 0, 10},
        {0, 10, 5, 0, 10},
        {-3.5, 7, 5, -6, 9},
        {5, 5, 4, 4, 6},
        {0, 1e-12, 5, 0, 1.2e-12},  // no step down to 1e-8 fits: the maximum widens
    };
    for (const Case &c : cases) {
        double lo = c.min, hi = c.max;
        // Both limits are overwritten, so copies go in. 1.3 and 9.7 become 0 and 10, five steps of
        // 2; -3.5 and 7 become -6 and 9, five steps of 3. Equal limits are spread apart: 5 and 5
        // become 4 and 6.
        NiceAxisRange(lo, hi, c.steps);
        EXPECT_DOUBLE_EQ(lo, c.niceMin) << c.min << " " << c.max;
        EXPECT_DOUBLE_EQ(hi, c.niceMax) << c.min << " " << c.max;
    }
}

} // namespace
