/*
 * Computes, charts and prints a t test for two independent groups or for paired columns. RunTTest
 * reads the options, gets the statistics from ComputeTTestStatistic, adds Levene's test or the
 * correlation and builds the chart pages; PrintTTest then formats the finished result without
 * going back to the cases. They share one summary layout: row 1 for both groups together or the
 * paired differences, row 2 for the first group or X, row 3 for the second group or Y. A t that
 * cannot be formed is SystemMissingValue, which RunTTest turns into a notice. TTestStatistic and
 * LeveneF do the same work on shared state, and LeveneF needs the VarSummary stored by a
 * TTestStatistic call for the same groups.
 */
#include "stats/core/ttest.h"

#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "analysis/option_set.h"
#include "core/message_table.h"
#include "core/report_columns.h"
#include "core/shared_state.h"
#include "core/text_format.h"
#include "data/value_label_text.h"
#include "math/math_library.h"
#include "stats/core/descriptives.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

// TTestStatistic sets these two when an independent test forms its statistic and otherwise leaves
// them alone, so they belong to the last test that did. Look at the returned t before reading
// them.
double PooledT = 0.0;
double WelchDf = 0.0;

namespace {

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
    // Written as a negated comparison so that NaN gives a blank as well.
    if (isMissing(r) || !(std::fabs(r) < 1))
        return SystemMissingValue;
    // For r = 0.6 this is 1.2 / 0.8 = 1.5.
    return 2 * r / std::sqrt(1 - r * r);
}

double signedLike(double value, bool negative)
{
    // Callers pass a magnitude of 0 or more; a negative value would have its sign turned round.
    return negative ? -value : value;
}

// r from a t and its degrees of freedom, with t's sign.
double effectR(double t, double df)
{
    // Squaring loses the sign, so it is put back from t: t = -2 with 12 degrees of freedom gives
    // the root of 4 / 16, so r = -0.5.
    return signedLike(std::sqrt(t * t / (t * t + df)), t < 0);
}

double groupValue(const QString &text)
{
    double value = 0;
    // A group value that is no number ends the analysis with an error quoting the text as it was
    // entered.
    if (!ReadDecimal(QStringView(text).trimmed(), value))
        throw AnalysisError(GetIntlString(798) + text);
    return value;
}

// ---- Printing -------------------------------------------------------------------------

class TTestPrinter
{
public:
    // Both are held by reference, so the result and the list must outlive the printer.
    TTestPrinter(const TTestResult &result, QStringList &lines) : r(result), lines(lines) {}

    double summary(int row, int col) const { return r.summary.GetValue(row, col); }

    // n, mean, standard deviation and standard error of summary row k + 1.
    QString groupStatsColumns(int k, int decimals) const
    {
        const int row = k + 1;
        const double n = summary(row, colN);
        // An empty group prints no columns, which also avoids dividing by the root of 0.
        if (!(n > 0))
            return {};
        // Column colVariance must already hold variances, not sums of squared deviations. A
        // variance of 9 with 36 cases prints 3 as the deviation and 0.5 as the standard error.
        const double sd = std::sqrt(summary(row, colVariance));
        return FormatNumberColumn(7, 0, n) + FormatNumberColumn(13, decimals, summary(row, colMean))
               + FormatNumberColumn(11, decimals, sd) + FormatNumberColumn(10, decimals, sd / std::sqrt(n));
    }

    void effectSizes(const QString &prefix, double r, double lower, double upper)
    {
        const QString to = GetIntlString(210);
        lines << prefix + QStringLiteral("     r =") + FormatNumberColumn(7, 4, r) + QStringLiteral("         [")
                     + FormatNumberColumn(7, 4, lower) + to + FormatNumberColumn(7, 4, upper) + u']';
        // At r = 1 or -1 d would be infinite, so its line is left out. The indent puts "d =" right
        // under "r =", whatever the length of the prefix.
        if (std::fabs(r) < 1)
            lines << QString(prefix.size() + 5, u' ') + QStringLiteral("d =") + FormatNumberColumn(7, 4, cohenD(r))
                         + QStringLiteral("         [") + FormatNumberColumn(7, 4, cohenD(lower)) + to
                         + FormatNumberColumn(7, 4, cohenD(upper)) + u']';
    }

