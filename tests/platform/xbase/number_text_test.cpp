// Numbers in N fields and STR: exact reading and decimal rounding.
#include "platform/xbase/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>

using namespace xbase::detail;

// Builds 200,000 random numbers from a fixed seed, so a failure comes back on the next run, and
// gives each one to both entry points: as a string of its own, and right-aligned at the end of a
// record.
TEST(NumberText, FieldNumbersReadExactlyAsTheStandardParser)
{
    // The reference is std::from_chars, which rounds correctly.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 200000; ++i) {
        const int digits = 1 + static_cast<int>(rng() % 17);
        std::string s;
        for (int k = 0; k < digits; ++k)
            s += static_cast<char>('0' + rng() % 10);
        // The point may stand before the first digit, as in ".5", but not after the last: a draw
        // equal to digits leaves the number without a point, so whole numbers are covered too.
        const int point = static_cast<int>(rng() % (digits + 1));
        if (point < digits)
            s.insert(static_cast<std::size_t>(point), ".");
        if (rng() % 3 == 0)
            s.insert(s.begin(), '-');
        const std::string field = std::string(rng() % 4, ' ') + s;
        double expected = 0, got = -1;
        // std::from_chars accepts no leading blanks, so it gets the bare text while the parsers
        // get the padded field.
        std::from_chars(s.data(), s.data() + s.size(), expected);
        ASSERT_TRUE(parseFieldNumber(field, got)) << field;
        // Comparing the bytes tells -0 from 0, which == would call equal.
        ASSERT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << field;
        // The same right-aligned in a field of a record, digits before it.
        const std::size_t width = field.size() + rng() % 4;
        // The 16 digits directly before the field would change the value if a wide read reaching
        // back past its start let them count. Up to three more blanks widen the field and keep the
        // number right-aligned.
        const std::string record = std::string(16, '7') + std::string(width - field.size(), ' ') + field;
        got = -1;
        ASSERT_TRUE(parseFieldNumberInRecord(record.data() + 16, width, got)) << field;
        ASSERT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << field;
    }
    double v;
    for (const char *bad : {"", "   ", "-", " 1 2", "1.2.3", "*****", "12a", "."})
        EXPECT_FALSE(parseFieldNumber(bad, v)) << bad;
    EXPECT_TRUE(parseFieldNumber(" 1e3 ", v));
    EXPECT_EQ(v, 1000);
}

TEST(NumberText, FieldNumbersOfEveryShape)
{
    // `number` is the text std::from_chars gets for the expected value
    // (nullptr: the field holds no number). Fields of up to 16 bytes take
    // the fast path, so the cases cross that width; 16 or more digits and
    // exponents need the exact slow path.
    const struct
    {
        const char *field;
        const char *number;
    } cases[] = {
        {"", nullptr},
        {"            ", nullptr},
        {"                    ", nullptr},
        {"       1.500", "1.500"},
        {"   16777.215", "16777.215"},
        {"-5", "-5"},
        {"  +5", "5"},
        {"    -12.5", "-12.5"},
        {"+0.25", "0.25"},
        {"- 5", nullptr},
        {"--5", nullptr},
        {"5-", nullptr},
        {"-", nullptr},
        {"  +", nullptr},
        {"   -0", "-0"},
        {"  -0.000", "-0.000"},
        {"0007.50", "0007.50"},
        {"  -000.001", "-000.001"},
        {"00000000000000.1", "00000000000000.1"},
        {".5", ".5"},
        {"  -.5", "-.5"},
        {"    5.", "5."},
        {"   .", nullptr},
        {"1.2.3", nullptr},
        {" 1 2", nullptr},
        {"12a", nullptr},
        {"12.5   ", "12.5"},
        {"  -7   ", "-7"},
        {"123456789012345", "123456789012345"},
        {"-123456789012345", "-123456789012345"},
        {"1234567890.12345", "1234567890.12345"},
        {"1234567890123456", "1234567890123456"},
        {"9007199254740993", "9007199254740993"},
        {"12345678901234567", "12345678901234567"},
        {" 0.30000000000000004", "0.30000000000000004"},
        {"   1234567890.123456789", "1234567890.123456789"},
        {"      123456.789012", "123456.789012"},
        {"                   1", "1"},
        {"    -99999999999.999", "-99999999999.999"},
        {"  1e3", "1e3"},
        {"1E-2  ", "1E-2"},
        {"-1.5e+2", "-1.5e+2"},
        {"  1e", nullptr},
        {"e5", nullptr},
        {"  inf", nullptr},
        {"*****", nullptr},
        {"   ***.**", nullptr},
        {"  1\t", nullptr},
    };
    for (const auto &c : cases) {
        const std::string field = c.field;
        double expected = 0;
        if (c.number)
            std::from_chars(c.number, c.number + std::strlen(c.number), expected);
        // The field on its own, then inside a record after a field of digits.
        const std::string record = "9999999999999999" + field;
        // The second pass hands over a pointer into the record, so the length alone marks the
        // field, and the nines before it must not leak into the value.
        for (int where = 0; where < 2; ++where) {
            double got = 42;
            const bool ok = where == 0 ? parseFieldNumber(field, got)
                                       : parseFieldNumberInRecord(record.data() + 16, field.size(), got);
            // A refusal is a result too: the value is compared only where both sides say that
            // there is a number.
            EXPECT_EQ(ok, c.number != nullptr) << '"' << field << '"' << where;
            if (ok && c.number) {
                EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << '"' << field << "\" " << got;
            }
        }
    }
}

TEST(NumberText, FixedDecimalsRoundHalfAwayFromZero)
{
    // 2.675 and 1.005 are stored slightly below those decimals, so rounding the binary value would
    // give 2.67 and 1.00; the expected texts follow the decimal digits as written. 0.125 is an
    // exact tie and goes to 0.13, where half-to-even gives 0.12. -0.004 rounds to zero and loses
    // its sign.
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
    // Reading stops at the first character that cannot belong to the number: -12.5e1 is -125 and
    // xyz is ignored. An exponent with no digits before it gives 0.
    EXPECT_EQ(parseLeadingNumber("  -12.5e1xyz"), -125);
    EXPECT_EQ(parseLeadingNumber("e5"), 0);
}
