/*
 * Builds a table of pairwise association coefficients and lays it out as text. RunNparMatrix first
 * loads the needed columns into a ColumnStore in one pass over the table; its figuresOf then
 * expands two columns by weight, runs CrosstabStatistics on them and caches the result per
 * unordered pair. The order inside figuresOf matters, because swappedMeasure and RankAssocZProb
 * work from what the last CrosstabStatistics call left in shared variables. PrintNparMatrix walks
 * the cells in the same block order as the computation, which lets it take the first uncomputed
 * cell as the point of a stop.
 */
#include "stats/more/association_matrix.h"

#include "analysis/analysis_data.h"
#include "analysis/option_set.h"
#include "core/message_table.h"
#include "core/report_columns.h"
#include "core/shared_flags.h"
#include "core/text_format.h"
#include "math/math_library.h"
#include "stats/core/crosstab.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>

namespace {

// The chosen columns of the records that enter some cell: records of
// weight 0 or less enter none, and listwise the records with a missing
// chosen variable enter none either.
struct ColumnStore
{
    // Value k of record r lies at r * columns + k in both values and valid: with 3 columns, the
    // second value of record 2 (counted from 0) is element 7.
    int columns = 0;
    std::vector<double> values;   // record-major
    std::vector<std::uint8_t> valid;
    std::vector<int> weights;
    std::int64_t records() const { return std::int64_t(weights.size()); }
};

// Column k of the store is fields[k]. A stop requested during the loop just ends it early, so the
// caller must test StopRequested as well as the return value before it uses the store.
bool readColumns(const std::vector<int> &fields, bool listwise, ColumnStore &store)
{
    store.columns = int(fields.size());
    return RunGuardedPass([&] {
        std::vector<PassVariable> vars;
        vars.reserve(fields.size());
        for (int f : fields)
            vars.push_back(PreparePassVariable(f));
        const PassWeight weight;
        xbase::Table &table = RequireAnalysisTable();
        StartDataPass();
        DataPassProgress progress;
        std::vector<double> row(fields.size());
        std::vector<std::uint8_t> ok(fields.size());
        std::int64_t entries = 0;
        for (; !table.eof() && !StopRequested; table.next()) {
            bool all = true;
            for (std::size_t k = 0; k < vars.size(); ++k) {
                row[k] = ReadPassValue(table, vars[k]);
                ok[k] = vars[k].isValid(row[k]) ? 1 : 0;
                all = all && ok[k];
            }
            const int w = weight.read(table);
            // Tested before the weight, so a record with a missing value raises MissingCaseCount
            // by one whatever its weight.
            if (listwise && !all) {
                ++MissingCaseCount;
            } else if (w > 0) {
                store.values.insert(store.values.end(), row.begin(), row.end());
                store.valid.insert(store.valid.end(), ok.begin(), ok.end());
                store.weights.push_back(w);
                entries += w;
            }
            progress.tick(entries);
        }
        progress.finish(entries);
    });
}

// The measure of the pair with X and Y swapped, from the concordance
// counts the last call of the pair statistics left: only the asymmetric
// Somers' d changes (its denominator counts the pairs untied on the other
// variable).
double swappedMeasure(int code, double value, std::int64_t n)
{
    if (code != 5 && code != 6)
        return value;
    const std::int64_t S = AssocConcordant - AssocDiscordant;
    if (S == 0)
        return value;  // 0, or missing when no pair is untied on both
    // N * (N - 1) is twice the number of pairs, hence the halving at the end. With n = 4,
    // AssocPairsX = 1 and S = 3, code 5 gives 12 - 2 = 10 and then 3 / 5 = 0.6. Floating point
    // keeps the product from overflowing for a large n.
    const long double N = static_cast<long double>(n);
    const long double untied = code == 5 ? N * (N - 1) - 2 * static_cast<long double>(AssocPairsX)
                                         : N * (N - 1) - 2 * static_cast<long double>(AssocPairsY);
    if (!(untied > 0))
        return SystemMissingValue;
    const long double r = static_cast<long double>(S) / (untied / 2);
    return std::isfinite(double(r)) ? double(r) : SystemMissingValue;
}

// The cached result of one unordered pair of columns. Only the coefficient has two directions; p
// and n are stored once and serve both.
struct PairFigures
{
    double forward = SystemMissingValue;   // the lower column as X
    double backward = SystemMissingValue;  // the higher column as X
    double p = SystemMissingValue;         // one-tailed
    std::int64_t n = 0;
};

// These items take their probability from RankAssocZProb, the others from a correlation formula.
bool concordanceItem(int item)
{
    return item >= 0 && item <= 6;
}

// Items whose probability line and legend are printed.
bool showsProbability(int item)
{
    // Items 3 to 6 have a probability computed too, but it reaches the page only as stars.
    return item == 0 || item == 1 || item == 2 || item == 7 || item == 8;
}

// Each result is three characters wide, which with the 8 of the coefficient fills the 11-character
// column. The bounds are strict, so p = .05 earns no star. The p passed in is already doubled for
// two tails: a one-tailed .03 arrives as .06 and gets none.
QString stars(double p)
{
    if (p == SystemMissingValue)
        return QStringLiteral("   ");
    if (p < .001)
        return QStringLiteral("***");
    if (p < .01)
        return QStringLiteral("** ");
    if (p < .05)
        return QStringLiteral("*  ");
    return QStringLiteral("   ");
}

} // namespace

