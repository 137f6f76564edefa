#include "stats/core/descriptives.h"

#include "app/analysis_data.h"
#include "app/case_matrix.h"
#include "app/message_table.h"
#include "app/shared_flags.h"
#include "notebook/chooser_model.h"
#include "notebook/run_protocol.h"
#include "platform/xbase/table.h"
#include "stats/core/data_readers.h"
#include "stats/core/report_columns.h"
#include "stats/core/shared_state.h"

#include <algorithm>
#include <cmath>
#include <vector>

double SampleSkewness = 0.0;
double SampleKurtosis = 0.0;
double SampleMode = 0.0;
bool SeveralModes = false;
double PairMeanX = 0.0;
double PairMeanY = 0.0;
double PairSxx = 0.0;
double PairSyy = 0.0;
double PairSxy = 0.0;

namespace {

enum SummaryColumn { colN = 1, colMean = 3, colDeviations = 4, colSum = 5, colMin = 7, colMax = 8 };

vmatrix &caseMatrix()
{
    if (!CaseData)
        throw std::logic_error("The case matrix does not exist");
    return *CaseData;
}

// VarSummary with at least `rows` rows of 8 columns (an engine may run
// outside an analysis run, where there is none).
vmatrix &summaryRows(int rows)
{
    if (!VarSummary || VarSummary->RowCount() < rows || VarSummary->Cols() < 8)
        NewMatrix(VarSummary, std::max(rows, 3), 8, 0.0);
    return *VarSummary;
}

QString fnc(int width, int decimals, double x)
{
    return FormatNumberColumn(width, decimals, x);
}

} // namespace

void ComputeRangeStats(std::int64_t First, std::int64_t Last, int Col)
{
    const vmatrix &m = caseMatrix();
    vmatrix &s = summaryRows(1);
    RunningStats r;
    for (std::int64_t i = First; i <= Last; ++i)
        r.add(m.GetValue(i, Col));
    r.store(s, 1);
    s.SetValue(1, 2, 0.0);
    if (r.deviations != 0)
        s.SetValue(1, colDeviations, r.deviations / (r.n - 1));
}

void ComputeShapeStatistics(std::int64_t First, std::int64_t Last, int Col)
{
    ComputeRangeStats(First, Last, Col);
    vmatrix &m = caseMatrix();
    const vmatrix &s = *VarSummary;
    const std::int64_t n = Last - First + 1;
    SeveralModes = false;
    if (n < 1) {
        SampleSkewness = SampleKurtosis = SampleMode = SystemMissingValue;
        return;
    }
    const double mean = s.GetValue(1, colMean);
    const double variance = s.GetValue(1, colDeviations);

    long double m3 = 0;
    long double m4 = 0;
    for (std::int64_t i = First; i <= Last; ++i) {
        const long double d = static_cast<long double>(m.GetValue(i, Col)) - mean;
        const long double d2 = d * d;
        m3 += d2 * d;
        m4 += d2 * d2;
    }
    const double nd = double(n);
    const double sigma2 = variance * (nd - 1) / nd;
    SampleSkewness = 0;
    SampleKurtosis = 0;
    if (sigma2 != 0) {
        const double sd = std::sqrt(variance);
        const double skewness =
            n >= 3 ? double(nd * m3 / ((nd - 1) * (nd - 2) * sd * sd * sd)) : SystemMissingValue;
        const double kurtosis = double(m4 / nd) / (sigma2 * sigma2) - 3;
        // an arithmetic fault spoils both
        if (std::isfinite(skewness) && std::isfinite(kurtosis)) {
            SampleSkewness = skewness;
            SampleKurtosis = kurtosis;
        } else {
            SampleSkewness = SampleKurtosis = SystemMissingValue;
        }
    }

    // The mode: the longest run of equal values, the lowest of several.
    m.SortRows(First, Last, SortDirection::Ascending, Col);
    std::int64_t longest = 0;
    SampleMode = SystemMissingValue;
    for (std::int64_t i = First; i <= Last;) {
        const double v = m.GetValue(i, Col);
        std::int64_t j = i;
        while (j < Last && m.GetValue(j + 1, Col) == v)
            ++j;
        const std::int64_t run = j - i + 1;
        if (run > longest) {
            longest = run;
            SampleMode = v;
            SeveralModes = false;
        } else if (run == longest) {
            SeveralModes = true;
        }
        i = j + 1;
    }
    if (longest <= 1) {
        SampleMode = SystemMissingValue;
        SeveralModes = false;
    }
}

