#pragma once
// The regression engine: the simple regression of one Y on one X with one
// of eight curve types (REGRESSION), and the multiple regression of one Y
// on up to 40 X variables with five ways of choosing them (MULTREG).
//
// RunRegression computes and prints one page from its inputs: it
// accumulates the sums of squares and cross-products of the terms (the
// simple regression from the pairs the pair reader read, the multiple
// regression in its own pass over the table), checks the matrix, fits the
// model by sweeping it, prints the summaries, tables, equation, history
// and the residual analysis, and returns the page's lines with the values
// later code reads. The handler writes those into the shared state and
// adds the chart pages to the book.
//
// Saving residuals goes through the input's saver: the engine keeps the
// values of a complete residual pass in memory and hands them over; the
// saver writes them into the data file or refuses, and the engine prints
// the names only when they were saved.
#include "chartbook/graph_page.h"
#include "core/vmatrix.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class OptionSet;

// Values of the last fit that the scatterplots and other engines read.
extern QString RegressionEquationText;  // the fitted equation, 3 decimals
extern QString RegressionRText;         // R as printed (6, 4)
extern bool RegressionFailed;           // set by every check that stops a fit
extern int RegressionTermsInEquation;   // how many coefficients ResultValues holds

// Curve types: the item of TypeRegression.
enum RegressionCurve {
    CurveLinear = 0,
    CurveQuadratic,
    CurveCubic,
    CurveFourth,
    CurveFifth,
    CurveInverse,
    CurveLogarithmic,
    CurveExponential
};

// Selection methods: the item of Method.
enum RegressionMethod { MethodHierarchical = 0, MethodForward, MethodBackward, MethodStepwise, MethodAll };

// One saved case: the record and its predicted value and residual.
struct ResidualValue
{
    std::uint32_t recno = 0;
    double predicted = 0;
    double residual = 0;
};

// Writes the values of a complete residual pass into the data file and
// names the two variables; false (after saying why) when nothing was saved.
using ResidualSaver = std::function<bool(const std::vector<ResidualValue> &values, QString &predName,
                                         QString &residName)>;

struct RegressionInput
{
    // opRegress or opMultRegress; the multiple regression writes a corrected
    // P to remove back into it.
    OptionSet *options = nullptr;
    bool multiple = false;

    // Simple regression: the cases the pair reader read (column 1 X,
    // column 2 Y, column 3 the record number when withRecordNumbers).
    const vmatrix *cases = nullptr;
    std::int64_t caseCount = 0;
    std::int64_t missingCount = 0;      // as the reader counted them
    bool withRecordNumbers = false;
    QString xName, yName;               // variable names
    QString xCaption, yCaption;         // descriptions, else names (Y: also the residual P-P plot's)
    int xField = -1, yField = -1;       // for the saving pass
    bool pairListwise = false;          // the saving pass tests every chosen variable

    // Multiple regression: the X variables and the page's Y (field
    // indexes), and every chosen X and Y variable, which a case must have
    // valid (listwise).
    std::vector<int> xFields;
    QStringList xNames;
    std::vector<int> caseTestFields;
    std::vector<int> entryOrder;        // block of each X (index 0 is the first X)
    QString yDescription;               // the heading's indented description

    // Both.
    int weightField = -1;               // multiple regression only; -1 none
    QString weightName;
    QString caseLabelVar;               // the caseplot's labels; empty: case numbers
    int outputWidth = 90;               // the preference Largeur
    bool resampling = false;            // FullResamplingActive
    ResidualSaver saveResiduals;
};

struct RegressionResult
{
    QStringList lines;                  // the page up to the case-count line
    std::int64_t caseCount = 0;         // RegCaseCount
    std::int64_t missingCount = 0;
    bool fitted = false;                // the fit took place
    bool stopRun = false;               // too few cases: the run stops (StopRequested)
    double intercept = 0;
    std::vector<double> coefficients;   // of the terms in the equation, in order
    QString equationText, rText;
    // What the shared state keeps of the residual analysis (column 1 the
    // predicted value, column 2 the standardized residual), when it ran.
    vmatrix residualRows;
    std::int64_t residualCount = 0;
    std::vector<GraphPage> charts;      // to be added to the book, in order
};

// One page. Throws AnalysisError (a variable no longer there, an absurd
// weight) or xbase::Error from the multiple regression's passes.
RegressionResult RunRegression(const RegressionInput &input);
