// RECORD, WEIGHT, field references, the inline DATA block, IMPORT, EXPORT,
// MATCH, APPENDFROM and RUN on an opened data file; each refused right.
#include "compute_support.h"

#include "analysis/chooser_model.h"
#include "core/external_programs.h"
#include "core/shared_flags.h"
#include "data/append_data.h"
#include "data/structure_file.h"
#include "notebook/notebook_model.h"
#include "notebook/run_protocol.h"
#include "script/script_interpreter.h"
#include "script/script_table_commands.h"
#include "script/script_variables.h"

#include <QDir>
#include <QFile>

namespace {

using Lines = QStringList;

// Each test starts with a four-case table open and runs whole scripts against it. Results are read
// back through the script variables, the table itself and the texts of the error boxes.
class TableCommandsTest : public ComputeDataTest
{
protected:
    void SetUp() override
    {
        ComputeDataTest::SetUp();
        // AGE 20 35 NULL 50; NAME a b c d.
        openTable("NAME,CHAR,10;AGE,DOUBLE,8,1,NULL", [](xbase::Table &t) {
            const char *names[] = {"a", "b", "c", "d"};
            // The -1 only marks the third case, whose AGE is left out of the append so that it
            // stays NULL.
            const double ages[] = {20, 35, -1, 50};
            for (int i = 0; i < 4; ++i) {
                if (ages[i] < 0)
                    appendRow(t, {{"NAME", xbase::Value::string(names[i])}});
                else
                    appendRow(t, {{"NAME", xbase::Value::string(names[i])}, {"AGE", xbase::Value::number(ages[i])}});
            }
        });
    }
    // The weight variable and the program arguments are global, so a weight or an --allow-run left
    // behind would change the tests that follow.
    void TearDown() override
    {
        TheChooser().WeightVarName.clear();
        WeightVarIndex = -1;
        SetProgramArguments({});
        ComputeDataTest::TearDown();
    }

