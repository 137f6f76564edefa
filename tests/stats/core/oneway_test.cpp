// The one-way analysis of variance, the group table behind it, the
// breakdown, and the box-plot and normal-plot pages.
#include "stats/core/oneway.h"

#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "analysis/page_buffer.h"
#include "core/message_table.h"
#include "core/shared_flags.h"
#include "stats/core/breakdown.h"
#include "stats/core/chart_pages.h"
#include "stats/core/value_index.h"
#include "case_pairs.h"
#include "test_data_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace {

using Case = std::pair<double, double>;  // group code, value

// Fixture D: three groups of one-decimal values.
std::vector<Case> fixtureD()
{
    // Fifteen cases: 5 in group 1, 6 in group 2 and 4 in group 3. The group means are 12.88,
    // 15.5333 and 13.475, the grand mean is 211.5/15 = 14.1, and in order of mean the groups run
    // 1, 3, 2. Expected numbers in many tests below rest on these, so changing one value means
    // recomputing them.
    std::vector<Case> rows;
    for (double y : {12.1, 13.4, 11.8, 14.2, 12.9})
        rows.push_back({1, y});
    for (double y : {15.3, 14.8, 16.1, 15.7, 14.9, 16.4})
        rows.push_back({2, y});
    for (double y : {13.0, 13.9, 12.6, 14.4})
        rows.push_back({3, y});
    return rows;
}

// One list item may hold several lines joined by CRLF. Splitting keeps empty parts, so blank lines
// still count and tests can address lines by a fixed offset.
QStringList physicalLines(const QStringList &items)
{
    QStringList lines;
    for (const QString &item : items)
        lines << item.split(QStringLiteral("\r\n"));
    return lines;
}

// The first match wins; the result is -1 when no line starts with the text.
int indexOfLineStarting(const QStringList &lines, const QString &start)
{
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(start))
            return i;
    return -1;
}

// GoogleTest builds a new fixture object for each test, so options set in one test do not reach
// the next. Within a test they persist from one run() to the next until set again.
class OnewayTest : public ::testing::Test
{
protected:
    TestDataTable data{"G,INTEGER,NULL;Y,DOUBLE,8,1,NULL"};
    OptionSet opt{*FindDialogTable(QStringLiteral("OpOneway"))};
    // A member rather than a local of run(), because the input points at it instead of owning the
    // cases.
    vmatrix rows;

    // The stop flag is shared by the whole program, not held by the fixture, so it has to be
    // cleared here before each test.
    void SetUp() override
    {
        opt.setValue("ConfidenceWidth", 95);
        opt.setChecked("DescriptiveStats", true);
        opt.setItem("PostHoc", 0);
        StopRequested = false;
    }

    // Refills the case matrix and analyses it under the current options. The input structure lives
    // just for this call, so a test changes a setting through opt before calling.
    OnewayResult run(const std::vector<Case> &cases)
    {
        fillPairs(rows, cases);
        OnewayInput input;
        input.options = &opt;
        input.xName = "G";
        input.yName = "Y";
        input.xField = data.field("G");
        input.cases = &rows;
        input.caseCount = std::int64_t(cases.size());
        input.xDecimals = 0;
        input.yDecimals = 1;
        return RunOneway(input);
    }
    // Prints the result into a list and splits it, so that every offset used by the tests counts
    // physical lines.
    static QStringList page(const OnewayResult &r)
    {
        QStringList lines;
        PrintOneway(r, 0, lines);
        return physicalLines(lines);
    }
};

// R: summary(aov(y ~ g)); R^2 = SSB/SST; anova(lm(abs(y - ave(y, g)) ~ g))
// gives F = 0.47353, P = 0.63396; t.test(y[g == k])$conf.int per group.
TEST_F(OnewayTest, FixtureDVarianceTableLeveneAndGroupIntervals)
{
    const QStringList lines = page(run(fixtureD()));
    // The rows below are checked by their distance from this one. The figures hang together:
    // 21.33/2 = 10.67 and 7.91/12 = .66 are the mean squares, their unrounded ratio is F =
    // 16.1828, and 21.33/29.24 = .7295 is R-square.
    const int at = indexOfLineStarting(lines, " Between Groups");
    ASSERT_GE(at, 0) << lines.join('\n').toStdString();
    const QStringList expected = {
        " Between Groups           2           21.33          10.67      16.1828  .0004",
        "",
        " Within Groups           12            7.91            .66",
        "",
        " Total                   14           29.24",
        "",
        " Proportion of Variance Explained (R-Square) =  .7295",
        "",
        " Levene's test of homogeneity of variance:  F = .474   P = .634",
    };
    // value() gives an empty string past the end of the list, so a page cut short fails on its
    // missing text instead of reading out of range.
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines.value(at + i), expected[i]) << "line " << i;
    // R: 11.67169 14.08831; 14.85430 16.21236; 12.16687 14.78313
    const QString group1 = lines[indexOfLineStarting(lines, " G = 1")];
    // Just the end of the line is compared, which leaves the other columns of the group's row out
    // of this check.
    EXPECT_TRUE(group1.endsWith("     11.67 to     14.09")) << group1.toStdString();
    EXPECT_TRUE(lines[indexOfLineStarting(lines, " G = 2")].endsWith("     14.85 to     16.21"));
    EXPECT_TRUE(lines[indexOfLineStarting(lines, " G = 3")].endsWith("     12.17 to     14.78"));
    EXPECT_EQ(lines.last(), "VALID CASES: 15     MISSING CASES: 0");
}

