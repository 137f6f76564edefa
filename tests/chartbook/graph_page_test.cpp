/*
 * Checks the helpers around a chart page: the decimals packed into NbDecimals, the page's title
 * and window texts, its report line, gap values, the features of each chart kind and the option
 * bits. The decimals go in a chain, from axis steps through NbDecimalsFor to a three-digit number,
 * from which NbDecimalsDigit takes one digit and DecimalFormatMask makes a label format. Pages may
 * lack labels or matrices, and the accessors then answer with empty texts and zeros, which
 * ReportPageInfo's output shows as well.
 */
#include "chartbook/graph_page.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(GraphPage, NbDecimalsFromAxisSteps)
{
    struct Case
    {
        double xMin, xGap, yMin, yGap;
        // The hundreds digit is for the X axis and the tens digit for the Y axis; the units digit
        // is 2 in all these cases. So X needing five and Y three gives 532, and none for either
        // gives 2.
        int expected;
    };
    // By hand: the smallest i with gap * 10^i and (gap / 2 + min) * 10^i whole.
    const Case cases[] = {
        {0, 1, 0, 4, 102},           // 0.5 needs one decimal; 4 and 2 none
        {0, 1.0 / 3, 0, 0.25, 532},  // a third never prints exactly; 0.125 needs three
        {0.5, 1, 0, 2, 2},           // class middles 1, 2, ... are whole
        {-2, 0.5, 10, 0.1, 222},     // -1.75 needs two; 10.05 needs two
        {0, 0, 0, 0, 2},             // no step at all
    };
    for (const Case &c : cases)
        EXPECT_EQ(NbDecimalsFor(c.xMin, c.xGap, c.yMin, c.yGap), c.expected) << c.xGap << " " << c.yGap;
    // No multiple of a NaN is whole, so the search ends at its limit of 5, the same digit that a
    // third gets.
    EXPECT_EQ(DecimalsNeeded(0, std::nan("")), 5);
}

TEST(GraphPage, NbDecimalsDigitsGiveLabelFormats)
{
    EXPECT_EQ(NbDecimalsDigit(121, 0), 1);
    EXPECT_EQ(NbDecimalsDigit(121, 1), 2);
    EXPECT_EQ(NbDecimalsDigit(121, 2), 1);
    // A packed number below 100 counts as having leading zeros: 5 is read as 0, 0 and 5.
    EXPECT_EQ(NbDecimalsDigit(5, 0), 0);
    EXPECT_EQ(NbDecimalsDigit(5, 2), 5);
    EXPECT_EQ(DecimalFormatMask(NbDecimalsDigit(121, 0)), "0.0");
    EXPECT_EQ(DecimalFormatMask(NbDecimalsDigit(121, 1)), "0.00");
    EXPECT_EQ(DecimalFormatMask(0), "0");
    EXPECT_EQ(CountDecimals("0.000"), 3);
    EXPECT_EQ(CountDecimals("0%"), 0);
    EXPECT_EQ(CountDecimals("0.0%"), 2);  // characters after the point, as the format is stored
}

TEST(GraphPage, ListTitleIsTheFirstLineOfTheChartTitle)
{
    GraphPage p;
    EXPECT_EQ(ListTitleOf(p), "");
    p.GLabels = {"", "", "Histogram of AGE", ""};
    EXPECT_EQ(ListTitleOf(p), "Histogram of AGE");
    // The title is the third label, and its line break must not reach the list, where an entry has
    // one line.
    p.GLabels[2] = "Mean\r\nof AGE";
    EXPECT_EQ(ListTitleOf(p), "Mean");
}

TEST(GraphPage, ReadsOutsideItsMatricesGiveNothing)
{
    GraphPage p;
    EXPECT_EQ(p.label(7), "");
    EXPECT_EQ(p.data(1, 1), 0.0);
    EXPECT_EQ(p.stat(1, 1), 0.0);
    EXPECT_EQ(p.dataRows(), 0);
    NewMatrix(p.Gdata, 3, 2);
    p.DataNbY = 10;
    // The number of rows is bounded by the matrix, so a DataNbY of 10 over three rows gives 3.
    EXPECT_EQ(p.dataRows(), 3);
    EXPECT_EQ(p.rowsAvailable(-4), 0);
    // stat() answers 0.0 for a missing cell as for a real zero; hasStat tells the two apart.
    EXPECT_FALSE(p.hasStat(1, 1));
}

