/*
 * Tests whether the mean of one variable differs between the groups formed by another, and prints
 * the analysis of variance with its companion tests. RunOneway drops the rows outside the group
 * range, tallies groups in two passes, derives the sums of squares from the group means, and fills
 * a result that PrintOneway later turns into lines. Levene's test reuses the absolute deviations
 * of the tally, so the same table must be passed on with the rows it was made from. OnewayFRatio
 * is a second route that works on the shared case matrix and also refreshes the shared summary
 * table. Both routes shrink the case matrix in place and write the shared sums of squares, so a
 * later call overwrites what an earlier one left.
 */
#include "stats/core/oneway.h"

#include "analysis/analysis_data.h"
#include "analysis/option_set.h"
#include "core/message_table.h"
#include "core/report_columns.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "core/text_format.h"
#include "data/value_label_text.h"
#include "math/math_library.h"
#include "stats/core/descriptives.h"
#include "stats/core/value_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_map>

// Shared copies of the latest sums of squares. OnewayFRatio zeroes them before its early returns,
// so a stopped run leaves no figures of the run before.
double OnewaySSBetween = 0.0;
double OnewaySSWithin = 0.0;
double OnewaySSTotal = 0.0;

namespace {

// Missing is one exact marker value, so plain equality is meant here; a NaN is not caught and is
// tested for separately where it can arise.
bool isMissing(double x)
{
    return x == SystemMissingValue;
}

QString fnc(int width, int decimals, double x)
{
    return FormatNumberColumn(width, decimals, x);
}

double varianceOf(const RunningStats &s)
{
    // A single case has no variance and n - 1 would be 0, so it yields 0; groupRow then leaves the
    // interval out.
    return s.n > 1 && s.deviations != 0 ? s.deviations / (s.n - 1) : 0.0;
}

// Cohen's d of a correlation; blank for a blank and at +-1, where it is infinite.
double cohenD(double r)
{
    // The negated comparison also turns a NaN away, which a plain test for |r| >= 1 would let
    // through.
    if (isMissing(r) || !(std::fabs(r) < 1))
        return SystemMissingValue;
    // With r = 0.6 this is 1.2 / sqrt(0.64) = 1.5. The function rises with r, so PrintOneway can
    // convert the two confidence limits in the same way and they stay in order.
    return 2 * r / std::sqrt(1 - r * r);
}

// A probability from a distribution routine, kept within 0..1.
double clampProbability(double p)
{
    // A NaN passes through std::clamp unchanged, so it has to become missing first.
    if (isMissing(p) || !std::isfinite(p))
        return SystemMissingValue;
    // Differences such as 1 - StudRangeProb can fall a rounding error below 0, which would print
    // as a negative probability.
    return std::clamp(p, 0.0, 1.0);
}

// ---- Chart pages ----------------------------------------------------------------------

GraphPage errorBarPage(const OptionSet &opt, const OnewayResult &r)
{
    // Builds the chart of group means with error lines from a result whose groups, total and level
    // are already filled in. Gdata holds the means and GStat the length of the error on one side,
    // with one row per group.
    GraphPage page;
    const int g = int(r.groups.size());
    const bool bars = opt.checked(QStringLiteral("OnewayBar"));
    const bool linked = opt.checked(QStringLiteral("LinkBars"));
    const int kind = opt.item(QStringLiteral("Ebar1"));
    double low = 0, high = 0;
    if (bars) {
        page.GraphType = 9;
        page.GType = 2;
    } else {
        page.GraphType = 10;
        page.GType = linked ? 1 : 4;
        // Without bars the axis need not contain 0, so the search for the extremes starts at the
        // overall mean; with bars it starts at 0, where they stand.
        low = high = r.total.mean;
    }
    page.Option1 = opt.checked(QStringLiteral("UpperBar")) ? 0 : 1;
    page.Option2 = linked ? 1 : 0;
    page.GNbX = 1;
    page.GnbY = g;
    page.DataNbX = 1;
    page.DataNbY = g;
    page.StatNbX = std::int16_t(g);
    page.StatNbY = 1;
    NewMatrix(page.Gdata, g, 1, 0.0);
    NewMatrix(page.GStat, g, 1, 0.0);
    for (int k = 0; k < g; ++k) {
        const OnewayGroup &group = r.groups[std::size_t(k)];
        const double n = group.stats.n;
        const double s = std::sqrt(group.variance);
        // The length stays 0 for an unknown kind, and for the confidence interval of a single
        // case, which has no degrees of freedom.
        double e = 0;
        if (kind == 1)
            e = s;
        else if (kind == 2)
            e = s / std::sqrt(n);
        else if (kind == 3 && n >= 2)
            e = StudentTQuantile(std::int64_t(n) - 1, 1 - (1 - r.level / 100) / 2) * s / std::sqrt(n);
        // Matrix rows count from 1 and the group vector from 0, hence k + 1.
        page.Gdata->SetValue(k + 1, 1, group.stats.mean);
        page.GStat->SetValue(k + 1, 1, e);
        low = std::min(low, group.stats.mean - e);
        high = std::max(high, group.stats.mean + e);
    }
    // A positive lower end multiplied by 1.05 would move up into the data, so the margin is added
    // below 0 alone.
    if (low < 0)
        low *= 1.05;
    high *= 1.05;
    NiceAxisRange(low, high, 10);
    page.GYmin = low;
    page.GYmax = high;
    page.GYgap = AxisGap(low, high);

    QString title;
    switch (kind) {
    case 1: title = GetIntlString(775) + r.yName; break;
    case 2: title = GetIntlString(776) + r.yName; break;
    case 3: title = GetIntlString(777) + QString::number(r.level) + GetIntlString(778) + r.yName; break;
    default: title = GetIntlString(420) + r.yName; break;
    }
    // The first four labels have fixed places (the third is the title, the fourth the factor's
    // name); the group labels must follow them in the order of the matrix rows.
    page.GLabels = {QString(), QString(), title, r.xName};
    for (const OnewayGroup &group : r.groups)
        page.GLabels << group.label;
    return page;
}

// Plots how far each group mean lies from the overall mean, without error lines, which is why the
// statistics dimensions are 0.
GraphPage deviationPage(const OnewayResult &r)
{
    GraphPage page;
    const int g = int(r.groups.size());
    double largest = 0;
    for (const OnewayGroup &group : r.groups)
        largest = std::max(largest, std::fabs(group.stats.mean - r.total.mean));
    // The axis is symmetric about 0 with a tenth to spare: a largest deviation of 5 gives -5.5 to
    // 5.5 before rounding to convenient limits.
    double low = -1.1 * largest, high = 1.1 * largest;
    NiceAxisRange(low, high, 10);
    page.GYmin = low;
    page.GYmax = high;
    page.GYgap = AxisGap(low, high);
    page.GraphType = 11;
    page.GType = 2;
    page.GNbX = 1;
    page.GnbY = g;
    page.DataNbX = 1;
    page.DataNbY = g;
    page.StatNbX = 0;
    page.StatNbY = 0;
    NewMatrix(page.Gdata, g, 1, 0.0);
    for (int k = 0; k < g; ++k)
        page.Gdata->SetValue(k + 1, 1, r.groups[std::size_t(k)].stats.mean - r.total.mean);
    page.GLabels = {GetIntlString(513), QString(), GetIntlString(780) + r.yName, r.xName};
    for (const OnewayGroup &group : r.groups)
        page.GLabels << group.label;
    return page;
}

// ---- Printing -------------------------------------------------------------------------

// The t quantile of the group intervals by degrees of freedom: thousands of
// groups share a few hundred sizes, and each quantile is an iteration.
class IntervalQuantiles
{
public:
    // Turns a two-sided level in percent into the upper quantile's probability: 95 gives 1 - 0.05
    // / 2 = 0.975. The level is fixed for the life of the object, so degrees of freedom alone can
    // serve as the key.
    explicit IntervalQuantiles(double level) : m_p(1 - (1 - level / 100) / 2) {}
    // Looks the quantile up and computes it on the first request for these degrees of freedom. The
    // caller must pass at least 1, which groupRow ensures by asking for n >= 2.
    double of(std::int64_t df)
    {
        const auto it = m_known.find(df);
        if (it != m_known.end())
            return it->second;
        const double t = StudentTQuantile(df, m_p);
        m_known.emplace(df, t);
        return t;
    }

private:
    double m_p;
    std::unordered_map<std::int64_t, double> m_known;
};

// Appends one line of the descriptive table; PrintOneway uses it for the groups and for the total.
// The variance is passed separately because the running statistics hold the sum of squared
// deviations. n must be above 0, as the standard error divides by its root.
void groupRow(const OnewayResult &r, const QString &label, const RunningStats &s, double variance,
              IntervalQuantiles &quantiles, QStringList &lines)
{
    const int d = r.decimals;
    const double n = s.n;
    const double sd = std::sqrt(variance);
    const double se = sd / std::sqrt(n);
    // one buffer for the line: thousands of group lines are built here
    QString line;
    line.reserve(label.size() + 80);
    line += label;
    line += fnc(6, 0, n);
    line += fnc(10, d, s.mean);
    line += fnc(10, d, sd);
    line += fnc(10, d, se);
    // A constant or single-case group has no usable interval, so its line ends after the standard
    // error.
    if (variance != 0 && n >= 2) {
        const double t = quantiles.of(std::int64_t(n) - 1);
        line += fnc(10, d, s.mean - t * se);
        line += GetIntlString(207);
        line += fnc(10, d, s.mean + t * se);
    }
    lines << line;
}

// The post hoc table: every pair of groups in ascending mean order.
void postHocTable(const OnewayResult &r, QStringList &lines)
{
    // Needs at least one degree of freedom within groups and a postHoc of 1 to 4, since the first
    // is a divisor and the second indexes the heading table; PrintOneway checks both before
    // calling.
    const int g = int(r.groups.size());
    const double N = r.total.n;
    const double dfWithin = N - g;
    const double alpha = (100 - r.level) / 100;
    const int e = r.postHocDecimals;
    const double msw = r.sums.ssw / dfWithin;
    const double rootMsw = std::sqrt(msw);

    // mean order through the shared sort, which fixes the order of equal means
    vmatrix order(g, 2);
    for (int k = 0; k < g; ++k)
        order.SetPair(k + 1, r.groups[std::size_t(k)].stats.mean, k);
    // Column 1 holds the mean and column 2 the group's index, so after the sort column 2 tells
    // which group stands at each rank. Case 2 below relies on this ranking.
    order.SortRows(1, g, SortDirection::Ascending, 1);
    std::vector<const OnewayGroup *> sorted;
    for (int k = 1; k <= g; ++k)
        sorted.push_back(&r.groups[std::size_t(order.GetValue(k, 2))]);

    // The critical values depend on the level, the number of groups and the degrees of freedom but
    // not on the pair, so they are found once before the loops; the Scheffe value in particular
    // takes a search.
    double lsdT = 0, tukeyQ = 0, scheffeF = 0;
    if (r.postHoc == 1) {
        lsdT = StudentTQuantile(std::int64_t(dfWithin), alpha / 2);
    } else if (r.postHoc == 3) {
        int fault = 0;
        tukeyQ = StudRangeQuantile(r.level / 100, dfWithin, g, fault);
        // A quantile that could not be computed becomes 0, the sign for the pair loop to print
        // blanks in place of the interval.
        if (!std::isfinite(tukeyQ))
            tukeyQ = 0;
    } else if (r.postHoc == 4) {
        scheffeF = ScheffeCriticalF(r.level, g - 1, dfWithin);
    }

    static const int names[] = {0, 193, 194, 195, 196};
    QString heading = QStringLiteral("\r\n") + GetIntlString(names[r.postHoc]) + GetIntlString(199);
    lines << heading;
    QString columns = QString(9, u' ') + PadCenter(r.xName, 12) + GetIntlString(200);
    // Method 2 gives no interval, so the heading leaves out the level and its caption.
    if (r.postHoc != 2)
        columns += IntToStrWidth(std::int64_t(std::lround(r.level)), 3) + GetIntlString(202);
    columns += GetIntlString(203);
    lines << columns;

    DataPassProgress progress(763);
    std::int64_t made = 0;
    // g groups give g(g - 1) / 2 lines, which can be a long run, so a stop request is honoured in
    // both loops; the lines made so far stay in the output.
    for (int i = 0; i < g && !StopRequested; ++i) {
        const OnewayGroup &a = *sorted[std::size_t(i)];
        for (int j = i + 1; j < g; ++j) {
            if (StopRequested)
                break;
            const OnewayGroup &b = *sorted[std::size_t(j)];
            const double D = std::fabs(a.stats.mean - b.stats.mean);
            // The sampling variance of the difference is the within mean square times h. Groups of
            // 4 and 4 give h = 0.5, and unequal sizes need no separate branch.
            const double h = 1 / a.stats.n + 1 / b.stats.n;
            QString line = u' ' + PadCenter(a.label, 14) + u' ' + PadCenter(b.label, 14) + fnc(11, e, D);
            // Appends the difference minus and plus a half-width, at the fixed widths that the
            // blank filler in case 3 must match.
            const auto interval = [&](double c) {
                line += fnc(14, e, D - c) + GetIntlString(204) + fnc(10, e, D + c);
            };
            // The studentized range is scaled by the error of one mean, not of a difference, hence
            // h / 2: with 4 cases in both groups this is sqrt(msw / 4).
            const double se = rootMsw * std::sqrt(h / 2);
            double p = SystemMissingValue;
            switch (r.postHoc) {
            case 1: {
                interval(rootMsw * lsdT * std::sqrt(h));
                // D * D / (msw * h) is the square of the t statistic, and a squared t with
                // dfWithin degrees of freedom follows F with 1 and dfWithin, so this is the
                // two-sided probability.
                p = FProb(D * D / (msw * h), 1, dfWithin);
                break;
            }
            case 2: {
                int fault = 0;
                // The range spans the means from rank i to rank j, so the number of means compared
                // is j - i + 1: 2 for neighbours, g for the smallest against the largest. It holds
                // only while the groups are in ascending mean order.
                p = 1 - StudRangeProb(D / se, dfWithin, j - i + 1, fault);
                break;
            }
            case 3: {
                // q / sqrt(2) * sqrt(h) equals q * sqrt(h / 2), the same scale as se, so the
                // interval and the probability below agree. The filler keeps the probability in
                // its column when there is no quantile.
                if (tukeyQ > 0)
                    interval(rootMsw * (tukeyQ / std::sqrt(2.0)) * std::sqrt(h));
                else
                    line += QString(14 + GetIntlString(204).size() + 10, u' ');
                int fault = 0;
                // In contrast to case 2 the number of means is g for all pairs, whatever their
                // distance in rank.
                p = 1 - StudRangeProb(D / se, dfWithin, g, fault);
                break;
            }
            default: {
                // The squared statistic is divided by g - 1 for the probability, so the critical F
                // is multiplied by g - 1 here; both then describe the same test.
                interval(rootMsw * std::sqrt(h * (g - 1) * scheffeF));
                p = FProb(D * D / (msw * h) / (g - 1), g - 1, dfWithin);
                break;
            }
            }
            line += fnc(10, 4, clampProbability(p));
            lines << line;
            progress.tick(++made);
        }
    }
}

} // namespace

