#include "notebook/addon_modules.h"

#include "chartbook/chart_book.h"
#include "core/addon_tools.h"
#include "core/external_programs.h"
#include "file_utils.h"
#include "handler_test_support.h"
#include "platform/ini_file.h"
#include "standin.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// 16 header lines of a module chart file, the first given.
QByteArray plotHeader(const QByteArray &first = "XMIN=0")
{
    return first + "\r\nXMAX=10\r\nXGAP=2\r\n1\r\nnot read\r\n-1\r\nYMAX=5\r\n1\r\n2\r\nx\r\nx\r\n"
                   "TITLE=Module chart\r\nLeft\r\nRight\r\nBottom\r\nx\r\n";
}

class AddonModuleTest : public HandlerTest
{
protected:
    QString folder;

    void SetUp() override
    {
        HandlerTest::SetUp();
        // Clears the switches: a /XTEMP left by another test would keep answer files whose removal
        // the tests check.
        SetProgramArguments({});
        folder = home.root() + "module/";
        QDir().mkpath(folder);
        CurrentAddon = AddonInfoType();
    }
    void TearDown() override
    {
        CurrentAddon = AddonInfoType();
        HandlerTest::TearDown();
    }
    QStringList folderFiles() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
};

TEST_F(AddonModuleTest, OutputPagesEndAtFormFeeds)
{
    // Text after a form feed on the same line does not start the new page: the second page is
    // titled Second, not next.
    writeFile(folder + "OUTPUT.TXT", "First page\r\nline\r\n\fnext\r\nSecond\r\n\f\r\nThird\r\n\f\r\n");
    ReadModuleOutputFile(folder + "OUTPUT.TXT");
    // Three form-feed lines, four pages; the last is empty.
    EXPECT_EQ(pageTitles(), QStringList({"First page", "Second", "Third", ""}));
    EXPECT_FALSE(QFile::exists(folder + "OUTPUT.TXT"));

    // Binary output still becomes text pages.
    QByteArray junk;
    // As 37 is odd, i * 37 runs through each of the 256 byte values twice, so the input holds
    // NULs, form feeds and lone line-end characters.
    for (int i = 0; i < 512; ++i)
        junk += static_cast<char>(i * 37);
    EXPECT_FALSE(SplitModuleOutput(junk).empty());
}

TEST_F(AddonModuleTest, ChartFileBecomesAChartPage)
{
    const QString path = folder + "PLOTFILE.TXT";
    writeFile(path, plotHeader() + "1\t2\t3\t4\t5\t6\r\n7\t8\r\n\tabc\t9\t9\t9\t9\r\n");
    ImportModuleResults(path);
    ChartBook &book = TheChartBook();
    ASSERT_EQ(book.NbGPages(), 1);
    const GraphPage &p = *book.page(1);
    EXPECT_EQ(p.GraphType, 20);
    EXPECT_EQ(p.GType, 8);
    EXPECT_EQ(p.Grid, 3);
    EXPECT_EQ(p.DataNbY, 3);
    EXPECT_EQ(p.DataNbX, 6);
    ASSERT_TRUE(p.Gdata && p.GStat);
    EXPECT_EQ(p.Gdata->RowCount(), 3);
    EXPECT_EQ(p.GStat->RowCount(), 1);
    EXPECT_EQ(p.GStat->Cols(), 1);
    EXPECT_EQ(p.stat(1, 1), 0.0);
    EXPECT_EQ(p.GXmin, 0.0);
    EXPECT_EQ(p.GXMax, 10.0);
    EXPECT_EQ(p.GYmin, -1.0);
    EXPECT_EQ(p.label(0), "Left");
    EXPECT_EQ(p.label(1), "Right");
    EXPECT_EQ(p.label(2), "Module chart");
    EXPECT_EQ(p.label(3), "Bottom");
    EXPECT_EQ(p.data(2, 2), 8.0);
    EXPECT_EQ(p.data(2, 6), 8.0);  // a short row repeats its last field
    // An empty field and one that is no number both become this value, about the largest float,
    // whereas a header that is no number becomes SystemMissingValue, as checked at the end.
    // Indices count from 1, row first.
    EXPECT_EQ(p.data(3, 1), 3.402823466e+38);
    EXPECT_EQ(p.data(3, 2), 3.402823466e+38);
    EXPECT_EQ(p.data(3, 3), 9.0);
    EXPECT_FALSE(QFile::exists(path));

    // 16 lines or fewer add nothing; the keep switch keeps the file.
    SetProgramArguments({"/XTEMP"});
    writeFile(path, plotHeader("abc"));
    ImportModuleResults(path);
    EXPECT_EQ(book.NbGPages(), 1);
    EXPECT_TRUE(QFile::exists(path));
    GraphPage page;
    // The added 1 makes a 17th line, just enough for a page. The call fills a local page, so its
    // result can be checked apart from the chart book.
    ASSERT_TRUE(BuildModuleChartPage(QString::fromLatin1(plotHeader("abc") + "1").split("\r\n"), page));
    EXPECT_EQ(page.GXmin, SystemMissingValue);  // a header that is no number
}

