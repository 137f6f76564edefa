// The fill and store rules of the chart window's dialogs. Expected values are
// worked out by hand from the rules each test names.
#include "chart_test_support.h"

#include "chartbook/chart_dialog_rules.h"

namespace {

// Builds a page outside any book, as the fill and store functions need only the page itself. The
// four labels stand for left axis, right axis, title and bottom axis, in that order.
GraphPage pageOfKind(int kind)
{
    GraphPage p;
    p.GraphType = std::uint8_t(kind);
    p.GLabels = {QStringLiteral("L"), QStringLiteral("R"), QStringLiteral("Title"), QStringLiteral("B")};
    return p;
}

// Titles the pages P1 to Pn, so a test can follow each one through a move. All have the same kind.
void addPages(ChartBook &book, int n)
{
    for (int i = 1; i <= n; ++i) {
        book.TempGPage = pageOfKind(3);
        book.TempGPage.GLabels[2] = QStringLiteral("P%1").arg(i);
        book.AddGpage();
    }
}

// Sets only the ranges of the bottom and left axes; steps, formats, grids and the rest keep the
// defaults of ChartViewState.
ChartViewState stateOf(double xMin, double xMax, double yMin, double yMax)
{
    ChartViewState s;
    s.bottom.min = xMin;
    s.bottom.max = xMax;
    s.left.min = yMin;
    s.left.max = yMax;
    return s;
}

} // namespace

// ---- Specific options ----------------------------------------------------------------------

TEST(SpecificOptions, ShownControlsByKind)
{
    struct Case
    {
        int kind;
        bool label1, spin, combo1, combo2;
        std::array<bool, 4> checks;
    };
    // Kinds 3 and 22, and likewise 8 and 21, are two directions of one chart and show the same
    // controls. Kind 18 has its third check box off here because the page has no second data
    // column. Kind 5 has no options of its own, and an unknown kind such as 200 gets none either.
    const Case cases[] = {
        {1, true, true, false, false, {false, false, false, false}},
        {2, true, true, false, false, {false, true, false, false}},
        {3, false, false, false, false, {true, false, false, false}},
        {22, false, false, false, false, {true, false, false, false}},
        {7, true, false, true, true, {false, false, false, false}},
        {8, true, true, false, false, {false, true, true, false}},
        {21, true, true, false, false, {false, true, true, false}},
        {9, false, false, false, false, {true, true, true, false}},
        {12, false, false, false, false, {true, true, false, false}},
        {18, false, false, false, false, {true, true, false, false}},
        {19, true, false, true, false, {false, true, true, true}},
        {20, false, false, false, false, {true, false, false, false}},
        {5, false, false, false, false, {false, false, false, false}},
        {200, false, false, false, false, {false, false, false, false}},
    };
    for (const Case &c : cases) {
        const SpecificControls s = FillSpecific(pageOfKind(c.kind));
        EXPECT_EQ(s.label1.shown, c.label1) << c.kind;
        EXPECT_EQ(s.spinShown, c.spin) << c.kind;
        EXPECT_EQ(s.combo1.shown, c.combo1) << c.kind;
        EXPECT_EQ(s.combo2.shown, c.combo2) << c.kind;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(s.check[std::size_t(i)].shown, c.checks[std::size_t(i)]) << c.kind << " check " << i;
    }
    EXPECT_EQ(FillSpecific(pageOfKind(19)).combo1.items,
              QStringList({"None", "Mean", "Median-split slope", "Regression slope"}));
    EXPECT_EQ(FillSpecific(pageOfKind(8)).check[1].caption, "Horizontal bars");
    EXPECT_EQ(FillSpecific(pageOfKind(20)).check[0].caption, "Seasonally adjust");
}

TEST(SpecificOptions, HistogramBarsAndTheirWidth)
{
    GraphPage p = pageOfKind(2);
    p.GXmin = 0;
    p.GXMax = 10;
    p.GnbY = 8;
    SpecificControls c = FillSpecific(p);
    EXPECT_EQ(c.spinValue, 8);
    EXPECT_EQ(c.spinMin, 1);
    c.spinValue = 5;
    c.check[1].checked = true;
    // Storing a new number of bars also works out their width again from the range, so the two
    // stay in step.
    ApplySpecific(p, c);
    EXPECT_EQ(p.GnbY, 5);
    EXPECT_DOUBLE_EQ(p.GXGap, 2.0);  // (10 - 0) / 5
    EXPECT_EQ(p.Option2, 1);
    // No bars would divide the range by zero: one bar at least.
    c.spinValue = 0;
    ApplySpecific(p, c);
    EXPECT_EQ(p.GnbY, 1);
    EXPECT_DOUBLE_EQ(p.GXGap, 10.0);
}

