/*
 * Steps one global seed and scales it to the requested range.
 */
#include "core/random_generator.h"

#include <chrono>

std::uint32_t RandomSeed = 0;

std::uint32_t RandomBelow(std::uint32_t n)
{
    RandomSeed = RandomSeed * 134775813u + 1u;
    // Widened first to keep the high half: a stepped seed of 2147483648 with n 10 gives 5.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(RandomSeed) * n) >> 32);
}

void SeedFromClock()
{
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    RandomSeed = static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks));
}