// One post-hoc method with its reference figures. The three array positions follow the order in
// which the page lists the pairs.
struct PostHocCase
{
    // Serves both as the index set in the PostHoc option and as the offset that finds the method's
    // title among the messages.
    int item;
    const char *name;
    // per pair (1,3), (1,2), (3,2): interval ends (or none) and p
    double lower[3], upper[3], p[3];
    // Applies to p alone; differences are held to 1e-9 and interval ends to 0.001.
    double tolerance;
    // Decides how a printed row is read: with an interval it has seven fields, without one four.
    bool interval;
};

// LSD: pairwise.t.test(y, g, pool.sd = TRUE, p.adjust.method = "none"),
//   interval D -+ qt(.975, 12) sqrt(MSW h).
// Newman-Keuls: ptukey(D/sqrt(MSW*h/2), span, 12, lower.tail = FALSE).
// Tukey: TukeyHSD(aov(y ~ g)).
// Scheffé: pf(D^2/(MSW h)/2, 2, 12, lower.tail = FALSE), interval with
//   floor(qf(.95, 2, 12)*1000)/1000 = 3.885.
const PostHocCase kPostHoc[] = {
    {1, "LSD", {-.5916, 1.5823, .9166}, {1.7816, 3.7244, 3.2001}, {.2960, .0002, .0020}, 0.00005, true},
    {2, "Newman-Keuls", {0, 0, 0}, {0, 0, 0}, {.2960, .0004, .0020}, 0.0002, false},
    {3, "Tukey", {-.8579, 1.3418, .6603}, {2.0479, 3.9648, 3.4564}, {.5364, .0004, .0053}, 0.0002, true},
    {4, "Scheffe", {-.9230, 1.2830, .5976}, {2.1130, 4.0236, 3.5191}, {.5661, .0006, .0070}, 0.00005, true},
};

// Runs the same sample once per method, replacing the PostHoc option each time round.
TEST_F(OnewayTest, PostHocPairsInMeanOrderAgreeWithR)
{
    for (const PostHocCase &c : kPostHoc) {
        SCOPED_TRACE(c.name);
        opt.setItem("PostHoc", c.item);
        const QStringList lines = page(run(fixtureD()));
        const int head = indexOfLineStarting(lines, "         ");
        ASSERT_GE(head, 0);
        // The method titles are consecutive messages starting at 193, so item 1 reads message 193
        // and item 4 reads message 196.
        const int first = indexOfLineStarting(lines, GetIntlString(193 + c.item - 1) + " Multiple");
        ASSERT_GE(first, 0);
        // Larger mean minus smaller: 13.475 - 12.88 = .5950, 15.5333 - 12.88 = 2.6533 and 15.5333
        // - 13.475 = 2.0583.
        const double differences[] = {.5950, 2.6533, 2.0583};
        // The means ascend in the order 1, 3, 2, and within a pair the group with the smaller mean
        // comes first. That is why the last pair is 3 and 2, not 2 and 3.
        const char *pairs[][2] = {{"1", "3"}, {"1", "2"}, {"3", "2"}};
        for (int k = 0; k < 3; ++k) {
            // The first pair stands four physical lines below the title.
            const QString line = lines.value(first + 4 + k);
            // Dropping empty parts removes the column padding. The fields are then two codes, the
            // difference, optionally the lower end, "to" and the upper end, and finally p.
            const QStringList f = line.split(' ', Qt::SkipEmptyParts);
            ASSERT_GE(f.size(), c.interval ? 7 : 4) << line.toStdString();
            EXPECT_EQ(f[0], pairs[k][0]);
            EXPECT_EQ(f[1], pairs[k][1]);
            EXPECT_NEAR(f[2].toDouble(), differences[k], 1e-9) << line.toStdString();
            if (c.interval) {
                EXPECT_NEAR(f[3].toDouble(), c.lower[k], 0.001) << line.toStdString();
                EXPECT_EQ(f[4], "to");
                EXPECT_NEAR(f[5].toDouble(), c.upper[k], 0.001) << line.toStdString();
            }
            // p is the last field with or without an interval, so this check needs no branch.
            EXPECT_NEAR(f.last().toDouble(), c.p[k], c.tolerance) << line.toStdString();
        }
    }
}

