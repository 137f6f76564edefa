#include "analysis/case_matrix.h"
#include "core/interaction.h"
#include "core/shared_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class CaseMatrixTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NewMatrix(VarSummary, 3, 8, 0.0);
        InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
        InteractionService::instance().clearShownBoxes();
    }
    void TearDown() override
    {
        CaseData.reset();
        VarSummary.reset();
        CaseCount = 0;
        InteractionService::instance().setMode(InteractionService::Mode::Automatic);
    }

    // Cases with the given values in column 1 and their position in column 2.
    static void setCases(const std::vector<double> &values, int cols = 2)
    {
        NewMatrix(CaseData, static_cast<std::int64_t>(values.size()) + 3, cols, 0.0);
        for (std::size_t i = 0; i < values.size(); ++i) {
            CaseData->SetValue(static_cast<std::int64_t>(i + 1), 1, values[i]);
            CaseData->SetValue(static_cast<std::int64_t>(i + 1), 2, static_cast<double>(i + 1));
        }
        CaseCount = static_cast<std::int64_t>(values.size());
    }
    static std::vector<double> column(int c)
    {
        std::vector<double> v;
        for (std::int64_t i = 1; i <= CaseCount; ++i)
            v.push_back(CaseData->GetValue(i, c));
        return v;
    }
    static double summaryCell(int row, int col) { return VarSummary->GetValue(row, col); }
};

TEST_F(CaseMatrixTest, ColumnStatistics)
{
    // By hand: n 8, sum 40, mean 5, squared deviations 9+1+1+1+0+0+4+16 = 32,
    // sum of squares 4+16*3+25*2+49+81 = 232.
    setCases({2, 4, 4, 4, 5, 5, 7, 9});
    ComputeColumnStats(1);
    EXPECT_EQ(summaryCell(1, 1), 8);
    EXPECT_DOUBLE_EQ(summaryCell(1, 3), 5);
    EXPECT_DOUBLE_EQ(summaryCell(1, 4), 32.0 / 7);
    EXPECT_DOUBLE_EQ(summaryCell(1, 5), 40);
    EXPECT_DOUBLE_EQ(summaryCell(1, 6), 232);
    EXPECT_EQ(summaryCell(1, 7), 2);
    EXPECT_EQ(summaryCell(1, 8), 9);

    ComputeColumnMean(1);
    EXPECT_EQ(summaryCell(2, 1), 8);
    EXPECT_DOUBLE_EQ(summaryCell(2, 3), 5);

    setCases({3.5});
    ComputeColumnStats(1);
    EXPECT_EQ(summaryCell(1, 4), 0);  // one case: not divided
    EXPECT_EQ(summaryCell(1, 1), 1);
}

TEST_F(CaseMatrixTest, RunningStatsKeepAConstantColumnExact)
{
    for (int i = 0; i < 10; ++i)
        AddToRunningStats(3, 0.1);
    EXPECT_EQ(summaryCell(3, 4), 0.0);
    EXPECT_EQ(summaryCell(3, 3), 0.1);

    // The column mean too: ten values of 0.1 have the mean 0.1, where
    // (n m + x) / (n + 1) gives 0.09999999999999999.
    setCases(std::vector<double>(10, 0.1));
    ComputeColumnMean(1);
    EXPECT_EQ(summaryCell(2, 3), 0.1);
    EXPECT_EQ(summaryCell(2, 1), 10);

    // A switched-off sum stays off.
    VarSummary->SetValue(2, 5, -1.66e308);
    AddToRunningStats(2, 4);
    EXPECT_EQ(summaryCell(2, 5), -1.66e308);
    EXPECT_EQ(summaryCell(2, 6), 16);
}

TEST_F(CaseMatrixTest, RanksWithTies)
{
    setCases({3, 1, 3, 2});
    RankColumn(1);
    EXPECT_EQ(column(1), std::vector<double>({1, 2, 3.5, 3.5}));
    // Rows sorted by the value; the tie order worked by hand through the quicksort.
    EXPECT_EQ(column(2), std::vector<double>({2, 4, 3, 1}));
    EXPECT_EQ(TieCorrection, 6);  // one pair: 2^3 - 2
}

TEST_F(CaseMatrixTest, RanksOneColumnOfWiderRows)
{
    // Three columns: column 3 holds ten times the value, so it must travel with its row.
    setCases({4, 2, 4, 4, 9}, 3);
    for (std::int64_t i = 1; i <= CaseCount; ++i)
        CaseData->SetValue(i, 3, 10 * CaseData->GetValue(i, 1));
    RankColumn(1);
    // by hand: 2 is rank 1, the three 4s share (2 + 3 + 4)/3 = 3, 9 is rank 5
    EXPECT_EQ(column(1), std::vector<double>({1, 3, 3, 3, 5}));
    EXPECT_EQ(column(3), std::vector<double>({20, 40, 40, 40, 90}));
    EXPECT_EQ(TieCorrection, 24);  // 3^3 - 3
    EXPECT_EQ(CaseData->SortedCol, 1);  // the ranks keep the sorted order
    // more cases than rows: the matrix error, nothing ranked
    CaseCount = CaseData->RowCount() + 1;
    EXPECT_THROW(RankColumn(1), MatrixError);
}

