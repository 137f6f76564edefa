// Printing charts one, two, four and eight to a sheet, to PDF files read
// back with poppler's pdfinfo and pdftotext; and the layout rules.
#include "chart_window_fixture.h"
#include "pdf_probe.h"
#include "recorded_lines.h"
#include "sample_pages.h"

#include "core/shell_services.h"
#include "ui/charts/chart_print.h"
#include "ui/charts/print_progress.h"
#include "ui/charts/test_gr.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QPrinter>
#include <QTemporaryDir>

namespace {

// Prints charts through the window into a PDF and reads it back for its page count, title and word
// positions. Each chart is titled T1, T2 and so on, so the place of a title tells where its chart
// was printed. Print1Click gets its printer from askPrint in the dialog route and from
// scriptPrinter in a script run, with the global ScriptRunning choosing between them. The
// ChartPrintLayout tests at the end call the layout rules directly and need no printer.
class ChartPrintTest : public ChartWindowFixture
{
protected:
    QString pdf;
    // What the window proposed to the dialog. The -1 values show that the dialog was never asked.
    struct Offered
    {
        int count = -1, from = -1, to = -1;
    } offered;

    void SetUp() override
    {
        // The skip leaves SetUp at once, so the window and the rest of the fixture are not built
        // for a test that cannot read its PDF.
        if (!PopplerAvailable())
            GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are needed";
        ChartWindowFixture::SetUp();
        ScriptRunning = false;
        window->resize(800, 600);
        pdf = dir.filePath(QStringLiteral("charts.pdf"));
    }
    void TearDown() override
    {
        ChartWindowFixture::TearDown();
        ScriptRunning = false;
        // These are globals that outlive the window. -1 means that no page was given, so a range
        // set by one script test does not limit the next.
        PrintFromPage = PrintToPage = -1;
    }
    // Pages titled T1, T2, ...
    void addPages(int n)
    {
        for (int i = 1; i <= n; ++i) {
            GraphPage p = samplePage(3);
            // The number follows the count of pages in the book, so a second call continues it:
            // after three pages, addPages(6) makes T4 to T9.
            p.GLabels[kChartTitleLabel] = QStringLiteral("T%1").arg(book.NbGPages() + 1);
            window->TempGPage = std::move(p);
            window->AddGpage();
        }
    }
    void setPerSheet(const char *value)
    {
        settings.ini().writeBytes(QStringLiteral("PREFERENCES"), QStringLiteral("ChartsPerPage"), value);
    }
    // The print dialog answered: a page range or all pages, into the PDF.
    void printFromDialog(int from, int to, bool all)
    {
        window->askPrint = [=, this](QPrinter &printer, int count, int &f, int &t, bool &allPages) {
            // f and t carry the proposal in and the answer out, so they must be recorded before
            // the lines below overwrite them.
            offered = {count, f, t};
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            // The whole sheet printable, so that positions on the printable
            // page are positions on the sheet.
            printer.setFullPage(true);
            f = from;
            t = to;
            allPages = all;
            return true;
        };
        window->Print1Click();
    }
    void printFromScript(int from, int to)
    {
        // The globals are set before Print1Click, which reads them. ScriptRunning is cleared
        // afterwards so that a later print in the same test goes through the dialog again.
        ScriptRunning = true;
        PrintFromPage = from;
        PrintToPage = to;
        window->scriptPrinter = [this](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setFullPage(true);
            return true;
        };
        window->Print1Click();
        ScriptRunning = false;
    }
};

// Column (0 left, 1 right) and row of a word's centre on a grid of cols x rows.
QPoint cellOf(const PdfPage &page, const QString &word, int cols, int rows)
{
    const QPointF at = page.where(word);
    // A word that is not on the page has a negative position. Returning (-1, -1) gives one answer
    // for it, whatever the grid.
    if (at.x() < 0)
        return {-1, -1};
    // The position is a fraction of the sheet, and cutting off the decimals gives the cell. On a 2
    // x 2 grid a word at (0.75, 0.3) gives 1.5 and 0.6, so column 1, row 0.
    return {int(at.x() * cols), int(at.y() * rows)};
}

} // namespace

