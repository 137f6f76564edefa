/*
 * Computes and prints six nonparametric tests: five compare groups of cases in an X/Y matrix, and
 * the Friedman test compares several variables within each case. For the group tests, a Run
 * function reads the options, reduces the matrix in place to the rows that belong, sorts or ranks
 * it, and fills a result struct that the matching Print function turns into report lines. Three
 * Compute functions hold the statistics shared with resampling, whose wrappers pass CaseData and
 * CaseCount and leave the group rows in VarSummary. Rows are dropped and Y may be overwritten by
 * its rank, so a second test needs a freshly filled matrix. Friedman walks the data table itself
 * and accumulates rank sums as it goes.
 */
#include "stats/more/npar_group_tests.h"

#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "analysis/option_set.h"
#include "core/message_table.h"
#include "core/report_columns.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "core/text_format.h"
#include "data/value_label_text.h"
#include "math/math_library.h"
#include "platform/xbase/table.h"
#include "stats/core/oneway.h"
#include "stats/core/value_index.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

// Set by MedianTestStatistic alone; RunMedianTest hands its median back in the result and leaves
// this one as it was. It holds SystemMissingValue after a call that kept no cases.
double PooledMedian = 0.0;

namespace {

// Separates the group counts from their total. The group lines take 14 + 9 = 23 characters up to
// the count, and the total is printed 23 wide to fall under it.
const QString kRule3 = QStringLiteral("                    \u2014\u2014\u2014");

bool isMissing(double x)
{
    // An exact comparison is enough here, because a statistic that could not be computed still
    // holds the constant it was initialised with.
    return x == SystemMissingValue;
}

// A missing pointer is a mistake of the calling code, hence logic_error and not the AnalysisError
// that groupValue raises for what the user typed.
void requireInput(const NparInput &input)
{
    if (!input.options || !input.cases)
        throw std::logic_error("nonparametric test without options or cases");
}

// Unlike groupValue this raises no error of its own: whatever ParseNumberOrMissing returns for the
// text goes on as the group code or range bound.
double numberOf(const OptionSet &options, const char *name)
{
    return ParseNumberOrMissing(options.text(QLatin1String(name)).trimmed());
}

int tailsOf(const OptionSet &options)
{
    // has() is asked first, so a dialog without this option is not queried for its state and gets
    // the two-tailed test.
    return options.has(QStringLiteral("Test_OneTail")) && options.checked(QStringLiteral("Test_OneTail")) ? 1 : 2;
}

double tailed(int tails, double p)
{
    // Doubling can pass 1, so the product is capped: 0.6 with two tails gives 1, not 1.2. A
    // missing P is passed through, since multiplying and capping it would turn it into an ordinary
    // number.
    return isMissing(p) ? p : std::min(1.0, tails * p);
}

// A group code as typed; AnalysisError for an empty text or no number.
double groupValue(const QString &text)
{
    double value = 0;
    if (!ReadDecimal(QStringView(text).trimmed(), value))
        throw AnalysisError(GetIntlString(798) + text);
    return value;
}

QString groupName(const QString &xName, int xField, double code)
{
    return xName + QStringLiteral(" = ") + FormatValueOrLabel(xField, code);
}

// For printing: the groups arrive in the order their codes first appear in the sorted rows, which
// depends on Y. The Run functions sort their own copy, so the statistic's order stays as it was.
void sortByCode(std::vector<RankGroup> &groups)
{
    std::stable_sort(groups.begin(), groups.end(),
                     [](const RankGroup &a, const RankGroup &b) { return a.code < b.code; });
}

// The rank sums of the groups of the ranked rows (column 1 the code,
// column 2 the rank), in order of first appearance; cases of a group beyond
// `limit` are not counted and set tooManyValues.
void accumulateGroupRanks(const vmatrix &m, std::int64_t count, int limit, GroupStatistic &s)
{
    DistinctValueIndex index(limit);
    for (std::int64_t i = 1; i <= count; ++i) {
        double code, rank;
        m.GetPair(i, code, rank);
        const int at = index.findOrAdd(code);
        if (at < 0) {
            s.tooManyValues = true;
            continue;
        }
        // A new code gets the next free index, which equals groups.size(), so groups stays
        // parallel to the index. The test on 0 turns a negative zero into a plain 0, so that the
        // code does not print with a minus sign.
        if (std::size_t(at) == s.groups.size())
            s.groups.push_back({code == 0 ? 0.0 : code, 0, 0, 0});
        RankGroup &g = s.groups[std::size_t(at)];
        g.n += 1;
        // column5 gathers the rank sum during the loop; the mean in column3 can be formed when the
        // group's n is final.
        g.column5 += rank;
        s.all.n += 1;
        s.all.column5 += rank;
    }
    // No check for n = 0 is needed here, as a group is created by its first case and so holds at
    // least one. The total has no such guarantee and is checked.
    for (RankGroup &g : s.groups)
        g.column3 = g.column5 / g.n;
    if (s.all.n > 0)
        s.all.column3 = s.all.column5 / s.all.n;
}

// The group rows into VarSummary: row 1 all cases, row g + 1 group g.
void storeGroups(const GroupStatistic &s)
{
    // At least three rows, so that the total and two groups can be read even when fewer groups
    // were found.
    const std::int64_t rows = std::max<std::int64_t>(3, std::int64_t(s.groups.size()) + 1);
    // Resampling calls this over and over, so a matrix that is large enough is kept. It may
    // therefore have more rows than this sample has groups; GroupsFound tells how many group rows
    // count.
    if (!VarSummary || VarSummary->RowCount() < rows || VarSummary->Cols() < kSummaryColumns)
        NewMatrix(VarSummary, rows, kSummaryColumns, 0.0);
    // Clears the rows of an earlier sample that had more groups than this one.
    VarSummary->Fill(0.0);
    const auto put = [](std::int64_t row, const RankGroup &g) {
        VarSummary->SetValue(row, colN, g.n);
        VarSummary->SetValue(row, 2, g.code);
        VarSummary->SetValue(row, colMean, g.column3);
        VarSummary->SetValue(row, colSum, g.column5);
    };
    put(1, s.all);
    for (std::size_t k = 0; k < s.groups.size(); ++k)
        put(std::int64_t(k) + 2, s.groups[k]);
    GroupsFound = int(s.groups.size());
    TooManyValues = s.tooManyValues;
    TieCorrection = s.tieCorrection;
}

vmatrix &runCases()
{
    if (!CaseData)
        throw std::logic_error("no case matrix");
    return *CaseData;
}

// The median of column 2 of rows 1..count after they are sorted by it.
double sortedMedian(vmatrix &m, std::int64_t count)
{
    m.SortedCol = 0;
    m.SortRows(1, count, SortDirection::Ascending, 2);
    // With no rows there is no middle value to read. The median test then finds no groups and
    // leaves its statistic missing.
    if (count <= 0)
        return SystemMissingValue;
    // With 5 rows half is 2 and the median is row 3; with 4 rows it is the mean of rows 2 and 3.
    const std::int64_t half = count / 2;
    if (count % 2 == 1)
        return m.GetValue(half + 1, 2);
    return (m.GetValue(half, 2) + m.GetValue(half + 1, 2)) / 2;
}

} // namespace

