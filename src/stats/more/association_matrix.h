#pragma once
// The nonparametric association matrix (NPAR): one measure of association
// (Kendall's tau-a, tau-b, tau-c, Somers' d symmetric and asymmetric,
// gamma, Spearman's rho or Pearson's r) between every row variable and
// every column variable, with the case count, the probability and, for
// Pearson's r, an 80 % Fisher interval.
//
// RunNparMatrix reads the chosen columns once (values, validity and
// weights), then computes each cell from memory with the cases the pair
// reader would give it (pairwise: both values valid; listwise: every
// chosen variable valid; each case entered as often as its weight), by
// the crosstab engine's pair statistics. Each unordered pair of variables
// is computed once: a mirror cell reuses it (the concordance counts are
// symmetric; Somers' d with X dependent of (a, b) is d with Y dependent of
// (b, a)). PrintNparMatrix writes the matrix in blocks of columns that fit
// the line width.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

#include "core/shared_state.h"

class OptionSet;

struct NparMatrixInput
{
    const OptionSet *options = nullptr;  // opNpar
    // The rows and columns (a square matrix: the same list twice) with
    // their field indexes.
    QStringList rowNames, colNames;
    std::vector<int> rowFields, colFields;
    // Every chosen variable, for the listwise test.
    std::vector<int> chosenFields;
    int lineWidth = 90;
};

struct NparCell
{
    bool computed = false;
    double c = SystemMissingValue;  // the coefficient
    double p = SystemMissingValue;  // the probability, doubled for two tails
    std::int64_t n = 0;             // cases of the cell
    bool same = false;              // row and column are one variable
};

struct NparMatrixResult
{
    int item = 0;                   // TypeNpar: 0 tau-a ... 8 Pearson's r
    bool twoTails = false;
    int display = 2;                // 0 p value and n, 1 stars, 2 none
    QStringList rowNames, colNames;
    std::vector<NparCell> cells;    // row-major, rows x cols
    int lineWidth = 90;
    // A stop (Cancel or an error in the pass) left cells uncomputed.
    bool stopped = false;

    const NparCell &cell(int row, int col) const
    {
        return cells[std::size_t(row) * std::size_t(colNames.size()) + std::size_t(col)];
    }
};

// Throws std::logic_error without options. A data-access error is shown
// by the pass (StopRequested set) and leaves the result stopped.
NparMatrixResult RunNparMatrix(const NparMatrixInput &input);
void PrintNparMatrix(const NparMatrixResult &result, QStringList &lines);