// The arguments are the confidence in percent, then the numerator and denominator degrees of
// freedom. Digits after the third decimal are dropped, so 3.885294 becomes 3.885.
TEST_F(OnewayTest, ScheffeCriticalValueIsRoundedDown)
{
    // R: qf(.95, 2, 12) = 3.885294; qf(.99, 3, 20) = 4.938193
    EXPECT_DOUBLE_EQ(ScheffeCriticalF(95, 2, 12), 3.885);
    EXPECT_DOUBLE_EQ(ScheffeCriticalF(99, 3, 20), 4.938);
}

// R: cor(g, y) of groups 1 and 2 of fixture D = 0.8749366; d = 2r/sqrt(1 - r^2) = 3.613668.
TEST_F(OnewayTest, TwoGroupsGetTheEffectSizeBlock)
{
    // Leaving out group 3 keeps 11 cases in two groups, the situation in which r and d are
    // printed.
    std::vector<Case> two;
    for (const Case &c : fixtureD())
        if (c.first != 3)
            two.push_back(c);
    const QStringList lines = page(run(two));
    const int at = indexOfLineStarting(lines, "  r = ");
    ASSERT_GE(at, 0);
    EXPECT_TRUE(lines[at].startsWith("  r =   .8749")) << lines[at].toStdString();
    EXPECT_TRUE(lines[at + 1].startsWith("  d =  3.6137")) << lines[at + 1].toStdString();
}

// When no comparison is possible, a notice takes the place of the table, and the line of case
// counts still closes the output.
TEST_F(OnewayTest, NoticesForGroupsThatCannotBeCompared)
{
    struct Notice
    {
        const char *name;
        std::vector<Case> cases;
        QString text;
    };
    // The loop includes 4000, which makes 4001 distinct codes, one more than the group table
    // keeps.
    std::vector<Case> manyGroups;
    for (int k = 0; k <= 4000; ++k)
        manyGroups.push_back({double(k), double(k % 7)});
    const Notice notices[] = {
        {"one group", {{1, 2.0}, {1, 3.0}}, GetIntlString(14) + GetIntlString(20)},
        {"4001 groups", manyGroups, GetIntlString(14) + GetIntlString(21)},
        {"equal means", {{1, 1}, {1, 3}, {2, 2}, {2, 2}}, GetIntlString(19)},
        {"constant Y", {{1, 5}, {1, 5}, {2, 5}}, GetIntlString(19)},
    };
    // In the equal-means sample both groups average 2, so nothing varies between groups. With a
    // constant Y nothing varies within them either, and both samples lead to the same message.
    for (const Notice &n : notices) {
        SCOPED_TRACE(n.name);
        const OnewayResult r = run(n.cases);
        // The list is left unsplit here, because the test counts the items PrintOneway appends,
        // not physical lines.
        QStringList lines;
        PrintOneway(r, 0, lines);
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], n.text);
        EXPECT_TRUE(lines[2].startsWith("VALID CASES: "));
    }
}

// Each of the 300 codes gets three cases. The third lies at least 1 above the first, so no group
// is constant.
TEST_F(OnewayTest, OneCasePerGroupAndManyGroupsPrintNoNaN)
{
    std::vector<Case> cases;
    for (int k = 0; k < 300; ++k) {
        cases.push_back({double(k), double(k % 11)});
        cases.push_back({double(k), double(k % 11) + (k % 3) * 0.5});
        cases.push_back({double(k), double(k % 11) + (k % 5) * 0.25 + 1});
    }
    // Item 3 is the Tukey method of the table above. With codes limited to 0 to 20 it compares
    // 21*20/2 = 210 pairs.
    opt.setItem("PostHoc", 3);
    opt.setText("Value1", "0");
    opt.setText("Value2", "20");
    const QStringList lines = page(run(cases));
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains("nan", Qt::CaseInsensitive)) << line.toStdString();
        EXPECT_FALSE(line.contains("inf", Qt::CaseInsensitive)) << line.toStdString();
    }
    // the range keeps codes 0 to 20: 21 groups of three cases
    EXPECT_EQ(lines.last(), "VALID CASES: 63     MISSING CASES: 0");
    // Levene over 300 groups: arrays sized to the groups
    opt.setText("Value2", "");
    const OnewayResult all = run(cases);
    EXPECT_NE(all.leveneF, SystemMissingValue);
}

