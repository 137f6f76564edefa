#include "stats/core/ttest.h"

#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "core/message_table.h"
#include "case_pairs.h"
#include "test_data_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr double kSys = SystemMissingValue;

using Case = std::pair<double, double>;  // X, Y

// The groups of the golden page: SCORE of G = 1 and G = 2 (one case of
// weight 2 in group 2).
const std::vector<double> kGroup1 = {12.1, 14.3, 11.8, 15.2, 13.7};
const std::vector<double> kGroup2 = {14.4, 13.9, 16.2, 15.1, 15.1, 14.8, 17.4};

std::vector<Case> groups(const std::vector<double> &first, const std::vector<double> &second, double a = 1,
                         double b = 2)
{
    std::vector<Case> rows;
    for (double y : first)
        rows.push_back({a, y});
    for (double y : second)
        rows.push_back({b, y});
    return rows;
}

std::vector<Case> paired(const std::vector<double> &x, const std::vector<double> &y)
{
    std::vector<Case> rows;
    for (std::size_t i = 0; i < x.size(); ++i)
        rows.push_back({x[i], y[i]});
    return rows;
}

std::vector<double> dataRows(const GraphPage &page, std::int64_t from, std::int64_t to)
{
    std::vector<double> v;
    for (std::int64_t r = from; r <= to; ++r)
        v.push_back(page.data(r, 1));
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<double> sorted(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// The engine on its own: an option set of the t-test dialog, the page's
// variables G (value label on 2) and SCORE, and the cases of the page.
class TTestEngineTest : public ::testing::Test
{
protected:
    TestDataTable data{"G,INTEGER,NULL;SCORE,DOUBLE,8,1,NULL"};
    OptionSet opt{*FindDialogTable(QStringLiteral("opTtest"))};
    vmatrix rows;

    void SetUp() override
    {
        data.var("G").ValueLabel = QStringList({"2 = 'Treated'"});
        opt.setItem("Design", 1);
        opt.setText("Value1", "1");
        opt.setText("Value2", "2");
        opt.setChecked("Test_TwoTails", true);
        opt.setValue("ConfidenceWidth", 95);
        opt.setChecked("ErrorBar", false);
        opt.setChecked("DualHistogram", false);
    }

    TTestResult run(const std::vector<Case> &cases)
    {
        fillPairs(rows, cases);
        TTestInput input;
        input.options = &opt;
        input.xName = "G";
        input.yName = "SCORE";
        input.xField = data.field("G");
        input.cases = &rows;
        input.caseCount = std::int64_t(cases.size());
        input.xDecimals = input.yDecimals = 1;
        return RunTTest(input);
    }
    static QStringList page(const TTestResult &result, std::int64_t missing = 0)
    {
        QStringList lines;
        PrintTTest(result, missing, lines);
        return lines;
    }
};

// The statistic on the case matrix of the run: what the bootstrap reads.
class TTestStatisticTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        CaseData.reset();
        VarSummary.reset();
        CaseCount = 0;
    }
    static void cases(const std::vector<Case> &rows)
    {
        CaseData = std::make_unique<vmatrix>();
        fillPairs(*CaseData, rows);
        CaseCount = std::int64_t(rows.size());
    }
    static double summary(int row, int col) { return VarSummary->GetValue(row, col); }
};