TEST(SpecificOptions, StoredByKind)
{
    // Kind 7: Overlap in 2D.
    GraphPage p7 = pageOfKind(7);
    SpecificControls c = FillSpecific(p7);
    // The index of the first combo goes to Option1 and that of the second to Option2.
    c.combo1.index = 1;
    c.combo2.index = 0;
    ApplySpecific(p7, c);
    EXPECT_EQ(p7.Option1, 1);
    EXPECT_EQ(p7.Option2, 0);
    // Overlap turns the 3-D flag on even with the second combo at 0; the flag is off on a new
    // page.
    EXPECT_TRUE(p7.optionBit(k3DBit));
    // Stacked in 3D.
    c.combo1.index = 2;
    c.combo2.index = 1;
    ApplySpecific(p7, c);
    EXPECT_EQ(p7.Option1, 2);
    EXPECT_EQ(p7.Option2, 1);

    // Kind 8 to horizontal: kind 21, the count axis computed again.
    GraphPage p8 = pageOfKind(8);
    // Count maxima are held 0.01 above the round number, here for 12.
    p8.GYmax = 12.01;
    p8.GXMax = 6;
    p8.GnbY = 3;
    c = FillSpecific(p8);
    c.check[1].checked = true;
    ApplySpecific(p8, c);
    EXPECT_EQ(p8.GraphType, 21);
    EXPECT_EQ(p8.Option1, 1);
    // 0 makes the count maximum be worked out afresh, as the old one belonged to the other
    // direction. The width below is 6 / 3 = 2.
    EXPECT_EQ(p8.GYmax, 0);
    EXPECT_DOUBLE_EQ(p8.GXGap, 2.0);
    // Unchanged orientation keeps the count axis.
    p8.GYmax = 7.01;
    // Storing controls just as they were filled must not change the page, so kind 21 and its
    // maximum both stay.
    ApplySpecific(p8, FillSpecific(p8));
    EXPECT_EQ(p8.GraphType, 21);
    EXPECT_DOUBLE_EQ(p8.GYmax, 7.01);

    // Kind 10 created with GType 4: linking the means gives GType 1, which stays.
    GraphPage p10 = pageOfKind(10);
    p10.GType = 4;
    c = FillSpecific(p10);
    EXPECT_FALSE(c.check[0].checked);
    c.check[2].checked = true;
    ApplySpecific(p10, c);
    EXPECT_EQ(p10.GType, 1);
    EXPECT_EQ(p10.Option2, 1);
    c.check[2].checked = false;
    ApplySpecific(p10, c);
    EXPECT_EQ(p10.GType, 1);
    // Display bars: kind 9, GType 2; upper bar only clears Option1.
    c.check[0].checked = true;
    c.check[1].checked = true;
    ApplySpecific(p10, c);
    EXPECT_EQ(p10.GraphType, 9);
    EXPECT_EQ(p10.GType, 2);
    EXPECT_EQ(p10.Option1, 0);

    // Kinds 3 and 22.
    GraphPage p3 = pageOfKind(3);
    c = FillSpecific(p3);
    // This box is not kept in an option field: ticking it changes the kind itself, from 3 to 22.
    c.check[0].checked = true;
    ApplySpecific(p3, c);
    EXPECT_EQ(p3.GraphType, 22);

    // Kind 12: the regression line is Option2 0.
    GraphPage p12 = pageOfKind(12);
    // The option is stored the other way round: 1 means no line, so the box starts unticked, and
    // ticking it stores 0.
    p12.Option2 = 1;
    c = FillSpecific(p12);
    EXPECT_FALSE(c.check[1].checked);
    c.check[0].checked = true;
    c.check[1].checked = true;
    ApplySpecific(p12, c);
    EXPECT_EQ(p12.Option1, 1);
    EXPECT_EQ(p12.Option2, 0);

    // Kind 18: sigma zones 2 + control bars 1; the smoothed line only with two columns.
    GraphPage p18 = pageOfKind(18);
    p18.DataNbX = 1;
    // Has to survive the store below: with one column the third box is not shown, so its state
    // must not overwrite the page's value.
    p18.Option2 = 1;
    c = FillSpecific(p18);
    EXPECT_FALSE(c.check[2].shown);
    c.check[0].checked = true;
    c.check[1].checked = true;
    ApplySpecific(p18, c);
    EXPECT_EQ(p18.Option1, 3);
    EXPECT_EQ(p18.Option2, 1);
    p18.DataNbX = 2;
    c = FillSpecific(p18);
    c.check[2].checked = false;
    // With two columns the box is shown, and now its unticked state is stored as 0.
    ApplySpecific(p18, c);
    EXPECT_EQ(p18.Option2, 0);

    // Kind 19.
    GraphPage p19 = pageOfKind(19);
    c = FillSpecific(p19);
    // The index is stored as it is; 3 is "Regression slope", the last item of the list.
    c.combo1.index = 3;
    c.check[1].checked = true;
    c.check[3].checked = true;
    ApplySpecific(p19, c);
    EXPECT_EQ(p19.Option2, 3);
    EXPECT_EQ(p19.Option3, 1);
    EXPECT_EQ(p19.Option1, 2);

    // Kind 20 and kind 1.
    GraphPage p20 = pageOfKind(20);
    c = FillSpecific(p20);
    c.check[0].checked = true;
    ApplySpecific(p20, c);
    EXPECT_EQ(p20.Option2, 1);
    GraphPage p1 = pageOfKind(1);
    p1.Option1 = 200;  // out of range: the spin shows its nearest value
    c = FillSpecific(p1);
    EXPECT_EQ(c.spinValue, 3);
    // Nothing was changed in the controls, yet the page now gets the limited value 3 in place of
    // 200.
    ApplySpecific(p1, c);
    EXPECT_EQ(p1.Option1, 3);
}

