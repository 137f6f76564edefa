#include "stats/more/correlation_matrix.h"

#include "analysis/analysis_data.h"
#include "analysis/option_set.h"
#include "core/message_table.h"
#include "core/report_columns.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "core/shell_services.h"
#include "core/text_format.h"
#include "math/math_library.h"
#include "stats/core/resampling_state.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>

namespace {

constexpr int kBlock = 40;

// The sums of the pairs of columns (a, b), a <= b, kept side by side in
// the order of (a, b), so that the pairs of one column a with consecutive
// columns b form runs that are summed as vectors. A block of records is
// summed as plain products of the deviations from the pair's values in its
// first record of the block that has both (no division per case), and each
// block is then merged into the running totals in the difference form: the
// means move by nb (block mean - mean) / (n + nb). A value equal to the
// shift adds exactly nothing, so a variable constant on a pair's cases
// keeps exactly zero deviations, and the first block sets the means
// exactly. Each pair's sums take the block's records one by one in order
// (a record missing one of its values adds exactly nothing), so the totals
// do not depend on how the pairs are grouped or on the vector width.
struct PairSums
{
    std::vector<int> a, b;
    // running totals
    std::vector<double> n, meanA, meanB, ssA, ssB, scp;
    // the block being summed
    std::vector<double> bn, shiftA, shiftB, sA, sB, sAA, sBB, sAB;

    void resize(std::size_t count)
    {
        for (std::vector<double> *v : {&n, &meanA, &meanB, &ssA, &ssB, &scp, &bn, &shiftA, &shiftB, &sA, &sB, &sAA,
                                       &sBB, &sAB})
            v->assign(count, 0);
    }
    // The block into the totals; the block starts again.
    void merge()
    {
        for (std::size_t k = 0; k < n.size(); ++k) {
            const double nb = bn[k];
            if (nb == 0)
                continue;
            const double blockMeanA = shiftA[k] + sA[k] / nb;
            const double blockMeanB = shiftB[k] + sB[k] / nb;
            const double blockSSA = std::max(sAA[k] - sA[k] * sA[k] / nb, 0.0);
            const double blockSSB = std::max(sBB[k] - sB[k] * sB[k] / nb, 0.0);
            const double blockSCP = sAB[k] - sA[k] * sB[k] / nb;
            const double total = n[k] + nb;
            const double dA = blockMeanA - meanA[k], dB = blockMeanB - meanB[k];
            const double f = nb / total;
            meanA[k] += dA * f;
            meanB[k] += dB * f;
            const double g = n[k] * f;
            ssA[k] += blockSSA + dA * dA * g;
            ssB[k] += blockSSB + dB * dB * g;
            scp[k] += blockSCP + dA * dB * g;
            n[k] = total;
            bn[k] = sA[k] = sB[k] = sAA[k] = sBB[k] = sAB[k] = 0;
        }
    }
};

// Records summed before a block is merged.
constexpr int kBlockRecords = 256;
// Pairs summed side by side, and the spare cells after each record's
// values so that the last group of a run may read past its end.
constexpr int kLanes = 4;
constexpr int kRecordPad = kLanes;
// Records whose values are walked at once for every run (they stay in the
// first-level cache).
constexpr int kSubBlock = 32;

// A run: pairs first .. first + count - 1 are (column, runStart + j).
struct PairRun
{
    int column = 0;
    int runStart = 0;
    std::size_t first = 0;
    int count = 0;
};

// The records of one block that entered the pass: their values (0 where
// missing), validity (1 or 0) and case units.
struct BlockRecords
{
    int width = 0;  // columns per record, padding included
    int size = 0;
    std::vector<double> x, valid, times;

