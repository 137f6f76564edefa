/*
 * Exports small tables to workbooks and compares the cells with what a separate reader, openpyxl
 * in a Python process, finds in them. A test fills Table1 of the global data set through
 * makeTable() and append(), exports it and, to check cells, passes the file to readBack(). Without
 * openpyxl such a test is skipped only at that point, after the export itself has been checked.
 * The variable list, the access rights and the flush check are global too, so what a test changes
 * there must be put back or rebuilt.
 */
#include "io/spreadsheet_export.h"

#include "core/shared_state.h"
#include "data/case_editing.h"
#include "data/data_set.h"
#include "io_test_support.h"
#include "platform/safe_write.h"

#include <QFile>
#include <QProcess>

#include <string>
#include <vector>

namespace {

// The workbook as openpyxl reads it (tests/io/dump_workbook.py): lines
// "<cell>\t<type>\t<value>\t<number format>", or nothing when openpyxl is
// missing (skipped by the caller).
QStringList readBack(const QString &file, bool *available)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(TOLVARA_FIXTURES "/../io/dump_workbook.py"), file});
    p.waitForFinished(60000);
    *available = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!*available)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class SpreadsheetExportTest : public IoTest
{
protected:
    xbase::Table &table = TheDataSet().Table1;

    void TearDown() override
    {
        // The table belongs to the global data set and outlives the test, so it would stay open on
        // this test's file.
        if (table.isOpen())
            table.close();
        // Repeated here for a test that ends before its own reset; a failing check left in place
        // would make later exports fail.
        platform::SafeWriteFlushCheck = nullptr;
        IoTest::TearDown();
    }

    // Creates and opens the table and rebuilds VarInfoList beside it: entry i describes field i,
    // the key included. Positions past the end of decimals get 0, so {} means no decimals at all,
    // while the 3 at index 2 in makeExample() goes to SCORE.
    void makeTable(const std::string &definitions, const std::vector<int> &decimals)
    {
        const std::string path = (work + "NtrProj.dbf").toStdString();
        xbase::Table::create(path, definitions);
        table.open(path);
        VarInfoList.clear();
        int i = 0;
        for (const xbase::Field &f : table.fields()) {
            const int d = i < static_cast<int>(decimals.size()) ? decimals[static_cast<std::size_t>(i)] : 0;
            VarInfoList.append(NewVariableInfo(QString::fromStdString(f.name), FieldTypeOf(f), FieldSizeOf(f), d));
            ++i;
        }
    }
    // Adds one case. A field that is not named gets no value, which is how the second example case
    // comes by its NULL fields.
    void append(const std::vector<std::pair<const char *, xbase::Value>> &cells)
    {
        table.append();
        table.setText(0, "KEY0000001");
        for (const auto &[name, value] : cells)
            table.setValue(table.fieldIndex(name), value);
        table.post();
    }
    // The two cases of the example, every kind of field.
    void makeExample()
    {
        makeTable("R3C_N0,C,12;SEX,INTEGER,NULL;SCORE,DOUBLE,8,3,NULL;OK,LOGICAL,NULL;BORN,DATE,NULL;"
                  "NOTE,MEMO,NULL;PIC,BINARY,NULL;F,C,20,NULL",
                  {0, 0, 3, 0, 0, 0, 10, 0});
        // SEX is entry 1, after the key. The value 1 has a label and is exported as Male; 3 has
        // none and stays a number.
        VarInfoList[1].ValueLabel = QStringList{QStringLiteral("1 = 'Male'"), QStringLiteral("2 = 'Female'")};
        // PIC holds a zero byte, so its length of 10 is given; without it the text would end after
        // PNG.
        append({{"SEX", xbase::Value::number(1)},
                {"SCORE", xbase::Value::number(1.23456)},
                {"OK", xbase::Value::logical(true)},
                {"BORN", xbase::Value::date(xbase::dayNumber(1990, 5, 1))},
                {"NOTE", xbase::Value::string("a\r\nb")},
                {"PIC", xbase::Value::string(std::string("IMG=\x89PNG\0\x01", 10))},
                {"F", xbase::Value::string("=1+1")}});
        append({{"SEX", xbase::Value::number(3)},
                {"SCORE", xbase::Value::number(SystemMissingValue)},
                {"NOTE", xbase::Value::string("")},
                {"F", xbase::Value::string("@x")}});
    }
    QString out(const char *name = "out.xlsx") const { return work + name; }
};

