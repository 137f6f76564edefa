#pragma once
// The correlation matrix (CORRELATION): Pearson's r between every row and
// every column variable, optionally with the list of cross-products and
// covariances, the probabilities, significance stars and confidence
// intervals.
//
// RunCorrelation reads the data table itself in one pass and keeps, for
// each pair of variables the matrix needs (each unordered pair once), its
// own count, means, sums of squares and cross-products, so that pairwise
// deletion gives every cell its own cases. Blocks of records are summed
// as products of deviations from the pair's first values in the block and
// merged into the totals in the difference form (mean += nb (block mean -
// mean) / (n + nb)): a constant variable keeps exactly zero deviations.
// The pairs of one variable with consecutive variables are summed several
// at a time (one vector lane each, the same operations as one by one, so
// the sums are the same to the bit on every processor). PrintCorrelation
// writes the page in blocks of at most 40 rows by 40 columns, each block in
// column pages that fit the line width.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class OptionSet;

struct CorrelationInput
{
    const OptionSet *options = nullptr;  // opCorrel
    QStringList rowNames, colNames;      // a square matrix: the same list twice
    std::vector<int> rowFields, colFields;
    std::vector<int> chosenFields;       // every chosen variable (listwise test)
    int lineWidth = 90;
    // While the full-analysis resampler runs: each case unit (each weight
    // unit of a record that enters the pass: every record pairwise, the
    // valid ones listwise) counts its replication count, and no progress
    // is shown.
    bool resampling = false;
};

// The sums of one cell, x the row variable and y the column variable.
struct CorrelationCell
{
    double n = 0;
    double ssx = 0, ssy = 0, scp = 0;
};

struct CorrelationResult
{
    bool square = false;
    bool twoTails = false;
    bool crossProducts = false;
    bool confidence = false;
    int confidenceWidth = 95;
    int display = 2;                     // 0 p value and n, 1 stars, 2 none
    QStringList rowNames, colNames;
    std::vector<int> rowFields, colFields;
    std::vector<CorrelationCell> cells;  // row-major
    int lineWidth = 90;
    bool stopped = false;                // Cancel or an error in the pass
    std::int64_t caseUnits = 0;          // the case units the pass entered

    const CorrelationCell &cell(int row, int col) const
    {
        return cells[std::size_t(row) * std::size_t(colNames.size()) + std::size_t(col)];
    }
};

// Throws std::logic_error without options.
CorrelationResult RunCorrelation(const CorrelationInput &input);
void PrintCorrelation(const CorrelationResult &result, QStringList &lines);
