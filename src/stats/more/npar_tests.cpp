/*
 * Computes and prints six nonparametric tests over the rows of a case matrix. A Run function
 * parses its options, goes through rows 1 to caseCount and fills a result; the Print function
 * reads that result alone, so a figure it shows must be set before an early return. The sign and
 * Wilcoxon formulas sit in two Compute functions, called by the Run functions with a summary of
 * their own and by the resampling entry points with the shared CaseData and VarSummary.
 * Kolmogorov-Smirnov and Wilcoxon reorder or overwrite the caller's rows, so a later reader of the
 * same matrix sees them changed.
 */
#include "stats/more/npar_tests.h"

#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "analysis/option_set.h"
#include "core/message_table.h"
#include "core/report_columns.h"
#include "core/shared_state.h"
#include "core/text_format.h"
#include "data/value_label_text.h"
#include "math/math_library.h"
#include "stats/core/frequencies.h"
#include "stats/core/value_index.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <unordered_map>

namespace {

// Five blanks and five dashes make ten characters, the width of the count columns the rule closes
// off.
const QString kRule5 = QStringLiteral("     \u2014\u2014\u2014\u2014\u2014");

// Exact comparison works only while the marker is passed on unchanged; arithmetic on it gives a
// number this no longer recognizes, so test before calculating.
bool isMissing(double x)
{
    return x == SystemMissingValue;
}

// A null pointer here is a caller's mistake, not a property of the data, so it throws instead of
// becoming a notice on the page.
void requireInput(const NparInput &input)
{
    if (!input.options || !input.cases)
        throw std::logic_error("nonparametric test without options or cases");
}

int tailsOf(const OptionSet &options)
{
    // The presence test comes first, so an option set without this item is never asked for its
    // state and the test falls back to two tails.
    return options.has(QStringLiteral("Test_OneTail")) && options.checked(QStringLiteral("Test_OneTail")) ? 1 : 2;
}

QString tailsWord(int tails)
{
    return GetIntlString(tails == 1 ? 877 : 878);
}

// Callers test the result with isMissing to tell a field left blank from a typed number, then
// substitute a default or choose another method.
double numberOf(const OptionSet &options, const char *name)
{
    return ParseNumberOrMissing(options.text(QLatin1String(name)).trimmed());
}

// A probability times the number of tails, never above 1; blank stays blank.
double tailed(int tails, double p)
{
    // The missing marker has to leave before the multiplication, which would turn it into an
    // ordinary number. With two tails 0.03 becomes 0.06 and 0.7 is held at 1.
    return isMissing(p) ? p : std::min(1.0, tails * p);
}

// A deviation moved toward 0 by the continuity correction, never past it.
double corrected(double d)
{
    // Half a unit comes off the size and the sign is put back: -2 gives -1.5, while 0.3 gives 0
    // rather than -0.2.
    const double size = std::max(0.0, std::fabs(d) - 0.5);
    return d < 0 ? -size : size;
}

// The median of column c of rows 1..count, the rows left as they are.
double medianOf(const vmatrix &m, std::int64_t count, int c)
{
    if (count <= 0)
        return SystemMissingValue;
    // Selection works on a copy because nth_element reorders what it is given, and the runs test
    // still needs the cases in their original sequence.
    std::vector<double> v(static_cast<std::size_t>(count));
    for (std::int64_t i = 1; i <= count; ++i)
        v[std::size_t(i - 1)] = m.GetValue(i, c);
    const std::size_t half = v.size() / 2;
    // After this call v[half] holds what a full sort would put there, with nothing larger before
    // it; that is all the median needs, at less cost than sorting.
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(half), v.end());
    const double upper = v[half];
    if (v.size() % 2 == 1)
        return upper;
    // For an even count the other middle value is the largest of the front half. With 4, 1, 3, 2,
    // half is 2, upper is 3, lower is 2 and the median 2.5.
    const double lower = *std::max_element(v.begin(), v.begin() + std::ptrdiff_t(half));
    return (lower + upper) / 2;
}

double meanOf(const vmatrix &m, std::int64_t count, int c)
{
    RunningStats s;
    for (std::int64_t i = 1; i <= count; ++i)
        s.add(m.GetValue(i, c));
    return s.mean;
}

// Hands out the shared summary with at least three rows and all columns, allocating only when it
// is absent or too small, so repeated calls reuse one matrix.
vmatrix &runSummary()
{
    if (!VarSummary || VarSummary->RowCount() < 3 || VarSummary->Cols() < kSummaryColumns)
        NewMatrix(VarSummary, 3, kSummaryColumns, 0.0);
    // Needed on reuse: the sign statistic writes only part of row 1, and figures of an earlier
    // call would otherwise remain in the other cells.
    VarSummary->Fill(0.0);
    return *VarSummary;
}

vmatrix &runCases()
{
    if (!CaseData)
        throw std::logic_error("no case matrix");
    return *CaseData;
}

} // namespace

