// File > Chart, the chart window's shared commands, and the script's OPEN,
// SAVE CHART and PRINT CHART reaching the chart window through the main
// block.
#include "app/main_block.h"
#include "app/main_window.h"
#include "chart_test_support.h"
#include "file_utils.h"
#include "temp_home.h"

#include "chartbook/chart_file.h"
#include "core/file_history.h"
#include "script/script_interpreter.h"
#include "script/script_source.h"
#include "ui/charts/test_gr.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QTemporaryDir>

namespace {

// Checks that chart books get from disk into the chart window and back, once through script
// commands and once through the main window's File commands. Both tests work on the chart window
// held in the global TestGr and replace its print and file dialogs with hooks. The message service
// is NonInteractive while they run and goes back to Automatic at the end, since it is shared by
// the tests that follow.
const QString kFixtures = QStringLiteral(TOLVARA_FIXTURES "/charts/");

} // namespace

TEST(ChartFileCommands, ScriptOpensSavesAndPrintsChartBooks)
{
    ScopedTempHome home;
    QDir().mkpath(home.root() + "program");
    // The program folder must exist before start-up is given its path, and the main block is
    // started on that state. TestGr is used only after it, once the assertion has shown that the
    // window exists.
    InitialiseStartupState(home.root() + "program", home.root() + "etc");
    auto &service = InteractionService::instance();
    service.setMode(InteractionService::Mode::NonInteractive);
    StartMainBlock();
    // Boxes from start-up are dropped, so the loop after the run judges only those the script
    // caused.
    service.clearShownBoxes();

    const QString book = home.root() + "book.chx";
    ASSERT_TRUE(QFile::copy(kFixtures + "two_pages.chx", book));
    const QString pdf = home.root() + "printed.pdf";
    ASSERT_TRUE(TestGr);
    // Printing goes to a PDF file, so the test needs no real printer. Returning true lets the
    // print go on.
    TestGr->scriptPrinter = [&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    // The save name has no extension: "saved" becomes saved.CHX, and the book takes that name.
    ScriptText script({"OPEN \"" + book + "\";", "SAVE CHART FILE=\"" + home.root() + "saved\";",
                       "PRINT CHART FROM=2;"});
    const ScriptRunResult result = RunScriptSource(script, kRunAll, QString());
    EXPECT_TRUE(result.started);
    for (const BoxRecord &box : service.shownBoxes())
        EXPECT_NE(box.kind, BoxKind::Error) << box.text.toStdString();
    EXPECT_EQ(TestGr->Book().NbGPages(), 2);
    EXPECT_EQ(TestGr->Book().ChartFileName, home.root() + "saved.CHX");
    EXPECT_EQ(ReadChartPages(readFile(home.root() + "saved.CHX")).pages.size(), 2u);
    EXPECT_TRUE(QFileInfo::exists(pdf));
    // Pages count from 1, so printing from page 2 of a two-page book leaves the last page current.
    EXPECT_EQ(TestGr->Book().CurrentGpage(), 2);

    // The book is emptied while its window still exists; the windows go next and the start-up
    // state last.
    TestGr->Book().DeleteAllCharts();
    FreeLongLivedWindows();
    FinaliseStartupState();
    service.setMode(InteractionService::Mode::Automatic);
}

TEST(ChartFileCommands, FileMenuAndButtonsFollowTheBook)
{
    ScopedSettingsFile settings;
    auto &service = InteractionService::instance();
    service.setMode(InteractionService::Mode::NonInteractive);
    QTemporaryDir dir;
    {
        // The enclosing block ends the main window's life while the service is still
        // NonInteractive.
        TMain main;
        Main = &main;
        auto *chart = new TTestGr;
        TestGr = chart;
        ChartBook &book = chart->Book();
        book.DeleteAllCharts();
        main.show();
        // The shared items follow the active window, so the chart window has to be in front before
        // they are checked.
        main.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(chart->parentWidget()));
        ASSERT_EQ(main.activeTag(), 1);

        // Refreshes the menus before each look, so the answer fits the book as it is at that
        // moment.
        const auto enabled = [&main](const char *name) {
            main.UpdateMenusButtons();
            return main.item(QLatin1String(name))->isEnabled();
        };
        for (const char *name : {"SaveChart", "SaveChartAs", "ExportChart", "AppendChart", "Print", "PrintButton",
                                 "SaveButton"})
            EXPECT_FALSE(enabled(name)) << name;
        for (const char *name : {"NewChart", "OpenChart", "ReopenChart", "NewButton", "OpenButton"})
            EXPECT_TRUE(enabled(name)) << name;

        // Open: the dialog's file becomes the book, and joins the history.
        const QString file = dir.filePath(QStringLiteral("two.chx"));
        ASSERT_TRUE(QFile::copy(kFixtures + "two_pages.chx", file));
        // This hook stays set for the append below, which reads the same file again: 2 pages plus
        // 2 make 4. Reopening from the history then adds 2 more, giving 6.
        chart->askOpenChart = [&](const QString &) { return file; };
        main.item(QStringLiteral("OpenChart"))->trigger();
        EXPECT_EQ(book.NbGPages(), 2);
        EXPECT_EQ(FileHistoryEntries(kChartFilesHistory), QStringList{file});
        for (const char *name : {"SaveChart", "SaveChartAs", "ExportChart", "AppendChart", "Print", "PrintButton",
                                 "SaveButton"})
            EXPECT_TRUE(enabled(name)) << name;

        // Append from: the pages join the book, which keeps its name.
        main.item(QStringLiteral("AppendChart"))->trigger();
        EXPECT_EQ(book.NbGPages(), 4);
        EXPECT_EQ(book.ChartFileName, file);
        // Reopen: the pages of the history entry join the book.
        main.OpenChartFromHistory(file);
        EXPECT_EQ(book.NbGPages(), 6);

        // The toolbar's Save and Print reach the chart window.
        main.SaveButtonClick();
        // Appending kept the book's name, so the save writes all 6 pages over the file that held
        // 2. Afterwards two._HX stands beside it.
        EXPECT_EQ(ReadChartPages(readFile(file)).pages.size(), 6u);
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("two._HX"))));
        bool asked = false;
        // The flag becomes true only if the hook is called with all 6 pages. Returning false
        // stands for Cancel, so nothing is printed.
        chart->askPrint = [&](QPrinter &, int count, int &, int &, bool &) {
            asked = count == 6;
            return false;
        };
        main.PrintClick();
        EXPECT_TRUE(asked);

        // New: an unmodified book is emptied at once.
        EXPECT_FALSE(book.Modified);
        main.NewButtonClick();
        EXPECT_EQ(book.NbGPages(), 0);
        EXPECT_FALSE(enabled("SaveChart"));

        // The chart window is deleted while main still lives, and both globals are cleared so that
        // no later test follows a dangling pointer.
        delete chart;
        Main = nullptr;
        TestGr = nullptr;
    }
    service.setMode(InteractionService::Mode::Automatic);
}