// ---- Group table ---------------------------------------------------------------------------

namespace {

// Sums of one group while the rows are counted: n, the compensated sum
// (two-sum, the rounding errors kept apart), the sum of squares and the
// extremes; the mean and the deviations about it follow in a second pass.
struct GroupSums
{
    double n = 0, sum = 0, error = 0, squares = 0, min = 0, max = 0;

    void add(double y)
    {
        // Recovers what the addition rounded away. With sum = 1e16 and y = 1 the new sum is still
        // 1e16, bp is 0, and the error gains (1e16 - 1e16) + (1 - 0) = 1. The steps depend on
        // strict floating-point order; letting the compiler reassociate them would make the error
        // vanish.
        const double s = sum + y;
        const double bp = s - sum;
        error += (sum - (s - bp)) + (y - bp);
        sum = s;
        squares += y * y;
        // Testing n == 0 lets the first value set both extremes, so n may be raised only after
        // these two tests.
        if (n == 0 || y < min)
            min = y;
        if (n == 0 || y > max)
            max = y;
        n += 1;
    }
    // A constant group's mean is its value, exactly.
    double mean() const { return min == max ? min : (sum + error) / n; }
    // Packs the sums for the caller once the second pass has supplied the squared deviations. An
    // empty group gets mean 0 instead of a division by 0, and a constant one gets exactly 0
    // deviations.
    RunningStats stats(double deviations) const
    {
        RunningStats r;
        r.n = n;
        r.sum = sum;
        r.sumError = error;
        r.squares = squares;
        r.min = min;
        r.max = max;
        r.mean = n > 0 ? mean() : 0.0;
        r.deviations = min == max ? 0.0 : deviations;
        return r;
    }
};

} // namespace