// ---- Statistics ---------------------------------------------------------------------------

GroupStatistic ComputeMannWhitneyStatistic(vmatrix &cases, std::int64_t &count, double group1, double group2)
{
    // Keeps the rows of the two codes, replaces Y by its rank over both groups together, and
    // derives U from the two rank sums. count is lowered to the rows kept, which the caller needs
    // because the matrix keeps its old size.
    GroupStatistic s;
    count = KeepTwoGroupRows(cases, count, group1, group2);
    s.tieCorrection = RankColumn(cases, count, 2);
    // Both groups exist from the start, in the order of the arguments and not of appearance, so
    // groups[0] and groups[1] can be used even when a group has no cases.
    s.groups = {{group1, 0, 0, 0}, {group2, 0, 0, 0}};
    for (std::int64_t i = 1; i <= count; ++i) {
        double code, rank;
        cases.GetPair(i, code, rank);
        // After the filtering, a code that is not group1 must be group2. If both codes are the
        // same number, all cases land in the first group, the second stays empty and the statistic
        // stays missing.
        RankGroup &g = s.groups[code == group1 ? 0 : 1];
        g.n += 1;
        g.column5 += rank;
        s.all.n += 1;
        s.all.column5 += rank;
    }
    for (RankGroup *g : {&s.groups[0], &s.groups[1], &s.all})
        g->column3 = g->n > 0 ? g->column5 / g->n : 0;
    const double n1 = s.groups[0].n, n2 = s.groups[1].n;
    // U needs cases on both sides. The value stays missing, but the counts gathered so far are
    // returned.
    if (n1 * n2 == 0)
        return s;
    // With ranks 1, 2 in the first group and 3, 4, 5 in the second, u1 = 6 + 3 - 3 = 6 and u2 = 6
    // + 6 - 12 = 0, so U is 0. The two add up to n1 * n2, so the smaller is at most half of it.
    const double u1 = n1 * n2 + n1 * (n1 + 1) / 2 - s.groups[0].column5;
    const double u2 = n1 * n2 + n2 * (n2 + 1) / 2 - s.groups[1].column5;
    s.value = std::min(u1, u2);
    return s;
}