TEST(GraphPage, ReportPageInfoPadsTheStatisticsWithZeros)
{
    GraphPage page;
    page.GraphType = 17;
    // No fill value is passed and column 2 is not set below, so the 0 expected for it relies on
    // new cells starting at zero.
    NewMatrix(page.GStat, 2, 3);
    page.GStat->SetValue(1, 1, 1.5);
    page.GStat->SetValue(1, 3, -2);
    page.GStat->SetValue(2, 1, 99);  // only row 1 counts
    const QChar rs(30);
    // By hand: entry, blank, tab, kind, then seven values (four beyond the
    // matrix's three columns read 0).
    EXPECT_EQ(ReportPageInfo("Box plot", page),
              QString("Box plot \t17") + rs + "1.5" + rs + "0" + rs + "-2" + rs + "0" + rs + "0" + rs + "0" + rs + "0");
    EXPECT_EQ(ReportPageInfo("", GraphPage()), QString(" \t0") + QString(rs + QString("0")).repeated(7));
}

TEST(GraphPage, GapMarker)
{
    // The marker and larger values are gaps, and so are NaN and infinity. The sign counts:
    // -1.66e308 is huge in size but lies below the marker, so it is drawn.
    EXPECT_TRUE(IsChartGap(3.402823466E38));
    EXPECT_TRUE(IsChartGap(3.5E38));
    EXPECT_TRUE(IsChartGap(std::nan("")));
    EXPECT_TRUE(IsChartGap(INFINITY));
    EXPECT_FALSE(IsChartGap(-1.66e308));  // system-missing is drawn
    EXPECT_FALSE(IsChartGap(3.4E38));
}

TEST(GraphPage, FeaturesPerKind)
{
    struct Row
    {
        int kind;
        bool axisItems, kindOpts, threeD, zoom, draws3D;
    };
    // threeD and draws3D are separate answers. Kinds 1, 3 and 7 have both, while 0, 4, 5, 16 and
    // 21 to 23 have threeD alone. Kind 1 is the only one without axis items.
    const Row rows[] = {
        {0, true, false, true, true, false},   {1, false, true, true, false, true},
        {2, true, true, false, true, false},   {3, true, true, true, true, true},
        {4, true, false, true, false, false},  {5, true, false, true, true, false},
        {6, true, false, false, false, false}, {7, true, true, true, true, true},
        {8, true, true, false, false, false},  {9, true, true, false, true, false},
        {10, true, true, false, true, false},  {11, true, false, false, true, false},
        {12, true, true, false, true, false},  {13, true, false, false, true, false},
        {14, true, false, false, true, false}, {15, true, false, false, true, false},
        {16, true, false, true, true, false},  {17, true, false, false, true, false},
        {18, true, true, false, true, false},  {19, true, true, false, true, false},
        {20, true, true, false, true, false},  {21, true, true, true, true, false},
        {22, true, true, true, true, false},   {23, true, false, true, true, false},
    };
    for (const Row &r : rows) {
        const ChartKindFeatures f = FeaturesOfKind(r.kind);
        EXPECT_EQ(f.axisItems, r.axisItems) << r.kind;
        EXPECT_EQ(f.kindOptions, r.kindOpts) << r.kind;
        EXPECT_EQ(f.threeD, r.threeD) << r.kind;
        EXPECT_EQ(f.zoom, r.zoom) << r.kind;
        EXPECT_EQ(f.draws3D, r.draws3D) << r.kind;
    }
}

TEST(GraphPage, WindowTexts)
{
    EXPECT_EQ(ChartWindowCaption(""), "Chart - UNTITLED");
    // The folder is dropped and the case of the extension kept.
    EXPECT_EQ(ChartWindowCaption("/home/u/charts/book.CHX"), "Chart - book.CHX");
    EXPECT_EQ(PageInfoText(2, 5), "2 of 5");
    EXPECT_EQ(PageInfoText(0, 0), "0 of 0");
}

TEST(GraphPage, OptionBits)
{
    GraphPage p;
    p.setOptionBit(k3DBit, true);
    p.setOptionBit(kObliqueViewBit, true);
    // The first bit adds 4 and the second 32, giving 36; clearing the first must leave the 32
    // untouched.
    EXPECT_EQ(p.GrOptions, 4 + 32);
    p.setOptionBit(k3DBit, false);
    EXPECT_EQ(p.GrOptions, 32);
    EXPECT_TRUE(p.optionBit(kObliqueViewBit));
}
