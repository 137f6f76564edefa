// BANNER as scripts run it: dialog runs recorded with Record on replay to
// the same pages, and a batch job of the program (OPEN, WEIGHT, the
// statements, SAVE NOTEBOOK, QUIT) saves the pages of the equal dialog runs.
#include "option_test_support.h"
#include "script_test_support.h"

#include "analysis/chooser_model.h"
#include "notebook/analysis_handlers.h"
#include "notebook/notebook_file.h"
#include "notebook/notebook_model.h"
#include "recorded_lines.h"
#include "test_data_table.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <functional>

namespace {

using Settings = std::function<void(OptionSet &)>;

// Both tests run BANNER on one six-row table, built afresh by SetUp for each test. One records
// dialog runs and replays them; the other starts the program on a script and compares the notebook
// it saves with the pages of a dialog run in this process. That comparison holds only while both
// sides use the same rows, weight and statistics.
class BannerScriptTest : public ReplayTest
{
protected:
    void SetUp() override
    {
        ReplayTest::SetUp();
        // Two decimals: what a table opened without a dictionary shows.
        openData("S,DOUBLE,8,2,NULL;B1,DOUBLE,8,2,NULL;B2,DOUBLE,8,2,NULL;W,DOUBLE,8,2,NULL");
        // Each row is S, B1, B2, W. The weights differ so that a run that ignored W would show
        // other counts: S = 2 with B1 = 1 has two rows but a weighted count of 3 + 1 = 4.
        const double rows[][4] = {{1, 1, 1, 1}, {2, 1, 2, 3}, {3, 2, 1, 1}, {1, 2, 2, 2}, {2, 1, 1, 1}, {3, 2, 2, 1}};
        for (const auto &r : rows)
            data->append({{"S", N(r[0])}, {"B1", N(r[1])}, {"B2", N(r[2])}, {"W", N(r[3])}});
    }
};

const struct
{
    const char *title;
    Settings settings;
} kRuns[] = {
    {"the defaults", [](OptionSet &) {}},
    {"horizontal cells, totals right and bottom, lines, every statistic",
     [](OptionSet &s) {
         s.setChecked("Cell_Horizontal", true);
         s.setChecked("RowPct", true);
         s.setChecked("PctSymbol", true);
         s.setValue("CellDecimal", 2);
         s.setChecked("RowTotal", true);
         s.setChecked("RTotal_Right", true);
         s.setChecked("ColumnTotal", true);
         s.setChecked("Total_Bottom", true);
         s.setChecked("Separator_Line", true);
         s.setChecked("Vline_Cells", true);
         s.setChecked("Median", true);
         s.setChecked("Variance", true);
         s.setChecked("StdError", true);
         s.setValue("WidthOfCell", 9);
         s.setValue("WidthOfStub", 20);
     }},
};

TEST_F(BannerScriptTest, RecordedRunsReplay)
{
    for (const auto &r : kRuns) {
        SCOPED_TRACE(r.title);
        expectRecordedRunReplays(Banner1Click, r.settings, {"B1", "B2"}, {"S"});
    }
}

TEST_F(BannerScriptTest, BatchJobSavesTheDialogsPage)
{
    const QString folder = home.root() + "jobs/";
    QDir().mkpath(folder);
    const QString tablePath = QString::fromStdString(data->table.path());
    // The table is closed while its file is copied, and opened again because the dialog run below
    // reads it.
    data->table.close();
    ASSERT_TRUE(QFile::copy(tablePath, folder + "banner.dbf"));
    data->table.open(tablePath.toStdString());

    QFile script(folder + "job.scr");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // OPEN names the file without a folder, so it depends on the working directory set for the
    // program below; SAVE NOTEBOOK gets the full path.
    script.write("OPEN \"banner.dbf\";\r\n"
                 "WEIGHT W;\r\n"
                 "BANNER S by B1 B2 / FREQ COL MEAN STDDEV VALIDN;\r\n"
                 "SAVE NOTEBOOK FILE=\"" + folder.toUtf8() + "out\";\r\n"
                 "QUIT;\r\n");
    script.close();
    // Must come before the start, since a child process receives its environment when it starts.
    home.setEnv("QT_QPA_PLATFORM", "offscreen");
    QProcess program;
    program.setWorkingDirectory(folder);
    program.start(TOLVARA_BINARY_DIR "/tolvara", {folder + "job.scr"});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(program.waitForFinished(60000));
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
    NotebookModel saved;
    QString error;
    ASSERT_TRUE(ReadNotebookFile(folder + "out.QNB", saved, &error)) << error.toStdString();

    // W as the third argument matches the script's WEIGHT W, and the untouched options must give
    // the same statistics as FREQ COL MEAN STDDEV VALIDN.
    TestDataTable::choose({"B1", "B2"}, {"S"}, "W");
    dialogRun(Banner1Click, [](OptionSet &) {});
    const QStringList dialogPages = pages();
    // Stops here on a wrong count, because the next check indexes the first page.
    ASSERT_EQ(dialogPages.size(), 1);
    // b1 = 1 holds s = 2 four times (weights 3 and 1)
    EXPECT_TRUE(dialogPages[0].contains("| 2.00" + QString(18, ' ') + "|     4       . |     1       3 |"));
    EXPECT_EQ(pages(saved), dialogPages);
}

} // namespace