// Groups whose absolute deviations are all but equal (a group of two) have
// their spread summed about its mean case by case; the others take it from
// the group table's sums. R: g <- rep(1:4, c(2, 5, 6, 3));
// y <- c(10.2, 10.8, 3.1, 4.7, 5.0, 2.2, 6.9, 100.05, 100.15, 100.1, 100.2,
// 100.0, 100.3, 7, 7.5, 9.25); anova(lm(abs(y - ave(y, g)) ~ factor(g)))
// gives F = 4.9223814170, P = 0.0186641153.
TEST_F(OnewayTest, LeveneAgainstRWithGroupsOfBothKinds)
{
    std::vector<Case> cases;
    // The first two values form the group of two: 10.2 and 10.8 both lie .3 from their mean 10.5,
    // so their absolute deviations differ by no more than rounding.
    const double y[] = {10.2, 10.8, 3.1, 4.7, 5.0, 2.2, 6.9, 100.05, 100.15, 100.1, 100.2, 100.0, 100.3, 7, 7.5, 9.25};
    const int sizes[] = {2, 5, 6, 3};
    int at = 0;
    // Cuts the flat list into groups of 2, 5, 6 and 3 with codes 1 to 4; "at" runs on across the
    // groups, so the sizes must add up to the 16 values.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < sizes[k]; ++i)
            cases.push_back({double(k + 1), y[at++]});
    const OnewayResult r = run(cases);
    EXPECT_NEAR(r.leveneF, 4.9223814170, 1e-9);
    EXPECT_NEAR(r.leveneP, 0.0186641153, 1e-9);
}

// Levene's F from the group table's sums against the same test summed in
// two passes over the cases, on groups of every size and spread.
TEST(LeveneTest, SumsOfTheGroupTableAgreeWithTwoPasses)
{
    // The fixed seed repeats the same engine output on every run. The standard leaves the
    // distributions' algorithms open, so the samples themselves can differ between standard
    // libraries.
    std::mt19937 random(23);
    for (int trial = 0; trial < 10; ++trial) {
        // Group sizes shrink as trials go on: trial 0 spreads 3000 cases over 6 codes, about 500
        // each, and trial 9 over 366 codes, about 8 each.
        std::uniform_int_distribution<int> groupOf(0, 5 + 40 * trial);
        std::normal_distribution<double> noise(0, 1 + trial);
        std::vector<Case> cases;
        for (int i = 0; i < 3000; ++i) {
            const int k = groupOf(random);
            // some groups nearly constant, some far from 0
            const double spread = k % 7 == 0 ? 1e-6 : 1.0;
            // The centres are 0, 1000 or 2000. Sums of squares far from 0 combined with a tiny
            // spread are where cancellation would cost the most digits.
            cases.push_back({double(k), 1000.0 * (k % 3) + spread * noise(random)});
        }
        vmatrix m;
        fillPairs(m, cases);
        const std::int64_t n = std::int64_t(cases.size());
        const GroupTable table = TallyGroups(m, n, true);
        // Clearing the stored deviations on a copy makes the computation go through the cases
        // twice. The original table keeps them and takes the route through its sums.
        GroupTable bare = table;
        bare.absoluteDeviations.clear();
        const double twoPasses = ComputeOnewayLeveneF(m, n, bare);
        ASSERT_NE(twoPasses, SystemMissingValue);
        // The tolerance scales with F, so large and small statistics are held to the same relative
        // accuracy.
        EXPECT_NEAR(ComputeOnewayLeveneF(m, n, table), twoPasses, 1e-11 * twoPasses) << "trial " << trial;
    }
}

// With both options checked the result holds two pages, the means first and the deviations from
// the grand mean second.
TEST_F(OnewayTest, ChartPagesOfMeansAndDeviations)
{
    opt.setChecked("OnewayError", true);
    opt.setChecked("OnewayDeviation", true);
    // The same numbers are expected whether the means are drawn as bars or not; GraphType alone
    // tells the two forms apart.
    for (const bool bars : {true, false}) {
        opt.setChecked("OnewayBar", bars);
        opt.setItem("Ebar1", 2);  // standard error
        const OnewayResult r = run(fixtureD());
        ASSERT_EQ(r.charts.size(), 2u);
        const GraphPage &means = r.charts[0];
        EXPECT_EQ(means.GraphType, bars ? 9 : 10);
        EXPECT_EQ(means.GnbY, 3);
        // The first index is the group, counted from 1: group 2 has mean 93.2/6 = 15.5333.
        EXPECT_NEAR(means.data(2, 1), 15.5333333, 1e-6);
        // R: sd(y[g == 2]) / sqrt(6) = 0.2641549
        EXPECT_NEAR(means.stat(2, 1), 0.2641549, 1e-6);
        EXPECT_GE(means.GYgap, 0);
        // The axis has to reach down to the lower end of the error bar. Group 1 has the lowest
        // one, at about 12.88 - 0.435 = 12.445.
        EXPECT_LE(means.GYmin, means.data(1, 1) - means.stat(1, 1));
        const GraphPage &deviations = r.charts[1];
        EXPECT_EQ(deviations.GraphType, 11);
        // R: mean(y) = 14.1
        EXPECT_NEAR(deviations.data(1, 1), 12.88 - 14.1, 1e-9);
        EXPECT_GE(deviations.GYgap, 0);
        EXPECT_EQ(deviations.label(4), "1");
    }
}

// ---- Counting by hash --------------------------------------------------------------------