double MannWhitneyStatistic(double Group1, double Group2)
{
    // CaseCount goes in by reference and comes back as the number of rows kept, so the caller must
    // restore it along with the rows before the next sample.
    const GroupStatistic s = ComputeMannWhitneyStatistic(runCases(), CaseCount, Group1, Group2);
    storeGroups(s);
    return s.value;
}

GroupStatistic ComputeMedianTestStatistic(vmatrix &cases, std::int64_t &count, bool extended, double value1,
                                          double value2)
{
    GroupStatistic s;
    // The two values mean different things: the lowest and highest code of a range in the extended
    // test, otherwise the two codes to compare.
    count = extended ? DropRowsOutsideRange(cases, count, value1, value2)
                     : KeepTwoGroupRows(cases, count, value1, value2);
    // The median is taken over all groups together and must be known before the loop below can
    // split the cases.
    s.median = sortedMedian(cases, count);
    DistinctValueIndex index(kMaxMedianGroups);
    for (std::int64_t i = 1; i <= count; ++i) {
        double code, y;
        cases.GetPair(i, code, y);
        const int at = index.findOrAdd(code);
        if (at < 0) {
            s.tooManyValues = true;
            continue;
        }
        if (std::size_t(at) == s.groups.size())
            s.groups.push_back({code == 0 ? 0.0 : code, 0, 0, 0});
        RankGroup &g = s.groups[std::size_t(at)];
        // A value equal to the median counts as not above it. With many ties at the median the two
        // halves can therefore be quite unequal.
        const bool above = y > s.median;
        for (RankGroup *r : {&g, &s.all}) {
            r->n += 1;
            (above ? r->column3 : r->column5) += 1;
        }
    }
    // If the median is also the largest value, as in 1, 2, 2, no case lies above it and the
    // expected counts eGt would be 0 divisors. The lower half needs no such check, since some
    // value is at or below the median.
    if (s.groups.size() < 2 || s.all.n == 0 || s.all.column3 == 0 || s.tooManyValues)
        return s;
    const double n = s.all.n, nGt = s.all.column3, nLe = s.all.column5;
    double chi = 0;
    for (const RankGroup &g : s.groups) {
        // Expected counts if each group split like the whole: a group of 10 among 40 cases, 18 of
        // them above the median, expects 4.5 above and 5.5 at or below.
        const double eGt = g.n * nGt / n, eLe = g.n * nLe / n;
        chi += (g.column3 - eGt) * (g.column3 - eGt) / eGt + (g.column5 - eLe) * (g.column5 - eLe) / eLe;
    }
    s.value = chi;
    return s;
}

double MedianTestStatistic(bool Extended, double Value1, double Value2)
{
    const GroupStatistic s = ComputeMedianTestStatistic(runCases(), CaseCount, Extended, Value1, Value2);
    storeGroups(s);
    PooledMedian = s.median;
    return s.value;
}

GroupStatistic ComputeKruskalWallisStatistic(vmatrix &cases, std::int64_t &count, double low, double high)
{
    GroupStatistic s;
    count = DropRowsOutsideRange(cases, count, low, high);
    s.tieCorrection = RankColumn(cases, count, 2);
    accumulateGroupRanks(cases, count, kMaxRankGroups, s);
    // One group leaves nothing to compare, and with too many codes the rank sums are incomplete,
    // so no statistic is formed from them.
    if (s.groups.size() < 2 || s.tooManyValues)
        return s;
    const double n = s.all.n;
    double sum = 0;
    for (const RankGroup &g : s.groups)
        sum += g.column5 * g.column5 / g.n;
    // Ranks 1, 2 against 3, 4 give rank sums 3 and 7, sum = 4.5 + 24.5 = 29 and H = 0.6 * 29 - 15
    // = 2.4. This H ignores ties; RunKruskalWallis applies the correction from tieCorrection.
    s.value = 12 / (n * (n + 1)) * sum - 3 * (n + 1);
    return s;
}

double KruskalWallisStatistic(double Low, double High)
{
    const GroupStatistic s = ComputeKruskalWallisStatistic(runCases(), CaseCount, Low, High);
    storeGroups(s);
    return s.value;
}

// ---- Mann-Whitney -------------------------------------------------------------------------

