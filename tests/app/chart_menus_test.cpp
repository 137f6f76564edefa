// The main window follows the chart window: hints, captions, buttons and the
// Chart menu by the kind of the chart shown.
#include "frame_fixture.h"

#include "ui/charts/test_gr.h"

#include <QAction>
#include <QToolBar>

namespace {

// Checks how the main window's buttons, hints and menu items follow the chart window. The tests
// bring a window forward with activate(), add pages of a chosen kind with addPage(), and read the
// state of the actions by name. The state depends on which window is active, on the page shown and
// on whether a data file is open, so a test sets these up before it looks. Pages go into the book
// of the shared TestGr, which TearDown empties again.
class ChartMenusTest : public MainFrameTest
{
protected:
    QAction *action(const char *name) const { return Main->item(QLatin1String(name)); }
    // An unknown name also gives false, as it does in visible(). An expected false therefore does
    // not prove that the item exists; only an expected true does.
    bool enabled(const char *name) const { return action(name) && action(name)->isEnabled(); }
    bool visible(const char *name) const { return action(name) && action(name)->isVisible(); }
    // Fills the window's page buffer, adds it to the book and shows it, so the new page is the one
    // the menus are judged by. The buffer is reset first, or settings of the page before would
    // carry over. The kind is stored in eight bits.
    void addPage(int kind)
    {
        GraphPage &p = TestGr->TempGPage;
        p = GraphPage{};
        p.GraphType = std::uint8_t(kind);
        p.GLabels = {"L", "R", QStringLiteral("Kind %1").arg(kind), "B"};
        TestGr->AddGpage();
        TestGr->ShowGpage();
        Main->UpdateMenusButtons();
    }
    // The book is emptied before the base class tears the windows down. The check covers a test
    // that ends without a chart window.
    void TearDown() override
    {
        if (TestGr)
            TestGr->Book().DeleteAllCharts();
        MainFrameTest::TearDown();
    }
};

} // namespace

TEST_F(ChartMenusTest, ActivationHintsAndHiddenButtons)
{
    activate(TestGr);
    EXPECT_EQ(action("NewButton")->toolTip(), "Clear charts");
    EXPECT_EQ(action("SaveButton")->toolTip(), "Save charts");
    EXPECT_EQ(action("PrintButton")->toolTip(), "Print charts");
    EXPECT_EQ(action("OpenButton")->toolTip(), "Open charts");
    EXPECT_EQ(action("Print")->text(), "&Print charts...");
    for (const char *name : {"ImportText", "ExportText", "PasteButton", "CutButton", "CopyButton", "RunScript",
                             "RunSelection", "RunFromCursor", "TabButton", "HighlightBtn", "ColorBtn", "BoldButton",
                             "ItalicButton", "Underlinebutton", "StrikeOutButton", "NormalButton", "Page"})
        EXPECT_FALSE(visible(name)) << name;
    // The chart window's Edit items show only with it.
    for (const char *name : {"ChartCopyAs", "EraseGraph", "ChartOrder"})
        EXPECT_TRUE(visible(name)) << name;
    // Going to the editor must bring back the plain hint and hide the chart items, which shows
    // that the change is undone and not just made once.
    activate(EditForm);
    EXPECT_EQ(action("SaveButton")->toolTip(), "Save");
    for (const char *name : {"ChartCopyAs", "EraseGraph", "ChartOrder"})
        EXPECT_FALSE(visible(name)) << name;
}

