/*
 * Checks a ROC analysis of one score against known positives and controls: the cutting-point and
 * error-rate tables, the area under the curve with its tests, and the chart pages. The fixture's
 * run() turns two lists of scores into a two-column matrix, passes it on with the option set and
 * returns the result; printed() turns that result into page lines. The options go in by pointer,
 * so a test sets them before it calls run(). The analysis changes the matrix it is given, and the
 * rank test reads it afterwards.
 */
#include "stats/more/sensitivity.h"

#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "core/shared_state.h"
#include "case_pairs.h"
#include "qstring_print.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// GoogleTest builds a new fixture object for each test, so options set in one test do not reach
// the next; within a test they carry over from one run() to the next.
class SensitivityTest : public ::testing::Test
{
protected:
    OptionSet opt{*FindDialogTable(QStringLiteral("opSensitivity"))};
    // A member rather than a local of run(), because the analysis works on it in place and a test
    // may read the sorted rows and ranks afterwards.
    vmatrix m;

    SensitivityResult run(const std::vector<double> &positives, const std::vector<double> &controls)
    {
        // The second column marks the group: 1 for a positive case, 0 for a control. The rows are
        // listed by group, not in score order.
        std::vector<std::pair<double, double>> rows;
        for (double s : positives)
            rows.push_back({s, 1});
        for (double s : controls)
            rows.push_back({s, 0});
        fillPairs(m, rows);
        SensitivityInput input;
        input.options = &opt;
        input.xName = "SCORE";
        input.cases = &m;
        input.caseCount = std::int64_t(rows.size());
        input.xDecimals = 0;
        return RunSensitivity(input);
    }
    static QStringList printed(const SensitivityResult &r)
    {
        QStringList lines;
        PrintSensitivity(r, 0, lines);
        return lines;
    }
};

const std::vector<double> kPositives = {5, 7, 8, 9, 9};
const std::vector<double> kControls = {1, 2, 3, 5, 6, 9};

