#pragma once
// Frequencies of one variable or of a multiple-response group: the table
// of distinct values, the descriptive block, the interval of the mean, the
// percentile table and up to seven chart pages (bar, histogram, box plot,
// pie, Pareto, cumulative distribution, normal probability plot).
//
// RunFrequencies works on the case matrix of the run (CaseData column 1,
// rows 1..CaseCount, one row per weighted answer) and the counters of the
// reader that filled it (the missing counts, RespondingCaseCount), as the
// descriptive block and the percentile table it prints do. It appends the
// page to PageLines and returns the chart pages to add.
#include "chartbook/graph_page.h"
#include "core/vmatrix.h"

#include <QString>

#include <vector>

class OptionSet;

// More distinct values than this are not counted (TooManyValues).
inline constexpr int kMaxDistinctValues = 4000;

// The distinct values of CaseData column 1 (rows 1..CaseCount) in order of
// first appearance: column 1 the value, column 2 its count; GroupsFound
// their number. A value beyond the 4000th distinct one sets TooManyValues
// and is not counted.
extern vmatrixptr ValueTally;
void TallyDistinctValues();

struct FrequencyInput
{
    const OptionSet *options = nullptr;  // opFreq
    int field = -1;                      // the variable (of a group: its first)
    bool multipleResponse = false;
    // Variables on the page (a group's members): 100 times this is the
    // whole group's per cent of responding cases.
    int groupSize = 1;
};

struct FrequencyResult
{
    std::vector<GraphPage> charts;
};

// Whether the nominal table and charts may be shown for `distinct` values.
bool NominalOutputAllowed(const OptionSet &options, int distinct);

// std::logic_error without options or case matrix.
FrequencyResult RunFrequencies(const FrequencyInput &input);
