/*
 * Checks how histogram values are sorted into classes and counted, how the count axis is chosen
 * and how the normal curve is computed. SetupClasses turns low, high and width into classes that
 * may be used when valid is set; CountClasses then tallies a range of page rows with them. For
 * pages with two groups, GroupsOf splits the one data column by the case counts in the statistics,
 * and GroupCurveStats picks the statistics row for a group's curve. Rows and classes are numbered
 * from 1.
 */
#include "page_builders.h"

#include "ui/charts/histogram.h"

#include <boost/math/distributions/normal.hpp>
#include <gtest/gtest.h>

#include <cmath>

TEST(Histogram, ClassesCoverLowToHighWithTheirLowerBound)
{
    const HistogramClasses c = SetupClasses(0, 4, 1);
    ASSERT_TRUE(c.valid);
    EXPECT_EQ(c.count, 4);
    struct Case
    {
        double value;
        std::int64_t cls;
    };
    // A class holds its lower bound but not its upper one: 0.999 is in class 1, 1 is in class 2,
    // and 4, the high bound, is in none. Class 0 means outside, which also covers NaN, infinities
    // and huge values.
    const Case cases[] = {
        {0, 1},    {0.999, 1}, {1, 2},   {2, 3},      {3.999, 4},   {4, 0},          {-0.5, 0},
        {-1e-9, 0}, {NAN, 0},  {INFINITY, 0}, {-INFINITY, 0}, {3.5e38, 0}, {-1.66e308, 0}, {1e308, 0},
    };
    for (const Case &k : cases)
        EXPECT_EQ(c.classOf(k.value), k.cls) << k.value;
    // The middle lies half a width above the lower bound: 0 + 0.5 for class 1 and 3 + 0.5 for
    // class 4.
    EXPECT_DOUBLE_EQ(c.middle(1), 0.5);
    EXPECT_DOUBLE_EQ(c.middle(4), 3.5);

    GraphPage p = makePage(2);
    setColumn(p, {1, 2, 2, 3, 4, -0.5});
    // 1 falls in class 2, both 2s in class 3 and 3 in class 4, while 4 and -0.5 are outside, so
    // four of the six rows are counted.
    EXPECT_EQ(CountClasses(c, p, 1, 6), (std::vector<std::int64_t>{0, 1, 2, 1}));
    // Rows beyond the data are not read.
    EXPECT_EQ(CountClasses(c, p, -3, 100), (std::vector<std::int64_t>{0, 1, 2, 1}));
    // Both row numbers are inclusive: rows 2 and 3 hold the two 2s.
    EXPECT_EQ(CountClasses(c, p, 2, 3), (std::vector<std::int64_t>{0, 0, 2, 0}));
}

TEST(Histogram, TheLastClassReachesTheHighBound)
{
    // 10 / 3 is not whole, so a fourth class is added and the high bound moves up to 0 + 4 x 3 =
    // 12.
    const HistogramClasses c = SetupClasses(0, 10, 3);
    ASSERT_TRUE(c.valid);
    EXPECT_EQ(c.count, 4);
    EXPECT_EQ(c.high, 12.0f);
    // Five bars over 0..10 are two wide.
    EXPECT_EQ(SetupClasses(0, 10, (10 - 0) / 5.0).count, 5);
}