// ---- Legend and data labels -------------------------------------------------------------------

TEST(LegendDialog, PagesAndXValueByKind)
{
    // The expected kinds are written out here rather than taken from the rules, and the loop also
    // covers kind 0. Only kind 1 has no page for data labels.
    for (int kind = 0; kind <= 23; ++kind) {
        const LegendPages p = LegendPagesOf(kind);
        const bool legend = kind == 1 || kind == 3 || kind == 4 || kind == 7 || kind == 15 || kind == 22;
        const bool xValue = kind == 6 || (kind >= 12 && kind <= 15) || (kind >= 18 && kind <= 20);
        EXPECT_EQ(p.legend, legend) << kind;
        EXPECT_EQ(p.dataLabels, kind != 1) << kind;
        EXPECT_EQ(p.xValue, xValue) << kind;
    }
    // The eight styles take the indexes 0 to 7, and "X value" is added last, at index 8, for the
    // kinds that offer it.
    EXPECT_EQ(LabelTypeItems(false).size(), 8);
    EXPECT_EQ(LabelTypeItems(true).last(), "X value");
}

TEST(LegendDialog, TopPositionFormatsAndStoring)
{
    // The arguments are the old location, the new one and the current top position. Going from a
    // side to top or bottom gives 0, and the way back gives 20, whether the position was 0 or 5. A
    // change from side to side, or between top and bottom, keeps the position.
    EXPECT_EQ(TopPosAfterLocation(kLegendRight, kLegendTop, 35), 0);
    EXPECT_EQ(TopPosAfterLocation(kLegendLeft, kLegendBottom, 35), 0);
    EXPECT_EQ(TopPosAfterLocation(kLegendTop, kLegendLeft, 0), 20);
    EXPECT_EQ(TopPosAfterLocation(kLegendBottom, kLegendRight, 5), 20);
    EXPECT_EQ(TopPosAfterLocation(kLegendLeft, kLegendRight, 35), 35);
    EXPECT_EQ(TopPosAfterLocation(kLegendTop, kLegendBottom, 7), 7);

    EXPECT_EQ(LabelValueFormat(2), "0.00");
    EXPECT_EQ(LabelPercentFormat(2), "0.00%");
    // Without decimals the point is left out too.
    EXPECT_EQ(LabelValueFormat(0), "0");
    EXPECT_EQ(LabelPercentFormat(0), "0%");

    GraphPage p = pageOfKind(3);
    p.ShowDataPoint = 255;
    // Filled from the page first, so the fields not set below hold the page's own values when they
    // are stored.
    LegendChoice c = FillLegend(p);
    EXPECT_EQ(c.labelType, -1);  // the default style has no item
    c.show = true;
    c.location = kLegendTop;
    c.topPos = 0;
    c.inverted = true;
    c.nbDec = 2;
    ApplyLegend(p, c);
    EXPECT_EQ(p.ShowDataPoint, 255);  // no choice keeps the page's value
    EXPECT_EQ(p.ToolPos, 2);
    EXPECT_EQ(p.MarksNbDec, 2);
    EXPECT_TRUE(p.optionBit(kLegendBit));
    EXPECT_TRUE(p.optionBit(kLegendInvertedBit));
    c.labelType = 3;
    ApplyLegend(p, c);
    // An item that is chosen is stored by its index.
    EXPECT_EQ(p.ShowDataPoint, 3);
    // X value (8) has no item on a bar page.
    p.ShowDataPoint = 8;
    EXPECT_EQ(FillLegend(p).labelType, -1);
    p.GraphType = 18;
    // Kind 18 offers "X value", so the same stored 8 now finds its item.
    EXPECT_EQ(FillLegend(p).labelType, 8);
}