TEST(DistinctValueIndexTest, AgreesWithALinearSearch)
{
    std::mt19937 random(7);
    // These picks give 101 distinct values, well over the 60 the index may hold, so the full state
    // is reached.
    std::uniform_int_distribution<int> pick(-50, 50);
    std::vector<double> values;
    for (int i = 0; i < 20000; ++i) {
        const int k = pick(random);
        // Zero comes with either sign. The two compare equal but differ in their bits, so a hash
        // of the raw bits would count them as two values.
        values.push_back(k == 0 ? (i % 2 ? -0.0 : 0.0) : k * 0.25);
    }
    DistinctValueIndex index(60);
    std::vector<double> linear;
    std::vector<int> counts(60, 0), linearCounts(60, 0);
    bool tooMany = false, linearTooMany = false;
    for (const double v : values) {
        // A negative result means that the value is new and the index is full. Values already
        // stored must still be found after that, which the comparison of counts verifies.
        const int at = index.findOrAdd(v);
        if (at < 0)
            tooMany = true;
        else
            ++counts[std::size_t(at)];
        int found = -1;
        // The stored values are distinct, so at most one can match and the loop needs no early
        // exit.
        for (std::size_t k = 0; k < linear.size(); ++k)
            if (linear[k] == v)
                found = int(k);
        if (found < 0 && linear.size() < 60) {
            linear.push_back(v);
            found = int(linear.size()) - 1;
        }
        if (found < 0)
            linearTooMany = true;
        else
            ++linearCounts[std::size_t(found)];
    }
    ASSERT_EQ(index.values().size(), linear.size());
    // Positions must agree too, so the index has to keep its values in order of first appearance.
    for (std::size_t k = 0; k < linear.size(); ++k)
        EXPECT_EQ(index.values()[k], linear[k]);
    EXPECT_EQ(counts, linearCounts);
    EXPECT_EQ(tooMany, linearTooMany);
    // Makes sure the sample really overflowed; without this, two flags that both stayed false
    // would also agree.
    EXPECT_TRUE(tooMany);
}

TEST(GroupTableTest, FirstAppearanceOrderAndTheLimit)
{
    vmatrix m;
    // The two zeros of opposite sign must share one group. Together with code 2 and the 4000 codes
    // from 100 to 4099 this makes 4002 distinct codes, so 4098 and 4099 find no room.
    std::vector<Case> cases = {{2, 1}, {-0.0, 5}, {2, 3}, {0.0, 7}};
    for (int k = 0; k < 4000; ++k)
        cases.push_back({100.0 + k, 1});
    fillPairs(m, cases);
    const GroupTable t = TallyGroups(m, std::int64_t(cases.size()), true);
    EXPECT_EQ(t.count(), 4000);
    EXPECT_TRUE(t.tooManyValues);
    EXPECT_EQ(t.codes[0], 2);
    EXPECT_EQ(t.codes[1], 0);
    EXPECT_EQ(t.stats[1].n, 2);
    // The group of code 0 holds the values 5 and 7.
    EXPECT_DOUBLE_EQ(t.stats[1].mean, 6);
    EXPECT_EQ(t.caseGroup[3], 1);
    // A case whose code did not fit is marked -1, while groups that fit are numbered from 0.
    EXPECT_EQ(t.caseGroup.back(), -1);
}

TEST(GroupTableTest, AgreesWithALinearSearchOnRandomCodes)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pick(-20, 20);
    std::uniform_real_distribution<double> value(0, 10);
    std::vector<Case> cases;
    for (int i = 0; i < 5000; ++i) {
        // Codes run from -10 to 10 in steps of .5, 41 in all and far below the limit, which is why
        // tooManyValues has to stay false at the end.
        const int k = pick(random);
        cases.push_back({k == 0 ? (i % 3 ? -0.0 : 0.0) : k * 0.5, std::round(value(random) * 10) / 10});
    }
    vmatrix m;
    fillPairs(m, cases);
    const GroupTable t = TallyGroups(m, std::int64_t(cases.size()));
    std::vector<double> codes;
    std::vector<std::vector<double>> members;
    // codes and members grow together in order of first appearance, so the same k addresses a
    // group here and in the table.
    for (const Case &c : cases) {
        std::size_t k = 0;
        while (k < codes.size() && codes[k] != c.first)
            ++k;
        if (k == codes.size()) {
            codes.push_back(c.first);
            members.emplace_back();
        }
        members[k].push_back(c.second);
    }
    ASSERT_EQ(t.codes.size(), codes.size());
    for (std::size_t k = 0; k < codes.size(); ++k) {
        EXPECT_EQ(t.codes[k], codes[k]);
        double sum = 0;
        for (double y : members[k])
            sum += y;
        const double mean = sum / double(members[k].size());
        double deviations = 0;
        for (double y : members[k])
            deviations += (y - mean) * (y - mean);
        EXPECT_EQ(t.stats[k].n, double(members[k].size()));
        EXPECT_NEAR(t.stats[k].mean, mean, 1e-12);
        // The table's deviations field is the sum of squared distances from the group mean, not
        // divided by the number of cases.
        EXPECT_NEAR(t.stats[k].deviations, deviations, 1e-9);
    }
    EXPECT_FALSE(t.tooManyValues);
}