    QStringList run(const QStringList &lines)
    {
        ScriptText source(lines);
        // Boxes of an earlier run are dropped first, so the list returned holds this run's errors
        // only.
        InteractionService::instance().clearShownBoxes();
        RunScriptSource(source, kRunAll, QString());
        return errorTexts();
    }
    // A script variable as stored: a type letter, N or S, then the value, so a numeric 1 reads
    // "N1" and a string c reads "Sc". A lone "-" means the variable was not defined, which tests
    // use to show that a statement did not run.
    static QString var(const QString &name)
    {
        const qsizetype i = ScriptVarNames.indexOf(name);
        return i < 0 ? QStringLiteral("-") : ScriptVarValues[i];
    }
    // The fixed part of the text is 47 characters long. Tests compare left(47), so the caption
    // after it is not checked.
    static QString refusal(const char *caption)
    {
        return QStringLiteral("Not allowed by the access rights of this file: ") + QLatin1String(caption);
    }
};

TEST_F(TableCommandsTest, RecordMovesAndFieldsAreReadAndWritten)
{
    // The record pointer goes 4, 3, 1, 1, 2. AGE is written on case 1 and NAME on case 2, where
    // the AGE of 35 then satisfies the IF.
    EXPECT_TRUE(run({"RECORD LAST;", "LET STRING $L = \"$CURRENT_RECNO $LAST_RECORD\";", "RECORD PRIOR;",
                     "LET STRING $P = DB.NAME;", "RECORD FIRST;", "RECORD PRIOR;",
                     "LET STRING $F = \"$CURRENT_RECNO $FIRST_RECORD\";", "LET DB.AGE = 2*21;", "RECORD NEXT;",
                     "LET DB.NAME = 'new name';", "IF DB.AGE > 30 THEN LET NUMERIC $OLD = 1;"})
                    .isEmpty())
        << qPrintable(errorTexts().join('|'));
    // Variables inside a double-quoted string are replaced by their values: record number 4, then
    // 1 for being on the last record.
    EXPECT_EQ(var("$L"), "S4 1");
    EXPECT_EQ(var("$P"), "Sc");
    EXPECT_EQ(var("$F"), "S1 1");  // PRIOR on the first case stays there
    EXPECT_EQ(numbers("AGE")[0], 42);
    // The name is shorter than its ten-character field, so trailing blanks are trimmed before
    // comparing.
    EXPECT_EQ(texts("NAME")[1].trimmed(), "new name");
    EXPECT_EQ(var("$OLD"), "N1");
    EXPECT_TRUE(run({"RECORD NEW;"}).isEmpty());
    EXPECT_EQ(table().recordCount(), 5u);

    DataAccessRights.CreateRecord = false;
    // With the right withdrawn, the refusal arrives as an ordinary error box.
    EXPECT_EQ(run({"RECORD NEW;"}).value(0).left(47), refusal("").left(47));
    DataAccessRights.ModifyData = false;
    EXPECT_EQ(run({"LET DB.AGE = 1;"}).value(0).left(47), refusal("").left(47));
    // The refused LET left the 42 written by the first script in place.
    EXPECT_EQ(numbers("AGE")[0], 42);
}

TEST_F(TableCommandsTest, WeightSetsOrClearsTheWeightVariable)
{
    EXPECT_TRUE(run({"WEIGHT AGE;"}).isEmpty());
    EXPECT_EQ(TheChooser().WeightVarName, "AGE");
    EXPECT_EQ(WeightVarIndex, field("AGE"));
    // An unknown name does more than report an error: it also drops the AGE weight set just
    // before, so later analyses run unweighted.
    EXPECT_EQ(run({"WEIGHT NOPE;"}), Lines{"Invalid variable name: NOPE"});
    EXPECT_TRUE(TheChooser().WeightVarName.isEmpty());
    EXPECT_EQ(WeightVarIndex, -1);
}

TEST_F(TableCommandsTest, DataBlocksImportInThePrivateFolderOnly)
{
    // A TEMP.DBF of the user's in the current folder survives.
    const QString before = QDir::currentPath();
    // The current folder is made the one holding the user's TEMP.DBF, so a block that wrote its
    // working files there would overwrite it and fail the check below.
    ASSERT_TRUE(QDir::setCurrent(folder));
    {
        QFile own(folder + "TEMP.DBF");
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write("mine");
    }
    // The semicolon may stand after DATA or after ENDDATA; both forms must import. $NB_RECORDS is
    // read after the block, so it counts the imported rows, 2 and then 1, not the fixture's four.
    const Lines blocks[] = {
        {"DATA;", "X,Y", "1,2", "3,4", "ENDDATA", "LET NUMERIC $N = $NB_RECORDS;"},
        {"DATA", "X,Y", "5,6", "ENDDATA;", "LET NUMERIC $N = $NB_RECORDS;"},
    };
    const int expected[] = {2, 1};
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(run(blocks[i]).isEmpty()) << qPrintable(errorTexts().join('|'));
        EXPECT_EQ(var("$N"), QStringLiteral("N%1").arg(expected[i]));
        EXPECT_GE(field("X"), 0);
        EXPECT_EQ(numbers("X")[0], i == 0 ? 1 : 5);
    }
    QFile own(folder + "TEMP.DBF");
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), "mine");
    EXPECT_FALSE(QFile::exists(folder + "TEMP.DAT"));
    const QString privateFolder = ScriptRunPrivateFolder();
    EXPECT_TRUE(privateFolder.startsWith(TempFolder));
    // Neither the group nor other users may read the folder holding the imported data.
    EXPECT_EQ(QFile(privateFolder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    // The current folder belongs to the whole process, so it is put back for the later tests.
    QDir::setCurrent(before);

    // A Cancel at the save question stops the run before anything changes.
    DataModified = true;
    // Queued before the run, because the save question comes up while the DATA block is being
    // handled.
    InteractionService::instance().queueAnswer(mrCancel);
    EXPECT_TRUE(run({"DATA;", "Z", "9", "ENDDATA", "LET NUMERIC $AFTER = 1;"}).isEmpty());
    EXPECT_EQ(var("$AFTER"), "-");
    // The table opened before is still the data file: no field of the cancelled block has
    // appeared.
    EXPECT_EQ(field("Z"), -1);
    DataModified = false;
    // A block the importer refuses stops the run.
    EXPECT_FALSE(run({"DATA;", "X,Y", "1,2,3", "ENDDATA", "LET NUMERIC $AFTER = 1;"}).isEmpty());
    EXPECT_EQ(var("$AFTER"), "-");
}

TEST_F(TableCommandsTest, AnInlineDataBlockIsAnalysedEndToEnd)
{
    // Emptied so that the two pages counted below can only come from DESC and T-TEST.
    TheNotebook().reset();
    EXPECT_TRUE(run({"DATA;", "X,G", "1,1", "2,1", "4,2", "7,2", "ENDDATA", "DESC X;", "T-TEST X BY G / GROUP(1,2);"})
                    .isEmpty())
        << qPrintable(errorTexts().join('|'));
    QStringList contents;
    // Tabs are items of the notebook too, but hold no analysis output, so they are skipped.
    for (int i = 0; i < TheNotebook().count(); ++i)
        if (!TheNotebook().item(i).isTab)
            contents << TheNotebook().item(i).content;
    EXPECT_EQ(contents.size(), 2);
    // the mean of X: (1 + 2 + 4 + 7) / 4 = 3.5, by hand
    EXPECT_TRUE(contents.value(0).contains("3.5")) << qPrintable(contents.value(0));
}

// WEIGHT from a script: each case counts as often as its weight, a weight
// of 0 not at all, as R does on rep(x, w):
//   x <- c(3,5,8,100,4,6,9,10); g <- c(1,1,1,1,2,2,2,2); w <- c(2,1,3,0,1,2,2,1)
//   xr <- rep(x, w); gr <- rep(g, w)
//   length(xr) 12; mean(xr) 6.583333; sd(xr) 2.429303; min 3; max 10
//   t.test(xr[gr == 1], xr[gr == 2], var.equal = TRUE): t = -1.0772458, df = 10, p = .306671
//   t.test(xr[gr == 1], xr[gr == 2]): t = -1.0772458, df = 9.963924, p = .3067601
//   group means 5.833333 and 7.333333, sds 2.483277 and 2.338090, standard
//   errors 1.013794 and .954521; one-tailed p: pt(-1.0772458, 10) = .153335,
//   pt(-1.0772458, 9.963924) = .153380
//   Levene: anova(lm(abs(xr - ave(xr, gr)) ~ factor(gr))): F = .13889, p = .71717
TEST_F(TableCommandsTest, WeightedDescriptivesAndTTestCountEachCaseByItsWeight)
{
    TheNotebook().reset();
    // The case with X = 100 has weight 0. Were it counted, the maximum would be 100 and not 10.
    // The other weights add up to 2+1+3+1+2+2+1 = 12, the number of cases expected on both pages.
    EXPECT_TRUE(run({"DATA;", "X,G,W", "3,1,2", "5,1,1", "8,1,3", "100,1,0", "4,2,1", "6,2,2", "9,2,2", "10,2,1",
                     "ENDDATA", "WEIGHT W;", "DESC X;", "T-TEST X BY G / GROUP(1,2);"})
                    .isEmpty())
        << qPrintable(errorTexts().join('|'));
    QStringList contents;
    for (int i = 0; i < TheNotebook().count(); ++i)
        if (!TheNotebook().item(i).isTab)
            contents << TheNotebook().item(i).content;
    // Must hold before the at() calls below, which need both pages.
    ASSERT_EQ(contents.size(), 2);
    const QStringList desc = contents.at(0).split("\r\n");
    const QStringList ttest = contents.at(1).split("\r\n");
    // Looks for a whole line of the page, so column widths and trailing blanks have to match as
    // well as the numbers.
    const auto holds = [](const QStringList &page, const QString &line) {
        EXPECT_TRUE(page.contains(line)) << qPrintable(line) << "\n" << qPrintable(page.join('\n'));
    };
    // The 79 is the weighted sum: 2*3 + 5 + 3*8 + 4 + 2*6 + 2*9 + 10. Divided by 12 it gives the
    // mean of 6.58.
    holds(desc, "X                6.58       2.43      3.00     10.00       79.00     12  ");
    // Each group has a weighted count of 6: 35/6 = 5.833 and 44/6 = 7.333, hence the difference of
    // -1.500.
    for (const char *line : {" G = 1                        6        5.833      2.483     1.014",
                             " G = 2                        6        7.333      2.338      .955",
                             " Mean difference = -1.500",
                             " Levene's test of homogeneity of variance:  F = .139   P = .717",
                             "      Equal variance       -1.08       10         .153",
                             "      Unequal variance     -1.08        9.96      .153",
                             "VALID CASES: 12     MISSING CASES: 0"})
        holds(ttest, QString::fromLatin1(line));
}

// A recorded IMPORT of a workbook replays without a screen (the whole
// first sheet, row 1 the names); EXPORT chooses its writer by extension.
TEST_F(TableCommandsTest, ImportAndExportReachWorkbooksAndXml)
{
    // Worked on as a copy, because the import leaves a project file beside the workbook.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOLVARA_FIXTURES "/workbook/three_by_two.xlsx"), folder + "book.xlsx"));
    EXPECT_TRUE(run({"IMPORT \"" + folder + "book.xlsx\";", "LET NUMERIC $N = $NB_RECORDS;"}).isEmpty())
        << qPrintable(errorTexts().join('|'));
    EXPECT_EQ(var("$N"), "N2");
    EXPECT_TRUE(QFile::exists(folder + "book.kprj"));
    EXPECT_TRUE(run({"EXPORT \"" + folder + "out.xml\";"}).isEmpty());
    EXPECT_TRUE(QFile::exists(folder + "out.xml"));
    EXPECT_EQ(run({"EXPORT \"" + folder + "out.pdf\";"}), Lines{"File extension unknown"});
}

TEST_F(TableCommandsTest, ImportExportMatchAndAppend)
{
    {
        // The inner block closes the file, so its rows are on disk before the script imports it.
        QFile in(folder + "in.csv");
        ASSERT_TRUE(in.open(QIODevice::WriteOnly));
        in.write("P,Q\r\n1,2\r\n3,4\r\n5,6\r\n");
    }
    EXPECT_TRUE(run({"IMPORT \"" + folder + "in.csv\";", "LET NUMERIC $N = $NB_RECORDS;"}).isEmpty())
        << qPrintable(errorTexts().join('|'));
    EXPECT_EQ(var("$N"), "N3");
    EXPECT_GE(field("Q"), 0);
    // A failed IMPORT must name the file as the script wrote it, not as a full path.
    EXPECT_EQ(run({"IMPORT \"nothere.csv\";"}), Lines{"Unable to locate file nothere.csv"});

    const QString out = folder + "out.csv";
    EXPECT_TRUE(run({"EXPORT \"" + out + "\";"}).isEmpty());
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("P,Q"));
    DataAccessRights.ExportData = false;
    // The earlier export is removed first, so a file found afterwards could only come from the
    // refused one.
    QFile::remove(out);
    EXPECT_EQ(run({"EXPORT \"" + out + "\";"}).value(0).left(47), refusal("").left(47));
    EXPECT_FALSE(QFile::exists(out));
    DataAccessRights.ExportData = true;

    // MATCH hands its keys and KEEP names over; a text file is no table,
    // which the engine's message says naming it.
    const Lines notATable = run({"MATCH FILE=\"" + folder + "in.csv\" KEY=\"P Q\" KEEP NEWA NEWB;"});
    ASSERT_EQ(notATable.size(), 1);
    EXPECT_TRUE(notATable[0].contains(folder + "in.csv")) << qPrintable(notATable[0]);
    // The lists are filled before the file is opened, so they can be checked even though this
    // MATCH fails. KEY is split at blanks into two names.
    EXPECT_EQ(ScriptParams, (QStringList{"P", "Q"}));
    EXPECT_EQ(MatchKeepList, (QStringList{"NEWA", "NEWB"}));
    // Q is already a field of the open table, imported from the same file, and a kept variable may
    // not replace it. The message is about the name, so this check comes before the file is found
    // to be no table.
    EXPECT_EQ(run({"MATCH FILE=\"" + folder + "in.csv\" KEY=\"P\" KEEP Q;"}), Lines{"Variable already exist"});
    EXPECT_TRUE(run({"APPENDFROM \"" + folder + "in.csv\";"}).value(0).contains(folder + "in.csv"));
    EXPECT_EQ(run({"APPENDFROM \"gone.csv\";"}), Lines{"Unable to locate file gone.csv"});
    DataAccessRights.CreateVar = false;
    // Without the right to create variables, MATCH is refused outright.
    EXPECT_EQ(run({"MATCH FILE=\"in.csv\" KEY=\"P\";"}).value(0).left(47), refusal("").left(47));
}

