/*
 * Computes bootstrap distributions of a chosen statistic and reports on them. RunBootstrap filters
 * the cases, copies them as the population, takes the observed statistic, then refills the shared
 * CaseData with random draws and calls BootstrapStatistic on each resample until enough valid
 * estimates exist. The sorted estimates then feed the descriptives, intervals, percentiles, power
 * table, histogram page and samples file. Statistics and p-values communicate through shared state
 * (CaseData, CaseCount, VarSummary, GroupsFound, TieCorrection), so a p-value has to be taken
 * right after its statistic. CaseData ends up holding the estimates, not the caller's cases.
 */
#include "stats/more/bootstrap.h"

#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "analysis/data_readers.h"
#include "analysis/option_set.h"
#include "analysis/page_buffer.h"
#include "core/message_table.h"
#include "core/random_generator.h"
#include "core/report_columns.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "core/shell_services.h"
#include "core/text_format.h"
#include "math/math_library.h"
#include "stats/core/crosstab.h"
#include "stats/core/descriptives.h"
#include "stats/core/oneway.h"
#include "stats/core/ttest.h"
#include "stats/more/npar_group_tests.h"
#include "stats/more/npar_tests.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace {

using F = BootFilter;
// U and D2 are markers, not numbers of decimals: step 3 of RunBootstrap replaces them with the
// decimals of the X or the Y input. Other entries in that column of the table are used as they
// stand.
constexpr int U = kUnchangedDecimals;
constexpr int D2 = kSecondDecimals;

// Codes 8 to 10 have no row, and a lookup of them fails. Two rows share the name MEDIAN, so a row
// can be identified only by its code. The first flag has to agree with the cases of
// BootstrapPValue, because a flagged code without a case there would get p = 0 and count as a
// rejection at every level.
const std::vector<BootstrapCode> kCodes = {
    {1, "MEAN", "Mean", F::All, false, U, true, false},
    {2, "MEDIAN", "Median", F::All, false, U, false, false},
    {3, "VARIANCE", "Variance", F::All, false, U, false, false},
    {4, "STDDEV", "Standard deviation", F::All, false, U, false, false},
    {5, "STDERR", "Standard error", F::All, false, U, false, false},
    {6, "SKEWNESS", "Skewness", F::All, false, 4, false, false},
    {7, "KURTOSIS", "Kurtosis", F::All, false, 4, false, false},
    {11, "TAU-A", "Kendall's Tau-A", F::All, true, 4, true, false},
    {12, "TAU-B", "Kendall's Tau-B", F::All, true, 4, true, false},
    {13, "TAU-C", "Kendall-Stuart's Tau-C", F::All, true, 4, true, false},
    {14, "D-SYM", "Somers'D (symetric)", F::All, true, 4, true, false},
    {15, "D-XDEP", "Somers'Dxy (asymetric)", F::All, true, 4, true, false},
    {16, "D-YDEP", "Somers'Dyx (asymetric)", F::All, true, 4, true, false},
    {17, "GAMMA", "Goodman-Kruskal's gamma", F::All, true, 4, true, false},
    {18, "RHO", "Spearman's rho", F::All, true, 4, true, false},
    {19, "R", "Pearson's r", F::All, true, 4, true, false},
    {20, "SLOPE", "Regression slope", F::All, false, D2, true, false},
    {21, "INTERCEPT", "Regression intercept", F::All, false, D2, true, false},
    {22, "S-TC", "Student's t (correlated)", F::All, true, 4, false, true},
    {23, "S-TI", "Student's t (independent)", F::TwoGroups, true, 4, false, false},
    {24, "MEANC", "Diff. between means (correlated)", F::All, false, U, true, true},
    {25, "MEANI", "Diff. between means (independent)", F::TwoGroups, false, U, true, false},
    {26, "VARC", "Diff. between variances (correlated)", F::All, false, U, true, true},
    {27, "VARI", "Diff. between variances (independent)", F::TwoGroups, false, U, true, false},
    {28, "S-F", "Student's F", F::Range, true, 4, false, false},
    {29, "M-W", "Mann-Whitney (Z)", F::TwoGroups, true, 4, false, false},
    {30, "WILCOXON", "Wilcoxon signed-rank test (Z)", F::All, true, 4, false, true},
    {31, "SIGN", "Sign test (Z)", F::All, true, 4, false, true},
    {32, "K-W", "Kruskal-Wallis ANOVA", F::Range, true, 4, false, false},
    {33, "MEDIAN", "Median test (two groups)", F::TwoGroups, true, 4, false, false},
    {34, "MEDIANX", "Median test (extended)", F::Range, false, U, false, false},
    {35, "AGREE", "Percentage of agreement", F::All, false, U, false, false},
    {36, "KAPPA", "Cohen's Kappa", F::All, false, U, false, false},
    {37, "SCOTT", "Scott's Pi", F::All, false, U, false, false},
    {38, "NFREE", "Free marginal (nominal)", F::All, false, U, false, false},
    {39, "KR", "Krippendorff's R", F::All, false, U, false, false},
    {40, "KRBAR", "Krippendorff's R-bar", F::All, false, U, false, false},
    {41, "OFREE", "Free marginal (ordinal)", F::All, false, U, false, false},
};

