// VARDEF, VLABELS, DELETE and RENAME in scripts, and the lines the
// structure editor and the delete command record for them.
#include "compute_support.h"
#include "analysis/chooser_model.h"
#include "analysis/variable_management.h"
#include "core/message_table.h"
#include "core/shared_flags.h"
#include "data/structure_editor.h"
#include "data/side_file_text.h"
#include "data/structure_file.h"
#include "data/variable_info.h"
#include "script/script_interpreter.h"

#include <QFile>

namespace {

// The fixture opens a small table with four records and starts with an empty chooser. Most tests
// then write straight into VarInfoList, run script lines and read the same globals back.
class VariableCommandsTest : public ComputeDataTest
{
protected:
    void SetUp() override
    {
        ComputeDataTest::SetUp();
        // The records hold AGE 10, 20, 30, 40, WAGE 4, 3, 2, 1 and SEX 1, 2, 1, 2, and NAME is
        // left unfilled. The reorder and restructure tests compare against these numbers, so a
        // change here has to be carried over there.
        openTable("NAME,CHAR,10;AGE,DOUBLE,8,1,NULL;WAGE,DOUBLE,8,2,NULL;SEX,DOUBLE,8,0,NULL", [](xbase::Table &t) {
            for (int i = 0; i < 4; ++i)
                appendRow(t, {{"AGE", xbase::Value::number(10.0 * (i + 1))},
                              {"WAGE", xbase::Value::number(4 - i)},
                              {"SEX", xbase::Value::number(1 + i % 2)}});
        });
        TheChooser() = ChooserModel();
    }
    // The chooser and the access rights are globals that outlive the fixture. Resetting them here
    // keeps a test that ends early from passing its restrictions on to the next one.
    void TearDown() override
    {
        TheChooser() = ChooserModel();
        DataAccessRights = AccessRights{};
        FullAccess = false;
        ComputeDataTest::TearDown();
    }

