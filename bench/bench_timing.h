#pragma once
// Wall-clock seconds one call of f takes.
#include <chrono>

template <class F>
double seconds(F &&f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
