#pragma once
// The program-wide pseudo-random generator: every random sample and random
// record key draws from it. A linear congruential generator on a 32-bit
// state, so that a seed given by the user reproduces a run exactly.
// Not for secrets: password salts come from the system's generator.
#include <cstdint>

extern std::uint32_t RandomSeed;

// Advances the state (seed := seed * 134775813 + 1, modulo 2^32) and
// returns the high 32 bits of seed * n: a number from 0 to n - 1 (0 for n 0).
std::uint32_t RandomBelow(std::uint32_t n);

// Seeds the generator from the low 32 bits of the steady clock.
void SeedFromClock();
