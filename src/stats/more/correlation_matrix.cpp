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

// The sums of the pairs of columns (a, b), a <= b, kept side by side so
// that the pass walks them in order. A block of records is summed as
// plain products of the deviations from the pair's first values in the
// block (no division per case), and each block is then merged into the
// running totals in the difference form: the means move by
// nb (block mean - mean) / (n + nb). A value equal to the shift adds
// exactly nothing, so a variable constant on a pair's cases keeps exactly
// zero deviations, and the first block sets the means exactly.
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
    // One record: value x[c] of column c counting wc[c] times (0 when
    // missing); a pair counts when both of its columns do. Returns the
    // pairs that counted.
    std::int64_t addAll(const double *x, const double *wc)
    {
        std::int64_t entered = 0;
        const std::size_t count = n.size();
        for (std::size_t k = 0; k < count; ++k) {
            const double xa = x[a[k]], xb = x[b[k]];
            const double w = wc[a[k]] * (wc[b[k]] != 0 ? 1.0 : 0.0);
            const bool first = bn[k] == 0 && w != 0;
            shiftA[k] = first ? xa : shiftA[k];
            shiftB[k] = first ? xb : shiftB[k];
            const double dx = xa - shiftA[k], dy = xb - shiftB[k];
            const double wx = w * dx, wy = w * dy;
            bn[k] += w;
            sA[k] += wx;
            sB[k] += wy;
            sAA[k] += wx * dx;
            sBB[k] += wy * dy;
            sAB[k] += wx * dy;
            entered += w != 0;
        }
        return entered;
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
    std::map<std::pair<int, int>, std::size_t> pairIndex;
    PairSums sums;
    std::vector<std::size_t> cellPair(result.cells.size());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int a = rowColumn[std::size_t(r)], b = colColumn[std::size_t(c)];
            const std::pair<int, int> key(std::min(a, b), std::max(a, b));
            auto it = pairIndex.find(key);
            if (it == pairIndex.end()) {
                it = pairIndex.emplace(key, sums.a.size()).first;
                sums.a.push_back(key.first);
                sums.b.push_back(key.second);
            }
            cellPair[std::size_t(r) * std::size_t(cols) + std::size_t(c)] = it->second;
        }
    sums.resize(sums.a.size());
    (void)cellColumns;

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
        std::vector<double> weightOf(fields.size());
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
                    // without branches: a pair with a missing value adds
                    // with weight 0 (its values read as 0, so that nothing
                    // turns into NaN)
                    for (std::size_t k = 0; k < vars.size(); ++k) {
                        weightOf[k] = valid[k] ? times : 0.0;
                        if (!valid[k])
                            x[k] = 0;
                    }
                    const std::int64_t entered = sums.addAll(x.data(), weightOf.data());
                    MissingCaseCount += std::int64_t(pairCount) - entered;
                }
            }
            if (records % kBlockRecords == 0)
                sums.merge();
            if (!input.resampling)
                progress.tick(records, 1 + std::int64_t(pairCount) / 8);
        }
        sums.merge();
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
