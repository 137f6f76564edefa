#pragma once
// Chart pages several engines build alike: the box-and-whisker plot of one
// or more groups (breakdown, frequencies) and the normal probability (P-P)
// plot of a column (frequencies, regression residuals).
#include "chartbook/graph_page.h"
#include "core/vmatrix.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Chart data for "no point here".
inline constexpr double kNoPoint = 3.402823466e38;

// The five numbers of a box and the points it marks.
struct BoxSummary
{
    double lowerWhisker = 0, q1 = 0, median = 0, q3 = 0, upperWhisker = 0;
    std::vector<double> outliers;  // beyond 1.5 box lengths, below 3
    std::vector<double> extremes;  // 3 box lengths or more (every value off the box when it has no length)
};
// The box of n values sorted ascending: quartiles interpolated at (n + 1) p
// (the end values beyond the ends), the median, fences 1.5 box lengths
// beyond the quartiles, whiskers to the last values inside them.
BoxSummary SummarizeBox(const double *sorted, std::int64_t n);

// One group of a box-plot page: its values sorted ascending.
struct BoxGroup
{
    const double *values = nullptr;
    std::int64_t n = 0;
};
// The box-plot page of groups 1..G (GraphType 17): GStat 5 x G (whisker,
// Q1, median, Q3, whisker), Gdata one row per marked point (group, outlier
// or kNoPoint, extreme or kNoPoint), a single no-point row when none is
// marked. The Y axis spans minimum..maximum widened by 5 % on each side.
// With `single` the X axis is the frequencies' 0..0 axis, else 0.5..G + 0.5.
GraphPage BoxPlotPage(const std::vector<BoxGroup> &groups, double minimum, double maximum, bool single);

// The normal probability plot of values (any order; they are sorted here):
// observed cumulative share j/N against the normal distribution function
// of the values' mean and standard deviation, every (N div 400 + 1)-th
// value, at most 400 points. The title names `caption`, as the plot of
// residuals when `residuals`.
GraphPage NormalProbabilityPlotPage(std::vector<double> values, const QString &caption, bool residuals);
// The same for column 1 of CaseData rows 1..CaseCount (sorted ascending in
// place, VarSummary row 1 left with its statistics), titled with the
// caption of variable `field`; the page is added to the chart book.
void AddNormalProbabilityPlotPage(int field, bool residuals = false);