NparMatrixResult RunNparMatrix(const NparMatrixInput &input)
{
    if (!input.options)
        throw std::logic_error("RunNparMatrix without options");
    const OptionSet &opt = *input.options;
    NparMatrixResult result;
    result.item = std::clamp(opt.item(QStringLiteral("TypeNpar")), 0, 8);
    result.twoTails = opt.checked(QStringLiteral("Test_TwoTail"));
    // Prob_Pvalue wins when both buttons are checked.
    result.display = opt.checked(QStringLiteral("Prob_Pvalue")) ? 0 : opt.checked(QStringLiteral("Prob_Level")) ? 1 : 2;
    result.rowNames = input.rowNames;
    result.colNames = input.colNames;
    result.lineWidth = input.lineWidth;
    const int rows = int(input.rowFields.size()), cols = int(input.colFields.size());
    // Sized before the early returns, so that cell() finds an element even when nothing was
    // computed. It indexes by colNames.size(), so names and fields must be equally many.
    result.cells.resize(std::size_t(rows) * std::size_t(cols));
    if (rows == 0 || cols == 0)
        return result;
    const bool listwise = opt.checked(QStringLiteral("Exclude_ListWise"));

    // The columns to read, each field once.
    std::vector<int> fields;
    // Gives the store column of a field, adding the field on first use. A square matrix of 5
    // variables thus loads 5 columns, not 10.
    const auto columnOf = [&fields](int field) {
        const auto it = std::find(fields.begin(), fields.end(), field);
        if (it != fields.end())
            return int(it - fields.begin());
        fields.push_back(field);
        return int(fields.size()) - 1;
    };
    std::vector<int> rowColumn, colColumn;
    for (int f : input.rowFields)
        rowColumn.push_back(columnOf(f));
    for (int f : input.colFields)
        colColumn.push_back(columnOf(f));
    // The returned indexes are dropped: these columns are loaded so that readColumns can test them
    // for missing values.
    if (listwise)
        for (int f : input.chosenFields)
            columnOf(f);

    ColumnStore store;
    if (!readColumns(fields, listwise, store) || StopRequested) {
        result.stopped = true;
        return result;
    }

    const int code = result.item + 1;
    std::int64_t totalEntries = 0;
    for (int w : store.weights)
        totalEntries += w;
    // Room for the largest case count a cell can have, the sum of the weights, and at least one
    // row when the store is empty. All pairs reuse this matrix, so rows past the current n hold
    // leftovers and n must be passed along with it.
    vmatrix pairs(std::max<std::int64_t>(totalEntries, 1), 2);
    // A std::map does not move its elements on insertion, so the references figuresOf returns stay
    // valid.
    std::map<std::pair<int, int>, PairFigures> computed;
    // figuresOf sets the shared CaseCount to the n of its pair; this value is put back after the
    // loops, also after a stop.
    const std::int64_t keepCaseCount = CaseCount;
    const auto figuresOf = [&](int a, int b) -> const PairFigures & {
        // The lower column is taken as X whichever way round the pair is asked for, so (3, 1) and
        // (1, 3) find the same entry.
        const std::pair<int, int> key(std::min(a, b), std::max(a, b));
        const auto found = computed.find(key);
        if (found != computed.end())
            return found->second;
        std::int64_t n = 0;
        const int C = store.columns;
        for (std::int64_t r = 0; r < store.records(); ++r) {
            const std::size_t at = std::size_t(r) * std::size_t(C);
            // Does the pairwise exclusion. After a listwise read the stored records are complete
            // and none is skipped here.
            if (!store.valid[at + std::size_t(key.first)] || !store.valid[at + std::size_t(key.second)])
                continue;
            const double x = store.values[at + std::size_t(key.first)];
            const double y = store.values[at + std::size_t(key.second)];
            // A weight of 3 enters the same pair three times. Rows are numbered from 1, hence the
            // increment before the call.
            for (int i = 0; i < store.weights[std::size_t(r)]; ++i)
                pairs.SetPair(++n, x, y);
        }
        PairFigures f;
        f.n = n;
        CaseCount = n;
        f.forward = CrosstabStatistics(pairs, n, code);
        // The correlation of a variable with itself (or with a copy) is 1;
        // the product of two rounded roots in its denominator can leave it
        // a few units in the last place short of that.
        if ((code == 8 || code == 9) && f.forward != SystemMissingValue && std::fabs(f.forward) > 1 - 1e-12)
            f.forward = std::copysign(1.0, f.forward);
        f.backward = swappedMeasure(code, f.forward, n);
        // A missing coefficient keeps its missing probability.
        if (f.forward != SystemMissingValue) {
            if (concordanceItem(result.item))
                f.p = RankAssocZProb();
            else if (result.item == 7)
                f.p = CorrelationProbExact(n, f.forward);
            else
                f.p = CorrelationProb(n, f.forward);
        }
        return computed.emplace(key, f).first->second;
    };

    // In the order the page shows them, so that a stop leaves the rows
    // before it complete.
    const int perBlock = std::max(input.lineWidth / 11 - 1, 1);
    DataPassProgress progress(786);
    // A line width of 90 gives 90 / 11 - 1 = 7 columns per block; the one taken off makes room for
    // the row names. Below 22 the formula gives 0 or less, and the floor of 1 keeps the loop
    // advancing.
    for (int first = 0; first < cols && !result.stopped; first += perBlock) {
        const int last = std::min(first + perBlock, cols);
        for (int r = 0; r < rows && !result.stopped; ++r) {
            for (int c = first; c < last; ++c) {
                // The break leaves only the column loop; result.stopped then ends the other two.
                if (StopRequested) {
                    result.stopped = true;
                    break;
                }
                const int a = rowColumn[std::size_t(r)], b = colColumn[std::size_t(c)];
                const PairFigures &f = figuresOf(a, b);
                NparCell &cell = result.cells[std::size_t(r) * std::size_t(cols) + std::size_t(c)];
                cell.computed = true;
                cell.same = input.rowFields[std::size_t(r)] == input.colFields[std::size_t(c)];
                // For row column 3 and matrix column 1 the cached X is column 1, so this cell
                // needs the backward value.
                cell.c = a <= b ? f.forward : f.backward;
                cell.n = f.n;
                cell.p = f.p;
                // Doubles the cell's copy and not the cached figure, which a mirror cell may still
                // read.
                if (cell.p != SystemMissingValue && result.twoTails)
                    cell.p *= 2;
                progress.tick(f.n, 1 + f.n);
            }
        }
    }
    CaseCount = keepCaseCount;
    return result;
}