GroupTestResult RunMannWhitney(const NparInput &input)
{
    requireInput(input);
    const OptionSet &o = *input.options;
    const double g1 = groupValue(o.text(QStringLiteral("Value1")));
    const double g2 = groupValue(o.text(QStringLiteral("Value2")));
    GroupTestResult r;
    r.xName = input.xName;
    r.xField = input.xField;
    r.tails = tailsOf(o);
    // A local copy, as the statistic lowers it; input.caseCount keeps the number from before the
    // filtering although the rows themselves have changed.
    std::int64_t count = input.caseCount;
    const GroupStatistic s = ComputeMannWhitneyStatistic(*input.cases, count, g1, g2);
    r.groups = s.groups;
    r.caseCount = double(count);
    if (isMissing(s.value)) {
        r.notice = {19, 0};
        return r;
    }
    r.u = s.value;
    const double n1 = s.groups[0].n, n2 = s.groups[1].n;
    // W: the rank sum of the smaller group; of equal groups, that of the larger code
    const RankGroup &low = g1 <= g2 ? s.groups[0] : s.groups[1];
    const RankGroup &high = g1 <= g2 ? s.groups[1] : s.groups[0];
    r.w = low.n < high.n ? low.column5 : high.column5;
    const double n = n1 + n2;
    // U is the smaller of the two, so d and both Z values are zero or negative. The probabilities
    // are therefore taken from the absolute value.
    const double d = r.u - n1 * n2 / 2;
    // The normal approximation with the variance that ignores ties: for groups of 2 and 3 cases it
    // is 6 * 2 * 3 / 12 = 3.
    const double zExact = d / std::sqrt((n + 1) * n1 * n2 / 12);
    r.pExact = tailed(r.tails, NormalUpperTail(std::fabs(zExact)));
    // Without ties this reduces to the variance used for zExact, (n + 1) * n1 * n2 / 12. Ties
    // lower it, and n is at least 2 here, so n - 1 is no zero divisor.
    const double variance = n1 * n2 / (n * (n - 1)) * ((n * n * n - n) / 12 - s.tieCorrection / 12);
    // When all values are tied the variance is 0, or slightly off by rounding; Z is then set to 0,
    // which gives a two-tailed P of 1.
    r.z = d != 0 && variance > 0 ? d / std::sqrt(variance) : 0;
    r.p = tailed(r.tails, NormalUpperTail(std::fabs(r.z)));
    return r;
}

void PrintMannWhitney(const GroupTestResult &r, QStringList &lines)
{
    if (r.notice) {
        lines << r.notice.line();
        return;
    }
    lines << GetIntlString(348);
    for (const RankGroup &g : r.groups)
        lines << FormatNumberColumn(14, 2, g.column3) + FormatNumberColumn(9, 0, g.n) + QStringLiteral("  ")
                     + groupName(r.xName, r.xField, g.code);
    lines << kRule3;
    lines << FormatNumberColumn(23, 0, r.caseCount) + GetIntlString(349);
    lines << GetIntlString(350);
    // The same word for one or two tails goes into the headings of both probabilities.
    const QString tails = GetIntlString(r.tails == 1 ? 877 : 878);
    lines << GetIntlString(977) + tails + GetIntlString(978) + GetIntlString(979) + tails + GetIntlString(978);
    lines << FormatNumberColumn(14, 1, r.u) + FormatNumberColumn(14, 1, r.w) + FormatNumberColumn(12, 4, r.pExact)
                 + FormatNumberColumn(14, 4, r.z) + FormatNumberColumn(12, 4, r.p);
}

// ---- Kolmogorov-Smirnov two samples -------------------------------------------------------

