// The statistics window's numbers: summary texts, the trial
// transformations, the histogram bars, the P-P points and the box plot.
#include "stats/core/variable_statistics.h"

#include "analysis/case_matrix.h"
#include "core/report_columns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace {

std::vector<double> range(double from, double to, double step = 1)
{
    std::vector<double> v;
    for (double x = from; x <= to + 1e-9; x += step)
        v.push_back(x);
    return v;
}

QString col(double x, int decimals = 3)
{
    return FormatNumberColumn(9, decimals, x);
}

TEST(VariableStatisticsTest, SummaryOfASmallSample)
{
    VariableStatistics s;
    s.setValues({7, 2, 12, 4, 9, 4, 10, 5}, 3);
    const StatView &v = s.view();
    // Python's statistics module (mean, median, mode, variance, stdev) and
    // the moment formulas n/((n-1)(n-2)) sum d^3/s^3 and
    // mean d^4/(mean d^2)^2 - 3, computed with plain floats.
    EXPECT_EQ(v.caseCount, 8);
    EXPECT_NEAR(v.meanValue, 6.625, 1e-12);
    EXPECT_NEAR(v.varianceValue, 11.982142857142858, 1e-12);
    EXPECT_EQ(v.mean, col(6.625));
    EXPECT_EQ(v.median, col(6.0));
    EXPECT_EQ(v.mode, col(4.0));
    EXPECT_EQ(v.minimum, col(2));
    EXPECT_EQ(v.maximum, col(12));
    EXPECT_EQ(v.range, col(10));
    EXPECT_EQ(v.sum, col(53));
    EXPECT_EQ(v.variance, col(11.982142857142858));
    EXPECT_EQ(v.stdDev, col(3.4615231989895516));
    EXPECT_EQ(v.stdErr, col(1.2238332636200313));
    EXPECT_EQ(v.skewness, col(0.3112780739219416));
    EXPECT_EQ(v.kurtosis, col(-1.230856363591943));
    EXPECT_EQ(v.seKurtosis, col(1.7320508075688772));  // sqrt(24/8)
    EXPECT_EQ(v.seSkewness, col(0.8660254037844386));  // sqrt(6/8)
    EXPECT_EQ(v.valid, col(8, 0));
    EXPECT_EQ(v.missing, col(3, 0));

    s.setValues({}, 4);
    EXPECT_EQ(s.view().caseCount, 0);
    EXPECT_TRUE(s.view().mean.isEmpty());
}

TEST(VariableStatisticsTest, TransformationsShiftByTheOriginalRange)
{
    EXPECT_EQ(TransformShift(-3, 10).c, 4.0);
    EXPECT_EQ(TransformShift(-3, 10).H, 11.0);
    EXPECT_EQ(TransformShift(2, 10).c, 0.0);

    VariableStatistics s;
    s.setValues(range(-3, 10), 0);
    ASSERT_TRUE(s.applyTransform(int(StatTransform::Logarithm)));
    EXPECT_DOUBLE_EQ(s.shownValues().front(), 0.0);             // ln(-3 + 4)
    EXPECT_DOUBLE_EQ(s.shownValues().back(), std::log(14.0));   // ln(10 + 4)
    ASSERT_TRUE(s.applyTransform(int(StatTransform::ReflectLogarithm)));
    EXPECT_DOUBLE_EQ(s.shownValues().front(), std::log(5.0));   // ln(15 - 10)
    EXPECT_DOUBLE_EQ(s.shownValues().back(), std::log(18.0));   // ln(15 + 3)
    ASSERT_TRUE(s.applyTransform(int(StatTransform::Original)));
    EXPECT_EQ(s.shownValues().front(), -3.0);

    // A decreasing transformation reverses the shown order; the next shift
    // still comes from the original values (0..10: c = 1).
    s.setValues(range(0, 10), 0);
    ASSERT_TRUE(s.applyTransform(int(StatTransform::Inversed)));
    ASSERT_TRUE(s.applyTransform(int(StatTransform::Logarithm)));
    EXPECT_DOUBLE_EQ(s.shownValues().front(), 0.0);
    EXPECT_DOUBLE_EQ(s.shownValues().back(), std::log(11.0));
}

