#include "stats/core/ttest.h"

#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "core/message_table.h"
#include "core/text_format.h"
#include "data/value_label_text.h"
#include "chartbook/chart_book.h"
#include "analysis/apply_script_options.h"
#include "analysis/chooser_model.h"
#include "analysis/page_buffer.h"
#include "analysis/data_readers.h"
#include "stats/core/descriptives.h"
#include "math/math_library.h"
#include "core/report_columns.h"
#include "core/shared_state.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

double PooledT = 0.0;
double WelchDf = 0.0;

namespace {

constexpr int kTtestType = 4;

double summary(int row, int col)
{
    return VarSummary->GetValue(row, col);
}

bool isMissing(double x)
{
    return x == SystemMissingValue;
}

// A probability times the number of tails; blank stays blank.
double tailed(int tails, double p)
{
    return isMissing(p) ? p : tails * p;
}

// Cohen's d of a correlation; blank for a blank or a bound of +-1, where it
// is infinite.
double cohenD(double r)
{
    if (isMissing(r) || !(std::fabs(r) < 1))
        return SystemMissingValue;
    return 2 * r / std::sqrt(1 - r * r);
}

double signedLike(double value, bool negative)
{
    return negative ? -value : value;
}

// r from a t and its degrees of freedom, with t's sign.
double effectR(double t, double df)
{
    return signedLike(std::sqrt(t * t / (t * t + df)), t < 0);
}

// The X and Y variable of the page: names from the chooser's lists, field
// indexes from its position lists (-1 when not chosen).
struct PagePair
{
    QString xName, yName;
    int xIndex = -1;
};

PagePair currentPair()
{
    const ChooserModel &c = TheChooser();
    PagePair p;
    p.xName = c.IndepList.value(CurrentXIndex - 1);
    p.yName = c.DepList.value(CurrentYIndex - 1);
    if (CurrentXIndex >= 1 && CurrentXIndex <= c.PosListX.count())
        p.xIndex = c.PosListX[CurrentXIndex];
    return p;
}

double groupValue(const QString &text)
{
    double value = 0;
    if (!ReadDecimal(QStringView(text).trimmed(), value))
        throw AnalysisError(GetIntlString(798) + text);
    return value;
}

// n, mean, standard deviation and standard error of VarSummary row k + 1.
QString GroupStatsColumns(int k, int decimals)
{
    const int row = k + 1;
    const double n = summary(row, colN);
    if (!(n > 0))
        return {};
    const double sd = std::sqrt(summary(row, colVariance));
    return FormatNumberColumn(7, 0, n) + FormatNumberColumn(13, decimals, summary(row, colMean))
           + FormatNumberColumn(11, decimals, sd) + FormatNumberColumn(10, decimals, sd / std::sqrt(n));
}

void PrintEffectSizes(const QString &prefix, double r, double lower, double upper)
{
    const QString to = GetIntlString(210);
    PageLines << prefix + QStringLiteral("     r =") + FormatNumberColumn(7, 4, r) + QStringLiteral("         [")
                     + FormatNumberColumn(7, 4, lower) + to + FormatNumberColumn(7, 4, upper) + u']';
    if (std::fabs(r) < 1)
        PageLines << QString(prefix.size() + 5, u' ') + QStringLiteral("d =") + FormatNumberColumn(7, 4, cohenD(r))
                         + QStringLiteral("         [") + FormatNumberColumn(7, 4, cohenD(lower)) + to
                         + FormatNumberColumn(7, 4, cohenD(upper)) + u']';
}

void effectSizeLines(const QString &prefix, double r, double level)
{
    double lower = SystemMissingValue, upper = SystemMissingValue;
    CorrelationConfInterval(CaseCount, level, r, lower, upper);
    PrintEffectSizes(prefix, r, lower, upper);
}

struct Groups
{
    bool independent = false;
    double first = 0, second = 0;
    QString firstLabel, secondLabel;  // bar and series titles
};

void AddErrorBarPage(bool withBarChart, const OptionSet &opt, const PagePair &pair, const Groups &groups)
{
    GraphPage &page = TheChartBook().TempGPage;
    const bool linked = opt.checked(QStringLiteral("LinkBars"));
    const int errorKind = opt.item(QStringLiteral("BarchartType"));
    const double level = opt.value(QStringLiteral("ConfidenceWidth"));
    page.Option2 = linked ? 1 : 0;
    double axisMin = 0, axisMax = 0;
    if (withBarChart) {
        page.Option1 = opt.checked(QStringLiteral("UpperBar")) ? 0 : 1;
        page.GraphType = 9;
        page.GType = 2;
    } else {
        page.GraphType = 10;
        page.GType = linked ? 1 : 4;
        axisMin = summary(2, colMean);
    }
    page.GnbY = 2;
    page.GNbX = 1;
    page.StatNbX = 2;
    page.StatNbY = 1;
    page.DataNbY = 2;
    page.DataNbX = 1;
    NewMatrix(page.Gdata, 2, 1, 0.0);
    NewMatrix(page.GStat, 2, 1, 0.0);

    QString title;
    switch (errorKind) {
    case 1: title = GetIntlString(775) + pair.yName; break;
    case 2: title = GetIntlString(776) + pair.yName; break;
    case 3: title = GetIntlString(777) + QString::number(level) + GetIntlString(778) + pair.yName; break;
    default: title = GetIntlString(420) + pair.yName; break;
    }
    page.GLabels = {QString(), QString(), title, pair.xName, groups.firstLabel, groups.secondLabel};

    for (int k = 1; k <= 2; ++k) {
        const double m = summary(k + 1, colMean);
        const double n = summary(k + 1, colN);
        const double s = std::sqrt(summary(k + 1, colVariance));
        double e = 0;
        if (errorKind == 1)
            e = s;
        else if (errorKind == 2)
            e = s / std::sqrt(n);
        else if (errorKind == 3 && n >= 2)
            e = StudentTQuantile(std::int64_t(n) - 1, 1 - (1 - level / 100) / 2) * s / std::sqrt(n);
        page.Gdata->SetValue(k, 1, m);
        page.GStat->SetValue(k, 1, e);
        axisMin = std::min(axisMin, m - e);
        axisMax = std::max(axisMax, m + e);
    }
    axisMin *= axisMin < 0 ? 1.05 : 0.95;
    axisMax *= 1.05;
    NiceAxisRange(axisMin, axisMax, 10);
    page.GYmin = axisMin;
    page.GYmax = axisMax;
    page.GYgap = AxisGap(axisMin, axisMax);
    TheChartBook().AddGpage();
}

void AddDualHistogramPage(const OptionSet &opt, const PagePair &pair, const Groups &groups)
{
    GraphPage &page = TheChartBook().TempGPage;
    const int bars = int(opt.value(QStringLiteral("NbHisto")));
    page.GType = 2;
    page.GNbX = 1;
    page.GnbY = bars;
    page.GraphType = opt.checked(QStringLiteral("Orientation_Horizontal")) ? 21 : 8;
    page.Option2 = opt.checked(QStringLiteral("NormalCurve")) ? 1 : 0;
    page.GYmin = page.GYmax = 0;
    double low = std::min(summary(2, colMin), summary(3, colMin));
    double high = std::max(summary(2, colMax), summary(3, colMax));
    NiceAxisRange(low, high, bars);
    page.GXmin = low;
    page.GXMax = high;
    page.GXGap = (high - low) / bars;

    page.StatNbX = 2;
    page.StatNbY = 5;
    NewMatrix(page.GStat, 2, 5, 0.0);
    for (int row = 1; row <= 2; ++row) {
        const int from = row + 1;
        page.GStat->SetValue(row, 1, summary(from, colMean));
        page.GStat->SetValue(row, 2, summary(from, colVariance));
        page.GStat->SetValue(row, 3, summary(from, colN));
        page.GStat->SetValue(row, 4, summary(from, colMin));
        page.GStat->SetValue(row, 5, summary(from, colMax));
    }

    page.DataNbX = 1;
    const vmatrix &cases = *CaseData;
    if (groups.independent) {
        page.Option3 = 1;
        page.DataNbY = std::int32_t(CaseCount);
        NewMatrix(page.Gdata, CaseCount, 1, 0.0);
        std::int64_t row = 0;
        for (const double group : {groups.first, groups.second})
            for (std::int64_t i = 1; i <= CaseCount; ++i)
                if (cases.GetValue(i, 1) == group)
                    page.Gdata->SetValue(++row, 1, cases.GetValue(i, 2));
        page.GLabels = {GetIntlString(147), pair.xName,
                        GetIntlString(782) + pair.yName + GetIntlString(783) + pair.xName, QString(),
                        groups.firstLabel, groups.secondLabel};
    } else {
        page.Option3 = 0;
        page.DataNbY = std::int32_t(2 * CaseCount);
        NewMatrix(page.Gdata, 2 * CaseCount, 1, 0.0);
        for (std::int64_t i = 1; i <= CaseCount; ++i) {
            page.Gdata->SetValue(i, 1, cases.GetValue(i, 2));
            page.Gdata->SetValue(CaseCount + i, 1, cases.GetValue(i, 1));
        }
        page.GLabels = {GetIntlString(147), QString(),
                        GetIntlString(782) + pair.xName + GetIntlString(784) + pair.yName, QString(), pair.yName,
                        pair.xName};
    }
    TheChartBook().AddGpage();
}

void independentReport(int tails, double level, double t, const PagePair &pair, const Groups &groups)
{
    PageLines << GetIntlString(438) << GetIntlString(439);
    for (int k = 1; k <= 2; ++k) {
        const double value = k == 1 ? groups.first : groups.second;
        PageLines << PadLeftJustify(u' ' + pair.xName + QStringLiteral(" = ") + FormatValueOrLabel(pair.xIndex, value),
                                    24)
                         + GroupStatsColumns(k, YDecimals);
    }
    const double n1 = summary(2, colN), n2 = summary(3, colN);
    PageLines << GetIntlString(440)
                     + FormatNumberColumn(11, YDecimals, summary(2, colMean) - summary(3, colMean)).trimmed();
    const double f = LeveneF(groups.first, groups.second);
    const double fProb = isMissing(f) ? SystemMissingValue : FProb(f, 1, n1 + n2 - 2);
    PageLines << GetIntlString(442) + FormatNumberColumn(8, 3, f).trimmed() + QStringLiteral("   P = ")
                     + FormatNumberColumn(8, 3, fProb).trimmed();
    PageLines << GetIntlString(443);
    PageLines << GetIntlString(444) + GetIntlString(tails == 1 ? 963 : 964);
    const double pooledDf = n1 + n2 - 2;
    PageLines << GetIntlString(446) + FormatNumberColumn(10, 2, PooledT) + FormatNumberColumn(9, 0, pooledDf)
                     + FormatNumberColumn(13, 3, tailed(tails, StudentTProb(PooledT, pooledDf)));
    const double welchT = signedLike(t, PooledT < 0);
    PageLines << GetIntlString(447) + FormatNumberColumn(10, 2, welchT) + FormatNumberColumn(12, 2, WelchDf)
                     + FormatNumberColumn(10, 3, tailed(tails, StudentTProb(welchT, WelchDf)));
    PageLines << GetIntlString(448);
    PageLines << GetIntlString(449) + GetIntlString(450) + FormatNumberColumn(3, 1, level) + GetIntlString(209);
    effectSizeLines(GetIntlString(453), effectR(PooledT, pooledDf), level);
    PageLines << QString();
    effectSizeLines(GetIntlString(447), effectR(welchT, WelchDf), level);
}

void pairedReport(int tails, double level, double t, const PagePair &pair)
{
    PageLines << GetIntlString(454) << GetIntlString(455);
    const double r = RunningPairCorrelation();
    const std::uint8_t decimals = std::min(XDecimals, YDecimals);
    XDecimals = YDecimals = decimals;
    PageLines << QString(6, u' ') + PadLeftJustify(pair.xName, 11) + GroupStatsColumns(1, XDecimals);
    PageLines << QString(6, u' ') + PadLeftJustify(pair.yName, 11) + GroupStatsColumns(2, YDecimals);
    PageLines << QStringLiteral("\r\n");
    PageLines << GetIntlString(tails == 1 ? 965 : 966) << GetIntlString(tails == 1 ? 967 : 968) << GetIntlString(461);
    const std::int64_t n = CaseCount;
    const double sd = std::sqrt(summary(1, colVariance));
    PageLines << FormatNumberColumn(10, 4, summary(1, colMean)) + FormatNumberColumn(10, 4, sd)
                     + FormatNumberColumn(10, 4, sd / std::sqrt(double(n))) + QStringLiteral("   |")
                     + FormatNumberColumn(6, 3, r) + FormatNumberColumn(8, 3, tailed(tails, CorrelationProb(n, r)))
                     + QStringLiteral(" |") + FormatNumberColumn(8, 2, t) + IntToStrWidth(n - 1, 8)
                     + FormatNumberColumn(10, 3, tailed(tails, StudentTProb(t, double(n - 1))));
    PageLines << GetIntlString(448);
    PageLines << GetIntlString(451) + GetIntlString(452) + FormatNumberColumn(3, 1, level) + GetIntlString(209);
    // t is already negative when the mean of Y exceeds the mean of X
    effectSizeLines(QString(7, u' '), effectR(t, double(n - 1)), level);
}

} // namespace

