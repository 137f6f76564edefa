/*
 * Computes summaries, ranks, percentiles, smoothed series and normal-curve counts on two shared
 * matrices, one of cases and one of summary rows. Functions that take no matrix reach the shared
 * ones through accessors that throw when they are missing; several just pass these and the case
 * count to an overload that works on any matrix. Sorting and case removal reorder whole rows in
 * place, so row numbers held from before such a call no longer point to the same case. Percentiles
 * rely on an earlier sort, and normal counts on a summary row whose deviations have already become
 * a variance.
 */
#include "analysis/case_matrix.h"

#include "core/message_boxes.h"
#include "core/message_table.h"
#include "math/math_library.h"
#include "core/shared_state.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

vmatrixptr CaseData;
vmatrixptr VarSummary;
double TieCorrection = 0.0;

namespace {

constexpr double kNoLowerBound = -32760;
constexpr double kNoUpperBound = 32760;
constexpr int kMaxSmootherWindow = 50;

vmatrix &cases()
{
    if (!CaseData)
        throw std::logic_error("The case matrix does not exist");
    return *CaseData;
}

vmatrix &summary()
{
    if (!VarSummary)
        throw std::logic_error("The summary matrix does not exist");
    return *VarSummary;
}

// Copies every cell of the last of `count` rows into row i and drops it.
void replaceByLastRow(vmatrix &m, std::int64_t i, std::int64_t &count)
{
    // When row i is itself the last row, this copies it onto itself and the lower count alone
    // removes it.
    for (int c = 1; c <= m.Cols(); ++c)
        m.SetValue(i, c, m.GetValue(count, c));
    --count;
}

template <class Remove>
std::int64_t removeRows(vmatrix &m, std::int64_t count, const Remove &remove)
{
    // After a removal i stays put, because the row moved into the gap has not been tested yet.
    // With codes 1, 3, 2, 3 and 3 to be removed, row 2 first receives the last 3, then the 2, and
    // rows 1, 2 remain.
    std::int64_t i = 1;
    while (i <= count) {
        if (remove(m.GetValue(i, 1)))
            replaceByLastRow(m, i, count);
        else
            ++i;
    }
    return count;
}

template <class Remove>
void removeCases(const Remove &remove)
{
    CaseCount = removeRows(cases(), CaseCount, remove);
}

// Takes its own copy because sorting would disturb the caller's order. The list must not be empty:
// the even branch would index before its start.
double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One pass of a running smoother of window s over rows first..last of
// column c. The window reads the values as they were before the pass.
void runningSmoother(vmatrix &m, std::int64_t first, std::int64_t last, int c, int s, int mode)
{
    const std::int64_t length = last - first + 1;
    if (length < 1)
        return;
    std::vector<double> before(static_cast<std::size_t>(length));
    for (std::int64_t r = first; r <= last; ++r)
        before[static_cast<std::size_t>(r - first)] = m.GetValue(r, c);
    // An even window reaches one row further ahead than back: size 4 gives h = 1, so row j uses j
    // - 1 to j + 2.
    const std::int64_t h = (s - 1) / 2;
    for (std::int64_t j = first; j <= last; ++j) {
        std::int64_t from = j - h;
        std::int64_t to = from + s - 1;
        if (mode == 1) {
            // The mean's window shrinks at the ends, and the divisor with it: size 5 at the first
            // row averages just three values.
            from = std::max(from, first);
            to = std::min(to, last);
        } else {
            // The window keeps s rows of the range: the first s near the
            // start, the last s near the end.
            from = std::max(first, std::min(from, last - s + 1));
            // For rows 1 to 10 and size 5, row 1 takes rows 1 to 5 and row 10 takes rows 6 to 10.
            // A range shorter than the window is used whole.
            to = std::min(last, from + s - 1);
        }
        const auto b = before.begin() + (from - first);
        const auto e = before.begin() + (to - first + 1);
        double v;
        if (mode == 1) {
            double sum = 0;
            for (auto it = b; it != e; ++it)
                sum += *it;
            v = sum / static_cast<double>(e - b);
        } else {
            v = medianOf(std::vector<double>(b, e));
        }
        m.SetValue(j, c, v);
    }
}

} // namespace

void RunningStats::load(const vmatrix &m, int row)
{
    n = m.GetValue(row, colN);
    sumError = m.GetValue(row, colSumError);
    mean = m.GetValue(row, colMean);
    deviations = m.GetValue(row, colDeviations);
    sum = m.GetValue(row, colSum);
    squares = m.GetValue(row, colSquares);
    min = m.GetValue(row, colMin);
    max = m.GetValue(row, colMax);
}

