#pragma once
// Wall-clock seconds one call of f takes, and the best of several runs.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>

template <class F>
double seconds(F &&f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The shortest of `runs` calls of f.
template <class F>
double best(F &&f, int runs = 3)
{
    double t = 1e300;
    for (int i = 0; i < runs; ++i)
        t = std::min(t, seconds(f));
    return t;
}

// The shortest time of each of the calls, taken in turn `runs` times:
// interleaved, because the machine's load changes slowly.
template <class... F>
std::array<double, sizeof...(F)> bestInterleaved(int runs, F &&...f)
{
    std::array<double, sizeof...(F)> t;
    t.fill(1e300);
    for (int i = 0; i < runs; ++i) {
        std::size_t k = 0;
        ((t[k] = std::min(t[k], seconds(f)), ++k), ...);
    }
    return t;
}
