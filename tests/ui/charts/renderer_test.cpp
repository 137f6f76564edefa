/*
 * Checks the numbers behind the drawn charts: axis ranges and formats, series values, colours,
 * labels and overlays. Most tests build or adjust a page, pass it to render and read the
 * ChartReport, so no pixels are compared. Drawing can write to the page, as with a computed count
 * axis or a corrected depth, so drawing the same page again may start from different values. A
 * ChartView is used where axis settings must carry over from one page to the next.
 */
#include "sample_pages.h"

#include "ui/charts/chart_renderer.h"
#include "ui/charts/chart_view.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The page is taken by non-const reference because drawing may store values in it, and several
// tests look at the page afterwards. The image itself is dropped.
ChartReport render(GraphPage &page, const ChartPreferences &prefs = ChartPreferences())
{
    ChartReport report;
    RenderPageImage(page, prefs, QSize(640, 480), &report);
    return report;
}

QVector<double> valuesOf(const SeriesReport &s)
{
    return s.values;
}

} // namespace

TEST(Renderer, LabelFormatsFromNbDecimals)
{
    GraphPage page = samplePage(5);
    // The digits set the decimals of the axes one by one: the middle 2 gives the left axis two
    // places, and the 1s give the bottom and right axes one.
    page.NbDecimals = 121;
    const ChartReport r = render(page);
    EXPECT_EQ(r.axis("bottom")->format, "0.0");
    EXPECT_EQ(r.axis("left")->format, "0.00");
    EXPECT_EQ(r.axis("right")->format, "0.0");
}

TEST(Renderer, AxesFromThePageOrKept)
{
    // Both pages go through the same view, because an axis that is kept is one left over from the
    // page shown before.
    ChartView view;
    view.resize(640, 480);

    // A fixed bottom axis, then an automatic one.
    GraphPage first = samplePage(12);
    first.GYmin = 0;
    first.GYmax = 50;
    first.GYgap = 10;
    const ChartReport a = view.showPage(first, ChartPreferences());
    EXPECT_EQ(a.axis("bottom")->min, 0);
    EXPECT_EQ(a.axis("bottom")->max, 7);
    EXPECT_EQ(a.axis("bottom")->step, 1);
    EXPECT_EQ(a.axis("left")->min, 0);
    EXPECT_EQ(a.axis("left")->max, 50);

    // Equal bounds: the bottom axis fits the data, the left axis stays as
    // the page before left it.
    GraphPage second = samplePage(12);
    // Equal bounds mean automatic even when they are not zero.
    second.GXmin = second.GXMax = 3;
    second.GYmin = second.GYmax = 0;
    const ChartReport b = view.showPage(second, ChartPreferences());
    EXPECT_LT(b.axis("bottom")->min, 1.0);
    EXPECT_GT(b.axis("bottom")->max, 5.0);
    // Staying below 6 shows that the range was fitted anew and is not the 0 to 7 of the first
    // page.
    EXPECT_LT(b.axis("bottom")->max, 6.0);
    EXPECT_EQ(b.axis("left")->min, 0);
    EXPECT_EQ(b.axis("left")->max, 50);
    EXPECT_EQ(b.axis("left")->step, 10);
}

TEST(Renderer, UnusableRangesAndStepsLeaveTheAxisAlone)
{
    GraphPage page = samplePage(12);
    // One NaN bound makes the whole left range unusable, so the 10 below is no help; the axis just
    // has to stay finite.
    page.GYmin = NAN;
    page.GYmax = 10;
    page.GXGap = -1;  // automatic ticks instead
    ChartReport r = render(page);
    EXPECT_TRUE(std::isfinite(r.axis("left")->min));
    EXPECT_EQ(r.axis("bottom")->max, 7);

    page.GXGap = 1e-9;  // would give millions of ticks
    // The bounds are reversed, and their difference overflows a double as well.
    page.GYmin = 1e308;
    page.GYmax = -1e308;
    // A step that cannot be used does not cost the axis its range: the bottom axis still ends at
    // 7.
    EXPECT_EQ(render(page).axis("bottom")->max, 7);
}

TEST(Renderer, DepthAboveOneHundredIsStoredAsOne)
{
    GraphPage page = samplePage(3);
    page.Depth3D = 150;
    page.setOptionBit(k3DBit, true);
    render(page);
    // The correction is made in the page itself, so the page is checked here and not the report.
    EXPECT_EQ(page.Depth3D, 1);
}

