#pragma once
// The crosstab engine: the contingency table of one X/Y pair (or of two
// groups of multiple-response variables), its chi-square tests, Fisher's
// exact test, the association measures and, for two raters classifying the
// same cases, the agreement measures; the boxed table printer; and the
// pair-based statistics (CrosstabStatistics) that other engines share.
//
// The table is built from value pairs: X values are the table's rows, Y
// values its columns (printed the other way round: X across, Y down).
// Categories are found by exact equality (-0.0 is 0.0) and kept in the
// order of first appearance; the sorts only change the row and column
// permutations. At most 5000 categories per axis: pairs beyond them are
// left out and then no statistic is computed (the page says why).
//
// Counts, totals and concordance counts are 64-bit; a table of up to
// 4,194,304 cells is dense, a larger one keeps only its non-empty cells.
#include "chartbook/graph_page.h"
#include "core/vmatrix.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

class OptionSet;

inline constexpr int kMaxTableCategories = 5000;
// Tables of more cells keep only their non-empty cells (4,194,304; tests
// lower it to reach the sparse form with small tables).
extern std::int64_t CrosstabDenseCellLimit;

// Exact-equality look-up of category values (open addressing). Whole
// values 0..8191, the usual codes (5000 categories numbered from 0 or 1
// among them), are found in a plain array instead: a million pairs then
// cost no hashing.
class CategoryIndex
{
public:
    // The position of x, or -1.
    int find(double x) const
    {
        if (x >= 0 && x < double(kDirectValues)) {
            const int i = int(x);
            if (double(i) == x)
                return m_direct.empty() ? -1 : m_direct[std::size_t(i)] - 1;
        }
        return findHashed(x);
    }
    // Appends x as position size(); x must be absent.
    int add(double x);
    int size() const { return int(m_values.size()); }
    double value(int k) const { return m_values[std::size_t(k)]; }

private:
    static constexpr int kDirectValues = 8192;
    static std::uint64_t key(double x);
    int findHashed(double x) const;
    void grow();
    std::vector<double> m_values;
    std::vector<int> m_slots;   // position + 1, 0 empty
    std::vector<int> m_direct;  // position + 1 of the whole value i, 0 none
};

struct ContingencyTable
{
    bool agreement = false;
    CategoryIndex rowIndex;  // X categories (in agreement mode the one shared list)
    CategoryIndex colIndex;  // Y categories
    std::vector<std::int64_t> rowTotals, colTotals;
    std::int64_t N = 0;
    bool pairsLeftOut = false;  // a pair had a 5001st category
    // Multiple responses based on cases: the responding cases of each
    // category (weighted), beside the table.
    std::vector<std::int64_t> rowCaseTotals, colCaseTotals;
    bool hasCaseTotals = false;
    // The order of the rows and columns: position -> category.
    std::vector<int> rowOrder, colOrder;

    int TableRowCount() const { return rowIndex.size(); }
    int TableColCount() const { return agreement ? rowIndex.size() : colIndex.size(); }
    double TableRowValue(int category) const { return rowIndex.value(category); }
    double TableColValue(int category) const
    {
        return agreement ? rowIndex.value(category) : colIndex.value(category);
    }
    // The count of category row r and category column c.
    std::int64_t count(int r, int c) const;
    // The count at position (p, q) of the current order.
    std::int64_t at(int p, int q) const { return count(rowOrder[std::size_t(p)], colOrder[std::size_t(q)]); }
    bool dense() const { return m_dense; }
    // Calls f(row category, column category, count) for every non-empty cell.
    template <typename F>
    void forEachCell(F f) const
    {
        if (m_dense) {
            const int C = TableColCount();
            for (int r = 0; r < TableRowCount(); ++r)
                for (int c = 0; c < C; ++c)
                    if (const std::int64_t n = m_cells[std::size_t(r) * std::size_t(C) + std::size_t(c)])
                        f(r, c, n);
        } else {
            for (const auto &[k, n] : m_sparse)
                f(int(k >> 32), int(k & 0xffffffffu), n);
        }
    }

