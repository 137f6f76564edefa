/*
 * Splits one subject's outcomes into phases, charts them and prints statistics by phase.
 * RunSingleCaseDesign changes column 2 in place, cumulating first and taking logs second, so the
 * range, the phases, the smoother and the chart see the transformed outcome. The phases must be
 * known before smoothing, which is given one phase's rows at a time. The detailed statistics come
 * last because they may reorder rows, and by then the chart page has its own copy.
 * PrintSingleCaseDesign reads the finished result and does not need the matrix.
 */
#include "stats/more/single_case.h"

#include "analysis/analysis_data.h"
#include "analysis/option_set.h"
#include "core/message_table.h"
#include "core/report_columns.h"
#include "core/shared_state.h"
#include "core/text_format.h"
#include "data/value_label_text.h"
#include "stats/more/time_series.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// The values are the list positions that opt.item returns, and they are also handed to
// ApplyRunningSmoothers as its kind, so they must not be renumbered.
enum Smoothing { NoSmoothing = 0, MovingAverage = 1, RunningMedian = 2, Exponential = 3 };
enum Statistics { NoStatistics = 0, Brief = 1, Detailed = 2 };

// The phases: maximal runs of equal condition codes, in row order.
std::vector<SingleCasePhase> findPhases(const vmatrix &m, std::int64_t n)
{
    // Codes 1, 1, 2, 1 give three phases, rows 1-2, 3-3 and 4-4. With n = 0 the list stays empty.
    std::vector<SingleCasePhase> phases;
    for (std::int64_t i = 1; i <= n; ++i) {
        const double code = m.GetValue(i, 1);
        if (phases.empty() || phases.back().code != code) {
            SingleCasePhase phase;
            phase.code = code;
            phase.first = i;
            phases.push_back(phase);
        }
        // Moving `last` with the row makes the phases cover 1..n without gap or overlap.
        phases.back().last = i;
        phases.back().stats.add(m.GetValue(i, 2));
    }
    // Until here `deviations` is the sum of squared deviations. Outcomes 2, 4, 6 give 8, and 8 / 2
    // leaves the variance 4. The zero test also keeps a phase of one row from dividing by 0.
    for (SingleCasePhase &phase : phases)
        if (phase.stats.deviations != 0)
            phase.stats.deviations /= phase.stats.n - 1;
    return phases;
}

GraphPage chartPage(const OptionSet &opt, const SingleCaseInput &input, const vmatrix &m, std::int64_t n,
                    double smallest, double largest, bool smoothed)
{
    GraphPage page;
    const bool controlBars = opt.checked(QStringLiteral("ControlBars"));
    const double width = ControlLimitWidth(opt.value(QStringLiteral("ConfidenceWidth")));
    page.Option4 = smoothed ? 1 : 0;
    page.Option3 = opt.checked(QStringLiteral("VerticalLines")) ? 1 : 0;
    page.Option1 = ControlBarOptions(controlBars, opt.checked(QStringLiteral("ShowZone")));
    if (controlBars)
        page.OptionSingle = float(width);
    // A negative item, meaning no choice, is raised to 0 because Option2 takes a byte and -1 would
    // turn into 255.
    const int trend = std::max(0, opt.item(QStringLiteral("TypeTrend")));
    page.Option2 = std::uint8_t(trend);

    // The control limits come from the transformed but unsmoothed outcome in column 2.
    // ColumnStatsRange reads a bound of 0 as the first or last row.
    const ControlLimitStats limits = ColumnStatsRange(m, n, 2, std::int64_t(opt.value(QStringLiteral("BarMininimum"))),
                                                      std::int64_t(opt.value(QStringLiteral("BarMaximum"))));
    const double sd = std::sqrt(limits.variance);
    page.StatNbX = 4;
    page.StatNbY = 1;
    NewMatrix(page.GStat, 4, 1, 0.0);
    page.GStat->SetValue(1, 1, limits.mean);
    page.GStat->SetValue(2, 1, ControlLimitHalfWidth(sd, width));
    page.GStat->SetValue(3, 1, width);
    page.GStat->SetValue(4, 1, sd);

    page.GraphType = 19;
    page.GType = 1;
    page.DataNbY = page.GnbY = std::int32_t(n);
    page.DataNbX = page.GNbX = smoothed ? 3 : 2;
    NewMatrix(page.Gdata, n, page.DataNbX, 0.0);
    // The page gets its own copy, so later sorting of the case matrix cannot disturb the chart.
    // Column 3 is copied when it holds smoothed values.
    for (std::int64_t i = 1; i <= n; ++i)
        for (int c = 1; c <= page.DataNbX; ++c)
            page.Gdata->SetValue(i, c, m.GetValue(i, c));

    QString title = GetIntlString(190);
    if (trend > 0)
        title += QStringLiteral(" (") + opt.text(QStringLiteral("TypeTrend")).toLower() + u')';
    page.GLabels = {input.yCaption, QString(), title, input.xCaption};

    // The axis starts at 0 unless outcomes fall below it; then it leaves as
    // much room below the smallest as above the largest.
    const double margin = (largest - smallest) / 8;
    // Outcomes from 4 to 20 give a margin of 2 and a range of 0 to 22; outcomes from -4 to 12 give
    // -6 to 14, both before NiceAxisRange.
    double high = largest + margin;
    double low = smallest >= 0 ? 0.0 : smallest - margin;
    NiceAxisRange(low, high, 10);
    page.GYmin = low;
    page.GYmax = high;
    // Taken after NiceAxisRange, so that ten gaps span the final axis exactly.
    page.GYgap = (high - low) / 10;
    return page;
}

} // namespace

