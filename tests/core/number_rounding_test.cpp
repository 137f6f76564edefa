// Rounding the numbers of a text in place: every expected text is worked
// out by hand, blanks counted; the test binary runs in the C locale ("."
// decimal separator, "," group separator).
#include "core/number_rounding.h"
#include "core/shared_state.h"

#include "qstring_print.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace {

struct RoundCase
{
    const char *text;
    int decimals;
    const char *expected;
};

const RoundCase kRoundCases[] = {
    // the number shrinks to the right of its own place: 12.35 right-aligned in 8
    {"AGE   12.34567", 2, "AGE      12.35"},
    // a number beginning "0." keeps its zero, any other loses it
    {"0.4567", 1, "   0.5"},
    {"-0.4567", 1, "    -.5"},
    // the column writes group separators
    {"1234.5678", 2, " 1,234.57"},
    // ... which a second rounding reads as part of the number: 1234.57 -> 1,234.6 in 8
    {" 1,234.57", 1, "  1,234.6"},
    {"12,345,678.123", 1, "  12,345,678.1"},
    // ties go away from zero on the digits as written (the doubles nearest
    // 12.35 and 2.675 lie below them)
    {"12.35", 1, " 12.4"},
    {"2.675 -2.675", 2, " 2.68  -2.68"},
    // .95 at 1 is 1.0, which needs the column's blank: shown as 1, the same value
    {".95", 1, "  1"},
    // integers, dates, fractions and numbers with no more decimals than asked stay
    {"12", 2, "12"},
    {"2024-01-15", 2, "2024-01-15"},
    {"3/4", 2, "3/4"},
    {"1.50", 2, "1.50"},
    {"- . --1.234 x--5.55", 1, "- . --1.234 x--5.55"},
    // runs that are no single number stay whole
    {"1.5-2.5", 1, "1.5-2.5"},
    {"1.2.3", 1, "1.2.3"},
    // 10,000,000 does not fit the 9 characters of 9999999.5
    {"9999999.5", 0, "9999999.5"},
    // 18 significant digits are more than a double holds (the nearest double
    // to 633347347957.888598 prints as ...957.888550, by Python's Decimal);
    // 15 are not
    {"633347347957.8885980001", 6, "633347347957.8885980001"},
    {"123456789.123456789", 6, " 123,456,789.123457"},
    // 1234.56 at 1 is 1,234.6: 7 characters and no room for the column's
    // blank, so the column would cut it to 1,234; the number stays
    {"1234.56", 1, "1234.56"},
    // 9.96 at 1 is 10.0; the column shows it as 10, the same value
    {"9.96", 1, "  10"},
    // a group separator after the decimal separator ends the number: 1.234 -> " 1.23"
    {"1.234,567", 2, " 1.23,567"},
    // numbers at the end of a line, several on one line, to 0 decimals
    {"x 3.14159", 2, "x    3.14"},
    {"a 2.5 b 3.45", 0, "a   3 b    3"},
    {"-0.04", 1, "   .0"},
};

// The test's name shows the case by its text: printed as bytes, the
// pointers in it would make names that differ between builds.
void PrintTo(const RoundCase &c, std::ostream *out)
{
    std::string name;
    for (const char *p = c.text; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    *out << name << "_to_" << c.decimals;
}

class NumberRoundingTest : public ::testing::TestWithParam<RoundCase>
{
};

} // namespace

TEST_P(NumberRoundingTest, RoundsInPlaceKeepingTheLength)
{
    const RoundCase &c = GetParam();
    ASSERT_TRUE(StripLeadingZero);
    const QString text = QString::fromUtf8(c.text);
    const QString rounded = RoundNumbersInText(text, c.decimals);
    EXPECT_EQ(rounded, QString::fromUtf8(c.expected)) << c.text;
    EXPECT_EQ(rounded.size(), text.size());
    EXPECT_TRUE(StripLeadingZero);  // never switched off for good
}

INSTANTIATE_TEST_SUITE_P(Table, NumberRoundingTest, ::testing::ValuesIn(kRoundCases));

TEST(NumberRoundingDocument, RoundsOnlyTheSelectionAndKeepsEveryCharacterFormat)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("MEAN  12.34567  SD  0.98765"));
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("N     3.14159"));
    // "12.34567" bold, "0.98765" red
    auto format = [&](int from, int to, const QTextCharFormat &f) {
        QTextCursor c(&document);
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        c.mergeCharFormat(f);
    };
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    format(6, 14, bold);
    QTextCharFormat red;
    red.setForeground(Qt::red);
    format(20, 27, red);

    // a selection that ends before "0.98765"
    const int secondLine = document.findBlockByNumber(1).position();
    EXPECT_EQ(RoundNumbersInDocument(document, 0, 16, 2), 1);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("MEAN     12.35  SD  0.98765\nN     3.14159"));
    for (int at = 6; at < 14; ++at) {
        QTextCursor c(&document);
        c.setPosition(at + 1);
        EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold) << at;
    }
    QTextCursor after(&document);
    after.setPosition(15);
    EXPECT_NE(after.charFormat().fontWeight(), QFont::Bold);

    // a selection that ends inside 3.14159: "3.1" has no more decimals than asked
    EXPECT_EQ(RoundNumbersInDocument(document, 0, secondLine + 9, 1), 2);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("MEAN      12.4  SD      1.0\nN     3.14159"));
    for (int at = 20; at < 27; ++at) {
        QTextCursor c(&document);
        c.setPosition(at + 1);
        EXPECT_EQ(c.charFormat().foreground().color(), QColor(Qt::red)) << at;
    }

    // the whole document; one undo step takes it back
    EXPECT_EQ(RoundNumbersInDocument(document, 0, -1, 1), 1);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("MEAN      12.4  SD      1.0\nN         3.1"));
    document.undo();
    EXPECT_EQ(document.toPlainText(), QStringLiteral("MEAN      12.4  SD      1.0\nN     3.14159"));
}
