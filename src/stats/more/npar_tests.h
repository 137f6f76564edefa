#pragma once
// Nonparametric tests of one variable (binomial, one-sample chi-square,
// runs, Kolmogorov-Smirnov goodness of fit) and of a pair of variables
// measured on the same cases (sign, Wilcoxon signed ranks, McNemar).
//
// Each Run... function computes one page from its inputs (the test's option
// set, the page's variables and the cases read: column 1 the variable or
// X, column 2 Y, rows 1..caseCount, a weighted case as many rows as its
// weight) and returns the figures; the matching Print... writes the page.
// A page that cannot be computed carries its notice (text 19, or text 14
// with the reason) in place of the result.
//
// SignTestStatistic and WilcoxonStatistic work on the run's CaseData and
// VarSummary, because resampling calls them on every resample and reads
// the rows they leave.
#include "core/vmatrix.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class OptionSet;

struct NparInput
{
    const OptionSet *options = nullptr;  // the test's option set
    QString xName, yName;                // the variable (xName) or the pair
    int xField = -1, yField = -1;        // for value labels; -1 none
    vmatrix *cases = nullptr;            // changed by some tests (sorted, ranked)
    std::int64_t caseCount = 0;
};

// Why a page holds no result: text 19 alone (reason 0), or text 14 and the
// reason's text; reason 238 and 241 follow text 19.
struct NparNotice
{
    int text = 0;
    int reason = 0;

    explicit operator bool() const { return text != 0; }
    QString line() const;
};

// ---- Statistics shared with resampling ------------------------------------------------

// Z of the sign test of rows 1..count (x = column 1, y = column 2), by the
// normal approximation with a continuity correction that stops at 0;
// summary row 1 gets the x > y count (column 3), the x < y count (column 5)
// and their sum (column 1). SystemMissingValue when every pair is tied. The
// cases are not changed.
double ComputeSignStatistic(const vmatrix &cases, std::int64_t count, vmatrix &summary);
// The same on CaseData and VarSummary (filled with 0 first).
double SignTestStatistic();

// Z of the Wilcoxon signed-ranks test (no tie correction). Column 1 becomes
// the difference x - y and column 2 its absolute value, then the rows are
// sorted by it and column 2 replaced by ranks; summary rows 1 to 3 get n,
// mean rank and rank sum (columns 1, 3, 5) of the non-zero, positive and
// negative differences, the zero differences left out of the ranks.
// SystemMissingValue when every difference is 0. `tieCorrection` gets the
// sum of t^3 - t of the absolute differences.
double ComputeWilcoxonStatistic(vmatrix &cases, std::int64_t count, vmatrix &summary, double &tieCorrection);
// The same on CaseData, VarSummary (filled with 0 first) and TieCorrection.
double WilcoxonStatistic();

// ---- Binomial test ------------------------------------------------------------------------

struct BinomialResult
{
    NparNotice notice;
    QString cutoffText;       // the Cutoff item's text
    bool twoValues = false;   // two values counted (c and c2) instead of a cut
    double c = 0, c2 = 0;
    double p0 = 0.5;
    double n1 = 0, n2 = 0;
    bool normal = false;      // the normal approximation (25 cases or more)
    double z = 0;
    double u = 0;             // the one-tailed probability
};
BinomialResult RunBinomialTest(const NparInput &input);
void PrintBinomialTest(const BinomialResult &result, QStringList &lines);

// ---- One-sample chi-square test -------------------------------------------------------------

struct ChiSquareCategory
{
    double value = 0;
    double observed = 0;
    double expected = 0;
};
struct ChiSquareResult
{
    NparNotice notice;
    int field = -1;
    std::vector<ChiSquareCategory> categories;  // ascending by value
    double chiSquare = 0, p = 0;
    int df = 0;
};
ChiSquareResult RunChiSquareTest(const NparInput &input);
void PrintChiSquareTest(const ChiSquareResult &result, QStringList &lines);

// The numbers of a Values or Freq text: maximal runs of digits and points,
// anything else separating them, runs that are no number skipped. With
// `minusEndsRun` a "-" ends the run it joins, which is then skipped.
std::vector<double> ReadNumberRuns(const QString &text, bool minusEndsRun);

// ---- Runs test ----------------------------------------------------------------------------

struct RunsResult
{
    NparNotice notice;
    QString cutoffText;
    double c = 0;
    double below = 0, atOrAbove = 0;
    double runs = 0, expected = 0;
    double caseCount = 0;
    double z = 0, p = 0;
};
RunsResult RunRunsTest(const NparInput &input);
void PrintRunsTest(const RunsResult &result, QStringList &lines);

// ---- Kolmogorov-Smirnov goodness of fit ---------------------------------------------------

struct KSOneSampleResult
{
    NparNotice notice;
    bool stop = false;        // the run must stop (a distribution that cannot be formed)
    QString distribution;     // the TypeOfDistribution item's text
    bool normal = true;
    double first = 0, second = 0;  // mean and sd, or the range's ends
    double dAbs = 0, dPos = 0, dNeg = 0;
    double z = 0, p = 0;
};
// Sorts the cases by column 1.
KSOneSampleResult RunKSOneSample(const NparInput &input);
void PrintKSOneSample(const KSOneSampleResult &result, QStringList &lines);

// ---- Sign and Wilcoxon tests -----------------------------------------------------------------

struct SignResult
{
    NparNotice notice;
    QString xName, yName;
    int tails = 2;
    double greater = 0, less = 0;   // pairs with x > y, x < y
    double caseCount = 0;
    double z = 0, p = 0;
};
SignResult RunSignTest(const NparInput &input);
void PrintSignTest(const SignResult &result, QStringList &lines);

struct WilcoxonResult
{
    NparNotice notice;
    QString xName, yName;
    int tails = 2;
    double caseCount = 0;
    vmatrix summary;                // rows 1 to 3 as ComputeWilcoxonStatistic leaves them
    double tieCorrection = 0;
    double z = 0, p = 0;
};
// Leaves the cases as ComputeWilcoxonStatistic does.
WilcoxonResult RunWilcoxon(const NparInput &input);
void PrintWilcoxon(const WilcoxonResult &result, QStringList &lines);

// ---- McNemar test -------------------------------------------------------------------------

struct McNemarResult
{
    NparNotice notice;
    QString xName, yName;
    int xField = -1, yField = -1;
    int tails = 2;
    double v1 = 0, v2 = 0;
    double n11 = 0, n12 = 0, n21 = 0, n22 = 0;  // n(e, g): e from x, g from y
    bool exact = false;
    double chi = 0, p = 0;
};
McNemarResult RunMcNemar(const NparInput &input);
void PrintMcNemar(const McNemarResult &result, QStringList &lines);
