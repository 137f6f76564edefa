/*
 * Transforms a series step by step, then charts, describes and correlates it. RunTimeSeries keeps
 * the current series in column 1 and its length in n, which sampling and differencing shorten, so
 * later steps must use the new n. Column 2 is working space, holding in turn the values for
 * medians, the smoothed series, row numbers and lagged values. The chart must therefore be copied
 * before the descriptive step overwrites it. The printing functions work from the result alone,
 * and the control-limit, range and descriptive helpers also serve the single-case page.
 */
#include "stats/more/time_series.h"

#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "analysis/data_readers.h"
#include "analysis/option_set.h"
#include "analysis/page_buffer.h"
#include "core/message_table.h"
#include "core/report_columns.h"
#include "core/shared_state.h"
#include "core/shell_services.h"
#include "core/text_format.h"
#include "math/math_library.h"
#include "stats/core/descriptives.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

// The kinds of the OnWhat, BinStat and TypeSmooth lists.
enum SampleUnit { ObservedData = 0, FixedSamples = 1, MovingSamples = 2 };
// The values are list positions from the option set. A position not handled by name in
// sampleStatistic gives the mean.
enum SampleStatistic { StatMean = 0, StatMedian, StatSd, StatMin, StatMax, StatRange };
enum Smoothing { NoSmoothing = 0, MovingAverage = 1, RunningMedian = 2, Exponential = 3 };
// The two specified kinds still start from the statistics of all rows, and fields that are filled
// in then replace them.
enum ControlBase { AllData = 0, DefinedRange = 1, SpecifiedMeanSd = 2, SpecifiedMeanLimits = 3 };

constexpr int kBarWidth = 40;
constexpr int kBarCentre = 20;

QString text(const OptionSet &opt, const char *name)
{
    return opt.text(QLatin1String(name));
}

// The statistic of rows first..last (a block or a window) whose values
// went into `run`; the median sorts column 2 of those rows.
double sampleStatistic(vmatrix &m, std::int64_t first, std::int64_t last, const RunningStats &run, int kind)
{
    switch (kind) {
    case StatMedian: {
        // Column 2 holds a copy of the values, so sorting it leaves the time order in column 1
        // intact.
        m.SortColumn(first, last, 2);
        // With rows 5..9, s is 5 and the middle is row 9 - 2 = 7. With rows 5..8, s is 4 and the
        // median is the mean of rows 6 and 7.
        const std::int64_t s = last - first + 1;
        if (s % 2 == 1)
            return m.GetValue(last - s / 2, 2);
        return (m.GetValue(last - s / 2, 2) + m.GetValue(last - s / 2 + 1, 2)) / 2;
    }
    // `deviations` is a sum of squares here, not yet a variance. Testing it for 0 first avoids 0 /
    // 0 for a sample of one value.
    case StatSd: return run.deviations == 0 ? 0.0 : std::sqrt(run.deviations / (run.n - 1));
    case StatMin: return run.min;
    case StatMax: return run.max;
    case StatRange: return run.max - run.min;
    default: return run.mean;
    }
}

// Fixed samples: the statistic of every complete block of s rows, in the
// block's order; the rows of a last incomplete block are dropped.
std::int64_t fixedSamples(vmatrix &m, std::int64_t count, std::int64_t s, int kind)
{
    // With 8 rows and s = 3, rows 1-3 go to row 1 and rows 4-6 to row 2, rows 7-8 are dropped and
    // 2 is returned. Row M / s is at or above M, so the results overwrite only values already
    // read. The median relies on column 2 being a copy of column 1, made by RunTimeSeries
    // beforehand.
    RunningStats run;
    for (std::int64_t M = 1; M <= count; ++M) {
        run.add(m.GetValue(M, 1));
        if (M % s == 0) {
            m.SetValue(M / s, 1, sampleStatistic(m, M - s + 1, M, run, kind));
            run = RunningStats();
        }
    }
    return count / s;
}

