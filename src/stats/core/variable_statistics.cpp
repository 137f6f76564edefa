/*
 * Turns one variable's values into a finished view, refreshed whenever values arrive or another
 * transformation is chosen. The original values are kept untouched, and each transformation is
 * calculated from them, never from the shown ones. The shown copy then goes through compute(),
 * which lends it to the shared descriptive routines by way of the global matrices, sorts it, and
 * builds the histogram, P-P points and box plot from the sorted order. The new view replaces the
 * old one only as the last step.
 */
#include "stats/core/variable_statistics.h"

#include "analysis/case_matrix.h"
#include "core/report_columns.h"
#include "core/shared_state.h"
#include "core/text_format.h"
#include "stats/core/descriptives.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kBars = 15;
constexpr int kMaxPlotPoints = 300;

QString column(double value, int decimals = 3)
{
    return FormatNumberColumn(9, decimals, value);
}

// The computations of the shared descriptive routines run on the case and
// summary matrices of an analysis: the window lends them its own for the
// call and gives the ones of a run back afterwards.
class BorrowedMatrices
{
public:
    // After the swap the members hold the caller's matrices and count, so NewMatrix builds into
    // the globals without touching them. At least one row is requested even for an empty vector;
    // CaseCount still gets the true size.
    explicit BorrowedMatrices(const std::vector<double> &values)
    {
        std::swap(m_cases, CaseData);
        std::swap(m_summary, VarSummary);
        std::swap(m_count, CaseCount);
        NewMatrix(CaseData, std::max<std::int64_t>(1, static_cast<std::int64_t>(values.size())), 1);
        NewMatrix(VarSummary, 3, 8);
        for (std::size_t i = 0; i < values.size(); ++i)
            CaseData->SetValue(static_cast<std::int64_t>(i) + 1, 1, values[i]);
        CaseCount = static_cast<std::int64_t>(values.size());
    }
    // Swapping again restores the caller's state on any exit from the scope, so results must be
    // read from CaseData and VarSummary before the block ends.
    ~BorrowedMatrices()
    {
        std::swap(m_cases, CaseData);
        std::swap(m_summary, VarSummary);
        std::swap(m_count, CaseCount);
    }
    BorrowedMatrices(const BorrowedMatrices &) = delete;
    BorrowedMatrices &operator=(const BorrowedMatrices &) = delete;

private:
    vmatrixptr m_cases;
    vmatrixptr m_summary;
    std::int64_t m_count = 0;
};

} // namespace

QString StatTransformName(int item)
{
    // The order must match StatTransform, since the item number indexes this table directly.
    static const char *const names[kStatTransformCount] = {
        "Original data", "Square root", "Cubic root",           "Logarithm",           "Inversed",
        "Square",        "Cube",        "Exponential",          "Reflect & square root",
        "Reflect & logarithm",          "Reflect & Inverse"};
    return item >= 0 && item < kStatTransformCount ? QString::fromLatin1(names[item]) : QString();
}

StatShift TransformShift(double lo, double hi)
{
    // For values -3 to 5, c is 4 and H is 6: x + c then runs from 1 to 9, and c + H - x from 13
    // down to 5.
    return {lo <= 1 ? std::fabs(lo) + 1 : 0.0, hi + 1};
}

double TransformValue(int item, double x, StatShift s)
{
    const double up = x + s.c;
    const double down = s.c + s.H - x;
    switch (static_cast<StatTransform>(item)) {
    case StatTransform::Original:
        return x;
    case StatTransform::SquareRoot:
        return std::sqrt(up);
    case StatTransform::CubicRoot:
        // AbsPower takes the exponent first, then the base.
        return AbsPower(1.0 / 3.0, up);
    case StatTransform::Logarithm:
        return std::log(up);
    case StatTransform::Inversed:
        return 1 / up;
    case StatTransform::Square:
        return up * up;
    case StatTransform::Cube:
        return AbsPower(3, up);
    case StatTransform::Exponential:
        return std::exp(up);
    case StatTransform::ReflectSquareRoot:
        return std::sqrt(down);
    case StatTransform::ReflectLogarithm:
        return std::log(down);
    case StatTransform::ReflectInverse:
        return 1 / down;
    }
    // Reached only by an item outside the enumeration, which leaves the value as it is.
    return x;
}

