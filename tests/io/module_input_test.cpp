/*
 * Tests WriteModuleInput, which turns a table, its dictionary and a ModuleInputSpec into INPUT.TXT
 * and, on request, INPUT.DIC. The fixture builds a small table with a matching VarInfoList; each
 * test adds cases, adjusts the spec, runs the writer and compares the bytes written with text
 * worked out by hand. The header line holds the number of x fields, of y fields, of case lines and
 * the run number. The last test checks LabelLinePart alone.
 */
#include "io/module_input.h"

#include "data/variable_info.h"
#include "file_utils.h"
#include "io_test_support.h"
#include "platform/xbase/table.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// A table of four fields: A numeric (N 5.1), B text, W the weight, and
// NAME text; the dictionary made from the fields.
class ModuleInputTest : public IoTest
{
protected:
    xbase::Table table;
    QString folder;

    void SetUp() override
    {
        IoTest::SetUp();
        folder = home.root() + "module/";
        QDir().mkpath(folder);
        const std::string path = (home.root() + "data.dbf").toStdString();
        // The tests name fields by their place here: A is 0, B is 1 and W is 2.
        xbase::Table::create(path, "A,NUMERIC,5,1,NULL;B,CHAR,8;W,NUMERIC,3,0,NULL");
        table.open(path);
        // The entries follow the order of the table's fields, so one number finds both the field
        // and its dictionary entry.
        for (const xbase::Field &f : table.fields())
            VarInfoList.append(
                NewVariableInfo(QString::fromStdString(f.name), FieldTypeOf(f), FieldSizeOf(f), f.decimals));
    }
    void TearDown() override
    {
        // The table lies under the temporary home, so it is closed before the base class takes the
        // set-up down.
        table.close();
        IoTest::TearDown();
    }

    // Null pointers leave a cell empty.
    void add(const char *a, const char *b, const char *w)
    {
        table.append();
        if (a)
            table.setValue(0, xbase::Value::number(std::stod(a)));
        // Only a and w may be null; an empty text is given as "".
        table.setValue(1, xbase::Value::string(b));
        if (w)
            table.setValue(2, xbase::Value::number(std::stod(w)));
        table.post();
    }

    ModuleInputSpec spec(std::vector<int> x, std::vector<int> y = {}) const
    {
        ModuleInputSpec s;
        s.folder = folder;
        s.runNumber = 1;
        s.xFields = std::move(x);
        s.yFields = std::move(y);
        return s;
    }
    // The weight from W: a missing weight is 0.
    std::function<int()> weightFromW()
    {
        // Reads whichever record is current, so it gives a case's weight only while the table
        // stands on that case.
        return [this] {
            const auto w = table.getNumber(2);
            return w ? static_cast<int>(*w) : 0;
        };
    }
    QByteArray input() const { return readFile(folder + "INPUT.TXT"); }
};

TEST_F(ModuleInputTest, HeaderNamesAndCases)
{
    add("1.5", "x", "1");
    add("2", " two ", "1");
    add("3", "", "1");
    const ModuleInputResult r = WriteModuleInput(table, VarInfoList, spec({0, 1}));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.caseCount, 3);
    // By hand: "2\t0\t3\t1" padded with blanks to 25 characters, the names
    // each followed by a tab, the trimmed cells each followed by a tab.
    EXPECT_EQ(input(), "2\t0\t3\t1" + QByteArray(18, ' ') + "\r\nA\tB\t\r\n"
                       "1.5\tx\t\r\n2.0\ttwo\t\r\n3.0\t\t\r\n");
    EXPECT_EQ(table.recno(), 1u);  // back at the first case
    EXPECT_FALSE(QFile::exists(folder + "INPUT.DIC"));
}

TEST_F(ModuleInputTest, WeightsMissingValuesAndRecordNumbers)
{
    add("1", "a", "3");
    add("2", "b", "0");
    add("3", "c", nullptr);  // missing weight
    add(nullptr, "d", "1");  // empty numeric cell
    ModuleInputSpec s = spec({0}, {1});
    s.runNumber = 7;
    s.caseWeight = weightFromW();
    ASSERT_TRUE(WriteModuleInput(table, VarInfoList, s).ok);
    // Weights 3, 0, missing and 1 give 3 + 0 + 0 + 1 = 4 lines. The header text has 7 characters,
    // so 18 blanks fill it to 25. Case d has an empty cell before its first tab.
    EXPECT_EQ(input(), "1\t1\t4\t7" + QByteArray(18, ' ') + "\r\nA\tB\t\r\n"
                       "1.0\ta\t\r\n1.0\ta\t\r\n1.0\ta\t\r\n\td\t\r\n");

    s.removeMissing = true;
    // Case d fails this check because its A is NULL, which leaves the three copies of case a. Each
    // copy repeats record number 1, and the RECNO column is not counted in the header.
    s.chosenValuesValid = [this] { return !table.isNull(0); };
    s.recordNum = true;
    const ModuleInputResult r = WriteModuleInput(table, VarInfoList, s);
    EXPECT_EQ(r.caseCount, 3);
    EXPECT_EQ(input(), "1\t1\t3\t7" + QByteArray(18, ' ') + "\r\nRECNO\tA\tB\t\r\n"
                       "1\t1.0\ta\t\r\n1\t1.0\ta\t\r\n1\t1.0\ta\t\r\n");
}