    void effectSizeLines(const QString &prefix, double rValue)
    {
        double lower = SystemMissingValue, upper = SystemMissingValue;
        // The interval is worked out for r; effectSizes then converts each bound to d by itself,
        // so the interval of d need not be symmetric.
        CorrelationConfInterval(r.caseCount, r.level, rValue, lower, upper);
        effectSizes(prefix, rValue, lower, upper);
    }

    void independent()
    {
        lines << GetIntlString(438) << GetIntlString(439);
        for (int k = 1; k <= 2; ++k) {
            const double value = k == 1 ? r.firstGroup : r.secondGroup;
            lines << PadLeftJustify(u' ' + r.xName + QStringLiteral(" = ") + FormatValueOrLabel(r.xField, value), 24)
                         + groupStatsColumns(k, r.yDecimals);
        }
        const double n1 = summary(2, colN), n2 = summary(3, colN);
        lines << GetIntlString(440)
                     + FormatNumberColumn(11, r.yDecimals, summary(2, colMean) - summary(3, colMean)).trimmed();
        lines << GetIntlString(442) + FormatNumberColumn(8, 3, r.leveneF).trimmed() + QStringLiteral("   P = ")
                     + FormatNumberColumn(8, 3, r.leveneP).trimmed();
        lines << GetIntlString(443);
        lines << GetIntlString(444) + GetIntlString(r.tails == 1 ? 963 : 964);
        // Both values are present here: PrintTTest comes this way when there is no notice, which
        // means a t was formed, and an independent t is returned together with these two.
        const double pooledT = *r.pooledT;
        const double welchDf = *r.welchDf;
        const double pooledDf = n1 + n2 - 2;
        lines << GetIntlString(446) + FormatNumberColumn(10, 2, pooledT) + FormatNumberColumn(9, 0, pooledDf)
                     + FormatNumberColumn(13, 3, tailed(r.tails, StudentTProb(pooledT, pooledDf)));
        // The stored Welch t has no sign. It takes that of the pooled t, so both lines agree on
        // which mean is larger.
        const double welchT = signedLike(r.t, pooledT < 0);
        lines << GetIntlString(447) + FormatNumberColumn(10, 2, welchT) + FormatNumberColumn(12, 2, welchDf)
                     + FormatNumberColumn(10, 3, tailed(r.tails, StudentTProb(welchT, welchDf)));
        lines << GetIntlString(448);
        lines << GetIntlString(449) + GetIntlString(450) + FormatNumberColumn(3, 1, r.level) + GetIntlString(209);
        effectSizeLines(GetIntlString(453), effectR(pooledT, pooledDf));
        lines << QString();
        // The same effect is printed a second time from Welch's t and its degrees of freedom,
        // which may be fractional.
        effectSizeLines(GetIntlString(447), effectR(welchT, welchDf));
    }

    void paired()
    {
        lines << GetIntlString(454) << GetIntlString(455);
        lines << QString(6, u' ') + PadLeftJustify(r.xName, 11) + groupStatsColumns(1, r.xDecimals);
        lines << QString(6, u' ') + PadLeftJustify(r.yName, 11) + groupStatsColumns(2, r.yDecimals);
        lines << QStringLiteral("\r\n");
        lines << GetIntlString(r.tails == 1 ? 965 : 966) << GetIntlString(r.tails == 1 ? 967 : 968)
              << GetIntlString(461);
        const std::int64_t n = r.caseCount;
        // Row 1 describes the differences X - Y, so this is the deviation of the differences and
        // not of either variable.
        const double sd = std::sqrt(summary(1, colVariance));
        // The line runs from the differences through the correlation of the pairs to the t test,
        // which has one degree of freedom less than there are pairs.
        lines << FormatNumberColumn(10, 4, summary(1, colMean)) + FormatNumberColumn(10, 4, sd)
                     + FormatNumberColumn(10, 4, sd / std::sqrt(double(n))) + QStringLiteral("   |")
                     + FormatNumberColumn(6, 3, r.correlation)
                     + FormatNumberColumn(8, 3, tailed(r.tails, CorrelationProb(n, r.correlation)))
                     + QStringLiteral(" |") + FormatNumberColumn(8, 2, r.t) + IntToStrWidth(n - 1, 8)
                     + FormatNumberColumn(10, 3, tailed(r.tails, StudentTProb(r.t, double(n - 1))));
        lines << GetIntlString(448);
        lines << GetIntlString(451) + GetIntlString(452) + FormatNumberColumn(3, 1, r.level) + GetIntlString(209);
        // t is already negative when the mean of Y exceeds the mean of X
        effectSizeLines(QString(7, u' '), effectR(r.t, double(n - 1)));
    }

private:
    const TTestResult &r;
    QStringList &lines;
};