QString NparNotice::line() const
{
    QString s = GetIntlString(text);
    // The two texts are joined without a separator, so any blank between them has to be part of
    // the texts themselves.
    if (reason)
        s += GetIntlString(reason);
    return s;
}

// ---- Sign and Wilcoxon statistics ---------------------------------------------------------

double ComputeSignStatistic(const vmatrix &cases, std::int64_t count, vmatrix &summary)
{
    double greater = 0, less = 0;
    for (std::int64_t i = 1; i <= count; ++i) {
        // Tied pairs add to neither count and so drop out of n as well.
        double x, y;
        cases.GetPair(i, x, y);
        if (x > y)
            greater += 1;
        else if (x < y)
            less += 1;
    }
    // The mean and sum columns serve here as plain storage for the two counts; RunSignTest reads
    // them back from the same cells.
    summary.SetValue(1, colMean, greater);
    summary.SetValue(1, colSum, less);
    const double n = greater + less;
    summary.SetValue(1, colN, n);
    if (n == 0)
        return SystemMissingValue;
    // Taking the larger count makes the deviation from n / 2 zero or more, so z is never negative
    // and does not show the direction. With 8 greater and 2 less, n is 10 and z = (8 - 5 - 0.5) /
    // (0.5 * sqrt(10)), about 1.58.
    const double c = std::max(greater, less);
    return corrected(c - 0.5 * n) / (0.5 * std::sqrt(n));
}

double SignTestStatistic()
{
    return ComputeSignStatistic(runCases(), CaseCount, runSummary());
}

double ComputeWilcoxonStatistic(vmatrix &cases, std::int64_t count, vmatrix &summary, double &tieCorrection)
{
    // The rows straight through their cells (row i at (i - 1) * stride);
    // writing row `count` first throws as a write outside the matrix would.
    if (count > 0)
        cases.SetPair(count, cases.GetValue(count, 1), cases.GetValue(count, 2));
    const std::size_t stride = static_cast<std::size_t>(cases.Cols());
    if (count > 0) {
        double *row = cases.rowData(1);
        for (std::int64_t i = 1; i <= count; ++i, row += stride) {
            // The difference is held in d because storing it overwrites x, which the absolute
            // value also depends on.
            const double d = row[0] - row[1];
            row[0] = d;
            row[1] = std::fabs(d);
        }
    }
    // Ranking reorders whole rows, so the signed difference in column 1 stays beside the rank of
    // its absolute value; the loop below relies on that pairing.
    tieCorrection = RankColumn(cases, count, 2);
    RunningStats all, positive, negative;
    double zeros = 0;
    // Starts again at the top, since the rows are now in order of absolute difference. With no
    // rows the pointer stays null and the loop never touches it.
    const double *row = count > 0 ? static_cast<const vmatrix &>(cases).rowData(1) : nullptr;
    for (std::int64_t i = 1; i <= count; ++i, row += stride) {
        const double d = row[0], rank = row[1];
        if (d == 0) {
            zeros += 1;
            continue;
        }
        // Zeros have the smallest absolute value and therefore come first, so by now all of them
        // are counted and subtracting them restarts the ranks at 1. Differences 0, -1, 2, 3 rank 1
        // to 4; the last three become 1, 2, 3.
        const double r = rank - zeros;
        all.add(r);
        (d > 0 ? positive : negative).add(r);
    }
    all.store(summary, 1);
    positive.store(summary, 2);
    negative.store(summary, 3);
    const double n = double(count) - zeros;
    if (n <= 0)
        return SystemMissingValue;
    // Takes the rank sum of the sign with fewer differences, the negative one when the counts are
    // equal. The two sums add up to n(n + 1) / 2, so the other choice would only flip the sign of
    // z.
    const double t = summary.GetValue(3, colN) > summary.GetValue(2, colN) ? summary.GetValue(2, colSum)
                                                                            : summary.GetValue(3, colSum);
    // Under the null hypothesis the rank sum has mean n(n + 1) / 4 and variance n(n + 1)(2n + 1) /
    // 24. For differences -1, 2, 3 the sum is 1, the mean 3 and the variance 3.5, so z is about
    // -1.07.
    return (t - n * (n + 1) / 4) / std::sqrt(n * (n + 1) * (2 * n + 1) / 24);
}

double WilcoxonStatistic()
{
    return ComputeWilcoxonStatistic(runCases(), CaseCount, runSummary(), TieCorrection);
}

// ---- Binomial test ------------------------------------------------------------------------