SingleCaseResult RunSingleCaseDesign(const SingleCaseInput &input)
{
    if (!input.options || !input.cases)
        throw std::logic_error("RunSingleCaseDesign needs the single-case options and the cases");
    const OptionSet &opt = *input.options;
    vmatrix &m = *input.cases;
    const std::int64_t n = input.caseCount;
    SingleCaseResult r;
    r.xName = input.xName;
    r.xField = input.xField;
    r.caseCount = n;
    r.decimals = input.yDecimals;
    // A negative item counts as no statistics. Cumulation then runs downwards, adding the row
    // above, which is already a total: 3, 1, 2 becomes 3, 4, 6.
    r.statistics = std::max(0, opt.item(QStringLiteral("Statistics")));

    // 1. Cumulative frequency.
    if (opt.checked(QStringLiteral("CumulFrequency")))
        for (std::int64_t i = 2; i <= n; ++i)
            m.SetValue(i, 2, m.GetValue(i, 2) + m.GetValue(i - 1, 2));
    // 2. Natural log: refused as a whole when an outcome is not above 0.
    if (opt.checked(QStringLiteral("LogTransform"))) {
        // The whole column is tested before a single value is logged, so a refusal does not leave
        // it half converted. The negated test refuses NaN as well as 0 and negative outcomes.
        for (std::int64_t i = 1; i <= n; ++i)
            if (!(m.GetValue(i, 2) > 0)) {
                r.notice = 179;
                return r;
            }
        for (std::int64_t i = 1; i <= n; ++i)
            m.SetValue(i, 2, std::log(m.GetValue(i, 2)));
    }
    // 3. The vertical range.
    double smallest = 0, largest = 0;
    // The first row sets both bounds; otherwise the starting 0 would remain as the minimum of an
    // all-positive series or the maximum of an all-negative one.
    for (std::int64_t i = 1; i <= n; ++i) {
        const double y = m.GetValue(i, 2);
        if (i == 1 || y < smallest)
            smallest = y;
        if (i == 1 || y > largest)
            largest = y;
    }

    // 5. Smoothing, phase by phase, into column 3.
    std::vector<SingleCasePhase> phases = findPhases(m, n);
    const int smoothing = opt.item(QStringLiteral("TypeSmooth"));
    const bool smoothed = smoothing > NoSmoothing;
    if (smoothed) {
        if (m.Cols() < 3)
            m.AddColumns(3 - m.Cols(), SystemMissingValue);
        // Column 3 starts as the outcome, so a row that a smoother left alone would be charted
        // with its own value and not as missing.
        for (std::int64_t i = 1; i <= n; ++i)
            m.SetValue(i, 3, m.GetValue(i, 2));
        const QString spans = opt.text(QStringLiteral("SmoothString"));
        const double alpha = SmoothingAlpha(opt.value(QStringLiteral("Alpha")));
        // Passing the phase's own bounds keeps a change of level between two conditions from being
        // treated as one continuous series.
        for (const SingleCasePhase &phase : phases) {
            if (smoothing == Exponential)
                ExponentialSmooth(m, phase.first, phase.last, 2, alpha);
            else
                ApplyRunningSmoothers(m, n, spans, phase.first, phase.last, smoothing, 3, 2);
        }
    }

    // 6. The chart (4. its control limits).
    r.charts.push_back(chartPage(opt, input, m, n, smallest, largest, smoothed));

    // 7. The statistics of each phase; the detailed block sorts the phase's
    // rows, which ends nothing: the codes within a phase are equal.
    if (r.statistics == Detailed)
        for (SingleCasePhase &phase : phases)
            phase.descriptiveLines = DescriptiveBlockLines(m, n, phase.first, phase.last, 2, input.xDecimals);
    // The phases are moved out only now, after their descriptive lines are filled in; the local
    // list must not be read afterwards.
    r.phases = std::move(phases);
    return r;
}

void PrintSingleCaseDesign(const SingleCaseResult &result, std::int64_t missingCases, QStringList &lines)
{
    if (result.notice != 0) {
        lines << GetIntlString(result.notice);
        return;
    }
    if (result.statistics != NoStatistics) {
        lines << GetIntlString(191);
        if (result.statistics == Brief)
            lines << GetIntlString(192);
        const int d = result.decimals;
        for (const SingleCasePhase &phase : result.phases) {
            const RunningStats &s = phase.stats;
            if (result.statistics == Brief) {
                // The square root gives the standard deviation because findPhases has already
                // divided `deviations` by n - 1.
                lines << PadRightJustify(result.xName, 10) + QStringLiteral(" = ")
                             + PadLeftJustify(TrimBlanks(FormatNumberColumn(12, 2, phase.code)), 12)
                             + FormatNumberColumn(10, d, s.mean) + FormatNumberColumn(11, d, std::sqrt(s.deviations))
                             + FormatNumberColumn(11, d, s.min) + FormatNumberColumn(11, d, s.max)
                             + FormatNumberColumn(12, d, s.sum) + FormatNumberColumn(7, 0, s.n);
            } else {
                lines << QStringLiteral("\r\n ") + result.xName + QStringLiteral(" = ")
                             + FormatValueOrLabel(result.xField, phase.code);
                // These lines were made during the run and are filled for the detailed choice
                // alone, as making them needs the matrix.
                lines << phase.descriptiveLines;
            }
        }
    }
    AddCaseCountLine(lines, result.caseCount, missingCases);
}
