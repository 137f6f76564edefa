#pragma once
// Case matrices of two columns, X and Y, filled from (x, y) pairs as the
// readers of value pairs leave them for the engines.
#include "core/vmatrix.h"

#include <cstdint>
#include <utility>
#include <vector>

inline void fillPairs(vmatrix &m, const std::vector<std::pair<double, double>> &pairs)
{
    m.Init(std::int64_t(pairs.size()), 2);
    for (std::size_t i = 0; i < pairs.size(); ++i)
        m.SetPair(std::int64_t(i + 1), pairs[i].first, pairs[i].second);
}

inline vmatrix pairMatrix(const std::vector<std::pair<double, double>> &pairs)
{
    vmatrix m;
    fillPairs(m, pairs);
    return m;
}