// Reads the group code from column 1 and the value from column 2 of the first count rows, and
// returns per-group and overall statistics. Groups are numbered by first appearance, not by code.
// An empty matrix or one with fewer than two columns gives an empty table.
GroupTable TallyGroups(const vmatrix &cases, std::int64_t count, bool withCaseGroups)
{
    GroupTable t;
    count = std::min(count, cases.RowCount());
    if (count <= 0 || cases.Cols() < 2)
        return t;
    DistinctValueIndex index(kMaxGroups);
    // the group of each row only when the caller wants it: the second pass
    // finds the groups again in the index (a plain array for whole codes),
    // which costs less than writing and reading a million of them
    if (withCaseGroups)
        t.caseGroup.reserve(static_cast<std::size_t>(count));
    std::vector<GroupSums> groups;
    groups.reserve(64);
    GroupSums total;
    const int cols = cases.Cols();
    const double *row = cases.rowData(1);
    for (std::int64_t i = 0; i < count; ++i, row += cols) {
        const int at = index.findOrAdd(row[0]);
        // Rows that found no place are stored too, with their negative number, so the vector stays
        // aligned with the rows and Levene's test can skip them.
        if (withCaseGroups)
            t.caseGroup.push_back(at);
        // Once the index is full, rows with a new code are left out of the groups and of the total
        // alike, while rows of known groups still count. The flag tells callers that the figures
        // are partial.
        if (at < 0) {
            t.tooManyValues = true;
            continue;
        }
        // A new code receives the next free number, so a number equal to the size means a group
        // not seen before; the vector grows in step with the index.
        if (at == int(groups.size()))
            groups.emplace_back();
        groups[std::size_t(at)].add(row[1]);
        total.add(row[1]);
    }
    // the deviations about the means, in a second pass: exact for what the
    // sums allow, and no division per case. The index is full when a row
    // was not counted, so such a row is not found again.
    struct Deviations
    {
        double mean, squares, absolute;
    };
    std::vector<Deviations> sums(groups.size());
    for (std::size_t k = 0; k < groups.size(); ++k)
        sums[k] = {groups[k].mean(), 0.0, 0.0};
    const double totalMean = total.n > 0 ? total.mean() : 0.0;
    double totalDeviations = 0, totalAbsolute = 0;
    row = cases.rowData(1);
    for (std::int64_t i = 0; i < count; ++i, row += cols) {
        const int at = index.findOrAdd(row[0]);
        if (at < 0)
            continue;
        Deviations &a = sums[std::size_t(at)];
        const double y = row[1];
        const double d = y - a.mean;
        a.squares += d * d;
        a.absolute += std::fabs(d);
        // Measured from the row's own group mean, unlike the squared total below, because Levene's
        // test treats these distances as its observations.
        totalAbsolute += std::fabs(d);
        const double e = y - totalMean;
        totalDeviations += e * e;
    }
    t.totalAbsoluteDeviations = totalAbsolute;
    t.stats.reserve(groups.size());
    t.absoluteDeviations.reserve(groups.size());
    for (std::size_t k = 0; k < groups.size(); ++k) {
        t.stats.push_back(groups[k].stats(sums[k].squares));
        t.absoluteDeviations.push_back(sums[k].absolute);
    }
    t.total = total.stats(totalDeviations);
    t.codes = index.values();
    return t;
}