// ---- Chart pages --------------------------------------------------------------------------

GraphPage errorBarPage(const OptionSet &opt, const TTestResult &r)
{
    GraphPage page;
    const auto summary = [&r](int row, int col) { return r.summary.GetValue(row, col); };
    const bool withBarChart = opt.checked(QStringLiteral("BarChart"));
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
        // Bars start from 0, so the axis has to include it; without bars the lower end starts from
        // a mean and may stay above 0.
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
    case 1: title = GetIntlString(775) + r.yName; break;
    case 2: title = GetIntlString(776) + r.yName; break;
    case 3: title = GetIntlString(777) + QString::number(level) + GetIntlString(778) + r.yName; break;
    default: title = GetIntlString(420) + r.yName; break;
    }
    page.GLabels = {QString(), QString(), title, r.xName, r.firstLabel, r.secondLabel};

    for (int k = 1; k <= 2; ++k) {
        const double m = summary(k + 1, colMean);
        const double n = summary(k + 1, colN);
        const double s = std::sqrt(summary(k + 1, colVariance));
        double e = 0;
        // The error is the standard deviation for kind 1, the standard error for 2 and half the
        // confidence interval for 3; other kinds leave it 0. A level of 95 asks for the 0.975
        // quantile with n - 1 degrees of freedom, which is why kind 3 needs at least two cases.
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
    // Moves the lower end outwards by 5 percent on either side of 0: -10 becomes -10.5 and 10
    // becomes 9.5. The upper end started at 0 and is not negative, so one factor does for it.
    axisMin *= axisMin < 0 ? 1.05 : 0.95;
    axisMax *= 1.05;
    NiceAxisRange(axisMin, axisMax, 10);
    page.GYmin = axisMin;
    page.GYmax = axisMax;
    page.GYgap = AxisGap(axisMin, axisMax);
    return page;
}

GraphPage dualHistogramPage(const OptionSet &opt, const TTestResult &r, const vmatrix &cases)
{
    GraphPage page;
    const auto summary = [&r](int row, int col) { return r.summary.GetValue(row, col); };
    const std::int64_t count = r.caseCount;
    const int bars = int(opt.value(QStringLiteral("NbHisto")));
    page.GType = 2;
    page.GNbX = 1;
    page.GnbY = bars;
    page.GraphType = opt.checked(QStringLiteral("Orientation_Horizontal")) ? 21 : 8;
    page.Option2 = opt.checked(QStringLiteral("NormalCurve")) ? 1 : 0;
    page.GYmin = page.GYmax = 0;
    // One range over both groups gives the two histograms the same classes, so their bars can be
    // compared.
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
        // Summary row 1 is left out because it describes both groups together; the chart's rows 1
        // and 2 come from rows 2 and 3.
        const int from = row + 1;
        page.GStat->SetValue(row, 1, summary(from, colMean));
        page.GStat->SetValue(row, 2, summary(from, colVariance));
        page.GStat->SetValue(row, 3, summary(from, colN));
        page.GStat->SetValue(row, 4, summary(from, colMin));
        page.GStat->SetValue(row, 5, summary(from, colMax));
    }

    page.DataNbX = 1;
    if (r.independent) {
        page.Option3 = 1;
        page.DataNbY = std::int32_t(count);
        NewMatrix(page.Gdata, count, 1, 0.0);
        std::int64_t row = 0;
        // Two walks over the cases put the values of the first group ahead of those of the second,
        // whatever order the rows are in.
        for (const double group : {r.firstGroup, r.secondGroup})
            for (std::int64_t i = 1; i <= count; ++i)
                if (cases.GetValue(i, 1) == group)
                    page.Gdata->SetValue(++row, 1, cases.GetValue(i, 2));
        // The values' axis is named after the variable.
        page.GLabels = {GetIntlString(147), r.xName, GetIntlString(782) + r.yName + GetIntlString(783) + r.xName,
                        r.yName, r.firstLabel, r.secondLabel};
    } else {
        page.Option3 = 0;
        // Each pair gives two values, so 10 pairs take 20 rows.
        page.DataNbY = std::int32_t(2 * count);
        NewMatrix(page.Gdata, 2 * count, 1, 0.0);
        for (std::int64_t i = 1; i <= count; ++i) {
            page.Gdata->SetValue(i, 1, cases.GetValue(i, 2));
            page.Gdata->SetValue(count + i, 1, cases.GetValue(i, 1));
        }
        page.GLabels = {GetIntlString(147), QString(), GetIntlString(782) + r.xName + GetIntlString(784) + r.yName,
                        QString(), r.yName, r.xName};
    }
    return page;
}

} // namespace