void RunningStats::store(vmatrix &m, int row) const
{
    m.SetValue(row, colN, n);
    m.SetValue(row, colSumError, sumError);
    m.SetValue(row, colMean, mean);
    m.SetValue(row, colDeviations, deviations);
    m.SetValue(row, colSum, sum);
    m.SetValue(row, colSquares, squares);
    m.SetValue(row, colMin, min);
    m.SetValue(row, colMax, max);
}

// The running state lives in the matrix row between calls, so the row must hold valid starting
// values before the first one.
void AddToRunningStats(int row, double x)
{
    vmatrix &s = summary();
    RunningStats r;
    r.load(s, row);
    r.add(x);
    r.store(s, row);
}

void ComputeColumnStats(int c)
{
    vmatrix &s = summary();
    const vmatrix &m = cases();
    // Clearing the row first makes a repeated call start afresh instead of adding the cases twice.
    for (int k = 1; k <= kSummaryColumns; ++k)
        s.SetValue(c, k, 0.0);
    for (std::int64_t i = 1; i <= CaseCount; ++i)
        AddToRunningStats(c, m.GetValue(i, c));
    // From here column 4 is a variance, so adding more values to this row would mix the two
    // meanings.
    DeviationsToVariance(s, c);
}

void DeviationsToVariance(vmatrix &summary, int row)
{
    const double deviations = summary.GetValue(row, colDeviations);
    // The test also keeps a single case, whose deviations are 0, from dividing 0 by 0. A second
    // call on the same row would divide again.
    if (deviations != 0)
        summary.SetValue(row, colDeviations, deviations / (summary.GetValue(row, colN) - 1));
}

void ComputeColumnMean(int c)
{
    vmatrix &s = summary();
    const vmatrix &m = cases();
    // A compensated sum over the count: ten values of 0.1 have the mean
    // 0.1, where (n m + x) / (n + 1) drifts.
    double n = 0;
    double sum = 0;
    double compensation = 0;
    for (std::int64_t i = 1; i <= CaseCount; ++i) {
        const double x = m.GetValue(i, c);
        const double t = sum + x;
        // The low digits lost come from the smaller operand, so the larger one is subtracted
        // first. Adding 1 to 1e16 leaves the sum unchanged and puts the 1 into the compensation.
        compensation += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
        sum = t;
        n += 1;
    }
    s.SetValue(c + 1, colN, n);
    s.SetValue(c + 1, colMean, n > 0 ? (sum + compensation) / n : 0.0);
}

void RankColumn(int c)
{
    TieCorrection = RankColumn(cases(), CaseCount, c);
}

double RankColumn(vmatrix &m, std::int64_t count, int c)
{
    double ties = 0;
    m.SortedCol = 0;
    m.SortRows(1, count, SortDirection::Ascending, c);
    if (count < 1)
        return ties;
    // a rank written outside the matrix throws, before anything is written
    m.SetValue(count, c, m.GetValue(count, c));
    // Straight through the cells of column c (row r at cell (r - 1) * stride);
    // the sort mark stays, as the ranks keep the sorted order.
    const int mark = m.SortedCol;
    double *cell = m.rowData(1) + (c - 1);
    m.SortedCol = mark;
    const std::size_t stride = static_cast<std::size_t>(m.Cols());
    const auto at = [cell, stride](std::int64_t r) -> double & { return cell[static_cast<std::size_t>(r - 1) * stride]; };
    std::int64_t b = 1;
    while (b <= count) {
        const double value = at(b);
        std::int64_t e = b;
        while (e < count && at(e + 1) == value)
            ++e;
        const double t = static_cast<double>(e - b + 1);
        // Sorted values 3, 5, 5, 9 get ranks 1, 2.5, 2.5, 4: the tied pair has b = 2 and t = 2. It
        // adds 8 - 2 = 6 to the ties, while an untied value adds 0.
        const double rank = static_cast<double>(b) + (t - 1) / 2;
        for (std::int64_t r = b; r <= e; ++r)
            at(r) = rank;
        ties += t * t * t - t;
        b = e + 1;
    }
    return ties;
}

double SortedPercentile(std::int64_t first, std::int64_t n, int c, double p)
{
    const vmatrix &m = cases();
    const auto value = [&](std::int64_t j) { return m.GetValue(first + j - 1, c); };
    // Needs n of at least 1. With n = 4 and p = 0.25, h is 1.25, so the result lies a quarter of
    // the way from the first value to the second.
    const double h = static_cast<double>(n + 1) * p;
    const double whole = std::trunc(h);
    const double f = h - whole;
    if (whole < 1)
        return value(1);
    // This exit also guarantees that value k + 1 below still belongs to the n values.
    if (whole >= static_cast<double>(n))
        return value(n);
    const auto k = static_cast<std::int64_t>(whole);
    return value(k) + f * (value(k + 1) - value(k));
}

