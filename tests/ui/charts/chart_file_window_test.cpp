// The chart window's Open, Save and Save As of chart-book files, on the
// fixtures of tests/fixtures/charts (written by make_chx.py).
#include "chart_window_fixture.h"
#include "file_utils.h"
#include "recorded_lines.h"
#include "sample_pages.h"

#include "chartbook/chart_file.h"
#include "core/file_helpers.h"
#include "core/file_history.h"
#include "ui/charts/test_gr.h"

#include <QTemporaryDir>

namespace {

const QString kFixtures = QStringLiteral(TOLVARA_FIXTURES "/charts/");

class ChartFileWindowTest : public ChartWindowFixture
{
protected:
    // A copy of a fixture in the temporary folder.
    QString copyOf(const char *fixture, const QString &name = QString())
    {
        const QString target = dir.filePath(name.isEmpty() ? QLatin1String(fixture) : name);
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(kFixtures + QLatin1String(fixture), target));
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }
    void addPages(int n)
    {
        for (int i = 0; i < n; ++i) {
            window->TempGPage = samplePage(3);
            window->AddGpage();
        }
    }
};

} // namespace

TEST_F(ChartFileWindowTest, OpeningIntoAnEmptyBookKeepsTheStoredSettingsAndNamesTheBook)
{
    RecordedLines recorded;
    const QString file = copyOf("two_pages.chx");
    book.Modified = true;
    book.NewlyCreated = true;
    window->OpenChartFile(file);

    ASSERT_EQ(book.NbGPages(), 2);
    EXPECT_EQ(book.CurrentGpage(), 1);
    EXPECT_EQ(book.ChartFileName, file);
    EXPECT_FALSE(book.Modified);
    EXPECT_FALSE(book.NewlyCreated);
    EXPECT_FALSE(StopRequested);
    EXPECT_EQ(window->windowTitle(), "Chart - two_pages.chx");
    // As stored, not as a new page: a new page gets Grid 0 and its decimals
    // computed again.
    EXPECT_EQ(book.page(1)->Grid, 3);
    EXPECT_EQ(book.page(1)->NbDecimals, 112);
    EXPECT_EQ(book.page(1)->ToolPos, 3);
    EXPECT_EQ(book.ListGraph(), (QStringList{"Weight", "Regions"}));
    EXPECT_EQ(recorded.Lines(), QStringList{"OPEN \"" + file + "\";"});
    // A file given by name does not join the history.
    EXPECT_TRUE(FileHistoryEntries(kChartFilesHistory).isEmpty());
    EXPECT_TRUE(errorTexts().isEmpty());
}

TEST_F(ChartFileWindowTest, OpeningIntoABookWithPagesAppendsAndKeepsItsName)
{
    addPages(3);
    book.ChartFileName = dir.filePath(QStringLiteral("mine.chx"));
    window->OpenChartFile(copyOf("two_pages.chx"));
    EXPECT_EQ(book.NbGPages(), 5);
    EXPECT_EQ(book.CurrentGpage(), 1);
    EXPECT_EQ(book.page(4)->GraphType, 12);
    // Appending does not rename the book, nor mark it saved.
    EXPECT_EQ(book.ChartFileName, dir.filePath(QStringLiteral("mine.chx")));
    EXPECT_TRUE(book.Modified);

    // Append from the menu into an untitled book with pages leaves it untitled.
    book.DeleteAllCharts();
    addPages(1);
    const QString chosen = copyOf("two_pages.chx", QStringLiteral("other.chx"));
    window->askOpenChart = [&](const QString &) { return chosen; };
    window->OpenChartFile();
    EXPECT_EQ(book.NbGPages(), 3);
    EXPECT_TRUE(book.ChartFileName.isEmpty());
    // A file chosen in the dialog joins the history, and the dialog starts
    // in its folder next time.
    EXPECT_EQ(FileHistoryEntries(kChartFilesHistory), QStringList{chosen});
    EXPECT_EQ(window->OpenChartFolder, dir.path());
}