TEST(DataLabels, Toggle)
{
    GraphPage p = pageOfKind(3);
    // Any style that is on goes to 0, and 0 goes to 255, the default style. Switching 3 off and on
    // again therefore gives 255: the earlier choice is not remembered.
    const std::pair<int, int> steps[] = {{3, 0}, {0, 255}, {255, 0}, {1, 0}};
    for (const auto &[from, to] : steps) {
        p.ShowDataPoint = std::uint8_t(from);
        ToggleDataLabels(p);
        EXPECT_EQ(p.ShowDataPoint, to) << from;
    }
}

// ---- Axes ---------------------------------------------------------------------------------------

TEST(AxisDialog, PagesByKind)
{
    for (int kind = 0; kind <= 23; ++kind) {
        const AxisPages p = AxisPagesOf(kind);
        // These kinds have both pages. Kind 22 has only the bottom one, and the remaining kinds
        // only the left.
        const bool both = kind == 2 || kind == 5 || kind == 6 || kind == 8 || kind == 12 || kind == 13
                          || kind == 18 || kind == 20 || kind == 21;
        EXPECT_EQ(p.bottom, both || kind == 22) << kind;
        EXPECT_EQ(p.left, kind != 22) << kind;
        // A page that is not offered must not be the one the dialog opens on.
        if (!p.bottom) {
            EXPECT_FALSE(p.bottomCurrent) << kind;
        }
    }
    // A pie shows only the left axis.
    EXPECT_FALSE(AxisPagesOf(1).bottom);
    EXPECT_EQ(GridStyleItems().size(), 5);
}

TEST(AxisDialog, FillTexts)
{
    // The text is rounded to seven digits, and trailing zeros are dropped, as -2.5 shows.
    EXPECT_EQ(AxisNumberText(0.1234567891), "0.1234568");
    EXPECT_EQ(AxisNumberText(-2.5), "-2.5");
    GraphPage p8 = pageOfKind(8);
    // The left axis of kind 8 carries the counts, so the 0.01 kept above its maximum is hidden and
    // 20.01 reads "20". The bottom axis has no such margin.
    ChartViewState s = stateOf(0, 10, 0, 20.01);
    s.left.format = "0.00";
    s.bottom.gridVisible = true;
    s.bottom.gridStyle = 2;
    const AxisDialogFields f = FillAxis(p8, s);
    EXPECT_EQ(f.y.max, "20");
    EXPECT_EQ(f.x.max, "10");
    // The number of decimals comes from the axis format, "0.00" giving 2.
    EXPECT_EQ(f.y.decimals, 2);
    EXPECT_TRUE(f.x.grid);
    EXPECT_EQ(f.x.gridStyle, 2);
    EXPECT_FALSE(f.logEnabled);
    GraphPage p21 = pageOfKind(21);
    // On kind 21 the counts run along the bottom, so here it is the x field that drops the 0.01.
    EXPECT_EQ(FillAxis(p21, stateOf(0, 15.01, 1, 5)).x.max, "15");
    EXPECT_TRUE(FillAxis(pageOfKind(19), s).logEnabled);
}

