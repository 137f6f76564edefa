/*
 * Checks how a chart book takes in, shows, orders, renames, deletes and saves its pages. A test
 * fills the staging page TempGPage, and AddGpage moves it to the end of the book, gives several
 * fields their defaults, shows it and leaves the staging page empty. Later steps read the shown
 * page through AGpage, or one by number through page. Page numbers start at 1, with 0 for no page
 * shown, while Rename1Click and MovePage take list positions from 0. Answers to message boxes have
 * to be queued on the service before the call that asks.
 */
#include "chart_test_support.h"
#include "page_builders.h"

#include "chartbook/chart_book.h"

#include <QSignalSpy>

namespace {

// Adds a page of the kind with the title, as an engine does.
void addPage(ChartBook &book, int kind, const QString &title)
{
    // Built anew for each page, because AddGpage leaves TempGPage empty.
    book.TempGPage = makePage(kind, title);
    setColumn(book.TempGPage, {1, 2, 3});
    book.AddGpage();
}

} // namespace

TEST_F(ChartBookTest, AddGpageGivesEveryNewPageItsDefaults)
{
    struct Case
    {
        int kind;
        int angle3D, depth3D, grid;
    };
    // Angle3D packs two angles as elevation * 1000 + rotation, so 330360 is elevation 330 with
    // rotation 360, and 330350 differs only in the rotation of 350.
    const Case cases[] = {{1, 330360, 25, 0}, {2, 330350, 50, 0}, {7, 330350, 50, 0}, {20, 330350, 50, 3}};
    for (const Case &c : cases) {
        book.TempGPage = makePage(c.kind);
        // Whatever the engine set is replaced.
        book.TempGPage.GrOptions = 4;
        // The values here differ from the defaults checked below, so a field that AddGpage left as
        // it was would fail.
        book.TempGPage.Grid = 7;
        book.TempGPage.Shadow = 0;
        book.TempGPage.NbDecimals = 999;
        book.TempGPage.GXGap = 1;
        book.TempGPage.GYgap = 4;
        book.AddGpage();
        const GraphPage &p = *book.AGpage();
        EXPECT_EQ(p.Angle3D, c.angle3D) << c.kind;
        EXPECT_EQ(p.Depth3D, c.depth3D) << c.kind;
        EXPECT_EQ(p.Grid, c.grid) << c.kind;
        EXPECT_EQ(p.Shadow, 1) << c.kind;
        EXPECT_EQ(p.BarGap, 50) << c.kind;
        EXPECT_TRUE(p.optionBit(kObliqueViewBit)) << c.kind;
        // A pie never starts in 3-D; other kinds keep the engine's choice.
        EXPECT_EQ(p.optionBit(k3DBit), c.kind != 1) << c.kind;
        // The three digits are the decimals of the bottom, left and right axes: 102 means 1, 0 and
        // 2.
        EXPECT_EQ(p.NbDecimals, 102) << c.kind;
    }
}

TEST_F(ChartBookTest, AddGpageShowsThePageAndLeavesTheStagingPageEmpty)
{
    QSignalSpy counts(&book, &ChartBook::pageCountChanged);
    addPage(book, 2, "First");
    // Both flags are cleared after the first page, so the second AddGpage has to set them itself.
    book.Modified = false;
    book.NewlyCreated = false;
    // The title has two lines, of which the list shows only the first, "Mean".
    book.TempGPage = makePage(3, "Mean\r\nof AGE");
    setStat(book.TempGPage, {{1}});
    book.TempGPage.GXMax = 9;
    book.AddGpage();

    EXPECT_TRUE(book.Modified);
    EXPECT_TRUE(book.NewlyCreated);
    EXPECT_EQ(book.NbGPages(), 2);
    EXPECT_EQ(book.CurrentGpage(), 2);
    EXPECT_EQ(book.AGpage()->GraphType, 3);
    EXPECT_EQ(book.AGpage()->GXMax, 9);
    EXPECT_TRUE(book.AGpage()->GStat);
    EXPECT_EQ(book.ListGraph(), QStringList({"First", "Mean"}));
    // One signal for each added page, the first included, since the spy was made before it. Its
    // argument is the new number of pages.
    ASSERT_EQ(counts.count(), 2);
    EXPECT_EQ(counts.last().at(0).toInt(), 2);

    // The next engine finds nothing left over.
    const GraphPage &t = book.TempGPage;
    EXPECT_TRUE(t.GLabels.isEmpty());
    EXPECT_FALSE(t.Gdata);
    EXPECT_FALSE(t.GStat);
    EXPECT_EQ(t.GraphType, 0);
    EXPECT_EQ(t.GXMax, 0);
    EXPECT_EQ(t.DataNbY, 0);
}

