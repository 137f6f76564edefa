// The statistics of the nonparametric tests that resampling calls on the
// run's case matrix: what they leave in the case rows and the summary rows,
// the group limits, and the Moses probability on large samples.
#include "stats/more/npar_group_tests.h"
#include "stats/more/npar_tests.h"

#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "core/shared_state.h"
#include "core/shared_flags.h"
#include "case_pairs.h"
#include "qstring_print.h"
#include "test_data_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

class NparStatisticsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        CaseData.reset();
        VarSummary.reset();
        CaseCount = 0;
    }

    // CaseData from (column 1, column 2) pairs.
    static void cases(const std::vector<std::pair<double, double>> &rows)
    {
        NewMatrix(CaseData, 0, 2, 0.0);
        fillPairs(*CaseData, rows);
        CaseCount = std::int64_t(rows.size());
        NewMatrix(VarSummary, 3, kSummaryColumns, 7.0);  // stale values the statistics must clear
    }
    static double summary(int row, int col) { return VarSummary->GetValue(row, col); }
    static double cell(int row, int col) { return CaseData->GetValue(row, col); }
};

TEST_F(NparStatisticsTest, SignStatisticLeavesCountsAndCases)
{
    cases({{3, 1}, {2, 2}, {1, 4}, {5, 0}, {6, 2}});
    // 3 pairs x > y, 1 x < y, n 4: Z = (3 - 2 - .5)/(.5 * 2) = .5
    EXPECT_DOUBLE_EQ(SignTestStatistic(), 0.5);
    EXPECT_EQ(summary(1, 1), 4);
    EXPECT_EQ(summary(1, 3), 3);
    EXPECT_EQ(summary(1, 5), 1);
    EXPECT_EQ(summary(2, 1), 0);
    EXPECT_EQ(cell(2, 1), 2);  // cases untouched
    EXPECT_EQ(cell(3, 2), 4);
    // equal counts: 0, never a correction past it
    cases({{1, 2}, {2, 1}, {3, 4}, {4, 3}, {5, 6}, {6, 5}});
    EXPECT_EQ(SignTestStatistic(), 0.0);
    cases({{1, 1}});
    EXPECT_EQ(SignTestStatistic(), SystemMissingValue);
}

TEST_F(NparStatisticsTest, WilcoxonStatisticLeavesRanksAndGroups)
{
    // d = 2, 0, -1, 3, -3: zero first, then |d| 1 (rank 2 -> 1), 2 (3 -> 2), 3 3 (4.5 -> 3.5)
    cases({{5, 3}, {4, 4}, {1, 2}, {7, 4}, {2, 5}});
    const double z = WilcoxonStatistic();
    // n = 4, T = negatives' sum 1 + 3.5 = 4.5 (they are not fewer): (4.5 - 5)/sqrt(7.5)
    EXPECT_NEAR(z, (4.5 - 5) / std::sqrt(7.5), 1e-12);
    EXPECT_EQ(TieCorrection, 6);  // one pair of ties: 2^3 - 2
    EXPECT_EQ(cell(1, 1), 0);     // sorted by |d|: the zero difference first
    EXPECT_EQ(cell(2, 1), -1);
    EXPECT_EQ(cell(2, 2), 2);     // ranks before the zero is taken out
    EXPECT_EQ(cell(5, 2), 4.5);
    EXPECT_EQ(summary(1, 1), 4);
    EXPECT_EQ(summary(2, 1), 2);
    EXPECT_EQ(summary(2, 5), 2 + 3.5);
    EXPECT_EQ(summary(3, 1), 2);
    EXPECT_EQ(summary(3, 5), 1 + 3.5);
    EXPECT_EQ(summary(3, 3), 2.25);
    cases({{1, 1}, {2, 2}});
    EXPECT_EQ(WilcoxonStatistic(), SystemMissingValue);
}