// Derives the three sums of squares and F from a finished tally. For the groups 1, 2, 3 and 3, 4,
// 5 the means are 2 and 4 about 3, so ssb = 3 + 3 = 6, ssw = 2 + 2 = 4, sst = 10 and F = (6 / 1) /
// (4 / 4) = 6. Fewer than two groups or an overfull table return the untouched defaults.
OnewaySums ComputeOnewaySums(const GroupTable &table)
{
    OnewaySums s;
    const int g = table.count();
    if (g <= 1 || table.tooManyValues)
        return s;
    // about the means (not from the raw sums, which cancel): equal group
    // means give an SSB of exactly 0, a constant Y an SSW of exactly 0
    const double mean = table.total.mean;
    for (int k = 0; k < g; ++k) {
        const RunningStats &group = table.stats[std::size_t(k)];
        const double d = group.mean - mean;
        s.ssb += group.n * d * d;
        s.ssw += group.deviations;
    }
    s.sst = table.total.deviations;
    const double n = table.total.n;
    // F needs spread both between and within the groups and at least one spare case; otherwise it
    // keeps its default, which RunOneway tests for missing.
    if (n - g != 0 && s.ssb * s.ssw != 0 && s.ssb != 0 && s.ssw != 0)
        s.f = (s.ssb / (g - 1)) / (s.ssw / (n - g));
    return s;
}