// One walk over the cases feeds three running sums, from which the summary, the variances and t
// follow. Mode 1 compares the Y values of two groups named by X; other modes pair X with Y row by
// row. Each early return still hands back the filled summary, with t missing. Without cases the
// sums stay empty and no t is formed.
TTestStatistics ComputeTTestStatistic(const vmatrix *cases, std::int64_t count, std::uint8_t mode,
                                      double firstGroup, double secondGroup)
{
    TTestStatistics result;
    result.summary.Init(3, kSummaryColumns);
    vmatrix &summary = result.summary;
    const bool independent = mode == 1;
    RunningStats rows[3];
    if (cases) {
        for (std::int64_t i = 1; i <= count; ++i) {
            const double x = cases->GetValue(i, 1);
            const double y = cases->GetValue(i, 2);
            if (independent) {
                // Groups are matched by exact equality, and a row of neither group enters no sum,
                // not even the common one.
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
                // Row 1 gets the difference of each pair, so its mean is positive when X is the
                // larger.
                rows[0].add(x - y);
            }
        }
    }
    for (int k = 0; k < 3; ++k)
        rows[k].store(summary, k + 1);
    result.t = SystemMissingValue;
    // Column 4 is the variance on every return: resampling reads the two
    // sides' variances also when no t could be formed.
    for (int row = 1; row <= 3; ++row)
        DeviationsToVariance(summary, row);
    // each sum on its own: their product underflows to 0 for values near 1e-100
    if (rows[1].deviations == 0 || rows[2].deviations == 0)
        return result;
    if (independent) {
        const double n1 = summary.GetValue(2, colN), m1 = summary.GetValue(2, colMean);
        const double v1 = summary.GetValue(2, colVariance);
        const double n2 = summary.GetValue(3, colN), m2 = summary.GetValue(3, colMean);
        const double v2 = summary.GetValue(3, colVariance);
        const double e1 = v1 / n1, e2 = v2 / n2;
        // Weights each variance by its degrees of freedom: variances 4 and 1 with 3 and 5 cases
        // give (8 + 4) / 6 = 2.
        const double pooled = ((n1 - 1) * v1 + (n2 - 1) * v2) / (n1 + n2 - 2);
        result.pooledT = (m1 - m2) / std::sqrt(pooled / n1 + pooled / n2);
        // as shares of e1 + e2: the squares of e1 and e2 themselves underflow
        // for values near 1e-100
        const double share1 = e1 / (e1 + e2), share2 = e2 / (e1 + e2);
        // Two equal shares of 0.5 with 11 cases on each side give 1 / (0.025 + 0.025) = 20, the
        // same as the pooled 11 + 11 - 2. Unequal shares or sizes give fewer.
        result.welchDf = 1 / (share1 * share1 / (n1 - 1) + share2 * share2 / (n2 - 1));
        // This t is a magnitude; the direction of the difference is carried by pooledT alone.
        result.t = std::fabs(m1 - m2) / std::sqrt(e1 + e2);
        // Values near 1e200 overflow the variances: the quotients above are
        // then 0 or NaN, not statistics.
        if (!std::isfinite(v1) || !std::isfinite(v2) || !std::isfinite(pooled) || !std::isfinite(result.t)
            || !std::isfinite(*result.pooledT) || !std::isfinite(*result.welchDf)) {
            // All three are cleared together, so that a t that is present guarantees the other
            // two.
            result.t = SystemMissingValue;
            result.pooledT.reset();
            result.welchDf.reset();
        }
        return result;
    }
    // n times the differences' sum of squared deviations equals nQ - S^2
    // without the cancellation of the raw sums; it is exactly 0 when every
    // difference is the same.
    const double n = double(count);
    const double g = n * rows[0].deviations;
    if (g == 0 || !std::isfinite(g) || !std::isfinite(rows[0].sum))
        return result;  // 0, or overflowed by values near 1e200: no statistic
    // The same as the mean difference over its standard error. Differences 1, 2 and 3 have sum 6
    // and squared deviations 2, so g = 6 and t = 6 / sqrt(6 / 2) = 3.46. sumError adds back the
    // rounding error kept apart from the sum, and the sign then comes from the two column means.
    const double t = std::fabs(rows[0].sum + rows[0].sumError) / std::sqrt(std::fabs(g) / (n - 1));
    result.t = signedLike(t, summary.GetValue(3, colMean) > summary.GetValue(2, colMean));
    return result;
}