BinomialResult RunBinomialTest(const NparInput &input)
{
    // Counts the cases into two groups by one of several rules, then tests the share of the first
    // group, n1 / n, against p0. Which group becomes n1 therefore matters whenever p0 is not 0.5.
    requireInput(input);
    const OptionSet &o = *input.options;
    const vmatrix &m = *input.cases;
    const std::int64_t count = input.caseCount;
    BinomialResult r;
    r.cutoffText = o.text(QStringLiteral("Cutoff"));
    const double v1 = numberOf(o, "Value1");
    const double v2 = numberOf(o, "Value2");
    const double p0 = numberOf(o, "Proportion");
    r.p0 = isMissing(p0) ? 0.5 : p0;

    // A value equal to the cut goes to the upper group, which agrees with the "<" and ">=" labels
    // printed later.
    const auto split = [&](double c) {
        r.c = c;
        for (std::int64_t i = 1; i <= count; ++i)
            (m.GetValue(i, 1) < c ? r.n1 : r.n2) += 1;
    };
    switch (o.item(QStringLiteral("Cutoff"))) {
    case 0:
        split(meanOf(m, count, 1));
        break;
    case 1:
        // With no rows the median is the missing marker, but split then counts nothing and the n
        // == 0 check below ends the page.
        split(medianOf(m, count, 1));
        break;
    default:
        // With Value1 blank the data must supply the two groups themselves, and Value2 is not
        // consulted.
        if (isMissing(v1)) {
            // Room for a third value is enough to tell exactly two distinct values from more than
            // two, so the scan can stop once a value finds no place.
            DistinctValueIndex index(3);
            double counts[3] = {0, 0, 0};
            for (std::int64_t i = 1; i <= count; ++i) {
                const int at = index.findOrAdd(m.GetValue(i, 1));
                if (at < 0)
                    break;
                counts[at] += 1;
            }
            // Rejects a constant or empty variable as well as one with more than two values.
            if (index.size() != 2) {
                r.notice = {14, 390};
                return r;
            }
            r.twoValues = true;
            r.c = index.values()[0];
            r.c2 = index.values()[1];
            r.n1 = counts[0];
            r.n2 = counts[1];
        } else if (isMissing(v2)) {
            split(v1);
        } else {
            r.twoValues = true;
            r.c = v1;
            r.c2 = v2;
            // Cases equal to neither value are left out, so n below can be smaller than the case
            // count. If both values are the same, every match falls into n1.
            for (std::int64_t i = 1; i <= count; ++i) {
                const double x = m.GetValue(i, 1);
                if (x == v1)
                    r.n1 += 1;
                else if (x == v2)
                    r.n2 += 1;
            }
        }
    }
    const double n = r.n1 + r.n2;
    if (n == 0) {
        r.notice = {14, 22};
        return r;
    }
    // The variance of the count is 0 at a proportion of 0 or 1: no test.
    if (!(r.p0 > 0 && r.p0 < 1)) {
        r.notice = {19, 0};
        return r;
    }
    const double o1 = r.n1 / n;
    // From 25 cases on the normal approximation replaces the exact sum. With n1 = 60 of 100 and p0
    // = 0.5, z = (10 - 0.5) / 5 = 1.9.
    r.normal = n >= 25;
    if (r.normal) {
        r.z = corrected(r.n1 - n * r.p0) / std::sqrt(n * r.p0 * (1 - r.p0));
        r.u = NormalUpperTail(std::fabs(r.z));
    } else {
        // The tail on the observed side of the expected proportion.
        const auto k1 = std::int64_t(r.n1), nn = std::int64_t(n);
        double u = 0;
        // Sums from the observed count outward, away from the expected one. For 8 of 10 at p0 =
        // 0.5 it adds k = 8, 9, 10: (45 + 10 + 1) / 1024, about 0.055.
        if (o1 >= r.p0) {
            for (std::int64_t k = k1; k <= nn; ++k)
                u += BinomialPointProb(k, nn, r.p0);
        } else {
            for (std::int64_t k = 0; k <= k1; ++k)
                u += BinomialPointProb(k, nn, r.p0);
        }
        // Rounding in a long sum could carry it slightly above 1.
        r.u = std::min(1.0, u);
    }
    return r;
}