    // Fills the cells from the counts of the build: `corner` holds the
    // cells of the first kCornerSize rows and columns (row-major,
    // kCornerSize wide), `others` the other non-empty cells by key
    // (row << 32 | column).
    static constexpr int kCornerSize = 64;
    void setCells(const std::vector<std::int64_t> &corner,
                  const std::vector<std::pair<std::uint64_t, std::int64_t>> &others);

private:
    bool m_dense = true;
    std::vector<std::int64_t> m_cells;
    std::unordered_map<std::uint64_t, std::int64_t> m_sparse;
};

// Builds the table of rows 1..count of `cases` (column 1 X, column 2 Y). In
// agreement mode both axes share one list of categories, so the table is
// square and its diagonal holds the agreements.
ContingencyTable BuildContingencyTable(const vmatrix &cases, std::int64_t count, bool agreement);

// Recodes text categories to alphabetical order (once per table): `texts`
// is the category list the reader filled (StringCategoryList); it is
// sorted without case, by the collation of the locale, and the values of
// the text axes become positions in the sorted list.
void SortTextCategories(ContingencyTable &table, QStringList &texts, bool xIsText, bool yIsText);
// Orders rows and columns by value or by total, ascending or descending:
// a selection sort (a later candidate wins only when strictly smaller),
// then a reversal for descending.
void SortContingencyTable(ContingencyTable &table, bool byFrequency, bool descending);

// ---- Statistics of a table ------------------------------------------------------------

struct ConcordanceCounts
{
    std::int64_t P = 0, Q = 0;                // concordant and discordant pairs
    std::int64_t pairsX = 0, pairsY = 0;      // pairs tied on X, on Y
    long double triplesX = 0, triplesY = 0;   // sums of t(t - 1)(t - 2)/3 over tie groups
    std::int64_t untiedX2 = 0, untiedY2 = 0;  // twice the pairs not tied on X, on Y
    std::int64_t N = 0;
    int m = 0;                                // the smaller number of categories
    std::int64_t S() const { return P - Q; }
};
// The counts over the table in its current order.
ConcordanceCounts TableConcordance(const ContingencyTable &table);
// Writes the counts where RankAssocZProb reads them (with CaseCount, which
// the caller sets).
void SetConcordanceGlobals(const ConcordanceCounts &c);

struct ChiSquareFigures
{
    double chiSquare = 0, likelihoodRatio = 0;
    int df = 0;
    double minExpected = 0;
    int smallCells = 0;  // cells with an expected frequency below 5
    int cells = 0;
};
ChiSquareFigures ComputeChiSquare(const ContingencyTable &table);

struct CrosstabResults
{
    double ChiSquare = 0, Phi = 0, CramerV = 0, ContingencyCoef = 0;
    double TauA = 0, TauB = 0, TauC = 0, Gamma = 0;
    double SomersSymmetric = 0, SomersXDependent = 0, SomersYDependent = 0;
    double PearsonR = 0, Rho = 0;
    double tauP = 0;                    // two-tailed p of S, for the three taus
    double pearsonP = 0, rhoP = 0;      // two-tailed
};
// The measures from the chi-square and the concordance counts; a ratio
// whose denominator is not positive is SystemMissingValue, and so is
// every concordance measure when no pair is untied on both (P + Q = 0).
void ComputeTableStatistics(const ChiSquareFigures &chi, const ConcordanceCounts &c, CrosstabResults &out);

struct AgreementMeasures
{
    double percent = 0, kappa = 0, scottPi = 0, nominalFree = 0;
    double krippendorffRBar = 0, krippendorffR = 0, ordinalFree = 0;
    std::int64_t diagonal = 0;
};
// On the square table in ascending value order.
AgreementMeasures ComputeAgreement(const ContingencyTable &table);