ResampleIndexSource indexSource;

// Infinities and NaN count as missing as well, so a division by zero inside a statistic discards
// that resample instead of entering the sorted estimates.
bool missing(double x)
{
    return x == SystemMissingValue || !std::isfinite(x);
}

// Ensures that the shared summary matrix has at least this many rows and the full set of columns.
// It never shrinks the matrix, and one that is large enough is returned with its old contents, so
// callers must not expect zeros.
vmatrix &summaryRows(int rows)
{
    if (!VarSummary || VarSummary->RowCount() < rows || VarSummary->Cols() < kSummaryColumns)
        NewMatrix(VarSummary, std::max<std::int64_t>(rows, VarSummary ? VarSummary->RowCount() : 0),
                  kSummaryColumns, 0.0);
    return *VarSummary;
}

// Mean or variance difference of the two sides TTestStatistic left in
// summary rows 2 and 3; a side needs one case for a mean, two for a variance.
double sideDifference(int column, double needed)
{
    const vmatrix &s = *VarSummary;
    if (s.GetValue(2, colN) < needed || s.GetValue(3, colN) < needed)
        return SystemMissingValue;
    return s.GetValue(2, column) - s.GetValue(3, column);
}

// Phi from the upper tail, as the intervals define it.
double normalCdf(double x)
{
    // NormalUpperTail is called with a non-negative argument only; symmetry supplies the other
    // half. For x = -1.96 the result is the upper tail of 1.96, about 0.025.
    return x >= 0 ? 1 - NormalUpperTail(x) : NormalUpperTail(-x);
}

// A number of the samples file: four decimals, fewer when the number
// needs the room of a 10-wide report column, with "." and no grouping
// whatever the locale (a comma would split the field).
QString fileNumber(double x)
{
    // Decimals are dropped one at a time until the text has at most nine characters: 12345.6789
    // needs ten with four decimals and is written as 12345.679. A number too long even without
    // decimals falls through to the exponent form, so 1234567890 becomes 1.235E+09.
    for (int decimals = 4; decimals >= 0; --decimals) {
        QString text = QString::number(x, 'f', decimals);
        if (text.startsWith(u'-') && text.count(u'0') == text.size() - 1 - (decimals > 0 ? 1 : 0))
            text.remove(0, 1);  // no "-0.0000"
        if (text.size() <= 9)
            return text;
    }
    return QString::number(x, 'E', 3);
}

QString levelLine(double level, const std::vector<double> &percents, int width)
{
    QString line = GetIntlString(840) + FormatNumberLeft(6, 4, level);
    for (double p : percents)
        line += FormatNumberColumn(width, 1, p) + QLatin1Char('%');
    return line;
}

} // namespace

const std::vector<BootstrapCode> &BootstrapCodes()
{
    return kCodes;
}

const BootstrapCode *FindBootstrapCode(int code)
{
    for (const BootstrapCode &c : kCodes)
        if (c.code == code)
            return &c;
    return nullptr;
}

// The first mode has its own item list, which starts at code 1; the other modes share a list that
// starts at code 11. An item of -1 gives 0 or 10, and neither is in the table, so RunBootstrap
// ends with InvalidEstimator.
int BootstrapCodeOfItem(int mode, int item)
{
    return mode == 1 ? item + 1 : item + 11;
}

