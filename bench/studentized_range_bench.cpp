// The studentized range: the calls of a post hoc table of 20 groups (190
// pairs: the probability of each pair's q, and the quantile of each number
// of means from 2 to 20) at several error df, against a call of FProb in
// the same run (best of three each).
//   build/bench/studentized_range_bench
#include "math/math_library.h"

#include "bench_timing.h"

#include <cstdio>

namespace {

volatile double sink = 0;

} // namespace

int main()
{
    constexpr int kPairs = 190;
    const double dfs[] = {5, 20, 60, 200, 1000, 10000};
    int fault = 0;
    for (const double v : dfs) {
        const double prob = best([&] {
            for (int i = 0; i < kPairs; ++i)
                sink = sink + StudRangeProb(1 + 0.03 * i, v, 20, fault);
        }) / kPairs;
        const double quantile = best([&] {
            for (int r = 2; r <= 20; ++r)
                sink = sink + StudRangeQuantile(0.95, v, r, fault);
        }) / 19;
        constexpr int kF = 20000;
        const double f = best([&] {
            for (int i = 0; i < kF; ++i)
                sink = sink + FProb(1 + 1e-4 * i, 19, v);
        }) / kF;
        std::printf("df %6g: StudRangeProb %7.1f us (%5.0f x FProb), StudRangeQuantile %7.1f us (%6.0f x FProb); "
                    "FProb %.3f us\n",
                    v, prob * 1e6, prob / f, quantile * 1e6, quantile / f, f * 1e6);
    }
    return 0;
}
