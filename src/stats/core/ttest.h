#pragma once
// The t-test: the means of one X/Y pair compared in the paired design (X
// and Y measured on the same cases) or in the independent design (the Y
// values of two groups of cases, the groups being two values of X).
//
// RunTTest computes one page from its inputs (the t-test's option set, the
// page's X and Y variables and the cases the pair reader read: column 1 X,
// column 2 Y) and returns the result with the chart pages the options ask
// for (the mean and error-bar chart, the dual histogram); PrintTTest
// writes the result page. The handler adds the chart pages to the book.
//
// Summary rows (columns as in analysis/case_matrix.h, column 4 turned into the
// variance, also when no statistic could be computed):
//   row 1  paired: the differences X - Y; independent: every case of both groups
//   row 2  paired: X;                     independent: the first group
//   row 3  paired: Y;                     independent: the second group
#include "chartbook/graph_page.h"
#include "core/vmatrix.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class OptionSet;

// Left by TTestStatistic in the independent design: the pooled-variance t
// (signed, first group minus second) and the Welch-Satterthwaite degrees of
// freedom.
extern double PooledT;
extern double WelchDf;

// The statistic of rows 1..count of `cases` (see TTestStatistic) with its
// summary rows; pooledT and welchDf are set in the independent design when
// the statistic could be computed.
struct TTestStatistics
{
    double t = 0;
    std::optional<double> pooledT;
    std::optional<double> welchDf;
    vmatrix summary;  // 3 rows of kSummaryColumns
};
TTestStatistics ComputeTTestStatistic(const vmatrix *cases, std::int64_t count, std::uint8_t mode,
                                      double firstGroup, double secondGroup);

// The t statistic of CaseData rows 1..CaseCount. Mode 1 is the independent
// design with the groups X = firstGroup and X = secondGroup (cases of other
// X values are ignored); any other mode the paired design, which returns t
// negative when the mean of Y exceeds the mean of X. The independent design
// returns |t| of the separate-variance test and sets PooledT and WelchDf.
// SystemMissingValue when a group is empty, a group or a paired variable
// has no variance, or every difference X - Y is the same (the paired t is
// then infinite or undefined). Leaves the summary rows in VarSummary
// (created when missing).
double TTestStatistic(std::uint8_t mode, double firstGroup, double secondGroup);
// The same with the group values as typed ("." or "," as the point); a
// text that is no number matches no case.
double TTestStatistic(std::uint8_t mode, const QString &firstGroup, const QString &secondGroup);

// Levene's test of the two groups of the independent design: F of the
// absolute deviations from the group means (summary rows 2 and 3);
// SystemMissingValue when those deviations do not vary within the groups.
double ComputeLeveneF(const vmatrix &cases, std::int64_t count, const vmatrix &summary, double firstGroup,
                      double secondGroup);
// The same on CaseData and VarSummary after TTestStatistic.
double LeveneF(double firstGroup, double secondGroup);

struct TTestInput
{
    const OptionSet *options = nullptr;  // the t-test's option set (opTtest)
    QString xName, yName;                // the page's variables
    int xField = -1;                     // X's field index (for value labels), -1 none
    // The cases read for the page. In the independent design the cases of
    // neither group are dropped from it first (the last row moves into each
    // gap).
    vmatrix *cases = nullptr;
    std::int64_t caseCount = 0;
    std::uint8_t xDecimals = 0;          // as the pair reader found them
    std::uint8_t yDecimals = 0;
};

struct TTestResult
{
    QString xName, yName;
    int xField = -1;
    bool independent = false;
    int tails = 2;
    double level = 95;                   // ConfidenceWidth, percent
    double firstGroup = 0, secondGroup = 0;
    QString firstLabel, secondLabel;     // bar and series titles
    // The cases the page counts (independent: those of the two groups).
    std::int64_t caseCount = 0;
    std::uint8_t xDecimals = 0, yDecimals = 0;  // the decimals printed
    // Message text of a page that could not be computed (the page holds
    // only it and the case count); 0 when computed.
    int notice = 0;
    double t = 0;                        // as TTestStatistic gives it
    std::optional<double> pooledT, welchDf;
    vmatrix summary;
    double leveneF = 0, leveneP = 0;     // independent design
    double correlation = 0;              // paired design: r of X and Y
    std::vector<GraphPage> charts;       // to be added to the chart book, in order
};

// Throws AnalysisError "Illegal value: ..." for a group value that is no
// number, before anything is computed; std::logic_error without options.
TTestResult RunTTest(const TTestInput &input);
// The result page, ending with the case-count line (`missingCases` as the
// reader counted them).
void PrintTTest(const TTestResult &result, std::int64_t missingCases, QStringList &lines);
