#pragma once
// Single-case experimental design (SCED): the repeated measurements of one
// subject charted across the phases of the experiment, with the statistics
// of each phase. X codes the condition of each measurement, Y is the
// outcome; the cases are taken in table order. A phase is a run of
// consecutive cases with the same condition code, so a code that comes
// back opens a new phase (A-B-A has three).
//
// RunSingleCaseDesign computes one page from its inputs (the option set of
// the single-case dialog, the pair's variables and the cases the pair
// reader read: column 1 the codes, column 2 the outcome) and returns the
// result with the chart page; PrintSingleCaseDesign writes the page. The
// outcome is transformed in place in the input matrix, and a third column
// receives the smoothed outcome.
#include "analysis/case_matrix.h"
#include "chartbook/graph_page.h"
#include "core/vmatrix.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class OptionSet;

struct SingleCaseInput
{
    const OptionSet *options = nullptr;  // the single-case option set (opSCED)
    QString xName;                       // the condition variable
    int xField = -1;                     // its field index (value labels), -1 none
    QString xCaption, yCaption;          // descriptions, or names (axis titles)
    vmatrix *cases = nullptr;            // rows 1..caseCount: code, outcome
    std::int64_t caseCount = 0;
    std::uint8_t xDecimals = 2;          // as the pair reader found them
    std::uint8_t yDecimals = 2;
};

struct SingleCasePhase
{
    double code = 0;
    std::int64_t first = 0, last = 0;    // rows
    RunningStats stats;                  // of the outcome; deviations as the variance
    QStringList descriptiveLines;        // the detailed statistics
};

struct SingleCaseResult
{
    QString xName;
    int xField = -1;
    // 179: an outcome was not above 0 and could not be logged; the page
    // then holds that text alone (no chart, statistics or case count).
    int notice = 0;
    int statistics = 0;                  // 0 none, 1 brief, 2 detailed
    std::uint8_t decimals = 2;           // of the brief lines
    std::int64_t caseCount = 0;
    std::vector<SingleCasePhase> phases;
    std::vector<GraphPage> charts;
};

// std::logic_error without options or cases.
SingleCaseResult RunSingleCaseDesign(const SingleCaseInput &input);
// The page after its heading: the phase statistics and the case-count line
// (`missingCases` as the reader counted them), or the notice.
void PrintSingleCaseDesign(const SingleCaseResult &result, std::int64_t missingCases, QStringList &lines);