// ---- Box and normal plots ------------------------------------------------------------------

TEST(BoxPlotTest, MarksOutliersAndExtremes)
{
    // quantile(c(1:10, 30), type = 6): Q1 3, Q3 9; fences -6 and 18; 30 is (30 - 9)/6 = 3.5 box lengths out
    const std::vector<double> v = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 30};
    // With 11 values the quartiles sit at positions 12*.25 = 3 and 12*.75 = 9. The whiskers end at
    // the outermost values inside the fences, here 1 and 10, not at the fences.
    const BoxSummary b = SummarizeBox(v.data(), 11);
    EXPECT_DOUBLE_EQ(b.q1, 3);
    EXPECT_DOUBLE_EQ(b.q3, 9);
    EXPECT_DOUBLE_EQ(b.median, 6);
    EXPECT_DOUBLE_EQ(b.lowerWhisker, 1);
    EXPECT_DOUBLE_EQ(b.upperWhisker, 10);
    EXPECT_EQ(b.extremes, std::vector<double>({30}));
    EXPECT_TRUE(b.outliers.empty());
    // 20: (20 - 9)/6 = 1.83 box lengths, an outlier
    const std::vector<double> w = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20};
    EXPECT_EQ(SummarizeBox(w.data(), 11).outliers, std::vector<double>({20}));
}

TEST(BoxPlotTest, EqualQuartilesMarkEveryOtherValueExtreme)
{
    // Eight values put the quartiles at positions 2.25 and 6.75, both between two fives, so the
    // box has length 0 and 1 and 9 count as extremes.
    const std::vector<double> v = {1, 5, 5, 5, 5, 5, 5, 9};
    const GraphPage page = BoxPlotPage({{v.data(), 8}}, 1, 9, true);
    EXPECT_EQ(page.GraphType, 17);
    // Each marked value takes a row of its own: column 2 is for outliers, column 3 for extremes,
    // and the column that does not apply holds kNoPoint.
    EXPECT_EQ(page.DataNbY, 2);
    EXPECT_EQ(page.data(1, 2), kNoPoint);
    EXPECT_EQ(page.data(1, 3), 1);
    EXPECT_EQ(page.data(2, 3), 9);
    EXPECT_EQ(page.stat(2, 1), 5);
    EXPECT_EQ(page.stat(4, 1), 5);
    const std::vector<double> plain = {1, 2, 3, 4};
    const GraphPage none = BoxPlotPage({{plain.data(), 4}}, 1, 4, true);
    // With nothing to mark the page still has one row, and both of its columns are empty.
    EXPECT_EQ(none.DataNbY, 1);
    EXPECT_EQ(none.data(1, 2), kNoPoint);
    EXPECT_EQ(none.data(1, 3), kNoPoint);
}