// Removes rows whose code lies outside the bounds, both bounds being kept, by copying the last row
// over them. Row order is not preserved and the matrix keeps its size, so callers must use the
// returned count from then on.
std::int64_t DropRowsOutsideRange(vmatrix &rows, std::int64_t count, double low, double high)
{
    if (low == kNoLowerGroupBound && high == kNoUpperGroupBound)
        return count;
    const int cols = rows.Cols();
    std::int64_t i = 1;
    while (i <= count) {
        const double v = rows.GetValue(i, 1);
        if ((low != kNoLowerGroupBound && v < low) || (high != kNoUpperGroupBound && v > high)) {
            if (i != count)
                for (int c = 1; c <= cols; ++c)
                    rows.SetValue(i, c, rows.GetValue(count, c));
            // The index stays put because the row moved in has not been tested yet. With codes 1,
            // 9, 2, 8 and an upper bound of 5, row 2 first receives 8, which is dropped in turn,
            // then 2, leaving 1, 2 and a count of 2.
            --count;
        } else {
            ++i;
        }
    }
    return count;
}

// Reads a range limit typed as text. A blank field returns the caller's marker for no limit, while
// text that is not a number stops the analysis with a message quoting it.
double RangeBound(const QString &text, double none)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return none;
    double value = 0;
    if (!ReadDecimal(QStringView(t), value))
        throw AnalysisError(GetIntlString(798) + text);
    return value;
}

// Tallies the shared cases into the shared summary matrix: row 1 is the total and the groups
// follow from row 2 in order of first appearance. The matrix has at least 3 rows even for a single
// group.
void BuildGroupTable()
{
    GroupsFound = 0;
    TooManyValues = false;
    if (!CaseData || CaseCount <= 0) {
        // With no cases an existing matrix is cleared at its present size, so no earlier figures
        // remain readable.
        if (!VarSummary)
            NewMatrix(VarSummary, 3, kSummaryColumns, 0.0);
        VarSummary->Fill(0.0);
        return;
    }
    const GroupTable t = TallyGroups(*CaseData, CaseCount);
    GroupsFound = t.count();
    TooManyValues = t.tooManyValues;
    NewMatrix(VarSummary, std::max(GroupsFound + 1, 3), kSummaryColumns, 0.0);
    const auto store = [](const RunningStats &s, int row) {
        s.store(*VarSummary, row);
        // column 2 holds the code in group rows: the sum takes its pending error in
        VarSummary->SetValue(row, colSum, s.sum + s.sumError);
        // The error has just been added to the sum; leaving it here would let a reader count it
        // twice.
        VarSummary->SetValue(row, colSumError, 0.0);
    };
    store(t.total, 1);
    for (int k = 0; k < GroupsFound; ++k) {
        store(t.stats[std::size_t(k)], k + 2);
        // Has to come after the row is stored, since storing would overwrite the code in column 2.
        VarSummary->SetValue(k + 2, 2, t.codes[std::size_t(k)]);
    }
}