double TTestStatistic(std::uint8_t mode, double firstGroup, double secondGroup)
{
    if (!VarSummary || VarSummary->RowCount() < 3 || VarSummary->Cols() < kSummaryColumns)
        NewMatrix(VarSummary, 3, kSummaryColumns, 0.0);
    VarSummary->Fill(0.0);
    const bool independent = mode == 1;
    RunningStats rows[3];
    if (CaseData) {
        const vmatrix &cases = *CaseData;
        for (std::int64_t i = 1; i <= CaseCount; ++i) {
            const double x = cases.GetValue(i, 1);
            const double y = cases.GetValue(i, 2);
            if (independent) {
                if (x == firstGroup) {
                    rows[0].add(y);
                    rows[1].add(y);
                } else if (x == secondGroup) {
                    rows[0].add(y);
                    rows[2].add(y);
                }
            } else {
                rows[1].add(x);
                rows[2].add(y);
                rows[0].add(x - y);
            }
        }
    }
    for (int k = 0; k < 3; ++k)
        rows[k].store(*VarSummary, k + 1);
    if (rows[1].deviations * rows[2].deviations == 0)
        return SystemMissingValue;
    for (int row = 1; row <= 3; ++row)
        DeviationsToVariance(*VarSummary, row);
    if (independent) {
        const double n1 = summary(2, colN), m1 = summary(2, colMean), v1 = summary(2, colVariance);
        const double n2 = summary(3, colN), m2 = summary(3, colMean), v2 = summary(3, colVariance);
        const double e1 = v1 / n1, e2 = v2 / n2;
        const double pooled = ((n1 - 1) * v1 + (n2 - 1) * v2) / (n1 + n2 - 2);
        PooledT = (m1 - m2) / std::sqrt(pooled / n1 + pooled / n2);
        WelchDf = (e1 + e2) * (e1 + e2) / (e1 * e1 / (n1 - 1) + e2 * e2 / (n2 - 1));
        return std::fabs(m1 - m2) / std::sqrt(e1 + e2);
    }
    // n times the differences' sum of squared deviations equals nQ - S^2
    // without the cancellation of the raw sums; it is exactly 0 when every
    // difference is the same.
    const double n = double(CaseCount);
    const double g = n * rows[0].deviations;
    if (g == 0)
        return SystemMissingValue;
    const double t = std::fabs(rows[0].sum) / std::sqrt(std::fabs(g) / (n - 1));
    return signedLike(t, summary(3, colMean) > summary(2, colMean));
}

