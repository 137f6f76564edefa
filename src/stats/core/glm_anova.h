#pragma once
// The GLM analysis of variance and covariance (GLMANOVA): one dependent
// variable explained by up to five factors, each nominal (its categories
// coded by deviation contrasts) or quantitative (a covariate taken as it
// is), and by interactions of the factors.
//
// RunGLMAnova fits the model by regression on a design matrix built case by
// case: a first pass over the table collects the categories of the nominal
// factors, a second one accumulates the cross-products of the design
// columns, and the columns are swept in groups ("levels") in the order the
// adjustment method asks for. Each level shown prints its analysis of
// variance table and, as asked, the multiple correlation, the regression
// equation and the cell means; the page ends with the history of changes
// and the residual analysis. The handler writes the result into the shared
// state and adds the chart pages to the book.
#include "chartbook/graph_page.h"
#include "core/vmatrix.h"
#include "stats/core/regression.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

class OptionSet;

// At most this many factors, and this many design columns with Y.
inline constexpr int kGlmFactors = 5;
inline constexpr int kGlmMaxColumns = 80;

// One interaction term as the interaction text names it: its factors
// (0-based, ascending) and its name (their letters in that order).
struct GlmTermSpec
{
    std::vector<int> members;
    QString name;
};

// The terms of an interaction text such as "AB,BC ABC": letters A to E name
// the factors by position (those beyond factorCount and every other
// character are ignored), a blank or a comma ends a term, a letter repeated
// in a term counts once, terms of fewer than two factors and repeated terms
// are dropped.
std::vector<GlmTermSpec> ParseGlmInteractions(const QString &text, int factorCount);

struct GlmInput
{
    OptionSet *options = nullptr;        // opGLMAnova; SetOrder reads its grid
    std::vector<int> xFields;            // the factors, in the chooser's order
    QStringList xNames;
    int yField = -1;
    QString yName;
    QString yDescription;                // the heading's indented description
    QString yCaption;                    // the residual normal plot's title
    int weightField = -1;                // -1 none
    QString weightName;
    QString caseLabelVar;                // the caseplot's labels; empty: case numbers
    bool resampling = false;             // FullResamplingActive
    ResidualSaver saveResiduals;
};

struct GlmResult
{
    QStringList lines;                   // the whole page after the heading
    std::int64_t caseCount = 0;          // valid records (CaseCount)
    std::int64_t weightedCount = 0;      // case units in the fit
    bool stopRun = false;                // StopRequested was set by a refusal
    bool fitted = false;
    double intercept = 0;
    vmatrix residualRows;                // predicted value, standardized residual
    std::int64_t residualCount = 0;
    std::vector<GraphPage> charts;
};

// One page. Calls SetOrder on the options first. Throws AnalysisError or
// xbase::Error from its passes.
GlmResult RunGLMAnova(const GlmInput &input);