// Runs the analysis on the shared case matrix and returns F, or missing when stopped or without
// cases. The range filter permanently lowers CaseCount, so a wider range in a later call cannot
// bring rows back.
double OnewayFRatio(double Low, double High)
{
    if (CaseData)
        CaseCount = DropRowsOutsideRange(*CaseData, CaseCount, Low, High);
    OnewaySSBetween = OnewaySSWithin = OnewaySSTotal = 0;
    if (StopRequested)
        return SystemMissingValue;
    BuildGroupTable();
    if (!CaseData || CaseCount <= 0)
        return SystemMissingValue;
    const OnewaySums s = ComputeOnewaySums(TallyGroups(*CaseData, CaseCount));
    OnewaySSBetween = s.ssb;
    OnewaySSWithin = s.ssw;
    OnewaySSTotal = s.sst;
    return s.f;
}

// Returns Levene's F, working from the table's absolute deviations if present and otherwise from
// the rows. It is missing for fewer than two groups, for no cases, or if the table has neither the
// deviations nor a group for each row. The table must come from these same rows.
double ComputeOnewayLeveneF(const vmatrix &cases, std::int64_t count, const GroupTable &table)
{
    const int g = table.count();
    const bool fromSums = table.absoluteDeviations.size() == std::size_t(g);
    // the rows' groups: kept by the table, or found again from its codes
    // (the sums make the pass over the rows rare)
    if (g < 2 || count <= 0 || (!fromSums && std::int64_t(table.caseGroup.size()) < count))
        return SystemMissingValue;
    const bool kept = std::int64_t(table.caseGroup.size()) >= count;
    DistinctValueIndex codes(g);
    // Entering the codes in table order gives them the same numbers as in the tally, so the
    // results can index table.stats directly.
    if (!kept)
        for (const double code : table.codes)
            codes.findOrAdd(code);
    const double *codeCells = cases.rowData(1);
    const auto groupOf = [&](std::int64_t i) {
        return kept ? int(table.caseGroup[std::size_t(i)]) : codes.findOrAdd(codeCells[i * cases.Cols()]);
    };
    // Levene's test is the analysis of variance of the absolute deviations
    // z = |y - group mean|. Their sums come from the group table's pass
    // (the same terms in the same order as a pass here would add).
    const std::size_t groups = std::size_t(g);
    const int cols = cases.Cols();
    const double *values = cases.rowData(1) + 1;
    const auto absoluteDeviation = [&](std::int64_t i, int k) {
        return std::fabs(values[i * cols] - table.stats[std::size_t(k)].mean);
    };
    std::vector<double> sums(groups, 0.0), counts(groups, 0.0), within(groups, 0.0);
    double allSum = 0, allN = 0;
    if (fromSums) {
        // The stored sums make a pass over the rows unnecessary here; the counts are then those of
        // the groups themselves.
        sums = table.absoluteDeviations;
        allSum = table.totalAbsoluteDeviations;
        for (std::size_t k = 0; k < groups; ++k) {
            counts[k] = table.stats[k].n;
            allN += counts[k];
        }
    } else {
        for (std::int64_t i = 0; i < count; ++i) {
            const int k = groupOf(i);
            if (k < 0)
                continue;
            const double d = absoluteDeviation(i, k);
            sums[std::size_t(k)] += d;
            counts[std::size_t(k)] += 1;
            allSum += d;
            allN += 1;
        }
    }
    std::vector<RunningStats> z(groups);
    for (std::size_t k = 0; k < groups; ++k) {
        z[k].n = counts[k];
        z[k].mean = counts[k] > 0 ? sums[k] / counts[k] : 0.0;
    }
    // The spread of z about its group mean: the sum of z^2 is the group's
    // sum of squared deviations, so sum z^2 - n mean(z)^2 needs no pass when
    // the difference is at least an eighth of the sum (no more than three
    // bits cancel). Groups where more would cancel (z nearly equal, as in a
    // group of two) are summed about their mean in a pass over their rows.
    std::vector<char> needsPass(groups, fromSums ? 0 : 1);
    bool anyPass = !fromSums;
    if (fromSums) {
        for (std::size_t k = 0; k < groups; ++k) {
            const double squares = table.stats[k].deviations;
            // Values 0, 0, 0, 4 have mean 1 and z = 1, 1, 1, 3: squares are 12, the spread is 12 -
            // 6 * 1.5 = 3, and 3 >= 1.5 accepts it. Values 1 and 3 give z = 1, 1 and a spread of 2
            // - 2 = 0, below 0.25, so that group gets the pass. A constant group gives 0 >= 0 and
            // needs none.
            const double spread = squares - sums[k] * z[k].mean;
            if (spread >= squares / 8) {
                within[k] = spread;
            } else {
                needsPass[k] = 1;
                anyPass = true;
            }
        }
    }
    if (anyPass) {
        for (std::int64_t i = 0; i < count; ++i) {
            const int k = groupOf(i);
            if (k < 0 || !needsPass[std::size_t(k)])
                continue;
            const double e = absoluteDeviation(i, k) - z[std::size_t(k)].mean;
            within[std::size_t(k)] += e * e;
        }
    }
    for (std::size_t k = 0; k < groups; ++k)
        z[k].deviations = within[k];
    RunningStats all;
    all.n = allN;
    all.mean = allN > 0 ? allSum / allN : 0.0;
    // Deviations equal but for rounding leave a spread of a few units in the
    // last place, which would give an absurd F: a within-group sum below a
    // relative tolerance of the squared mean counts as 0.
    constexpr double tolerance = 16 * std::numeric_limits<double>::epsilon();
    double ssb = 0, ssw = 0;
    for (const RunningStats &s : z) {
        const double d = s.mean - all.mean;
        ssb += s.n * d * d;
        // The limit grows with n and the squared mean, so it does not depend on the unit of
        // measurement.
        ssw += s.deviations <= tolerance * s.n * s.mean * s.mean ? 0.0 : s.deviations;
    }
    const double n = all.n;
    // No spread between or within the groups leaves F without meaning; written as negations, the
    // tests also catch a NaN.
    if (!(ssb > 0) || !(ssw > 0) || n - g <= 0)
        return SystemMissingValue;
    const double f = (ssb / (g - 1)) / (ssw / (n - g));
    return std::isfinite(f) ? f : SystemMissingValue;
}