int StatScreenX(double value, double lo, double hi, int width)
{
    // A range without width would divide by zero, so the value goes to the middle. Values outside
    // lo..hi are not clamped and land off the picture.
    if (!(hi > lo))
        return width / 2;
    return static_cast<int>(std::trunc(width * (value - lo) / (hi - lo)));
}

void VariableStatistics::setValues(std::vector<double> values, std::int64_t missingCount)
{
    m_original = std::move(values);
    m_missing = missingCount;
    m_lo = m_hi = 0;
    if (!m_original.empty()) {
        // The shift comes from the original values, whatever the order the
        // shown values were sorted into by an earlier transformation.
        const auto [lo, hi] = std::minmax_element(m_original.begin(), m_original.end());
        m_lo = *lo;
        m_hi = *hi;
    }
    m_current = 0;
    m_shown = m_original;
    compute();
}

bool VariableStatistics::applyTransform(int item)
{
    if (item < 0 || item >= kStatTransformCount)
        return false;
    // Without values there is nothing to compute; only the choice is recorded.
    if (m_original.empty()) {
        m_current = item;
        return true;
    }
    if (item == m_current)
        return true;
    const StatShift shift = TransformShift(m_lo, m_hi);
    // The largest exponent is hi + c, one less than H + c. For values 0 to 598 the sum is exactly
    // 600 and passes; with 599 as the maximum it is refused.
    if (item == int(StatTransform::Exponential) && shift.H + shift.c > 600)
        return false;
    // Results go into a local vector, so a refusal halfway leaves the shown values and the view
    // intact.
    std::vector<double> shown(m_original.size());
    for (std::size_t i = 0; i < m_original.size(); ++i) {
        shown[i] = TransformValue(item, m_original[i], shift);
        // A square or cube of huge values overflows: refused like an
        // exponential that would.
        if (!std::isfinite(shown[i]))
            return false;
    }
    m_current = item;
    m_shown = std::move(shown);
    compute();
    return true;
}

