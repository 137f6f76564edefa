// Report columns: every case is the exact text, blanks counted.
#include "core/report_columns.h"
#include "core/shared_state.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct ColumnCase
{
    int width;
    int decimals;
    double value;
    bool german;
    const char *expected;
};

// Expected texts by hand: rounded once, half away from zero on the exact
// binary value, at the coarser of Width significant digits and d decimals.
const ColumnCase kColumnCases[] = {
    {8, 3, 12.3456, false, "  12.346"},
    {8, 3, 0.5, false, "    .500"},
    {8, 3, -0.25, false, "   -.250"},
    {8, 3, 1234.5678, false, " 1,234.5"}, // decimals cut, not rounded, to fit
    {7, 0, 42, false, "     42"},
    {10, 2, SystemMissingValue, false, "          "},
    {5, 4, 0.123456, false, " .123"},     // decimals reduced to Width - 2
    {6, 5, 3.14159, false, " 3.141"},
    {8, -2, 3.7, false, "       4"},
    {8, 3, 0.0, false, "    .000"},
    {8, 0, 0.0, false, "       0"},
    {10, 0, 1234567, false, " 1,234,567"},
    {7, 0, 1234567, false, "1,234,567"},  // integer part wider than the column: whole
    {8, 3, 99999.99999, false, " 100,000"},
    {4, 2, 9.996, false, "  10"},
    // Ties go away from zero; a double below the tie goes down.
    {8, 2, 0.125, false, "     .13"},
    {8, 1, 6.25, false, "     6.3"},
    {8, 0, 2.5, false, "       3"},
    {8, 0, -2.5, false, "      -3"},
    {6, 0, 100.0 * 5 / 8, false, "    63"},
    {8, 2, 2.675, false, "    2.67"},   // stored as 2.67499999999999982236431605997495353221893310546875
    {8, 2, 1.005, false, "    1.00"},   // stored as 1.00499999999999989341858963598497211933135986328125
    {8, 2, -0.001, false, "     .00"},  // no minus sign on a value that rounds to zero
    {8, 3, -1e-20, false, "    .000"},
    // Exponent form, printed whole.
    {7, 0, 12345678, false, "1.234568E+07"},
    {7, 2, -12345678, false, "-1.234568E+07"},
    {7, 0, 99999999.6, false, "1.000000E+08"},
    {2, 0, 123, false, "1.2E+02"},
    {1, 0, 12, false, "1E+01"},
    // Widths 1 and 2 leave no room for decimals.
    {1, 3, 5, false, "5"},
    {1, 0, 7.6, false, "8"},
    {1, 3, 0.4, false, "0"},
    {2, 1, 0.6, false, " 1"},
    {2, 0, -3, false, "-3"},
    // Not numbers print as blanks.
    {6, 2, std::numeric_limits<double>::quiet_NaN(), false, "      "},
    {6, 2, std::numeric_limits<double>::infinity(), false, "      "},
    {6, 2, -std::numeric_limits<double>::infinity(), false, "      "},
    // Separators of a German default locale.
    {8, 3, 1234.5678, true, " 1.234,5"},
    {8, 3, 0.5, true, "    ,500"},
    {8, 2, -12.345, true, "  -12,35"},
    {7, 0, 12345678, true, "1,234568E+07"},
};

class ReportColumns : public testing::Test
{
protected:
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        resetSharedState();
    }
};

TEST_F(ReportColumns, FormatNumberColumnCases)
{
    for (const ColumnCase &c : kColumnCases) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.decimals << " " << c.value << " " << c.german);
        QLocale::setDefault(c.german ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
        EXPECT_EQ(FormatNumberColumn(c.width, c.decimals, c.value).toStdString(), c.expected);
    }
}

TEST_F(ReportColumns, KeepZeroRestoresTheSwitch)
{
    ASSERT_TRUE(StripLeadingZero);
    EXPECT_EQ(FormatNumberKeepZero(8, 3, 0.5).toStdString(), "   0.500");
    EXPECT_EQ(FormatNumberKeepZero(8, 3, -0.25).toStdString(), "  -0.250");
    EXPECT_TRUE(StripLeadingZero);
    EXPECT_EQ(FormatNumberKeepZero(10, 1, SystemMissingValue).toStdString(), "          ");
    EXPECT_TRUE(StripLeadingZero);
    StripLeadingZero = false;
    EXPECT_EQ(FormatNumberColumn(8, 3, 0.5).toStdString(), "   0.500");
    EXPECT_EQ(FormatNumberKeepZero(8, 3, 0.5).toStdString(), "   0.500");
    EXPECT_FALSE(StripLeadingZero);
}

TEST(PadFunctions, Cases)
{
    struct PadCase
    {
        QString (*pad)(const QString &, int);
        const char *text;
        int width;
        const char *expected;
    };
    const PadCase cases[] = {
        {PadCenter, "ab", 5, "  ab "},       {PadCenter, "abc", 4, " abc"},
        {PadCenter, "abcdef", 4, "abcd"},    {PadCenter, "", 2, "  "},
        {PadRightJustify, "abcdef", 3, "abc"}, {PadRightJustify, "ab", 5, "   ab"},
        {PadLeftJustify, "", 4, "    "},     {PadLeftJustify, "abc", 5, "abc  "},
        {PadLeftJustify, "abcdef", 3, "abc"}, {PadLeftJustify, "abc", -1, ""},
        {PadCenter, "abc", 0, ""},           {PadRightJustify, "abc", -5, ""},
    };
    for (const PadCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.width);
        EXPECT_EQ(c.pad(QString::fromUtf8(c.text), c.width).toStdString(), c.expected);
    }
}

} // namespace