// Computes one statistic from the first CaseCount rows of CaseData. The group values matter only
// to the tests that compare groups. It may reorder or change the cases and overwrites shared
// summary values, so the caller must refill CaseData and reset CaseCount before the next call.
double BootstrapStatistic(int code, double group1, double group2)
{
    // Three rows are needed because the two-sample tests leave their sides in rows 2 and 3, which
    // are read back below.
    summaryRows(3);
    const std::int64_t n = CaseCount;
    switch (code) {
    case 1:
    case 3:
    case 4:
    case 5: {
        if (n < 1)
            return SystemMissingValue;
        // ComputeColumnStats(1) in one pass over the rows, without a
        // summary-row round trip per value
        RunningStats stats;
        const vmatrix &m = *CaseData;
        const double *cell = m.rowData(1);
        for (std::int64_t i = 0; i < n; ++i, cell += m.Cols())
            stats.add(*cell);
        stats.store(*VarSummary, 1);
        DeviationsToVariance(*VarSummary, 1);
        const double mean = VarSummary->GetValue(1, colMean);
        const double variance = VarSummary->GetValue(1, colVariance);
        if (code == 1)
            return mean;
        if (code == 3)
            return variance;
        if (code == 4)
            return std::sqrt(variance);
        return std::sqrt(variance) / std::sqrt(double(n));
    }
    case 2:
        return n < 1 ? SystemMissingValue : ColumnMedian(1, n, 1);
    case 6:
    case 7:
        if (n < 1)
            return SystemMissingValue;
        ComputeShapeStatistics(1, n, 1);
        return code == 6 ? SampleSkewness : SampleKurtosis;
    case 20:
    case 21: {
        // Slope is sxy / sxx and the intercept is meanY - slope * meanX. The test is written as a
        // negated comparison so that a NaN in sxx is rejected along with zero.
        const PairCorrelation c = ComputePairCorrelation(*CaseData, n);
        // x constant: no line of y on x
        if (n < 2 || !(c.sxx > 0))
            return SystemMissingValue;
        const double slope = c.sxy / c.sxx;
        return code == 20 ? slope : c.meanY - slope * c.meanX;
    }
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27: {
        const bool independent = code == 23 || code == 25 || code == 27;
        // The t test runs even when only a difference is wanted, because it is the call that fills
        // summary rows 2 and 3 for sideDifference.
        const double t = TTestStatistic(independent ? 1 : 0, group1, group2);
        if (code <= 23)
            return t;
        if (code <= 25)
            return sideDifference(colMean, 1);
        return sideDifference(colVariance, 2);
    }
    case 28:
        return OnewayFRatio(group1, group2);
    case 29: {
        const double u = MannWhitneyStatistic(group1, group2);
        if (missing(u))
            return SystemMissingValue;
        const double n1 = VarSummary->GetValue(2, colN), n2 = VarSummary->GetValue(3, colN);
        // Turns U into a z value: its distance from the expected n1 * n2 / 2, divided by the
        // tie-corrected standard deviation. With n1 = n2 = 5 and no ties, v is 25 / 90 * 82.5,
        // about 22.92.
        const double uc = u - n1 * n2 / 2;
        // Returned before the variance is tested, so a U exactly at its expectation gives 0 even
        // where ties have reduced the variance to zero and the division would be impossible.
        if (uc == 0)
            return uc;
        const double N = double(CaseCount);
        const double v = n1 * n2 / (N * (N - 1)) * ((N * N * N - N) / 12 - TieCorrection / 12);
        if (!(v > 0))
            return SystemMissingValue;
        return uc / std::sqrt(v);
    }
    case 30:
        return WilcoxonStatistic();
    case 31:
        return SignTestStatistic();
    case 32: {
        double h = KruskalWallisStatistic(group1, group2);
        if (!missing(h) && h != 0) {
            const double N = VarSummary->GetValue(1, colN);
            // Ties shrink the divisor below 1 and so raise H. When all values are tied the
            // correction equals N^3 - N, the divisor is 0 and the result is missing.
            const double divisor = 1 - TieCorrection / (N * N * N - N);
            h = divisor > 0 ? h / divisor : SystemMissingValue;
        }
        return h;
    }
    case 33:
    case 34:
        return MedianTestStatistic(code == 34, group1, group2);
    default:
        // The crosstab statistics are numbered without a gap: codes 11 to 19 become 1 to 9, and
        // codes 35 to 41 become 10 to 16. A code that is not handled returns 0, not missing, so
        // callers must check the table themselves.
        if (code >= 11 && code <= 19)
            return CrosstabStatistics(code - 10);
        if (code >= 35 && code <= 41)
            return CrosstabStatistics(code - 25);
        return 0;
    }
}