// The box and its marked points against a search through every value, on
// sorted values with ties, outliers on both sides and boxes of no length.
TEST(BoxPlotTest, AgreesWithALinearSearch)
{
    const auto reference = [](const std::vector<double> &v) {
        const std::int64_t n = std::int64_t(v.size());
        const auto percentile = [&](double p) {
            // Interpolates at position (n + 1)p. For -40, 1, 2, 3, 4, 50 the lower quartile is at
            // 1.75, giving -40 + .75*41 = -9.25, and the upper at 5.25, giving 4 + .25*46 = 15.5.
            const double h = double(n + 1) * p;
            const double whole = std::trunc(h);
            // Very small samples can put the position before the first value or at or past the
            // last: two values give .75 and 2.25. These two exits keep both subscripts below
            // within the vector.
            if (whole < 1)
                return v[0];
            if (whole >= double(n))
                return v[std::size_t(n - 1)];
            const auto k = std::size_t(whole);
            return v[k - 1] + (h - whole) * (v[k] - v[k - 1]);
        };
        BoxSummary b;
        b.q1 = percentile(0.25);
        b.q3 = percentile(0.75);
        const double box = b.q3 - b.q1;
        // The whiskers start at the quartiles. As the values are sorted, the first one inside the
        // fences then sets the lower whisker and each further one moves the upper.
        b.lowerWhisker = b.q1;
        b.upperWhisker = b.q3;
        bool seen = false;
        for (const double x : v) {
            if (x >= b.q1 - 1.5 * box && x <= b.q3 + 1.5 * box) {
                if (!seen)
                    b.lowerWhisker = x;
                seen = true;
                b.upperWhisker = x;
                continue;
            }
            // A box of no length would mean dividing by 0; the ratio 5 places every value off such
            // a box among the extremes.
            const double ratio = box == 0 ? 5.0 : (x > b.q3 ? (x - b.q3) / box : (b.q1 - x) / box);
            // A ratio of exactly 3 already counts as extreme.
            if (ratio > 1.5)
                (ratio < 3 ? b.outliers : b.extremes).push_back(x);
        }
        return b;
    };
    std::mt19937 random(3);
    // Fixed edge cases: a single value, a constant sample, a box of no length, and one whose
    // fences, -46.375 and 52.625, still enclose both far ends.
    std::vector<std::vector<double>> samples = {{4}, {1, 1, 1, 1}, {1, 5, 5, 5, 5, 5, 5, 9}, {-40, 1, 2, 3, 4, 50}};
    for (int t = 0; t < 40; ++t) {
        std::uniform_int_distribution<int> size(1, 300), digits(0, 2);
        std::normal_distribution<double> value(0, 10);
        std::cauchy_distribution<double> tail(0, 2);  // far points on both sides
        // Rounding to 0, 1 or 2 decimals is what produces ties, most of them at scale 1.
        const double scale = std::pow(10.0, digits(random));
        std::vector<double> v;
        const int n = size(random);
        for (int i = 0; i < n; ++i)
            v.push_back(std::round((t % 2 ? tail(random) : value(random)) * scale) / scale);
        // Both the reference and SummarizeBox take their values in ascending order.
        std::sort(v.begin(), v.end());
        samples.push_back(v);
    }
    for (const std::vector<double> &v : samples) {
        const std::int64_t n = std::int64_t(v.size());
        const BoxSummary expected = reference(v);
        const BoxSummary b = SummarizeBox(v.data(), n);
        EXPECT_EQ(b.lowerWhisker, expected.lowerWhisker);
        EXPECT_EQ(b.upperWhisker, expected.upperWhisker);
        EXPECT_EQ(b.outliers, expected.outliers);
        EXPECT_EQ(b.extremes, expected.extremes);
        // the page marks every value among them, in value order
        const GraphPage page = BoxPlotPage({{v.data(), n}}, v.front(), v.back(), true);
        std::vector<std::pair<double, double>> marks;
        for (const double x : v) {
            // Looking a value up by equality marks every copy of a tied value, each in its own
            // row.
            if (std::find(expected.extremes.begin(), expected.extremes.end(), x) != expected.extremes.end())
                marks.push_back({kNoPoint, x});
            else if (std::find(expected.outliers.begin(), expected.outliers.end(), x) != expected.outliers.end())
                marks.push_back({x, kNoPoint});
        }
        // Mirrors the single empty row of a page without marked values.
        if (marks.empty())
            marks.push_back({kNoPoint, kNoPoint});
        ASSERT_EQ(page.DataNbY, std::int32_t(marks.size()));
        for (std::size_t m = 0; m < marks.size(); ++m) {
            EXPECT_EQ(page.data(int(m) + 1, 2), marks[m].first);
            EXPECT_EQ(page.data(int(m) + 1, 3), marks[m].second);
        }
    }
}

TEST(NormalPlotTest, ThousandCasesHoldEveryThirdCase)
{
    std::vector<double> values;
    // The values go in descending, so the ascending proportions checked below require the page to
    // sort them.
    for (int i = 1000; i >= 1; --i)
        values.push_back(i);
    const GraphPage page = NormalProbabilityPlotPage(values, "X", false);
    EXPECT_EQ(page.GraphType, 6);
    EXPECT_EQ(page.DataNbY, 400);
    EXPECT_EQ(page.GnbY, 333);
    EXPECT_DOUBLE_EQ(page.data(1, 1), 1.0 / 1000);
    // Row i holds case 3i - 2: row 2 is case 4, and row 334 is case 1000, which brings the last
    // case in exactly.
    EXPECT_DOUBLE_EQ(page.data(2, 1), 4.0 / 1000);
    EXPECT_DOUBLE_EQ(page.data(334, 1), 1.0);
    // pnorm(500.5, mean = 500.5, sd = sd(1:1000)) = .5 at the middle value
    EXPECT_NEAR(page.data(167, 2), 0.5 - 0.5 / 288.8194, 0.002);
    EXPECT_EQ(page.label(2), GetIntlString(430) + "X");
    // With the last argument true the label takes a further message and puts the variable name in
    // parentheses.
    EXPECT_EQ(NormalProbabilityPlotPage({1, 2, 3}, "Y", true).label(2),
              GetIntlString(430) + GetIntlString(1026) + " (Y)");
}

// ---- Breakdown -----------------------------------------------------------------------------

class BreakdownTest : public ::testing::Test
{
protected:
    TestDataTable data{"G,INTEGER,NULL;Y,DOUBLE,8,1,NULL"};
    OptionSet opt{*FindDialogTable(QStringLiteral("opBreak"))};

