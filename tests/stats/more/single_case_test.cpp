/*
 * Checks the analysis of a series measured under changing conditions: descriptive statistics by
 * phase, cumulated, smoothed or logged outcomes, and the chart page with its bar statistics and
 * axis limits. The fixture's run() writes codes and outcomes into a two-column matrix in the order
 * given and passes it on with the option set; printed() gives the text, while charts are read from
 * the result itself. Options persist between the runs of a test, so a setting stays on until the
 * test switches it off.
 */
#include "stats/more/single_case.h"

#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "core/message_table.h"
#include "core/shared_state.h"
#include "test_data_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class SingleCaseTest : public ::testing::Test
{
protected:
    TestDataTable data{"PHASE,DOUBLE,8,0,NULL;SCORE,DOUBLE,8,3,NULL"};
    OptionSet opt{*FindDialogTable(QStringLiteral("opSCED"))};
    vmatrix m;

    // Only code 2 gets a label, so one run can show both kinds of phase heading, the label and the
    // bare code.
    void SetUp() override { data.var("PHASE").ValueLabel = QStringList({"2 = 'Treated'"}); }

    SingleCaseResult run(const std::vector<double> &codes, const std::vector<double> &outcomes)
    {
        // The number of codes sets the row count, so outcomes must be at least as long. Matrix
        // rows count from 1.
        m.Init(std::int64_t(codes.size()), 2);
        for (std::size_t i = 0; i < codes.size(); ++i)
            m.SetPair(std::int64_t(i + 1), codes[i], outcomes[i]);
        SingleCaseInput input;
        input.options = &opt;
        input.xName = "PHASE";
        input.xField = data.field("PHASE");
        input.xCaption = "Phase";
        input.yCaption = "Score";
        input.cases = &m;
        input.caseCount = std::int64_t(codes.size());
        input.xDecimals = 0;
        input.yDecimals = 3;
        return RunSingleCaseDesign(input);
    }
    static QStringList printed(const SingleCaseResult &r)
    {
        QStringList lines;
        PrintSingleCaseDesign(r, 0, lines);
        return lines;
    }
};

// A brief line: the code, then mean, s.d., minimum, maximum, total and n.
QString briefLine(const char *code, const char *numbers)
{
    return QStringLiteral("     PHASE = ") + QString(code).leftJustified(12) + numbers;
}

TEST_F(SingleCaseTest, PhasesAndBriefLines)
{
    // by hand: (2 4 3) mean 3 sd 1; (7 9) mean 8 sd 1.414214; (5 6) mean 5.5 sd .707107
    opt.setItem("Statistics", 1);
    // A phase is a run of equal neighbouring codes, not the set of rows sharing a code: the return
    // to 1 at row 6 opens a third phase. first and last are row numbers, both included.
    const SingleCaseResult r = run({1, 1, 1, 2, 2, 1, 1}, {2, 4, 3, 7, 9, 5, 6});
    ASSERT_EQ(r.phases.size(), 3u);
    EXPECT_EQ(r.phases[2].first, 6);
    EXPECT_EQ(r.phases[2].last, 7);
    // The brief table prints the code with two decimals even where a label exists, as for 2.
    EXPECT_EQ(printed(r),
              QStringList({
                  "\r\nDescriptive statistics",
                  "\r\n     Condition                 Mean       S.D.    Minimum    Maximum       Total      N\r\n",
                  briefLine("1.00", "     3.000      1.000      2.000      4.000       9.000      3"),
                  briefLine("2.00", "     8.000      1.414      7.000      9.000      16.000      2"),
                  briefLine("1.00", "     5.500       .707      5.000      6.000      11.000      2"),
                  "",
                  "VALID CASES: 7     MISSING CASES: 0",
              }));

    // a last phase of one row: n 1, s.d. 0
    const SingleCaseResult one = run({1, 1, 2}, {2, 4, 3});
    // One outcome leaves n - 1 = 0 as the divisor of the variance, so 0 is expected in its place.
    // Entry 3 follows two heading entries and the first phase.
    EXPECT_EQ(printed(one).value(3), briefLine("2.00", "     3.000       .000      3.000      3.000       3.000      1"));
}

TEST_F(SingleCaseTest, DetailedStatisticsWithTheValueLabel)
{
    opt.setItem("Statistics", 2);
    const QStringList lines = printed(run({1, 1, 2, 2, 2}, {2, 4, 7, 9, 8}));
    // One title, six entries for each of the two phases, then the empty entry and the case count;
    // the second phase heading is therefore entry 1 + 6 = 7.
    ASSERT_EQ(lines.size(), 1 + 2 * 6 + 2);
    EXPECT_EQ(lines[0], "\r\nDescriptive statistics");
    EXPECT_EQ(lines[1], "\r\n PHASE = 1");
    EXPECT_TRUE(lines[2].startsWith("\r\n   Mean          3.000")) << lines[2].toStdString();
    EXPECT_EQ(lines[7], "\r\n PHASE = Treated");
    EXPECT_TRUE(lines[8].startsWith("\r\n   Mean          8.000")) << lines[8].toStdString();
}

