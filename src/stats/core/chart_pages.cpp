/*
 * Turns values into two kinds of chart page: a box plot, whose quartiles, whiskers and marked
 * points are worked out from values already sorted, and a normal probability plot, which sorts its
 * own copy. The box page summarises a group first and then walks its values again, so that the
 * marked points come out in value order. The probability page can also be fed from column 1 of the
 * shared case matrix. That route reorders the matrix itself and hands the page to the chart book
 * through its temporary page.
 */
#include "stats/core/chart_pages.h"

#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "chartbook/chart_book.h"
#include "core/message_table.h"
#include "core/shared_state.h"
#include "core/text_format.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Percentile p of sorted values, interpolated at (n + 1) p; the end values
// beyond the ends.
double sortedPercentile(const double *v, std::int64_t n, double p)
{
    // The rank counts from 1: ten values and p = 0.25 give h = 2.75, so the result is v[1] + 0.75
    // * (v[2] - v[1]).
    const double h = double(n + 1) * p;
    const double whole = std::trunc(h);
    if (whole < 1)
        return v[0];
    // Also keeps v[k] in range below, since k = n would read one past the last value. Two values
    // and p = 0.75 give h = 2.25, which returns v[1].
    if (whole >= double(n))
        return v[n - 1];
    const auto k = std::int64_t(whole);
    return v[k - 1] + (h - whole) * (v[k] - v[k - 1]);
}

double medianOf(const double *v, std::int64_t n)
{
    // Needs n >= 1. Four values give b = 2 and the mean of v[1] and v[2]; five give b = 2 and v[2]
    // itself.
    const std::int64_t b = n / 2;
    return n % 2 == 1 ? v[b] : (v[b - 1] + v[b]) / 2;
}

} // namespace

BoxSummary SummarizeBox(const double *sorted, std::int64_t n)
{
    BoxSummary b;
    // An empty group keeps the zeros of the default box; the percentile and median helpers would
    // read a first value that is not there.
    if (n < 1)
        return b;
    b.q1 = sortedPercentile(sorted, n, 0.25);
    b.q3 = sortedPercentile(sorted, n, 0.75);
    b.median = medianOf(sorted, n);
    const double box = b.q3 - b.q1;
    const double lowFence = b.q1 - 1.5 * box;
    const double highFence = b.q3 + 1.5 * box;
    b.lowerWhisker = b.q1;
    b.upperWhisker = b.q3;
    bool lowSeen = false;
    const auto scan = [&](const double *first, const double *last) {
        for (const double *p = first; p < last; ++p) {
            const double v = *p;
            if (v >= lowFence && v <= highFence) {
                if (!lowSeen) {
                    b.lowerWhisker = v;
                    lowSeen = true;
                }
                b.upperWhisker = v;
                continue;
            }
            // Distance from the nearer quartile in box lengths. With q1 = 10 and q3 = 20 the upper
            // fence is 35: 38 gives 1.8, an outlier, and 50 gives 3, an extreme. A box without
            // length cannot be divided by, so the fixed 5 files the value under the extremes.
            const double ratio = box == 0 ? 5.0 : (v > highFence ? (v - b.q3) / box : (b.q1 - v) / box);
            if (ratio > 1.5)
                (ratio < 3 ? b.outliers : b.extremes).push_back(v);
        }
    };
    const double *end = sorted + n;
    if (lowFence <= highFence) {
        // the values inside the fences are one run of the sorted values: the
        // whiskers are its ends, and only the values before and after it are
        // visited (a million cases have a few hundred points to mark)
        const double *inside = std::lower_bound(sorted, end, lowFence);
        const double *beyond = std::upper_bound(inside, end, highFence);
        scan(sorted, inside);
        if (inside < beyond) {
            b.lowerWhisker = *inside;
            b.upperWhisker = *(beyond - 1);
            lowSeen = true;
        }
        scan(beyond, end);
    } else {
        // Reached when the fences do not compare as ordered, for instance when a quartile is NaN.
        // The binary searches need ordered bounds, so the values are tested one by one.
        scan(sorted, end);
    }
    return b;
}

