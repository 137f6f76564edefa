#pragma once
// Nonparametric tests that compare groups of cases (Mann-Whitney U,
// Kolmogorov-Smirnov two samples, the median test, Kruskal-Wallis and the
// Moses test of extreme reactions), and the Friedman test, which compares
// several variables measured on the same cases.
//
// The group tests take the cases of one X/Y pair (column 1 the group code
// X, column 2 the test variable Y, rows 1..caseCount; see NparInput in
// npar_tests.h); they drop the cases outside their groups, sort and rank
// the rest in place, and return the figures of the page. The Friedman test
// reads the data table itself.
//
// MannWhitneyStatistic, MedianTestStatistic and KruskalWallisStatistic
// work on the run's CaseData, CaseCount and VarSummary, because resampling
// calls them on every resample and reads the rows they leave: row 1 all
// cases, row g + 1 group g (column 2 its code, 1 its n, 3 its mean rank, 5
// its rank sum; in the median test columns 3 and 5 count the cases above
// and at or below the pooled median).
#include "core/shared_state.h"
#include "core/vmatrix.h"
#include "stats/more/npar_tests.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Kruskal-Wallis counts at most this many groups, the median test one less.
inline constexpr int kMaxRankGroups = 4000;
inline constexpr int kMaxMedianGroups = 3999;

// The pooled median that MedianTestStatistic left.
extern double PooledMedian;

// One group of a group table: its code, n and the two sums kept (rank sum
// and mean rank; or above and at-or-below the median).
struct RankGroup
{
    double code = 0;
    double n = 0;
    double column3 = 0;  // mean rank, or the cases above the median
    double column5 = 0;  // rank sum, or the cases at or below it
};

// The statistics on any case matrix: `count` follows the cases dropped,
// the groups come back in order of first appearance (rank order), with
// row 1 of the summary in `all`.
struct GroupStatistic
{
    double value = SystemMissingValue;
    std::vector<RankGroup> groups;
    RankGroup all;
    double tieCorrection = 0;
    bool tooManyValues = false;
    double median = SystemMissingValue;  // the median test's pooled median
};
GroupStatistic ComputeMannWhitneyStatistic(vmatrix &cases, std::int64_t &count, double group1, double group2);
GroupStatistic ComputeMedianTestStatistic(vmatrix &cases, std::int64_t &count, bool extended, double value1,
                                          double value2);
GroupStatistic ComputeKruskalWallisStatistic(vmatrix &cases, std::int64_t &count, double low, double high);

// The same on CaseData/CaseCount, leaving VarSummary (rows 1..groups + 1),
// GroupsFound, TooManyValues, TieCorrection and PooledMedian.
double MannWhitneyStatistic(double Group1, double Group2);
double MedianTestStatistic(bool Extended, double Value1, double Value2);
double KruskalWallisStatistic(double Low, double High);

// ---- Reports ------------------------------------------------------------------------------

struct GroupTestResult
{
    NparNotice notice;
    QString xName;
    int xField = -1;
    int tails = 2;
    std::vector<RankGroup> groups;   // in the order printed
    double caseCount = 0;            // the cases of the groups
    // Mann-Whitney: U, W, P exact, Z and P corrected for ties.
    // Kruskal-Wallis: H, P, H', P'. Median test: median, chi-square, P.
    double u = 0, w = 0, pExact = 0, z = 0, p = 0;
    double h = 0, hTies = 0, pTies = 0, median = 0;
    int df = 0;
};

// Throws AnalysisError "Illegal value: " + the text for a group value that
// is empty or no number, before anything is computed.
GroupTestResult RunMannWhitney(const NparInput &input);
void PrintMannWhitney(const GroupTestResult &result, QStringList &lines);

struct KSTwoSamplesResult
{
    NparNotice notice;
    QString xName;
    int xField = -1;
    double v1 = 0, v2 = 0;
    double n1 = 0, n2 = 0;
    double dAbs = 0, dPos = 0, dNeg = 0, z = 0, p = 0;
};
KSTwoSamplesResult RunKSTwoSamples(const NparInput &input);
void PrintKSTwoSamples(const KSTwoSamplesResult &result, QStringList &lines);

GroupTestResult RunMedianTest(const NparInput &input);
void PrintMedianTest(const GroupTestResult &result, QStringList &lines);

GroupTestResult RunKruskalWallis(const NparInput &input);
void PrintKruskalWallis(const GroupTestResult &result, QStringList &lines);

struct MosesResult
{
    NparNotice notice;               // 256 before the case lines, 19 after them
    QString xName;
    int xField = -1;
    double v1 = 0, v2 = 0;
    double m = 0, n = 0;             // control and experimental cases
    double p = 0, span = 0;          // observed
    int h = 0;                       // trimmed from each end
    double pTrimmed = 0, spanTrimmed = 0;
    bool lowered = false;            // fewer outliers removed than asked
};
MosesResult RunMosesTest(const NparInput &input);
void PrintMosesTest(const MosesResult &result, QStringList &lines);

// The one-tailed probability of a span of the control group when h cases
// are trimmed from each end of it (m control, n experimental cases); 0 for
// a span too short for any arrangement.
double MosesProbability(double span, double m, double n, int h);

// ---- Friedman -----------------------------------------------------------------------------

struct FriedmanInput
{
    QStringList names;               // the list's variables (at least two)
    std::vector<int> fields;         // their field indexes
    std::vector<QString> captions;   // their descriptions as printed after the names
};

struct FriedmanResult
{
    NparNotice notice;               // 18 after a stop
    QStringList names;
    std::vector<QString> captions;
    std::vector<double> rankSums;
    double caseCount = 0;            // N, each case as often as its weight
    double chiSquare = 0, p = 0;
    int df = 0;
};
// Reads the data table; AnalysisError from the readers goes on to the
// caller. The cases are counted in CaseCount's place by the caller.
FriedmanResult RunFriedman(const FriedmanInput &input);
void PrintFriedman(const FriedmanResult &result, QStringList &lines);
