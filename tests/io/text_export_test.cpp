/*
 * Exports a small table to delimited text and compares the whole file byte for byte, then covers
 * cancelling, a failing target and reading the file back. The fixture supplies the table, the work
 * folder and the list of message boxes shown. The export reports through the global ShellHooks and
 * is cancelled through the global StopRequested, so a probe installs hooks for as long as it lives
 * and clears them when destroyed.
 */
#include "io/text_export.h"

#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "data/data_set.h"
#include "io/delimited_import.h"
#include "io_test_support.h"

#include <QFile>

#include <vector>

namespace {

// Stands in for the run window: what the export shows, and a Cancel
// clicked once the counter reaches cancelAt.
class ExportWindowProbe
{
public:
    // The hooks capture this, so the probe must not be copied or moved and has to outlive each
    // export that calls them.
    ExportWindowProbe()
    {
        ShellHooks.runPageStarted = [this](int, int) { shown = true; };
        ShellHooks.runPageEnded = [this] { shown = false; };
        ShellHooks.setProgressTask = [this](const QString &text) { task = text; };
        ShellHooks.showCaseCount = [this](std::int64_t n) {
            // The count is stored before Cancel is raised, so the count that triggered it is the
            // last one in the list.
            counts.push_back(n);
            if (cancelAt > 0 && n >= cancelAt)
                StopRequested = true;
        };
    }
    ~ExportWindowProbe()
    {
        // The hooks are emptied, not put back to earlier values, so only one probe should be alive
        // at a time.
        ShellHooks.runPageStarted = nullptr;
        ShellHooks.runPageEnded = nullptr;
        ShellHooks.setProgressTask = nullptr;
        ShellHooks.showCaseCount = nullptr;
    }
    bool shown = false;
    QString task;
    std::vector<std::int64_t> counts;
    // Zero means that Cancel is never clicked.
    std::int64_t cancelAt = 0;
};

class TextExportTest : public DataTableTest
{
protected:
    void TearDown() override
    {
        // Reset here and not in the test body, so that a failed ASSERT cannot leave the mode on
        // for later tests.
        LegacyAnsiMode = false;
        DataTableTest::TearDown();
    }