    // Boxes of earlier runs are cleared first, so the returned texts belong to this run alone and
    // an empty list means the script raised no error.
    QStringList run(const QStringList &lines)
    {
        ScriptText source(lines);
        InteractionService::instance().clearShownBoxes();
        RunScriptSource(source, kRunAll, QString());
        return errorTexts();
    }
    // The result of find is dereferenced without a test, so the name must be in the list. Where a
    // variable may be gone, the tests ask indexOf instead.
    static VariableInfo &var(const char *name) { return *VarInfoList.find(QLatin1String(name)); }
};

TEST_F(VariableCommandsTest, VardefChangesOnlyTheGivenKeys)
{
    // The reference is held across several runs, so the test also relies on VARDEF changing the
    // entry in place.
    VariableInfo &age = var("AGE");
    age.Missing2 = "0";
    age.KeyValue = "7";
    EXPECT_TRUE(run({"VARDEF AGE / LABEL \"Age\" WIDTH=8 DECIMAL=2;"}).isEmpty());
    EXPECT_EQ(age.Description, "Age");
    EXPECT_EQ(age.DisplayWidth, 8);
    EXPECT_EQ(age.Decimal, 2);
    EXPECT_EQ(age.Missing2, "0");  // not given: kept
    EXPECT_EQ(age.KeyValue, "7");

    // KEY quoted or as one word; DECIMAL beyond WIDTH - 2 is cut, and a
    // width below 2 grows to DECIMAL + 4 (by hand: 6 - 2 = 4; 3 + 4 = 7).
    EXPECT_TRUE(run({"VARDEF AGE / KEY=B WIDTH=6 DECIMAL=5 MISSING=99;"}).isEmpty());
    EXPECT_EQ(age.KeyValue, "B");
    EXPECT_EQ(age.Decimal, 4);
    EXPECT_EQ(age.Missing1, "99");
    EXPECT_TRUE(run({"VARDEF AGE / KEY \"x\" WIDTH=1 DECIMAL=3;"}).isEmpty());
    EXPECT_EQ(age.KeyValue, "x");
    EXPECT_EQ(age.DisplayWidth, 7);
    // Out of range: ignored.
    EXPECT_TRUE(run({"VARDEF AGE / WIDTH=300 DECIMAL=16;"}).isEmpty());
    // The width 7 and the 3 decimals are what the run before left behind.
    EXPECT_EQ(age.DisplayWidth, 7);
    EXPECT_EQ(age.Decimal, 3);
}

TEST_F(VariableCommandsTest, RecordedStructureReplaysToTheSameDictionary)
{
    // The four descriptions take different quoting paths: double quotes alone, an apostrophe
    // alone, both kinds together, and a tab.
    var("AGE").Description = "Age \"in\" years";
    var("WAGE").Description = "Wage's rate";
    var("SEX").Description = "both \" and ' here";
    var("NAME").Description = "tab\there";
    var("AGE").Missing1 = "99";
    // Missing2 is not set here, so the recorded line has to keep 200 in the third place and not
    // move it up to the second.
    var("AGE").Missing3 = "200";
    var("SEX").ValueLabel = QStringList{"1 = 'Male'", "2 = 'Female'"};
    var("WAGE").LinkToVar = VarInfoList.indexOf("SEX");
    // The lines must be taken before the loop below wipes the fields they describe.
    const QStringList lines = StructureRecordLines(VarInfoList, true, 0);
    // The expected descriptions as they come back: the tab a blank, the
    // double quotes of a text holding both kinds single ones.
    const QStringList expected{"tab here", "Age \"in\" years", "Wage's rate", "both ' and ' here"};
    // Wiping these fields ensures that whatever is found afterwards came from the replayed lines.
    // A LinkToVar of -1 means no link.
    for (auto &v : VarInfoList) {
        v->Description.clear();
        v->Missing1.clear();
        v->Missing3.clear();
        v->ValueLabel.clear();
        v->LinkToVar = -1;
    }
    EXPECT_TRUE(run(lines).isEmpty()) << lines.join('\n').toStdString();
    for (int i = 0; i < VarInfoList.count(); ++i)
        EXPECT_EQ(VarInfoList[i].Description, expected[i]);
    EXPECT_EQ(var("AGE").Missing1, "99");
    EXPECT_EQ(var("AGE").Missing3, "200");
    EXPECT_EQ(var("SEX").ValueLabel, (QStringList{"1 = 'Male'", "2 = 'Female'"}));
    EXPECT_EQ(var("WAGE").LinkToVar, VarInfoList.indexOf("SEX"));
}

TEST_F(VariableCommandsTest, VlabelsLinesAndErrors)
{
    // The labels are given in the order 1, 3, 2 and come back sorted by value, with double quotes
    // turned into single ones. The first variable owns the list, and WAGE just links to it by
    // index.
    EXPECT_TRUE(run({"VLABELS SEX WAGE /", "  1 = 'One'", "  3 = \"Three\"", "  2 = 'Two';"}).isEmpty());
    EXPECT_EQ(var("SEX").ValueLabel, (QStringList{"1 = 'One'", "2 = 'Two'", "3 = 'Three'"}));
    EXPECT_EQ(var("SEX").LinkToVar, -1);
    EXPECT_TRUE(var("WAGE").ValueLabel.isEmpty());
    EXPECT_EQ(var("WAGE").LinkToVar, VarInfoList.indexOf("SEX"));
    // An empty label removes its value, and values not mentioned stay, so the command merges into
    // the existing list.
    EXPECT_TRUE(run({"VLABELS SEX /", "  3 = '';"}).isEmpty());
    EXPECT_EQ(var("SEX").ValueLabel, (QStringList{"1 = 'One'", "2 = 'Two'"}));

    // A value that is no number and a label without quotes have separate messages.
    EXPECT_EQ(run({"VLABELS SEX /", "  x = 'One';"}), QStringList{GetIntlString(675)});
    EXPECT_EQ(run({"VLABELS SEX /", "  4 = Four;"}), QStringList{GetIntlString(676)});
    EXPECT_EQ(var("SEX").ValueLabel.size(), 2);  // nothing half-done
}

TEST_F(VariableCommandsTest, RenameFollowsFilterAndSortAndChecksFirst)
{
    DataSet &data = TheDataSet();
    QueryState state = data.queryState();
    state.FilterStr = "AGE > 3";
    state.IsFilterActive = true;
    state.SortExp = "WAGE";
    state.IsSortActive = true;
    ASSERT_TRUE(data.ApplyQueryState(state));

    // The rows cover too few new names, a name already in the table, two new names that clash with
    // each other, and a name that starts with a digit.
    const struct
    {
        const char *line;
        QString error;
    } errors[] = {
        {"RENAME AGE WAGE / X;", GetIntlString(671)},
        {"RENAME AGE / SEX;", "Variable SEX already exist"},
        {"RENAME AGE WAGE / X X;", "Variable X already exist"},
        {"RENAME AGE / 9X;", GetIntlString(808) + "9X"},
    };
    for (const auto &c : errors) {
        EXPECT_EQ(run({c.line}), QStringList{c.error}) << c.line;
        // In the rows with two old names, AGE to X would be valid on its own. AGE must still be
        // there, so the whole list is checked before the first rename.
        EXPECT_GE(VarInfoList.indexOf("AGE"), 0) << c.line;
    }

    EXPECT_TRUE(run({"RENAME AGE / YEARS;"}).isEmpty());
    EXPECT_EQ(VarInfoList.indexOf("AGE"), -1);
    EXPECT_EQ(table().fieldIndex("YEARS"), VarInfoList.indexOf("YEARS"));
    EXPECT_EQ(data.FilterStr, "YEARS > 3");
    EXPECT_TRUE(data.IsFilterActive);
    EXPECT_EQ(data.SortExp, "WAGE");  // WAGE holds the letters AGE, yet is another name
    EXPECT_TRUE(data.IsSortActive);
}

TEST_F(VariableCommandsTest, DeleteDropsSortFilterChoicesAndCopiesLinks)
{
    DataSet &data = TheDataSet();
    var("SEX").ValueLabel = QStringList{"1 = 'Male'"};
    // WAGE has no labels of its own. When SEX goes, its labels must be copied to WAGE and the link
    // reset, or the index would point at the wrong entry.
    var("WAGE").LinkToVar = VarInfoList.indexOf("SEX");
    QueryState state = data.queryState();
    // The filter uses one of the deleted variables and the sort order the other, so both have to
    // be dropped.
    state.FilterStr = "SEX = 1";
    state.IsFilterActive = true;
    state.SortExp = "AGE";
    state.IsSortActive = true;
    ASSERT_TRUE(data.ApplyQueryState(state));
    ChooserModel &chooser = TheChooser();
    chooser.IndepList = QStringList{"AGE", "WAGE"};
    chooser.DepList = QStringList{"SEX"};

    EXPECT_EQ(DeleteVariables({"AGE", "SEX"}), QString());
    // R3C_N0 is a table field without an entry in VarInfoList. NAME and WAGE remain: with the key
    // field that is 3 - 1 = 2, without it 2 - 1 + 1 = 2.
    EXPECT_EQ(VarInfoList.count(), table().fieldCount() - 1 + (table().fieldIndex("R3C_N0") < 0 ? 1 : 0));
    EXPECT_EQ(VarInfoList.indexOf("AGE"), -1);
    EXPECT_FALSE(data.IsSortActive);
    EXPECT_TRUE(data.SortExp.isEmpty());
    EXPECT_FALSE(data.IsFilterActive);
    EXPECT_EQ(chooser.IndepList, QStringList{"WAGE"});
    EXPECT_TRUE(chooser.DepList.isEmpty());
    EXPECT_EQ(var("WAGE").LinkToVar, -1);
    EXPECT_EQ(var("WAGE").ValueLabel, QStringList{"1 = 'Male'"});
    EXPECT_EQ(recorded, QStringList{"DELETE AGE SEX;"});
}

TEST(DeleteRecordedLinesTest, TwelveNamesSplitPastSeventyCharacters)
{
    QStringList names;
    for (int i = 1; i <= 12; ++i)
        names << QStringLiteral("NAME%1").arg(i, 4, 10, QLatin1Char('0'));
    const QStringList lines = DeleteRecordedLines(names);
    // After seven names the first line is 6 + 7 * 9 = 69 long, not yet past seventy, so the eighth
    // name still goes on it. The semicolon comes at the end of the last line.
    ASSERT_EQ(lines.size(), 2);
    // By hand: "DELETE" (6) + 8 names of 1 + 8 characters = 78.
    EXPECT_EQ(lines[0].size(), 78);
    EXPECT_TRUE(lines[0].startsWith("DELETE NAME0001 ") && lines[0].endsWith(" NAME0008"));
    EXPECT_EQ(lines[1], "   NAME0009 NAME0010 NAME0011 NAME0012;");
}

TEST_F(VariableCommandsTest, CommandsNeedTheirRightAndAnOpenFile)
{
    DataAccessRights.ModifyStructure = false;
    const QString refusal = "Not allowed by the access rights of this file: Modify variable information";
    EXPECT_EQ(run({"VARDEF AGE / LABEL \"x\";"}), QStringList{refusal});
    EXPECT_TRUE(var("AGE").Description.isEmpty());
    EXPECT_EQ(run({"RENAME AGE / X;"}), QStringList{refusal});
    // This right is given back so that the refusal of DELETE can come from DeleteVar alone.
    DataAccessRights.ModifyStructure = true;
    DataAccessRights.DeleteVar = false;
    EXPECT_EQ(run({"DELETE AGE;"}).size(), 1);
    EXPECT_GE(VarInfoList.indexOf("AGE"), 0);
    DataAccessRights = AccessRights{};

    TheDataSet().CloseDataFile();
    EXPECT_EQ(run({"VARDEF AGE / LABEL \"x\";"}), QStringList{GetIntlString(663)});
}

} // namespace