void PrintBinomialTest(const BinomialResult &r, QStringList &lines)
{
    // Text 14 stands for a page without usable groups, so nothing but the notice is written. Past
    // this point n is above 0 and the division for the share is defined.
    if (r.notice.text == 14) {
        lines << r.notice.line();
        return;
    }
    QString first = QStringLiteral("\r\n") + PadRightJustify(r.cutoffText, 12) + QStringLiteral(" = ")
                    + FormatNumberColumn(10, 4, r.c);
    if (r.twoValues)
        first += QStringLiteral(" / ") + FormatNumberLeft(10, 4, r.c2);
    lines << first;
    lines << GetIntlString(391) + FormatNumberColumn(10, 4, r.p0) + QStringLiteral("\r\n") + GetIntlString(396);
    const double n = r.n1 + r.n2;
    const double o1 = r.n1 / n;
    if (r.twoValues) {
        lines << IntToStrWidth(std::int64_t(r.n1), 10) + QStringLiteral("  =  ") + FormatNumberLeft(10, 4, r.c)
                     + GetIntlString(389) + FormatNumberColumn(6, 4, o1);
        lines << IntToStrWidth(std::int64_t(r.n2), 10) + QStringLiteral("  =  ") + FormatNumberLeft(10, 4, r.c2);
    } else {
        lines << IntToStrWidth(std::int64_t(r.n1), 10) + QStringLiteral("  <  ") + r.cutoffText + GetIntlString(389)
                     + FormatNumberColumn(6, 4, o1);
        lines << IntToStrWidth(std::int64_t(r.n2), 10) + QStringLiteral("  >= ") + r.cutoffText;
    }
    lines << kRule5 + QStringLiteral("\r\n") + IntToStrWidth(std::int64_t(n), 10) + QStringLiteral("\r\n");
    // The remaining notice comes from a proportion outside the open range 0 to 1; the counts above
    // stay on the page, only the probability is withheld.
    if (r.notice) {
        lines << r.notice.line();
        return;
    }
    // Only at 0.5 is the binomial distribution symmetric, so doubling one tail gives a two-tailed
    // probability there; for other proportions the single tail is printed under its own label.
    const bool half = r.p0 == 0.5;
    const int label = half ? 392 : 393;
    const double p = half ? tailed(2, r.u) : r.u;
    if (n >= 26)
        lines << QStringLiteral("         Z = ") + FormatNumberColumn(7, 4, r.z) + GetIntlString(label)
                     + FormatNumberColumn(7, 4, p);
    else
        lines << GetIntlString(label) + FormatNumberColumn(7, 4, p);
}

// ---- One-sample chi-square test -------------------------------------------------------------

std::vector<double> ReadNumberRuns(const QString &text, bool minusEndsRun)
{
    // Collects digits and points into a run and converts it when another character or the end
    // arrives. "1, 2.5 1.2.3" gives 1 and 2.5, the last run being no number. With minusEndsRun,
    // "5-7" gives only 7; without it, 5 and 7.
    std::vector<double> numbers;
    QString run;
    const auto flush = [&] {
        if (run.isEmpty())
            return;
        bool ok = false;
        const double x = run.toDouble(&ok);
        if (ok && !run.endsWith(u'-'))
            numbers.push_back(x);
        run.clear();
    };
    for (const QChar ch : text) {
        if (ch == u'.' || (ch >= u'0' && ch <= u'9')) {
            run += ch;
        } else if (minusEndsRun && ch == u'-') {
            run += ch;
            flush();
        } else {
            flush();
        }
    }
    // A text that ends in a digit has no separator after its last number, which would be lost
    // without this call.
    flush();
    return numbers;
}

// Builds the categories from the data or from the Values text, spreads the total over them by the
// Freq weights and sums (observed - expected)^2 / expected.
ChiSquareResult RunChiSquareTest(const NparInput &input)
{
    requireInput(input);
    const OptionSet &o = *input.options;
    const vmatrix &m = *input.cases;
    const std::int64_t count = input.caseCount;
    ChiSquareResult r;
    r.field = input.xField;
    std::vector<ChiSquareCategory> &cats = r.categories;
    double total = 0;
    const QString valuesText = o.text(QStringLiteral("Values")).trimmed();
    if (valuesText.isEmpty()) {
        DistinctValueIndex index(kMaxDistinctValues);
        std::vector<double> counts;
        for (std::int64_t i = 1; i <= count; ++i) {
            const int at = index.findOrAdd(m.GetValue(i, 1));
            // No place was left for another distinct value, so the page stops here instead of
            // testing part of the data.
            if (at < 0) {
                r.notice = {14, 21};
                return r;
            }
            // Keeps counts parallel to the index: a value seen for the first time takes the next
            // position, and its counter is added before use.
            if (std::size_t(at) >= counts.size())
                counts.push_back(0);
            counts[std::size_t(at)] += 1;
        }
        for (int k = 0; k < index.size(); ++k)
            cats.push_back({index.values()[std::size_t(k)], counts[std::size_t(k)], 0});
        total = double(count);
    } else {
        // A case counts in the first listed category equal to it.
        std::unordered_map<double, std::size_t> firstOf;
        for (const double v : ReadNumberRuns(valuesText, false)) {
            // emplace leaves an existing key alone, so a value listed twice keeps its first
            // position and the repeated category stays at 0 observed. Both signs of zero are
            // reduced to one key, here and for the cases below.
            firstOf.emplace(v == 0 ? 0.0 : v, cats.size());
            cats.push_back({v, 0, 0});
        }
        for (std::int64_t i = 1; i <= count; ++i) {
            double x = m.GetValue(i, 1);
            if (x == 0)
                x = 0.0;
            const auto it = firstOf.find(x);
            if (it != firstOf.end()) {
                cats[it->second].observed += 1;
                // Cases outside the listed values do not enter the total, so observed and expected
                // counts add up to the same number.
                total += 1;
            }
        }
    }
    std::vector<double> weights;
    const QString freqText = o.text(QStringLiteral("Freq")).trimmed();
    // A blank Freq field means equal expected counts, and the size check below then passes by
    // construction.
    if (freqText.isEmpty())
        weights.assign(cats.size(), 1.0);
    else
        weights = ReadNumberRuns(freqText, true);
    // Weights pair with categories by position, so a differing number of them leaves no valid
    // pairing. This is reported before the check for too few categories.
    if (weights.size() != cats.size()) {
        r.notice = {385, 0};
        return r;
    }
    if (cats.size() < 2) {
        r.notice = {14, 20};
        return r;
    }
    const double s = std::accumulate(weights.begin(), weights.end(), 0.0);
    // Weights count only relative to their sum: 1, 1, 2 with a total of 40 expect 10, 10, 20. A
    // sum of 0 gives expected counts of 0, which the loop below turns into a notice.
    for (std::size_t k = 0; k < cats.size(); ++k)
        cats[k].expected = s > 0 ? weights[k] / s * total : 0;
    // Sorting has to wait until the expected counts are set, because the weights are matched to
    // the order in which the categories were collected.
    std::stable_sort(cats.begin(), cats.end(),
                     [](const ChiSquareCategory &a, const ChiSquareCategory &b) { return a.value < b.value; });
    for (const ChiSquareCategory &c : cats) {
        // A category expected to be empty makes the statistic infinite.
        if (!(c.expected > 0)) {
            r.notice = {19, 0};
            return r;
        }
        r.chiSquare += (c.observed - c.expected) * (c.observed - c.expected) / c.expected;
    }
    r.df = int(cats.size()) - 1;
    r.p = ChiSquareProb(r.df, r.chiSquare);
    return r;
}