KSTwoSamplesResult RunKSTwoSamples(const NparInput &input)
{
    requireInput(input);
    const OptionSet &o = *input.options;
    vmatrix &m = *input.cases;
    KSTwoSamplesResult r;
    r.xName = input.xName;
    r.xField = input.xField;
    r.v1 = numberOf(o, "Value1");
    r.v2 = numberOf(o, "Value2");
    const std::int64_t count = KeepTwoGroupRows(m, input.caseCount, r.v1, r.v2);
    m.SortedCol = 0;
    // The walk below builds cumulative shares, so the rows must be in ascending order of Y, with
    // equal values next to each other.
    m.SortRows(1, count, SortDirection::Ascending, 2);
    for (std::int64_t i = 1; i <= count; ++i)
        (m.GetValue(i, 1) == r.v1 ? r.n1 : r.n2) += 1;
    if (r.n1 == 0 || r.n2 == 0) {
        r.notice = {256, 0};
        return r;
    }
    double c1 = 0, c2 = 0;
    std::int64_t i = 1;
    while (i <= count) {
        const double y = m.GetValue(i, 2);
        // Takes in all cases tied at y before comparing the shares. Comparing inside a tie would
        // show a difference that depends on row order: with one case per group, both at y = 3, it
        // would be 1 after the first row though the samples are equal.
        for (; i <= count && m.GetValue(i, 2) == y; ++i)
            (m.GetValue(i, 1) == r.v1 ? c1 : c2) += 1;
        // A positive difference means that more of the first group has been reached by y, that is,
        // its values tend to be lower.
        const double d = c1 / r.n1 - c2 / r.n2;
        r.dPos = std::max(r.dPos, d);
        r.dNeg = std::min(r.dNeg, d);
        r.dAbs = std::max(r.dAbs, std::fabs(d));
    }
    // With 50 cases in each group the factor is sqrt(2500 / 100) = 5, so a largest difference of
    // 0.3 gives Z = 1.5.
    r.z = std::sqrt(r.n1 * r.n2 / (r.n1 + r.n2)) * r.dAbs;
    r.p = std::min(1.0, KolmogorovSmirnovQ(r.z));
    return r;
}

void PrintKSTwoSamples(const KSTwoSamplesResult &r, QStringList &lines)
{
    if (r.notice) {
        lines << r.notice.line();
        return;
    }
    lines << GetIntlString(257);
    lines << IntToStrWidth(std::int64_t(r.n1), 15) + QStringLiteral("  ") + groupName(r.xName, r.xField, r.v1);
    lines << IntToStrWidth(std::int64_t(r.n2), 15) + QStringLiteral("  ") + groupName(r.xName, r.xField, r.v2);
    lines << QStringLiteral("           \u2014\u2014\u2014\u2014\u2014");
    lines << IntToStrWidth(std::int64_t(r.n1 + r.n2), 15) + GetIntlString(258);
    lines << GetIntlString(259) << GetIntlString(246);
    lines << FormatNumberColumn(16, 5, r.dAbs) + FormatNumberColumn(15, 5, r.dPos) + FormatNumberColumn(15, 5, r.dNeg)
                 + FormatNumberColumn(15, 3, r.z) + FormatNumberColumn(15, 3, r.p);
}

// ---- Median test --------------------------------------------------------------------------

GroupTestResult RunMedianTest(const NparInput &input)
{
    requireInput(input);
    const OptionSet &o = *input.options;
    GroupTestResult r;
    r.xName = input.xName;
    r.xField = input.xField;
    std::int64_t count = input.caseCount;
    const GroupStatistic s = ComputeMedianTestStatistic(*input.cases, count, o.checked(QStringLiteral("Type_Extended")),
                                                        numberOf(o, "Value1"), numberOf(o, "Value2"));
    r.caseCount = s.all.n;
    r.median = s.median;
    // Must come before the check for a missing value: too many groups also leave the statistic
    // missing, and the user would get the less specific notice.
    if (s.tooManyValues) {
        r.notice = {14, 21};
        return r;
    }
    if (isMissing(s.value)) {
        r.notice = {367, 0};
        return r;
    }
    r.groups = s.groups;
    sortByCode(r.groups);
    r.h = s.value;
    r.df = int(s.groups.size()) - 1;
    r.p = ChiSquareProb(r.df, r.h);
    return r;
}

void PrintMedianTest(const GroupTestResult &r, QStringList &lines)
{
    if (r.notice) {
        lines << r.notice.line();
        return;
    }
    lines << GetIntlString(368);
    // In this test column3 and column5 are the counts above and at or below the median, not ranks,
    // hence no decimals.
    for (const RankGroup &g : r.groups)
        lines << PadLeftJustify(groupName(r.xName, r.xField, g.code), 17) + FormatNumberColumn(10, 0, g.column3)
                     + FormatNumberColumn(13, 0, g.column5);
    lines << GetIntlString(369);
    lines << FormatNumberColumn(14, 0, r.caseCount) + FormatNumberColumn(14, 3, r.median)
                 + FormatNumberColumn(14, 4, r.h) + IntToStrWidth(r.df, 8) + FormatNumberColumn(12, 4, r.p);
}

// ---- Kruskal-Wallis -----------------------------------------------------------------------