TEST(AxisDialog, StoringByKind)
{
    // Kind 8: the count maximum typed as 20 is stored 0.01 above.
    GraphPage p8 = pageOfKind(8);
    ChartViewState s = stateOf(0, 10, 0, 12.01);
    AxisDialogFields f = FillAxis(p8, s);
    f.y.max = "20";
    f.y.gap = "5";
    f.x.decimals = 1;
    ApplyAxis(p8, s, f);
    EXPECT_DOUBLE_EQ(p8.GYmax, 20.01);
    EXPECT_DOUBLE_EQ(p8.GYgap, 5);
    // Digit 0 of NbDecimals belongs to the bottom axis.
    EXPECT_EQ(NbDecimalsDigit(p8.NbDecimals, 0), 1);

    // Kind 21: its count axis runs along the bottom.
    GraphPage p21 = pageOfKind(21);
    s = stateOf(0, 9.01, 0, 10);
    f = FillAxis(p21, s);
    // Typed into the x field but stored in GYmax: the page keeps the count range under Y whichever
    // way the bars lie. The margin of 0.01 is added here as well.
    f.x.max = "30";
    ApplyAxis(p21, s, f);
    EXPECT_DOUBLE_EQ(p21.GYmax, 30.01);

    // Kind 2: bounds and grids.
    GraphPage p2 = pageOfKind(2);
    s = stateOf(0, 10, 0, 5);
    f = FillAxis(p2, s);
    f.x.min = "-5";
    f.x.max = "15";
    f.x.grid = true;
    f.x.gridStyle = 1;
    ApplyAxis(p2, s, f);
    EXPECT_DOUBLE_EQ(p2.GXmin, -5);
    EXPECT_DOUBLE_EQ(p2.GXMax, 15);
    EXPECT_EQ(p2.Grid & 1, 1);
    EXPECT_EQ(p2.GridXType, 1);

    // Kinds 18 to 20 store the logarithmic scale; others do not.
    for (int kind : {18, 19, 20, 5}) {
        GraphPage p = pageOfKind(kind);
        s = stateOf(1, 10, 1, 100);
        f = FillAxis(p, s);
        f.logY = true;
        ApplyAxis(p, s, f);
        EXPECT_EQ(p.optionBit(kLogLeftBit), kind != 5) << kind;
    }
}

TEST(AxisDialog, BadBoundsKeepTheRange)
{
    GraphPage p = pageOfKind(5);
    const ChartViewState s = stateOf(0, 10, 2, 8);
    struct Case
    {
        const char *min, *max, *gap;
    };
    // The bounds are taken as a pair or not at all. In the first case 20 alone would be a valid
    // maximum, but "abc" makes the range stay at 2 to 8; an empty text, a minimum above the
    // maximum and two equal bounds do the same.
    for (const Case &c : {Case{"abc", "20", "x"}, Case{"5", "", "-1"}, Case{"9", "3", "0"}, Case{"4", "4", ""}}) {
        AxisDialogFields f = FillAxis(p, s);
        // A step of 2 is stored first. The 0 expected below therefore shows that a bad step puts
        // back the chart's own step, rather than leaving the page as it was.
        f.y.gap = "2";
        ApplyAxis(p, s, f);
        f.y.min = QLatin1String(c.min);
        f.y.max = QLatin1String(c.max);
        f.y.gap = QLatin1String(c.gap);
        ApplyAxis(p, s, f);
        EXPECT_DOUBLE_EQ(p.GYmin, 2) << c.min;
        EXPECT_DOUBLE_EQ(p.GYmax, 8) << c.max;
        EXPECT_DOUBLE_EQ(p.GYgap, 0) << c.gap;  // the step the chart showed
    }
    // A comma is a decimal point too.
    AxisDialogFields f = FillAxis(p, s);
    // The maximum is still the filled "8", so 1.5 to 8 is a valid range.
    f.y.min = "1,5";
    ApplyAxis(p, s, f);
    EXPECT_DOUBLE_EQ(p.GYmin, 1.5);
}

// ---- Titles and page order ------------------------------------------------------------------------

