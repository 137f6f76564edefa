// The time-series, single-case and sensitivity commands as scripts run
// them: a dialog run recorded with Record on replays to the same pages, and
// a batch job of the program (OPEN, the statements, SAVE NOTEBOOK, QUIT)
// saves the pages of the equal dialog runs.
#include "option_test_support.h"
#include "script_test_support.h"

#include "chartbook/chart_book.h"
#include "core/shell_services.h"
#include "notebook/notebook_file.h"
#include "notebook/notebook_model.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"
#include "notebook/series_handlers.h"
#include "recorded_lines.h"
#include "test_data_table.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <functional>
#include <memory>

namespace {

using Settings = std::function<void(OptionSet &)>;

// Eleven cases shared by the three analyses. PHASE runs in blocks of 3, 3, 3 and 2 cases (1, 2, 1,
// 2), so the single-case design has two changes back and forth; STATE is 1 for the first five
// cases and 0 for the other six.
class SeriesScriptTest : public ReplayTest
{
protected:
    void SetUp() override
    {
        ReplayTest::SetUp();
        // Two decimals everywhere: what a table opened without a dictionary shows.
        openData("SALES,DOUBLE,8,2,NULL;PHASE,DOUBLE,8,2,NULL;SCORE,DOUBLE,8,2,NULL;RISK,DOUBLE,8,2,NULL;"
                 "STATE,DOUBLE,8,2,NULL");
        const double sales[] = {3, 5, 4, 6, 8, 7, 9, 12, 10, 11, 13};
        const double phase[] = {1, 1, 1, 2, 2, 2, 1, 1, 1, 2, 2};
        const double score[] = {2, 4, 3, 7, 9, 8, 5, 6, 4, 9, 10};
        const double risk[] = {5, 7, 8, 9, 9, 1, 2, 3, 5, 6, 9};
        for (int i = 0; i < 11; ++i)
            data->append({{"SALES", N(sales[i])},
                           {"PHASE", N(phase[i])},
                           {"SCORE", N(score[i])},
                           {"RISK", N(risk[i])},
                           {"STATE", N(i < 5 ? 1 : 0)}});
    }
};

// One analysis as a user would set it up in its dialog: the handler, the chosen X and Y variables
// and the options. The title only labels a failure.
struct DialogRun
{
    const char *title;
    void (*handler)();
    QStringList x, y;
    Settings settings;
};

// The order matters: the batch test compares its pages with these runs one by one, so the entries
// must stay in the order of the statements in job.scr, with equal options.
const DialogRun kRuns[] = {
    {"time series: log, one difference, correlograms of 12 lags, the chart",
     Timeseries1Click,
     {},
     {"SALES"},
     [](OptionSet &s) {
         s.setChecked("TakeLog", true);
         s.setChecked("TakeDifference", true);
         s.setValue("NbDifferences", 1);
         s.setChecked("ACF", true);
         s.setChecked("PACF", true);
         s.setValue("NBLag", 12);
         s.setChecked("GraphPlot2", true);
     }},
    {"single case: brief statistics, a moving average of 3, control bars",
     Singlecasedesign1Click,
     {"PHASE"},
     {"SCORE"},
     [](OptionSet &s) {
         s.setItem("Statistics", 1);
         s.setItem("TypeSmooth", 1);
         s.setText("SmoothString", "3");
         s.setChecked("ControlBars", true);
         s.setText("ConfidenceWidth", "95");
     }},
    {"sensitivity: higher scores, both tables, the ROC curve",
     Sensitivity1Click,
     {"RISK"},
     {"STATE"},
     [](OptionSet &s) {
         s.setText("Value", "1");
         s.setChecked("Orientation_Higher", true);
         s.setChecked("SensitivityStats", true);
         s.setChecked("ErrorRateStats", true);
         s.setChecked("ROCCurve", true);
         // Switched off explicitly, since the job's SENSITIVITY statement asks for ROC alone among
         // the curves.
         s.setChecked("ErrorRateCurve", false);
     }},
};

TEST_F(SeriesScriptTest, RecordedRunsReplay)
{
    for (const DialogRun &r : kRuns) {
        SCOPED_TRACE(r.title);
        // The ASSERTs inside the helper leave only the helper, so a failing analysis does not keep
        // the next ones from being tried.
        expectRecordedRunReplays(r.handler, r.settings, r.x, r.y);
    }
}

TEST_F(SeriesScriptTest, BatchJobSavesTheDialogsPages)
{
    // the table as the job finds it
    const QString folder = home.root() + "jobs/";
    QDir().mkpath(folder);
    const QString tablePath = QString::fromStdString(data->table.path());
    // Closed while the file is copied and opened again afterwards, because the dialog runs further
    // down read the same table.
    data->table.close();
    ASSERT_TRUE(QFile::copy(tablePath, folder + "series.dbf"));
    data->table.open(tablePath.toStdString());

    QFile script(folder + "job.scr");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Each statement spells out the options of the kRuns entry in the same place: MAVG(3), for
    // one, stands for TypeSmooth 1 with SmoothString "3". Y comes before "by" and X after it.
    script.write("OPEN \"series.dbf\";\r\n"
                 "TIME-SERIES SALES / LOG DIFF=1 ACF PACF LAG=12 PLOT;\r\n"
                 "SCED SCORE by PHASE / BRIEF MAVG(3) RBAR CI=95;\r\n"
                 "SENSITIVITY STATE by RISK / VALUE=1 HIGH SSTAT ESTAT ROC;\r\n"
                 "SAVE NOTEBOOK FILE=\"" + folder.toUtf8() + "out\";\r\n"
                 "QUIT;\r\n");
    script.close();
    // The child process inherits this, so Qt starts without a display.
    home.setEnv("QT_QPA_PLATFORM", "offscreen");
    QProcess program;
    // The job opens "series.dbf" by its bare name, which is looked up from here.
    program.setWorkingDirectory(folder);
    program.start(TOLVARA_BINARY_DIR "/tolvara", {folder + "job.scr"});
    ASSERT_TRUE(program.waitForStarted(10000));
    // A job that waits for an answer fails here after a minute instead of blocking the test.
    ASSERT_TRUE(program.waitForFinished(60000));
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
    NotebookModel saved;
    QString error;
    // SAVE NOTEBOOK was given "out" without an extension; the saved notebook is expected under
    // .QNB.
    ASSERT_TRUE(ReadNotebookFile(folder + "out.QNB", saved, &error)) << error.toStdString();

    // The notebook of this process is still empty from SetUp, since the job ran in another
    // process; these runs fill it with the pages to compare.
    for (const DialogRun &r : kRuns) {
        TestDataTable::choose(r.x, r.y);
        dialogRun(r.handler, r.settings);
    }
    const QStringList dialogPages = pages();
    ASSERT_EQ(dialogPages.size(), 3);
    EXPECT_EQ(pages(saved), dialogPages);
}

} // namespace