GroupTestResult RunKruskalWallis(const NparInput &input)
{
    requireInput(input);
    const OptionSet &o = *input.options;
    GroupTestResult r;
    r.xName = input.xName;
    r.xField = input.xField;
    std::int64_t count = input.caseCount;
    const GroupStatistic s =
        ComputeKruskalWallisStatistic(*input.cases, count, numberOf(o, "Value1"), numberOf(o, "Value2"));
    r.caseCount = s.all.n;
    if (s.groups.size() < 2) {
        r.notice = {14, 20};
        return r;
    }
    if (s.tooManyValues) {
        r.notice = {14, 21};
        return r;
    }
    if (isMissing(s.value)) {
        r.notice = {19, 0};
        return r;
    }
    r.groups = s.groups;
    sortByCode(r.groups);
    const double n = s.all.n;
    r.h = s.value;
    r.df = int(s.groups.size()) - 1;
    // Rounding can take H just below 0 when the groups' mean ranks are equal; the chi-square
    // probability gets 0 instead.
    r.p = ChiSquareProb(r.df, std::max(0.0, r.h));
    // Every value tied leaves no ranking to correct: H' is then undefined.
    const double correction = 1 - s.tieCorrection / (n * n * n - n);
    // With 4 cases and one tied pair, tieCorrection is 8 - 2 = 6 and the divisor 1 - 6 / 60 = 0.9,
    // so H = 2.4 becomes 2.667. The small threshold, not 0, catches a divisor that rounding left
    // just above zero.
    if (correction > 1e-12) {
        r.hTies = r.h != 0 ? r.h / correction : r.h;
        r.pTies = ChiSquareProb(r.df, std::max(0.0, r.hTies));
    } else {
        r.hTies = r.pTies = SystemMissingValue;
    }
    return r;
}

void PrintKruskalWallis(const GroupTestResult &r, QStringList &lines)
{
    if (r.notice) {
        lines << r.notice.line();
        return;
    }
    lines << GetIntlString(370);
    for (const RankGroup &g : r.groups)
        lines << FormatNumberColumn(14, 2, g.column3) + FormatNumberColumn(9, 0, g.n) + QStringLiteral("  ")
                     + groupName(r.xName, r.xField, g.code);
    lines << kRule3;
    lines << FormatNumberColumn(23, 0, r.caseCount) + GetIntlString(354) + QStringLiteral("\r\n");
    lines << GetIntlString(371) << GetIntlString(372);
    lines << FormatNumberColumn(14, 0, r.caseCount) + FormatNumberColumn(14, 4, r.h) + FormatNumberColumn(14, 4, r.p)
                 + FormatNumberColumn(14, 4, r.hTies) + FormatNumberColumn(14, 4, r.pTies);
}

// ---- Moses test ---------------------------------------------------------------------------

double MosesProbability(double span, double m, double n, int h)
{
    // The largest number of experimental cases that may lie inside the trimmed span: its length
    // less the m - 2h control cases in it. Tied ranks can make the span a fraction, so it is
    // rounded up.
    const double c = std::ceil(span - m + 2 * h);
    if (c < 0)
        return 0;
    // Each term through logarithms: the binomial coefficients overflow a
    // double from about a thousand cases.
    const double lnTotal = LnBinomialCoef(m + n, m);
    double p = 0;
    // Sums over j experimental cases inside the span. With m = n = 3, h = 0 and control ranks 1,
    // 2, 3, c is 0 and the one term is C(1,0) * C(4,3) / C(6,3) = 4 / 20 = 0.2: four of the twenty
    // arrangements keep the control cases together.
    for (double j = 0; j <= c; ++j) {
        const double a1 = j + m - 2 * h - 2, a2 = n + 2 * h + 1 - j;
        // Leaves out terms that have no arrangement: a binomial coefficient whose lower number
        // exceeds its upper, or more than n experimental cases inside the span.
        if (a1 < j || a2 < n - j || n - j < 0)
            continue;
        p += std::exp(LnBinomialCoef(a1, j) + LnBinomialCoef(a2, n - j) - lnTotal);
    }
    return std::min(1.0, p);
}