// Rebuilds the whole view from m_shown and leaves m_shown sorted. Every path that replaces m_shown
// must call it, or the view and shownValues() disagree.
void VariableStatistics::compute()
{
    StatView v;
    const auto n = static_cast<std::int64_t>(m_shown.size());
    v.caseCount = n;
    v.missing = column(double(m_missing), 0);
    if (n == 0) {
        m_view = std::move(v);
        return;
    }
    double median = 0, mean = 0, variance = 0, minimum = 0, maximum = 0, sum = 0;
    double skewness = 0, kurtosis = 0, mode = 0;
    {
        BorrowedMatrices borrowed(m_shown);
        ComputeShapeStatistics(1, n, 1);
        mean = VarSummary->GetValue(1, colMean);
        variance = VarSummary->GetValue(1, colVariance);
        minimum = VarSummary->GetValue(1, colMin);
        maximum = VarSummary->GetValue(1, colMax);
        sum = VarSummary->GetValue(1, colSum);
        skewness = SampleSkewness;
        kurtosis = SampleKurtosis;
        mode = SampleMode;
        median = ColumnMedian(1, n, 1);
        // Copied back while CaseData is still the borrowed matrix; after the block it is the
        // caller's again.
        for (std::int64_t i = 1; i <= n; ++i)
            m_shown[static_cast<std::size_t>(i - 1)] = CaseData->GetValue(i, 1);
    }
    // The histogram range, the P-P ranks and the box plot below all rely on ascending order.
    std::sort(m_shown.begin(), m_shown.end());

    // A negative variance has no root: the deviation and error texts stay empty, sdValue is 0, and
    // both plots are skipped.
    const double sd = variance >= 0 ? std::sqrt(variance) : SystemMissingValue;
    v.meanValue = mean;
    v.varianceValue = variance;
    v.sdValue = variance >= 0 ? sd : 0;
    v.mean = column(mean);
    v.median = column(median);
    v.mode = column(mode);
    v.minimum = column(minimum);
    v.maximum = column(maximum);
    v.variance = column(variance);
    v.stdDev = variance >= 0 ? column(sd) : QString();
    v.stdErr = variance >= 0 ? column(sd / std::sqrt(double(n))) : QString();
    v.sum = column(sum);
    v.range = column(maximum - minimum);
    v.kurtosis = column(kurtosis);
    // Large-sample approximations that depend on n alone: 96 cases give 0.5 here and 0.25 for the
    // skewness.
    v.seKurtosis = column(std::sqrt(24.0 / double(n)));
    v.skewness = column(skewness);
    v.seSkewness = column(std::sqrt(6.0 / double(n)));
    v.valid = column(double(n), 0);

    // The drawn range: a value range of 0 is taken as one unit around the
    // value, so the value falls into the middle bar.
    double lo = m_shown.front(), hi = m_shown.back();
    if (!(hi > lo)) {
        lo -= 0.5;
        hi += 0.5;
    }
    // For values 0 to 12.9, w is 1 and the range becomes -1 to 13.9 with bars about 0.993 wide.
    // The minimum falls into bar 1 and the maximum into bar 13, leaving an empty bar at each end.
    const double w = (hi - lo) / 12.9;
    lo -= w;
    hi += w;
    v.lo = lo;
    v.hi = hi;
    v.barWidth = (hi - lo) / kBars;
    for (double x : m_shown) {
        // The clamp keeps the index inside the array should rounding push it over an edge.
        const int bar = std::clamp(static_cast<int>(std::trunc((x - lo) / v.barWidth)), 0, kBars - 1);
        ++v.bars[static_cast<std::size_t>(bar)];
    }

    // P-P plot: every k-th case, and the last while there is room.
    if (variance > 0) {
        // k grows with n so that fewer than 300 points come from the steps: 1000 cases give k = 4
        // and 250 points. With 301 cases, k is 2, giving 150 points plus the last case.
        const std::int64_t k = n / kMaxPlotPoints + 1;
        for (std::int64_t i = 1; i <= n; ++i) {
            const bool last = i == n && static_cast<int>(v.ppPoints.size()) < kMaxPlotPoints;
            if (i % k == 0 || last)
                v.ppPoints.emplace_back(double(i) / double(n),
                                        NormalCdf(m_shown[static_cast<std::size_t>(i - 1)], mean, sd));
        }
    }

    // Box plot on the sorted values.
    if (variance > 0) {
        StatBoxPlot &b = v.box;
        b.drawn = true;
        BorrowedMatrices borrowed(m_shown);
        b.q1 = SortedPercentile(1, n, 1, 0.25);
        b.median = SortedPercentile(1, n, 1, 0.5);
        b.q3 = SortedPercentile(1, n, 1, 0.75);
        const double box = b.q3 - b.q1;
        // With quartiles 10 and 14 the fences are 4 and 20; 21 is marked outside, and only values
        // above 26 or below -2 are extreme.
        const double lowFence = b.q1 - 1.5 * box, highFence = b.q3 + 1.5 * box;
        b.lowWhisker = b.q1;
        b.highWhisker = b.q3;
        bool lowFound = false;
        // Because the values ascend, the first one inside the fences is the low whisker and the
        // latest one inside is the high whisker.
        for (double x : m_shown) {
            if (x >= lowFence && x <= highFence) {
                if (!lowFound) {
                    b.lowWhisker = x;
                    lowFound = true;
                }
                b.highWhisker = x;
            } else {
                // When the quartiles coincide the fences do too, so every value different from
                // them is marked extreme.
                const bool extreme = box == 0 || (x < b.q1 && b.q1 - x > 3 * box) || (x > b.q3 && x - b.q3 > 3 * box);
                b.outside.push_back({x, extreme});
            }
        }
    }
    m_view = std::move(v);
}