double MedianOfCases(int c)
{
    vmatrix &m = cases();
    const std::int64_t n = CaseCount;
    if (n < 1)
        return SystemMissingValue;
    m.SortRows(1, n, SortDirection::Ascending, c);
    if (n % 2 == 1)
        return m.GetValue(n / 2 + 1, c);
    return (m.GetValue(n / 2, c) + m.GetValue(n / 2 + 1, c)) / 2;
}

void DropCasesOutsideRange(double low, double high)
{
    // Both bounds are inclusive, and each is switched off by an exact match with its marker value.
    removeCases([&](double v) {
        return (low != kNoLowerBound && v < low) || (high != kNoUpperBound && v > high);
    });
}

void KeepTwoGroupCases(double a, double b)
{
    CaseCount = KeepTwoGroupRows(cases(), CaseCount, a, b);
}

std::int64_t KeepTwoGroupRows(vmatrix &rows, std::int64_t count, double a, double b)
{
    return removeRows(rows, count, [&](double v) { return v != a && v != b; });
}

void ExponentialSmooth(std::int64_t first, std::int64_t last, int c, double alpha)
{
    ExponentialSmooth(cases(), first, last, c, alpha);
}

void ExponentialSmooth(vmatrix &m, std::int64_t first, std::int64_t last, int c, double alpha)
{
    for (std::int64_t i = first; i <= last; ++i)
        m.SetValue(i, c + 1, m.GetValue(i, c));
    // Rows must go upwards, since each one uses the smoothed value above it. With alpha 0.5 the
    // values 2, 4, 8 become 2, 3, 5.5.
    for (std::int64_t i = first + 1; i <= last; ++i) {
        const double previous = i == first + 1 ? m.GetValue(i - 1, c) : m.GetValue(i - 1, c + 1);
        m.SetValue(i, c + 1, alpha * m.GetValue(i, c + 1) + (1 - alpha) * previous);
    }
}

void ApplyRunningSmoothers(const QString &sizes, std::int64_t first, std::int64_t last, int mode, int target,
                           int source)
{
    ApplyRunningSmoothers(cases(), CaseCount, sizes, first, last, mode, target, source);
}

void ApplyRunningSmoothers(vmatrix &m, std::int64_t caseCount, const QString &sizes, std::int64_t first,
                           std::int64_t last, int mode, int target, int source)
{
    for (std::int64_t r = first; r <= last; ++r)
        m.SetValue(r, target, m.GetValue(r, source));
    // Each size smooths the result of the one before, so "3 5" differs from "5 3". A refused size,
    // or a word that is no integer and counts as 0, shows an error and the remaining sizes still
    // run.
    const QStringList words = sizes.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        bool ok = false;
        int s = word.toInt(&ok);
        if (!ok)
            s = 0;
        if (s >= 2 && s <= kMaxSmootherWindow && s < caseCount)
            runningSmoother(m, first, last, target, s, mode);
        else if (s < 1 || s > kMaxSmootherWindow)
            ShowErrorMessage(GetIntlString(798) + QString::number(s) + GetIntlString(810));
        else
            ShowErrorMessage(GetIntlString(811) + QString::number(caseCount));
    }
}

double NormalCdf(double x, double mean, double sd)
{
    if (sd == 0)
        return NormalUpperTail(x);
    // The tail is taken at the distance from the mean, then mirrored for x above it: one sd below
    // gives about 0.159, one above about 0.841.
    const double z = std::fabs(x - mean) / sd;
    return x > mean ? 1 - NormalUpperTail(z) : NormalUpperTail(z);
}

double NormalIntervalCount(int row, double low, double high)
{
    const vmatrix &s = summary();
    const double variance = s.GetValue(row, colDeviations);
    // Returning here also avoids dividing by a standard deviation of 0.
    if (variance == 0)
        return 0;
    return NormalIntervalCount(s.GetValue(row, colN), s.GetValue(row, colMean), std::sqrt(variance), low, high);
}

double NormalIntervalCount(double n, double mean, double sd, double low, double high)
{
    const double a = NormalUpperTail(std::fabs(low - mean) / sd);
    const double b = NormalUpperTail(std::fabs(high - mean) / sd);
    // An interval around the mean is the whole less both tails; on one side it is the difference
    // of the tails. For 100 cases with mean 10 and sd 2, 8 to 12 expects about 68.3 and 12 to 14
    // about 13.6.
    const double share = (low < mean && high > mean) ? 1 - a - b : std::fabs(a - b);
    return n * share;
}