TEST_F(TTestStatisticTest, SignsAndTheSummaryRowsLeftForTheBootstrap)
{
    // R: t.test(c(5.1,4.8,6.0,5.5,5.2), c(5.6,5.0,6.4,5.4,5.9), paired = TRUE) gives t = -2.49300095536301;
    // mean(x) 5.32, var(x) 0.207, mean(y) 5.66, var(y) 0.278
    cases(paired({5.1, 4.8, 6.0, 5.5, 5.2}, {5.6, 5.0, 6.4, 5.4, 5.9}));
    EXPECT_NEAR(TTestStatistic(0, QString(), QString()), -2.49300095536301, 1e-9);
    EXPECT_NEAR(summary(2, 3), 5.32, 1e-12);
    EXPECT_NEAR(summary(2, 4), 0.207, 1e-12);
    EXPECT_NEAR(summary(3, 3), 5.66, 1e-12);
    EXPECT_NEAR(summary(3, 4), 0.278, 1e-12);

    // R: t.test(g1, g2) t = -2.3563402678157, df = 7.54636907800083;
    // t.test(g1, g2, var.equal = TRUE) t = -2.44659681697038;
    // mean/var: 13.42 2.097, 15.2714285714286 1.38571428571428
    std::vector<Case> rows = groups(kGroup1, kGroup2, 1, 2.5);
    rows.push_back({7, 100});  // a case of neither group is ignored
    cases(rows);
    EXPECT_NEAR(TTestStatistic(1, QStringLiteral(" 1"), QStringLiteral("2,5")), 2.3563402678157, 1e-9);
    EXPECT_NEAR(PooledT, -2.44659681697038, 1e-9);
    EXPECT_NEAR(WelchDf, 7.54636907800083, 1e-9);
    EXPECT_NEAR(summary(2, 3), 13.42, 1e-12);
    EXPECT_NEAR(summary(2, 4), 2.097, 1e-12);
    EXPECT_NEAR(summary(3, 3), 15.2714285714286, 1e-12);
    EXPECT_NEAR(summary(3, 4), 1.38571428571428, 1e-12);
    EXPECT_EQ(summary(1, 1), 12);

    // Differences near 1e7 with a spread of tenths: raw sums n Q - S^2 cancel.
    // R: t.test(1e7 + c(.1,.3,.2,.6,.4), c(.05,.1,0,.2,.3), paired = TRUE) t = 166666669.203828
    cases(paired({1e7 + .1, 1e7 + .3, 1e7 + .2, 1e7 + .6, 1e7 + .4}, {.05, .1, 0, .2, .3}));
    EXPECT_NEAR(TTestStatistic(0, QString(), QString()) / 166666669.203828, 1.0, 1e-6);
}

TEST_F(TTestEngineTest, PagesThatCannotBeComputedCarryOneNotice)
{
    const std::vector<double> tenPointOnes(10, 0.1);
    const QString unable = GetIntlString(19), noVariance = GetIntlString(441), fewer = GetIntlString(437);
    struct Row
    {
        const char *what;
        int design;
        std::vector<Case> rows;
        QString notice;
    };
    const std::vector<Row> table = {
        {"empty group", 1, groups({1, 2, 3}, {}), fewer},
        {"equal group values", 1, groups({1, 2, 3}, {}), fewer},
        {"one-case group", 1, groups({1, 2, 3}, {4}), noVariance},
        {"constant group of 0.1", 1, groups({1, 2, 3}, tenPointOnes), noVariance},
        {"paired constant X", 0, paired({2, 2, 2}, {1, 2, 4}), unable},
        {"paired equal differences", 0, paired({1, 2, 4, 7}, {0, 1, 3, 6}), unable},
        {"paired equal values", 0, paired({1, 2, 4}, {1, 2, 4}), unable},
        // Squares of values near 1e200 overflow: no t of .00 with p = .500.
        {"groups near 1e200", 1, groups({1e200, -1e200, 3e200}, {2e200, -2e200, 5e200}), unable},
        {"pairs near 1e200", 0, paired({1e200, -1e200, 3e200}, {-2e200, 2e200, 5e200}), unable},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.what);
        opt.setItem("Design", row.design);
        opt.setText("Value2", QString(row.what) == "equal group values" ? "1" : "2");
        opt.setChecked("ErrorBar", true);
        opt.setChecked("DualHistogram", true);
        const TTestResult r = run(row.rows);
        EXPECT_EQ(r.notice != 0 ? GetIntlString(r.notice) : QString(), row.notice);
        EXPECT_EQ(page(r, 2), QStringList({row.notice, QString(),
                                           GetIntlString(812) + QString::number(r.caseCount) + GetIntlString(813)
                                               + "2"}));
        EXPECT_TRUE(r.charts.empty());
    }

    // Cases outside both groups count neither as valid nor as missing: they
    // leave the case rows given.
    opt.setItem("Design", 1);
    opt.setText("Value2", "2");
    const TTestResult r = run(groups({1, 2, 3}, {}, 1, 5));
    EXPECT_EQ(r.caseCount, 3);
    EXPECT_EQ(page(r).last(), GetIntlString(812) + "3" + GetIntlString(813) + "0");
}