namespace {

QStringList fieldNames()
{
    QStringList names;
    for (int i = 0; i < TheDataSet().Table1.fieldCount(); ++i)
        names << QString::fromStdString(TheDataSet().Table1.field(i).name);
    return names;
}

// A file that cannot be opened gives an empty array, so a missing file and an empty one compare as
// equal.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST_F(VariableCommandsTest, ReorderMovesLastFirstAndKeepsLinksAndValues)
{
    var("SEX").ValueLabel = QStringList{"1 = 'Male'"};
    // SEX moves from last to first, so the stored index has to be recomputed. The check below
    // therefore goes by name and not by number.
    var("AGE").LinkToVar = VarInfoList.indexOf("SEX");
    const int keyBefore = field("R3C_N0");
    EXPECT_EQ(ReorderVariables({"SEX", "NAME", "AGE", "WAGE"}), QString());
    QStringList names = fieldNames();
    if (keyBefore >= 0) {
        EXPECT_EQ(field("R3C_N0"), keyBefore);  // the key field keeps its place
        // The key field is taken out so that the rest can be compared with the order asked for,
        // whether or not the table has one.
        names.removeAt(keyBefore);
    }
    EXPECT_EQ(names, (QStringList{"SEX", "NAME", "AGE", "WAGE"}));
    EXPECT_EQ(VarInfoList.at(var("AGE").LinkToVar).Name, "SEX");
    // Values travel with their fields: filled by hand in SetUp.
    EXPECT_EQ(numbers("AGE"), (std::vector<double>{10, 20, 30, 40}));
    EXPECT_EQ(numbers("SEX"), (std::vector<double>{1, 2, 1, 2}));
}

TEST_F(VariableCommandsTest, FailedRestructureLeavesTableAndSideFilesAsTheyWere)
{
    const QStringList before = fieldNames();
    const QString str = SideFilePath(DataFileName, QStringLiteral("str"));
    // The bytes are read before the attempt, so that even a partial rewrite of the side file would
    // show.
    const QByteArray strBefore = fileBytes(str);
    // An order that leaves a variable out is refused by the engine.
    const QString error = ReorderVariables({"AGE", "SEX"});
    EXPECT_TRUE(error.contains("NAME")) << error.toStdString();
    EXPECT_TRUE(TheDataSet().isOpen());
    EXPECT_EQ(fieldNames(), before);
    EXPECT_EQ(fileBytes(str), strBefore);
    EXPECT_EQ(numbers("AGE"), (std::vector<double>{10, 20, 30, 40}));
}