void PrintChiSquareTest(const ChiSquareResult &r, QStringList &lines)
{
    // These two notices mean the table has no complete expected counts, so it is left out; with
    // text 19 the table is printed and the notice follows it.
    if (r.notice.text == 385 || r.notice.text == 14) {
        lines << r.notice.line();
        return;
    }
    lines << GetIntlString(386);
    for (const ChiSquareCategory &c : r.categories)
        lines << PadRightJustify(FormatValueOrLabel(r.field, c.value), 12) + FormatNumberColumn(10, 0, c.observed)
                     + FormatNumberColumn(13, 2, c.expected);
    if (r.notice) {
        lines << r.notice.line();
        return;
    }
    lines << GetIntlString(387) + FormatNumberColumn(7, 4, r.chiSquare) + GetIntlString(388)
                 + IntToStrWidth(r.df, 4) + QStringLiteral("       P = ") + FormatNumberColumn(7, 4, r.p);
}

// ---- Runs test ----------------------------------------------------------------------------

RunsResult RunRunsTest(const NparInput &input)
{
    // Marks each case as below the cut or not and counts the stretches of equal marks. The result
    // depends on the sequence of the rows, so nothing here may sort them.
    requireInput(input);
    const OptionSet &o = *input.options;
    const vmatrix &m = *input.cases;
    const std::int64_t count = input.caseCount;
    RunsResult r;
    r.cutoffText = o.text(QStringLiteral("Cutoff"));
    switch (o.item(QStringLiteral("Cutoff"))) {
    case 0:
        r.c = meanOf(m, count, 1);
        break;
    case 1:
        r.c = medianOf(m, count, 1);
        break;
    default:
        r.c = numberOf(o, "Value");
    }
    // The first case opens a run by itself; after that, each change of side adds one.
    r.runs = count > 0 ? 1 : 0;
    bool previousBelow = false;
    for (std::int64_t i = 1; i <= count; ++i) {
        const bool below = m.GetValue(i, 1) < r.c;
        (below ? r.below : r.atOrAbove) += 1;
        // The i > 1 test keeps the starting value of previousBelow from counting as a change.
        if (i > 1 && below != previousBelow)
            r.runs += 1;
        previousBelow = below;
    }
    r.caseCount = double(count);
    // With one side empty there can be only one run and nothing to test. Past this check n is at
    // least 2, so n - 1 below is not 0.
    if (r.below == 0 || r.atOrAbove == 0) {
        r.notice = {14, 20};
        return r;
    }
    const double n = r.caseCount;
    // Marks B B A A B give 3 runs with 3 below and 2 above: f = 12, expected 12 / 5 + 1 = 3.4,
    // variance 12 * 7 / (4 * 25) = 0.84.
    const double f = 2 * r.below * r.atOrAbove;
    r.expected = f / n + 1;
    const double variance = f * (f - n) / ((n - 1) * n * n);
    // One case on each side gives f = n = 2 and a variance of 0, which cannot be divided by.
    if (!(variance > 0)) {
        r.notice = {19, 0};
        return r;
    }
    const double d = r.runs - r.expected;
    // The continuity correction applies up to 25 cases. In the five-case example the deviation of
    // -0.4 shrinks to 0, so z is 0 and p is 1.
    r.z = (n > 25 ? d : corrected(d)) / std::sqrt(variance);
    r.p = tailed(2, NormalUpperTail(std::fabs(r.z)));
    return r;
}