TEST_F(AddonModuleTest, ResidualsAreStandardised)
{
    // Residuals 1, 2, 3, 6: mean 3, squares 14, s^2 = 14 / 3 * 4 / 3 = 56 / 9,
    // s = 2.494438 (hand calculation).
    std::vector<ResidualRow> rows =
        ReadResidualRows("* comment\r\n10 1 11\r\npred=20, res=2, obs=22\r\n30\t3\t33\r\n40 6 46\r\nnothing\r\n", 0);
    // The comment line and the line without numbers are skipped, labels and commas around the
    // numbers are passed over, and the order is predicted, residual, obtained.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].predicted, 20.0);
    EXPECT_EQ(rows[1].obtained, 22.0);
    StandardiseResiduals(rows);
    // (1 - 3) / 2.494438. The rows are changed in place, and the residual of 3, equal to the mean,
    // becomes 0.
    EXPECT_NEAR(rows[0].residual, -0.801784, 1e-6);
    EXPECT_NEAR(rows[2].residual, 0.0, 1e-12);
    EXPECT_NEAR(rows[3].residual, 1.202676, 1e-6);
    EXPECT_EQ(ReadResidualRows("1 1 1\n2 2 2\n3 3 3\n", 2).size(), 2u);  // the case limit

    std::vector<ResidualRow> one{{1, 5, 6}};
    StandardiseResiduals(one);
    EXPECT_EQ(one[0].residual, 0.0);  // n = 1: 0 rather than 0 / 0
}

TEST_F(AddonModuleTest, ResidualChartsFollowTheirFlags)
{
    data = std::make_unique<TestDataTable>("Y,DOUBLE,8,2,NULL");
    const QString path = folder + "RESPLOT.TXT";
    writeFile(path, "10 1 11\r\n20 2 22\r\n30 3 33\r\n40 6 46\r\n");
    CreateGraphs(path, 0, 0, true, false, false, 0);
    ASSERT_EQ(TheChartBook().NbGPages(), 1);
    EXPECT_TRUE(TheChartBook().ListGraph().join("|").contains("STANDARDIZED RESIDUALS") ||
                TheChartBook().page(1)->label(0).contains("STANDARDIZED RESIDUALS"));
    EXPECT_FALSE(QFile::exists(path));
    writeFile(path, "10 1 11\r\n20 2 22\r\n30 3 33\r\n");
    CreateGraphs(path, 0, 0, false, false, true, 0);
    EXPECT_EQ(TheChartBook().NbGPages(), 2);
    // With no row to read, no chart is added even with both flags set, and the count stays at the
    // two pages made above, one for each flag.
    writeFile(path, "no numbers here\r\n");
    CreateGraphs(path, 0, 0, true, false, true, 0);
    EXPECT_EQ(TheChartBook().NbGPages(), 2);
}

