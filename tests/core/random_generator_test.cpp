/*
 * Checks the random number functions against known sequences, covering both the numbers drawn and
 * the state left in RandomSeed, the global that the draws read and advance. Each test sets
 * RandomSeed itself, so the tests can run in any order.
 */
#include "core/random_generator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(RandomGenerator, FollowsTheRecurrence)
{
    // Values worked independently from seed := seed * 134775813 + 1 (mod 2^32)
    // and (seed * n) >> 32, with Python's integers.
    RandomSeed = 0;
    // The first step turns 0 into 1, and 1 * 100 >> 32 is 0. The second gives 134775814, and
    // 13477581400 >> 32 is 3.
    const std::uint32_t expected[] = {0, 3, 86, 20, 27};
    for (std::uint32_t e : expected)
        EXPECT_EQ(RandomBelow(100), e);
    EXPECT_EQ(RandomSeed, 1172187917u);  // the state after five steps

    RandomSeed = 0xFFFFFFFFu;
    EXPECT_EQ(RandomBelow(0), 0u);
    for (int i = 0; i < 1000; ++i)
        EXPECT_LT(RandomBelow(7), 7u);
}

TEST(RandomGenerator, ReferenceSequences)
{
    // tests/scripts/random_below_reference.py
    struct Case
    {
        std::uint32_t seed, n;
        std::vector<std::uint32_t> draws;
    };
    const Case cases[] = {
        {12345, 1000, {385, 289, 79, 553, 633, 341, 439, 79}},
        {0, 10, {0, 0, 8, 2, 2, 6, 3, 1}},
    };
    for (const Case &c : cases) {
        RandomSeed = c.seed;
        std::vector<std::uint32_t> got;
        for (std::size_t i = 0; i < c.draws.size(); ++i)
            got.push_back(RandomBelow(c.n));
        EXPECT_EQ(got, c.draws) << c.seed;
        if (c.seed == 12345) {
            EXPECT_EQ(RandomSeed, 340655249u);
        }
    }
}

TEST(RandomGenerator, SeedFromClockChangesTheState)
{
    RandomSeed = 0;
    SeedFromClock();
    const std::uint32_t first = RandomSeed;
    SeedFromClock();
    // One clock reading may happen to give 0, so a nonzero state after either call is enough.
    EXPECT_TRUE(first != 0 || RandomSeed != 0);
}

} // namespace
