/*
 * Takes a set of scale items from the data table to a printed reliability report in two stages.
 * One guarded pass over the table gathers weighted running means and sums of deviation products,
 * and the printing stage derives its variances, correlations and alphas from those sums without
 * reading the data again. The result object carries the sums together with the option switches and
 * item names, so printing needs nothing from the input. Figures that cannot be formed travel as
 * the system missing value through small helper functions. Names and field numbers must have the
 * same length and order, because the sums are sized by the fields and indexed by the names.
 */
#include "stats/more/reliability.h"

#include "analysis/analysis_data.h"
#include "analysis/option_set.h"
#include "core/message_table.h"
#include "core/report_columns.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "core/shell_services.h"
#include "core/text_format.h"
#include "stats/core/resampling_state.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace {

constexpr double kMissing = SystemMissingValue;

// The missing value is an ordinary double compared exactly; NaN and infinities are turned away as
// well, so a usable number can go into further arithmetic.
bool usable(double x)
{
    return x != kMissing && std::isfinite(x);
}

// num / den, missing when den is 0 or either is missing.
double quotient(double num, double den)
{
    if (!usable(num) || !usable(den) || den == 0)
        return kMissing;
    // A tiny denominator can still overflow the division, and such a result also becomes missing.
    const double q = num / den;
    return std::isfinite(q) ? q : kMissing;
}

// The correlation from a cross-product and two sums of squares; missing
// when one of them has no variation.
double correlation(double scp, double ssx, double ssy)
{
    // Written as a negated "both positive" test so that a NaN sum of squares is turned away too.
    if (!(ssx > 0 && ssy > 0))
        return kMissing;
    // Rounding can push a perfect correlation slightly past 1 in size, hence the clamp.
    return std::clamp(scp / std::sqrt(ssx * ssy), -1.0, 1.0);
}

double root(double x)
{
    return usable(x) && x >= 0 ? std::sqrt(x) : kMissing;
}

// Mean, minimum, maximum and variance (n - 1) of a list of values.
struct ListSummary
{
    double mean = kMissing, min = kMissing, max = kMissing, variance = kMissing;
};

// An empty list leaves all four figures missing. The values are not screened for the missing value
// here.
ListSummary summarize(const std::vector<double> &values)
{
    ListSummary s;
    if (values.empty())
        return s;
    // Mean and squares are updated value by value, which avoids subtracting two large sums. For 2,
    // 4, 9 the mean goes 2, 3, 5 and squares goes 0, 2, 26, so the variance is 26 / 2 = 13.
    double mean = 0, squares = 0, n = 0;
    s.min = s.max = values.front();
    for (double v : values) {
        n += 1;
        const double d = v - mean;
        mean += d / n;
        squares += d * (v - mean);
        s.min = std::min(s.min, v);
        s.max = std::max(s.max, v);
    }
    s.mean = mean;
    s.variance = n > 1 ? squares / (n - 1) : kMissing;
    return s;
}

QString n14(double x)
{
    return FormatNumberColumn(14, 4, x);
}

} // namespace