void PrintRunsTest(const RunsResult &r, QStringList &lines)
{
    if (r.notice.text == 14) {
        lines << r.notice.line();
        return;
    }
    lines << QStringLiteral("\r\n") + PadRightJustify(r.cutoffText, 17) + QStringLiteral(" = ")
                 + FormatNumberKeepZero(10, 4, r.c) + GetIntlString(394) + IntToStrWidth(std::int64_t(r.runs), 5)
                 + GetIntlString(395) + FormatNumberColumn(10, 4, r.expected);
    lines << GetIntlString(396);
    const QString cut = TrimBlanks(FormatNumberColumn(10, 2, r.c));
    lines << IntToStrWidth(std::int64_t(r.below), 10) + QStringLiteral("  <  ") + cut;
    lines << IntToStrWidth(std::int64_t(r.atOrAbove), 10) + QStringLiteral("  >= ") + cut;
    lines << kRule5 + QStringLiteral("\r\n") + FormatNumberColumn(10, 0, r.caseCount) + QStringLiteral("\r\n");
    if (r.notice) {
        lines << r.notice.line();
        return;
    }
    lines << QStringLiteral("         Z = ") + FormatNumberColumn(7, 4, r.z) + GetIntlString(392)
                 + FormatNumberColumn(7, 4, r.p);
}

// ---- Kolmogorov-Smirnov goodness of fit ---------------------------------------------------

KSOneSampleResult RunKSOneSample(const NparInput &input)
{
    // Compares the cumulative share of the sorted cases with a normal or uniform distribution
    // whose parameters are typed in or, field by field, estimated from the cases.
    requireInput(input);
    const OptionSet &o = *input.options;
    vmatrix &m = *input.cases;
    const std::int64_t count = input.caseCount;
    KSOneSampleResult r;
    r.distribution = o.text(QStringLiteral("TypeOfDistribution"));
    r.normal = o.item(QStringLiteral("TypeOfDistribution")) != 1;
    m.SortedCol = 0;
    // The share i / n used below is the cumulative distribution only when row i holds the i-th
    // smallest value.
    m.SortRows(1, count, SortDirection::Ascending, 1);
    RunningStats stats;
    for (std::int64_t i = 1; i <= count; ++i)
        stats.add(m.GetValue(i, 1));
    const double v1 = numberOf(o, "Value1");
    const double v2 = numberOf(o, "Value2");
    if (r.normal) {
        r.first = isMissing(v1) ? stats.mean : v1;
        // A single case has no sample variance; it counts as 0 and, unless a deviation was typed
        // in, ends in the notice below.
        const double variance = stats.n > 1 ? stats.deviations / (stats.n - 1) : 0;
        r.second = isMissing(v2) ? (variance > 0 ? std::sqrt(variance) : 0) : v2;
        // Also catches a typed deviation of 0 or less, which would not define a normal
        // distribution.
        if (!(r.second > 0)) {
            r.notice = {19, 238};
            r.stop = true;
            return r;
        }
    } else {
        r.first = isMissing(v1) ? stats.min : v1;
        r.second = isMissing(v2) ? stats.max : v2;
        // A range of no width would divide by 0 in the uniform distribution. Reversed ends get a
        // separate notice without a reason text.
        if (r.first == r.second) {
            r.notice = {19, 241};
            r.stop = true;
            return r;
        }
        if (r.first > r.second) {
            r.notice = {19, 0};
            r.stop = true;
            return r;
        }
    }
    const double n = double(count);
    for (std::int64_t i = 1; i <= count; ++i) {
        const double x = m.GetValue(i, 1);
        // Values outside a typed range are held at 0 or 1, as the uniform distribution has no mass
        // there.
        const double f = r.normal ? NormalCdf(x, r.first, r.second)
                                  : std::clamp((x - r.first) / (r.second - r.first), 0.0, 1.0);
        // The cumulative share jumps at each case, so both sides of the step are compared. For the
        // second of 4 cases with f = 0.3, the upper side gives 0.5 - 0.3 = 0.2 and the lower 0.25
        // - 0.3 = -0.05.
        r.dPos = std::max(r.dPos, double(i) / n - f);
        r.dNeg = std::min(r.dNeg, double(i - 1) / n - f);
    }
    // dNeg starts at 0 and only falls, so its negation is the size of the largest shortfall.
    r.dAbs = std::max(r.dPos, -r.dNeg);
    r.z = std::sqrt(n) * r.dAbs;
    r.p = std::min(1.0, KolmogorovSmirnovQ(r.z));
    return r;
}