double ColumnMedian(std::int64_t First, std::int64_t Last, int Col)
{
    vmatrix &m = caseMatrix();
    const std::int64_t n = Last - First + 1;
    if (n < 1)
        return SystemMissingValue;
    m.SortRows(First, Last, SortDirection::Ascending, Col);
    const std::int64_t b = First + n / 2;
    return n % 2 == 1 ? m.GetValue(b, Col) : (m.GetValue(b - 1, Col) + m.GetValue(b, Col)) / 2;
}

void PrintDescriptiveStatistics(std::int64_t First, std::int64_t Last, int Col)
{
    const int d = std::max<int>(XDecimals, 3);
    ComputeShapeStatistics(First, Last, Col);
    const double median = ColumnMedian(First, Last, Col);
    const vmatrix &s = *VarSummary;
    const double N = s.GetValue(1, colN);
    const double mean = s.GetValue(1, colMean);
    const double variance = s.GetValue(1, colDeviations);
    const double sd = std::sqrt(variance);
    const double minimum = s.GetValue(1, colMin);
    const double maximum = s.GetValue(1, colMax);
    const double n = double(Last - First + 1);

    QString variance75 = GetIntlString(75);
    if (SeveralModes)
        variance75 = u'*' + variance75.mid(1);
    PageLines << GetIntlString(70) + fnc(12, d, mean) + GetIntlString(71) + fnc(11, d, sd / std::sqrt(n))
                     + GetIntlString(76) + fnc(11, d, SampleKurtosis);
    PageLines << GetIntlString(72) + fnc(12, d, median) + GetIntlString(74) + fnc(12, d, sd) + GetIntlString(77)
                     + fnc(9, d, std::sqrt(24 / N));
    PageLines << GetIntlString(73) + fnc(15, d, SampleMode) + variance75 + fnc(11, d, variance) + GetIntlString(78)
                     + fnc(10, d, SampleSkewness);
    PageLines << GetIntlString(81) + fnc(12, d, minimum) + GetIntlString(83) + fnc(14, d, s.GetValue(1, colSum))
                     + GetIntlString(79) + fnc(9, d, std::sqrt(6 / N));
    PageLines << GetIntlString(82) + fnc(12, d, maximum) + GetIntlString(80) + fnc(12, d, maximum - minimum)
                     + GetIntlString(84) + fnc(13, d, N);
    if (SeveralModes)
        PageLines << QStringLiteral("\r\n") + GetIntlString(1030);
}

QString FormatSummaryRow(int Row, int Decimals)
{
    vmatrix &s = summaryRows(Row);
    const double n = s.GetValue(Row, colN);
    if (n <= 0)
        return GetIntlString(23);
    const double deviations = s.GetValue(Row, colDeviations);
    if (deviations != 0)
        s.SetValue(Row, colDeviations, deviations / (n - 1));
    return fnc(11, Decimals, s.GetValue(Row, colMean)) + fnc(11, Decimals, std::sqrt(s.GetValue(Row, colDeviations)))
           + fnc(10, Decimals, s.GetValue(Row, colMin)) + fnc(10, Decimals, s.GetValue(Row, colMax))
           + fnc(12, Decimals, s.GetValue(Row, colSum)) + fnc(7, 0, n);
}

