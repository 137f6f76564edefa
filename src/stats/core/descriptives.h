#pragma once
// Descriptive statistics: the running moments of a range of case rows
// (mean, variance, skewness, kurtosis, mode, median), the five-line
// descriptive block, the DESCRIPTIVES table, the percentile table and the
// running correlation of the two case-matrix columns.
//
// Row ranges are 1-based rows first..last of CaseData; the routines that
// need order sort that range in place. VarSummary row 1 receives the
// statistics of a range (columns: 1 n, 3 mean, 4 sum of squared deviations
// or the variance, 5 sum, 6 sum of squares, 7 minimum, 8 maximum).
#include "analysis/case_matrix.h"
#include "core/shared_state.h"
#include "core/vmatrix.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Results of ComputeShapeStatistics.
extern double SampleSkewness;
extern double SampleKurtosis;
extern double SampleMode;
// Several values share the longest run; SampleMode is the lowest of them.
extern bool SeveralModes;

// Results of RunningPairCorrelation: the means, the sums of squared
// deviations and the sum of cross products of columns 1 (x) and 2 (y).
extern double PairMeanX;
extern double PairMeanY;
extern double PairSxx;
extern double PairSyy;
extern double PairSxy;

// Sorts rows first..last ascending on column col and gives their median
// (the mean of the two middle values for an even count).
double ColumnMedian(std::int64_t First, std::int64_t Last, int Col);
// VarSummary row 1 from rows first..last of column col; column 4 becomes
// the variance (left 0 when it is 0).
void ComputeRangeStats(std::int64_t First, std::int64_t Last, int Col);
// ComputeRangeStats, then SampleSkewness (n / ((n-1)(n-2)) sum (x-m)^3 /
// s^3; SystemMissingValue below 3 values), SampleKurtosis (mean (x-m)^4 /
// mean (x-m)^2 ^ 2 - 3), both 0 when the variance is 0 and
// SystemMissingValue when they cannot be computed; then sorts the rows
// and finds the mode (SystemMissingValue when no value repeats).
void ComputeShapeStatistics(std::int64_t First, std::int64_t Last, int Col);
// One distinct value of a column and how often it occurs.
struct ValueCount
{
    double value = 0;
    double count = 0;
};
// What ComputeShapeStatistics gives (VarSummary row 1 and the shape
// results) for the column whose distinct values and whole counts are
// `counts`, ascending by value, without a pass over the cases: the sum with
// the rounding errors of its products and steps kept, the deviations about
// the final mean. The rows are not touched. False, with nothing set that
// the pass would not set again, when a sum overflows: the caller then runs
// ComputeShapeStatistics.
bool ComputeShapeStatisticsOfCounts(const std::vector<ValueCount> &counts);
// Appends the five-line descriptive block of rows first..last of column
// col to PageLines, with max(XDecimals, 3) decimals (and the note on
// several modes); leaves the rows sorted.
void PrintDescriptiveStatistics(std::int64_t First, std::int64_t Last, int Col);
// The same block when the statistics are computed already (VarSummary row 1
// and the shape results); sorts the rows for the median unless they are
// marked as sorted.
void PrintComputedDescriptiveStatistics(std::int64_t First, std::int64_t Last, int Col);
// Mean, standard deviation, minimum, maximum, sum and n of VarSummary row
// `Row` as report columns; text 23 for a row without cases. Turns the
// row's column 4 into the variance, so a row is formatted once.
QString FormatSummaryRow(int Row, int Decimals);
// The DESCRIPTIVES analysis: one weighted pass over the chosen variables
// of the analysis table, then the table with one line per variable.
struct DescriptivesInput
{
    QStringList names;          // the chosen variables, X then Y
    std::vector<int> fields;    // their field indexes; -1 for a name the table lacks
    int weightField = -1;       // the weight variable's field, -1 for none
    QString weightName;         // its name: a name without a field stops the pass
};
struct DescriptivesRow
{
    QString name;
    int field = -1;
    bool numeric = false;       // false: printed as text
    RunningStats stats;         // the weighted values that were not missing
};
struct DescriptivesResult
{
    // False when the pass stopped (an error was shown or Cancel pressed):
    // partial sums are no result, and nothing is printed.
    bool completed = false;
    std::vector<DescriptivesRow> rows;
};
DescriptivesResult RunDescriptives(const DescriptivesInput &input);
// The table: a heading, then one line per variable (mean, standard
// deviation, minimum, maximum, sum and n with 2 decimals, the description),
// cut at the output line width.
void PrintDescriptives(const DescriptivesResult &result, QStringList &lines);
// The Parts - 1 cut points dividing column 1 of CaseData rows 1..CaseCount
// (sorted ascending by the caller) into Parts equal shares, three a line,
// interpolated at (CaseCount + 1) p; "." where the position leaves the data.
void PrintPercentiles(int Parts);
// Pearson's r of columns 1 and 2 of rows 1..count, by a running update,
// with the means, sums of squared deviations and cross products, and the
// line of y on x. r is SystemMissingValue (and the line 0) when a column
// is constant.
struct PairCorrelation
{
    double r = SystemMissingValue;
    double meanX = 0, meanY = 0, sxx = 0, syy = 0, sxy = 0;
    double slope = 0, intercept = 0;
};
PairCorrelation ComputePairCorrelation(const vmatrix &m, std::int64_t count);
// The same over CaseData rows 1..CaseCount; leaves the Pair* values, the
// slope of y on x in ResultValues[0] and the intercept in Intercept.
double RunningPairCorrelation();