// The tables coded in R from the formulas (sensitivity TP / P, specificity
// (N - P - FP) / (N - P), FN = P - TP, the ratio (FN / P) / (FP / (N - P))),
// cutting from the highest score down:
//   cat(sprintf("%10.0f%10d%13.4f%11d%13.4f%13.4f\n", c, i, s, FP, spec, 1 - spec))
//   cat(sprintf("%10.0f%11d%10.2f%%%11d%10.2f%%%10.2f%%%10.1f\n", c, FN, FN/P*100, FP, FP/(N-P)*100,
//               (FN+FP)/N*100, ratio))
// The area: R wilcox.test(pos, neg)$statistic / 30 = .8166667; the Hanley-McNeil SE
// .1389292; the interval A -+ SE * qt(.975, 10): .5071132 to 1.1262201;
// wilcox.test(pos, neg, exact = FALSE, correct = FALSE): z = -1.754507, p = .07934368.
TEST_F(SensitivityTest, ExamplePage)
{
    opt.setChecked("Orientation_Higher", true);
    const SensitivityResult r = run(kPositives, kControls);
    EXPECT_EQ(r.cuts.size(), 8u);
    // Of the 5 * 6 = 30 positive-control pairs, the positive scores higher in 23 and ties in 3; a
    // tie counts half, so the area is 24.5 / 30.
    EXPECT_NEAR(r.area, 0.8166667, 1e-7);
    EXPECT_NEAR(r.se, 0.1389292, 1e-7);
    // The sign comes from using the smaller U: 5.5 against its expected value 30 / 2 = 15. With
    // the tie-corrected deviation 5.4146 this is -9.5 / 5.4146.
    EXPECT_NEAR(r.z, -1.754507, 1e-6);
    // A case is included when its score is at or above the cutting point. At 9 that takes two
    // positives and one control: 3 cases, sensitivity 2 / 5, specificity 5 / 6, and (3 + 1) / 11 =
    // 36.36 % false results. The confidence limits are not cut off at 1, hence the upper limit
    // 1.1262.
    EXPECT_EQ(printed(r),
              QStringList({
                  "\r\n   Cutting     Cases                 Control                   1-",
                  "     Point  Included  Sensitivity   Included  Specificity  Specificity\r\n",
                  "         9         3       0.4000          1       0.8333       0.1667",
                  "         8         4       0.6000          1       0.8333       0.1667",
                  "         7         5       0.8000          1       0.8333       0.1667",
                  "         6         6       0.8000          2       0.6667       0.3333",
                  "         5         8       1.0000          3       0.5000       0.5000",
                  "         3         9       1.0000          4       0.3333       0.6667",
                  "         2        10       1.0000          5       0.1667       0.8333",
                  "         1        11       1.0000          6       0.0000       1.0000",
                  "\r\n   Cutting      False    % False      False    % False  Pct False   Pos/Neg",
                  "     Point  Negatives  Negatives  Positives  Positives    Results     Ratio\r\n",
                  "         9          3     60.00%          1     16.67%     36.36%       3.6",
                  "         8          2     40.00%          1     16.67%     27.27%       2.4",
                  "         7          1     20.00%          1     16.67%     18.18%       1.2",
                  "         6          1     20.00%          2     33.33%     27.27%       0.6",
                  "         5          0      0.00%          3     50.00%     27.27%       0.0",
                  "         3          0      0.00%          4     66.67%     36.36%       0.0",
                  "         2          0      0.00%          5     83.33%     45.45%       0.0",
                  "         1          0      0.00%          6    100.00%     54.55%       0.0",
                  "\r\n  Area under ROC curve =     .8167",
                  "                  S.E. =     .1389",
                  "              95% C.I. =    [ .507 to 1.1262]",
                  "                     Z =   -1.7545",
                  "            1-tailed P =     .0397",
                  "            2-tailed P =     .0793",
                  "",
                  "VALID CASES: 11     MISSING CASES: 0",
              }));
    // The tables print 0.4000 with its zero, the area .8167 without; the shared flag has to be on
    // again once printing is done.
    EXPECT_TRUE(StripLeadingZero);

    // the ROC page: C + 1 points from (0, 0); no error-rate page by default
    ASSERT_EQ(r.charts.size(), 1u);
    const GraphPage &roc = r.charts[0];
    EXPECT_EQ(roc.GraphType, 14);
    EXPECT_EQ(roc.GType, 8);
    EXPECT_EQ(roc.GnbY, 9);
    EXPECT_EQ(roc.DataNbY, 9);
    EXPECT_EQ(roc.GXMax, 1);
    EXPECT_EQ(roc.GXGap, 0.1);
    EXPECT_EQ(roc.GYgap, 0.1);
    EXPECT_EQ(roc.data(1, 1), 0);
    EXPECT_EQ(roc.data(1, 2), 0);
    // Column 1 is 1 - specificity and column 2 sensitivity. Row 2 is the highest cutting point, 9,
    // with 1 of 6 controls and 2 of 5 positives.
    EXPECT_NEAR(roc.data(2, 1), 1.0 / 6, 1e-15);
    EXPECT_NEAR(roc.data(2, 2), 0.4, 1e-15);
    EXPECT_EQ(roc.data(9, 1), 1);
    EXPECT_EQ(roc.GLabels, QStringList({"Sensitivity", "", "ROC Curve of SCORE", "1 - Specificity"}));
}

TEST_F(SensitivityTest, ChartsWithoutTables)
{
    // ROC without SSTAT still draws every point; ERROR adds the error-rate page
    opt.setChecked("Orientation_Higher", true);
    // Both tables are on by default, as ExamplePage shows, so they are switched off here; the area
    // then becomes the first entry printed.
    opt.setChecked("SensitivityStats", false);
    opt.setChecked("ErrorRateStats", false);
    opt.setChecked("ErrorRateCurve", true);
    const SensitivityResult r = run(kPositives, kControls);
    EXPECT_EQ(printed(r).value(0), "\r\n  Area under ROC curve =     .8167");
    ASSERT_EQ(r.charts.size(), 2u);
    EXPECT_EQ(r.charts[0].GnbY, 9);
    const GraphPage &e = r.charts[1];
    EXPECT_EQ(e.GraphType, 15);
    EXPECT_EQ(e.GNbX, 3);
    // One row for each of the 8 cutting points: this page has no added origin, unlike the 9 rows
    // of the ROC page.
    EXPECT_EQ(e.GnbY, 8);
    EXPECT_EQ(e.DataNbX, 4);
    EXPECT_EQ(e.GXmin, 1);
    EXPECT_EQ(e.GXMax, 9);
    EXPECT_EQ(e.GXGap, 10);
    EXPECT_EQ(e.GYmax, 100);
    // the first cutting point, 9: 60 % false negatives, 100/6 % false positives
    EXPECT_EQ(e.data(1, 1), 9);
    EXPECT_NEAR(e.data(1, 2), 60, 1e-12);
    EXPECT_NEAR(e.data(1, 3), 100.0 / 6, 1e-12);
    EXPECT_EQ(e.data(1, 4), 0);
    EXPECT_EQ(e.GLabels, QStringList({"Percentage of error", "", "Error rate curves of SCORE", "SCORE"}));
}