TEST_F(ChartMenusTest, ButtonsWithAndWithoutPages)
{
    activate(TestGr);
    for (const char *name : {"SaveButton", "PrintButton", "EraseButton", "PhotoButton", "ZoomButton", "Button3D",
                             "RotateButton", "SaveToReport"})
        EXPECT_FALSE(visible(name)) << name;
    EXPECT_FALSE(enabled("ChartMenu"));
    EXPECT_FALSE(enabled("Print"));
    EXPECT_FALSE(enabled("EditMenu"));
    EXPECT_TRUE(visible("OpenButton"));

    addPage(3);
    for (const char *name : {"SaveButton", "PrintButton", "EraseButton", "PhotoButton", "ZoomButton", "Button3D",
                             "RotateButton"})
        EXPECT_TRUE(visible(name)) << name;
    EXPECT_TRUE(enabled("ChartMenu"));
    EXPECT_TRUE(enabled("Print"));
    EXPECT_TRUE(enabled("EditMenu"));
    EXPECT_FALSE(visible("SaveToReport"));  // no data file open
    // SaveToReport needs a data file as well as a page. The chart window is activated again
    // because the buttons are those of the window in front.
    openSurvey();
    activate(TestGr);
    EXPECT_TRUE(visible("SaveToReport"));
    EXPECT_TRUE(visible("ChooseVarBtn"));
}

TEST_F(ChartMenusTest, ItemsAndButtonsByKind)
{
    activate(TestGr);
    // The book is not emptied between rounds, so it grows to 24 pages; each round is judged by the
    // page just added.
    for (int kind = 0; kind <= 23; ++kind) {
        addPage(kind);
        // Kind 16 lies between the two ranges and so keeps its 3-D view, while 15 and 17 do not.
        // The groups overlap freely: kind 8 has neither 3-D nor zoom but does have specific
        // options, and kind 1 has 3-D but no zoom and no axis.
        const bool no3D = kind == 2 || kind == 6 || (kind >= 8 && kind <= 15) || (kind >= 17 && kind <= 20);
        const bool noZoom = kind == 1 || kind == 4 || kind == 6 || kind == 8;
        const bool specific = kind == 1 || kind == 2 || kind == 3 || kind == 7 || kind == 8 || kind == 9
                              || kind == 10 || kind == 12 || (kind >= 18 && kind <= 22);
        EXPECT_EQ(enabled("Axis"), kind != 1) << kind;
        EXPECT_EQ(enabled("SpecificOptions"), specific) << kind;
        EXPECT_EQ(enabled("View3D"), !no3D) << kind;
        EXPECT_EQ(visible("Button3D"), !no3D) << kind;
        EXPECT_EQ(visible("RotateButton"), !no3D) << kind;
        EXPECT_EQ(visible("ZoomButton"), !noZoom) << kind;
        EXPECT_EQ(enabled("ZoomInChart"), !noZoom) << kind;
        EXPECT_EQ(enabled("ZoomReset"), !noZoom) << kind;
        for (const char *name : {"Titles", "Legend", "DataLabels", "GlobalOptions"})
            EXPECT_TRUE(enabled(name)) << name << " " << kind;
    }
}

TEST_F(ChartMenusTest, DataLabelsCheckAndZoomButton)
{
    activate(TestGr);
    addPage(3);
    // A value of 3 already counts as checked. Switching off writes 0 and switching on again writes
    // 255, so the earlier 3 does not come back.
    TestGr->Book().AGpage()->ShowDataPoint = 3;
    Main->UpdateMenusButtons();
    EXPECT_TRUE(action("DataLabels")->isChecked());
    action("DataLabels")->trigger();
    EXPECT_EQ(TestGr->Book().AGpage()->ShowDataPoint, 0);
    EXPECT_FALSE(action("DataLabels")->isChecked());
    action("DataLabels")->trigger();
    EXPECT_EQ(TestGr->Book().AGpage()->ShowDataPoint, 255);
    EXPECT_TRUE(action("DataLabels")->isChecked());

    action("ZoomButton")->trigger();
    EXPECT_TRUE(TestGr->zoomArmed());
    EXPECT_TRUE(action("ZoomButton")->isChecked());
    TestGr->ShowGpage();  // a page drawn ends the zoom
    EXPECT_FALSE(action("ZoomButton")->isChecked());

    // The 3-D button toggles the page's view.
    const bool before = TestGr->Book().AGpage()->optionBit(k3DBit);
    // Only a change from the earlier bit is checked, so the test does not depend on the view a new
    // page starts with.
    action("Button3D")->trigger();
    EXPECT_NE(TestGr->Book().AGpage()->optionBit(k3DBit), before);
    EXPECT_TRUE(TestGr->Book().Modified);
}