// Moving samples: the statistic of every window of s consecutive rows, at
// the window's first row. Column 2 receives each window's values again,
// as the median sorts them.
std::int64_t movingSamples(vmatrix &m, std::int64_t count, std::int64_t s, int kind)
{
    // Five rows with s = 3 give 3 windows. A window longer than the series gives 0 or less, which
    // skips the loop and is returned as 0.
    const std::int64_t windows = count - s + 1;
    for (std::int64_t k = 1; k <= windows; ++k) {
        RunningStats run;
        for (std::int64_t r = k; r < k + s; ++r) {
            const double x = m.GetValue(r, 1);
            run.add(x);
            m.SetValue(r, 2, x);
        }
        // Row k can be overwritten now because the next window starts at row k + 1.
        m.SetValue(k, 1, sampleStatistic(m, k, k + s - 1, run, kind));
    }
    return std::max<std::int64_t>(windows, 0);
}

RunningStats columnStats(const vmatrix &m, std::int64_t count)
{
    RunningStats run;
    for (std::int64_t i = 1; i <= count; ++i)
        run.add(m.GetValue(i, 1));
    return run;
}

// Lower-case item text of a list control.
QString itemText(const OptionSet &opt, const char *name)
{
    return text(opt, name).toLower();
}

// The chart title's tail: the samples, then the smoothing.
QString titleSuffix(const OptionSet &opt, QString &sampleSuffix)
{
    // The sample part is also handed back separately, since the chart adds it to the axis caption
    // while the title takes the full tail.
    sampleSuffix.clear();
    if (opt.item(QStringLiteral("OnWhat")) > ObservedData)
        sampleSuffix = QStringLiteral(" - ") + itemText(opt, "OnWhat") + QStringLiteral(" = ")
                       + QString::number(opt.value(QStringLiteral("BinSize"))) + QStringLiteral(" (")
                       + itemText(opt, "BinStat") + u')';
    QString tail = sampleSuffix;
    if (!tail.isEmpty())
        tail += QStringLiteral("\r\n");
    switch (opt.item(QStringLiteral("TypeSmooth"))) {
    case MovingAverage:
    case RunningMedian:
        tail += QStringLiteral(" (") + itemText(opt, "TypeSmooth") + QStringLiteral(" = ") + text(opt, "SmoothString")
                + u')';
        break;
    case Exponential:
        tail += QStringLiteral(" (") + itemText(opt, "TypeSmooth") + QStringLiteral(", alpha = ") + text(opt, "Alpha")
                + u')';
        break;
    default: break;
    }
    return tail;
}

bool hasText(const OptionSet &opt, const char *name)
{
    // Looks at the text and not at the number, so an entered 0 counts as given while a blank field
    // keeps the computed value.
    return !text(opt, name).trimmed().isEmpty();
}

