// Numbers in N fields and STR: exact reading and decimal rounding.
#include "platform/xbase/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>

using namespace xbase::detail;

TEST(NumberText, FieldNumbersReadExactlyAsTheStandardParser)
{
    // The reference is std::from_chars, which rounds correctly.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 200000; ++i) {
        const int digits = 1 + static_cast<int>(rng() % 17);
        std::string s;
        for (int k = 0; k < digits; ++k)
            s += static_cast<char>('0' + rng() % 10);
        const int point = static_cast<int>(rng() % (digits + 1));
        if (point < digits)
            s.insert(static_cast<std::size_t>(point), ".");
        if (rng() % 3 == 0)
            s.insert(s.begin(), '-');
        const std::string field = std::string(rng() % 4, ' ') + s;
        double expected = 0, got = -1;
        std::from_chars(s.data(), s.data() + s.size(), expected);
        ASSERT_TRUE(parseFieldNumber(field, got)) << field;
        ASSERT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << field;
    }
    double v;
    for (const char *bad : {"", "   ", "-", " 1 2", "1.2.3", "*****", "12a", "."})
        EXPECT_FALSE(parseFieldNumber(bad, v)) << bad;
    EXPECT_TRUE(parseFieldNumber(" 1e3 ", v));
    EXPECT_EQ(v, 1000);
}

TEST(NumberText, FixedDecimalsRoundHalfAwayFromZero)
{
    const struct
    {
        double x;
        int decimals;
        const char *text;
    } cases[] = {
        {2.5, 0, "3"},      {-2.5, 0, "-3"},    {2.675, 2, "2.68"},  {1.005, 2, "1.01"}, {0.125, 2, "0.13"},
        {-0.004, 2, "0.00"}, {99.995, 2, "100.00"}, {1e20, 1, "100000000000000000000.0"}, {0.5, 0, "1"},
        {123.456, 5, "123.45600"}, {0, 3, "0.000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatFixed(c.x, c.decimals), c.text) << c.x;
    EXPECT_EQ(formatShortest(0.1), "0.1");
    EXPECT_EQ(formatShortest(-0.0), "0");
    EXPECT_EQ(parseLeadingNumber("  -12.5e1xyz"), -125);
    EXPECT_EQ(parseLeadingNumber("e5"), 0);
}