// Finds the critical F by stepping up while the tail probability still exceeds alpha, with ever
// finer steps, which works because that probability falls as F grows. The result is the last
// thousandth before the crossing, so it is rounded down.
double ScheffeCriticalF(double level, double df1, double df2)
{
    const double alpha = (100 - level) / 100;
    // in thousandths, so that the steps add up exactly
    std::int64_t thousandths = 0;
    // For level 95 with 2 and 12 degrees of freedom the search goes 3, 3.8, 3.88, 3.885 and stops,
    // since at 3.886 the probability is below 0.05.
    for (const std::int64_t step : {1000, 100, 10, 1}) {
        // The bound of 100000 in F ends the search if the probability never drops to alpha.
        while (thousandths < 100000000) {
            const double p = FProb(double(thousandths + step) / 1000, df1, df2);
            if (isMissing(p) || !(p > alpha))
                break;
            thousandths += step;
        }
    }
    return double(thousandths) / 1000;
}

// Runs the whole analysis and returns the figures without printing. It stops early with a notice
// for fewer than two groups, too many groups or an F that cannot be computed; groups, tests and
// charts are then left unfilled. Absent options are a programming error and throw.
OnewayResult RunOneway(const OnewayInput &input)
{
    if (!input.options)
        throw std::logic_error("RunOneway needs the one-way options");
    const OptionSet &opt = *input.options;
    OnewayResult r;
    r.xName = input.xName;
    r.yName = input.yName;
    r.level = opt.value(QStringLiteral("ConfidenceWidth"));
    // Both bounds are read before any row is dropped, so a mistyped one throws while the caller's
    // matrix is still intact.
    const double low = RangeBound(opt.text(QStringLiteral("Value1")), kNoLowerGroupBound);
    const double high = RangeBound(opt.text(QStringLiteral("Value2")), kNoUpperGroupBound);
    r.decimals = std::max<int>(input.yDecimals, 2);
    r.postHocDecimals = std::max<int>(input.yDecimals, 4);
    r.descriptives = opt.checked(QStringLiteral("DescriptiveStats"));
    // A negative choice counts as 0, for which PrintOneway prints no post hoc table.
    r.postHoc = std::max(0, opt.item(QStringLiteral("PostHoc")));

    std::int64_t count = input.caseCount;
    if (input.cases)
        count = DropRowsOutsideRange(*input.cases, count, low, high);
    r.caseCount = count;
    GroupTable table;
    if (input.cases && !StopRequested)
        table = TallyGroups(*input.cases, count);
    // The shared figures are set before the refusals below, so they describe this run even when it
    // ends in a notice.
    GroupsFound = table.count();
    TooManyValues = table.tooManyValues;
    r.sums = ComputeOnewaySums(table);
    OnewaySSBetween = r.sums.ssb;
    OnewaySSWithin = r.sums.ssw;
    OnewaySSTotal = r.sums.sst;
    if (table.count() <= 1) {
        r.notice << GetIntlString(14) + GetIntlString(20);
        return r;
    }
    if (table.tooManyValues) {
        r.notice << GetIntlString(14) + GetIntlString(21);
        return r;
    }
    if (isMissing(r.sums.f)) {
        r.notice << GetIntlString(19);
        return r;
    }
    r.total = table.total;

    // the groups in code order (the codes are distinct)
    std::vector<int> order(static_cast<std::size_t>(table.count()));
    for (int k = 0; k < table.count(); ++k)
        order[std::size_t(k)] = k;
    // The tally numbers groups by appearance, so the order is settled through an index vector; the
    // table itself must stay unsorted because Levene's test matches its entries to the rows.
    std::sort(order.begin(), order.end(),
              [&table](int a, int b) { return table.codes[std::size_t(a)] < table.codes[std::size_t(b)]; });
    r.groups.reserve(order.size());
    for (const int k : order) {
        OnewayGroup group;
        group.code = table.codes[std::size_t(k)];
        group.label = FormatValueOrLabel(input.xField, group.code);
        group.stats = table.stats[std::size_t(k)];
        group.variance = varianceOf(group.stats);
        r.groups.push_back(group);
    }

    // The cases pointer can be used without a test here: a table of two or more groups is made
    // only when it is set.
    r.leveneF = ComputeOnewayLeveneF(*input.cases, count, table);
    r.leveneP = isMissing(r.leveneF) ? SystemMissingValue : clampProbability(FProb(r.leveneF, table.count() - 1,
                                                                                    r.total.n - table.count()));
    // With two groups the difference in means can also be expressed as the correlation of code and
    // value, on which the effect sizes in PrintOneway rest. A missing correlation gets no
    // interval.
    if (table.count() == 2) {
        r.r = ComputePairCorrelation(*input.cases, count).r;
        if (!isMissing(r.r))
            CorrelationConfInterval(count, r.level, r.r, r.rLower, r.rUpper);
    }
    // The chart builders read the groups, the total and the level from the result, so they come
    // last.
    if (opt.checked(QStringLiteral("OnewayError")))
        r.charts.push_back(errorBarPage(opt, r));
    if (opt.checked(QStringLiteral("OnewayDeviation")))
        r.charts.push_back(deviationPage(r));
    return r;
}