// Runs the test on the shared cases and copies the results back into shared state for later steps
// such as LeveneF.
double TTestStatistic(std::uint8_t mode, double firstGroup, double secondGroup)
{
    TTestStatistics s = ComputeTTestStatistic(CaseData.get(), CaseCount, mode, firstGroup, secondGroup);
    // A matrix that is large enough is reused. It may have more rows or columns than are written
    // here, so it is cleared as a whole first.
    if (!VarSummary || VarSummary->RowCount() < 3 || VarSummary->Cols() < kSummaryColumns)
        NewMatrix(VarSummary, 3, kSummaryColumns, 0.0);
    VarSummary->Fill(0.0);
    for (int row = 1; row <= 3; ++row)
        for (int col = 1; col <= kSummaryColumns; ++col)
            VarSummary->SetValue(row, col, s.summary.GetValue(row, col));
    if (s.pooledT)
        PooledT = *s.pooledT;
    if (s.welchDf)
        WelchDf = *s.welchDf;
    return s.t;
}

double TTestStatistic(std::uint8_t mode, const QString &firstGroup, const QString &secondGroup)
{
    // For a paired test the two group values play no part, so the texts may be empty.
    return TTestStatistic(mode, ParseNumberOrMissing(firstGroup.trimmed()),
                          ParseNumberOrMissing(secondGroup.trimmed()));
}

// Levene's F for two groups is the square of a pooled t on the absolute distances of the cases
// from their group mean. The summary must come from the same cases and group values, since the
// means are read from its rows 2 and 3.
double ComputeLeveneF(const vmatrix &cases, std::int64_t count, const vmatrix &summary, double firstGroup,
                      double secondGroup)
{
    const double m1 = summary.GetValue(2, colMean), m2 = summary.GetValue(3, colMean);
    RunningStats a1, a2;
    for (std::int64_t i = 1; i <= count; ++i) {
        const double x = cases.GetValue(i, 1);
        const double y = cases.GetValue(i, 2);
        if (x == firstGroup)
            a1.add(std::fabs(y - m1));
        else if (x == secondGroup)
            a2.add(std::fabs(y - m2));
    }
    const double n1 = a1.n, n2 = a2.n;
    // Absolute deviations that are equal but for rounding (two cases in a
    // group lie equally far from their mean) leave a spread of a few units
    // in the last place, which would give an F of 1e30: a within-group sum
    // below a relative tolerance of the squared mean counts as 0.
    constexpr double tolerance = 16 * std::numeric_limits<double>::epsilon();
    const auto within = [&](const RunningStats &a) {
        return a.deviations <= tolerance * a.n * a.mean * a.mean ? 0.0 : a.deviations;
    };
    // w pools the within-group variances of the absolute deviations
    const double w = (within(a1) + within(a2)) / ((n1 - 1) + (n2 - 1));
    // The negated comparison also catches NaN, which 0 / 0 gives when each group has one case.
    // Without any spread in the distances there is no F.
    if (!(w > 0) || !std::isfinite(w))
        return SystemMissingValue;
    // Mean distances of 2 and 1 with w = 1 and four cases in each group give z = 1 / sqrt(0.5), so
    // F = 2. Squaring makes the order of the groups irrelevant.
    const double z = (a1.mean - a2.mean) / std::sqrt(w / n1 + w / n2);
    return z * z;
}

double LeveneF(double firstGroup, double secondGroup)
{
    if (!CaseData || !VarSummary)
        return SystemMissingValue;
    return ComputeLeveneF(*CaseData, CaseCount, *VarSummary, firstGroup, secondGroup);
}