TEST_F(CaseMatrixTest, PercentilesAndMedian)
{
    setCases({1, 2, 3, 4});
    // (n + 1) p = 2.5 -> 2 + 0.5 (3 - 2); 0.5 -> first; 4.75 and 5 -> last.
    EXPECT_DOUBLE_EQ(SortedPercentile(1, 4, 1, 0.5), 2.5);
    EXPECT_EQ(SortedPercentile(1, 4, 1, 0.1), 1);
    EXPECT_EQ(SortedPercentile(1, 4, 1, 0.95), 4);
    EXPECT_EQ(SortedPercentile(1, 4, 1, 1.0), 4);
    EXPECT_DOUBLE_EQ(SortedPercentile(2, 3, 1, 0.5), 3);

    setCases({9, 1, 5, 3, 7});
    EXPECT_EQ(MedianOfCases(1), 5);
    setCases({9, 1, 5, 3});
    EXPECT_EQ(MedianOfCases(1), 4);
    CaseCount = 0;
    EXPECT_EQ(MedianOfCases(1), -1.66e308);
}

TEST_F(CaseMatrixTest, DroppingCasesMovesTheWholeLastRow)
{
    setCases({1, 5, 2, 3, 0}, 3);
    for (std::int64_t i = 1; i <= CaseCount; ++i)
        CaseData->SetValue(i, 3, CaseData->GetValue(i, 1) * 10);
    DropCasesOutsideRange(-32760, 2);
    // 5 (row 2) is replaced by the last case (0), then 3 (row 4) by nothing left after it.
    EXPECT_EQ(column(1), std::vector<double>({1, 0, 2}));
    EXPECT_EQ(column(2), std::vector<double>({1, 5, 3}));
    EXPECT_EQ(column(3), std::vector<double>({10, 0, 20}));

    setCases({1, 2, 3, 1, 4});
    KeepTwoGroupCases(1, 3);
    EXPECT_EQ(column(1), std::vector<double>({1, 1, 3}));

    setCases({-5, 0, 5, 40000});
    DropCasesOutsideRange(0, 32760);
    EXPECT_EQ(column(1), std::vector<double>({40000, 0, 5}));
}

TEST_F(CaseMatrixTest, ExponentialSmoothing)
{
    setCases({10, 20, 30}, 3);
    ExponentialSmooth(1, 3, 1, 0.5);
    // By hand: 10; 0.5*20 + 0.5*10 = 15; 0.5*30 + 0.5*15 = 22.5.
    EXPECT_EQ(column(2), std::vector<double>({10, 15, 22.5}));
    EXPECT_EQ(column(1), std::vector<double>({10, 20, 30}));
}

TEST_F(CaseMatrixTest, RunningSmoothers)
{
    setCases({1, 5, 2, 8, 3}, 3);
    ApplyRunningSmoothers("3", 1, 5, 2, 3, 1);
    EXPECT_EQ(column(3), std::vector<double>({2, 2, 5, 3, 3}));
    ApplyRunningSmoothers("3 3", 1, 5, 2, 3, 1);  // the second pass smooths the first's result
    EXPECT_EQ(column(3), std::vector<double>({2, 2, 3, 3, 3}));
    ApplyRunningSmoothers("3", 1, 5, 1, 3, 1);  // running mean, window cut at the ends
    EXPECT_EQ(column(3), std::vector<double>({3, 8.0 / 3, 5, 13.0 / 3, 5.5}));
    ApplyRunningSmoothers("4", 1, 5, 2, 3, 1);  // even window: mean of the two middle values
    // Windows rows 1-4, 1-4, 2-5, 2-5, 2-5: medians 3.5, 3.5, 4, 4, 4.
    EXPECT_EQ(column(3), std::vector<double>({3.5, 3.5, 4, 4, 4}));
    EXPECT_TRUE(InteractionService::instance().shownBoxes().empty());

    ApplyRunningSmoothers("60 1 5 x", 1, 5, 2, 3, 1);
    const auto &boxes = InteractionService::instance().shownBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(boxes[0].text, "Illegal value: 60 - Must be between 0 and 50");
    EXPECT_EQ(boxes[1].text, "Not enough cases:5");
    EXPECT_EQ(boxes[2].text, "Not enough cases:5");
    EXPECT_EQ(boxes[3].text, "Illegal value: 0 - Must be between 0 and 50");
    EXPECT_EQ(column(3), std::vector<double>({1, 5, 2, 8, 3}));
}

TEST_F(CaseMatrixTest, NormalCurveCounts)
{
    VarSummary->SetValue(1, 1, 100);
    VarSummary->SetValue(1, 3, 0);
    VarSummary->SetValue(1, 4, 1);
    // R: 100*(pnorm(1)-pnorm(-1)) = 68.26895
    EXPECT_NEAR(NormalIntervalCount(1, -1, 1), 68.26895, 1e-4);
    // Both bounds above the mean: R 100*(pnorm(2)-pnorm(1)) = 13.59051
    EXPECT_NEAR(NormalIntervalCount(1, 1, 2), 13.59051, 1e-4);
    VarSummary->SetValue(1, 4, 0);
    EXPECT_EQ(NormalIntervalCount(1, -1, 1), 0);

    // R: pnorm(12, 10, 2) = 0.8413447, pnorm(8, 10, 2) = 0.1586553
    EXPECT_NEAR(NormalCdf(12, 10, 2), 0.8413447, 1e-6);
    EXPECT_NEAR(NormalCdf(8, 10, 2), 0.1586553, 1e-6);
    EXPECT_NEAR(NormalCdf(1.5, 0, 0), 0.0668072, 1e-6);  // R: 1 - pnorm(1.5)
}

TEST_F(CaseMatrixTest, MissingMatricesAreAnError)
{
    CaseData.reset();
    EXPECT_THROW(ComputeColumnStats(1), std::logic_error);
    VarSummary.reset();
    EXPECT_THROW(AddToRunningStats(1, 1), std::logic_error);
}

} // namespace
