#include "core/random_generator.h"

#include <gtest/gtest.h>

namespace {

TEST(RandomGenerator, FollowsTheRecurrence)
{
    // Values worked independently from seed := seed * 134775813 + 1 (mod 2^32)
    // and (seed * n) >> 32, with Python's integers.
    RandomSeed = 0;
    const std::uint32_t expected[] = {0, 3, 86, 20, 27};
    for (std::uint32_t e : expected)
        EXPECT_EQ(RandomBelow(100), e);
    EXPECT_EQ(RandomSeed, 1172187917u);  // the state after five steps

    RandomSeed = 0xFFFFFFFFu;
    EXPECT_EQ(RandomBelow(0), 0u);
    for (int i = 0; i < 1000; ++i)
        EXPECT_LT(RandomBelow(7), 7u);
}

TEST(RandomGenerator, SeedFromClockChangesTheState)
{
    RandomSeed = 0;
    SeedFromClock();
    const std::uint32_t first = RandomSeed;
    SeedFromClock();
    EXPECT_TRUE(first != 0 || RandomSeed != 0);
}

} // namespace