    // The breakdown writes to a page buffer shared by the program, so each test has to start with
    // it empty.
    void SetUp() override
    {
        PageLines.clear();
        StopRequested = false;
        data.var("G").ValueLabel = QStringList({"2 = 'A very long label that will not fit at all'"});
    }
    // Releases the shared matrices and resets the count, so that no later test sees these cases.
    void TearDown() override
    {
        CaseData.reset();
        VarSummary.reset();
        CaseCount = 0;
        PageLines.clear();
    }
    // The breakdown input carries neither cases nor their number; these go through the shared
    // CaseData and CaseCount, which must agree. The page buffer is not cleared here, so a second
    // run in one test adds to the first one's lines.
    BreakdownResult run(const std::vector<Case> &cases)
    {
        NewMatrix(CaseData, std::int64_t(cases.size()), 2, 0.0);
        fillPairs(*CaseData, cases);
        CaseCount = std::int64_t(cases.size());
        NewMatrix(VarSummary, 3, kSummaryColumns, 0.0);
        BreakdownInput input;
        input.options = &opt;
        input.xName = "G";
        input.xField = data.field("G");
        input.yField = data.field("Y");
        input.yDecimals = 1;
        return RunBreakdown(input);
    }
};

// R: tapply(y, g, mean), sd, min, max, sum, length on fixture D
TEST_F(BreakdownTest, BriefLinesInCodeOrder)
{
    std::vector<Case> cases = fixtureD();
    // Swaps a case of group 1 with one of group 3, so code 3 appears first in the data. The lines
    // must still come out in code order.
    std::swap(cases[0], cases[12]);
    const BreakdownResult r = run(cases);
    const QStringList lines = physicalLines(PageLines);
    const int at = indexOfLineStarting(lines, "Entire Population");
    ASSERT_GE(at, 0) << PageLines.join('\n').toStdString();
    // R: mean(y) 14.1, sd(y) 1.445189, sum(y) 211.5
    EXPECT_EQ(lines[at], "Entire Population                  14.10       1.45     11.80     16.40      211.50     15");
    EXPECT_EQ(lines[at + 2], " G = 1                             12.88        .97     11.80     14.20       64.40      5");
    // cut to 29 before the parenthesis is added
    EXPECT_EQ(lines[at + 3].left(31), " G = 2 (A very long label tha) ");
    EXPECT_TRUE(lines[at + 4].startsWith(" G = 3     "));
    EXPECT_EQ(lines.last(), "VALID CASES: 15     MISSING CASES: 0");
    ASSERT_EQ(r.charts.size(), 1u);
    EXPECT_EQ(r.charts[0].GNbX, 3);
    EXPECT_DOUBLE_EQ(r.charts[0].GXMax, 3.5);
    // group 1's median: 12.9
    EXPECT_DOUBLE_EQ(r.charts[0].stat(3, 1), 12.9);
}

TEST_F(BreakdownTest, RangeDropsCodesFromEveryTableAndTheBoxPlot)
{
    opt.setText("RangeFrom", "1");
    opt.setText("RangeTo", "3");
    std::vector<Case> cases = fixtureD();
    // The two added cases have codes just outside the range and values far beyond the others, so
    // they would show in the tables and on the chart axis if kept.
    cases.push_back({0, 100});
    cases.push_back({4, -100});
    const BreakdownResult r = run(cases);
    // The shared count itself drops from 17 to 15.
    EXPECT_EQ(CaseCount, 15);
    EXPECT_FALSE(PageLines.join('\n').contains("G = 0"));
    EXPECT_FALSE(PageLines.join('\n').contains("G = 4"));
    ASSERT_EQ(r.charts.size(), 1u);
    EXPECT_EQ(r.charts[0].GNbX, 3);
    EXPECT_LT(r.charts[0].GYmax, 100);
}

TEST_F(BreakdownTest, DetailedBlocksThenTheWholeSample)
{
    opt.setItem("Statistics", 1);
    run(fixtureD());
    const QStringList lines = physicalLines(PageLines);
    const int g1 = indexOfLineStarting(lines, " G = 1.00");
    const int g2 = indexOfLineStarting(lines, " G = 2.00 (A very long");
    const int all = indexOfLineStarting(lines, " Entire population");
    // Checking the first position is enough: the two comparisons that follow fail if either later
    // line is absent, since its index would be -1.
    ASSERT_GE(g1, 0);
    EXPECT_GT(g2, g1);
    EXPECT_GT(all, g2);
    // R: mean(y[g == 1]) = 12.88
    EXPECT_TRUE(lines[g1 + 2].contains("12.880")) << lines.join("\n").toStdString();
}

TEST_F(BreakdownTest, TooFewOrTooManyGroupsEndThePage)
{
    // With a single group the notice is the whole page, with no table and no case counts after it.
    run({{1, 2}, {1, 3}});
    EXPECT_EQ(PageLines, QStringList({GetIntlString(14) + GetIntlString(20)}));
    // Needed because the next run appends to the same buffer and the comparison covers all of it.
    PageLines.clear();
    std::vector<Case> many;
    for (int k = 0; k <= 4000; ++k)
        many.push_back({double(k), 1.0});
    const BreakdownResult r = run(many);
    EXPECT_EQ(PageLines, QStringList({GetIntlString(14) + GetIntlString(21)}));
    EXPECT_TRUE(r.charts.empty());
}

} // namespace