TEST(Renderer, GapsBreakLinesAndSystemMissingIsDrawn)
{
    GraphPage page = samplePage(18);
    // Row 4 holds 3.5E38.
    const ChartReport r = render(page);
    ASSERT_EQ(r.series.size(), 1u);
    const SeriesReport &line = r.series[0];
    // The gap keeps its place among the seven keys with NaN as its value, which breaks the line
    // there; pointCount leaves it out.
    ASSERT_EQ(line.keys.size(), 7);
    EXPECT_EQ(line.keys[3], 4);
    EXPECT_TRUE(std::isnan(line.values[3]));
    EXPECT_EQ(line.pointCount, 6);

    // The gap marker itself; the system-missing value is a value.
    GraphPage points = makePage(5);
    // Of these four rows just the second is a gap, so three points remain, and -1.66e308 comes
    // through unchanged.
    setData(points, {{1, 2}, {2, 3.402823466E38}, {3, -1.66e308}, {4, 1}});
    points.GnbY = 4;
    const ChartReport p = render(points);
    EXPECT_TRUE(std::isnan(p.series[0].values[1]));
    EXPECT_EQ(p.series[0].values[2], -1.66e308);
    EXPECT_EQ(p.series[0].pointCount, 3);
}

TEST(Renderer, ColourSchemes)
{
    GraphPage page = makePage(7);
    // 17 series of one category: series 17 takes colour 1 again.
    std::vector<double> values(17, 1.0);
    NewMatrix(page.Gdata, 17, 1, 1.0);
    // GNbX is the number of series and GnbY the number of categories, matching the 17 by 1 matrix.
    page.GNbX = 17;
    page.GnbY = 1;
    ChartPreferences prefs;
    ChartReport r = render(page, prefs);
    ASSERT_EQ(r.series.size(), 17u);
    EXPECT_EQ(r.series[0].color, prefs.serieColors[0]);
    EXPECT_EQ(r.series[1].color, prefs.serieColors[1]);
    // There are 16 colours, so index 16 wraps round to index 0.
    EXPECT_EQ(r.series[16].color, prefs.serieColors[0]);
    EXPECT_EQ(r.series[1].brushStyle, Qt::SolidPattern);

    // In this scheme the series are all black, so the hatching alone tells them apart.
    prefs.scheme = kSchemePatterns;
    r = render(page, prefs);
    for (const SeriesReport &s : r.series)
        EXPECT_EQ(s.color, QColor(Qt::black));
    EXPECT_EQ(r.series[0].brushStyle, Qt::FDiagPattern);
    EXPECT_EQ(r.series[1].brushStyle, Qt::HorPattern);

    // Scheme 2 joins the two: the colours of the first scheme with the hatching of the second.
    prefs.scheme = 2;
    r = render(page, prefs);
    EXPECT_EQ(r.series[1].color, prefs.serieColors[1]);
    EXPECT_EQ(r.series[1].brushStyle, Qt::HorPattern);

    // Bars of one series each get their colour, told apart by hatch in patterns.
    GraphPage bars = samplePage(3);
    prefs.scheme = kSchemePatterns;
    r = render(bars, prefs);
    // With a single series the colours are kept per bar in pointColors, here four times black.
    EXPECT_EQ(r.series[0].pointColors, QVector<QColor>(4, Qt::black));
}