TEST_F(ChartPrintTest, FivePagesFourToASheet)
{
    setPerSheet("4");
    addPages(5);
    // Starts from page 1, so that the current page being 5 at the end shows that printing moved
    // through the pages.
    window->ListGraphClick(0);
    printFromDialog(1, 5, true);
    const PdfProbe probe = ProbePdf(pdf);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.pages, 2);
    EXPECT_EQ(probe.title, "Tolvara chart 1");
    ASSERT_EQ(probe.layout.size(), 2u);
    EXPECT_GT(probe.layout[0].width, probe.layout[0].height);  // landscape
    EXPECT_EQ(cellOf(probe.layout[0], "T1", 2, 2), QPoint(0, 0));
    EXPECT_EQ(cellOf(probe.layout[0], "T2", 2, 2), QPoint(1, 0));
    EXPECT_EQ(cellOf(probe.layout[0], "T3", 2, 2), QPoint(0, 1));
    EXPECT_EQ(cellOf(probe.layout[0], "T4", 2, 2), QPoint(1, 1));
    EXPECT_EQ(cellOf(probe.layout[1], "T5", 2, 2), QPoint(0, 0));
    // The second sheet holds only the chart left over: nothing from the first sheet is printed
    // again.
    EXPECT_EQ(cellOf(probe.layout[1], "T1", 2, 2), QPoint(-1, -1));
    EXPECT_EQ(book.CurrentGpage(), 5);
    EXPECT_EQ(MainGaugePosition, 0);
}

TEST_F(ChartPrintTest, ARangeTwoToASheetAndWhatTheDialogOffersAndRecords)
{
    RecordedLines recorded;
    setPerSheet("2");
    addPages(4);
    window->ListGraphClick(2);  // page 3 shown
    printFromDialog(2, 3, false);
    // The dialog is offered the number of pages, and the page shown as both ends of the range.
    EXPECT_EQ(offered.count, 4);
    EXPECT_EQ(offered.from, 3);
    EXPECT_EQ(offered.to, 3);
    const PdfProbe probe = ProbePdf(pdf);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.pages, 1);
    EXPECT_EQ(probe.title, "Tolvara chart 2");
    ASSERT_EQ(probe.layout.size(), 1u);
    EXPECT_LT(probe.layout[0].width, probe.layout[0].height);  // portrait
    EXPECT_EQ(cellOf(probe.layout[0], "T2", 1, 2), QPoint(0, 0));
    EXPECT_EQ(cellOf(probe.layout[0], "T3", 1, 2), QPoint(0, 1));
    EXPECT_EQ(book.CurrentGpage(), 3);

    // With all pages chosen the range is not used, so 0 and 0 do no harm and the recorded command
    // carries no FROM or TO.
    printFromDialog(0, 0, true);
    EXPECT_EQ(recorded.Lines(), (QStringList{"PRINT CHART FROM=2 TO=3;", "PRINT CHART;"}));
}

TEST_F(ChartPrintTest, OneAndEightToASheet)
{
    setPerSheet("1");
    addPages(3);
    printFromDialog(0, 0, true);
    PdfProbe probe = ProbePdf(pdf);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.pages, 3);
    ASSERT_EQ(probe.layout.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(probe.layout[i].width, probe.layout[i].height);
        EXPECT_GE(probe.layout[i].where(QStringLiteral("T%1").arg(i + 1)).x(), 0) << i;
    }

    // Any other stored value is eight to a sheet.
    setPerSheet("3");
    // The book now has 3 + 6 = 9 pages: eight fill the first sheet and the ninth starts another.
    addPages(6);
    printFromDialog(0, 0, true);
    probe = ProbePdf(pdf);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.pages, 2);
    ASSERT_EQ(probe.layout.size(), 2u);
    EXPECT_LT(probe.layout[0].width, probe.layout[0].height);
    // Charts run from left to right and then down. Chart 6, for example, is in column 5 % 2 = 1
    // and row 5 / 2 = 2.
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(cellOf(probe.layout[0], QStringLiteral("T%1").arg(i), 2, 4), QPoint((i - 1) % 2, (i - 1) / 2)) << i;
    EXPECT_EQ(cellOf(probe.layout[1], "T9", 2, 4), QPoint(0, 0));
}