TEST_F(ChartBookTest, LegendPositionFromTheChartPreferences)
{
    struct Case
    {
        const char *location;  // nullptr: no key
        int kind, engineToolPos, expected;
    };
    // ToolPos is 0 for left, 1 for right, 2 for top and 3 for bottom. The name is matched without
    // regard to case, and an unknown one such as "Xyz" keeps the engine's 2. Kind 15 goes to the
    // bottom even when the preference says Top, and kinds 5 and 2 keep what the engine set.
    const Case cases[] = {
        {nullptr, 1, 0, 1},  {"Bottom", 4, 0, 3}, {"Left", 7, 2, 0}, {"Right", 1, 0, 1},
        {"Top", 7, 0, 2},    {"top", 4, 0, 2},    {"Xyz", 1, 2, 2},  {"Top", 15, 0, 3},
        {"Top", 5, 1, 1},    {"Top", 2, 0, 0},
    };
    for (const Case &c : cases) {
        // Settings carry over from one case to the next, so a case without a location has to
        // remove the key.
        if (c.location)
            settings.setChartPref("Location", c.location);
        else
            settings.ini().deleteKey(kChartPrefsSection, "Location");
        book.TempGPage = makePage(c.kind);
        book.TempGPage.ToolPos = c.engineToolPos;
        book.AddGpage();
        EXPECT_EQ(book.AGpage()->ToolPos, c.expected) << (c.location ? c.location : "none") << " kind " << c.kind;
    }
}

TEST_F(ChartBookTest, DeletingPages)
{
    // Page 3 of 3 shown: page 2 is shown afterwards.
    addPage(book, 3, "A");
    addPage(book, 3, "B");
    addPage(book, 3, "C");
    book.Modified = false;
    // Made after the three pages were added, so it counts only the signal of the deletion.
    QSignalSpy shown(&book, &ChartBook::currentPageChanged);
    book.MnuDeleteClick();
    EXPECT_TRUE(book.Modified);
    EXPECT_EQ(book.NbGPages(), 2);
    EXPECT_EQ(book.CurrentGpage(), 2);
    EXPECT_EQ(book.ListGraph(), QStringList({"A", "B"}));
    EXPECT_EQ(shown.count(), 1);

    // A middle page: the next one takes its number.
    book.setCurrentGpage(1);
    book.MnuDeleteClick();
    EXPECT_EQ(book.CurrentGpage(), 1);
    EXPECT_EQ(book.ListGraph(), QStringList({"B"}));

    // The only page: the empty state.
    book.MnuDeleteClick();
    EXPECT_EQ(book.NbGPages(), 0);
    EXPECT_EQ(book.CurrentGpage(), 0);
    EXPECT_EQ(book.AGpage(), nullptr);

    // No page shown: nothing happens.
    book.Modified = false;
    book.MnuDeleteClick();
    EXPECT_FALSE(book.Modified);
}

TEST_F(ChartBookTest, DeleteAllGivesAnUntitledBookWithoutChanges)
{
    addPage(book, 1, "A");
    addPage(book, 2, "B");
    book.ChartFileName = "/tmp/x.CHX";
    // A page still being staged must go as well, not just the pages already in the book.
    book.TempGPage.GraphType = 5;
    // DeleteAllCharts reads the charts per sheet again from the preferences, so the 4 written here
    // arrives in ChartsPerSheet.
    settings.ini().writeInteger("PREFERENCES", "Gprint", 4);
    book.DeleteAllCharts();
    EXPECT_EQ(book.NbGPages(), 0);
    EXPECT_EQ(book.CurrentGpage(), 0);
    EXPECT_TRUE(book.ListGraph().isEmpty());
    EXPECT_FALSE(book.Modified);
    EXPECT_TRUE(book.ChartFileName.isEmpty());
    EXPECT_EQ(book.TempGPage.GraphType, 0);
    EXPECT_EQ(book.ChartsPerSheet, 4);
}

