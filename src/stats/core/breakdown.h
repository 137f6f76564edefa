#pragma once
// The breakdown: Y described separately for each value (group) of X, one
// summary line per group (brief) or a descriptive block per group
// (detailed), with a box-and-whisker page.
//
// RunBreakdown works on the case matrix of the run (CaseData rows
// 1..CaseCount: column 1 the group code, column 2 Y), as the descriptive
// block it prints does: the rows outside the range are dropped (CaseCount
// follows), the rows are sorted, VarSummary holds the group table. It
// appends the page to PageLines and returns the chart page to add.
#include "chartbook/graph_page.h"

#include <QString>

#include <cstdint>
#include <vector>

class OptionSet;

struct BreakdownInput
{
    const OptionSet *options = nullptr;  // opBreak
    QString xName;
    int xField = -1, yField = -1;        // for labels and captions; -1 none
    std::uint8_t xDecimals = 0, yDecimals = 0;
};

struct BreakdownResult
{
    std::vector<GraphPage> charts;
};

// Throws AnalysisError for a range bound that is no number; std::logic_error
// without options or case matrix.
BreakdownResult RunBreakdown(const BreakdownInput &input);