TEST_F(ChartPrintTest, AScriptPrintsFromItsFirstPageWithoutADialog)
{
    RecordedLines recorded;
    addPages(5);  // no preference stored: two to a sheet
    window->askPrint = [](QPrinter &, int, int &, int &, bool &) -> bool {
        ADD_FAILURE() << "no dialog in a script run";
        return false;
    };
    // An end of -1 means up to the last page, so charts 3, 4 and 5 are printed, two on the first
    // sheet and one on the second.
    printFromScript(3, -1);
    const PdfProbe probe = ProbePdf(pdf);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.pages, 2);
    EXPECT_EQ(probe.title, "Tolvara chart 3");
    EXPECT_EQ(cellOf(probe.layout[0], "T3", 1, 2), QPoint(0, 0));
    EXPECT_EQ(cellOf(probe.layout[0], "T4", 1, 2), QPoint(0, 1));
    EXPECT_EQ(cellOf(probe.layout[1], "T5", 1, 2), QPoint(0, 0));
    EXPECT_TRUE(recorded.Lines().isEmpty());

    // A script without a printer stops.
    window->scriptPrinter = [](QPrinter &) { return false; };
    // Print1Click is called here directly, because printFromScript() would put a working printer
    // back in place of the one that fails.
    ScriptRunning = true;
    window->Print1Click();
    ScriptRunning = false;
    EXPECT_TRUE(StopRequested);
    EXPECT_TRUE(errorTexts().contains("No printer is available"));
}

TEST_F(ChartPrintTest, CancelStopsAfterTheSheetInProgress)
{
    setPerSheet("1");
    addPages(5);
    std::vector<int> gauge;
    // The signal arrives while Print1Click is still running, so clicking Cancel here acts in the
    // middle of the job. The second sheet is already printed by then and stays in the PDF.
    QObject::connect(window.get(), &TTestGr::sheetPrinted, window.get(), [&](int sheet) {
        gauge.push_back(MainGaugePosition);
        EXPECT_EQ(window->PrintProgress()->ChartPage->text(), QStringLiteral("%1 of 5").arg(sheet));
        if (sheet == 2)
            window->PrintProgress()->Cancel->click();
    });
    printFromDialog(0, 0, true);
    const PdfProbe probe = ProbePdf(pdf);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.pages, 2);
    EXPECT_EQ(gauge, (std::vector<int>{20, 40}));  // round(k / 5 * 100)
    EXPECT_EQ(MainGaugePosition, 0);
    EXPECT_EQ(book.CurrentGpage(), 2);
    EXPECT_TRUE(StopRequested);
}

TEST_F(ChartPrintTest, NothingToPrintAndAPrinterThatCannotStart)
{
    addPages(5);
    // With page 2 shown, the check near the end can tell that a print that failed leaves the
    // current page where it was.
    window->ListGraphClick(1);
    // Page 9 lies beyond the five in the book. The start is not pulled back to the last page, so
    // the range is empty and no file is made.
    printFromScript(9, -1);
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_TRUE(errorTexts().contains("No chart"));
    EXPECT_TRUE(StopRequested);

    service.clearShownBoxes();
    StopRequested = false;
    // The callback reads pdf only when printing starts, so changing it here is enough to send the
    // output to a folder that does not exist.
    pdf = dir.filePath(QStringLiteral("missing-folder/charts.pdf"));
    printFromDialog(0, 0, true);
    ASSERT_EQ(errorTexts().size(), 1);
    EXPECT_TRUE(errorTexts().first().contains("charts.pdf")) << errorTexts().first().toStdString();
    EXPECT_EQ(book.CurrentGpage(), 2);
    EXPECT_EQ(MainGaugePosition, 0);
    EXPECT_TRUE(window->PrintProgress() == nullptr || !window->PrintProgress()->isVisible());
}