TEST_F(ChartFileWindowTest, EmptyDamagedAndUnreadableFiles)
{
    window->OpenChartFile(copyOf("empty.chx"));
    EXPECT_EQ(book.NbGPages(), 0);
    EXPECT_TRUE(book.ChartFileName.isEmpty());
    EXPECT_TRUE(errorTexts().isEmpty());

    window->OpenChartFile(copyOf("damaged_data_cut.chx"));
    EXPECT_EQ(book.NbGPages(), 1);  // the page before the damage
    EXPECT_TRUE(StopRequested);
    ASSERT_EQ(errorTexts().size(), 1);
    EXPECT_TRUE(errorTexts().first().startsWith("Invalid file format")) << errorTexts().first().toStdString();

    service.clearShownBoxes();
    const int before = book.NbGPages();
    const QString name = book.ChartFileName;
    window->OpenChartFile(dir.filePath(QStringLiteral("missing.chx")));
    EXPECT_EQ(book.NbGPages(), before);
    EXPECT_EQ(book.ChartFileName, name);
    EXPECT_TRUE(StopRequested);
    ASSERT_EQ(errorTexts().size(), 1);
    EXPECT_TRUE(errorTexts().first().contains("missing.chx"));

    // A cancelled open dialog changes nothing and shows nothing.
    service.clearShownBoxes();
    window->askOpenChart = [](const QString &) { return QString(); };
    window->OpenChartFile();
    EXPECT_EQ(book.NbGPages(), before);
    EXPECT_TRUE(errorTexts().isEmpty());
}

TEST_F(ChartFileWindowTest, SavingKeepsThePreviousFileAndAFailedSaveKeepsEverything)
{
    const QString file = copyOf("two_pages.chx", QStringLiteral("book.chx"));
    const QByteArray original = readFile(file);
    window->OpenChartFile(file);
    addPages(1);
    ASSERT_TRUE(book.Modified);

    ASSERT_TRUE(window->SaveChartFile());
    EXPECT_FALSE(book.Modified);
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("book._HX"))), original);
    const ChartFileReadResult saved = ReadChartPages(readFile(file));
    EXPECT_EQ(saved.pages.size(), 3u);
    const QByteArray afterFirstSave = readFile(file);

    // A write that fails: the error names the file, both files stay, the
    // book stays modified, and the new-book question keeps it.
    addPages(1);
    FileWriteCheck = [](const QString &) { return false; };
    service.clearShownBoxes();
    EXPECT_FALSE(window->SaveChartFile());
    ASSERT_EQ(errorTexts().size(), 1);
    EXPECT_TRUE(errorTexts().first().contains(file));
    EXPECT_EQ(readFile(file), afterFirstSave);
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("book._HX"))), original);
    EXPECT_TRUE(book.Modified);

    service.queueAnswer(mrYes);
    window->NewChartWindow();
    EXPECT_TRUE(StopRequested);
    EXPECT_EQ(book.NbGPages(), 4);
}

TEST_F(ChartFileWindowTest, SaveAsNamesTheBookAndACancelKeepsIt)
{
    addPages(2);
    // Cancelled: nothing written, and the new-book question keeps the book.
    window->askSaveChart = [](const QString &, const QString &) { return QString(); };
    service.queueAnswer(mrYes);
    window->NewChartWindow();
    EXPECT_TRUE(window->SaveCancelled);
    EXPECT_TRUE(StopRequested);
    EXPECT_EQ(book.NbGPages(), 2);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    QString proposed = QStringLiteral("<none>");
    window->askSaveChart = [&](const QString &, const QString &name) {
        proposed = name;
        return dir.filePath(QStringLiteral("charts"));
    };
    ASSERT_TRUE(window->SaveAsgraphic());
    EXPECT_EQ(proposed, "");
    const QString file = dir.filePath(QStringLiteral("charts.CHX"));
    EXPECT_EQ(book.ChartFileName, file);
    EXPECT_EQ(window->windowTitle(), "Chart - charts.CHX");
    EXPECT_EQ(FileHistoryEntries(kChartFilesHistory), QStringList{file});
    EXPECT_FALSE(book.Modified);
    EXPECT_EQ(ReadChartPages(readFile(file)).pages.size(), 2u);

    // Yes to the new-book question now saves under the name and empties the book.
    addPages(1);
    StopRequested = false;
    service.queueAnswer(mrYes);
    window->NewChartWindow();
    EXPECT_FALSE(StopRequested);
    EXPECT_EQ(book.NbGPages(), 0);
    EXPECT_EQ(ReadChartPages(readFile(file)).pages.size(), 3u);
}