// Call this directly after BootstrapStatistic for the same resample. RankAssocZProb takes no
// argument and GroupsFound is shared, so both reflect the most recent statistic; another
// computation in between would pair the estimate with the wrong p-value.
double BootstrapPValue(int code, double estimate, std::int64_t resampleSize)
{
    if (missing(estimate))
        return SystemMissingValue;
    if (code >= 11 && code <= 17)
        return RankAssocZProb();
    // r computed as 1 + 2e-16 on a straight line is 1, not "no test"
    const double r = std::clamp(estimate, -1.0, 1.0);
    switch (code) {
    case 18:
        return CorrelationProbExact(resampleSize, r);
    case 19:
        return CorrelationProb(resampleSize, r);
    case 22:
    case 23:
        return StudentTProb(estimate, double(resampleSize));
    case 28:
        return FProb(estimate, GroupsFound - 1, double(resampleSize - GroupsFound));
    case 29:
    case 30:
    case 31:
        return NormalUpperTail(std::fabs(estimate));
    case 32:
    case 33:
        return ChiSquareProb(GroupsFound - 1, estimate);
    default:
        return 0;
    }
}

// A source set here replaces the random generator for every later draw; an empty one restores
// RandomBelow. It must return indexes from 0 to n - 1, since RunBootstrap uses them to address
// population rows without a range check.
void SetResampleIndexSource(ResampleIndexSource source)
{
    indexSource = std::move(source);
}

std::uint32_t DrawResampleIndex(std::uint32_t n)
{
    return indexSource ? indexSource(n) : RandomBelow(n);
}

// Accepts the signed and the unsigned 32-bit range, from -2147483648 to 4294967295. Negative
// numbers wrap, so -1 and 4294967295 are the same seed. Empty text, other text and numbers out of
// range all return no value.
std::optional<std::uint32_t> ParseSeedText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok || v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(v));
}

// Returns the fixed widths 90, 95 and 99 with the requested one inserted in ascending order: 97
// gives 90, 95, 97, 99. A width equal to a fixed one is not repeated, and one that is not above 0
// or is beyond 99 adds no row.
std::vector<double> ConfidenceRowWidths(double width)
{
    std::vector<double> widths;
    if (width > 0 && width < 90)
        widths.push_back(width);
    widths.push_back(90);
    if (width > 90 && width < 95)
        widths.push_back(width);
    widths.push_back(95);
    if (width > 95 && width < 99)
        widths.push_back(width);
    widths.push_back(99);
    return widths;
}

// Interpolates between neighbouring order statistics, counted from 1; the input must be sorted
// ascending. With 100 estimates and p = 0.025, np is 2.5, so the result lies halfway between the
// 2nd and 3rd estimate. Below the first estimate there is nothing to interpolate from, and the
// result is missing.
double EstimateAtFraction(const std::vector<double> &sorted, double p)
{
    const double N = double(sorted.size());
    const double np = N * p;
    const double k = std::trunc(np);
    // k >= N: the fraction rounded to 1, and there is no e[k + 1]
    if (!(k > 0) || k >= N)
        return SystemMissingValue;
    const std::size_t at = std::size_t(k);
    const double low = sorted[at - 1];
    return low + (sorted[at] - low) * (np - k);
}

QString PercentileIntervalText(const std::vector<double> &sorted, double pl, double pu, int decimals)
{
    const double low = EstimateAtFraction(sorted, pl);
    const double high = EstimateAtFraction(sorted, pu);
    // One missing end blanks the whole interval, so a half-known interval is never printed.
    if (missing(low) || missing(high))
        return QString(20, QLatin1Char(' '));
    return QLatin1Char('[') + FormatNumberColumn(10, decimals, low) + QLatin1Char(',')
           + FormatNumberColumn(10, decimals, high) + QLatin1Char(']');
}

// Returns the lower and upper fractions at which to read the sorted estimates. A width of 95 gives
// the tail 0.5 - 95 / 200 = 0.025; both ends are then shifted by 2 * z0 on the normal scale and
// converted back to fractions. The caller must keep p0 strictly between 0 and 1, where the normal
// quantile is finite.
std::pair<double, double> BiasCorrectedFractions(double width, double p0)
{
    const double z = NormalQuantileApprox(0.5 - width / 200);
    double z0 = NormalQuantileApprox(p0);
    if (p0 < 0.5)
        z0 = -z0;
    return {normalCdf(2 * z0 - z), normalCdf(2 * z0 + z)};
}