    void reset(int columns)
    {
        width = columns + kRecordPad;
        size = 0;
        x.assign(std::size_t(width) * kBlockRecords, 0.0);
        valid.assign(std::size_t(width) * kBlockRecords, 0.0);
        times.assign(kBlockRecords, 0.0);
    }
    const double *xOf(int r) const { return x.data() + std::size_t(r) * std::size_t(width); }
    const double *validOf(int r) const { return valid.data() + std::size_t(r) * std::size_t(width); }
};

typedef double Lanes __attribute__((vector_size(kLanes * sizeof(double)), aligned(sizeof(double))));

// Records from .. to - 1 of the block into the sums of one run, kLanes
// pairs at a time. Each lane is one pair and takes, record by record, the
// same operations as a lone pair would: w = times (a valid) (b valid),
// the deviations from the pair's shifts, and the six sums. Padding lanes
// read spare cells (validity 0) and are not stored.
template <class Run>
[[gnu::always_inline]] inline void sumRun(const Run &run, const BlockRecords &block, int from, int to, PairSums &s)
{
    for (int j = 0; j < run.count; j += kLanes) {
        const std::size_t k = run.first + std::size_t(j);
        const int lanes = std::min(kLanes, run.count - j);
        Lanes shA{}, shB{}, bn{}, sA{}, sB{}, sAA{}, sBB{}, sAB{};
        for (int l = 0; l < lanes; ++l) {
            shA[l] = s.shiftA[k + l];
            shB[l] = s.shiftB[k + l];
            bn[l] = s.bn[k + l];
            sA[l] = s.sA[k + l];
            sB[l] = s.sB[k + l];
            sAA[l] = s.sAA[k + l];
            sBB[l] = s.sBB[k + l];
            sAB[l] = s.sAB[k + l];
        }
        const int bColumn = run.runStart + j;
        for (int r = from; r < to; ++r) {
            const double *x = block.xOf(r);
            const double *v = block.validOf(r);
            Lanes xb, vb;
            __builtin_memcpy(&xb, x + bColumn, sizeof xb);
            __builtin_memcpy(&vb, v + bColumn, sizeof vb);
            const double wa = block.times[std::size_t(r)] * v[run.column];
            const Lanes w = wa * vb;
            const Lanes dx = x[run.column] - shA;
            const Lanes dy = xb - shB;
            const Lanes wx = w * dx, wy = w * dy;
            bn += w;
            sA += wx;
            sB += wy;
            sAA += wx * dx;
            sBB += wy * dy;
            sAB += wx * dy;
        }
        for (int l = 0; l < lanes; ++l) {
            s.bn[k + l] = bn[l];
            s.sA[k + l] = sA[l];
            s.sB[k + l] = sB[l];
            s.sAA[k + l] = sAA[l];
            s.sBB[k + l] = sBB[l];
            s.sAB[k + l] = sAB[l];
        }
    }
}

template <class Run>
void sumBlockPortable(const std::vector<Run> &runs, const BlockRecords &block, int from, int to, PairSums &s)
{
    for (const Run &run : runs)
        sumRun(run, block, from, to, s);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same code for processors with AVX2 (four lanes in one register).
// Only AVX2 is enabled, not FMA: a fused multiply-add would round
// differently from the portable code.
template <class Run>
[[gnu::target("avx2")]] void sumBlockAvx2(const std::vector<Run> &runs, const BlockRecords &block, int from, int to,
                                           PairSums &s)
{
    for (const Run &run : runs)
        sumRun(run, block, from, to, s);
}
#endif

// The block's records into the pair sums, then merged into the totals.
void sumBlock(const std::vector<PairRun> &runs, const BlockRecords &block, PairSums &s)
{
    // each pair's shifts: its values in the first record that has both
    const std::size_t pairs = s.a.size();
    for (std::size_t k = 0; k < pairs; ++k) {
        for (int r = 0; r < block.size; ++r) {
            const double *v = block.validOf(r);
            if (v[s.a[k]] != 0 && v[s.b[k]] != 0) {
                s.shiftA[k] = block.xOf(r)[s.a[k]];
                s.shiftB[k] = block.xOf(r)[s.b[k]];
                break;
            }
        }
    }
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
#endif
    for (int from = 0; from < block.size; from += kSubBlock) {
        const int to = std::min(from + kSubBlock, block.size);
#if defined(__x86_64__) && defined(__GNUC__)
        if (avx2) {
            sumBlockAvx2(runs, block, from, to, s);
            continue;
        }
#endif
        sumBlockPortable(runs, block, from, to, s);
    }
    s.merge();
}

QString stars(double p)
{
    if (p == SystemMissingValue || p > .05)
        return QStringLiteral("   ");
    if (p < .001)
        return QStringLiteral("***");
    if (p < .01)
        return QStringLiteral("** ");
    if (p < .05)
        return QStringLiteral("*  ");
    return QStringLiteral("   ");  // exactly .05
}

} // namespace

CorrelationResult RunCorrelation(const CorrelationInput &input)
{
    if (!input.options)
        throw std::logic_error("RunCorrelation without options");
    const OptionSet &opt = *input.options;
    CorrelationResult result;
    result.square = opt.checked(QStringLiteral("TypeOfMatrix_Square"));
    result.twoTails = opt.checked(QStringLiteral("Test_TwoTails"));
    result.crossProducts = opt.checked(QStringLiteral("CrossProduct"));
    result.confidence = opt.checked(QStringLiteral("Confidence"));
    result.confidenceWidth = int(opt.value(QStringLiteral("ConfidenceWidth")));
    result.display = opt.checked(QStringLiteral("PValue_Pvalue")) ? 0
                     : opt.checked(QStringLiteral("PValue_Level")) ? 1
                                                                   : 2;
    result.rowNames = input.rowNames;
    result.colNames = input.colNames;
    result.rowFields = input.rowFields;
    result.colFields = input.colFields;
    result.lineWidth = input.lineWidth;
    const int rows = int(input.rowFields.size()), cols = int(input.colFields.size());
    result.cells.resize(std::size_t(rows) * std::size_t(cols));
    if (rows == 0 || cols == 0)
        return result;
    const bool pairwise = !opt.checked(QStringLiteral("Exclude_ListWise"));

    // The columns read, each field once; then the pairs the cells need,
    // each unordered pair once.
    std::vector<int> fields;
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
    const int cellColumns = int(fields.size());
    if (!pairwise)
        for (int f : input.chosenFields)
            columnOf(f);
    // each unordered pair once, in the order of (a, b)
    std::map<std::pair<int, int>, std::size_t> pairIndex;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int a = rowColumn[std::size_t(r)], b = colColumn[std::size_t(c)];
            pairIndex.emplace(std::pair<int, int>(std::min(a, b), std::max(a, b)), 0);
        }
    PairSums sums;
    std::vector<PairRun> runs;
    // the pairs of each column, by the other column
    std::vector<std::vector<int>> partners(static_cast<std::size_t>(cellColumns));
    for (auto &[key, index] : pairIndex) {
        index = sums.a.size();
        sums.a.push_back(key.first);
        sums.b.push_back(key.second);
        if (!runs.empty() && runs.back().column == key.first
            && runs.back().runStart + runs.back().count == key.second) {
            ++runs.back().count;
        } else {
            runs.push_back({key.first, key.second, index, 1});
        }
        partners[std::size_t(key.first)].push_back(key.second);
        if (key.second != key.first)
            partners[std::size_t(key.second)].push_back(key.first);
    }
    std::vector<std::size_t> cellPair(result.cells.size());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int a = rowColumn[std::size_t(r)], b = colColumn[std::size_t(c)];
            cellPair[std::size_t(r) * std::size_t(cols) + std::size_t(c)] =
                pairIndex.at(std::pair<int, int>(std::min(a, b), std::max(a, b)));
        }
    sums.resize(sums.a.size());

    const bool ok = RunGuardedPass([&] {
        std::vector<PassVariable> vars;
        for (int f : fields)
            vars.push_back(PreparePassVariable(f));
        const PassWeight weight;
        xbase::Table &table = RequireAnalysisTable();
        StartDataPass();
        DataPassProgress progress(567);
        std::vector<double> x(fields.size());
        std::vector<std::uint8_t> valid(fields.size());
        std::vector<int> invalid;
        BlockRecords block;
        block.reset(cellColumns);
        std::int64_t records = 0, unit = 0;
        const std::size_t pairCount = sums.a.size();
        for (; !table.eof() && !StopRequested; table.next()) {
            bool all = true;
            for (std::size_t k = 0; k < vars.size(); ++k) {
                x[k] = ReadPassValue(table, vars[k]);
                valid[k] = vars[k].isValid(x[k]) ? 1 : 0;
                all = all && valid[k];
            }
            const int w = weight.read(table);
            ++records;
            if (!pairwise && !all) {
                ++MissingCaseCount;
            } else if (w > 0) {
                double times = w;
                if (input.resampling) {
                    times = 0;
                    for (int u = 0; u < w; ++u)
                        times += CaseReplicationCount(++unit);
                } else {
                    unit += w;
                }
                if (times > 0) {
                    // a missing value is kept as 0 with validity 0, so that
                    // its pairs add exactly nothing and nothing turns into NaN
                    const int at = block.size++;
                    double *bx = block.x.data() + std::size_t(at) * std::size_t(block.width);
                    double *bv = block.valid.data() + std::size_t(at) * std::size_t(block.width);
                    block.times[std::size_t(at)] = times;
                    invalid.clear();
                    for (int k = 0; k < cellColumns; ++k) {
                        bx[k] = valid[std::size_t(k)] ? x[std::size_t(k)] : 0.0;
                        bv[k] = valid[std::size_t(k)] ? 1.0 : 0.0;
                        if (!valid[std::size_t(k)])
                            invalid.push_back(k);
                    }
                    // each pair with a missing value counts once, from the
                    // lower of its missing columns
                    std::int64_t missed = 0;
                    for (const int m : invalid)
                        for (const int other : partners[std::size_t(m)])
                            missed += valid[std::size_t(other)] || other >= m;
                    MissingCaseCount += missed;
                }
            }
            if (records % kBlockRecords == 0) {
                sumBlock(runs, block, sums);
                block.size = 0;
            }
            if (!input.resampling)
                progress.tick(records, 1 + std::int64_t(pairCount) / 8);
        }
        sumBlock(runs, block, sums);
        if (!input.resampling)
            progress.finish(records);
        result.caseUnits = unit;
    });
    result.stopped = !ok || StopRequested;

    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const std::size_t at = std::size_t(r) * std::size_t(cols) + std::size_t(c);
            const std::size_t k = cellPair[at];
            CorrelationCell &cell = result.cells[at];
            cell.n = sums.n[k];
            cell.scp = sums.scp[k];
            // the sums of the pair's lower column are those of its x
            const bool rowFirst = rowColumn[std::size_t(r)] == sums.a[k];
            cell.ssx = rowFirst ? sums.ssA[k] : sums.ssB[k];
            cell.ssy = rowFirst ? sums.ssB[k] : sums.ssA[k];
        }
    return result;
}