TEST_F(TableCommandsTest, AppendFromAndMatchRunAndTheRecordedMatchReplays)
{
    const QString fixtures = QStringLiteral(TOLVARA_FIXTURES) + "/append/";
    QFile::copy(fixtures + "match_master.dbf", folder + "master.dbf");
    // A second copy of the same master, since the first script changes the one it opens and the
    // replay has to start from equal data.
    QFile::copy(fixtures + "match_master.dbf", folder + "again.dbf");
    QFile::copy(fixtures + "match_using.dbf", folder + "using.dbf");
    {
        // Two more cases, with ID 3 and 7, both WAVE 1. Only the first has a partner in
        // match_using.
        xbase::Table::create((folder + "more.dbf").toStdString(), "ID,NUMERIC,5;WAVE,NUMERIC,5;X,NUMERIC,5");
        xbase::Table t;
        t.open((folder + "more.dbf").toStdString());
        for (double id : {3.0, 7.0}) {
            t.append();
            t.setNumber(0, id);
            t.setNumber(1, 1);
            t.setNumber(2, 70);
            t.post();
        }
    }
    // Each cell as name=text in record order, so two tables can be compared as lists. The field
    // R3C_N0 is left out, and a difference there does not count.
    const auto snapshot = [] {
        QStringList cells;
        xbase::Table &t = TheDataSet().Table1;
        for (t.first(); !t.eof(); t.next())
            for (int f = 0; f < t.fieldCount(); ++f)
                if (t.field(f).name != "R3C_N0")
                    cells << QString::fromStdString(t.field(f).name + "=" + t.getText(f));
        return cells;
    };
    const QString source = folder + "using.dbf";
    DataModified = false;
    EXPECT_TRUE(run({"OPEN \"" + folder + "master.dbf\";", "APPENDFROM \"" + folder + "more.dbf\";",
                     "MATCH FILE=\"" + source + "\" KEY=\"ID WAVE\" /KEEP Y BORN;"})
                    .isEmpty())
        << qPrintable(errorTexts().join('|'));
    const QStringList first = snapshot();
    // Two of the eight cases were appended, so they sit at indexes 6 and 7, and y[6] is the case
    // with ID 3. The count also shows that MATCH added no case for a repeated key.
    EXPECT_EQ(numbers("Y").size(), 8u);
    // By hand from match_using: (1,1) takes the first of its two records,
    // (4,2) and the missing key find none, the appended (3,1) finds 30.
    const std::vector<double> y = numbers("Y");
    EXPECT_EQ(y[0], 10.25);
    EXPECT_EQ(y[6], 30);
    // Z is not named after KEEP, so it must not be brought in.
    EXPECT_EQ(field("Z"), -1);

    DataModified = false;  // nothing to save before the fresh copy opens
    QStringList replay = {"OPEN \"" + folder + "again.dbf\";", "APPENDFROM \"" + folder + "more.dbf\";"};
    // The MATCH part comes from the function that writes the recorder's lines, not from text typed
    // here, so a change to the recorded form that the script reader cannot follow fails this test.
    replay << MatchRecordLines(source, {"ID", "WAVE"}, {"Y", "BORN"}, true);
    EXPECT_TRUE(run(replay).isEmpty()) << qPrintable(errorTexts().join('|'));
    EXPECT_EQ(snapshot(), first);
}