double TTestStatistic(std::uint8_t mode, const QString &firstGroup, const QString &secondGroup)
{
    return TTestStatistic(mode, ParseNumberOrMissing(firstGroup.trimmed()),
                          ParseNumberOrMissing(secondGroup.trimmed()));
}

double LeveneF(double firstGroup, double secondGroup)
{
    if (!CaseData || !VarSummary)
        return SystemMissingValue;
    const double m1 = summary(2, colMean), m2 = summary(3, colMean);
    RunningStats a1, a2;
    const vmatrix &cases = *CaseData;
    for (std::int64_t i = 1; i <= CaseCount; ++i) {
        const double x = cases.GetValue(i, 1);
        const double y = cases.GetValue(i, 2);
        if (x == firstGroup)
            a1.add(std::fabs(y - m1));
        else if (x == secondGroup)
            a2.add(std::fabs(y - m2));
    }
    const double n1 = a1.n, n2 = a2.n;
    // w pools the within-group variances of the absolute deviations
    const double w = (a1.deviations + a2.deviations) / ((n1 - 1) + (n2 - 1));
    if (!(w > 0) || !std::isfinite(w))
        return SystemMissingValue;
    const double z = (a1.mean - a2.mean) / std::sqrt(w / n1 + w / n2);
    return z * z;
}