TEST_F(NparStatisticsTest, GroupStatisticsLeaveGroupRows)
{
    // groups 2 (y 1 4) and 1 (y 2 3), and a case of group 5 that is dropped
    cases({{2, 1}, {5, 9}, {1, 2}, {1, 3}, {2, 4}});
    // ranks: 2 -> 1 and 4, 1 -> 2 and 3: U1 = 4 + 3 - 5 = 2 (code 2 first), U2 = 4 + 3 - 5 = 2
    EXPECT_EQ(MannWhitneyStatistic(2, 1), 2);
    EXPECT_EQ(CaseCount, 4);
    EXPECT_EQ(summary(1, 1), 4);
    EXPECT_EQ(summary(2, 2), 2);
    EXPECT_EQ(summary(2, 5), 5);
    EXPECT_EQ(summary(3, 2), 1);
    EXPECT_EQ(summary(3, 3), 2.5);
    EXPECT_EQ(cell(1, 2), 1);  // ranked, in rank order
    EXPECT_EQ(cell(4, 2), 4);

    // median 2.5 of the four kept cases; 1 and 1 above it in each group: chi-square 0
    cases({{2, 1}, {5, 9}, {1, 2}, {1, 3}, {2, 4}});
    EXPECT_EQ(MedianTestStatistic(false, 1, 2), 0);
    EXPECT_EQ(PooledMedian, 2.5);
    EXPECT_EQ(GroupsFound, 2);
    EXPECT_EQ(summary(1, 3), 2);
    EXPECT_EQ(summary(1, 5), 2);
    EXPECT_EQ(summary(2, 2), 2);  // first in Y order: y = 1 of group 2

    // Kruskal-Wallis over codes 1 to 5: three groups in order of rank
    cases({{2, 1}, {5, 9}, {1, 2}, {1, 3}, {2, 4}});
    const double h = KruskalWallisStatistic(1, 5);
    // R: kruskal.test(c(1, 9, 2, 3, 4), c(2, 5, 1, 1, 2)) 2 (no ties to correct)
    EXPECT_NEAR(h, 2, 1e-12);
    EXPECT_EQ(GroupsFound, 3);
    EXPECT_FALSE(TooManyValues);
    EXPECT_EQ(summary(2, 2), 2);
    EXPECT_EQ(summary(4, 2), 5);
    EXPECT_EQ(summary(4, 5), 5);
}

TEST_F(NparStatisticsTest, KruskalWallisGroupLimits)
{
    OptionSet options(*FindDialogTable(QStringLiteral("OpKW")));
    options.setText("Value1", "-32760");
    options.setText("Value2", "32760");
    const auto run = [&options](int codes) {
        vmatrix m(2 * codes + 1, 2, 0.0);
        for (int i = 0; i < 2 * codes; ++i)
            m.SetPair(i + 1, i % codes, i);
        NparInput input;
        input.options = &options;
        input.xName = "G";
        input.cases = &m;
        input.caseCount = 2 * codes;
        return RunKruskalWallis(input);
    };
    const GroupTestResult r300 = run(300);
    EXPECT_FALSE(r300.notice);
    EXPECT_EQ(r300.df, 299);
    const GroupTestResult r4001 = run(4001);
    EXPECT_EQ(r4001.notice.text, 14);
    EXPECT_EQ(r4001.notice.reason, 21);

    // every value tied: no tie-corrected statistic
    vmatrix m(7, 2, 0.0);
    for (int i = 1; i <= 6; ++i)
        m.SetPair(i, i % 3, 5);
    NparInput input;
    input.options = &options;
    input.cases = &m;
    input.caseCount = 6;
    const GroupTestResult tied = RunKruskalWallis(input);
    EXPECT_EQ(tied.hTies, SystemMissingValue);
    EXPECT_EQ(tied.pTies, SystemMissingValue);
    EXPECT_NEAR(tied.h, 0, 1e-9);
}

