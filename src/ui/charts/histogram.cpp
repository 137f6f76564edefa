/*
 * Turns the raw values of a histogram page into class counts, count-axis limits and normal-curve
 * points. SetupClasses comes first; CountClasses then puts the rows through classOf, and the
 * largest count feeds the axis functions. The groups and curve statistics are read from the page's
 * statistics, and NormalCurvePoints samples NormalExpectedCount along the axis. Unusable classes
 * or statistics raise no error: they leave valid false, and later steps return zero or an empty
 * list.
 */
#include "ui/charts/histogram.h"

#include "analysis/case_matrix.h"
#include "core/text_format.h"
#include "chartbook/graph_page.h"
#include "math/math_library.h"
#include "core/shared_state.h"

#include <algorithm>
#include <cmath>

std::int64_t HistogramClasses::classOf(double v) const
{
    if (!valid || !std::isfinite(v) || v >= kGapMarker || v == SystemMissingValue)
        return 0;
    // With low 10 and width 5, the value 15 gives floor(1) + 1 = 2: a bound belongs to the class
    // above it.
    const double k = std::floor((v - double(low)) / double(width)) + 1.0;
    // Tested as a double, because converting one outside the integer range is undefined.
    if (!(k >= 1.0 && k <= double(count)))
        return 0;
    return std::int64_t(k);
}

// With low 10 and width 5, class 2 has its middle at 10 + 10 - 2.5 = 17.5.
double HistogramClasses::middle(std::int64_t k) const
{
    return double(low) + double(k) * double(width) - double(width) / 2.0;
}

HistogramClasses SetupClasses(double low, double high, double width)
{
    HistogramClasses c;
    // Rounded to float before anything is derived, so the count and classOf work from the same
    // bounds.
    c.low = float(low);
    c.high = float(high);
    c.width = float(width);
    if (!std::isfinite(c.low) || !std::isfinite(c.high) || !std::isfinite(c.width) || !(c.width > 0)
        || !(c.high > c.low))
        return c;
    const double q = (double(c.high) - double(c.low)) / double(c.width);
    // Checked before the conversion to an integer below, which a huge quotient would overflow.
    if (!std::isfinite(q) || q > double(kMaxHistogramClasses))
        return c;
    const double whole = std::trunc(q);
    // A partial class counts as a whole one: 0 to 10 with width 3 gives q = 3.33, so 4 classes,
    // and high moves to 12.
    c.count = std::int64_t(whole) + (q > whole ? 1 : 0);
    if (c.count < 1)
        return c;
    c.high = float(double(c.count) * double(c.width) + double(c.low));
    c.valid = std::isfinite(c.high);
    return c;
}

std::vector<std::int64_t> CountClasses(const HistogramClasses &classes, const GraphPage &page, std::int64_t first,
                                       std::int64_t last)
{
    std::vector<std::int64_t> counts(classes.valid ? std::size_t(classes.count) : 0, 0);
    if (!classes.valid || !page.Gdata)
        return counts;
    first = std::max<std::int64_t>(first, 1);
    last = std::min<std::int64_t>(last, page.Gdata->RowCount());
    if (page.Gdata->Cols() < 1)
        return counts;
    // Rows and classes count from 1, the vector from 0. Class 0 means not counted and is skipped.
    for (std::int64_t i = first; i <= last; ++i) {
        if (const auto k = classes.classOf(page.Gdata->rowData(i)[0]))
            ++counts[std::size_t(k - 1)];
    }
    return counts;
}

std::int64_t LargestCount(const std::vector<std::int64_t> &counts)
{
    return counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
}

CountAxis SingleHistogramCountAxis(std::int64_t largestCount)
{
    double low = 0;
    double high = double(largestCount) * 1.05;
    // Both limits are passed as variables because the call adjusts them; the step is taken from
    // the widened maximum.
    NiceAxisRange(low, high, 10);
    return {high, high / 10.0};
}

double DualHistogramCountMax(std::int64_t largestCount)
{
    // At least the bars' own height plus a little, as the axis was first
    // fitted to them; rounding half to even.
    const double top = std::max(double(largestCount) + 0.01, 1.1 * double(largestCount));
    // A largest count of 10 gives 11 + 1 = 12; 0 gives 0 + 1 = 1, so the axis never has zero
    // height.
    return std::nearbyint(top) + 1.0;
}

HistogramGroups GroupsOf(const GraphPage &page)
{
    const auto whole = [](double v) -> std::int64_t {
        if (!std::isfinite(v) || v <= 0)
            return 0;
        // The cap keeps the conversion in range and the sum for last2 from overflowing.
        return v >= 9.0e15 ? std::int64_t(9.0e15) : std::int64_t(std::trunc(v));
    };
    const std::int64_t rows = page.dataRows();
    HistogramGroups g;
    const std::int64_t g1 = whole(page.stat(1, 3));
    const std::int64_t g2 = whole(page.stat(2, 3));
    g.first1 = 1;
    // With 10 rows and sizes 6 and 8 the groups are 1..6 and 7..10. An empty group has its last
    // row before its first.
    g.last1 = std::min(g1, rows);
    g.first2 = g.last1 + 1;
    g.last2 = std::min(g.last1 + g2, rows);
    return g;
}

namespace {

NormalCurveStats statsOfRow(const GraphPage &page, int row)
{
    NormalCurveStats s;
    if (!page.hasStat(row, 3))
        return s;
    s.mean = page.stat(row, 1);
    s.variance = page.stat(row, 2);
    s.n = page.stat(row, 3);
    s.valid = std::isfinite(s.mean) && std::isfinite(s.variance) && std::isfinite(s.n) && s.variance >= 0
              && s.n >= 0 && s.mean != SystemMissingValue && s.variance != SystemMissingValue;
    return s;
}

} // namespace

NormalCurveStats SingleCurveStats(const GraphPage &page)
{
    return statsOfRow(page, 1);
}

NormalCurveStats GroupCurveStats(const GraphPage &page, int group)
{
    if (page.Option3 == 1)
        return statsOfRow(page, group);
    return statsOfRow(page, group == 1 ? 2 : 1);
}

double NormalExpectedCount(const NormalCurveStats &stats, double low, double high)
{
    // Zero variance passes as valid statistics but has no curve, so the count is 0.
    if (!stats.valid || stats.variance <= 0)
        return 0;
    return NormalIntervalCount(stats.n, stats.mean, std::sqrt(stats.variance), low, high);
}

QVector<QPointF> NormalCurvePoints(const NormalCurveStats &stats, double axisMin, double axisMax, double classWidth)
{
    QVector<QPointF> points;
    if (!stats.valid || !(classWidth > 0) || !std::isfinite(axisMin) || !std::isfinite(axisMax) || !(axisMax > axisMin))
        return points;
    const double a = axisMin - classWidth;
    const double b = axisMax + classWidth;
    const double m = (b - a) / 100.0;
    // Each point is the expected count of one class width, so the curve
    // follows the bars whatever the number of classes.
    const double f = 100.0 * classWidth / (b - a);
    // Scales a count over one step m to a class width: axis 0 to 100 and width 10 give m = 1.2 and
    // f = 8.33, and 1.2 x 8.33 = 10.
    points.reserve(101);
    for (int i = 0; i <= 100; ++i) {
        const double x = a + i * m;
        points.push_back(QPointF(x, f * NormalExpectedCount(stats, x - m, x)));
    }
    return points;
}