void RunTTest()
{
    const OptionSet *options = AnalysisOptions(kTtestType);
    if (!options)
        throw std::logic_error("RunTTest needs the t-test options");
    const OptionSet &opt = *options;
    const PagePair pair = currentPair();
    Groups groups;
    groups.independent = opt.item(QStringLiteral("Design")) == 1;
    if (groups.independent) {
        groups.first = groupValue(opt.text(QStringLiteral("Value1")));
        groups.second = groupValue(opt.text(QStringLiteral("Value2")));
        groups.firstLabel = FormatValueOrLabel(pair.xIndex, groups.first);
        groups.secondLabel = FormatValueOrLabel(pair.xIndex, groups.second);
        KeepTwoGroupCases(groups.first, groups.second);
    } else {
        groups.firstLabel = pair.xName;
        groups.secondLabel = pair.yName;
    }
    const int tails = opt.checked(QStringLiteral("Test_OneTail")) ? 1 : 2;
    XDecimals = std::max<std::uint8_t>(XDecimals, 3);
    YDecimals = std::max<std::uint8_t>(YDecimals, 3);

    const double t = TTestStatistic(groups.independent ? 1 : 0, groups.first, groups.second);
    if (isMissing(t)) {
        int notice = 19;
        if (groups.independent)
            notice = summary(2, colN) == 0 || summary(3, colN) == 0 ? 437 : 441;
        PageLines << GetIntlString(notice);
        AddCaseCountLine(CaseCount);
        return;
    }
    const double level = opt.value(QStringLiteral("ConfidenceWidth"));
    if (groups.independent)
        independentReport(tails, level, t, pair, groups);
    else
        pairedReport(tails, level, t, pair);

    if (opt.checked(QStringLiteral("ErrorBar")))
        AddErrorBarPage(opt.checked(QStringLiteral("BarChart")), opt, pair, groups);
    if (opt.checked(QStringLiteral("DualHistogram")))
        AddDualHistogramPage(opt, pair, groups);
    AddCaseCountLine(CaseCount);
}