TEST_F(SensitivityTest, Orientations)
{
    // A notice of 0 means the analysis went through; otherwise the area is not compared. cuts is
    // the number of distinct scores, 6 for two separate triples, or 0 after a notice. Counting low
    // scores as positive turns the area of the separated groups from 1 into 0, and a single shared
    // score gives 0.5 because tied pairs count half.
    struct Case
    {
        const char *title;
        bool higher;
        std::vector<double> positives, controls;
        int notice;
        double area;
        std::size_t cuts;
    } cases[] = {
        {"perfect separation, high", true, {6, 7, 8}, {1, 2, 3}, 0, 1, 6},
        {"perfect separation, low", false, {6, 7, 8}, {1, 2, 3}, 0, 0, 6},
        {"one score for all", true, {4, 4}, {4, 4, 4}, 0, 0.5, 1},
        {"no positive case", true, {}, {1, 2}, 462, 0, 0},
        {"no control", true, {1, 2}, {}, 19, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        opt.setChecked(c.higher ? "Orientation_Higher" : "Orientation_Lower", true);
        const SensitivityResult r = run(c.positives, c.controls);
        EXPECT_EQ(r.notice, c.notice);
        EXPECT_EQ(r.cuts.size(), c.cuts);
        // An empty group would leave sensitivity or specificity with a zero divisor, so the run
        // ends in a notice: one printed entry and no chart.
        if (c.notice != 0) {
            EXPECT_EQ(printed(r).size(), 1);
            EXPECT_TRUE(r.charts.empty());
            continue;
        }
        EXPECT_NEAR(r.area, c.area, 1e-12);
    }

    // one score: its ROC page holds (0, 0) and (1, 1)
    opt.setChecked("Orientation_Higher", true);
    SensitivityResult r = run({4, 4}, {4, 4, 4});
    ASSERT_EQ(r.charts.size(), 1u);
    EXPECT_EQ(r.charts[0].GnbY, 2);
    EXPECT_EQ(r.charts[0].data(2, 1), 1);
    EXPECT_EQ(r.charts[0].data(2, 2), 1);
    // All five scores tie, so the tie correction 125 - 5 = 120 removes the whole rank variance (6
    // - 120 / 20 = 0); z has to come out as 0, not as 0 / 0.
    EXPECT_EQ(r.z, 0);

    // the ratio is infinite until the first control is reached
    r = run({6, 7, 8}, {1, 2, 3});
    const QStringList lines = printed(r);
    const int errors = int(lines.indexOf("\r\n   Cutting      False    % False      False    % False  Pct False   Pos/Neg"));
    ASSERT_GE(errors, 0);
    // The heading takes two entries, so the first row is at + 2. At 8, two of three positives are
    // missed and no control is included: the ratio would divide by 0 / 3.
    EXPECT_EQ(lines[errors + 2], "         8          2     66.67%          0      0.00%     33.33%      inf.");
    EXPECT_EQ(lines[errors + 5], "         3          0      0.00%          1     33.33%     16.67%       0.0");
}

TEST_F(SensitivityTest, MannWhitneyRanks)
{
    // R: rank(c(5,7,8,9,9,1,2,3,5,6,9)); sum over the positives 39.5, the controls 26.5;
    // U = min(30 + 15 - 39.5, 30 + 21 - 26.5) = 5.5; ties: 5 twice, 9 three times: 6 + 24
    opt.setChecked("Orientation_Higher", true);
    const SensitivityResult r = run(kPositives, kControls);
    // Tied scores share their mean rank: 4.5 for the 5s and 10 for the 9s, so the positives give
    // 4.5 + 7 + 8 + 10 + 10. Both sums together must make 11 * 12 / 2 = 66.
    EXPECT_EQ(r.mannWhitney.r1, 39.5);
    EXPECT_EQ(r.mannWhitney.r2, 26.5);
    EXPECT_EQ(r.mannWhitney.u, 5.5);
    // A group of t tied scores adds t * t * t - t: 8 - 2 = 6 for the 5s, 27 - 3 = 24 for the 9s.
    EXPECT_EQ(r.mannWhitney.tieCorrection, 30);
    // the matrix is left sorted by score with the ranks in column 1
    for (int i = 1; i <= 11; ++i)
        EXPECT_LE(m.GetValue(i, 1), i == 11 ? 11 : m.GetValue(i + 1, 1));
    // The 9s fill rows 9 to 11 and share rank (9 + 10 + 11) / 3 = 10, so the last row does not
    // hold 11.
    EXPECT_EQ(m.GetValue(11, 1), 10);
}

} // namespace