TEST(TitleDialog, LinesOfTitles)
{
    GraphPage p = pageOfKind(5);
    TitleTexts t = FillTitles(p);
    EXPECT_EQ(t.top, "Title");
    // The dialog separates lines with a bare LF. The top title is stored with CR LF, the axis
    // titles with CR alone.
    t.top = "First line\nsecond";
    t.left = "Two\nlines";
    t.bottom = "Bottom";
    ApplyTitles(p, t);
    EXPECT_EQ(p.GLabels[2], "First line\r\nsecond");
    EXPECT_EQ(p.GLabels[0], "Two\rlines");
    EXPECT_FALSE(p.GLabels[0].contains(QLatin1Char('\n')));
    // The list of charts has room for one line, so it takes the text before the first break.
    EXPECT_EQ(ListTitleOf(p), "First line");
    // The memo shows the stored lines again.
    EXPECT_EQ(FillTitles(p).left, "Two\nlines");
    // Short label lists grow.
    GraphPage bare;
    // This page starts with no labels, so storing must first make room for all four.
    bare.GraphType = 3;
    ApplyTitles(bare, t);
    EXPECT_EQ(bare.GLabels.size(), 4);
}

TEST_F(ChartBookTest, ChartOrderMoves)
{
    addPages(book, 3);
    // Reads the list afresh at each call, so each check sees the order after the last move.
    const auto titles = [this] { return book.ListGraph(); };
    EXPECT_EQ(MoveChartUp(book, 0), 0);   // the first cannot go up
    EXPECT_EQ(MoveChartDown(book, 2), 2); // the last cannot go down
    // -1 stands for no selection; it comes back unchanged and nothing moves.
    EXPECT_EQ(MoveChartDown(book, -1), -1);
    EXPECT_EQ(MoveChartUp(book, -1), -1);
    EXPECT_EQ(titles(), QStringList({"P1", "P2", "P3"}));
    // The result is the new position of the moved chart, so a dialog can keep it selected. A
    // refused move returns the old position.
    EXPECT_EQ(MoveChartDown(book, 0), 1);
    EXPECT_EQ(titles(), QStringList({"P2", "P1", "P3"}));
    // Position 1 in the list is page number 2 in the book.
    EXPECT_EQ(book.page(2)->GLabels[2], "P1");  // the page moved with its title
    EXPECT_EQ(MoveChartUp(book, 2), 1);
    EXPECT_EQ(titles(), QStringList({"P2", "P3", "P1"}));
    ASSERT_TRUE(book.setCurrentGpage(1));
    ASSERT_TRUE(book.NextPage());
    EXPECT_EQ(book.AGpage()->GLabels[2], "P3");  // paging follows the new order
}

// ---- 3-D view and colours -----------------------------------------------------------------------

TEST(ThreeD, ControlStates)
{
    // The first argument tells whether the chart is 3-D, the second whether it is orthogonal.
    // Without 3-D everything is off; an orthogonal chart keeps its depth but has no free angles,
    // so the angle controls and the picture are off.
    const ThreeDStates flat = ThreeDStatesOf(false, false);
    EXPECT_FALSE(flat.orthogonal || flat.shadow || flat.depth || flat.angles || flat.picture);
    const ThreeDStates ortho = ThreeDStatesOf(true, true);
    EXPECT_TRUE(ortho.depth && ortho.orthogonal && ortho.shadow);
    EXPECT_FALSE(ortho.angles || ortho.picture);
    const ThreeDStates free = ThreeDStatesOf(true, false);
    EXPECT_TRUE(free.angles && free.picture && free.depth);
}

TEST(ThreeD, DraggingThePicture)
{
    // The new angle is the old one plus 100 * distance / size: 350 + 100 = 450, which wraps to 90.
    EXPECT_EQ(DraggedAngle(350, 80, 80), 90);   // one width right: +100
    EXPECT_EQ(DraggedAngle(20, 40, 80), 70);    // half a height up: +50
    EXPECT_EQ(DraggedAngle(10, -80, 80), 270);  // -90 wraps
    EXPECT_EQ(DraggedAngle(260, 80, 80), 360);  // 360 stays 360, 0 shows as 360
    EXPECT_EQ(DraggedAngle(100, -80, 80), 360);
    // A picture of size 0 would mean a division by zero, so the angle is kept.
    EXPECT_EQ(DraggedAngle(5, 1, 0), 5);
}