// Formats a finished result without computing the analysis again. A notice replaces all tables,
// but the case count line still closes the output.
void PrintOneway(const OnewayResult &r, std::int64_t missingCases, QStringList &lines)
{
    if (!r.notice.isEmpty()) {
        lines << r.notice;
        AddCaseCountLine(lines, r.caseCount, missingCases);
        return;
    }
    const int d = r.decimals;
    const int g = int(r.groups.size());
    const double N = r.total.n;
    const OnewaySums &s = r.sums;
    lines << QString() << GetIntlString(42) << GetIntlString(43);
    lines << GetIntlString(44) + IntToStrWidth(g - 1, 12) + fnc(16, d, s.ssb) + fnc(15, d, s.ssb / (g - 1))
                 + fnc(13, 4, s.f) + fnc(7, 4, clampProbability(FProb(s.f, g - 1, N - g)));
    lines << QString();
    // With as many groups as cases the mean square would divide by 0, so the line shows zeros.
    if (N == g)
        lines << GetIntlString(45) + fnc(12, 0, 0) + fnc(16, d, 0) + fnc(15, d, 0) + QStringLiteral("\r\n");
    else
        lines << GetIntlString(45) + fnc(12, 0, N - g) + fnc(16, d, s.ssw) + fnc(15, d, s.ssw / (N - g))
                     + QStringLiteral("\r\n");
    lines << GetIntlString(46) + fnc(12, 0, N - 1) + fnc(16, d, s.sst);
    // The share of the total variation that lies between groups: sums of 6 and 10 give 0.6.
    lines << QStringLiteral("\r\n") + GetIntlString(346) + fnc(6, 4, s.ssb / s.sst);
    lines << GetIntlString(442) + fnc(8, 3, r.leveneF).trimmed() + QStringLiteral("   P = ")
                 + fnc(8, 3, r.leveneP).trimmed();

    // RunOneway computes the correlation for exactly two groups, so the condition here must match
    // the one there.
    if (g == 2) {
        lines << GetIntlString(208) + fnc(3, 1, r.level) + GetIntlString(209);
        const QString to = GetIntlString(210);
        const QString open = PadRightJustify(QStringLiteral("["), 10);
        lines << QStringLiteral("  r = ") + fnc(7, 4, r.r) + open + fnc(7, 4, r.rLower) + to + fnc(7, 4, r.rUpper)
                     + u']';
        lines << QStringLiteral("  d = ") + fnc(7, 4, cohenD(r.r)) + open + fnc(7, 4, cohenD(r.rLower)) + to
                     + fnc(7, 4, cohenD(r.rUpper)) + u']';
    }

    if (r.descriptives) {
        lines.reserve(lines.size() + g + 8);
        lines << GetIntlString(47) + PadRightJustify(QString::number(r.level), 3) + GetIntlString(48);
        lines << QString();
        // One cache serves the group lines and the total line, as they share the level.
        IntervalQuantiles quantiles(r.level);
        const QString prefix = u' ' + r.xName + QStringLiteral(" = ");
        for (const OnewayGroup &group : r.groups)
            groupRow(r, PadLeftJustify(prefix + group.label, 18), group.stats, group.variance, quantiles, lines);
        lines << QString();
        groupRow(r, PadLeftJustify(GetIntlString(206), 19), r.total, varianceOf(r.total), quantiles, lines);
    }

    // Checks what postHocTable takes for granted: a method it has a heading for, and degrees of
    // freedom to divide by.
    if (r.postHoc >= 1 && r.postHoc <= 4 && N - g > 0)
        postHocTable(r, lines);
    AddCaseCountLine(lines, r.caseCount, missingCases);
}