TEST(VariableStatisticsTest, TransformationsThatOverflowAreRefusedAndTheOldOneStays)
{
    VariableStatistics s;
    s.setValues(range(0, 700, 100), 0);  // H + c = 702
    ASSERT_TRUE(s.applyTransform(int(StatTransform::SquareRoot)));
    const QString mean = s.view().mean;
    EXPECT_FALSE(s.applyTransform(int(StatTransform::Exponential)));
    EXPECT_EQ(s.currentTransform(), int(StatTransform::SquareRoot));
    EXPECT_EQ(s.view().mean, mean);

    s.setValues({1e200, 2e200}, 0);
    EXPECT_FALSE(s.applyTransform(int(StatTransform::Cube)));
    EXPECT_EQ(s.currentTransform(), 0);
}

TEST(VariableStatisticsTest, HistogramLeavesTheEndBarsEmpty)
{
    VariableStatistics s;
    s.setValues(range(1, 100), 0);
    const StatView &v = s.view();
    EXPECT_EQ(v.bars[0], 0);
    EXPECT_EQ(v.bars[14], 0);
    EXPECT_GE(v.bars[1], 1);  // the lowest value
    EXPECT_GE(v.bars[13], 1); // the highest value
    EXPECT_EQ(std::accumulate(v.bars.begin(), v.bars.end(), 0), 100);

    // Every value equal: all fall into the middle (8th) bar.
    s.setValues(std::vector<double>(9, 5.0), 0);
    EXPECT_EQ(s.view().bars[7], 9);
    EXPECT_TRUE(s.view().ppPoints.empty());
    EXPECT_FALSE(s.view().box.drawn);
}

TEST(VariableStatisticsTest, PPPlotTakesEveryKthCaseAndAtMost300)
{
    const struct
    {
        int n;
        std::size_t points;
    } cases[] = {
        {1000, 250},  // k = 4
        {299, 299},   // k = 1
        {1199, 300},  // k = 4: 299 and the last
        {5000, 295},  // k = 17: 294 and the last
    };
    for (const auto &c : cases) {
        VariableStatistics s;
        s.setValues(range(1, c.n), 0);
        EXPECT_EQ(s.view().ppPoints.size(), c.points) << c.n;
        EXPECT_LE(s.view().ppPoints.size(), 300u);
    }
    VariableStatistics s;
    s.setValues(range(1, 1000), 0);
    EXPECT_DOUBLE_EQ(s.view().ppPoints.front().first, 0.004);
    EXPECT_DOUBLE_EQ(s.view().ppPoints.back().first, 1.0);
}

TEST(VariableStatisticsTest, BoxPlotFencesAndMarks)
{
    VariableStatistics s;
    // Quartiles at (n + 1) p of 1..9, 20 and 100: 3, 6, 9.
    s.setValues({1, 2, 3, 4, 5, 6, 7, 8, 9, 20, 100}, 0);
    const StatBoxPlot &b = s.view().box;
    ASSERT_TRUE(b.drawn);
    EXPECT_EQ(b.q1, 3.0);
    EXPECT_EQ(b.median, 6.0);
    EXPECT_EQ(b.q3, 9.0);
    EXPECT_EQ(b.lowWhisker, 1.0);
    EXPECT_EQ(b.highWhisker, 9.0);  // fences -6 and 18
    ASSERT_EQ(b.outside.size(), 2u);
    EXPECT_EQ(b.outside[0].value, 20.0);
    EXPECT_FALSE(b.outside[0].extreme);  // 11 beyond Q3, box 6: within 3 boxes
    EXPECT_TRUE(b.outside[1].extreme);   // 91 beyond

    EXPECT_EQ(StatScreenX(0, 0, 10, 320), 0);
    EXPECT_EQ(StatScreenX(5, 0, 10, 320), 160);
    EXPECT_EQ(StatScreenX(9.99, 0, 10, 320), 319);
}

} // namespace