TEST_F(TTestEngineTest, GroupValueThatIsNoNumberStopsBeforeAnything)
{
    opt.setText("Value1", "abc");
    const std::vector<Case> cases = groups(kGroup1, kGroup2);
    try {
        run(cases);
        FAIL() << "no error";
    } catch (const AnalysisError &e) {
        EXPECT_EQ(e.text(), GetIntlString(798) + "abc");
    }
    EXPECT_EQ(rows.RowCount(), 12);  // nothing dropped
    EXPECT_EQ(rows.GetValue(12, 2), 17.4);
    // no option set at all is a program error
    EXPECT_THROW(RunTTest(TTestInput{}), std::logic_error);
}

TEST_F(TTestEngineTest, TheResultCarriesWhatThePagePrints)
{
    // R: t.test(g1, g2, var.equal = TRUE): t = -2.44659681697038, df = 10;
    //    t.test(g1, g2): t = -2.3563402678157, df = 7.54636907800083
    //    anova(lm(abs(y - ave(y, g)) ~ factor(g))): F = 0.600318, P = 0.4563862
    std::vector<Case> cases = groups(kGroup1, kGroup2);
    cases.insert(cases.begin() + 2, {3, 99});  // neither group
    const TTestResult r = run(cases);
    EXPECT_TRUE(r.independent);
    EXPECT_EQ(r.caseCount, 12);
    EXPECT_EQ(r.firstLabel, "1");
    EXPECT_EQ(r.secondLabel, "Treated");
    EXPECT_NEAR(r.t, 2.3563402678157, 1e-9);
    EXPECT_NEAR(*r.pooledT, -2.44659681697038, 1e-9);
    EXPECT_NEAR(*r.welchDf, 7.54636907800083, 1e-9);
    EXPECT_NEAR(r.leveneF, 0.600318, 1e-6);
    EXPECT_NEAR(r.leveneP, 0.4563862, 1e-6);
    // the printed decimals are at least 3
    EXPECT_EQ(r.xDecimals, 3);
    EXPECT_EQ(r.yDecimals, 3);
    EXPECT_EQ(page(r).value(3), QString(" G = Treated").leftJustified(24) + "      7       15.271      1.177      .445");

    // Paired: X and Y print with the fewer decimals of the two; r of X and Y.
    // by hand (Python statistics.correlation): r = 0.881653655857334
    opt.setItem("Design", 0);
    const TTestResult p = run(paired({11.0, 13.9, 12.2, 14.1, 12.5}, {12.1, 14.3, 11.8, 15.2, 13.7}));
    EXPECT_FALSE(p.independent);
    EXPECT_FALSE(p.pooledT);
    EXPECT_NEAR(p.correlation, 0.881653655857334, 1e-12);
    EXPECT_EQ(p.xDecimals, 3);
}

TEST_F(TTestEngineTest, LeveneWithConstantAbsoluteDeviationsIsBlank)
{
    // two cases per group: each case lies as far from its group mean as the other
    const QStringList lines = page(run(groups({1, 3}, {10, 16})));
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines.at(5), GetIntlString(442) + "   P = ");
    // R: t.test(c(1,3), c(10,16), var.equal = TRUE): t = -3.478505, df = 2, p = 0.07363289
    EXPECT_EQ(lines.at(8), GetIntlString(446) + "     -3.48        2         .074");
}