GraphPage chartPage(const OptionSet &opt, const TimeSeriesInput &input, const vmatrix &m, std::int64_t n, double low,
                    double high, bool smoothed)
{
    GraphPage page;
    const bool controlBars = opt.checked(QStringLiteral("ControlBars"));
    const double width = ControlLimitWidth(opt.value(QStringLiteral("ConfidenceWidth")));
    page.Option1 = ControlBarOptions(controlBars, opt.checked(QStringLiteral("ShowZone")));
    if (controlBars)
        page.OptionSingle = float(width);
    const int smoothing = std::max(0, opt.item(QStringLiteral("TypeSmooth")));
    page.Option2 = std::uint8_t(smoothing);
    page.Option3 = std::uint8_t(smoothing);
    page.GraphType = 18;
    page.GType = 8;
    page.GNbX = 2;
    page.GnbY = std::int32_t(n);
    NiceAxisRange(low, high, 10);
    page.GYmin = low;
    page.GYmax = high;
    page.GYgap = (high - low) / 10;
    page.GXmin = 0;
    // The axis runs from 0 to n + 1, leaving one free position on either side of the points. The
    // division in the gap is a whole-number one: 57 points give a gap of 5.
    page.GXMax = double(n + 1);
    page.GXGap = n < 11 ? 1 : double(n / 10);

    const int base = opt.item(QStringLiteral("Base"));
    ControlLimitStats limits;
    // For the other bases the large upper bound simply means the whole series, as ColumnStatsRange
    // cuts it to n.
    if (base == DefinedRange)
        limits = ColumnStatsRange(m, n, 1, std::int64_t(opt.value(QStringLiteral("BarMin"))),
                                  std::int64_t(opt.value(QStringLiteral("BarMax"))));
    else
        limits = ColumnStatsRange(m, n, 1, 1, 99999999);
    if (base == SpecifiedMeanSd || base == SpecifiedMeanLimits) {
        if (hasText(opt, "DefinedMean"))
            limits.mean = opt.value(QStringLiteral("DefinedMean"));
    }
    // The standard deviation is stored as its square because the root is taken further down for
    // all bases alike.
    if (base == SpecifiedMeanSd && hasText(opt, "DefinedSD")) {
        const double sd = opt.value(QStringLiteral("DefinedSD"));
        limits.variance = sd * sd;
    }
    const bool withLimits = base == SpecifiedMeanLimits;
    if (withLimits && hasText(opt, "SpecifiedUSL") && hasText(opt, "SpecifiedLSL")) {
        // The distance between the two limits is read as six standard deviations, three on each
        // side: 16 and 4 give 2, stored as the variance 4. With either limit blank the computed
        // variance stays.
        const double spread = (opt.value(QStringLiteral("SpecifiedUSL")) - opt.value(QStringLiteral("SpecifiedLSL"))) / 6;
        limits.variance = spread * spread;
    }
    page.StatNbX = withLimits ? 6 : 4;
    page.StatNbY = 1;
    NewMatrix(page.GStat, page.StatNbX, 1, 0.0);
    const double sd = std::sqrt(limits.variance);
    page.GStat->SetValue(1, 1, limits.mean);
    page.GStat->SetValue(2, 1, ControlLimitHalfWidth(sd, width));
    page.GStat->SetValue(3, 1, width);
    page.GStat->SetValue(4, 1, sd);
    if (withLimits) {
        if (hasText(opt, "SpecifiedUSL"))
            page.GStat->SetValue(5, 1, opt.value(QStringLiteral("SpecifiedUSL")));
        if (hasText(opt, "SpecifiedLSL"))
            page.GStat->SetValue(6, 1, opt.value(QStringLiteral("SpecifiedLSL")));
    }

    page.DataNbX = smoothed ? 2 : 1;
    page.DataNbY = std::int32_t(n);
    NewMatrix(page.Gdata, n, page.DataNbX, 0.0);
    // Copied by value, as the descriptive and correlation steps will sort or overwrite both
    // columns.
    for (std::int64_t i = 1; i <= n; ++i)
        for (int c = 1; c <= page.DataNbX; ++c)
            page.Gdata->SetValue(i, c, m.GetValue(i, c));

    QString sampleSuffix;
    const QString tail = titleSuffix(opt, sampleSuffix);
    page.GLabels = {input.caption + sampleSuffix, QString(), GetIntlString(188) + input.name + tail,
                    GetIntlString(187)};
    return page;
}