TEST_F(TableCommandsTest, RunNeedsThePermissionAndPassesArgumentsLiterally)
{
    const QString program = folder + "show.sh";
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Writes its arguments one to a line into args.txt beside itself, which shows exactly how
        // the command line was split.
        f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n");
    }
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    // The quoted "b c" and the $(x) are there to tell a literal hand-over from one through a
    // shell, which would try to run x.
    const QString statement = "RUN \"" + program + " a \"b c\" $(x)\";";
    SetProgramArguments({});
    // Without --allow-run the program is not started, and the missing args.txt confirms it.
    EXPECT_EQ(run({statement}), Lines{"Unable to run program " + program + " (not allowed)"});
    EXPECT_FALSE(QFile::exists(folder + "args.txt"));
    SetProgramArguments({"--allow-run"});
    EXPECT_TRUE(run({statement}).isEmpty()) << qPrintable(errorTexts().join('|'));
    QFile args(folder + "args.txt");
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // Three arguments arrive: the quotes kept "b c" together and were removed, while $(x) came
    // through unexpanded.
    EXPECT_EQ(args.readAll(), "a\nb c\n$(x)\n");
    // Running is still allowed here, so the error is about the missing program and not the
    // permission.
    EXPECT_EQ(run({"RUN nothere.sh;"}), Lines{"Unable to locate program nothere.sh"});
}