void PrintNparMatrix(const NparMatrixResult &result, QStringList &lines)
{
    const int rows = int(result.rowNames.size()), cols = int(result.colNames.size());
    // Must stay the same formula as in RunNparMatrix, or the cells left by a stop would not be the
    // last ones in print order.
    const int perBlock = std::max(result.lineWidth / 11 - 1, 1);
    const QString blank11(11, u' ');
    const QString lead(10, u' ');
    // the rows computed before a stop are written
    bool stopped = false;
    // t with an upper tail of .1 at the largest df the quantile takes: the
    // normal 1.2816 to four decimals (an 80 % interval).
    const double t = StudentTQuantile(50000, 0.1);
    for (int first = 0; first < cols && !stopped; first += perBlock) {
        const int last = std::min(first + perBlock, cols);
        QString header = QStringLiteral("\r\n") + lead;
        for (int c = first; c < last; ++c)
            header += PadRightJustify(result.colNames.at(c), 11);
        lines << header << QString();
        for (int r = 0; r < rows && !stopped; ++r) {
            // 13 characters here against 10 on the other lines: the coefficient is 8 wide and its
            // stars follow it, so 13 + 8 and 10 + 11 both end at position 21.
            QString rowLine = PadLeftJustify(result.rowNames.at(r), 13);
            QString countLine = lead, probLine = lead, lowerLine = lead, upperLine = lead;
            for (int c = first; c < last; ++c) {
                const NparCell &cell = result.cell(r, c);
                if (!cell.computed) {
                    stopped = true;  // the row being built is dropped
                    break;
                }
                // A variable against itself prints as a dot only when the coefficient is exactly
                // 1, which is why figuresOf snaps near-1 correlations. A diagonal value below 1,
                // as ties give for tau-a, is printed.
                if ((cell.same && cell.c == 1) || cell.c == SystemMissingValue) {
                    rowLine += QStringLiteral("   .       ");
                    probLine += QStringLiteral("    P= .   ");
                    lowerLine += blank11;
                    upperLine += blank11;
                } else {
                    rowLine += FormatNumberColumn(8, 4, cell.c);
                    // a probability that cannot be computed stays blank
                    probLine += QStringLiteral("    P=")
                                + (cell.p == SystemMissingValue ? QString(5, u' ') : FormatNumberColumn(5, 3, cell.p));
                    if (result.item == 8) {
                        // Fisher's z needs |r| < 1 and more than 3 cases
                        if (std::fabs(cell.c) < 1 && cell.n > 3) {
                            // With r = .5 and 28 cases, w = 1.2816 / 5 = 0.256 and z = 0.549, so
                            // the limits are tanh(0.293) = 0.285 and tanh(0.805) = 0.667.
                            const double w = t / std::sqrt(double(cell.n - 3));
                            const double z = std::atanh(cell.c);
                            lowerLine += QStringLiteral("    [") + FormatNumberColumn(6, 4, std::tanh(z - w));
                            upperLine += QStringLiteral("    ") + FormatNumberColumn(6, 4, std::tanh(z + w))
                                         + QLatin1Char(']');
                        } else {
                            lowerLine += blank11;
                            upperLine += blank11;
                        }
                    }
                    rowLine += result.display == 1 ? stars(cell.p) : QStringLiteral("   ");
                }
                countLine += QStringLiteral("    (") + IntToStrWidth(cell.n, 5) + QLatin1Char(')');
            }
            if (stopped)
                break;
            lines << rowLine;
            // In the other two displays the coefficient lines follow each other without counts or
            // blank lines.
            if (result.display == 0) {
                lines << countLine;
                if (showsProbability(result.item))
                    lines << probLine;
                if (result.item == 8)
                    lines << lowerLine << upperLine;
                lines << QString();
            }
        }
    }
    // The stop message takes the place of the legend, below whatever complete rows were written.
    if (stopped || result.stopped) {
        lines << QString() << GetIntlString(18);
        return;
    }
    const QString tails = GetIntlString(result.twoTails ? 880 : 879);
    if (showsProbability(result.item)) {
        if (result.display == 0)
            lines << GetIntlString(356) + tails + GetIntlString(357);
        else if (result.display == 1)
            lines << QStringLiteral("\r\n") + GetIntlString(358) + tails + GetIntlString(359);
    }
}