TEST(Renderer, SeriesTitlesAndTexts)
{
    for (int kind : {5, 6, 12, 13, 14, 15}) {
        GraphPage page = samplePage(kind);
        const ChartReport r = render(page);
        ASSERT_FALSE(r.series.empty()) << kind;
        EXPECT_EQ(r.series[0].title, "False Negative") << kind;
        if (kind == 15) {
            ASSERT_EQ(r.series.size(), 2u);
            EXPECT_EQ(r.series[1].title, "False Positive");
            EXPECT_TRUE(r.legendVisible);
            EXPECT_EQ(r.legendItems, QStringList({"False Negative", "False Positive"}));
        }
    }

    // 100 % bars.
    GraphPage stacked = samplePage(7);
    // With Option1 at 3, values become shares of their category's total.
    stacked.Option1 = 3;
    ChartReport r = render(stacked);
    EXPECT_EQ(r.axis("left")->title, "Percentage");
    EXPECT_EQ(r.axis("left")->format, "0%");
    // Q1: 3 and 4 of 7 -> 42.9 % and 57.1 %.
    EXPECT_NEAR(r.series[0].values[0], 300.0 / 7, 1e-9);
    EXPECT_NEAR(r.series[1].values[0], 400.0 / 7, 1e-9);

    // Pareto: 40 25 20 10 5 of 100 gives 40, 65, 85, 95, 100 %.
    GraphPage pareto = samplePage(4);
    r = render(pareto);
    EXPECT_EQ(valuesOf(r.series[1]), QVector<double>({40, 65, 85, 95, 100}));
    EXPECT_EQ(r.series[1].labels, QStringList({"40.0%", "65.0%", "85.0%", "95.0%", "100.0%"}));
    // The percentages of the line are also placed as text overlays, one for each of its five
    // points.
    EXPECT_EQ(r.overlaysOf("label").size(), 5u);

    // Pie marks: 3 5 2 4 of 14, listed from the last row.
    GraphPage pie = samplePage(1);
    r = render(pie);
    // 4 of 14 is 28.6 %, 2 is 14.3 %, 5 is 35.7 % and 3 is 21.4 %.
    EXPECT_EQ(r.series[0].labels, QStringList({"West (28.6%)", "East (14.3%)", "South (35.7%)", "North (21.4%)"}));
    // With the legend on, the names move there and the marks keep just the percentages.
    pie.setOptionBit(kLegendBit, true);
    r = render(pie);
    EXPECT_EQ(r.series[0].labels, QStringList({"28.6%", "14.3%", "35.7%", "21.4%"}));
    // The legend turns the slices back into data order.
    EXPECT_EQ(r.legendItems, QStringList({"North", "South", "East", "West"}));
}

TEST(Renderer, HistogramIsClassifiedAtEveryDraw)
{
    GraphPage page = makePage(2);
    setColumn(page, {1, 2, 2, 3, 4, -0.5});
    page.GXmin = 0;
    page.GXMax = 4;
    page.GXGap = 1;
    // A GYmax other than 0 is taken as given, so no count axis is computed.
    page.GYmax = 10;
    ChartReport r = render(page);
    ASSERT_EQ(r.series.size(), 1u);
    EXPECT_EQ(r.series[0].keys, QVector<double>({0.5, 1.5, 2.5, 3.5}));
    // 4 is the high bound and -0.5 lies below the low one, so two of the six values are left out.
    EXPECT_EQ(r.series[0].values, QVector<double>({0, 1, 2, 1}));
    EXPECT_FALSE(r.countAxisComputed);

    // Five bars on 0..10.
    GraphPage wide = makePage(2);
    setColumn(wide, {0.5, 3, 9.9});
    wide.GXmin = 0;
    wide.GXMax = 10;
    // The width is 2, so 0.5 goes to class 1, 3 to class 2 and 9.9 to class 5. Five such classes
    // end exactly at 10, so the axis is not extended.
    wide.GXGap = (10 - 0) / 5.0;
    wide.GYmax = 5;
    r = render(wide);
    EXPECT_EQ(r.series[0].values, QVector<double>({1, 1, 0, 0, 1}));
    EXPECT_EQ(r.axis("bottom")->max, 10);
}

TEST(Renderer, HistogramCountAxisIsComputedOnceAndStored)
{
    GraphPage page = makePage(2);
    // The tallest bar has 37 cases. With 5 % headroom that is 38.85, which leads to an axis of ten
    // steps of 4.
    std::vector<double> values(37, 0.5);
    values.push_back(1.5);
    setColumn(page, values);
    page.GXmin = 0;
    page.GXMax = 2;
    page.GXGap = 1;
    page.GYmax = 0;
    ChartReport r = render(page);
    EXPECT_TRUE(r.countAxisComputed);
    EXPECT_EQ(page.GYmax, 40);
    EXPECT_EQ(page.GYgap, 4);
    EXPECT_EQ(r.axis("left")->max, 40);
    EXPECT_EQ(r.axis("left")->step, 4);

    // Later draws keep it.
    r = render(page);
    // GYmax now holds 40 instead of 0, so the second draw uses the stored axis.
    EXPECT_FALSE(r.countAxisComputed);
    EXPECT_EQ(page.GYmax, 40);
    EXPECT_EQ(r.axis("left")->max, 40);
}