TEST(Histogram, UnusableClassesDrawNothing)
{
    struct Case
    {
        double low, high, width;
    };
    // Besides bad widths, empty or reversed ranges and bounds that are not finite, this covers
    // ranges that are too finely divided (ten million classes is too many) and one whose length
    // overflows a double.
    const Case cases[] = {
        {0, 10, 0},   {0, 10, -1},       {0, 10, NAN},  {5, 5, 1},   {10, 0, 1},
        {NAN, 10, 1}, {0, INFINITY, 1},  {0, 1e7, 1},   {0, 1, 1e-9}, {-1e308, 1e308, 1},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(SetupClasses(c.low, c.high, c.width).valid) << c.low << " " << c.high << " " << c.width;
    // A million classes still count.
    const HistogramClasses many = SetupClasses(0, 1e6, 1);
    EXPECT_TRUE(many.valid);
    EXPECT_EQ(many.count, 1000000);
    GraphPage p = makePage(2);
    setColumn(p, {1, 2});
    // Unusable classes give an empty vector, not a row of zero counts.
    EXPECT_TRUE(CountClasses(SetupClasses(0, 10, 0), p, 1, 2).empty());
}

TEST(Histogram, CountAxes)
{
    // 37 x 1.05 = 38.85, widened to ten steps of 4 (by hand).
    const CountAxis axis = SingleHistogramCountAxis(37);
    EXPECT_DOUBLE_EQ(axis.max, 40);
    EXPECT_DOUBLE_EQ(axis.step, 4);
    // round(1.1 c) + 1: 4.4 -> 5, 2.2 -> 3, 5.5 -> 7 (6 + 1), 0 -> 1.
    EXPECT_EQ(DualHistogramCountMax(4), 5);
    EXPECT_EQ(DualHistogramCountMax(2), 3);
    EXPECT_EQ(DualHistogramCountMax(5), 7);
    // Without cases the maximum is still 1, so the axis keeps a length.
    EXPECT_EQ(DualHistogramCountMax(0), 1);
}

TEST(Histogram, GroupsOfATwoGroupPage)
{
    GraphPage p = makePage(8);
    setColumn(p, {1, 2, 3, 4, 5});
    // The third column holds the case counts: 3 rows for group 1, then the next 2 for group 2.
    setStat(p, {{0, 0, 3}, {0, 0, 2}});
    HistogramGroups g = GroupsOf(p);
    EXPECT_EQ(g.first1, 1);
    EXPECT_EQ(g.last1, 3);
    EXPECT_EQ(g.first2, 4);
    EXPECT_EQ(g.last2, 5);

    // 4.9 is cut to 4 cases, and 40 is limited to the one row that is left.
    setStat(p, {{0, 0, 4.9}, {0, 0, 40}});
    g = GroupsOf(p);
    EXPECT_EQ(g.last1, 4);
    EXPECT_EQ(g.last2, 5);

    // Negative and NaN counts are taken as 0. An empty group has its last row one below its first,
    // so a loop from first to last does nothing.
    setStat(p, {{0, 0, -2}, {0, 0, NAN}});
    g = GroupsOf(p);
    EXPECT_EQ(g.last1, 0);
    EXPECT_EQ(g.first2, 1);
    EXPECT_EQ(g.last2, 0);

    p.GStat.reset();
    g = GroupsOf(p);
    EXPECT_EQ(g.last1, 0);
    EXPECT_EQ(g.last2, 0);
}

TEST(Histogram, NormalCurveIsTheExpectedCountOfOneClass)
{
    NormalCurveStats s;
    s.n = 1000;
    s.mean = 0;
    s.variance = 1;
    s.valid = true;
    // Ten classes on -5..5: width 1, the curve from -6 to 6 in steps of 0.12.
    const QVector<QPointF> points = NormalCurvePoints(s, -5, 5, 1);
    ASSERT_EQ(points.size(), 101);
    const boost::math::normal normal(0, 1);
    const double m = 0.12;
    double highest = 0;
    for (int i = 0; i < points.size(); ++i) {
        const double x = -6 + i * m;
        EXPECT_NEAR(points[i].x(), x, 1e-12);
        // The curve is the change of the distribution function over the step to the left of x, not
        // the density at x. That is why the peak is 397.98 rather than the 398.94 of the density
        // at 0.
        const double expected = 1000 * 1.0 * (boost::math::cdf(normal, x) - boost::math::cdf(normal, x - m)) / m;
        // The program's normal tail is an approximation good to about 1e-7.
        EXPECT_NEAR(points[i].y(), expected, 1e-3) << x;
        highest = std::max(highest, points[i].y());
    }
    // At x = 0: 1000 (0.5 - Phi(-0.12)) / 0.12 = 397.98 (Boost.Math).
    EXPECT_NEAR(highest, 398.0, 0.05);

    s.variance = 0;
    // Point 50 is x = 0. Zero variance gives a flat curve at 0, while invalid statistics give no
    // points at all.
    EXPECT_EQ(NormalCurvePoints(s, -5, 5, 1)[50].y(), 0);
    s.valid = false;
    EXPECT_TRUE(NormalCurvePoints(s, -5, 5, 1).isEmpty());
}

TEST(Histogram, CurveStatisticsOfTheGroups)
{
    GraphPage p = makePage(8);
    // The columns are mean, variance and number of cases.
    setStat(p, {{1.5, 0.25, 10}, {2.5, 0.5, 20}});
    // Paired layout: group 1 from row 2, group 2 from row 1.
    EXPECT_EQ(GroupCurveStats(p, 1).mean, 2.5);
    EXPECT_EQ(GroupCurveStats(p, 2).mean, 1.5);
    // Independent groups: each its own row.
    p.Option3 = 1;
    EXPECT_EQ(GroupCurveStats(p, 1).mean, 1.5);
    EXPECT_EQ(GroupCurveStats(p, 1).variance, 0.25);
    EXPECT_EQ(GroupCurveStats(p, 2).n, 20);
    EXPECT_TRUE(GroupCurveStats(p, 2).valid);

    setStat(p, {{1.5, -1, 10}});
    EXPECT_FALSE(GroupCurveStats(p, 1).valid);  // negative variance
    EXPECT_FALSE(GroupCurveStats(p, 2).valid);  // no row 2
    EXPECT_FALSE(SingleCurveStats(makePage(2)).valid);
}