// The partial autocorrelation of lag k from the autocorrelations of lags
// 1..k: the last coefficient of the Yule-Walker equations by Cramer's rule.
double partialAutocorrelation(const std::array<double, kMaxLags + 1> &acf, int k)
{
    // P holds the autocorrelation of lag |i - j|, so acf[0] must be 1 for the diagonal. Pk is P
    // with its last row replaced by lags 1..k; as P is symmetric, replacing the row gives the same
    // determinant as replacing the column. For k = 2 with 0.5 and 0.4 the determinants are 0.75
    // and 0.15, and the result is 0.2.
    vmatrix P(k, k), Pk(k, k);
    for (int i = 1; i <= k; ++i)
        for (int j = 1; j <= k; ++j) {
            const double v = acf[std::size_t(std::abs(i - j))];
            P.SetValue(i, j, v);
            Pk.SetValue(i, j, i == k ? acf[std::size_t(j)] : v);
        }
    const double det = MatrixDeterminant(P, k);
    // Equations without a unique solution give 0 instead of a division by zero.
    return det == 0 ? 0.0 : MatrixDeterminant(Pk, k) / det;
}

// The transformation lines: the first carries the caption, the later ones
// stand under its text.
class TransformationLines
{
public:
    explicit TransformationLines(QStringList &lines) : m_lines(lines) {}
    void add(const QString &text)
    {
        m_lines << (m_count == 0 ? GetIntlString(178) + text : QString(17, u' ') + text);
        ++m_count;
    }

private:
    // Only a reference is kept, so the list must outlive this object.
    QStringList &m_lines;
    int m_count = 0;
};

} // namespace

ControlLimitStats ColumnStatsRange(const vmatrix &m, std::int64_t count, int col, std::int64_t first,
                                   std::int64_t last)
{
    ControlLimitStats stats;
    // The order matters: bounds are cut or filled in before the emptiness test. With 30 rows, 0
    // and 0 become 1..30, while 40..50 becomes 40..30 and returns a missing mean.
    if (last > count)
        last = count;
    if (first == 0)
        first = 1;
    if (last == 0)
        last = count;
    if (last < first) {
        stats.mean = SystemMissingValue;
        return stats;
    }
    RunningStats run;
    for (std::int64_t i = first; i <= last; ++i)
        run.add(m.GetValue(i, col));
    stats.n = run.n;
    stats.mean = run.mean;
    // One value or equal values give variance 0, without dividing by n - 1 = 0.
    stats.variance = run.deviations != 0 ? run.deviations / (run.n - 1) : 0.0;
    return stats;
}

double ControlLimitWidth(double width)
{
    // A width of 100 would ask ControlLimitHalfWidth for the quantile at probability 1, which is
    // infinite.
    return width >= 100 ? 99.999 : width;
}

double SmoothingAlpha(double alpha)
{
    return alpha > 1 ? 1.0 : alpha;
}

std::uint8_t ControlBarOptions(bool controlBars, bool zones)
{
    if (!controlBars)
        return 0;
    // Zones count only together with the control bars; without bars the function has already
    // returned 0.
    return zones ? 3 : 1;
}

double ControlLimitHalfWidth(double sd, double width)
{
    // A width of 95 asks for the quantile at 0.975. With 99999 degrees of freedom this is
    // practically the normal 1.96, so a standard deviation of 2 gives about 3.92.
    return sd * StudentTQuantile(99999, 1 - (1 - width / 100) / 2);
}

QStringList DescriptiveBlockLines(vmatrix &m, std::int64_t count, std::int64_t first, std::int64_t last, int col,
                                  std::uint8_t decimals)
{
    // The block is printed by the shared routine, which works on the run's
    // case matrix and page: the matrix is lent to it for the call.
    struct Loan
    {
        vmatrix &m;
        bool moved;
        vmatrixptr savedCases;
        // These initialisers save the shared values before the constructor body replaces them.
        std::int64_t savedCount = CaseCount;
        std::uint8_t savedDecimals = XDecimals;
        QStringList savedLines;
        // When the matrix already is CaseData nothing is moved, as moving it onto itself would
        // lose the rows.
        Loan(vmatrix &matrix, std::int64_t count, std::uint8_t decimals) : m(matrix), moved(CaseData.get() != &matrix)
        {
            if (moved) {
                savedCases = std::move(CaseData);
                CaseData = std::make_unique<vmatrix>(std::move(m));
            }
            CaseCount = count;
            XDecimals = decimals;
            // savedLines is still empty, so the swap both keeps the page written so far and gives
            // the routine an empty one.
            savedLines.swap(PageLines);
        }
        // Runs also when the routine throws, so the caller's matrix and the shared state come back
        // in either case. The matrix returns with whatever row order the routine left.
        ~Loan()
        {
            if (moved) {
                m = std::move(*CaseData);
                CaseData = std::move(savedCases);
            }
            CaseCount = savedCount;
            XDecimals = savedDecimals;
            PageLines.swap(savedLines);
        }
    };
    QStringList lines;
    {
        Loan loan(m, count, decimals);
        PrintDescriptiveStatistics(first, last, col);
        // The lines must be copied inside this block, because the end of the loan puts the former
        // page back.
        lines = PageLines;
    }
    return lines;
}