// Expected cells written by hand from the rules: labels as text, numbers
// with their formats, Booleans, dates, text never a formula, missing values
// and NULL as empty cells, the key never written.
TEST_F(SpreadsheetExportTest, CellsAreTypedAsOtherProgramsReadThem)
{
    makeExample();
    ASSERT_TRUE(ExportDataToSpreadsheet(out()));
    bool available = false;
    const QStringList cells = readBack(out(), &available);
    if (!available)
        GTEST_SKIP() << "python3-openpyxl is not installed (scripts/setup installs it)";
    // Column A is SEX, since the key is left out. SCORE keeps its full value 1.23456, and its 3
    // decimals appear only in the format 0.000. Empty cells give no line, so A3 and G3 are all
    // that the second case leaves.
    const QStringList expected = {
        "sheet\tNotarium",
        "A1\ts\tSEX\tGeneral",
        "B1\ts\tSCORE\tGeneral",
        "C1\ts\tOK\tGeneral",
        "D1\ts\tBORN\tGeneral",
        "E1\ts\tNOTE\tGeneral",
        "F1\ts\tPIC\tGeneral",
        "G1\ts\tF\tGeneral",
        "A2\ts\tMale\tGeneral",
        "B2\tn\t1.23456\t0.000",
        "C2\tb\tTrue\tGeneral",
        "D2\td\t1990-05-01 00:00:00\tyyyy-mm-dd",
        "E2\ts\ta\\nb\tGeneral",
        "F2\ts\t<image>\tGeneral",
        "G2\ts\t=1+1\tGeneral",
        "A3\tn\t3\t0",
        "G3\ts\t@x\tGeneral",
    };
    EXPECT_EQ(cells, expected);
    EXPECT_TRUE(shownBoxes().empty());
}

TEST_F(SpreadsheetExportTest, OnlyTheCasesInForceInTheCurrentOrder)
{
    makeTable("R3C_N0,C,12;AGE,INTEGER,NULL", {});
    for (int age : {30, 10, 20})
        append({{"AGE", xbase::Value::number(age)}});
    // The order is descending and the condition drops 10, so 30, 10, 20 comes out as 30, 20.
    table.setOrder("AGE", "AGE > 15", true);
    ASSERT_TRUE(ExportDataToSpreadsheet(out()));
    bool available = false;
    const QStringList cells = readBack(out(), &available);
    if (!available)
        GTEST_SKIP() << "python3-openpyxl is not installed (scripts/setup installs it)";
    EXPECT_EQ(cells, (QStringList{"sheet\tNotarium", "A1\ts\tAGE\tGeneral", "A2\tn\t30\t0", "A3\tn\t20\t0"}));
}

TEST_F(SpreadsheetExportTest, AnXlsNameWritesAnXlsxWorkbook)
{
    makeExample();
    EXPECT_EQ(SpreadsheetTargetName("a/x.XLS"), "a/x.XLSx");
    EXPECT_EQ(SpreadsheetTargetName("x.xlsx"), "x.xlsx");
    ASSERT_TRUE(ExportDataToSpreadsheet(out("x.xls")));
    EXPECT_FALSE(QFile::exists(out("x.xls")));
    EXPECT_TRUE(readFile(out("x.xlsx")).startsWith("PK"));
}

TEST_F(SpreadsheetExportTest, LongTextsAreCutAtTheCellLimitWithOneWarning)
{
    makeTable("R3C_N0,C,12;NOTE,MEMO,NULL", {});
    const std::string longText(40000, 'x');
    append({{"NOTE", xbase::Value::string(longText)}});
    append({{"NOTE", xbase::Value::string(longText)}});
    ASSERT_TRUE(ExportDataToSpreadsheet(out()));
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_TRUE(shownBoxes()[0].text.startsWith("2 text(s) longer than 32,767 characters"));
    bool available = false;
    const QStringList cells = readBack(out(), &available);
    if (!available)
        GTEST_SKIP() << "python3-openpyxl is not installed (scripts/setup installs it)";
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[2].section('\t', 2, 2).size(), 32767);
}

// Failures: nothing is written under the name and an old file stays.
TEST_F(SpreadsheetExportTest, AFailedExportLeavesNoFileAndTheOldOneUnchanged)
{
    makeTable("R3C_N0,C,12;AGE,INTEGER,NULL", {});
    for (int age : {1, 2, 3})
        append({{"AGE", xbase::Value::number(age)}});

    // A limit of 2 lets three cases overflow the sheet. This function returns its error and shows
    // no box, which is why one box is counted further down.
    const SpreadsheetExportResult tooMany = ExportTableToSpreadsheet(table, out(), 2);
    EXPECT_FALSE(tooMany.ok);
    EXPECT_EQ(tooMany.error, "a worksheet holds at most 2 cases");
    EXPECT_FALSE(QFile::exists(out()));

    ASSERT_TRUE(writeFile(out(), "old"));
    // Makes the write report a failed flush, as a full disk might, without needing one.
    platform::SafeWriteFlushCheck = [](const QString &) { return false; };
    EXPECT_FALSE(ExportDataToSpreadsheet(out()));
    platform::SafeWriteFlushCheck = nullptr;
    EXPECT_EQ(readFile(out()), "old");
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_TRUE(shownBoxes()[0].text.startsWith("Cannot export out.xlsx: "));
    // The full list of files also shows that no temporary file stays behind.
    EXPECT_EQ(workFiles(), (QStringList{"NtrProj.dbf", "out.xlsx"}));
}

TEST_F(SpreadsheetExportTest, WithoutTheRightToExportNothingIsWritten)
{
    makeTable("R3C_N0,C,12;AGE,INTEGER,NULL", {});
    DataAccessRights.ExportData = false;
    EXPECT_THROW(ExportDataToSpreadsheet(out()), AccessRightError);
    // EXPECT_THROW does not end the test when it fails, so the rights are restored either way.
    DataAccessRights = AccessRights();
    EXPECT_FALSE(QFile::exists(out()));
}

} // namespace