TEST(Renderer, TwoGroupHistograms)
{
    for (int kind : {8, 21}) {
        GraphPage page = samplePage(kind);
        // Makes the draw compute the count axis, which it then stores in the page.
        page.GYmax = 0;
        const ChartReport r = render(page);
        ASSERT_EQ(r.series.size(), 2u) << kind;
        EXPECT_EQ(r.axisRectCount, 2);
        // Group 1 = rows 1..5, group 2 = rows 6..10 (by hand).
        EXPECT_EQ(r.series[0].values, QVector<double>({0, 2, 1, 2, 0})) << kind;
        EXPECT_EQ(r.series[1].values, QVector<double>({0, 0, 4, 0, 1})) << kind;
        EXPECT_EQ(r.series[0].axisRect, 0);
        EXPECT_EQ(r.series[1].axisRect, 1);
        // One count scale from both groups: round(1.1 x 4) + 1.
        EXPECT_EQ(page.GYmax, 5) << kind;
        // Kind 8 has upright bars and counts on the left axis; kind 21 has bars lying flat and
        // counts along the bottom.
        const QString countAxis = kind == 8 ? "left" : "bottom";
        EXPECT_EQ(r.axis(countAxis, 0)->max, 5) << kind;
        EXPECT_EQ(r.axis(countAxis, 1)->max, 5) << kind;
        // Each normal curve peaks at its own group's mean (independent groups).
        const auto curves = r.overlaysOf("normal");
        ASSERT_EQ(curves.size(), 2u) << kind;
        for (int g = 0; g < 2; ++g) {
            const QVector<QPointF> &pts = curves[std::size_t(g)]->points;
            // The highest point of a normal curve stands at its mean. The curve is sampled, so the
            // highest point is merely close to it, hence the tolerance of 0.08.
            const auto top = std::max_element(pts.begin(), pts.end(),
                                              [](const QPointF &a, const QPointF &b) { return a.y() < b.y(); });
            const double mean = g == 0 ? 2.34 : 2.82;
            EXPECT_NEAR(top->x(), mean, 0.08) << kind << " group " << g + 1;
            EXPECT_EQ(curves[std::size_t(g)]->axisRect, g);
        }
        EXPECT_EQ(r.overlaysOf("boundary").size(), 1u);
    }
    // Kind 21: classes down the left axis from the top, group 2 growing to the left.
    GraphPage page = samplePage(21);
    const ChartReport r = render(page);
    EXPECT_TRUE(r.axis("left", 0)->reversed);
    EXPECT_TRUE(r.axis("left", 1)->reversed);
    // Reversing the bottom axis of the second group alone makes the bars of the two groups grow in
    // opposite directions.
    EXPECT_TRUE(r.axis("bottom", 1)->reversed);
    EXPECT_FALSE(r.axis("bottom", 0)->reversed);
    EXPECT_EQ(r.series[0].type, "hbars");
}

TEST(Renderer, TwoGroupHistogramOfPairedLayoutKeepsItsRows)
{
    GraphPage page = samplePage(8);
    // The sample page has independent groups, as the test before shows; 0 switches to the paired
    // layout, in which the curves swap their statistics rows.
    page.Option3 = 0;
    const ChartReport r = render(page);
    const auto curves = r.overlaysOf("normal");
    ASSERT_EQ(curves.size(), 2u);
    // Group 1's curve from row 2 (mean 2.82), group 2's from row 1 (2.34).
    const auto peak = [](const QVector<QPointF> &pts) {
        return std::max_element(pts.begin(), pts.end(), [](const QPointF &a, const QPointF &b) { return a.y() < b.y(); })->x();
    };
    EXPECT_NEAR(peak(curves[0]->points), 2.82, 0.08);
    EXPECT_NEAR(peak(curves[1]->points), 2.34, 0.08);
}

TEST(Renderer, TwoGroupRowsFromTheCaseCounts)
{
    GraphPage page = makePage(8);
    setColumn(page, {0.5, 0.5, 0.5, 1.5, 1.5});
    // The case counts 3 and 2 give rows 1 to 3 to group 1 and rows 4 and 5 to group 2. Group 1
    // thus has its three cases in the first class, and group 2 its two in the second.
    setStat(page, {{0, 0, 3}, {0, 0, 2}});
    page.GXmin = 0;
    page.GXMax = 2;
    page.GXGap = 1;
    const ChartReport r = render(page);
    EXPECT_EQ(r.series[0].values, QVector<double>({3, 0}));
    EXPECT_EQ(r.series[1].values, QVector<double>({0, 2}));
}