QStringList ConfidenceIntervalLines(const std::vector<double> &sorted, double width, int decimals,
                                    std::optional<double> p0)
{
    QStringList lines;
    const bool corrected = p0.has_value();
    lines << (corrected ? GetIntlString(374) + GetIntlString(375) : GetIntlString(374) + QStringLiteral("\r\n"));
    const double N = double(sorted.size());
    for (double w : ConfidenceRowWidths(width)) {
        const double a = (100 - w) / 200;
        // A width is left out when its tail holds less than one whole estimate. With 100 samples
        // the 99% row has a tail of 0.005 * 100 = 0.5 and is skipped, while the 95% row has 2.5
        // and is printed.
        if (!(std::trunc(N * a) > 0))
            continue;
        QString line = FormatNumberColumn(8, 1, w) + QStringLiteral("%    ")
                       + PercentileIntervalText(sorted, a, 1 - a, decimals);
        // If none or all of the estimates lie below the observed value there is no finite
        // correction, and the line keeps only the plain percentile interval.
        if (corrected && *p0 > 0 && *p0 < 1) {
            const auto [pl, pu] = BiasCorrectedFractions(w, *p0);
            line += QStringLiteral("       ") + PercentileIntervalText(sorted, pl, pu, decimals);
        }
        lines << line;
    }
    return lines;
}

GraphPage SamplingHistogramPage(const std::vector<double> &sorted, int bars, bool normalCurve,
                                const QString &description)
{
    GraphPage page;
    page.GraphType = 2;
    page.GType = 2;
    page.Option2 = normalCurve ? 1 : 0;
    page.GYmin = page.GYmax = 0;
    page.GnbY = bars;
    page.GNbX = 1;
    RunningStats s;
    for (double e : sorted)
        s.add(e);
    // The axis limits are rounded in these copies, so the statistics stored further down still
    // show the true minimum and maximum.
    double lo = s.min, hi = s.max;
    NiceAxisRange(lo, hi, bars);
    page.GXmin = lo;
    page.GXMax = hi;
    page.GXGap = bars > 0 ? (hi - lo) / bars : 0;
    page.StatNbX = 1;
    page.StatNbY = 5;
    NewMatrix(page.GStat, 1, 5, 0.0);
    page.GStat->SetValue(1, 1, s.mean);
    page.GStat->SetValue(1, 2, s.n > 1 ? s.deviations / (s.n - 1) : 0);
    page.GStat->SetValue(1, 3, s.n);
    page.GStat->SetValue(1, 4, s.min);
    page.GStat->SetValue(1, 5, s.max);
    page.DataNbX = 1;
    page.DataNbY = std::int32_t(sorted.size());
    NewMatrix(page.Gdata, std::int64_t(sorted.size()), 1, 0.0);
    for (std::size_t i = 0; i < sorted.size(); ++i)
        page.Gdata->SetValue(std::int64_t(i + 1), 1, sorted[i]);
    page.GLabels = {GetIntlString(147), QString(), GetIntlString(841) + description, QString()};
    return page;
}

// Returns an empty string on success, otherwise the error text. NUM is the position in the given
// list; RunBootstrap passes sorted estimates, so there it is a rank and not the order of drawing.
// A missing p-value, or a p list shorter than the estimates, leaves the last field empty.
QString WriteBootstrapSamples(const QString &path, const std::vector<double> &estimates,
                              const std::vector<double> &pValues)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves an earlier file as it
    // was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QByteArray bytes = "NUM,ESTIMATOR,PROB\r\n";
    for (std::size_t i = 0; i < estimates.size(); ++i) {
        const double p = i < pValues.size() ? pValues[i] : SystemMissingValue;
        bytes += QByteArray::number(qulonglong(i + 1)) + ',' + fileNumber(estimates[i]).toLatin1() + ','
                 + (missing(p) ? QByteArray() : fileNumber(p).toLatin1()) + "\r\n";
    }
    if (file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return QString();
}