// Pages that printed plainly wrong numbers: a Levene F of 1e30 from
// rounding, a correlation probability of 0 for two or three pairs, and
// data near 1e-100 refused as having no variance.
TEST_F(TTestEngineTest, EdgeCasesOfTinyAndScaledData)
{
    // Two cases a group lie equally far from their mean, but for rounding
    // (|x - mean| = .80000000000000027 and .79999999999999982): no F, no P.
    // R: t.test(c(3.1, 4.7), c(5.2, 8.9), var.equal = TRUE): t = -1.562837655824, df = 2, p = 0.258515582662
    const TTestResult levene = run(groups({3.1, 4.7}, {5.2, 8.9}));
    EXPECT_EQ(levene.leveneF, kSys);
    const QStringList levenePage = page(levene);
    EXPECT_EQ(levenePage.value(5), GetIntlString(442) + "   P = ");
    EXPECT_EQ(levenePage.value(8), GetIntlString(446) + "     -1.56        2         .259");

    // Paired, two pairs: r = 1 has no test (blank), the t test does.
    // R: t.test(c(1, 2), c(3, 5), paired = TRUE): t = -5, df = 1, p = 0.125665916378;
    // the differences -2, -3: mean -2.5, sd .7071, se .5
    opt.setItem("Design", 0);
    const QStringList twoPairs = page(run(paired({1, 2}, {3, 5})));
    EXPECT_TRUE(twoPairs.contains("   -2.5000     .7071     .5000   | 1.000         |   -5.00       1      .126"))
        << twoPairs.join("\n").toStdString();

    // Three pairs with r = .99995: R: cor(x, y) = 0.999950122065, cor.test(x, y)$p.value =
    // 0.00635844848615; t.test(x, y, paired = TRUE): t = -87.7052023121, df = 2, p = 1.29976432359e-04,
    // mean of the differences -0.505766666667, sd 0.00998815965698 (se .0057667)
    const QStringList threePairs = page(run(paired({1, 2, 3}, {1.5, 2.5173, 3.5})));
    EXPECT_TRUE(threePairs.contains("    -.5058     .0100     .0058   | 1.000    .006 |  -87.71       2      .000"))
        << threePairs.join("\n").toStdString();

    // The golden groups scaled by 1e-100 print the page of the unscaled ones
    // from the Levene line on. R: t.test(g1 * 1e-100, g2 * 1e-100, var.equal = TRUE):
    // t = -2.4465968169704, df = 10; t.test(g1, g2): t = -2.35634026782,
    // df = 7.54636907800083 (R's own Welch df is NaN at this scale).
    opt.setItem("Design", 1);
    std::vector<double> tiny1, tiny2;
    for (double y : kGroup1)
        tiny1.push_back(y * 1e-100);
    for (double y : kGroup2)
        tiny2.push_back(y * 1e-100);
    const TTestResult scaled = run(groups(tiny1, tiny2));
    ASSERT_EQ(scaled.notice, 0);
    EXPECT_NEAR(*scaled.pooledT, -2.4465968169704, 1e-9);
    EXPECT_NEAR(*scaled.welchDf, 7.54636907800083, 1e-9);
    EXPECT_NEAR(scaled.t, 2.35634026782, 1e-9);
    EXPECT_NEAR(scaled.leveneF, 0.600318, 1e-6);  // anova(lm(abs(y - ave(y, g)) ~ factor(g))) unscaled
    const QStringList scaledPage = page(scaled), plainPage = page(run(groups(kGroup1, kGroup2)));
    ASSERT_EQ(scaledPage.size(), plainPage.size());
    for (qsizetype i = 5; i < plainPage.size(); ++i)
        EXPECT_EQ(scaledPage[i], plainPage[i]);

    // Paired at that scale. R: t.test(x * 1e-100, y * 1e-100, paired = TRUE): t = -2.4930009553630
    opt.setItem("Design", 0);
    const TTestResult scaledPairs = run(paired({5.1e-100, 4.8e-100, 6.0e-100, 5.5e-100, 5.2e-100},
                                                {5.6e-100, 5.0e-100, 6.4e-100, 5.4e-100, 5.9e-100}));
    ASSERT_EQ(scaledPairs.notice, 0);
    EXPECT_NEAR(scaledPairs.t, -2.4930009553630, 1e-9);
}