MosesResult RunMosesTest(const NparInput &input)
{
    requireInput(input);
    const OptionSet &o = *input.options;
    vmatrix &m = *input.cases;
    MosesResult r;
    r.xName = input.xName;
    r.xField = input.xField;
    r.v1 = numberOf(o, "Value1");
    r.v2 = numberOf(o, "Value2");
    const std::int64_t count = KeepTwoGroupRows(m, input.caseCount, r.v1, r.v2);
    // The control ranks are collected in row order and span() takes its ends by position, so it
    // depends on the rows being in ascending rank order after this call.
    RankColumn(m, count, 2);
    std::vector<double> controlRanks;
    for (std::int64_t i = 1; i <= count; ++i)
        if (m.GetValue(i, 1) == r.v1)
            controlRanks.push_back(m.GetValue(i, 2));
    r.m = double(controlRanks.size());
    r.n = double(count) - r.m;
    if (r.m < 1 || r.n < 1) {
        r.notice = {256, 0};
        return r;
    }
    // A single control case has no span to compare.
    if (r.m < 2) {
        r.notice = {19, 0};
        return r;
    }
    const auto span = [&controlRanks](int h) {
        // The length from the lowest to the highest control rank left after dropping h at each
        // end, both ends included. Ranks 2, 3, 5, 9 give 9 - 2 + 1 = 8 for h = 0 and 5 - 3 + 1 = 3
        // for h = 1.
        return controlRanks[controlRanks.size() - 1 - std::size_t(h)] - controlRanks[std::size_t(h)] + 1;
    };
    r.span = span(0);
    r.p = MosesProbability(r.span, r.m, r.n, 0);
    const int asked = o.has(QStringLiteral("OutliersToRemove")) ? int(o.value(QStringLiteral("OutliersToRemove"))) : 0;
    // Zero or no entry means the default, 5 percent of the control cases rounded down but at least
    // 1: 70 cases give 3.
    int h = asked != 0 ? asked : std::max(1, int(0.05 * r.m));
    // Leaves at least two control cases, without which there is no span: 7 cases allow 2 per end.
    // With 2 or 3 cases the limit is 0, which overrides even the default of 1.
    const int most = (int(r.m) - 2) / 2;
    if (h > most)
        h = most;
    r.h = h;
    // Reported when the user's own number was cut; a default that had to be lowered goes without a
    // remark.
    r.lowered = asked != 0 && h < asked;
    r.spanTrimmed = span(h);
    r.pTrimmed = MosesProbability(r.spanTrimmed, r.m, r.n, h);
    return r;
}

void PrintMosesTest(const MosesResult &r, QStringList &lines)
{
    if (r.notice.text == 256) {
        lines << r.notice.line();
        return;
    }
    lines << GetIntlString(247);
    lines << GetIntlString(248) + IntToStrWidth(std::int64_t(r.m), 6) + QStringLiteral("  ")
                 + groupName(r.xName, r.xField, r.v1);
    lines << GetIntlString(249) + IntToStrWidth(std::int64_t(r.n), 6) + QStringLiteral("  ")
                 + groupName(r.xName, r.xField, r.v2);
    lines << QStringLiteral("                 \u2014\u2014\u2014\u2014\u2014");
    lines << IntToStrWidth(std::int64_t(r.m + r.n), 22) + GetIntlString(250);
    if (r.notice) {
        lines << r.notice.line();
        return;
    }
    lines << GetIntlString(251);
    lines << FormatNumberColumn(9, 4, r.p) + FormatNumberColumn(12, 0, r.span) + GetIntlString(252);
    lines << FormatNumberColumn(9, 4, r.pTrimmed) + FormatNumberColumn(12, 0, r.spanTrimmed) + GetIntlString(253)
                 + QString::number(r.h) + GetIntlString(254);
    if (r.lowered)
        lines << GetIntlString(255);
}

// ---- Friedman -----------------------------------------------------------------------------