TEST_F(ChartBookTest, RenameChangesOnlyTheListText)
{
    addPage(book, 3, "A");
    addPage(book, 3, "B");
    service.queueInputAnswer("Renamed");
    EXPECT_TRUE(book.Rename1Click(0));
    EXPECT_EQ(book.ListGraph(), QStringList({"Renamed", "B"}));
    // The page's own title, GLabels[2], keeps the old text; a rename touches the list entry alone.
    EXPECT_EQ(book.page(1)->GLabels[2], "A");
    ASSERT_FALSE(service.shownBoxes().empty());
    EXPECT_EQ(service.shownBoxes().back().caption, "Rename item");
    // The list has two entries, so position 5 is refused with false.
    EXPECT_FALSE(book.Rename1Click(5));
}

TEST_F(ChartBookTest, ReorderMovesListTextsAndPagesTogether)
{
    addPage(book, 3, "A");
    addPage(book, 5, "B");
    addPage(book, 7, "C");
    // The page is taken out and put in at the new position, not exchanged: A, B, C becomes C, A,
    // B. The three kinds differ so that each page can be told apart from its list text.
    book.MovePage(2, 0);
    EXPECT_EQ(book.ListGraph(), QStringList({"C", "A", "B"}));
    EXPECT_EQ(book.page(1)->GraphType, 7);
    EXPECT_EQ(book.page(2)->GraphType, 3);
    EXPECT_EQ(book.page(3)->GraphType, 5);
    book.MovePage(0, 1);
    EXPECT_EQ(book.ListGraph(), QStringList({"A", "C", "B"}));
    EXPECT_EQ(book.page(2)->GraphType, 7);
    book.MovePage(0, 3);  // out of range: nothing
    EXPECT_EQ(book.ListGraph(), QStringList({"A", "C", "B"}));
}

TEST_F(ChartBookTest, PagingStopsAtTheEnds)
{
    addPage(book, 3, "A");
    addPage(book, 3, "B");
    // Adding a page also shows it, so page 2 of 2 is current and there is no next one.
    EXPECT_FALSE(book.NextPage());
    EXPECT_TRUE(book.PreviousPage());
    EXPECT_EQ(book.CurrentGpage(), 1);
    EXPECT_FALSE(book.PreviousPage());
    // A number past the end is refused, and the shown page stays.
    EXPECT_FALSE(book.setCurrentGpage(3));
    EXPECT_EQ(book.CurrentGpage(), 1);
}

TEST_F(ChartBookTest, NewBookAsksToSaveAModifiedBook)
{
    int saves = 0;
    bool saveSucceeds = true;
    // Replaces the real save. Both locals are captured by reference, so each case can choose the
    // outcome and read the count.
    book.saveBook = [&](ChartBook &) {
        ++saves;
        return saveSucceeds;
    };
    struct Case
    {
        int answer;
        bool saveOk;
        bool emptied;
        bool stop;
        int saves;
    };
    // Only a successful save or the answer No empties the book. A failed save and Cancel both keep
    // it and set StopRequested, so that a running job does not go on over unsaved charts.
    const Case cases[] = {
        {mrYes, true, true, false, 1},
        {mrYes, false, false, true, 1},  // the save was cancelled in its file dialog
        {mrNo, true, true, false, 0},
        {mrCancel, true, false, true, 0},
    };
    for (const Case &c : cases) {
        // Cases that end without emptying leave their page behind, so each one starts from an
        // empty book; this call asks no question.
        book.DeleteAllCharts();
        addPage(book, 3, "A");
        // A global flag that an earlier case may have left set.
        StopRequested = false;
        saves = 0;
        saveSucceeds = c.saveOk;
        service.clearShownBoxes();
        service.queueAnswer(c.answer);
        // The result is true even when the book is kept, so a caller has to look at StopRequested
        // or the pages to learn the outcome.
        EXPECT_TRUE(book.NewChartWindow());
        EXPECT_EQ(book.NbGPages() == 0, c.emptied) << c.answer;
        EXPECT_EQ(StopRequested, c.stop) << c.answer;
        EXPECT_EQ(saves, c.saves) << c.answer;
        ASSERT_EQ(service.shownBoxes().size(), 1u);
        EXPECT_EQ(service.shownBoxes()[0].text, "Save changes in untitled chart file?");
    }

    // A titled book names its file.
    book.DeleteAllCharts();
    addPage(book, 3, "A");
    book.ChartFileName = "/data/results.CHX";
    service.clearShownBoxes();
    service.queueAnswer(mrNo);
    book.NewChartWindow();
    ASSERT_EQ(service.shownBoxes().size(), 1u);
    EXPECT_EQ(service.shownBoxes()[0].text, "Save changes to '/data/results.CHX'?");

    // A book without changes is emptied at once.
    addPage(book, 3, "A");
    book.Modified = false;
    service.clearShownBoxes();
    book.NewChartWindow();
    EXPECT_EQ(book.NbGPages(), 0);
    EXPECT_TRUE(service.shownBoxes().empty());
}