TEST_F(SingleCaseTest, CumulationSmoothingAndTheLogRefusal)
{
    // CUMUL: 2, 0, 3 become 2, 2, 5
    opt.setChecked("CumulFrequency", true);
    SingleCaseResult r = run({1, 1, 1}, {2, 0, 3});
    ASSERT_EQ(r.charts.size(), 1u);
    EXPECT_EQ(r.charts[0].data(2, 2), 2);
    EXPECT_EQ(r.charts[0].data(3, 2), 5);
    opt.setChecked("CumulFrequency", false);

    // exponential smoothing starts again in each phase (by hand, alpha .5)
    opt.setItem("TypeSmooth", 3);
    opt.setText("Alpha", "0.5");
    r = run({1, 1, 1, 2, 2}, {2, 4, 3, 7, 9});
    // p refers into r, so it must not be used once a later run has replaced r.
    const GraphPage &p = r.charts[0];
    ASSERT_EQ(p.DataNbX, 3);
    EXPECT_EQ(p.GNbX, 3);
    EXPECT_EQ(p.Option4, 1);
    // Row 3 is .5 * 3 + .5 * 3 = 3. Row 4 starts afresh at 7; carried over from the first phase it
    // would be .5 * 7 + .5 * 3 = 5. Row 5 is .5 * 9 + .5 * 7 = 8.
    const double smoothed[] = {2, 3, 3, 7, 8};
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(p.data(i, 3), smoothed[i - 1]) << i;

    // the log of an outcome not above 0 (after CUMUL): the notice alone
    opt.setItem("TypeSmooth", 0);
    opt.setChecked("LogTransform", true);
    // With brief statistics on, a single printed entry shows that the refusal drops the table and
    // the case count as well.
    opt.setItem("Statistics", 1);
    r = run({1, 1, 2}, {2, 0, 3});
    EXPECT_TRUE(r.charts.empty());
    EXPECT_EQ(printed(r), QStringList({"\r\n*** Unable to take natural log of the series ***"}));
    opt.setChecked("CumulFrequency", true);
    // The running sums are 2, 0, 3, and the 0 is enough for the refusal.
    r = run({1, 1, 2}, {2, -2, 3});
    EXPECT_EQ(r.notice, 179);
    // positive outcomes are logged
    opt.setChecked("CumulFrequency", false);
    r = run({1, 1}, {1, 2.718281828459045});
    EXPECT_EQ(r.notice, 0);
    EXPECT_NEAR(r.charts[0].data(2, 2), 1, 1e-15);
}

TEST_F(SingleCaseTest, ChartPage)
{
    opt.setChecked("ControlBars", true);
    opt.setChecked("ShowZone", true);
    opt.setText("ConfidenceWidth", "95");
    opt.setChecked("VerticalLines", true);
    opt.setItem("TypeTrend", 3);
    // The bars are computed from this range of rows, which crosses the phase change after row 2.
    opt.setValue("BarMininimum", 2);
    opt.setValue("BarMaximum", 4);
    SingleCaseResult r = run({1, 1, 2, 2, 2}, {2, 4, 10, 6, 8});
    ASSERT_EQ(r.charts.size(), 1u);
    const GraphPage &p = r.charts[0];
    EXPECT_EQ(p.GraphType, 19);
    EXPECT_EQ(p.GType, 1);
    EXPECT_EQ(p.GnbY, 5);
    EXPECT_EQ(p.DataNbX, 2);
    EXPECT_EQ(p.Option1, 3);
    EXPECT_EQ(p.Option2, 3);
    EXPECT_EQ(p.Option3, 1);
    EXPECT_EQ(p.Option4, 0);
    EXPECT_EQ(p.OptionSingle, 95.0f);
    EXPECT_EQ(p.GLabels, QStringList({"Score", "", "Single-case experimental design (regression slope)", "Phase"}));
    // rows 2..4: 4, 10, 6 (R: mean 6.666667, sd 3.05505)
    ASSERT_EQ(p.StatNbX, 4);
    EXPECT_NEAR(p.stat(1, 1), 20.0 / 3, 1e-12);
    EXPECT_NEAR(p.stat(4, 1), 3.0550504633038935, 1e-12);
    // The second figure is the s.d. times the t quantile, about 5.988, without dividing by the
    // root of the 3 rows.
    EXPECT_NEAR(p.stat(2, 1) / p.stat(4, 1), 1.959988, 1e-4);  // R: qt(.975, 99999)
    EXPECT_EQ(p.stat(3, 1), 95);
    // outcomes 2 to 10: 0 up to 11, which the axis widens to 12 by 1.2
    EXPECT_EQ(p.GYmin, 0);
    EXPECT_NEAR(p.GYmax, 12, 1e-12);
    // The axis has ten steps: 12 / 1.2 here, and 10 / 1 in both cases below.
    EXPECT_NEAR(p.GYgap, 1.2, 1e-12);
    EXPECT_EQ(p.GXmin, 0);
    EXPECT_EQ(p.GXMax, 0);

    // outcomes below 0: as much room below the smallest as above the largest
    struct Axis
    {
        std::vector<double> outcomes;
        double low, high;
    } axes[] = {
        {{-4, 0, 4}, -5, 5},       // -5 to 5, rounded by 1
        {{-10, -6, -2}, -11, -1},  // all negative: still low < high
    };
    // The room is 1 on each side: -4 - 1 and 4 + 1, then -10 - 1 and -2 + 1. An all-negative
    // series thus gets an axis that ends below 0, whereas the positive one above starts at 0.
    for (const Axis &a : axes) {
        r = run({1, 1, 1}, a.outcomes);
        EXPECT_EQ(r.charts[0].GYmin, a.low);
        EXPECT_EQ(r.charts[0].GYmax, a.high);
        EXPECT_EQ(r.charts[0].GYgap, 1);
    }
}

} // namespace