void PrintKSOneSample(const KSOneSampleResult &r, QStringList &lines)
{
    QString first = QStringLiteral("\r\n") + GetIntlString(237) + r.distribution;
    if (r.notice) {
        lines << first + r.notice.line();
        return;
    }
    if (r.normal)
        first += GetIntlString(239) + TrimBlanks(FormatNumberColumn(10, 3, r.first)) + GetIntlString(240)
                 + TrimBlanks(FormatNumberColumn(10, 3, r.second));
    else
        first += GetIntlString(242) + TrimBlanks(FormatNumberColumn(10, 3, r.first)) + GetIntlString(243)
                 + TrimBlanks(FormatNumberColumn(10, 3, r.second));
    lines << first << GetIntlString(245) << GetIntlString(246);
    lines << FormatNumberColumn(16, 5, r.dAbs) + FormatNumberColumn(15, 5, r.dPos) + FormatNumberColumn(15, 5, r.dNeg)
                 + FormatNumberColumn(15, 3, r.z) + FormatNumberColumn(15, 3, r.p);
}

// ---- Sign and Wilcoxon tests -----------------------------------------------------------------

SignResult RunSignTest(const NparInput &input)
{
    requireInput(input);
    SignResult r;
    r.xName = input.xName;
    r.yName = input.yName;
    r.tails = tailsOf(*input.options);
    r.caseCount = double(input.caseCount);
    // A summary of its own keeps a page from overwriting VarSummary, which belongs to the
    // resampling path.
    vmatrix summary(3, kSummaryColumns, 0.0);
    r.z = ComputeSignStatistic(*input.cases, input.caseCount, summary);
    r.greater = summary.GetValue(1, colMean);
    r.less = summary.GetValue(1, colSum);
    if (isMissing(r.z)) {
        r.notice = {19, 0};
        return r;
    }
    // The upper tail of |z| is the one-tailed probability, which tailed then multiplies by the
    // chosen number of tails.
    r.p = tailed(r.tails, NormalUpperTail(std::fabs(r.z)));
    return r;
}

void PrintSignTest(const SignResult &r, QStringList &lines)
{
    if (r.notice) {
        lines << r.notice.line();
        return;
    }
    lines << GetIntlString(381);
    lines << FormatNumberColumn(20, 0, r.greater) + GetIntlString(382) + r.yName + QStringLiteral(" < ") + r.xName
                 + u')';
    lines << FormatNumberColumn(20, 0, r.less) + GetIntlString(383) + r.yName + QStringLiteral(" > ") + r.xName + u')';
    // Tied pairs are not stored; they are what remains of all cases after the two counts.
    lines << FormatNumberColumn(20, 0, r.caseCount - r.greater - r.less) + QStringLiteral("  ") + GetIntlString(384);
    lines << QStringLiteral("                 \u2014\u2014\u2014");
    lines << IntToStrWidth(std::int64_t(r.caseCount), 20) + QStringLiteral("  ") + GetIntlString(349);
    lines << QStringLiteral("\r\n          Z =") + FormatNumberColumn(8, 4, r.z) + QStringLiteral("        ")
                 + tailsWord(r.tails) + QStringLiteral(" P =") + FormatNumberColumn(8, 4, r.p);
}

WilcoxonResult RunWilcoxon(const NparInput &input)
{
    requireInput(input);
    WilcoxonResult r;
    r.xName = input.xName;
    r.yName = input.yName;
    r.tails = tailsOf(*input.options);
    r.caseCount = double(input.caseCount);
    // Kept in the result rather than in a local, because the printed mean ranks and counts are
    // read from it later.
    r.summary = vmatrix(3, kSummaryColumns, 0.0);
    r.z = ComputeWilcoxonStatistic(*input.cases, input.caseCount, r.summary, r.tieCorrection);
    if (isMissing(r.z)) {
        r.notice = {19, 0};
        return r;
    }
    // The sign of z depends only on which rank sum was used, so its size alone decides the
    // probability.
    r.p = tailed(r.tails, NormalUpperTail(std::fabs(r.z)));
    return r;
}

void PrintWilcoxon(const WilcoxonResult &r, QStringList &lines)
{
    if (r.notice) {
        lines << r.notice.line();
        return;
    }
    const vmatrix &s = r.summary;
    const auto pair = [&r](const char *relation) {
        return r.yName + QLatin1String(relation) + r.xName + u')';
    };
    lines << GetIntlString(348);
    // Row 2 holds the positive differences x - y, hence the label y < x; row 3 below is the
    // opposite case.
    lines << FormatNumberColumn(14, 2, s.GetValue(2, colMean)) + FormatNumberColumn(9, 0, s.GetValue(2, colN))
                 + GetIntlString(351) + pair(" < ");
    lines << FormatNumberColumn(14, 2, s.GetValue(3, colMean)) + FormatNumberColumn(9, 0, s.GetValue(3, colN))
                 + GetIntlString(352) + pair(" > ");
    lines << FormatNumberColumn(23, 0, r.caseCount - s.GetValue(1, colN)) + GetIntlString(353) + pair(" = ");
    lines << QStringLiteral("                    \u2014\u2014\u2014");
    lines << FormatNumberColumn(23, 0, r.caseCount) + GetIntlString(354);
    lines << QStringLiteral("\r\n         Z = ") + FormatNumberColumn(10, 4, r.z) + QStringLiteral("          ")
                 + tailsWord(r.tails) + QStringLiteral(" P = ") + FormatNumberColumn(6, 4, r.p);
}