// Fills the sums with a weighted one-pass update. For each case all means move by the same
// fraction, and each product sum grows by times * (deviation before the move) * (deviation after
// it). The k x k arrays are stored row by row.
ReliabilitySums ComputeReliability(const ReliabilityInput &input)
{
    const int k = int(input.fields.size());
    const int kx = std::clamp(input.xCount, 0, k);
    ReliabilitySums s;
    s.itemMean.assign(std::size_t(k), 0);
    s.itemCross.assign(std::size_t(k) * std::size_t(k), 0);
    s.restMean.assign(std::size_t(k), 0);
    s.restSquares.assign(std::size_t(k), 0);
    s.itemRestCross.assign(std::size_t(k), 0);
    // A false result from the guarded pass ends up in the stopped flag, so partly filled sums are
    // not printed as a finished analysis.
    const bool ok = RunGuardedPass([&] {
        std::vector<PassVariable> vars;
        for (int f : input.fields)
            vars.push_back(PreparePassVariable(f));
        const PassWeight weight;
        xbase::Table &table = RequireAnalysisTable();
        StartDataPass();
        DataPassProgress progress(786);
        const std::size_t items = std::size_t(k);
        std::vector<double> v(items), d(items), e(items);
        std::int64_t unit = 0;
        for (; !table.eof() && !StopRequested; table.next()) {
            bool valid = true;
            // Reading ends at the first invalid value. The later entries of v then still belong to
            // an earlier case, which is harmless only because the whole case is skipped below.
            for (int i = 0; i < k && valid; ++i) {
                v[std::size_t(i)] = ReadPassValue(table, vars[std::size_t(i)]);
                valid = vars[std::size_t(i)].isValid(v[std::size_t(i)]);
            }
            const int w = weight.read(table);
            if (!valid) {
                ++MissingCaseCount;
                if (!input.resampling)
                    progress.tick(s.processed);
                continue;
            }
            // A case with no positive weight is neither processed nor counted as missing.
            if (w <= 0)
                continue;
            double times = w;
            if (input.resampling) {
                times = 0;
                // A case of weight w stands for w separate units, each with its own replication
                // count. Unit numbers advance only over complete cases with positive weight:
                // weights 2, then an invalid case, then 3, give units 1-2 and 3-5.
                for (int u = 0; u < w; ++u)
                    times += CaseReplicationCount(++unit);
                if (times <= 0)
                    continue;
            }
            s.processed += std::int64_t(times);
            // The total and the half sums of this case, then each rest
            // score from the other items (not T - item, which would leave
            // rounding in a rest score that is constant).
            double total = 0, half[2] = {0, 0};
            for (int i = 0; i < k; ++i) {
                total += v[std::size_t(i)];
                // The items before kx form half 0 and the others half 1; with kx at 0 or k one
                // half sum stays 0 for each case.
                half[i < kx ? 0 : 1] += v[std::size_t(i)];
            }
            const double n1 = s.n + times;
            // For the first case n1 equals times, so f is exactly 1 and each mean lands exactly on
            // the first value. A constant variable then has zero deviations throughout, which the
            // exact zero test in PrintReliability relies on.
            const double f = times / n1;
            // Moves one mean and hands back the deviations on both sides of the move. With n = 2,
            // mean 3 and a new value 6 entered once, f is 1/3, before is 3, the mean becomes 4 and
            // after is 2, so the sum of squares grows by 6.
            const auto step = [f](double x, double &mean, double &before, double &after) {
                before = x - mean;
                mean += before * f;
                after = x - mean;
            };
            // All item means must be moved before the cross-products are formed, since each
            // product pairs d of one item with e of another.
            for (int i = 0; i < k; ++i)
                step(v[std::size_t(i)], s.itemMean[std::size_t(i)], d[std::size_t(i)], e[std::size_t(i)]);
            for (int i = 0; i < k; ++i) {
                double *row = &s.itemCross[std::size_t(i) * std::size_t(k)];
                const double wd = times * d[std::size_t(i)];
                // Only the upper triangle is summed, because before(i) * after(j) equals before(j)
                // * after(i) apart from rounding. The other half is copied after the pass.
                for (int j = i; j < k; ++j)
                    row[j] += wd * e[std::size_t(j)];
            }
            for (int i = 0; i < k; ++i) {
                double rest = 0;
                for (int j = 0; j < k; ++j)
                    if (j != i)
                        rest += v[std::size_t(j)];
                double rd, re;
                step(rest, s.restMean[std::size_t(i)], rd, re);
                s.restSquares[std::size_t(i)] += times * rd * re;
                // Pairs the item's deviation before the move with the rest score's deviation after
                // it, the same rule as for the item pairs.
                s.itemRestCross[std::size_t(i)] += times * d[std::size_t(i)] * re;
            }
            double td, te;
            step(total, s.totalMean, td, te);
            s.totalSquares += times * td * te;
            double hd[2], he[2];
            for (int h = 0; h < 2; ++h) {
                step(half[h], s.halfMean[h], hd[h], he[h]);
                s.halfSquares[h] += times * hd[h] * he[h];
            }
            s.halfCross += times * hd[0] * he[1];
            // The count is replaced only after all means have moved, since they share the f worked
            // out from the old count.
            s.n = n1;
            if (!input.resampling)
                progress.tick(s.processed, 1 + k);
        }
        if (!input.resampling)
            progress.finish(s.processed);
    });
    // the cross-products mirrored into the lower triangle
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < i; ++j)
            s.itemCross[std::size_t(i) * std::size_t(k) + std::size_t(j)] =
                s.itemCross[std::size_t(j) * std::size_t(k) + std::size_t(i)];
    s.missing = MissingCaseCount;  // the pass started it at 0
    s.stopped = !ok || StopRequested;
    return s;
}

