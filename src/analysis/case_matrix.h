#pragma once
// The case matrix of the running analysis and the computations several
// engines share on it: running means and variances, column statistics,
// ranks with their tie correction, percentiles and medians, removal of
// cases outside a group range, smoothing, and normal-curve counts.
//
// CaseData holds one row per accepted case (CaseCount rows in use, the
// matrix may be larger); VarSummary one row of 8 columns per variable:
//   1 n   2 the sum's pending rounding error   3 mean   4 sum of squared deviations (the variance
//   after ComputeColumnStats)   5 sum   6 sum of squares   7 min   8 max
// An engine switches the sum or the sum of squares off by setting it to
// SystemMissingValue. Both matrices exist only while an analysis runs; the
// functions throw std::logic_error when the one they need is missing.
#include "core/vmatrix.h"
#include "core/shared_state.h"

#include <QString>

#include <cmath>

#include <cstdint>

extern vmatrixptr CaseData;
extern vmatrixptr VarSummary;

// The columns of a VarSummary row (see above); colVariance names column 4
// once its deviations have been turned into the variance.
enum SummaryColumn {
    colN = 1,
    colSumError = 2,
    colMean = 3,
    colDeviations = 4,
    colVariance = 4,
    colSum = 5,
    colSquares = 6,
    colMin = 7,
    colMax = 8
};
inline constexpr int kSummaryColumns = 8;

// Turns the sum of squared deviations of summary row `row` into the sample
// variance (divided by n - 1); a sum of 0 stays 0.
void DeviationsToVariance(vmatrix &summary, int row);
// The sum of t^3 - t over the groups of tied values of the last RankColumn.
extern double TieCorrection;

// One summary row while values are added: n, the rounding error the sum
// has not taken in yet, mean, sum of squared deviations, sum, sum of
// squares, minimum, maximum (columns 1..8). The sum is compensated (each
// addition's rounding error is kept apart, two-sum), and the mean is that
// sum over n: a column whose values add up exactly has the exact mean,
// which the running update m + (x - m)/(n + 1) misses by units in the last
// place (1.625 as 1.6249999999999996, printed 1.62). The deviations keep
// Welford's update, against the new mean. While every value is the same
// the mean is that value, so a constant column stays exactly constant and
// its deviations exactly 0. A sum or sum of squares holding
// SystemMissingValue is switched off and stays so (the mean then moves by
// the running update).
struct RunningStats
{
    double n = 0, sumError = 0, mean = 0, deviations = 0, sum = 0, squares = 0, min = 0, max = 0;

    void add(double x) { add(x, 1.0); }
    // Adds x as `weight` equal values (weight > 0) in one step: the
    // deviations grow by weight (x - m)(x - new m), which equals
    // n weight (x - m)^2/(n + weight).
    void add(double x, double weight)
    {
        const double wx = weight * x;
        const double delta = x - mean;
        const double total = n + weight;
        double newMean;
        if (sum != SystemMissingValue) {
            const double s = sum + wx;
            const double bp = s - sum;
            sumError += (sum - (s - bp)) + (wx - bp);
            sum = s;
            newMean = (sum + sumError) / total;
        } else {
            newMean = mean + weight * delta / total;
        }
        if (squares != SystemMissingValue)
            squares += wx * x;
        extremes(x);
        if (min == max)
            newMean = x;
        if (!std::isfinite(newMean))
            newMean = mean + weight * delta / total;
        if (deviations != SystemMissingValue)
            deviations += weight * delta * (x - newMean);
        mean = newMean;
        n = total;
    }
    void extremes(double x)
    {
        if (n == 0 || x < min)
            min = x;
        if (n == 0 || x > max)
            max = x;
    }
    void load(const vmatrix &m, int row);
    void store(vmatrix &m, int row) const;
};

// Adds x to summary row `row`.
void AddToRunningStats(int row, double x);
// Summary row c from column c of the case matrix; column 4 becomes the
// sample variance (left 0 for a single case).
void ComputeColumnStats(int c);
// Running mean of column c into summary row c + 1 (columns 1 and 3 only).
void ComputeColumnMean(int c);
// Sorts the cases ascending by column c and replaces the column by ranks,
// ties getting their mean rank.
void RankColumn(int c);
// The same on rows 1..count of any matrix (the order of the rows is that of
// RankColumn); gives the sum of t^3 - t over the tied groups instead of
// setting TieCorrection.
double RankColumn(vmatrix &m, std::int64_t count, int c);
// Percentile p of n values already sorted in rows first .. first + n - 1 of
// column c, interpolated at (n + 1) p; the first or last value beyond the ends.
double SortedPercentile(std::int64_t first, std::int64_t n, int c, double p);
// Median of column c over the cases (sorts them); SystemMissingValue for no case.
double MedianOfCases(int c);
// Removes the cases whose group code (column 1) is below low or above high;
// -32760 and 32760 mean no bound. The last case moves into each gap, so the
// order changes.
void DropCasesOutsideRange(double low, double high);
// Removes the cases whose group code is neither a nor b.
void KeepTwoGroupCases(double a, double b);
// The same on rows 1..count of any matrix; gives the rows left.
std::int64_t KeepTwoGroupRows(vmatrix &rows, std::int64_t count, double a, double b);
// Copies column c into c + 1 for rows first..last and smooths that copy
// exponentially with weight alpha, starting from the first observation.
void ExponentialSmooth(std::int64_t first, std::int64_t last, int c, double alpha);
void ExponentialSmooth(vmatrix &m, std::int64_t first, std::int64_t last, int c, double alpha);
// Copies column source into target for rows first..last, then applies each
// window size of `sizes` (integers separated by blanks) in turn: a running
// mean (mode 1) or running median (any other mode). A size outside 1..50 is
// refused with an error; a size of 1 or not below CaseCount reports too few
// cases.
void ApplyRunningSmoothers(const QString &sizes, std::int64_t first, std::int64_t last, int mode, int target,
                           int source);
// The same on any matrix, caseCount standing for CaseCount in the test of
// the window sizes.
void ApplyRunningSmoothers(vmatrix &m, std::int64_t caseCount, const QString &sizes, std::int64_t first,
                           std::int64_t last, int mode, int target, int source);
// The normal distribution function at x; with sd 0, the upper tail beyond x.
double NormalCdf(double x, double mean, double sd);
// The number of cases expected between low and high under the normal curve
// of summary row `row`; 0 when its variance is 0.
double NormalIntervalCount(int row, double low, double high);
// The same for n cases of the given mean and standard deviation (> 0).
double NormalIntervalCount(double n, double mean, double sd, double low, double high);