void RunDescriptives()
{
    ChooserModel &chooser = TheChooser();
    if (chooser.PosListXY.count() != NbVarXY())
        ResolveChosenPositions();
    const QStringList names = chooser.IndepList + chooser.DepList;
    const int count = int(names.size());
    NewMatrix(VarSummary, count, 8, 0.0);

    // The numeric variables, resolved once (rows[i] is the summary row of
    // variables[i]); the others print as text.
    std::vector<PassVariable> variables;
    std::vector<int> rows;
    std::vector<int> fields(std::size_t(std::max(count, 0)), -1);

    const bool ok = RunGuardedPass([&] {
        DataPassProgress progress;
        for (int k = 1; k <= count; ++k) {
            const int field = chooser.PosListXY[k];
            if (field < 0)
                throw AnalysisError(GetIntlString(744) + QStringLiteral(": ") + names.at(k - 1));
            fields[std::size_t(k - 1)] = field;
            if (IsNumericVar(field)) {
                variables.push_back(PreparePassVariable(field));
                rows.push_back(k);
            }
        }
        const std::size_t n = variables.size();
        std::vector<RunningStats> stats(n);
        const PassWeight weight;
        xbase::Table &table = RequireAnalysisTable();
        StartDataPass();
        std::int64_t records = 0;
        for (; !table.eof() && !StopRequested; table.next()) {
            ++records;
            const int w = weight.read(table);
            if (w > 0) {
                // a record of weight w counts as w equal values at once
                for (std::size_t i = 0; i < n; ++i) {
                    const double x = ReadPassValue(table, variables[i]);
                    if (variables[i].isValid(x))
                        stats[i].add(x, w);
                    else
                        CountMissing(variables[i].classify(x), w);
                }
            }
            progress.tick(records);
        }
        progress.finish(records);
        for (std::size_t i = 0; i < n; ++i)
            stats[i].store(*VarSummary, rows[i]);
    });
    if (!ok || StopRequested)
        return;

    const int width = OutputLineWidth();
    PageLines << GetIntlString(51);
    for (int k = 1; k <= count; ++k) {
        const int field = fields[std::size_t(k - 1)];
        QString line = PadLeftJustify(names.at(k - 1), 10);
        line += IsNumericVar(field) ? FormatSummaryRow(k, 2) : GetIntlString(52);
        line += IndentedVarDescription(2, field);
        if (line.size() > width)
            line.truncate(width);
        PageLines << line;
    }
}

void PrintPercentiles(int Parts)
{
    static const QString gap(8, u' ');
    const QString heading = GetIntlString(85);
    PageLines << QString();
    QString line = heading + gap + heading + gap + heading + QStringLiteral("\r\n");
    if (Parts < 1)
        Parts = 1;
    const std::int64_t n = CaseCount;
    const vmatrix *m = CaseData.get();
    int onLine = 0;
    for (int c = 1; c <= Parts - 1; ++c) {
        const double share = 100.0 / Parts;
        const double percent = c * share;
        const double h = c * share * double(n + 1) / 100.0;
        const double mt = std::trunc(h);
        QString value;
        if (!m || mt < 1 || mt + 1 > double(n)) {
            value = QStringLiteral("       .    ");
        } else {
            const std::int64_t at = std::int64_t(mt);
            const double low = m->GetValue(at, 1);
            value = fnc(12, XDecimals, low + (h - mt) * (m->GetValue(at + 1, 1) - low));
        }
        if (onLine > 0)
            line += gap;
        line += fnc(7, 2, percent) + value;
        if (++onLine == 3) {
            PageLines << line;
            line.clear();
            onLine = 0;
        }
    }
    if (!line.isEmpty())
        PageLines << line;
}

double RunningPairCorrelation()
{
    const vmatrix &m = caseMatrix();
    double mx = 0, my = 0, sxx = 0, syy = 0, sxy = 0;
    for (std::int64_t i = 1; i <= CaseCount; ++i) {
        double x = 0, y = 0;
        m.GetPair(i, x, y);
        const double k = double(i - 1);
        const double di = double(i);
        const double dx = x - mx;
        const double dy = y - my;
        // moving the means by the difference keeps a constant column exact
        mx += dx / di;
        my += dy / di;
        sxx += k * dx * dx / di;
        syy += k * dy * dy / di;
        sxy += k * dx * dy / di;
    }
    PairMeanX = mx;
    PairMeanY = my;
    PairSxx = sxx;
    PairSyy = syy;
    PairSxy = sxy;
    if (!(sxx > 0 && syy > 0))
        return SystemMissingValue;
    const double b = sxy / sxx;
    ResultValues[0] = b;
    Intercept = my - b * mx;
    return sxy / (std::sqrt(sxx) * std::sqrt(syy));
}