TEST(ChartPrintLayout, ChartsPerSheetSettingsAndRanges)
{
    // A setting never stored means two to a sheet, whereas one that is stored but empty or unknown
    // means eight.
    EXPECT_EQ(ChartsPerSheetFromSetting(std::nullopt), 2);
    for (const auto &[stored, expected] : std::vector<std::pair<QString, int>>{
             {"1", 1}, {"2", 2}, {"4", 4}, {"8", 8}, {"3", 8}, {"", 8}, {"x", 8}})
        EXPECT_EQ(ChartsPerSheetFromSetting(stored), expected) << stored.toStdString();

    // The last sheet takes what is left and is not filled up.
    EXPECT_EQ(SheetsOfRange(1, 5, 4), (std::vector<std::vector<int>>{{1, 2, 3, 4}, {5}}));
    EXPECT_EQ(SheetsOfRange(2, 3, 2), (std::vector<std::vector<int>>{{2, 3}}));
    EXPECT_TRUE(SheetsOfRange(9, 5, 1).empty());

    // A start below 1 becomes 1, and an end that is missing or too large becomes the count. A
    // start beyond the count is kept, so {9, -1, 5} gives 9 to 5, which counts as empty.
    const struct
    {
        int from, to, count, expectFrom, expectTo;
    } ranges[] = {{-1, -1, 5, 1, 5}, {3, -1, 5, 3, 5}, {0, 9, 5, 1, 5}, {9, -1, 5, 9, 5}, {-1, -1, 0, 1, 0}};
    for (const auto &r : ranges) {
        const PrintRange range = ClampPrintRange(r.from, r.to, r.count);
        EXPECT_EQ(range.from, r.expectFrom);
        EXPECT_EQ(range.to, r.expectTo);
    }
    EXPECT_TRUE(ClampPrintRange(9, -1, 5).empty());
    EXPECT_TRUE(ClampPrintRange(-1, -1, 0).empty());

    const SheetLayout eight = SheetLayoutFor(8);
    ASSERT_EQ(eight.positions.size(), 8u);
    // Index 6 is the seventh chart, at the left of the fourth row. The margins are percentages in
    // the order left, top, right, bottom: 100 - 74 - 2 leaves 24 for the height and 100 - 4 - 51
    // leaves 45 for the width.
    EXPECT_EQ(eight.positions[6], (PrintMargins{4, 74, 51, 2}));  // row 4: a = 24 * 4 - 22
}

TEST(ChartPrintLayout, APieKeepsItsProportions)
{
    // Portrait 1000 x 1400, chart 640 x 400: target 1.6 * (1000 / 1400) * 0.8
    // = 0.914; the side margins grow from 5 to 22 (by hand: (900 - 20 i) / 630
    // falls below the target first at i = 17).
    EXPECT_EQ(SetPrintMargins(true, {640, 400}, {1000, 1400}, true, {5, 5, 5, 50}), (PrintMargins{22, 5, 22, 50}));
    // Not a pie: unchanged.
    EXPECT_EQ(SetPrintMargins(false, {640, 400}, {1000, 1400}, true, {5, 5, 5, 50}), (PrintMargins{5, 5, 5, 50}));
    // A chart of no height can never be wide enough: the loop ends while
    // the rectangle still has some height.
    const PrintMargins flat = SetPrintMargins(true, {640, 0}, {1000, 1400}, true, {5, 5, 5, 50});
    EXPECT_LT(flat.top + flat.bottom, 100);
    // Only the height is reduced in this case, so the side margins keep their starting value.
    EXPECT_EQ(flat.left, 5);
    // The opposite case: with no chart width the target is zero, which no side margin can reach.
    // The loop must still stop while some width is left.
    const PrintMargins thin = SetPrintMargins(true, {0, 400}, {1000, 1400}, true, {5, 5, 5, 50});
    EXPECT_LT(thin.left + thin.right, 100);
}