// Column 2 must hold the series shifted by the lag in rows 1..overlap. The denominator runs over
// all rows but the numerator over the overlap alone, which pulls long lags towards 0. For 1, 2, 3,
// 4 at lag 1 that is 1.25 / 5 = 0.25.
double Autocorrelation(const vmatrix &m, std::int64_t count, std::int64_t overlap, double mean)
{
    double denominator = 0;
    for (std::int64_t i = 1; i <= count; ++i) {
        const double d = m.GetValue(i, 1) - mean;
        denominator += d * d;
    }
    double numerator = 0;
    for (std::int64_t i = 1; i <= overlap; ++i)
        numerator += (m.GetValue(i, 1) - mean) * (m.GetValue(i, 2) - mean);
    return denominator == 0 ? 0.0 : numerator / denominator;
}

TimeSeriesResult RunTimeSeries(const TimeSeriesInput &input)
{
    if (!input.options || !input.cases)
        throw std::logic_error("RunTimeSeries needs the time-series options and the series");
    const OptionSet &opt = *input.options;
    vmatrix &m = *input.cases;
    TimeSeriesResult r;
    std::int64_t n = input.caseCount;
    if (m.Cols() < 2)
        m.AddColumns(2 - m.Cols());
    for (std::int64_t i = 1; i <= n; ++i)
        m.SetValue(i, 2, m.GetValue(i, 1));

    // 1. Samples.
    const int unit = opt.item(QStringLiteral("OnWhat"));
    // At least 1, since fixedSamples takes the row number modulo this size.
    const auto binSize = std::max<std::int64_t>(1, std::int64_t(opt.value(QStringLiteral("BinSize"))));
    const int binStat = opt.item(QStringLiteral("BinStat"));
    if (unit == FixedSamples)
        n = fixedSamples(m, n, binSize, binStat);
    else if (unit == MovingSamples)
        n = movingSamples(m, n, binSize, binStat);
    r.seriesLength = n;

    TransformationLines transformations(r.transformLines);
    // 2. Natural log.
    if (opt.checked(QStringLiteral("TakeLog"))) {
        for (std::int64_t i = 1; i <= n; ++i) {
            const double x = m.GetValue(i, 1);
            if (!(x > 0)) {
                r.notice = 179;
                return r;
            }
            m.SetValue(i, 1, std::log(x));
        }
        transformations.add(GetIntlString(180));
    }
    // 3. Demeaning.
    const bool demeaned = opt.checked(QStringLiteral("RemoveMean"));
    // The mean is that of the sampled and logged series, taken once before any row changes. The
    // flag is used again for the chart range.
    if (demeaned) {
        transformations.add(GetIntlString(181));
        const double mean = columnStats(m, n).mean;
        for (std::int64_t i = 1; i <= n; ++i)
            m.SetValue(i, 1, m.GetValue(i, 1) - mean);
    }
    // 4. Differencing.
    if (opt.checked(QStringLiteral("TakeDifference"))) {
        const auto d = std::int64_t(opt.value(QStringLiteral("NbDifferences")));
        if (d > n) {
            // Written straight to the list and not through `transformations`, so a refused step
            // does not use up the caption.
            r.transformLines << GetIntlString(182);
        } else {
            transformations.add(GetIntlString(183) + IntToStrWidth(d, 1) + u')');
            // Each pass leaves one row fewer: 1, 4, 9, 16 becomes 3, 5, 7 and then 2, 2. Going
            // upwards reads row i + 1 before it is overwritten.
            for (std::int64_t k = 1; k <= d; ++k)
                for (std::int64_t i = 1; i <= n - k; ++i)
                    m.SetValue(i, 1, m.GetValue(i + 1, 1) - m.GetValue(i, 1));
            n -= std::max<std::int64_t>(d, 0);
        }
    }
    // 5. Seasonal differencing.
    if (opt.checked(QStringLiteral("Seasonality"))) {
        const auto s = std::int64_t(opt.value(QStringLiteral("NbSeasons")));
        if (s > n) {
            r.transformLines << GetIntlString(184);
        } else {
            transformations.add(GetIntlString(185) + QString::number(s) + u')');
            // With 10 rows and a season of 4, row 1 becomes row 5 minus row 1, and 6 rows remain.
            for (std::int64_t i = 1; i <= n - s; ++i)
                m.SetValue(i, 1, m.GetValue(i + s, 1) - m.GetValue(i, 1));
            n -= std::max<std::int64_t>(s, 0);
        }
    }
    // Nothing left to chart or correlate.
    if (n <= 0) {
        r.seriesLength = 0;
        r.notice = 19;
        return r;
    }
    r.seriesLength = n;

    // 6. The statistics of the transformed series.
    const RunningStats stats = columnStats(m, n);
    // The clamp keeps the lag within the fixed arrays of the result. At a lag equal to n there is
    // no overlap and the autocorrelation is 0.
    const int lagsAsked = std::clamp(int(opt.value(QStringLiteral("NBLag"))), 0, kMaxLags);
    r.nbLags = int(std::min<std::int64_t>(lagsAsked, n));

    // 7. The chart's vertical range.
    const double g = 0.3 * (stats.max - stats.min);
    double low = stats.min - g;
    double high = stats.max + g;
    if (demeaned) {
        if (std::fabs(low) > high)
            high = std::fabs(low);
        else
            low = -high;
    }

    // 8. Smoothing, into column 2.
    const int smoothing = opt.item(QStringLiteral("TypeSmooth"));
    if (smoothing == MovingAverage || smoothing == RunningMedian)
        ApplyRunningSmoothers(m, n, text(opt, "SmoothString"), 1, n, smoothing, 2, 1);
    else if (smoothing == Exponential)
        ExponentialSmooth(m, 1, n, 1, SmoothingAlpha(opt.value(QStringLiteral("Alpha"))));

    // 9. The chart.
    if (opt.checked(QStringLiteral("GraphPlot2")))
        r.charts.push_back(chartPage(opt, input, m, n, low, high, smoothing > NoSmoothing));

    // 10. The descriptive block; the row numbers in column 2 put the series
    // back in case order after it.
    if (opt.checked(QStringLiteral("DescStat"))) {
        // The numbers replace the smoothed values, which the chart already holds. Without the sort
        // that follows, the lags below would pair values in sorted order and not in time order.
        for (std::int64_t i = 1; i <= n; ++i)
            m.SetValue(i, 2, double(i));
        r.descriptiveLines = DescriptiveBlockLines(m, n, 1, n, 1, input.decimals);
        m.SortRows(1, n, SortDirection::Ascending, 2);
    }

    // 11. Autocorrelations and partial autocorrelations.
    r.acf = opt.checked(QStringLiteral("ACF"));
    r.pacf = opt.checked(QStringLiteral("PACF"));
    r.acfValues[0] = 1;
    if (r.acf || r.pacf) {
        // The autocorrelation is computed even when only the partial one is asked for, since lag k
        // of the latter needs lags 1..k of the former. Rising k guarantees they are there.
        for (int k = 1; k <= r.nbLags; ++k) {
            SetProgressTask(QStringLiteral("Lag #") + QString::number(k));
            for (std::int64_t i = 1; i <= n - k; ++i)
                m.SetValue(i, 2, m.GetValue(i + k, 1));
            r.acfValues[std::size_t(k)] = Autocorrelation(m, n, n - k, stats.mean);
            r.pacfValues[std::size_t(k)] = partialAutocorrelation(r.acfValues, k);
        }
    }
    return r;
}