TEST(ThreeD, FillAndStore)
{
    GraphPage p = pageOfKind(3);
    // Packed as elevation * 1000 + rotation, here 15345.
    p.Angle3D = 15 * 1000 + 345;
    p.Depth3D = 0;
    ThreeDChoice c = FillThreeD(p);
    EXPECT_EQ(c.rotation, 345);
    EXPECT_EQ(c.elevation, 15);
    // A depth of 0 is shown as 1, the least value the control offers.
    EXPECT_EQ(c.depth, 1);
    c.is3D = true;
    c.orthogonal = false;
    c.rotation = 360;
    c.elevation = 30;
    c.depth = 40;
    c.shadow = true;
    ApplyThreeD(p, c);
    EXPECT_TRUE(p.optionBit(k3DBit));
    // The flag is the opposite of the choice: it is set when orthogonal is off.
    EXPECT_TRUE(p.optionBit(kObliqueViewBit));
    // A rotation of 360 is stored as 0, so only 30 * 1000 remains; filling the dialog again shows
    // it as 360.
    EXPECT_EQ(p.Angle3D, 30000);
    EXPECT_EQ(p.Depth3D, 40);
    EXPECT_EQ(p.Shadow, 1);
    EXPECT_EQ(FillThreeD(p).rotation, 360);
}

TEST(ThreeD, ToggleAndDoubleBarLegend)
{
    GraphPage p = pageOfKind(4);
    // Kind 4 with GType 7 and Option1 at 1 gets its legend together with 3-D. The same page with
    // Option1 at 0, and a page of kind 3, get no legend from the toggle.
    p.GType = 7;
    p.Option1 = 1;
    Toggle3D(p);
    EXPECT_TRUE(p.optionBit(k3DBit));
    EXPECT_TRUE(p.optionBit(kLegendBit));
    GraphPage flat = pageOfKind(4);
    flat.GType = 7;
    flat.Option1 = 0;
    Toggle3D(flat);
    EXPECT_FALSE(flat.optionBit(kLegendBit));
    GraphPage other = pageOfKind(3);
    Toggle3D(other);
    // The second call undoes the first, so the flag ends where it began.
    Toggle3D(other);
    EXPECT_FALSE(other.optionBit(k3DBit));
    EXPECT_FALSE(other.optionBit(kLegendBit));
}

TEST(Colours, HslRoundTrips)
{
    // Hue, saturation and lightness all run from 0 to 1. Pure red has the lightness (1 + 0) / 2 =
    // 0.5.
    const Hsl red = RGBToHSL(QColor(255, 0, 0));
    EXPECT_DOUBLE_EQ(red.hue, 0);
    EXPECT_DOUBLE_EQ(red.saturation, 1);
    EXPECT_DOUBLE_EQ(red.lightness, 0.5);
    // With three equal channels the hue is undefined and is given as 0, as is the saturation.
    const Hsl grey = RGBToHSL(QColor(128, 128, 128));
    EXPECT_DOUBLE_EQ(grey.hue, 0);
    EXPECT_DOUBLE_EQ(grey.saturation, 0);
    EXPECT_DOUBLE_EQ(grey.lightness, 128.0 / 255);
    // A third of the colour circle from red is green.
    EXPECT_EQ(HSLToRGB(1.0 / 3, 1, 0.5), QColor(0, 255, 0));
    EXPECT_EQ(HSLToRGB(0, 0, 128.0 / 255), QColor(128, 128, 128));
    // 0.5 * 255 = 127.5 rounds to the even 128.
    EXPECT_EQ(HSLToRGB(0, 0, 0.5).red(), 128);
    // Blue: hue 2/3.
    const Hsl blue = RGBToHSL(QColor(0, 0, 255));
    EXPECT_DOUBLE_EQ(blue.hue, 2.0 / 3);
    EXPECT_EQ(HSLToRGB(blue.hue, blue.saturation, blue.lightness), QColor(0, 0, 255));
}

TEST(PagePreview, CopyHasItsOwnMatrices)
{
    GraphPage p = pageOfKind(12);
    p.Option3 = 7;
    p.OptionSingle = 2.5f;
    // A 2 by 2 matrix filled with 1.5. Its indexes start at 1, so (2, 2) below is the last cell.
    NewMatrix(p.Gdata, 2, 2, 1.5);
    GraphPage c = CopyOfPage(p);
    EXPECT_EQ(c.GraphType, 12);
    EXPECT_EQ(c.Option3, 7);
    EXPECT_EQ(c.OptionSingle, 2.5f);
    EXPECT_EQ(c.GLabels, p.GLabels);
    ASSERT_TRUE(c.Gdata);
    // The copy must own a different matrix; with a shared one, a change made in a preview would
    // reach the page in the book.
    EXPECT_NE(c.Gdata.get(), p.Gdata.get());
    EXPECT_EQ(c.data(2, 2), 1.5);
    // The page has no GStat, and the copy must leave it empty instead of making one.
    EXPECT_FALSE(c.GStat);
}