// With no saveBook set, the answer Yes cannot be carried out and counts as a failed save: the page
// stays and StopRequested is set.
TEST_F(ChartBookTest, NewBookWithoutASaveHookKeepsTheBook)
{
    addPage(book, 3, "A");
    service.queueAnswer(mrYes);
    book.NewChartWindow();
    EXPECT_EQ(book.NbGPages(), 1);
    EXPECT_TRUE(StopRequested);
}

TEST_F(ChartBookTest, ChartToPageStoresWhatTheChartShows)
{
    ChartViewState s;
    s.titleLines = {"Line 1", "Line 2"};
    s.bottom = {1, 9, 2, "0.0", false, true, 1, "X title"};
    s.left = {0, 40, 4, "0.00", true, false, 2, "Y title"};
    s.right = {0, 100, 10, "0", false, true, 3, "R title"};
    s.legendVisible = true;
    s.legendInverted = true;
    s.legendTopPos = 12;
    s.legendAlignment = 2;
    s.view3D = true;
    s.orthogonal = false;
    // Rotation and elevation lie outside 0 to 360 on purpose, to show that they are brought into
    // range when stored.
    s.rotation = 370;
    s.elevation = -30;
    s.depthPercent = 40;

    // Nothing without a shown page.
    book.ChartToPage(s);

    addPage(book, 3, "Old");
    book.ChartToPage(s);
    const GraphPage &p = *book.AGpage();
    // The labels are kept in the order left, right, top, bottom, and the title lines are joined
    // with a CR LF pair.
    EXPECT_EQ(p.GLabels, QStringList({"Y title", "R title", "Line 1\r\nLine 2", "X title"}));
    EXPECT_EQ(p.GXmin, 1);
    EXPECT_EQ(p.GXMax, 9);
    EXPECT_EQ(p.GXGap, 2);
    EXPECT_EQ(p.GYmin, 0);
    EXPECT_EQ(p.GYmax, 40);
    EXPECT_EQ(p.GYgap, 4);
    EXPECT_EQ(p.GridXType, 1);
    EXPECT_EQ(p.GridYType, 2);
    EXPECT_EQ(p.GridY2Type, 3);
    // The bottom grid counts 1 and the right one 4; the left grid is off and adds nothing.
    EXPECT_EQ(p.Grid, 1 + 4);
    EXPECT_EQ(p.GrOptions & (2 | 4 | 32 | 128), 2 | 4 | 32 | 128);
    EXPECT_EQ(p.LegendTopPos, 12);
    EXPECT_EQ(p.ToolPos, 2);
    // 370 becomes 10 and -30 becomes 330, which gives 330010.
    EXPECT_EQ(p.Angle3D, 10 + 330 * 1000);
    EXPECT_EQ(p.Depth3D, 40);
    // The formats "0.0", "0.00" and "0" have 1, 2 and 0 decimals, read as the digits 120.
    EXPECT_EQ(p.NbDecimals, 120);

    // The horizontal kinds exchange the axes; kind 20 keeps its decimals;
    // the left title of 100 % bars is not stored.
    addPage(book, 22, "H");
    book.ChartToPage(s);
    EXPECT_EQ(book.AGpage()->GXMax, 40);
    EXPECT_EQ(book.AGpage()->GYmax, 9);
    EXPECT_EQ(book.AGpage()->GridXType, 2);
    EXPECT_EQ(book.AGpage()->GridYType, 1);

    addPage(book, 20, "F");
    // Read after AddGpage, which puts in its own default for the decimals.
    const int decimals = book.AGpage()->NbDecimals;
    book.ChartToPage(s);
    EXPECT_EQ(book.AGpage()->NbDecimals, decimals);

    book.TempGPage = makePage(7, "P");
    book.TempGPage.Option1 = 3;
    book.AddGpage();
    book.ChartToPage(s);
    // This is the text the page came with, not "Y title" from the state.
    EXPECT_EQ(book.AGpage()->GLabels[0], "Left");

    // A page without labels is left alone.
    book.TempGPage = GraphPage{};
    book.TempGPage.GraphType = 3;
    book.AddGpage();
    book.ChartToPage(s);
    // The state's bottom maximum is 9, so 0 shows that nothing was written.
    EXPECT_EQ(book.AGpage()->GXMax, 0);
}