QString CorrelogramBar(double r, double se)
{
    QString bar(kBarWidth, u' ');
    const auto put = [&bar](long position, QChar c) {
        // Positions outside the bar are dropped: r = -1 aims at position 0, so its stars begin at
        // 1.
        if (position >= 1 && position <= kBarWidth)
            bar[position - 1] = c;
    };
    // For r = 0.25 and se = 0.1 the stars fill positions 20 to 25. The limits lie at 1.96 se,
    // scaled by 20 to 39.2 se, which rounds to 4, so dots go to 16 and 24. The dots are put last
    // and show through the stars.
    const long q = kBarCentre + std::lrint(20 * r);
    for (long p = std::min<long>(kBarCentre, q); p <= std::max<long>(kBarCentre, q); ++p)
        put(p, u'*');
    const long spread = std::lrint(39.2 * se);
    put(kBarCentre + spread, u'.');
    put(kBarCentre - spread, u'.');
    return bar;
}

void PrintCorrelogram(const TimeSeriesResult &result, int kind, QStringList &lines)
{
    const double n = double(result.seriesLength);
    lines << GetIntlString(kind == 1 ? 169 : 170) << GetIntlString(475);
    QString axis = QString(32, u' ') + u'+';
    for (int i = 1; i <= 8; ++i)
        axis += QString(4, QChar(0x2014)) + (i < 8 ? QStringLiteral("+") : QStringLiteral("-+"));
    lines << axis;
    double squares = 0;  // of the autocorrelations of the lags before
    for (int k = 1; k <= result.nbLags; ++k) {
        const double r = kind == 1 ? result.acfValues[std::size_t(k)] : result.pacfValues[std::size_t(k)];
        // The error for lag k uses only the lags before it, so `squares` is updated afterwards.
        // With n = 100 and a first autocorrelation of 0.5, lag 1 has 0.1 and lag 2 has sqrt(1.5 /
        // 100), about 0.122. Partial autocorrelations keep 0.1 throughout.
        const double se = kind == 1 ? std::sqrt((1 + 2 * squares) / n) : std::sqrt(1 / n);
        squares += result.acfValues[std::size_t(k)] * result.acfValues[std::size_t(k)];
        const double p = 2 * StudentTProb(std::fabs(r) / se, n);
        lines << IntToStrWidth(k, 6) + FormatNumberColumn(8, 3, r) + FormatNumberColumn(7, 3, se)
                     + FormatNumberColumn(7, 3, p) + QString(5, u' ') + CorrelogramBar(r, se);
    }
}

void PrintTimeSeries(const TimeSeriesResult &result, std::int64_t missingCases, QStringList &lines)
{
    lines << result.transformLines;
    // The transformation lines are already out, so a page with a notice still shows the steps done
    // before the stop.
    if (result.notice != 0) {
        lines << GetIntlString(result.notice);
        return;
    }
    lines << result.descriptiveLines;
    if (result.acf)
        PrintCorrelogram(result, 1, lines);
    if (result.pacf)
        PrintCorrelogram(result, 2, lines);
    // The count is the length after sampling and differencing, not the number of cases read.
    AddCaseCountLine(lines, result.seriesLength, missingCases);
}