void PrintCorrelation(const CorrelationResult &result, QStringList &lines)
{
    const int rows = int(result.rowNames.size()), cols = int(result.colNames.size());
    const int perPage = std::max(result.lineWidth / 11 - 1, 1);
    const QString blank11(11, u' ');
    const QString lead(10, u' ');
    const int tails = result.twoTails ? 2 : 1;
    const QString tailsWord = GetIntlString(result.twoTails ? 880 : 879);
    for (int rowStart = 0; rowStart < rows; rowStart += kBlock) {
        const int rowEnd = std::min(rowStart + kBlock, rows);
        for (int colStart = 0; colStart < cols; colStart += kBlock) {
            const int colEnd = std::min(colStart + kBlock, cols);
            if (result.stopped) {
                lines << GetIntlString(18);
                continue;
            }
            if (result.crossProducts) {
                lines << GetIntlString(361);
                for (int r = rowStart; r < rowEnd; ++r)
                    for (int c = colStart; c < colEnd; ++c) {
                        if (result.rowFields[std::size_t(r)] == result.colFields[std::size_t(c)])
                            continue;
                        if (result.square && r > c)
                            continue;
                        const CorrelationCell &cell = result.cell(r, c);
                        const double covariance = cell.n > 1 ? cell.scp / (cell.n - 1) : SystemMissingValue;
                        lines << PadLeftJustify(result.rowNames.at(r), 9) + PadLeftJustify(result.colNames.at(c), 9)
                                     + IntToStrWidth(std::int64_t(cell.n), 9) + FormatNumberColumn(17, 4, cell.scp)
                                     + FormatNumberColumn(17, 4, covariance);
                    }
                lines << QString();
            }
            const int blockCols = colEnd - colStart;
            const int pages = (blockCols - 1) / perPage + 1;
            for (int page = 0; page < pages; ++page) {
                const int first = colStart + page * perPage;
                const int last = std::min(first + perPage, colEnd);
                QString header = lead;
                for (int c = first; c < last; ++c)
                    header += PadRightJustify(result.colNames.at(c), 11);
                lines << header << QString();
                for (int r = rowStart; r < rowEnd; ++r) {
                    QString rowLine = QStringLiteral("  ") + PadLeftJustify(result.rowNames.at(r), 11);
                    QString countLine = lead, probLine = lead, lowerLine = lead, upperLine = QString(11, u' ');
                    for (int c = first; c < last; ++c) {
                        const CorrelationCell &cell = result.cell(r, c);
                        const bool same = result.rowFields[std::size_t(r)] == result.colFields[std::size_t(c)];
                        const QString count = QStringLiteral("    (") + IntToStrWidth(std::int64_t(cell.n), 5)
                                              + QLatin1Char(')');
                        // A variable without variation (or a cell of fewer
                        // than two cases) has no correlation.
                        if (!(cell.ssx > 0 && cell.ssy > 0)) {
                            rowLine += QStringLiteral("     .     ");
                            countLine += count;
                            probLine += QStringLiteral("   P= .    ");
                            lowerLine += blank11;
                            upperLine += blank11;
                            continue;
                        }
                        const double r = std::clamp(cell.scp / std::sqrt(cell.ssx * cell.ssy), -1.0, 1.0);
                        rowLine += FormatNumberColumn(8, 4, r);
                        double p = CorrelationProb(std::int64_t(cell.n), r);
                        if (p != SystemMissingValue)
                            p *= tails;
                        if (result.display == 1)
                            rowLine += same ? QStringLiteral("   ") : stars(p);
                        else
                            rowLine += QStringLiteral("   ");
                        if (result.display == 0) {
                            countLine += count;
                            if (same)
                                probLine += blank11;
                            else
                                probLine += QStringLiteral("    P=")
                                            + (p == SystemMissingValue ? QString(5, u' ') : FormatNumberColumn(5, 3, p));
                        }
                        if (result.confidence) {
                            if (same) {
                                lowerLine += blank11;
                                upperLine += blank11;
                            } else {
                                double lower = SystemMissingValue, upper = SystemMissingValue;
                                CorrelationConfInterval(std::int64_t(cell.n), result.confidenceWidth, r, lower, upper);
                                lowerLine += QStringLiteral("    [") + FormatNumberColumn(6, 4, lower);
                                upperLine += QStringLiteral("    ") + FormatNumberColumn(6, 4, upper) + QLatin1Char(']');
                            }
                        }
                    }
                    lines << rowLine;
                    if (result.display == 0)
                        lines << countLine << probLine;
                    if (result.confidence)
                        lines << lowerLine << upperLine;
                    if (result.display == 0 || result.confidence)
                        lines << QString();
                }
                if (result.display != 0)
                    lines << QString();
                if (result.display == 0)
                    lines << GetIntlString(362) + tailsWord + GetIntlString(364) + QLatin1Char(')');
                else if (result.display == 1)
                    lines << GetIntlString(363) + tailsWord + GetIntlString(364)
                                 + QStringLiteral(" :   * - .05   ** - .01   ***. -.001");
                if (result.confidence)
                    lines << QStringLiteral("[ ") + GetIntlString(365) + IntToStrWidth(result.confidenceWidth, 1)
                                 + GetIntlString(366);
                if (page < pages - 1)
                    lines << MakeRuleLine();
            }
        }
    }
}
