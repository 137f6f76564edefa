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

// The running sums of the pairs of columns (a, b), a <= b, kept side by
// side so that the pass walks them in order.
struct PairSums
{
    std::vector<int> a, b;
    std::vector<double> n, meanA, meanB, ssA, ssB, scp;

    void resize(std::size_t count)
    {
        n.assign(count, 0);
        meanA.assign(count, 0);
        meanB.assign(count, 0);
        ssA.assign(count, 0);
        ssB.assign(count, 0);
        scp.assign(count, 0);
    }
    // One case entered w times: the mean moves by w (x - mean) / (n + w),
    // the sums grow by w dx (x - new mean). The first case sets the mean
    // to x exactly (w / w is 1), and a value equal to the mean adds
    // exactly nothing.
    void add(std::size_t k, double x, double y, double w)
    {
        const double total = n[k] + w;
        const double f = w / total;
        const double dx = x - meanA[k];
        const double dy = y - meanB[k];
        meanA[k] += dx * f;
        meanB[k] += dy * f;
        const double ry = y - meanB[k];
        ssA[k] += w * dx * (x - meanA[k]);
        ssB[k] += w * dy * ry;
        scp[k] += w * dx * ry;
        n[k] = total;
    }
};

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
                    for (std::size_t k = 0; k < pairCount; ++k) {
                        const int a = sums.a[k], b = sums.b[k];
                        if (valid[std::size_t(a)] && valid[std::size_t(b)])
                            sums.add(k, x[std::size_t(a)], x[std::size_t(b)], times);
                        else
                            ++MissingCaseCount;
                    }
                }
            }
            if (!input.resampling)
                progress.tick(records, 1 + std::int64_t(pairCount) / 8);
        }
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