TEST_F(TTestEngineTest, ErrorBarPages)
{
    const double sd1 = std::sqrt(2.097), sd2 = std::sqrt(1.38571428571428);
    const double se1 = sd1 / std::sqrt(5.0), se2 = sd2 / std::sqrt(7.0);
    struct Row
    {
        const char *what;
        bool bars, upper, linked;
        int kind;  // 0 none, 1 SD, 2 SE, 3 CI
        int level;
        int graphType, gType, option1, option2;
        double e1, e2;
        QString title;
    };
    // R: qt(0.975, 4) * sd(g1) / sqrt(5) = 1.79805638, qt(0.975, 6) * sd(g2) / sqrt(7) = 1.08869481;
    //    qt(0.95, 4) * sd(g1) / sqrt(5) = 1.38060742, qt(0.95, 6) * sd(g2) / sqrt(7) = 0.86457151
    const std::vector<Row> table = {
        {"bars, SD", true, false, false, 1, 95, 9, 2, 1, 0, sd1, sd2, "Mean and standard deviation of SCORE"},
        {"bars, upper, linked, SE", true, true, true, 2, 95, 9, 2, 0, 1, se1, se2,
         "Mean and standard error of SCORE"},
        {"points, linked, CI 95", false, false, true, 3, 95, 10, 1, 0, 1, 1.79805638, 1.08869481,
         "Mean and 95% C.I. of SCORE"},
        {"points, CI 90", false, false, false, 3, 90, 10, 4, 0, 0, 1.38060742, 0.86457151,
         "Mean and 90% C.I. of SCORE"},
        {"points, no error", false, false, false, 0, 95, 10, 4, 0, 0, 0, 0, "Mean of SCORE"},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.what);
        opt.setChecked("ErrorBar", true);
        opt.setChecked("BarChart", row.bars);
        opt.setChecked("UpperBar", row.upper);
        opt.setChecked("LinkBars", row.linked);
        opt.setItem("BarchartType", row.kind);
        opt.setValue("ConfidenceWidth", row.level);
        const TTestResult r = run(groups(kGroup1, kGroup2));
        ASSERT_EQ(r.charts.size(), 1u);
        const GraphPage &p = r.charts[0];
        EXPECT_EQ(p.GraphType, row.graphType);
        EXPECT_EQ(p.GType, row.gType);
        if (row.bars)
            EXPECT_EQ(p.Option1, row.option1);
        EXPECT_EQ(p.Option2, row.option2);
        EXPECT_EQ(p.GNbX, 1);
        EXPECT_EQ(p.GnbY, 2);
        EXPECT_EQ(p.DataNbX, 1);
        EXPECT_EQ(p.DataNbY, 2);
        EXPECT_EQ(p.StatNbX, 2);
        EXPECT_EQ(p.StatNbY, 1);
        EXPECT_EQ(p.GLabels, QStringList({"", "", row.title, "G", "1", "Treated"}));
        EXPECT_NEAR(p.data(1, 1), 13.42, 1e-9);
        EXPECT_NEAR(p.data(2, 1), 15.2714285714286, 1e-9);
        // the t quantile of the library lies on a grid of 0.0001
        EXPECT_NEAR(p.stat(1, 1), row.e1, 1e-4);
        EXPECT_NEAR(p.stat(2, 1), row.e2, 1e-4);
        // the axis covers every bar end (and 0 with bars), widened to round steps
        const double low = std::min(row.bars ? 0.0 : 13.42, std::min(13.42 - row.e1, 15.2714285714286 - row.e2));
        const double high = std::max(13.42 + row.e1, 15.2714285714286 + row.e2) * 1.05;
        EXPECT_LE(p.GYmin, low * 0.95 + 1e-9);
        EXPECT_GE(p.GYmax, high - 1e-9);
        EXPECT_EQ(p.GYgap, std::trunc(p.GYmax - p.GYmin) / 10);
    }
    // With bars of standard deviations the axis runs from 0 to 18 (by hand:
    // the highest bar end 15.27 + 1.18 = 16.45, times 1.05 = 17.27; steps of
    // 5, 2 and 1 end past 18, the first multiple of 0.2 above 1.727 fits).
    opt.setItem("BarchartType", 1);
    opt.setChecked("BarChart", true);
    const TTestResult r = run(groups(kGroup1, kGroup2));
    EXPECT_EQ(r.charts.at(0).GYmin, 0);
    EXPECT_DOUBLE_EQ(r.charts.at(0).GYmax, 18);
    EXPECT_DOUBLE_EQ(r.charts.at(0).GYgap, 1.8);
}