// ---- McNemar test -------------------------------------------------------------------------

McNemarResult RunMcNemar(const NparInput &input)
{
    // Sorts each pair into a two-by-two table by the two option values and tests only the cells
    // where x and y differ, n12 and n21; n11 and n22 are kept just for printing.
    requireInput(input);
    const OptionSet &o = *input.options;
    const vmatrix &m = *input.cases;
    McNemarResult r;
    r.xName = input.xName;
    r.yName = input.yName;
    r.xField = input.xField;
    r.yField = input.yField;
    r.tails = tailsOf(o);
    r.v1 = numberOf(o, "Value1");
    r.v2 = numberOf(o, "Value2");
    // Returns 1 or 2 for the matching option value and 0 for anything else; a pair with a 0 on
    // either side is skipped.
    const auto side = [&r](double v) { return v == r.v1 ? 1 : v == r.v2 ? 2 : 0; };
    for (std::int64_t i = 1; i <= input.caseCount; ++i) {
        double x, y;
        m.GetPair(i, x, y);
        const int e = side(x), g = side(y);
        if (e == 0 || g == 0)
            continue;
        (e == 1 ? (g == 1 ? r.n11 : r.n12) : (g == 1 ? r.n21 : r.n22)) += 1;
    }
    const double b = r.n12, c = r.n21;
    const double s = b + c;
    // Without a single changed pair there is nothing to test, and the chi-square below would
    // divide by 0.
    if (s == 0) {
        r.notice = {19, 0};
        return r;
    }
    // Below 10 changed pairs the exact binomial at 0.5 is used. For counts 1 and 5 it adds k = 0
    // and 1 of 6: (1 + 6) / 64 = 0.109, or 0.219 with two tails.
    r.exact = s < 10;
    if (r.exact) {
        const auto mm = std::int64_t(std::min(b, c)), ss = std::int64_t(s);
        double lower = 0;
        for (std::int64_t k = 0; k <= mm; ++k)
            lower += BinomialPointProb(k, ss, 0.5);
        r.p = tailed(r.tails, lower);
    } else {
        // Counts 12 and 4 give d = 7 and chi = 49 / 16, about 3.06.
        const double d = std::fabs(b - c) - 1;
        r.chi = d * d / s;
        // The chi-square probability with one degree of freedom already covers both directions, so
        // it is halved before tailed applies the number of tails.
        r.p = tailed(r.tails, ChiSquareProb(1, r.chi) / 2);
    }
    return r;
}

void PrintMcNemar(const McNemarResult &r, QStringList &lines)
{
    const QString rule = QStringLiteral("+\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014"
                                        "+\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014+");
    lines << QStringLiteral("\r\n") + PadRightJustify(r.yName, 31);
    lines << QString();
    // The columns run from v2 to v1 while the rows run from v1 to v2, which puts the changed pairs
    // n12 and n21 in the top left and bottom right cells. Headings and cells have to be reordered
    // together.
    lines << QString(18, u' ') + PadCenter(FormatValueOrLabel(r.yField, r.v2), 10)
                 + PadCenter(FormatValueOrLabel(r.yField, r.v1), 10);
    lines << QString(17, u' ') + rule;
    lines << PadRightJustify(FormatValueOrLabel(r.xField, r.v1), 15) + QStringLiteral("  | ")
                 + IntToStrWidth(std::int64_t(r.n12), 7) + QStringLiteral(" | ") + IntToStrWidth(std::int64_t(r.n11), 7)
                 + QStringLiteral(" |");
    lines << u' ' + PadLeftJustify(r.xName, 11) + QStringLiteral("     ") + rule;
    lines << PadRightJustify(FormatValueOrLabel(r.xField, r.v2), 15) + QStringLiteral("  | ")
                 + IntToStrWidth(std::int64_t(r.n22), 7) + QStringLiteral(" | ") + IntToStrWidth(std::int64_t(r.n21), 7)
                 + QStringLiteral(" |");
    lines << QString(17, u' ') + rule + QStringLiteral("\r\n");
    if (r.notice) {
        lines << r.notice.line();
        return;
    }
    const QString tails = QString::number(r.tails);
    // The text's %d is replaced with the number of tails, and the exact page prints no chi-square
    // because none was computed.
    if (r.exact)
        lines << QStringLiteral("  ") + GetIntlString(397).replace(QStringLiteral("%d"), tails)
                     + FormatNumberColumn(7, 4, r.p);
    else
        lines << GetIntlString(398) + FormatNumberColumn(7, 3, r.chi) + QStringLiteral("       ")
                     + GetIntlString(399).replace(QStringLiteral("%d"), tails) + FormatNumberColumn(7, 4, r.p);
}