TEST(Renderer, OverlaysOfTheKinds)
{
    // Control lines at the mean and the mean +- the distance.
    GraphPage series = samplePage(18);
    ChartReport r = render(series);
    // The result holds pointers to overlays of the report, so it is used up before r is assigned
    // again.
    const auto control = r.overlaysOf("control");
    // Three lines and three texts share this type; the loop separates them by whether the text is
    // empty.
    ASSERT_EQ(control.size(), 6u);
    QStringList texts;
    std::vector<double> lines;
    for (const OverlayReport *o : control) {
        if (o->text.isEmpty())
            lines.push_back(o->points[0].y());
        else
            texts.push_back(o->text + "=" + QString::number(o->points[0].y()));
    }
    // The distance is 3, so the limits are 10 - 3 = 7 and 10 + 3 = 13.
    EXPECT_EQ(lines, (std::vector<double>{10, 7, 13}));
    EXPECT_EQ(texts, QStringList({"Mean=10", "LCL=7", "UCL=13"}));
    EXPECT_EQ(r.overlaysOf("smooth").size(), 1u);

    // Kind 12, type 1: y = 1 + 2x + 3x^2.
    GraphPage scatter = samplePage(12);
    // The first three values are the coefficients and the last is the curve type. At x = 2 the
    // curve gives 1 + 4 + 12 = 17.
    setStat(scatter, {{1, 2, 3, 0, 0, 0, 1}});
    r = render(scatter);
    const auto curve = r.overlaysOf("curve");
    ASSERT_EQ(curve.size(), 1u);
    // 100 equal steps make 101 points, running from one end of the bottom axis to the other.
    ASSERT_EQ(curve[0]->points.size(), 101);
    for (const QPointF &p : curve[0]->points)
        EXPECT_NEAR(p.y(), 1 + 2 * p.x() + 3 * p.x() * p.x(), 1e-9);
    EXPECT_EQ(curve[0]->points.front().x(), r.axis("bottom")->min);
    EXPECT_EQ(curve[0]->points.back().x(), r.axis("bottom")->max);
    // Option2 at 1 suppresses the curve although its statistics are still there.
    scatter.Option2 = 1;
    EXPECT_TRUE(render(scatter).overlaysOf("curve").empty());

    // Error bars: kind 9 with Option1 0 upper only, kind 10 always both.
    GraphPage bars = samplePage(9);
    bars.Option1 = 0;
    // Three bars with one error bar each; with both directions on there are six.
    EXPECT_EQ(render(bars).overlaysOf("errorbar").size(), 3u);
    bars.Option1 = 1;
    EXPECT_EQ(render(bars).overlaysOf("errorbar").size(), 6u);
    GraphPage points = samplePage(10);
    points.Option1 = 0;
    r = render(points);
    // Option1 is 0 here too, yet the three points get six error bars.
    EXPECT_EQ(r.overlaysOf("errorbar").size(), 6u);
    EXPECT_EQ(r.overlaysOf("means").size(), 1u);

    // render needs a page it may change, and a temporary cannot bind to its reference.
    // Dereferencing the unique_ptr gives it one that lives to the end of the statement.
    EXPECT_EQ(render(*std::make_unique<GraphPage>(samplePage(6))).overlaysOf("diagonal").size(), 1u);
    EXPECT_EQ(render(*std::make_unique<GraphPage>(samplePage(11))).overlaysOf("zero").size(), 1u);
    EXPECT_EQ(render(*std::make_unique<GraphPage>(samplePage(13))).overlaysOf("zero").size(), 1u);
}

TEST(Renderer, PhaseTrendLines)
{
    // Phases 1 1 1 2 2 with values 2 4 6 1 1.
    struct Case
    {
        int trend;
        QPointF a1, a2, b1, b2;
    };
    // In the first phase the values rise by 2 a row, so least squares runs from 2 to 6, while the
    // mean is flat at 12 / 3 = 4. For the medians the slope is (6 - 3) / (3 - 1.5) = 2, which
    // gives 3 - 0.5 x 2 = 2 at row 1.
    const Case cases[] = {
        {3, {1, 2}, {3, 6}, {4, 1}, {5, 1}},  // least squares (by hand)
        {1, {1, 4}, {3, 4}, {4, 1}, {5, 1}},  // means
        {2, {1, 2}, {3, 6}, {4, 1}, {5, 1}},  // medians 3 at 1.5 and 6 at 3
    };
    for (const Case &c : cases) {
        GraphPage page = samplePage(19);
        page.Option2 = std::uint8_t(c.trend);
        const ChartReport r = render(page);
        const auto trends = r.overlaysOf("trend");
        ASSERT_EQ(trends.size(), 2u) << c.trend;
        EXPECT_NEAR(trends[0]->points[0].x(), c.a1.x(), 1e-9);
        EXPECT_NEAR(trends[0]->points[0].y(), c.a1.y(), 1e-9) << c.trend;
        EXPECT_NEAR(trends[0]->points[1].y(), c.a2.y(), 1e-9) << c.trend;
        EXPECT_EQ(trends[1]->points[0], c.b1);
        EXPECT_EQ(trends[1]->points[1], c.b2);
        const auto separators = r.overlaysOf("separator");
        ASSERT_EQ(separators.size(), 1u);
        // The separator stands halfway between row 3, the last of phase 1, and row 4.
        EXPECT_EQ(separators[0]->points[0].x(), 3.5);
    }

    // The last row starts a phase: the phase before ends the row before it,
    // and a phase of one row has no line.
    GraphPage page = makePage(19);
    // The first column is the phase and the second the value. Phase 1 has the mean (2 + 4) / 2 = 3
    // over rows 1 and 2; phase 2 consists of row 3 alone.
    setData(page, {{1, 2}, {1, 4}, {2, 9}});
    page.GnbY = 3;
    page.Option2 = 1;
    const ChartReport r = render(page);
    const auto trends = r.overlaysOf("trend");
    ASSERT_EQ(trends.size(), 1u);
    EXPECT_EQ(trends[0]->points[1], QPointF(2, 3));
}

