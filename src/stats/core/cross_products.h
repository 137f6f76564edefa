#pragma once
// The sums of squares and cross-products of p variables about their means,
// accumulated in one pass with no case kept (regression, GLM, partial
// correlation). Cases are complete (listwise), so one mean vector and the
// upper triangle suffice.
//
// Values are taken about a provisional origin, the first case entered: the
// running update of the means loses the digits of values that are large
// against their spread (1e12 + small deviations), the deviations from the
// first case keep them. The means add the origin back.
#include "core/vmatrix.h"

#include <cstdint>
#include <vector>

class CrossProductAccumulator
{
public:
    explicit CrossProductAccumulator(int variables);

    int variables() const { return m_p; }
    // Enters one case `times` times (times >= 1): values[0..p-1].
    void add(const double *values, std::int64_t times = 1);
    std::int64_t count() const { return m_n; }
    // The mean of variable i (from 1).
    double mean(int i) const;
    // The p x p matrix of the cross-products about the means (1-based).
    vmatrix matrix() const;

private:
    double &cell(int i, int j) { return m_cssp[std::size_t(i) * std::size_t(m_p) + std::size_t(j)]; }
    int m_p;
    std::int64_t m_n = 0;
    std::vector<double> m_origin;
    std::vector<double> m_mean;   // of the deviations from the origin
    std::vector<double> m_cssp;   // upper triangle used, 0-based
    std::vector<double> m_delta;  // scratch
};