GraphPage BoxPlotPage(const std::vector<BoxGroup> &groups, double minimum, double maximum, bool single)
{
    GraphPage page;
    const int g = int(groups.size());
    page.GraphType = 17;
    page.GType = 8;
    page.StatNbX = 5;
    page.StatNbY = std::int16_t(g);
    // Without groups the matrix still gets one column of zeros, so its size is never zero.
    NewMatrix(page.GStat, 5, std::max(g, 1), 0.0);
    struct Mark
    {
        int group;
        double outlier, extreme;
    };
    std::vector<Mark> marks;
    for (int k = 0; k < g; ++k) {
        const BoxSummary b = SummarizeBox(groups[std::size_t(k)].values, groups[std::size_t(k)].n);
        const double five[] = {b.lowerWhisker, b.q1, b.median, b.q3, b.upperWhisker};
        for (int row = 0; row < 5; ++row)
            page.GStat->SetValue(row + 1, k + 1, five[row]);
        // the marked points in value order, outliers and extremes alike
        const double *values = groups[std::size_t(k)].values;
        const std::int64_t n = groups[std::size_t(k)].n;
        // a value between the whiskers lies inside the fences (the values
        // inside them are one run of the sorted values, the whiskers its
        // ends; without such values the whiskers are the quartiles, and a
        // value between those would be inside) and is never marked: only the
        // values beyond the whiskers are looked up
        const double *end = values + n;
        const double *skipFrom = end, *skipTo = end;
        if (n > 0 && b.lowerWhisker <= b.upperWhisker) {
            skipFrom = std::lower_bound(values, end, b.lowerWhisker);
            skipTo = std::upper_bound(skipFrom, end, b.upperWhisker);
        }
        for (const double *p = values; p < end; ++p) {
            // Jumps over the run between the whiskers in one step. The run may reach the last
            // value, so p is compared with end again before it is read.
            if (p == skipFrom)
                p = skipTo;
            if (p == end)
                break;
            const double v = *p;
            // The searches rely on SummarizeBox filling both lists in ascending order: it scans
            // the values below the box first, then those above.
            const bool extreme = std::binary_search(b.extremes.begin(), b.extremes.end(), v);
            const bool outlier = !extreme && std::binary_search(b.outliers.begin(), b.outliers.end(), v);
            if (extreme)
                marks.push_back({k + 1, kNoPoint, v});
            else if (outlier)
                marks.push_back({k + 1, v, kNoPoint});
        }
    }
    const int rows = std::max<int>(int(marks.size()), 1);
    page.DataNbX = 3;
    page.DataNbY = rows;
    page.GnbY = rows;
    NewMatrix(page.Gdata, rows, 3, 0.0);
    // Row 1 starts as a no-point row, and the first mark overwrites it when there is one.
    page.Gdata->SetValue(1, 1, 1);
    page.Gdata->SetValue(1, 2, kNoPoint);
    page.Gdata->SetValue(1, 3, kNoPoint);
    for (std::size_t m = 0; m < marks.size(); ++m) {
        page.Gdata->SetValue(std::int64_t(m) + 1, 1, marks[m].group);
        page.Gdata->SetValue(std::int64_t(m) + 1, 2, marks[m].outlier);
        page.Gdata->SetValue(std::int64_t(m) + 1, 3, marks[m].extreme);
    }
    if (single) {
        page.GNbX = 1;
        page.GXmin = 0;
        page.GXMax = 0;
    } else {
        page.GNbX = g;
        page.GXmin = 0.5;
        page.GXMax = g + 0.5;
    }
    page.GXGap = 1;
    const double widen = (maximum - minimum) * 0.05;
    double low = minimum - widen, high = maximum + widen;
    // The limits and the gap are taken from low and high after this call, so that the ten
    // intervals fit the final range.
    NiceAxisRange(low, high, 10);
    page.GYmin = low;
    page.GYmax = high;
    page.GYgap = (high - low) / 10;
    return page;
}

GraphPage NormalProbabilityPlotPage(std::vector<double> values, const QString &caption, bool residuals)
{
    std::sort(values.begin(), values.end());
    GraphPage page;
    page.GraphType = 6;
    page.GType = 8;
    const std::int64_t n = std::int64_t(values.size());
    RunningStats stats;
    for (const double v : values)
        stats.add(v);
    const double sd = n > 1 && stats.deviations > 0 ? std::sqrt(stats.deviations / double(n - 1)) : 0.0;
    const std::int64_t s = n / 400;
    page.GnbY = std::int32_t(n <= 399 ? n : n / (s + 1));
    page.GNbX = 2;
    page.GXmin = page.GYmin = 0;
    page.GXMax = page.GYmax = 1;
    page.GXGap = page.GYgap = 0.1;
    page.StatNbX = page.StatNbY = 0;
    page.DataNbX = 2;
    const std::int64_t rows = n > 400 ? 400 : n;
    page.DataNbY = std::int32_t(rows);
    NewMatrix(page.Gdata, std::max<std::int64_t>(rows, 1), 2, 0.0);
    std::int64_t point = 0;
    // Steps through the sorted values: n = 1000 gives s = 2, so j runs 1, 4, 7 up to 1000, which
    // is 334 points. The test on point keeps the writes inside the matrix.
    for (std::int64_t j = 1; j <= n && point < rows; j += s + 1) {
        ++point;
        page.Gdata->SetValue(point, 1, double(j) / double(n));
        page.Gdata->SetValue(point, 2, NormalCdf(values[std::size_t(j - 1)], stats.mean, sd));
    }
    const QString title = residuals ? GetIntlString(430) + GetIntlString(1026) + QStringLiteral(" (") + caption + u')'
                                    : GetIntlString(430) + caption;
    page.GLabels = {GetIntlString(427), QString(), title, GetIntlString(428)};
    return page;
}

void AddNormalProbabilityPlotPage(int field, bool residuals)
{
    if (!CaseData)
        throw std::logic_error("The case matrix does not exist");
    // The plot needs ascending values, and the rows stay in this order afterwards: code that runs
    // later cannot count on the former row order of CaseData.
    CaseData->SortRows(1, CaseCount, SortDirection::Ascending, 1);
    if (VarSummary)
        ComputeColumnStats(1);
    std::vector<double> values(static_cast<std::size_t>(std::max<std::int64_t>(CaseCount, 0)));
    for (std::int64_t i = 1; i <= CaseCount; ++i)
        values[std::size_t(i - 1)] = CaseData->GetValue(i, 1);
    ChartBook &book = TheChartBook();
    // AddGpage takes no argument, so the page must be in TempGPage before it is called.
    book.TempGPage = NormalProbabilityPlotPage(std::move(values), GetVarCaption(field), residuals);
    book.AddGpage();
}