BootstrapResult RunBootstrap(const BootstrapInput &input)
{
    if (!input.options)
        throw std::logic_error("RunBootstrap needs the bootstrap options");
    if (!CaseData)
        throw std::logic_error("RunBootstrap needs the case matrix");
    OptionSet &opt = *input.options;
    const int mode = input.mode;
    BootstrapResult r;
    r.code = BootstrapCodeOfItem(mode, opt.item(mode == 1 ? QStringLiteral("Estimator1") : QStringLiteral("Estimator2")));
    const BootstrapCode *code = FindBootstrapCode(r.code);
    // An empty bound falls back to a very large negative or positive number, which leaves that
    // side of the range practically open.
    const auto bound = [&opt](const char *name, double none) {
        const QString text = opt.text(QLatin1String(name)).trimmed();
        return text.isEmpty() ? none : StrToValue(text);
    };
    const double g1 = bound("Value1", -99999999), g2 = bound("Value2", 99999999);

    // 1. the group filter, before the population is copied
    if (code && code->filter == BootFilter::TwoGroups)
        KeepTwoGroupCases(g1, g2);
    else if (code && code->filter == BootFilter::Range)
        DropCasesOutsideRange(g1, g2);

    // 2. the population and the observed statistic; the statistic may
    // sort, rank or reduce the cases, so it runs on a copy
    vmatrixptr population;
    CloneMatrix(*CaseData, population);
    // Read after the filter and before the statistic, which may change CaseCount: this is the
    // number of population rows that can be drawn.
    const std::int64_t n0 = CaseCount;
    r.observedCount = n0;
    r.observed = n0 > 0 ? BootstrapStatistic(r.code, g1, g2) : SystemMissingValue;
    const int columns = std::max(2, population->Cols());
    const std::int64_t size =
        opt.checked(QStringLiteral("SameSize")) ? n0 : std::max<std::int64_t>(1, std::int64_t(opt.value(QStringLiteral("SampleSize"))));
    r.resampleSize = size;
    // The table check is needed besides the missing test because BootstrapStatistic returns 0 for
    // an unknown code. An empty population also leaves here, so the loop never draws from zero
    // cases.
    if (!code || missing(r.observed)) {
        r.outcome = BootstrapResult::Outcome::InvalidEstimator;
        PageLines << GetIntlString(514);
        return r;
    }

    // 3. decimals of the report
    int decimals = code->decimals == kUnchangedDecimals ? input.xDecimals
                   : code->decimals == kSecondDecimals  ? input.yDecimals
                                                        : code->decimals;
    // The report uses at least three decimals: an input with 0 decimals is printed with 3, while a
    // code with a fixed 4 keeps 4.
    decimals = std::max(decimals, 3);
    XDecimals = std::uint8_t(decimals);

    // 4. the seed; a text that is no 32-bit integer is cleared
    if (const auto seed = ParseSeedText(opt.text(QStringLiteral("Seed")))) {
        RandomSeed = *seed;
    } else {
        if (!opt.text(QStringLiteral("Seed")).trimmed().isEmpty())
            opt.setText(QStringLiteral("Seed"), QString());
        SeedFromClock();
    }
    // Copied before the first draw and printed in the heading, so that a run seeded from the clock
    // can be repeated by entering this number.
    r.seed = RandomSeed;

    const std::int64_t N = std::max<std::int64_t>(1, std::int64_t(opt.value(QStringLiteral("NumberOfSamples"))));
    PageLines << GetIntlString(515) + IntToStrWidth(N, 3) + GetIntlString(516) + IntToStrWidth(size, 1)
                     + QStringLiteral(" observations") + GetIntlString(518) + QString::number(r.seed)
                     + QLatin1Char(')');
    PageLines << QStringLiteral("\r\n  ") + QLatin1String(code->item) + QStringLiteral(" = ")
                     + FormatNumberColumn(8, decimals, r.observed);

    // 5. the resampling loop, on CaseData as the resample matrix
    const bool power = code->hasPValue && opt.checked(QStringLiteral("PowerAnal"));
    std::vector<std::pair<double, double>> estimates;  // estimate, p
    estimates.reserve(std::size_t(N));
    // From here on CaseData is scratch space for the resamples; the cases survive only in
    // population.
    NewMatrix(CaseData, size + 1, columns, SystemMissingValue);
    const bool sortProgress = ShowSortProgress;
    ShowSortProgress = false;
    const std::uint32_t draws = std::uint32_t(n0);
    const double *first = population->rowData(1);
    const int from = population->Cols();
    if (mode != 1 && from < 2)
        throw std::logic_error("the pair bootstrap needs X and Y columns");
    const bool swapPairs = mode == 3 && code->paired;
    int failedInRow = 0;
    auto lastEvents = std::chrono::steady_clock::now();
    const QString progressText = GetIntlString(904);
    // Only accepted estimates advance the loop. A resample with a missing statistic is drawn
    // again, so the total number of draws can exceed N, and a long unbroken run of failures ends
    // the loop instead of repeating forever.
    while (std::int64_t(estimates.size()) < N) {
        if (StopRequested)
            break;
        // Reset for each resample, because the previous statistic may have lowered the count.
        CaseCount = size;
        vmatrix &m = *CaseData;
        m.SortedCol = 0;  // new values: an old sort mark would skip the next sort
        // rows are contiguous: the draws index the population directly
        double *row = m.rowData(1);
        const int stride = m.Cols();
        for (std::int64_t i = 1; i <= size; ++i, row += stride) {
            // The mode decides what is resampled. Mode 1 draws single values and mode 2 draws
            // whole X, Y pairs, which keeps their relation. Otherwise X and Y are drawn
            // separately, which breaks the relation and gives the distribution under no
            // association. The number and order of draws per case determine the result for a given
            // seed, so changing them changes the output of existing seeds.
            if (mode == 1) {
                row[0] = first[std::size_t(DrawResampleIndex(draws)) * std::size_t(from)];
            } else if (mode == 2) {
                const double *source = first + std::size_t(DrawResampleIndex(draws)) * std::size_t(from);
                row[0] = source[0];
                row[1] = source[1];
            } else {
                row[0] = first[std::size_t(DrawResampleIndex(draws)) * std::size_t(from)];
                row[1] = first[std::size_t(DrawResampleIndex(draws)) * std::size_t(from) + 1];
                // For paired statistics a coin flip also exchanges the two values, which makes the
                // differences symmetric around zero even when X and Y have different
                // distributions.
                if (swapPairs && DrawResampleIndex(2) == 1)
                    std::swap(row[0], row[1]);
            }
        }
        const double estimate = BootstrapStatistic(r.code, g1, g2);
        if (missing(estimate)) {
            if (++failedInRow >= kMaxFailedResamples) {
                r.outcome = BootstrapResult::Outcome::NoValidResample;
                break;
            }
            // keep Cancel reachable while nothing is accepted
            const auto now = std::chrono::steady_clock::now();
            if (now - lastEvents >= std::chrono::milliseconds(500)) {
                lastEvents = now;
                SetProgressTask(progressText + QString::number(estimates.size()));
            }
            continue;
        }
        failedInRow = 0;
        const double p = power ? BootstrapPValue(r.code, estimate, size) : SystemMissingValue;
        estimates.emplace_back(estimate, p);
        const std::int64_t done = std::int64_t(estimates.size());
        if (done % 10 == 0) {
            SetProgressTask(progressText + QString::number(done));
            lastEvents = std::chrono::steady_clock::now();
            const int total = std::max(AnalysisTotal, 1);
            // The gauge adds the share of the analyses already finished to the share of this one.
            // In the second of two analyses, with 500 of 1000 samples done, it shows 50 + 25 = 75.
            // An index of 0 is treated as the last analysis.
            const int before = AnalysisIndex == 0 ? AnalysisTotal - 1 : AnalysisIndex - 1;
            SetMainGauge(int(std::lround(double(before) / total * 100)
                             + std::lround(double(done) * 100 / (double(N) * total))));
            if (StopRequested)
                PageLines << GetIntlString(18);
        }
    }
    // Restored before the two early returns below, so that a cancelled or failed run does not
    // leave the sort progress switched off.
    ShowSortProgress = sortProgress;
    if (r.outcome == BootstrapResult::Outcome::NoValidResample) {
        PageLines << GetIntlString(19);
        return r;
    }
    // A stop request discards the run even if it arrives with the last sample: the result then
    // carries no estimates.
    if (StopRequested) {
        r.outcome = BootstrapResult::Outcome::Cancelled;
        // The loop may already have written this message after a progress update; the check keeps
        // it from appearing twice.
        if (PageLines.isEmpty() || PageLines.last() != GetIntlString(18))
            PageLines << GetIntlString(18);
        return r;
    }

    // 6. the sorted estimates become the case matrix
    NewMatrix(CaseData, N, 2, SystemMissingValue);
    for (std::int64_t i = 1; i <= N; ++i)
        CaseData->SetPair(i, estimates[std::size_t(i - 1)].first, estimates[std::size_t(i - 1)].second);
    // Sorting whole rows by the estimate keeps each p-value beside its own estimate. The intervals
    // and the search for p0 depend on this order.
    CaseData->SortRows(1, N, SortDirection::Ascending, 1);
    // With the count set to N, the shared column routines treat the estimates as if they were
    // cases.
    CaseCount = N;
    r.estimates.resize(std::size_t(N));
    r.pValues.resize(std::size_t(N));
    for (std::int64_t i = 1; i <= N; ++i) {
        r.estimates[std::size_t(i - 1)] = CaseData->GetValue(i, 1);
        r.pValues[std::size_t(i - 1)] = CaseData->GetValue(i, 2);
    }
    summaryRows(1);
    ComputeColumnStats(1);
    const double variance = VarSummary->GetValue(1, colVariance);
    SetProgressTask(GetIntlString(763));

    if (opt.checked(QStringLiteral("Descriptive"))) {
        PageLines << GetIntlString(519);
        PrintDescriptiveStatistics(1, N, 1);
    }
    if (opt.checked(QStringLiteral("ConfidenceInterval"))) {
        std::optional<double> p0;
        if (code->biasCorrected) {
            // Counts the estimates strictly below the observed value, ties excluded: 480 of 1000
            // gives p0 = 0.48.
            const auto below = std::lower_bound(r.estimates.begin(), r.estimates.end(), r.observed) - r.estimates.begin();
            p0 = double(below) / double(N);
        }
        PageLines << ConfidenceIntervalLines(r.estimates, opt.value(QStringLiteral("ConfidenceWidth")), decimals, p0);
    }
    if (opt.checked(QStringLiteral("Percentiles")))
        PrintPercentiles(int(opt.value(QStringLiteral("NbTiles"))));
    if (power) {
        const double alpha = [&opt] {
            const double a = StrToValue(opt.text(QStringLiteral("AlphaLevel")));
            return missing(a) ? 0.0 : a;
        }();
        std::vector<double> levels = {0.01, 0.05, 0.1};
        // The user's level joins the three fixed ones only if it is positive and not already among
        // them; a missing entry became 0 above and adds nothing.
        if (alpha > 0 && std::find(levels.begin(), levels.end(), alpha) == levels.end()) {
            levels.push_back(alpha);
            std::sort(levels.begin(), levels.end());
        }
        const bool twoTailsOnly = r.code == 28 || r.code == 32 || r.code == 33;
        PageLines << GetIntlString(mode == 3 ? 377 : 376);
        if (twoTailsOnly)
            PageLines << GetIntlString(378);
        else
            PageLines << GetIntlString(379) << GetIntlString(380);
        for (double level : levels) {
            double low = 0, high = 0, two = 0;
            for (std::size_t i = 0; i < r.estimates.size(); ++i) {
                const double p = r.pValues[i];
                // an estimate without a p-value rejects nothing
                if (missing(p))
                    continue;
                // Rejections are split by the sign of the estimate, with an exact zero counted on
                // the high side. The two-tailed count ignores the sign but demands half the level,
                // so at 0.05 it needs p below 0.025.
                if (p < level)
                    (r.estimates[i] < 0 ? low : high) += 1;
                if (p < level / 2)
                    two += 1;
            }
            // The percentages are based on all N samples, so estimates without a p-value lower the
            // power instead of being left out.
            const double scale = 100.0 / double(N);
            if (twoTailsOnly)
                PageLines << levelLine(level, {(low + high) * scale}, 11);
            else
                PageLines << levelLine(level, {low * scale, high * scale, two * scale}, 10);
        }
    }
    // When all estimates are equal the variance is 0 and no chart is made, since there is no
    // spread to divide into bars.
    if (variance > 0 && opt.checked(QStringLiteral("GraphicHistogram"))) {
        const QString description =
            mode == 1 ? QString::fromLatin1(code->item).toLower() + QStringLiteral("\r\n") + input.xCaption
                      : QString::fromLatin1(code->item) + QStringLiteral("\r\n") + input.yName + GetIntlString(784)
                            + input.xName;
        r.charts.push_back(SamplingHistogramPage(r.estimates, int(opt.value(QStringLiteral("NbHisto"))),
                                                 opt.checked(QStringLiteral("NormalCurve")), description));
    }
    if (opt.checked(QStringLiteral("SaveBoot")) && !input.csvFolder.isEmpty()) {
        const QString path = QDir(input.csvFolder).filePath(QStringLiteral("BOOT1.CSV"));
        // A write error does not fail the run: it is returned in csvError, and csvPath is set only
        // after success. The file name is fixed, so a later run into the same folder replaces the
        // earlier samples.
        r.csvError = WriteBootstrapSamples(path, r.estimates, power ? r.pValues : std::vector<double>());
        if (r.csvError.isEmpty())
            r.csvPath = path;
    }
    return r;
}
