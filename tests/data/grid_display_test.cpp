// The texts the grid writes for number cells: the hand-worked rules, and
// the same characters as the snprintf/strtod/QString::number form the
// grid wrote them with before, over many values.
#include "core/shared_state.h"
#include "data/grid_display.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// The form the grid wrote doubles with before: rounded to ten significant
// digits through printf's "%.9e", then QString::number(..., 'f'); exponent
// form when the integer part has more than ten digits.
QString referenceDoubleText(double value, int decimals)
{
    if (!std::isfinite(value))
        return {};
    if (value != 0 && std::floor(std::log10(std::fabs(value))) + 1 > 10)
        return QString::number(value, 'E', 9);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.*e", 9, value);
    const double rounded = std::strtod(buffer, nullptr);
    return QString::number(rounded, 'f', decimals);
}

QString editChars(NumberCellFormat::Kind kind, int decimals, double value, bool *written = nullptr)
{
    char buffer[kNumberTextSize];
    const int length = NumberEditChars({kind, decimals}, value, buffer, sizeof buffer);
    if (written)
        *written = length >= 0;
    return length >= 0 ? QString::fromLatin1(buffer, length) : QString();
}

TEST(GridDisplay, DoublesByHand)
{
    // Worked by hand: ten significant digits first (ties to even, as C's
    // printf rounds), then the decimals with halves away from zero.
    struct Case
    {
        double value;
        int decimals;
        const char *text;
    } cases[] = {
        {34.5, 1, "34.5"},
        {1234.5, 2, "1234.50"},
        {0.0, 2, "0.00"},
        {-0.0, 2, "0.00"},          // no sign on zero
        {0.125, 2, "0.13"},         // 0.125 is exact: a half, away from zero
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {34.45, 1, "34.5"},         // the double is 34.45000000000000284...
        {123456789.25, 2, "123456789.20"},  // exact half at ten digits: to even
        {999999999.96, 1, "1000000000.0"},  // ten digits round up to eleven
        {1e9, 0, "1000000000"},
        {0.30000000000000004, 17, "0.29999999999999999"},  // 0.3's double is 0.29999999999999998889...
        {12345678901.0, 2, "1.234567890E+10"},  // eleven integer digits
        {-1.66e308, 2, "-1.660000000E+308"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DoubleGetText(false, c.value, c.decimals, false), QString::fromLatin1(c.text))
            << c.value << " with " << c.decimals;
        bool written = false;
        const QString fast = editChars(NumberCellFormat::Kind::Double, c.decimals, c.value, &written);
        if (written) {
            EXPECT_EQ(fast, QString::fromLatin1(c.text)) << c.value << " with " << c.decimals;
        }
    }
    // The common cells are written without the general form.
    for (const Case &c : {Case{34.5, 1, ""}, Case{1234.5, 2, ""}, Case{-0.0, 2, ""}, Case{61.0, 0, ""}}) {
        bool written = false;
        editChars(NumberCellFormat::Kind::Double, c.decimals, c.value, &written);
        EXPECT_TRUE(written) << c.value;
    }
    EXPECT_EQ(DoubleGetText(false, SystemMissingValue, 2, true), "");
    EXPECT_EQ(DoubleGetText(true, 5, 2, false), "");
    EXPECT_EQ(DoubleGetText(false, std::numeric_limits<double>::quiet_NaN(), 2, false), "");
}

TEST(GridDisplay, DoublesWrittenAsTheGridAlwaysWroteThem)
{
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  -0.5,
                                  1.5,
                                  0.125,
                                  -0.125,
                                  0.375,
                                  1.005,
                                  2.675,
                                  0.05,  // decimal halves a double lies just above or below
                                  0.15,
                                  -0.05,
                                  1.45,
                                  0.045,
                                  99.995,
                                  0.1,
                                  1e-13,
                                  1.5e-14,
                                  1e-5,
                                  -1e-320,
                                  std::numeric_limits<double>::denorm_min(),
                                  DBL_MIN,
                                  DBL_MAX,
                                  -DBL_MAX,
                                  SystemMissingValue,
                                  -1.659e308,
                                  static_cast<double>(IntegerMissingValue),
                                  -214748364.4,
                                  -214748364.6,
                                  999999999.5,
                                  999999999.4999,
                                  1e9,
                                  std::nextafter(1e9, 0.0),
                                  9999999999.5,
                                  9999999999.4,
                                  1e10,
                                  std::nextafter(1e10, 0.0),
                                  123456789.25,
                                  123456789.75,
                                  1234567.8125,
                                  std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    std::mt19937_64 random(20261218);
    for (int i = 0; i < 4000; ++i) {
        // Any bit pattern; whole numbers; decimals of data entry; binary
        // fractions, which hold the exact halves.
        const std::uint64_t bits = random();
        double any = 0;
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any);
        values.push_back(static_cast<double>(static_cast<std::int32_t>(random())));
        const double scale[] = {1, 10, 100, 1000, 1e4, 1e6, 1e9};
        values.push_back(static_cast<double>(static_cast<std::int64_t>(random() % 2000000000001) - 1000000000000)
                         / scale[random() % 7]);
        values.push_back(std::ldexp(static_cast<double>(static_cast<std::int64_t>(random() >> 24) - (1LL << 39)),
                                    -static_cast<int>(random() % 24)));
        values.push_back(std::ldexp(1.0 + static_cast<double>(random() % 1000) / 1000, static_cast<int>(random() % 80) - 40));
    }
    const int decimals[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 15, 16, 17, 18, 20, 30};
    for (double value : values) {
        for (int d : decimals) {
            const QString expected = referenceDoubleText(value, d);
            ASSERT_EQ(DoubleGetText(false, value, d, false), expected) << value << " with " << d;
            bool written = false;
            const QString fast = editChars(NumberCellFormat::Kind::Double, d, value, &written);
            if (written) {
                ASSERT_EQ(fast, expected) << value << " with " << d;
            }
        }
    }
}

TEST(GridDisplay, IntegersAreWrittenWhole)
{
    // By hand: the digits of the whole number, the fraction cut off.
    const std::pair<double, const char *> cases[] = {
        {0, "0"}, {7, "7"}, {-214748364, "-214748364"}, {2147483647, "2147483647"}, {-2147483648.0, "-2147483648"},
        {3.9, "3"}, {-3.9, "-3"},
    };
    for (const auto &[value, text] : cases) {
        EXPECT_EQ(IntegerGetText(false, value, false), QString::fromLatin1(text));
        EXPECT_EQ(editChars(NumberCellFormat::Kind::Integer, 0, value), QString::fromLatin1(text));
    }
    EXPECT_EQ(IntegerGetText(false, IntegerMissingValue, true), "");
}

} // namespace
