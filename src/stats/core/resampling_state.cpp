/*
 * Keeps one list of replication counts for the whole program, with the count of case unit k at
 * index k - 1. Setting or incrementing a unit beyond the end first fills the gap with zeros, while
 * reading one there gives 0 and leaves the list as it is.
 */
#include "stats/core/resampling_state.h"

#include <algorithm>
#include <vector>

bool FullResamplingActive = false;
int FullAnalysisType = 0;

namespace {

std::vector<int> &counts()
{
    static std::vector<int> store;
    return store;
}

} // namespace

void SetCaseReplicationCount(std::int64_t k, int count)
{
    if (k < 1)
        return;
    std::vector<int> &c = counts();
    if (std::uint64_t(k) > c.size())
        c.resize(std::size_t(k), 0);
    c[std::size_t(k - 1)] = count;
}

int CaseReplicationCount(std::int64_t k)
{
    const std::vector<int> &c = counts();
    if (k < 1 || std::uint64_t(k) > c.size())
        return 0;
    return c[std::size_t(k - 1)];
}

void ClearCaseReplicationCounts()
{
    counts().clear();
}

void ResetCaseReplicationCounts(std::int64_t units)
{
    std::vector<int> &c = counts();
    // A negative size would convert to a huge unsigned one, so it counts as 0.
    c.assign(std::size_t(std::max<std::int64_t>(units, 0)), 0);
}

void IncrementCaseReplicationCount(std::int64_t k)
{
    if (k < 1)
        return;
    std::vector<int> &c = counts();
    if (std::uint64_t(k) > c.size())
        c.resize(std::size_t(k), 0);
    ++c[std::size_t(k - 1)];
}