TEST_F(TableCommandsTest, OpenTakesProjectsAndNamesTheWayOutOfASecondConversion)
{
    // the recorder writes OPEN "<name>.kprj"; the recorded line replays
    recorded.clear();
    // Opening the file outside a script makes the recorder write the line that is replayed below.
    ASSERT_TRUE(TheDataSet().OpenDataFile(survey));
    ASSERT_FALSE(recorded.isEmpty());
    EXPECT_TRUE(recorded.last().startsWith("OPEN") && recorded.last().contains(".kprj"))
        << qPrintable(recorded.join('|'));
    // Closed first, so that isOpen() after the run can only be true because the recorded OPEN
    // worked.
    ASSERT_TRUE(TheDataSet().CloseDataFile());
    EXPECT_TRUE(run(recorded).isEmpty()) << qPrintable(errorTexts().join('|'));
    EXPECT_TRUE(TheDataSet().isOpen());
    // people.dbf was converted into people.kprj when the fixture opened it:
    // a job that opens the loose table again stops, naming the way out
    EXPECT_EQ(run({"OPEN \"" + folder + "people.dbf\";", "LET NUMERIC $AFTER = 1;"}),
              Lines{"people.kprj already exists: OPEN it, or remove it to convert people.dbf again"});
    // The error ended the run, so the LET after the failed OPEN was not reached.
    EXPECT_EQ(var("$AFTER"), "-");
}

} // namespace