namespace {

// The ranks of values[0..k) among themselves, ties given their mean rank,
// into ranks[0..k). A few values are ranked by counting, which needs no
// order array; many by sorting `order` (k entries), sized by the caller.
void rankWithinCase(const double *values, double *ranks, std::size_t k, std::size_t *order)
{
    // For 5, 3, 5 each 5 has less = 1 and equal = 2, so its rank is (1 + 2) / 2 + 1 = 2.5, and the
    // 3 gets rank 1. The work grows with the square of k, which stays small up to 16 values.
    if (k <= 16) {
        for (std::size_t v = 0; v < k; ++v) {
            std::size_t less = 0, equal = 0;
            for (std::size_t u = 0; u < k; ++u) {
                less += values[u] < values[v];
                equal += values[u] == values[v];
            }
            // the tie group of v spans positions less .. less + equal - 1
            ranks[v] = double(less + (less + equal - 1)) / 2 + 1;
        }
        return;
    }
    // order[p] becomes the index of the value at sorted position p. The sort need not be stable,
    // because tied values share one rank whatever their order.
    std::iota(order, order + k, std::size_t(0));
    std::sort(order, order + k, [values](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    for (std::size_t b = 0; b < k;) {
        std::size_t e = b;
        while (e + 1 < k && values[order[e + 1]] == values[order[b]])
            ++e;
        // b and e are the first and last positions of a tie group, counted from 0: positions 1 and
        // 2 give rank 2.5, the same as the counting branch.
        const double rank = double(b + e) / 2 + 1;
        for (std::size_t i = b; i <= e; ++i)
            ranks[order[i]] = rank;
        b = e + 1;
    }
}

} // namespace

FriedmanResult RunFriedman(const FriedmanInput &input)
{
    FriedmanResult r;
    r.names = input.names;
    r.captions = input.captions;
    const std::size_t k = input.fields.size();
    r.rankSums.assign(k, 0.0);
    // Allocated once and overwritten for each record, which keeps allocations out of the pass.
    std::vector<double> values(k), ranks(k);
    std::vector<std::size_t> order(k);
    const bool read = RunGuardedPass([&] {
        std::vector<PassVariable> variables;
        for (const int field : input.fields)
            variables.push_back(PreparePassVariable(field));
        const PassWeight weight;
        xbase::Table &table = RequireAnalysisTable();
        DataPassProgress progress;
        StartDataPass();
        std::int64_t records = 0;
        for (; !table.eof() && !StopRequested; table.next()) {
            ++records;
            progress.tick(records);
            const int w = weight.read(table);
            // Skipped before its values are read, so a record without weight is not counted as
            // missing either.
            if (w <= 0)
                continue;
            bool valid = true;
            // Ranks need all k values, so one invalid value drops the whole case. The loop ends at
            // the first one, and the case is counted as missing once, under that value's kind.
            for (std::size_t v = 0; v < k && valid; ++v) {
                const PassVariable &variable = variables[v];
                double &x = values[v];
                if (variable.type == ftFloat) {
                    // A number that cannot be read or is not finite becomes missing, so that
                    // isValid decides on it like on any other value and it does not reach the
                    // ranking.
                    if (!table.getNumber(variable.index, x) || !std::isfinite(x))
                        x = SystemMissingValue;
                } else {
                    x = ReadFieldValue(table, variable.index, variable.type);
                }
                if (!variable.isValid(x)) {
                    CountMissing(variable.classify(x), w);
                    valid = false;
                }
            }
            if (!valid)
                continue;
            rankWithinCase(values.data(), ranks.data(), k, order.data());
            // A case of weight w counts as w identical cases: its ranks are the same each time, so
            // multiplying replaces repeating.
            for (std::size_t v = 0; v < k; ++v)
                r.rankSums[v] += w * ranks[v];
            r.caseCount += w;
        }
        progress.finish(records);
    });
    // A read error was shown and ends the run: the page keeps no statistic.
    if (!read) {
        // The pass may have stopped halfway with some cases added; a count of 0 makes
        // PrintFriedman print nothing.
        r.caseCount = 0;
        return r;
    }
    if (StopRequested) {
        r.notice = {18, 0};
        return r;
    }
    const double n = r.caseCount, kk = double(k);
    // The formula divides by n, and a single variable has nothing to be ranked against. The
    // statistic and P stay 0.
    if (n == 0 || k < 2)
        return r;
    double sum = 0;
    for (const double rv : r.rankSums)
        sum += rv * rv;
    // Three cases that all rank three variables 1, 2, 3 give rank sums 3, 6, 9 and 126 / 3 - 36 =
    // 6, the maximum n * (k - 1). Tied ranks enter as mean ranks without a further correction.
    r.chiSquare = 12 / (n * kk * (kk + 1)) * sum - 3 * n * (kk + 1);
    r.df = int(k) - 1;
    r.p = ChiSquareProb(r.df, std::max(0.0, r.chiSquare));
    return r;
}

void PrintFriedman(const FriedmanResult &r, QStringList &lines)
{
    if (r.notice) {
        lines << r.notice.line();
        return;
    }
    if (r.caseCount == 0)
        return;
    lines << GetIntlString(261);
    // Prints the mean rank, not the sum. rankSums is sized by the input's fields, so names, fields
    // and captions must run parallel and have the same length.
    for (int v = 0; v < r.names.size(); ++v)
        lines << FormatNumberColumn(12, 3, r.rankSums[std::size_t(v)] / r.caseCount) + QStringLiteral("    ")
                     + PadLeftJustify(r.names[v], 11) + r.captions[std::size_t(v)];
    lines << GetIntlString(262);
    lines << IntToStrWidth(std::int64_t(r.caseCount), 9) + FormatNumberColumn(16, 4, r.chiSquare)
                 + IntToStrWidth(r.df, 12) + FormatNumberColumn(16, 4, r.p);
}