TEST_F(ModuleInputTest, ReplicationCountsRepeatCaseUnits)
{
    add("1", "a", "2");
    add("2", "b", "1");
    ModuleInputSpec s = spec({1});
    s.caseWeight = weightFromW();
    // Units 1 and 2 are the two copies of case 1, unit 3 is case 2.
    s.replicationCount = [](std::int64_t unit) { return unit == 1 ? 2 : unit == 2 ? 0 : 1; };
    // The units are written 2, 0 and 1 times, which makes the lines a, a, b and a count of 3.
    ASSERT_TRUE(WriteModuleInput(table, VarInfoList, s).ok);
    EXPECT_EQ(input(), "1\t0\t3\t1" + QByteArray(18, ' ') + "\r\nB\t\r\na\t\r\na\t\r\nb\t\r\n");
}

TEST_F(ModuleInputTest, ALongHeaderIsNeverCut)
{
    add("1", "a", "1");
    ModuleInputSpec s = spec({1});
    s.runNumber = 2147483647;
    ASSERT_TRUE(WriteModuleInput(table, VarInfoList, s).ok);
    // The four numbers and three tabs take 16 characters, so 9 blanks remain.
    EXPECT_TRUE(input().startsWith("1\t0\t1\t2147483647" + QByteArray(9, ' ') + "\r\n"));
    // 26 characters: the header line grows, the counts stay whole.
    s.xFields.assign(10000, 1);
    s.yFields.assign(10000, 1);
    // No case weight is set, so the single case is one unit and the 100 lines come from this count
    // alone.
    s.replicationCount = [](std::int64_t) { return 100; };
    const ModuleInputResult r = WriteModuleInput(table, VarInfoList, s);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.caseCount, 100);
    EXPECT_TRUE(input().startsWith("10000\t10000\t100\t2147483647\r\nB\tB\t"));
}

TEST_F(ModuleInputTest, DictionaryAndCodePage)
{
    add("1", "a", "1");
    VariableInfo &a = VarInfoList[0];
    // The carriage return and the line feed each become a blank, hence the two blanks in the
    // expected description.
    a.Description = QString::fromUtf8("Größe\r\nin cm");
    a.Decimal = 1;
    a.Missing1 = "-1";
    a.Missing2 = "9";
    // With the range flag set, the value is written as Missing.Less; without it, as Missing.2 or
    // Missing.3.
    a.Range2 = true;
    a.Missing3 = "99";
    a.Range3 = false;
    a.ValueLabel = QStringList{"1 = 'small'", "2 = 'big Ω'"};
    VariableInfo &b = VarInfoList[1];
    // Eleven characters: the section heading in INPUT.DIC keeps the first ten, while INPUT.TXT
    // keeps the whole name.
    b.Name = "LONGNAME123";
    b.Missing2 = "0";
    b.Range2 = false;
    b.LinkToVar = 0;  // takes the labels of the first variable
    ModuleInputSpec s = spec({0}, {1});
    s.dictionary = true;
    const ModuleInputResult r = WriteModuleInput(table, VarInfoList, s);
    ASSERT_TRUE(r.ok);
    // Written by hand in Windows-1252; "Ω" has no place there.
    EXPECT_EQ(readFile(folder + "INPUT.DIC"),
              "[A]\r\nDescription=Gr\xF6\xDF" "e  in cm\r\nDecimals=1\r\nMissing.1=-1\r\nMissing.Less=9\r\n"
              "Missing.3=99\r\nLabel.1=small\r\nLabel.2=big ?\r\n"
              "[LONGNAME12]\r\nDescription=\r\nDecimals=0\r\nMissing.2=0\r\nLabel.1=small\r\nLabel.2=big ?\r\n");
    // The one label with "Ω" is written under both variables because of the link, so it counts
    // twice.
    EXPECT_EQ(r.replaced, 2u);
    EXPECT_TRUE(input().contains("A\tLONGNAME123\t\r\n"));
}

TEST_F(ModuleInputTest, AFolderThatCannotBeWritten)
{
    add("1", "a", "1");
    ModuleInputSpec s = spec({0});
    // This folder is never made, so the writer has to fail and name both the file and the folder.
    s.folder = home.root() + "missing folder/";
    const ModuleInputResult r = WriteModuleInput(table, VarInfoList, s);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("INPUT.TXT"));
    EXPECT_TRUE(r.error.contains(home.root() + "missing folder/"));
}

TEST(ModuleInput, LabelLineParts)
{
    EXPECT_EQ(LabelLinePart("1 = 'Male'", 1), "1");
    EXPECT_EQ(LabelLinePart("1 = 'Male'", 2), "Male");
    // The second equals sign belongs to the label; the quotes around each part are dropped.
    EXPECT_EQ(LabelLinePart("'a'='b = c'", 2), "b = c");
    EXPECT_EQ(LabelLinePart("no equals", 2), "");
    // Of the 300 characters after the equals sign, 255 are kept.
    EXPECT_EQ(LabelLinePart("x=" + QString(300, 'y'), 2).size(), 255);
}

} // namespace
