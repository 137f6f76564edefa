#pragma once
// Sensitivity and ROC analysis (SENSITIVITY): a score X judged as a
// classifier of a state Y. For every cutting point of the score it gives
// sensitivity and specificity, false negatives and false positives, the
// ROC curve and the error-rate curves, and the area under the ROC curve
// with its standard error (Hanley and McNeil), confidence interval and a
// test against 0.5 (the Mann-Whitney U of the score between the positive
// cases and the controls).
//
// RunSensitivity works on any case matrix: column 1 the score, column 2
// the state, rows 1..caseCount (a weighted case as many rows as its
// weight), and reads nothing else but the option set of the sensitivity
// dialog. Resampling calls it on each resample. It changes the matrix: the
// rows are sorted by score, and column 1 is then replaced by the ranks of
// the scores (ROCMannWhitneyU).
#include "chartbook/graph_page.h"
#include "core/vmatrix.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class OptionSet;

// The rank sums of the positive cases (column 2 equal to stateValue) and
// of the controls.
struct MannWhitneyU
{
    double u = 0;            // the smaller of U1 and U2; SystemMissingValue when a group is empty
    double n1 = 0, n2 = 0;   // positives, controls
    double r1 = 0, r2 = 0;   // their rank sums
    double tieCorrection = 0;  // the sum of t^3 - t over the tied scores
};
// Ranks column 1 of rows 1..count in place (the rows sorted by it, ties
// given their mean rank) and sums the ranks by group.
MannWhitneyU ROCMannWhitneyU(vmatrix &m, std::int64_t count, double stateValue);

struct SensitivityInput
{
    const OptionSet *options = nullptr;  // the sensitivity option set (opSensitivity)
    QString xName;                       // the score variable
    vmatrix *cases = nullptr;            // see above; changed in place
    std::int64_t caseCount = 0;
    std::uint8_t xDecimals = 2;          // of the score, as the pair reader found them
};

// One cutting point: the cases at or beyond a score, in the order of the
// orientation (highest first with Orientation_Higher).
struct CuttingPoint
{
    double score = 0;
    std::int64_t included = 0;           // cases at or beyond it
    std::int64_t truePositives = 0;
    std::int64_t falsePositives = 0;
};

struct SensitivityResult
{
    QString xName;
    std::uint8_t xDecimals = 2;
    // 462: no positive case; 19: no control. The page holds that text alone.
    int notice = 0;
    std::int64_t caseCount = 0;          // N
    std::int64_t positives = 0;          // P
    bool sensitivityTable = false;
    bool errorTable = false;
    std::vector<CuttingPoint> cuts;
    double area = 0;                     // under the ROC curve
    double se = 0;                       // its standard error
    double t = 0;                        // the t quantile of the 95 % interval
    double z = 0;                        // of U against n1 n2 / 2
    MannWhitneyU mannWhitney;
    std::vector<GraphPage> charts;       // to be added to the chart book
};

// std::logic_error without options or cases.
SensitivityResult RunSensitivity(const SensitivityInput &input);
// The page after its heading: the tables asked for, the area statistics and
// the case-count line (`missingCases` as the reader counted them), or the
// notice alone.
void PrintSensitivity(const SensitivityResult &result, std::int64_t missingCases, QStringList &lines);