TEST(SaveData, ParsingAndChecks)
{
    VariableInfoList vars;
    vars.append(NewVariableInfo("AGE", ftFloat, 8, 0));
    vars.append(NewVariableInfo("NAME", ftString, 10, 0));
    const SaveDataFile file = ParseSaveData("recno\tnew_1 age\r\n1\t1.5\t2\r\n2\t2.125\t\r\n3\t1.1234567890\t4\r\n");
    EXPECT_EQ(file.names, QStringList({"RECNO", "NEW_1", "AGE"}));
    const SaveDataPlan plan = PlanSaveData(file, vars, 3);
    EXPECT_EQ(plan.error, "");
    EXPECT_EQ(plan.newNames, QStringList({"NEW_1"}));
    // Index 1 is NEW_1, whose values have 1, 3 and 10 decimals; with the 10 left out, the most is
    // 3.
    EXPECT_EQ(plan.decimals[1], 3);  // ten decimals and more are ignored

    struct Case
    {
        QByteArray text;
        QString error;
    };
    const Case cases[] = {
        {"ID\tX\r\n1\t2\r\n", "RECNO variable not found"},
        {"RECNO\t1X\r\n1\t2\r\n", "SAVEDATA.TXT, line 1: \"1X\" is not a valid variable name"},
        {"RECNO\tR3C_N0\r\n", "SAVEDATA.TXT, line 1: \"R3C_N0\" is not a valid variable name"},
        {"RECNO\tABCDEFGHIJK\r\n", "SAVEDATA.TXT, line 1: \"ABCDEFGHIJK\" is not a valid variable name"},
        {"RECNO\tX\tx\r\n", "SAVEDATA.TXT, line 1: \"X\" appears more than once"},
        {"RECNO\tNAME\r\n", "SAVEDATA.TXT, line 1: NAME is not a numeric variable"},
        {"RECNO\tX\r\n1\t2\r\n4\t2\r\n", "SAVEDATA.TXT, line 3: \"4\" is not a record number from 1 to 3"},
        {"RECNO\tX\r\n1.5\t2\r\n", "SAVEDATA.TXT, line 2: \"1.5\" is not a record number from 1 to 3"},
        {"RECNO\tX\r\n0\t2\r\n", "SAVEDATA.TXT, line 2: \"0\" is not a record number from 1 to 3"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlanSaveData(ParseSaveData(c.text), vars, 3).error, c.error) << c.text.toStdString();

    // Only 51 columns are taken.
    QByteArray wide = "RECNO";
    for (int i = 1; i <= 60; ++i)
        wide += "\tV" + QByteArray::number(i);
    // RECNO and V1 to V50; V51 to V60 are dropped.
    EXPECT_EQ(ParseSaveData(wide).names.size(), 51);
}

TEST_F(AddonModuleTest, SaveDataWritesExistingVariables)
{
    data = std::make_unique<TestDataTable>("ID,DOUBLE,8,0,NULL;SCORE,DOUBLE,8,2,NULL");
    data->append({{"ID", N(1)}, {"SCORE", N(5)}});
    data->append({{"ID", N(2)}, {"SCORE", N(6)}});
    // Rows go by RECNO, not by their order in the file: 7.25 lands in record 2 although it comes
    // first.
    writeFile(folder + "SAVEDATA.TXT", "RECNO SCORE\r\n2\t7.25\r\n1\t\r\n");
    ImportResFile(folder + "SAVEDATA.TXT");
    EXPECT_TRUE(data->boxes().empty());
    data->table.goToRecno(1);
    EXPECT_TRUE(data->table.isNull(1));  // an empty value empties the cell
    data->table.goToRecno(2);
    EXPECT_EQ(data->table.getNumber(1).value_or(-1), 7.25);
    EXPECT_FALSE(QFile::exists(folder + "SAVEDATA.TXT"));

    // A bad record number changes nothing; the file still goes.
    writeFile(folder + "SAVEDATA.TXT", "RECNO SCORE\r\n1\t9\r\n3\t9\r\n");
    ImportResFile(folder + "SAVEDATA.TXT");
    ASSERT_EQ(data->boxes().size(), 1u);
    EXPECT_EQ(data->boxes()[0].text, "SAVEDATA.TXT, line 3: \"3\" is not a record number from 1 to 2");
    data->table.goToRecno(1);
    // The row for record 1 is valid and stands before the bad one, so a cell still empty shows
    // that the whole file is checked before anything is written.
    EXPECT_TRUE(data->table.isNull(1));
    EXPECT_FALSE(QFile::exists(folder + "SAVEDATA.TXT"));
}

class ModuleRunTest : public AddonModuleTest
{
protected:
    QString fixtures;

    void SetUp() override
    {
        // Comes first: it makes the module folder and resets CurrentAddon, which would otherwise
        // wipe the settings made below.
        AddonModuleTest::SetUp();
        fixtures = home.root() + "answers/";
        QDir().mkpath(fixtures);
        data = std::make_unique<TestDataTable>("A,DOUBLE,8,1,NULL;B,DOUBLE,8,1,NULL;C,DOUBLE,8,1,NULL");
        for (int i = 1; i <= 3; ++i)
            data->append({{"A", N(i)}, {"B", N(i * 2)}, {"C", N(i * 3)}});
        CurrentAddon.AddonProgram = PlaceStandIn(folder, "module.bin");
        CurrentAddon.Module = true;
        CurrentAddon.Wait = true;
    }
};

TEST_F(ModuleRunTest, EachRunWritesItsInputAndReadsItsAnswers)
{
    writeFile(fixtures + "OUTPUT.TXT", "Module page\r\nresult\r\n");
    SetStandInMode(home, "module", {}, fixtures);
    TestDataTable::choose({"A", "B"}, {"C"});
    CurrentAddon.TypeOfModule = 0;  // single X then single Y: three runs
    EXPECT_TRUE(RunAnalysisModule());
    // The stand-in copies the answer only when INPUT.TXT was sound.
    EXPECT_EQ(pageTitles(), QStringList({"Module page", "Module page", "Module page"}));
    // INPUT.TXT is rewritten for each run, so this is the one of the last run, for C.
    EXPECT_TRUE(readFile(folder + "INPUT.TXT").startsWith("0\t1\t3\t3"));
    EXPECT_TRUE(data->boxes().empty());
    EXPECT_EQ(CaseCount, 3);
}

TEST_F(ModuleRunTest, ResidualChartsFollowTheSettings)
{
    writeFile(fixtures + "RESPLOT.TXT", "10 1 11\r\n20 2 22\r\n30 3 33\r\n");
    SetStandInMode(home, "module", {}, fixtures);
    TestDataTable::choose({"A"});
    CurrentAddon.TypeOfModule = 1;
    EXPECT_TRUE(RunAnalysisModule());
    EXPECT_EQ(TheChartBook().NbGPages(), 0);  // both keys default to 0
    // The settings are read at each run, so changing them between two runs is enough to get the
    // charts.
    MainIni->writeInteger("Univariate Time Series", "RESIDUALSCATTERGRAPH", 1);
    MainIni->writeInteger("Univariate Time Series", "RESIDUALPPLOT", 1);
    EXPECT_TRUE(RunAnalysisModule());
    EXPECT_EQ(TheChartBook().NbGPages(), 2);
    EXPECT_FALSE(QFile::exists(folder + "RESPLOT.TXT"));
}

TEST_F(ModuleRunTest, MissingVariablesAndFailedStarts)
{
    CurrentAddon.TypeOfModule = 2;
    TestDataTable::choose({"A"});
    // False is for a choice that cannot be run; a program that fails to start, as below, still
    // gives true and reports through a box.
    EXPECT_FALSE(RunAnalysisModule());
    ASSERT_EQ(data->boxes().size(), 1u);
    EXPECT_EQ(data->boxes()[0].text, "Missing variable");

    InteractionService::instance().clearShownBoxes();
    CurrentAddon.AddonProgram = folder + "gone.bin";
    CurrentAddon.TypeOfModule = 1;
    EXPECT_TRUE(RunAnalysisModule());
    ASSERT_EQ(data->boxes().size(), 1u);
    EXPECT_EQ(data->boxes()[0].text, "Cannot run file");
}

TEST_F(ModuleRunTest, StaleAnswersAreNeverRead)
{
    TestDataTable::choose({"A"});
    CurrentAddon.TypeOfModule = 1;
    for (const char *name : {"OUTPUT.TXT", "PLOTFILE.TXT", "RESPLOT.TXT", "SAVEDATA.TXT"})
        writeFile(folder + name, "left by an earlier run\r\n");
    SetStandInMode(home, "silent");
    EXPECT_TRUE(RunAnalysisModule());
    EXPECT_TRUE(pageTitles().isEmpty());
    EXPECT_EQ(folderFiles(), QStringList({"INPUT.TXT", "module.bin"}));

    // Garbage answers: text pages, a chart of gaps at most, one message for
    // SAVEDATA.TXT; no crash and the data unchanged.
    SetStandInMode(home, "garbage");
    EXPECT_TRUE(RunAnalysisModule());
    EXPECT_LE(TheChartBook().NbGPages(), 1);
    ASSERT_EQ(data->boxes().size(), 1u);
    EXPECT_EQ(data->boxes()[0].text, "RECNO variable not found");
    data->table.goToRecno(1);
    EXPECT_EQ(data->table.getNumber(0).value_or(-1), 1.0);

    // Exit code 3 still counts as ended: its answers are read.
    TheNotebook().reset();
    writeFile(fixtures + "OUTPUT.TXT", "Exit three\r\n");
    SetStandInMode(home, "exit3", {}, fixtures);
    EXPECT_TRUE(RunAnalysisModule());
    EXPECT_EQ(pageTitles(), QStringList({"Exit three"}));
}

TEST_F(ModuleRunTest, AStoppedModuleLeavesItsAnswersUnread)
{
    TestDataTable::choose({"A"});
    CurrentAddon.TypeOfModule = 1;
    SetStandInMode(home, "hang", home.root() + "pids.txt");
    // In seconds, so the test waits about one second before the hanging program is stopped.
    MainIni->writeInteger("MODULES", "TimeLimit", 1);
    EXPECT_TRUE(RunAnalysisModule());
    ASSERT_EQ(data->boxes().size(), 1u);
    EXPECT_EQ(data->boxes()[0].text, "module.bin did not end within 1 seconds and was stopped");
    EXPECT_TRUE(pageTitles().isEmpty());
}

} // namespace
