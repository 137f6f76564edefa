// Times vmatrix::SortRows on 1,000,000 rows of two columns against std::sort
// of the same rows, once with random keys and once with keys drawn from five
// values. Prints the ratios; exits 1 when one is above 3.
#include "bench_timing.h"
#include "core/vmatrix.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr std::int64_t kRows = 1000000;

double ratioFor(const char *label, const std::vector<double> &keys)
{
    double best = 1e9;
    double bestBaseline = 1e9;
    for (int run = 0; run < 3; ++run) {
        vmatrix m(kRows, 2);
        std::vector<std::array<double, 2>> rows(kRows);
        for (std::int64_t r = 0; r < kRows; ++r) {
            m.SetPair(r + 1, keys[static_cast<std::size_t>(r)], static_cast<double>(r));
            rows[static_cast<std::size_t>(r)] = {keys[static_cast<std::size_t>(r)], static_cast<double>(r)};
        }
        best = std::min(best, seconds([&] { m.SortRows(1, kRows, SortDirection::Ascending, 1); }));
        bestBaseline = std::min(bestBaseline, seconds([&] {
            std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a[0] < b[0]; });
        }));
    }
    const double ratio = best / bestBaseline;
    std::printf("%-14s SortRows %.3f s   std::sort %.3f s   ratio %.2f\n", label, best, bestBaseline, ratio);
    return ratio;
}

} // namespace

int main()
{
    std::mt19937_64 rng(12345);
    std::vector<double> random(kRows), five(kRows);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::uniform_int_distribution<int> pick(1, 5);
    for (std::int64_t r = 0; r < kRows; ++r) {
        random[static_cast<std::size_t>(r)] = uniform(rng);
        five[static_cast<std::size_t>(r)] = pick(rng);
    }
    const double a = ratioFor("random keys", random);
    const double b = ratioFor("five values", five);
    return a <= 3.0 && b <= 3.0 ? 0 : 1;
}