TEST_F(TTestEngineTest, DualHistogramPagesOfBothDesigns)
{
    opt.setChecked("DualHistogram", true);
    opt.setChecked("NormalCurve", true);
    opt.setValue("NbHisto", 10);
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        opt.setChecked(horizontal ? "Orientation_Horizontal" : "Orientation_Vertical", true);
        std::vector<Case> cases = groups(kGroup1, kGroup2);
        cases.insert(cases.begin() + 3, {3, 50});  // dropped before the page is drawn
        const TTestResult r = run(cases);
        ASSERT_EQ(r.charts.size(), 1u);
        const GraphPage &p = r.charts[0];
        EXPECT_EQ(p.GraphType, horizontal ? 21 : 8);
        EXPECT_EQ(p.GType, 2);
        EXPECT_EQ(p.GNbX, 1);
        EXPECT_EQ(p.GnbY, 10);
        EXPECT_EQ(p.Option2, 1);
        EXPECT_EQ(p.Option3, 1);
        EXPECT_EQ(p.DataNbX, 1);
        EXPECT_EQ(p.DataNbY, 12);
        EXPECT_EQ(p.StatNbX, 2);
        EXPECT_EQ(p.StatNbY, 5);
        EXPECT_EQ(p.GLabels, QStringList({"Frequency", "G", "Dual histogram of SCORE by G", "SCORE", "1", "Treated"}));
        EXPECT_EQ(dataRows(p, 1, 5), sorted(kGroup1));
        EXPECT_EQ(dataRows(p, 6, 12), sorted(kGroup2));
        const std::vector<double> stat1 = {13.42, 2.097, 5, 11.8, 15.2};
        const std::vector<double> stat2 = {15.2714285714286, 1.38571428571428, 7, 13.9, 17.4};
        for (int c = 1; c <= 5; ++c) {
            EXPECT_NEAR(p.stat(1, c), stat1[std::size_t(c - 1)], 1e-9);
            EXPECT_NEAR(p.stat(2, c), stat2[std::size_t(c - 1)], 1e-9);
        }
        EXPECT_LE(p.GXmin, 11.8);
        EXPECT_GE(p.GXMax, 17.4);
        EXPECT_DOUBLE_EQ(p.GXGap, (p.GXMax - p.GXmin) / 10);
        EXPECT_EQ(p.GYmin, 0);
        EXPECT_EQ(p.GYmax, 0);
    }

    // Paired: the error bars of X and Y; the histogram holds the Y values
    // first, then X, and its statistics rows X, then Y.
    opt.setItem("Design", 0);
    opt.setChecked("ErrorBar", true);
    opt.setChecked("BarChart", false);
    opt.setChecked("LinkBars", false);
    opt.setItem("BarchartType", 0);
    const std::vector<double> x = {11.0, 13.9, 12.2, 14.1, 12.5, 13.0};
    const std::vector<double> y = {12.1, 14.3, 11.8, 15.2, 13.7, 16.4};
    const TTestResult r = run(paired(x, y));
    ASSERT_EQ(r.charts.size(), 2u);
    const GraphPage &bars = r.charts[0];
    EXPECT_EQ(bars.GraphType, 10);
    EXPECT_EQ(bars.GType, 4);
    EXPECT_EQ(bars.GLabels, QStringList({"", "", "Mean of SCORE", "G", "G", "SCORE"}));
    EXPECT_NEAR(bars.data(1, 1), 76.7 / 6, 1e-9);
    EXPECT_NEAR(bars.data(2, 1), 83.5 / 6, 1e-9);
    EXPECT_EQ(bars.stat(1, 1), 0);
    const GraphPage &p = r.charts[1];
    EXPECT_EQ(p.Option3, 0);
    EXPECT_EQ(p.DataNbY, 12);
    EXPECT_EQ(p.GLabels, QStringList({"Frequency", "", "Dual histogram of G and SCORE", "", "SCORE", "G"}));
    for (std::int64_t i = 1; i <= 6; ++i) {
        EXPECT_EQ(p.data(i, 1), y[std::size_t(i - 1)]);
        EXPECT_EQ(p.data(6 + i, 1), x[std::size_t(i - 1)]);
    }
    // by hand: mean(x) = 76.7 / 6 = 12.7833, mean(y) = 83.5 / 6 = 13.9167
    EXPECT_NEAR(p.stat(1, 1), 76.7 / 6, 1e-9);
    EXPECT_NEAR(p.stat(2, 1), 83.5 / 6, 1e-9);
    EXPECT_EQ(p.stat(1, 3), 6);
}

} // namespace