TTestResult RunTTest(const TTestInput &input)
{
    // Missing options are a mistake in the calling code, not in the user's input, hence a
    // different exception from the one for a bad group value.
    if (!input.options)
        throw std::logic_error("RunTTest needs the t-test options");
    const OptionSet &opt = *input.options;
    TTestResult r;
    r.xName = input.xName;
    r.yName = input.yName;
    r.xField = input.xField;
    r.caseCount = input.caseCount;
    r.independent = opt.item(QStringLiteral("Design")) == 1;
    if (r.independent) {
        r.firstGroup = groupValue(opt.text(QStringLiteral("Value1")));
        r.secondGroup = groupValue(opt.text(QStringLiteral("Value2")));
        r.firstLabel = FormatValueOrLabel(r.xField, r.firstGroup);
        r.secondLabel = FormatValueOrLabel(r.xField, r.secondGroup);
        if (input.cases)
            r.caseCount = KeepTwoGroupRows(*input.cases, r.caseCount, r.firstGroup, r.secondGroup);
    } else {
        r.firstLabel = r.xName;
        r.secondLabel = r.yName;
    }
    r.tails = opt.checked(QStringLiteral("Test_OneTail")) ? 1 : 2;
    // At least three decimals are printed, even for whole number variables.
    r.xDecimals = std::max<std::uint8_t>(input.xDecimals, 3);
    r.yDecimals = std::max<std::uint8_t>(input.yDecimals, 3);

    TTestStatistics s =
        ComputeTTestStatistic(input.cases, r.caseCount, r.independent ? 1 : 0, r.firstGroup, r.secondGroup);
    r.t = s.t;
    r.pooledT = s.pooledT;
    r.welchDf = s.welchDf;
    r.summary = std::move(s.summary);
    // Notice 19 is the general one, for a paired test or variances that overflowed. With finite
    // variances an independent test says more: 437 when a group has no cases, 441 when both have
    // some but a spread is missing.
    if (isMissing(r.t)) {
        r.notice = 19;
        if (r.independent && std::isfinite(r.summary.GetValue(2, colVariance))
            && std::isfinite(r.summary.GetValue(3, colVariance)))
            r.notice = r.summary.GetValue(2, colN) == 0 || r.summary.GetValue(3, colN) == 0 ? 437 : 441;
        // Also the way out when there are no cases at all, since no t can come from empty sums.
        // The code below relies on this when it dereferences input.cases.
        return r;
    }
    r.level = opt.value(QStringLiteral("ConfidenceWidth"));
    if (r.independent) {
        const double n1 = r.summary.GetValue(2, colN), n2 = r.summary.GetValue(3, colN);
        r.leveneF = ComputeLeveneF(*input.cases, r.caseCount, r.summary, r.firstGroup, r.secondGroup);
        // A missing F is passed on as a missing probability instead of being looked up as if it
        // were a number.
        r.leveneP = isMissing(r.leveneF) ? SystemMissingValue : FProb(r.leveneF, 1, n1 + n2 - 2);
    } else {
        r.correlation = ComputePairCorrelation(*input.cases, r.caseCount).r;
        // Paired columns are printed one under the other, so both take the smaller number of
        // decimals: 3 and 5 give 3.
        r.xDecimals = r.yDecimals = std::min(r.xDecimals, r.yDecimals);
    }

    // The pages are built after the statistics because they draw on the summary and the group
    // labels; error bars come before the histograms.
    if (opt.checked(QStringLiteral("ErrorBar")))
        r.charts.push_back(errorBarPage(opt, r));
    if (opt.checked(QStringLiteral("DualHistogram")))
        r.charts.push_back(dualHistogramPage(opt, r, *input.cases));
    return r;
}

void PrintTTest(const TTestResult &result, std::int64_t missingCases, QStringList &lines)
{
    // A notice takes the place of the whole table, because the statistics the printer reads may
    // then be unset. The line with the case counts follows in either case.
    if (result.notice != 0) {
        lines << GetIntlString(result.notice);
    } else {
        TTestPrinter printer(result, lines);
        if (result.independent)
            printer.independent();
        else
            printer.paired();
    }
    AddCaseCountLine(lines, result.caseCount, missingCases);
}