TEST_F(NparStatisticsTest, MosesProbabilityOnLargeSamples)
{
    // R: c <- ceiling(s - m + 2h); j <- 0:c;
    //    sum(exp(lchoose(j + m - 2h - 2, j) + lchoose(n + 2h + 1 - j, n - j) - lchoose(m + n, m)))
    struct Case
    {
        double span, m, n;
        int h;
        double p;
    };
    const Case cases[] = {
        {1150, 600, 600, 0, 8.29279202523e-15},
        {1190, 600, 600, 0, 0.00568153646516},
        {1199, 600, 600, 0, 0.750208507089},
        {1180, 600, 600, 3, 0.0926724008733},
        {7, 5, 7, 0, 96.0 / 792},  // by hand: (8 + 28 + 60)/792
        {3, 5, 7, 1, 120.0 / 792},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(MosesProbability(c.span, c.m, c.n, c.h) / c.p, 1, 1e-8) << c.span;
    EXPECT_EQ(MosesProbability(2, 5, 7, 0), 0);  // a span shorter than the group
}

TEST_F(NparStatisticsTest, NumberRuns)
{
    EXPECT_EQ(ReadNumberRuns("1;2.5;x;4", false), (std::vector<double>{1, 2.5, 4}));
    EXPECT_EQ(ReadNumberRuns("1..2 3", false), (std::vector<double>{3}));
    EXPECT_EQ(ReadNumberRuns("-3 2", true), (std::vector<double>{3, 2}));
    EXPECT_EQ(ReadNumberRuns("2-3", true), (std::vector<double>{3}));
    EXPECT_TRUE(ReadNumberRuns("", true).empty());
}

TEST_F(NparStatisticsTest, FriedmanRanksManyVariablesWithTies)
{
    // 18 variables: case 1 holds 1..18, case 2 is all tied, case 3 holds
    // 1..9 then 10 nine times (ranks 1..9, then 14 each). Rank sums by hand:
    // j + 9.5 + (j or 14); chi-square 12/(3*18*19) * sum(R^2) - 3*3*19 =
    // 1172/57 (Python's fractions), no tie correction.
    std::string definition;
    QStringList names;
    for (int v = 1; v <= 18; ++v) {
        names << QStringLiteral("V%1").arg(v);
        definition += (v > 1 ? ";V" : "V") + std::to_string(v) + ",DOUBLE,8,0,NULL";
    }
    TestDataTable data(definition);
    for (int c = 0; c < 3; ++c) {
        data.table.append();
        for (int v = 1; v <= 18; ++v)
            data.table.setValue(v - 1, N(c == 0 ? v : c == 1 ? 5 : std::min(v, 10)));
        data.table.post();
    }
    FriedmanInput input;
    input.names = names;
    for (int v = 0; v < 18; ++v) {
        input.fields.push_back(v);
        input.captions.push_back(QString());
    }
    const FriedmanResult r = RunFriedman(input);
    ASSERT_EQ(r.caseCount, 3);
    for (int j = 1; j <= 18; ++j)
        EXPECT_EQ(r.rankSums[std::size_t(j - 1)], j + 9.5 + (j <= 9 ? j : 14)) << j;
    EXPECT_NEAR(r.chiSquare, 1172.0 / 57.0, 1e-12);
    EXPECT_EQ(r.df, 17);
}

TEST_F(NparStatisticsTest, FriedmanAfterAStopGivesNoStatistic)
{
    TestDataTable data("A,DOUBLE,8,0,NULL;B,DOUBLE,8,0,NULL;C,DOUBLE,8,0,NULL");
    for (int i = 0; i < 4; ++i)
        data.append({{"A", N(i)}, {"B", N(3 - i)}, {"C", N(1)}});
    FriedmanInput input;
    input.names = QStringList({"A", "B", "C"});
    input.fields = {0, 1, 2};
    input.captions = {QString(), QString(), QString()};
    const FriedmanResult full = RunFriedman(input);
    EXPECT_FALSE(full.notice);
    EXPECT_EQ(full.caseCount, 4);
    // a stop before or during the pass: the page says so and gives no chi-square
    StopRequested = true;
    const FriedmanResult stopped = RunFriedman(input);
    EXPECT_EQ(stopped.notice.text, 18);
    QStringList lines;
    PrintFriedman(stopped, lines);
    EXPECT_EQ(lines, QStringList({"\r\n*** User interrupted ***"}));
    StopRequested = false;
}

} // namespace
