#pragma once
// One-way analysis of variance: the means of Y compared across the groups
// formed by the values of X (cases: column 1 the group code, column 2 Y).
//
// RunOneway computes one page from its inputs (the option set OpOneway,
// the page's variables, the cases read) and returns the result with its
// chart pages (mean and error bars, deviations from the mean); PrintOneway
// writes the page: the variance table, R-square, Levene's test, the effect
// sizes of two groups, the table of group means and the post hoc table.
//
// The group table (BuildGroupTable) and the F ratio (OnewayFRatio) serve
// the breakdown and the resampling too.
#include "analysis/case_matrix.h"
#include "chartbook/graph_page.h"
#include "core/vmatrix.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class OptionSet;

// More distinct groups than this are not counted (TooManyValues).
inline constexpr int kMaxGroups = 4000;
// Range ends that mean "no bound" (an empty range edit).
inline constexpr double kNoLowerGroupBound = -32760;
inline constexpr double kNoUpperGroupBound = 32760;

// The groups of rows 1..count (column 1 the code, column 2 the value) in
// the order of first appearance; a case of a 4001st group is not counted
// and sets tooManyValues.
struct GroupTable
{
    RunningStats total;
    std::vector<double> codes;
    std::vector<RunningStats> stats;
    bool tooManyValues = false;
    // The group (0-based) of each row; -1 for a row that was not counted.
    // Filled only when asked for.
    std::vector<std::int32_t> caseGroup;
    // The sums of the absolute deviations from the group means, by group
    // and over all counted rows, each in row order: the first pass of
    // Levene's test, taken in the pass that sums the squared deviations.
    std::vector<double> absoluteDeviations;
    double totalAbsoluteDeviations = 0;

    int count() const { return int(codes.size()); }
};
GroupTable TallyGroups(const vmatrix &cases, std::int64_t count, bool withCaseGroups = false);

// The sums of squares of a group table, and F (SystemMissingValue when it
// cannot be formed: fewer than two groups, too many, N = G, or SSB or SSW
// exactly 0).
struct OnewaySums
{
    double ssb = 0, ssw = 0, sst = 0;
    double f = SystemMissingValue;
};
OnewaySums ComputeOnewaySums(const GroupTable &table);

// Removes the rows whose code (column 1) lies below low or above high
// (kNoLowerGroupBound / kNoUpperGroupBound mean no bound); the last row
// moves into each gap. Gives the rows left.
std::int64_t DropRowsOutsideRange(vmatrix &rows, std::int64_t count, double low, double high);
// A range edit's text as a bound: empty gives `none`; AnalysisError
// "Illegal value: ..." for a text that is no number.
double RangeBound(const QString &text, double none);

// The sums of squares left by OnewayFRatio.
extern double OnewaySSBetween;
extern double OnewaySSWithin;
extern double OnewaySSTotal;

// The group table of CaseData into VarSummary (row 1 the whole sample,
// rows 2..G+1 the groups, the code in column 2), GroupsFound and
// TooManyValues.
void BuildGroupTable();
// F of CaseData after the cases outside [Low, High] are dropped (CaseCount
// follows); BuildGroupTable and the sums of squares as side effects.
double OnewayFRatio(double Low, double High);

// Levene's F (absolute deviations from the group means) of the rows of a
// group table (its sums of absolute deviations, or else its case groups);
// SystemMissingValue when the deviations do not vary between or within the
// groups.
double ComputeOnewayLeveneF(const vmatrix &cases, std::int64_t count, const GroupTable &table);

// The critical F of the Scheffé test at `level` percent: searched in steps
// of 1, 0.1, 0.01 and 0.001, so rounded down to 0.001.
double ScheffeCriticalF(double level, double df1, double df2);

struct OnewayInput
{
    const OptionSet *options = nullptr;  // OpOneway
    QString xName, yName;
    int xField = -1;                     // for value labels; -1 none
    vmatrix *cases = nullptr;            // rows outside the range are dropped from it
    std::int64_t caseCount = 0;
    std::uint8_t xDecimals = 0, yDecimals = 0;
};

struct OnewayGroup
{
    double code = 0;
    QString label;  // value label or code
    RunningStats stats;
    double variance = 0;
};

struct OnewayResult
{
    QString xName, yName;
    std::int64_t caseCount = 0;          // after the range
    // Texts of a page that could not be computed (the page holds them and
    // the case-count line); empty when computed.
    QStringList notice;
    std::vector<OnewayGroup> groups;     // ascending code
    RunningStats total;
    OnewaySums sums;
    double leveneF = SystemMissingValue, leveneP = SystemMissingValue;
    double level = 95;
    int decimals = 2;                    // of the variance and means tables
    int postHocDecimals = 4;
    bool descriptives = false;
    int postHoc = 0;                     // 0 none, 1 LSD, 2 Newman-Keuls, 3 Tukey, 4 Scheffé
    // Two groups: r of code and value with its interval.
    double r = SystemMissingValue, rLower = SystemMissingValue, rUpper = SystemMissingValue;
    std::vector<GraphPage> charts;
};

// Throws AnalysisError for a range bound that is no number; std::logic_error
// without options.
OnewayResult RunOneway(const OnewayInput &input);
// The page, ending with the case-count line. The post hoc table tests
// StopRequested before each line and lets events run now and then.
void PrintOneway(const OnewayResult &result, std::int64_t missingCases, QStringList &lines);