// ---- Statistics of value pairs -----------------------------------------------------------

// Left by CrosstabStatistics(9): the line of Y on X.
extern double CrosstabSlope;
extern double CrosstabIntercept;

// A statistic of the pairs of CaseData rows 1..CaseCount (column 1 X,
// column 2 Y):
//   1 tau-a, 2 tau-b, 3 tau-c, 4 Somers' d symmetric, 5 d with X dependent,
//   6 d with Y dependent, 7 gamma: from the concordance counts, which stay
//     in the shared counters for RankAssocZProb; S = 0 gives 0, or
//     SystemMissingValue when no pair is untied on both;
//   8 Spearman's rho (both columns replaced by their ranks), 9 Pearson's r
//     (also the slope and intercept, in ResultValues[0] and Intercept too);
//   10 percent agreement, 11 kappa, 12 Scott's pi, 13 nominal free
//     marginals, 14 Krippendorff's R, 15 r bar, 16 ordinal free marginals:
//     on the square table of both columns' categories in value order.
// SystemMissingValue for another code or a value that cannot be computed.
double CrosstabStatistics(int code);
// The same on any matrix of pairs.
double CrosstabStatistics(vmatrix &cases, std::int64_t count, int code);
// The concordance counts of pairs, by sorting (O(N log N)).
ConcordanceCounts PairConcordance(const vmatrix &cases, std::int64_t count);

// ---- The page ----------------------------------------------------------------------

struct CrosstabInput
{
    const OptionSet *options = nullptr;  // opCrosstab
    bool agreement = false;              // inter-rater table
    bool multipleResponse = false;
    QString xName, yName;                // the page's variables (first members of groups)
    int xField = -1, yField = -1;        // for labels
    QString yCaption;                    // the Y variable's description or name
    bool xIsText = false, yIsText = false;
    QStringList *textCategories = nullptr;  // StringCategoryList of the page
    const vmatrix *cases = nullptr;
    std::int64_t caseCount = 0;
    std::uint8_t xDecimals = 0, yDecimals = 0;
    std::int64_t respondingCases = 0;    // RespondingCaseCount
    // The members of the X and Y groups (field indexes) for the responding
    // cases of each category (multiple responses based on cases).
    std::vector<int> xMembers, yMembers;
    int lineWidth = 90;
    bool stopped = false;                // StopRequested after the page
};

struct CrosstabResult
{
    ContingencyTable table;
    bool agreement = false, multipleResponse = false, onCases = false;
    QString xName, yName;
    int xField = -1, yField = -1;
    std::uint8_t xDecimals = 0, yDecimals = 0;
    std::int64_t respondingCases = 0;
    std::vector<int> printedRowOrder, printedColOrder;
    // The labels of the categories (value labels, or the texts of text
    // categories; empty without one).
    std::vector<QString> rowLabels, colLabels;
    bool printTable = true;
    // Crosstab mode, more than one row and column, no pair left out.
    bool computed = false;
    ChiSquareFigures chi;
    std::optional<double> fisherOne, fisherTwo;
    CrosstabResults stats;
    std::optional<AgreementMeasures> agreementMeasures;
    std::vector<GraphPage> charts;
    const OptionSet *options = nullptr;
    int lineWidth = 90;
    bool stopped = false;
};

// Throws std::logic_error without options.
CrosstabResult RunCrosstab(const CrosstabInput &input);
// The page after its heading, ending with the case-count line.
void PrintCrosstab(const CrosstabResult &result, std::int64_t missingCases, QStringList &lines);
// The boxed table in the printed order.
void PrintContingencyTable(const CrosstabResult &result, QStringList &lines);
// The responding cases of each category: one pass over the analysis table
// that adds each record's weight (records of weight 0 or less add nothing)
// for every member of a group whose value is a category.
void AddResponseCaseTotals(ContingencyTable &table, const std::vector<int> &xMembers,
                           const std::vector<int> &yMembers);