// Copies the switches and labels the printing stage needs, then runs the pass. The pass gathers
// all the sums whichever tables are checked.
ReliabilityResult RunReliability(const ReliabilityInput &input)
{
    if (!input.options)
        throw std::logic_error("RunReliability without options");
    const OptionSet &opt = *input.options;
    ReliabilityResult result;
    result.names = input.names;
    result.xCount = std::clamp(input.xCount, 0, int(input.names.size()));
    result.itemStat = opt.checked(QStringLiteral("ItemStat"));
    result.itemCorr = opt.checked(QStringLiteral("ItemCorr"));
    result.varCovar = opt.checked(QStringLiteral("VarCovar"));
    result.itemTotal = opt.checked(QStringLiteral("ItemTotal"));
    result.splitHalf = opt.checked(QStringLiteral("SplitHalf"));
    result.cronbach = opt.checked(QStringLiteral("Cronbach"));
    result.lineWidth = input.lineWidth;
    // Returns before any data is read, leaving the sums and their vectors empty; PrintReliability
    // therefore has to test tooManyItems before it indexes them.
    if (int(input.fields.size()) > kMaxReliabilityItems) {
        result.tooManyItems = true;
        return result;
    }
    result.sums = ComputeReliability(input);
    return result;
}

// Appends the report in a fixed order: messages that end it early, the item names, then each
// chosen table. The later formulas count on each item having variation, which is checked before
// they run.
void PrintReliability(const ReliabilityResult &result, QStringList &lines)
{
    const ReliabilitySums &s = result.sums;
    const auto closing = [&] { AddCaseCountLine(lines, s.processed, s.missing); };
    // No pass was run here, so there is no case count to close with.
    if (result.tooManyItems) {
        lines << GetIntlString(18);
        return;
    }
    if (s.stopped) {
        lines << GetIntlString(18);
        closing();
        return;
    }
    const int k = int(result.names.size());
    const int kx = result.xCount;
    const double n = s.n;
    const auto cross = [&](int i, int j) { return s.itemCross[std::size_t(i) * std::size_t(k) + std::size_t(j)]; };

    bool noVariance = false;
    // Lists each item whose sum of squares is exactly 0, with one blank line ahead of the first.
    // With no case entries, or just one, that is the whole item list.
    for (int i = 0; i < k; ++i)
        if (cross(i, i) == 0) {
            if (!noVariance)
                lines << QString();
            noVariance = true;
            lines << QStringLiteral("  *** ") + result.names.at(i) + GetIntlString(477);
        }
    if (noVariance || k == 0) {
        closing();
        return;
    }

    // Works straight on the sums, as a common divisor would cancel out of a correlation.
    const auto r = [&](int i, int j) { return correlation(cross(i, j), cross(i, i), cross(j, j)); };
    const auto covariance = [&](int i, int j) { return quotient(cross(i, j), n - 1); };
    std::vector<double> restR(static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i)
        restR[std::size_t(i)] = correlation(s.itemRestCross[std::size_t(i)], cross(i, i), s.restSquares[std::size_t(i)]);
    // Each pair i < j is held once, so 4 items give 6 entries. Both the summary lines and the mean
    // inter-item correlation read these lists.
    std::vector<double> pairR, pairCov;
    for (int i = 0; i < k; ++i)
        for (int j = i + 1; j < k; ++j) {
            pairR.push_back(r(i, j));
            pairCov.push_back(covariance(i, j));
        }
    // Averages the usable values only, and gives missing when there are none.
    const auto meanOf = [](const std::vector<double> &values) {
        double sum = 0;
        int count = 0;
        for (double x : values)
            if (usable(x)) {
                sum += x;
                ++count;
            }
        return count > 0 ? sum / count : kMissing;
    };

    lines << QString();
    for (int i = 0; i < k; ++i)
        lines << PadRightJustify(result.names.at(i), 10) + QLatin1Char(' ');

    if (result.itemStat) {
        SetProgressTask(GetIntlString(787));
        lines << GetIntlString(478) << GetIntlString(479);
        std::vector<double> means, variances;
        for (int i = 0; i < k; ++i) {
            // an item's mean correlation takes in its rest score
            std::vector<double> with;
            // With 3 items, an item's mean is taken over three correlations: two with the other
            // items and one with its rest score.
            for (int j = 0; j < k; ++j)
                if (j != i)
                    with.push_back(r(i, j));
            with.push_back(restR[std::size_t(i)]);
            const double variance = quotient(cross(i, i), n - 1);
            means.push_back(s.itemMean[std::size_t(i)]);
            variances.push_back(variance);
            lines << PadRightJustify(result.names.at(i), 12) + n14(s.itemMean[std::size_t(i)])
                         + FormatNumberColumn(12, 4, root(variance)) + FormatNumberColumn(12, 4, meanOf(with))
                         + IntToStrWidth(std::int64_t(n), 6);
        }
        // The scale's own line uses the total score, and its correlation column holds the mean of
        // the item-rest correlations.
        lines << GetIntlString(480) + n14(s.totalMean) + FormatNumberColumn(12, 4, root(quotient(s.totalSquares, n - 1)))
                     + FormatNumberColumn(12, 4, meanOf(restR)) + IntToStrWidth(std::int64_t(n), 6);
        lines << GetIntlString(481);
        // One line of mean, minimum, maximum and variance over a list. For a single item the pair
        // lists are empty, so their figures print as missing.
        const auto summaryLine = [&](const QString &label, const std::vector<double> &values) {
            const ListSummary m = summarize(values);
            lines << PadRightJustify(label, 20) + FormatNumberColumn(12, 4, m.mean) + FormatNumberColumn(12, 4, m.min)
                         + FormatNumberColumn(12, 4, m.max) + FormatNumberColumn(12, 4, m.variance);
        };
        summaryLine(GetIntlString(482), means);
        summaryLine(GetIntlString(483), variances);
        summaryLine(GetIntlString(484), pairR);
        summaryLine(GetIntlString(485), pairCov);
    }

    // Each column takes 11 characters and one such width is set aside for the row names: a line
    // width of 90 gives 90 / 11 - 1 = 7 columns. The lower bound of 1 keeps the block loop in
    // matrix moving forward on narrow lines.
    const int perPage = std::max(result.lineWidth / 11 - 1, 1);
    // Prints a k x k table in blocks of perPage columns, repeating all rows under each block's
    // header. Ten items at 7 per block give columns 1-7, then 8-10.
    const auto matrix = [&](int title, const std::function<double(int, int)> &value) {
        lines << QStringLiteral("\r\n") + GetIntlString(title);
        for (int first = 0; first < k; first += perPage) {
            const int last = std::min(first + perPage, k);
            QString header = QStringLiteral("\r\n") + QString(11, u' ');
            for (int c = first; c < last; ++c)
                header += PadRightJustify(result.names.at(c), 11);
            lines << header << QString();
            for (int i = 0; i < k; ++i) {
                QString line = PadRightJustify(result.names.at(i), 11) + QStringLiteral("  ");
                for (int c = first; c < last; ++c)
                    line += FormatNumberColumn(8, 4, value(i, c)) + QStringLiteral("   ");
                lines << line;
            }
        }
    };
    if (result.itemCorr)
        matrix(486, r);
    if (result.varCovar)
        matrix(487, covariance);

    if (result.itemTotal) {
        SetProgressTask(GetIntlString(788));
        lines << GetIntlString(488) << GetIntlString(489) << GetIntlString(490);
        // These variances divide by n, as does the rest-score variance below; the divisor cancels
        // in the ratio, so alpha is the same as with n - 1.
        double itemVarianceSum = 0;
        for (int i = 0; i < k; ++i)
            itemVarianceSum += cross(i, i) / n;
        for (int i = 0; i < k; ++i) {
            const double rest = s.restSquares[std::size_t(i)];
            double alpha = kMissing;
            // Removing an item leaves k - 1 of them, and alpha needs at least two; for k = 2 the
            // factor would divide by 0.
            if (k > 2) {
                const double restVariance = rest / n;
                // The remaining items' variances over the variance of their sum. With item
                // variances 2, 3, 4 and the last removed, a rest variance of 8 gives 5 / 8 and
                // alpha = 2 / 1 * (1 - 0.625) = 0.75.
                const double ratio = quotient(itemVarianceSum - cross(i, i) / n, restVariance);
                if (usable(ratio))
                    alpha = (double(k - 1) / double(k - 2)) * (1 - ratio);
            }
            lines << PadRightJustify(result.names.at(i), 12)
                         + FormatNumberColumn(13, 4, s.totalMean - s.itemMean[std::size_t(i)])
                         + FormatNumberColumn(13, 4, quotient(rest, n - 1)) + FormatNumberColumn(13, 4, restR[std::size_t(i)])
                         + FormatNumberColumn(13, 4, alpha);
        }
    }

    if (result.splitHalf) {
        lines << GetIntlString(491);
        // Both halves need at least one item; otherwise only a message is printed.
        if (kx == 0 || kx == k) {
            lines << GetIntlString(492);
        } else {
            lines << GetIntlString(493);
            for (int h = 0; h < 2; ++h) {
                const double variance = quotient(s.halfSquares[h], n - 1);
                lines << GetIntlString(494) + IntToStrWidth(h + 1, 1) + n14(s.halfMean[h]) + n14(variance)
                             + n14(root(variance)) + IntToStrWidth(h == 0 ? kx : k - kx, 14);
            }
            const double totalVariance = quotient(s.totalSquares, n - 1);
            lines << GetIntlString(495) + FormatNumberColumn(15, 4, s.totalMean) + n14(totalVariance)
                         + n14(root(totalVariance)) + IntToStrWidth(k, 14);
            const double rh = correlation(s.halfCross, s.halfSquares[0], s.halfSquares[1]);
            // Steps the half correlation up to full length: 0.6 gives 1.2 / 1.6 = 0.75. A
            // correlation of -1 makes the denominator 0 and the result missing.
            const double brown = usable(rh) ? quotient(2 * rh, rh + 1) : kMissing;
            // Total squares less those of the halves is twice their cross-product. With 25, 8 and
            // 7 the coefficient is 2 * 10 / 25 = 0.8; sums of squares serve as well as variances,
            // since the divisor cancels.
            const double guttman =
                quotient(2 * (s.totalSquares - s.halfSquares[0] - s.halfSquares[1]), s.totalSquares);
            lines << QStringLiteral("\r\n") + GetIntlString(496) + FormatNumberColumn(7, 4, rh);
            lines << GetIntlString(497) + FormatNumberColumn(7, 4, brown);
            lines << GetIntlString(498) + FormatNumberColumn(7, 4, guttman);
        }
    }

    if (result.cronbach) {
        lines << GetIntlString(499);
        // A single item has no pairs, and k - 1 would be a zero divisor in the formulas below.
        if (k == 1) {
            lines << GetIntlString(14) + GetIntlString(15);
        } else {
            double itemSum = 0;
            for (int i = 0; i < k; ++i)
                itemSum += cross(i, i) / n;
            const double ratio = quotient(itemSum, s.totalSquares / n);
            // With 3 items whose variances add up to 9 and a total variance of 18, alpha is (1 -
            // 0.5) * 3 / 2 = 0.75.
            const double alpha = usable(ratio) ? (1 - ratio) * double(k) / double(k - 1) : kMissing;
            double rbar = 0;
            bool rbarMissing = false;
            for (double x : pairR) {
                if (!usable(x))
                    rbarMissing = true;
                else
                    rbar += x;
            }
            // k(k - 1) / 2 is the number of pairs, the length of pairR.
            rbar /= double(k) * double(k - 1) / 2;
            // One missing pair correlation replaces all three lines, raw alpha included, with a
            // message.
            if (rbarMissing) {
                lines << GetIntlString(503);
            } else {
                // Alpha from the mean correlation alone: 4 items with a mean of 0.5 give 2 / (1.5
                // + 1) = 0.8.
                const double standardized = quotient(double(k) * rbar, double(k - 1) * rbar + 1);
                lines << GetIntlString(500) + FormatNumberColumn(7, 4, rbar);
                lines << GetIntlString(501) + FormatNumberColumn(7, 4, alpha);
                lines << GetIntlString(502) + FormatNumberColumn(7, 4, standardized);
            }
        }
    }
    closing();
}
