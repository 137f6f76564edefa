// Report columns: every case is the exact text, blanks counted.
#include "core/report_columns.h"
#include "core/shared_state.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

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
// binary value, at the most decimals (up to d) that leave a leading blank.
const ColumnCase kColumnCases[] = {
    {8, 3, 12.3456, false, "  12.346"},
    {8, 3, 0.5, false, "    .500"},
    {8, 3, -0.25, false, "   -.250"},
    {8, 3, 1234.5678, false, " 1,234.6"}, // rounded at the one decimal that fits
    {7, 0, 42, false, "     42"},
    {10, 2, SystemMissingValue, false, "          "},
    {5, 4, 0.123456, false, " .123"},     // decimals reduced to Width - 2
    {6, 5, 3.14159, false, " 3.142"},
    {8, -2, 3.7, false, "       4"},
    {8, 3, 0.0, false, "    .000"},
    {8, 0, 0.0, false, "       0"},
    {10, 0, 1234567, false, " 1,234,567"},
    {7, 0, 1234567, false, " 1,234,567"},  // integer part wider than the column: whole, after a blank
    {8, 3, 99999.99999, false, " 100,000"},
    {4, 2, 9.996, false, "  10"},
    // Ties go away from zero; a double below the tie goes down.
    {8, 2, 0.125, false, "     .13"},
    {8, 1, 6.25, false, "     6.3"},
    {8, 0, 2.5, false, "       3"},
    {8, 0, -2.5, false, "      -3"},
    {6, 0, 100.0 * 5 / 8, false, "    63"},
    {12, 9, 1.0 / 1024, false, "  .000976563"},        // 0.0009765625 exactly: a tie at nine decimals
    {18, 15, 1.0 / 1024, false, "  .000976562500000"},
    {20, 15, 0.5, false, "    .500000000000000"},
    {10, 3, -0.0, false, "      .000"},
    {24, 2, 123456789012345.0, false, "  123,456,789,012,345.00"},
    {8, 2, 2.675, false, "    2.67"},   // stored as 2.67499999999999982236431605997495353221893310546875
    {8, 2, 1.005, false, "    1.00"},   // stored as 1.00499999999999989341858963598497211933135986328125
    {8, 2, -0.001, false, "     .00"},  // no minus sign on a value that rounds to zero
    {8, 3, -1e-20, false, "    .000"},
    // Exponent form, printed whole.
    {7, 0, 12345678, false, " 1.234568E+07"},
    {7, 2, -12345678, false, " -1.234568E+07"},
    {7, 0, 99999999.6, false, " 1.000000E+08"},
    {2, 0, 123, false, " 1.2E+02"},
    {1, 0, 12, false, " 1E+01"},
    // Widths 1 and 2 leave no room for decimals, and width 1 none for the blank.
    {1, 3, 5, false, " 5"},
    {1, 0, 7.6, false, " 8"},
    {1, 3, 0.4, false, " 0"},
    {2, 1, 0.6, false, " 1"},
    {2, 0, -3, false, " -3"},
    // Rounded at the decimals that fit, never cut after rounding at more.
    {10, 2, 123464.98, false, " 123,465.0"},   // stored as 123464.979999999995925...
    {9, 2, 123464.98, false, "  123,465"},
    {12, 2, 6790110.89, false, " 6,790,110.9"},
    {7, 4, -1.0785, false, " -1.079"},         // stored as -1.07850000000000001421...
    {12, 2, 999999999.78, false, " 1,000,000,000"},
    {11, 2, 1000000.2, false, "  1,000,000"},
    // Never glued to the column before: a number too wide even without
    // decimals keeps one blank and lengthens the line.
    {13, 3, 1e9, false, " 1,000,000,000"},
    {12, 2, 50005322.95, false, "  50,005,323"},
    {7, 0, 1e6, false, " 1,000,000"},
    {10, 2, 10000000.2, false, " 10,000,000"},
    {10, 2, 10010000200.2, false, " 1.001000020E+10"},
    // Not numbers print as blanks.
    {6, 2, std::numeric_limits<double>::quiet_NaN(), false, "      "},
    {6, 2, std::numeric_limits<double>::infinity(), false, "      "},
    {6, 2, -std::numeric_limits<double>::infinity(), false, "      "},
    // Separators of a German default locale.
    {8, 3, 1234.5678, true, " 1.234,6"},
    {8, 3, 0.5, true, "    ,500"},
    {8, 2, -12.345, true, "  -12,35"},
    {7, 0, 12345678, true, " 1,234568E+07"},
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

// The text FormatNumberColumn must give for a value without exponent form,
// from an independent rounding: |x| = m 2^e exactly, times 10^k, rounded
// half away from zero in whole-number arithmetic (Boost.Multiprecision).
std::string referenceColumn(int width, int decimals, double x)
{
    using boost::multiprecision::cpp_int;
    int exponent = 0;
    const double mantissa = std::frexp(std::fabs(x), &exponent);
    const cpp_int m = cpp_int(std::ldexp(mantissa, 53));
    exponent -= 53;
    const int d = std::max(0, std::min(decimals, width - 2));
    std::string text;
    for (int k = d; k >= 0; --k) {
        cpp_int numerator = m * boost::multiprecision::pow(cpp_int(10), unsigned(k));
        cpp_int denominator = 1;
        if (exponent >= 0)
            numerator <<= exponent;
        else
            denominator <<= -exponent;
        cpp_int rounded = numerator / denominator;
        if (2 * (numerator % denominator) >= denominator)
            ++rounded;
        std::string digits = rounded.str();
        if (int(digits.size()) <= k)
            digits.insert(0, std::size_t(k + 1 - int(digits.size())), '0');
        const std::string integer = digits.substr(0, digits.size() - std::size_t(k));
        std::string grouped;
        for (std::size_t i = 0; i < integer.size(); ++i) {
            if (i > 0 && (integer.size() - i) % 3 == 0)
                grouped += ',';
            grouped += integer[i];
        }
        if (std::fabs(x) < 1 && grouped == "0" && k > 0)
            grouped.clear(); // StripLeadingZero: "0." loses its 0
        text = (x < 0 && rounded != 0 ? "-" : "") + grouped + (k > 0 ? "." + digits.substr(integer.size()) : "");
        if (int(text.size()) <= width - 1)
            break;
    }
    return std::string(std::size_t(std::max(1, width - int(text.size()))), ' ') + text;
}

TEST_F(ReportColumns, WidthsOneToFourteenAgainstAnExactRounding)
{
    std::uint64_t seed = 18;
    const auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return seed >> 11;
    };
    for (int width = 1; width <= 14; ++width) {
        for (int decimals = 0; decimals <= 6; ++decimals) {
            for (int i = 0; i < 60; ++i) {
                // magnitudes from 1e-4 to below 10^(width - 1): no exponent form
                const int top = std::max(0, width - 2);
                const double scale = std::pow(10.0, double(int(next() % unsigned(top + 5)) - 4));
                double x = double(next() % 100000000) / 1e8 * scale;
                if (i % 5 == 0)
                    x = std::round(x * 1000) / 1000 + 0.0005; // near a tie at three decimals
                if (i % 3 == 0)
                    x = -x;
                SCOPED_TRACE(testing::Message() << width << " " << decimals << " " << x);
                EXPECT_EQ(FormatNumberColumn(width, decimals, x).toStdString(), referenceColumn(width, decimals, x));
            }
        }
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