TEST(Renderer, BadPagesDrawWhatTheyCan)
{
    std::vector<GraphPage> pages;
    // The range goes past 23, the last kind with a sample page, so unknown kinds are drawn too.
    for (int kind = 0; kind <= 30; ++kind) {
        // No data, no statistics, no labels.
        GraphPage empty;
        empty.GraphType = std::uint8_t(kind);
        empty.GnbY = 5;
        empty.GNbX = 3;
        empty.DataNbY = 10;
        pages.push_back(std::move(empty));

        // Short labels, counts beyond the matrix, extreme values.
        GraphPage odd = makePage(kind);
        odd.GLabels = {"only one"};
        // The matrix is 3 by 3 while the counts below claim 50 rows and 9 columns, so drawing has
        // to go by the real size.
        setData(odd, {{NAN, INFINITY, -INFINITY}, {1e308, -1e308, 3.5e38}, {-1.66e308, 0, 1}});
        odd.GnbY = 50;
        odd.GNbX = 9;
        odd.DataNbY = 40;
        // Each bound is finite, but the distance between them overflows to infinity.
        odd.GXmin = -1e308;
        odd.GXMax = 1e308;
        odd.GXGap = 1;
        odd.GYmin = NAN;
        odd.GYmax = 3;
        odd.NbDecimals = -7;
        odd.ToolPos = 99;
        odd.GrOptions = 0xFFFF;
        odd.Depth3D = 255;
        setStat(odd, {{NAN}});
        pages.push_back(std::move(odd));
    }
    // Histograms that cannot be classified.
    for (int kind : {2, 8, 21}) {
        // The last width would cut 0 to 10 into 100 million classes, more than are accepted.
        const double widths[] = {0, -1, NAN, 1e-7};
        for (double w : widths) {
            GraphPage h = makePage(kind);
            setColumn(h, {1, 2, 3});
            h.GXmin = 0;
            h.GXMax = 10;
            h.GXGap = w;
            pages.push_back(std::move(h));
        }
        GraphPage nanRange = makePage(kind);
        setColumn(nanRange, {3.5e38, 3.5e38});
        nanRange.GXmin = NAN;
        nanRange.GXMax = 5;
        nanRange.GXGap = 1;
        pages.push_back(std::move(nanRange));
    }
    // Two pages for each of 31 kinds and five for each of three histogram kinds make 77.
    for (GraphPage &page : pages) {
        ChartReport r;
        const QImage image = RenderPageImage(page, ChartPreferences(), QSize(320, 240), &r);
        // An image must come back, whatever it shows. The kind is cast to int so that it prints as
        // a number, not as a character.
        EXPECT_FALSE(image.isNull()) << int(page.GraphType);
    }
    // An unusable class width stores no count axis.
    GraphPage h = makePage(2);
    setColumn(h, {1, 2});
    h.GXMax = 10;
    const ChartReport r = render(h);
    EXPECT_FALSE(r.countAxisComputed);
    // GYmax stays 0, so a later draw with a usable width can still compute the axis.
    EXPECT_EQ(h.GYmax, 0);
    // Leaving the series out and reporting it without values are both accepted.
    EXPECT_TRUE(r.series.empty() || r.series[0].values.isEmpty());
}