    // The table of the export example.
    void makeExample()
    {
        // The second list gives the decimals column by column; the 2 belongs to SCORE. R3C_N0 is
        // part of the table but does not appear in the exported files.
        makeTable("R3C_N0,C,12;AGE,INTEGER,NULL;NAME,NVARCHAR,20,NULL;SCORE,DOUBLE,8,2,NULL;BORN,DATE,NULL;"
                  "NOTE,MEMO,NULL",
                  {0, 0, 0, 2, 0, 0});
        append({{"AGE", xbase::Value::number(25)},
                {"NAME", xbase::Value::string("Smith, \"Ann\"")},
                {"SCORE", xbase::Value::number(1234.5)},
                {"BORN", xbase::Value::date(xbase::dayNumber(1990, 5, 1))},
                {"NOTE", xbase::Value::string("a\r\nb\r\nc")}});
        // AGE and BORN are left unset and SCORE holds the missing value; all three must come out
        // as empty fields.
        append({{"NAME", xbase::Value::string("Bo")},
                {"SCORE", xbase::Value::number(SystemMissingValue)},
                {"NOTE", xbase::Value::string("")}});
    }
    // The name is appended directly, so work has to end in a separator.
    QString out(const char *name = "out.csv") const { return work + name; }
};

struct ModeCase
{
    int mode;
    QByteArray bytes;
};

// The exact lines of the three modes, written by hand from the rules.
TEST_F(TextExportTest, ModesQuoteAsOtherProgramsReadThem)
{
    makeExample();
    // Mode 0 separates with commas and quotes text, even when empty, so "" differs from a missing
    // number. Mode 1 uses tabs and no added quotes. Mode 2 uses tabs and quotes NAME, but the memo
    // only when its content needs it. In a memo each line break becomes a space and a filled memo
    // gains one at the end, so "a\r\nb\r\nc" is written as "a b c ".
    const ModeCase cases[] = {
        {0, "AGE,NAME,SCORE,BORN,NOTE\r\n"
            "25,\"Smith, \"\"Ann\"\"\",1234.50,1990-05-01,\"a b c \"\r\n"
            ",\"Bo\",,,\"\"\r\n"},
        {1, "AGE\tNAME\tSCORE\tBORN\tNOTE\r\n"
            "25\tSmith, \"Ann\"\t1234.50\t1990-05-01\ta b c \r\n"
            "\tBo\t\t\t\r\n"},
        {2, "AGE\tNAME\tSCORE\tBORN\tNOTE\r\n"
            "25\t\"Smith, \"\"Ann\"\"\"\t1234.50\t1990-05-01\ta b c \r\n"
            "\t\"Bo\"\t\t\t\r\n"},
    };
    for (const ModeCase &c : cases) {
        SCOPED_TRACE(c.mode);
        ExportWindowProbe probe;
        ASSERT_TRUE(ExportDataToTextFile(out(), c.mode, false, false));
        EXPECT_EQ(readFile(out()), c.bytes);
        EXPECT_EQ(probe.task, "Exporting files");
        EXPECT_FALSE(probe.shown);
    }
    EXPECT_TRUE(shownBoxes().empty());
}

TEST_F(TextExportTest, NumbersAreLocaleFreeWithTheirDecimalsOrInFull)
{
    makeTable("R3C_N0,C,12;SCORE,DOUBLE,8,2,NULL;N,INTEGER,NULL", {0, 2, 0});
    append({{"SCORE", xbase::Value::number(0.1)}, {"N", xbase::Value::number(IntegerMissingValue)}});
    append({{"SCORE", xbase::Value::number(1234567.25)}, {"N", xbase::Value::number(-7)}});
    append({{"SCORE", xbase::Value::number(-0.001)}});
    ASSERT_TRUE(ExportDataToTextFile(out(), 0, false, false));
    // With two decimals -0.001 rounds to zero and is written without a minus sign. N is empty both
    // for the missing value and for the case that never set it.
    EXPECT_EQ(readFile(out()), "SCORE,N\r\n0.10,\r\n1234567.25,-7\r\n0.00,\r\n");
    // The last argument asks for full precision, so the column's two decimals no longer apply:
    // 0.10 becomes 0.1 and -0.001 survives.
    ASSERT_TRUE(ExportDataToTextFile(out(), 0, false, true));
    EXPECT_EQ(readFile(out()), "SCORE,N\r\n0.1,\r\n1234567.25,-7\r\n-0.001,\r\n");
}

// Cells that would split a row or a column are quoted (comma mode, quoted
// tab mode) or flattened (plain tab mode).
TEST_F(TextExportTest, SeparatorsQuotesAndLineBreaksInsideCellsKeepRowsWhole)
{
    makeTable("R3C_N0,C,12;T,NVARCHAR,20,NULL;NOTE,MEMO,NULL;DOC,BINARY");
    append({{"T", xbase::Value::string("a\tb")},
            {"NOTE", xbase::Value::string("x\ty \"z\"")},
            {"DOC", xbase::Value::string("{\\rtf1 Hello\\par World\\tab !}")}});
    // DOC is rich text and is reduced to plain text first: \par gives a line feed and \tab two
    // spaces. Quoted fields keep the tabs of T and NOTE and the line feed of DOC, while mode 1
    // turns each of them into one space.
    const ModeCase cases[] = {
        {0, "T,NOTE,DOC\r\n\"a\tb\",\"x\ty \"\"z\"\" \",\"Hello\nWorld  !\"\r\n"},
        {1, "T\tNOTE\tDOC\r\na b\tx y \"z\" \tHello World  !\r\n"},
        {2, "T\tNOTE\tDOC\r\n\"a\tb\"\t\"x\ty \"\"z\"\" \"\t\"Hello\nWorld  !\"\r\n"},
    };
    for (const ModeCase &c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(ExportDataToTextFile(out(), c.mode, false, false));
        EXPECT_EQ(readFile(out()), c.bytes);
    }
}

TEST_F(TextExportTest, LongMemosAreCutOnRequest)
{
    makeTable("R3C_N0,C,12;NOTE,MEMO,NULL");
    append({{"NOTE", xbase::Value::string(std::string(300, 'm'))}});
    ASSERT_TRUE(ExportDataToTextFile(out(), 1, true, false));
    // The cut text is exactly 255 characters, without the space that ends the uncut memo below.
    EXPECT_EQ(readFile(out()), "NOTE\r\n" + QByteArray(255, 'm') + "\r\n");
    ASSERT_TRUE(ExportDataToTextFile(out(), 1, false, false));
    EXPECT_EQ(readFile(out()), "NOTE\r\n" + QByteArray(300, 'm') + " \r\n");
}

TEST_F(TextExportTest, LegacyProjectsWriteWindows1252WithOneWarning)
{
    makeTable("R3C_N0,C,12;NAME,NVARCHAR,20,NULL");
    append({{"NAME", xbase::Value::string("Zo\xC3\xAB \xE2\x82\xAC")}});     // Zoë €
    // The d is written as \x64 because a plain d is a hex digit and would be read as part of the
    // escape before it.
    append({{"NAME", xbase::Value::string("\xC5\x81\xC3\xB3\x64\xC5\xBA")}});  // Łódź
    LegacyAnsiMode = true;
    ASSERT_TRUE(ExportDataToTextFile(out(), 1, false, false));
    // Windows-1252 has ë as EB, € as 80 and ó as F3, but neither Ł nor ź, which become question
    // marks. Those are the 2 characters counted in the warning.
    EXPECT_EQ(readFile(out()), "NAME\r\nZo\xEB \x80\r\n?\xF3" "d?\r\n");
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_TRUE(shownBoxes()[0].text.startsWith("2 character(s) of out.csv"));
}

TEST_F(TextExportTest, CancelLeavesNoFileAndAnOldFileAsItWas)
{
    makeTable("R3C_N0,C,12;N,INTEGER,NULL");
    for (int i = 0; i < 250; ++i)
        append({{"N", xbase::Value::number(i)}});
    ExportWindowProbe probe;
    probe.cancelAt = 100;
    EXPECT_FALSE(ExportDataToTextFile(out(), 0, false, false));
    // The export stops at the first report, so 200 is never reached.
    EXPECT_EQ(probe.counts, std::vector<std::int64_t>{100});
    EXPECT_FALSE(QFile::exists(out()));
    EXPECT_TRUE(shownBoxes().empty());

    ASSERT_TRUE(writeFile(out(), "old contents"));
    // The probe still cancels at 100, this time with a file already in place.
    EXPECT_FALSE(ExportDataToTextFile(out(), 0, false, false));
    EXPECT_EQ(readFile(out()), "old contents");
    // The listing also proves that a cancelled export leaves no temporary file behind.
    EXPECT_EQ(QDir(work).entryList(QDir::Files), QStringList({"NtrProj.dbf", "out.csv"}));
    EXPECT_EQ(table.recno(), 1u);  // back at the first case

    // Without Cancel the counter goes on every 100 cases.
    probe.cancelAt = 0;
    probe.counts.clear();
    // Nothing in this test clears StopRequested after the cancelled runs, so the export has to
    // start with it reset.
    ASSERT_TRUE(ExportDataToTextFile(out(), 0, false, false));
    // Only full hundreds are reported; the last 50 of the 250 cases give no call.
    EXPECT_EQ(probe.counts, (std::vector<std::int64_t>{100, 200}));
}

TEST_F(TextExportTest, AFolderThatCannotBeWrittenGivesAnErrorAndFalse)
{
    makeExample();
    // The folder "missing" is never created, so the file cannot be opened for writing.
    const QString target = work + "missing/out.csv";
    EXPECT_FALSE(ExportDataToTextFile(target, 0, false, false));
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_EQ(shownBoxes()[0].kind, BoxKind::Error);
    EXPECT_TRUE(shownBoxes()[0].text.startsWith("Cannot export out.csv: ")) << shownBoxes()[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(TextExportTest, WhatItWritesReadsBackAsTheSameTable)
{
    makeExample();
    // Full precision makes the score come back as 1234.5 and not as 1234.50.
    ASSERT_TRUE(ExportDataToTextFile(out(), 0, false, true));
    table.close();
    ASSERT_TRUE(ImportDelimitedTextFile(out(), work + "again"));
    // The memo keeps the space added by the export, and missing values return as empty strings.
    EXPECT_EQ(cells(work + "again"), (std::vector<std::vector<std::string>>{
                                         {"25", "Smith, \"Ann\"", "1234.5", "1990-05-01", "a b c "},
                                         {"", "Bo", "", "", ""}}));
}

TEST(CleanCellText, OneCellOfPlainText)
{
    // CR LF becomes a line feed, a tab two spaces, a lone CR stays, and a dagger (U+2020) at the
    // end is dropped.
    EXPECT_EQ(CleanCellText(QString::fromUtf8("a\r\nb\tc\r\u2020")), QString::fromUtf8("a\nb  c\r"));
    // Only one dagger is taken from the end, so the first of the two remains.
    EXPECT_EQ(CleanCellText(QString::fromUtf8("x\u2020\u2020")), QString::fromUtf8("x\u2020"));
}

} // namespace
