// FILTER, SORT, COMPUTE and XCOMPUTE in scripts: their forms, their
// errors, and a typo that must stop a script before anything changes.
#include "compute_support.h"
#include "analysis/transformations.h"
#include "core/message_table.h"
#include "data/structure_file.h"
#include "data/variable_info.h"
#include "script/script_interpreter.h"

#include <QDirIterator>

#include <map>

namespace {

// Marks a missing number in the expected lists below. NaN is unequal even to itself, so those
// lists are compared with sameValues; a plain == would fail on any row that is missing on both
// sides.
const double NUL_VALUE = std::nan("");

// Every test starts from the same four-row table and drives it with script text. run returns the
// error texts, and the test then reads the data set's filter and sort state, the row order or the
// column values. State carries over from one run to the next within a test, so the order of the
// calls matters.
class DataCommandsTest : public ComputeDataTest
{
protected:
    void SetUp() override
    {
        ComputeDataTest::SetUp();
        // AGE 20 35 NULL 50; NAME a b c d.
        openTable("NAME,CHAR,10;AGE,DOUBLE,8,1,NULL", [](xbase::Table &t) {
            const char *names[] = {"a", "b", "c", "d"};
            const double ages[] = {20, 35, -1, 50};
            for (int i = 0; i < 4; ++i) {
                // -1 marks the row without an age. Row 3 is appended with no AGE field at all,
                // which leaves it NULL rather than storing a number.
                if (ages[i] < 0)
                    appendRow(t, {{"NAME", xbase::Value::string(names[i])}});
                else
                    appendRow(t, {{"NAME", xbase::Value::string(names[i])}, {"AGE", xbase::Value::number(ages[i])}});
            }
        });
    }

    QStringList run(const QStringList &lines)
    {
        ScriptText source(lines);
        // Boxes from an earlier run are dropped first, so the returned list holds the errors of
        // this script alone.
        InteractionService::instance().clearShownBoxes();
        RunScriptSource(source, kRunAll, QString());
        return errorTexts();
    }

    // Takes a snapshot by file name and full content, so comparing two maps with == finds a file
    // that was added, removed or changed by a single byte. Subfolders are not entered, and a file
    // that cannot be opened is left out.
    static std::map<QString, QByteArray> workFiles()
    {
        std::map<QString, QByteArray> files;
        QDirIterator it(ProjectWorkFolder, QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                files[QFileInfo(f.fileName()).fileName()] = f.readAll();
        }
        return files;
    }
};

TEST_F(DataCommandsTest, FilterAndSortForms)
{
    DataSet &data = TheDataSet();
    EXPECT_TRUE(run({"FILTER \"AGE > 30\";"}).isEmpty());
    EXPECT_TRUE(data.IsFilterActive);
    EXPECT_EQ(data.FilterStr, "AGE > 30");
    // The numbers are record numbers: 35 and 50 pass, 20 does not, and neither does the NULL in
    // row 3.
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{2, 4}));

    EXPECT_TRUE(run({"SORT AGE (D);"}).isEmpty());
    EXPECT_TRUE(data.IsSortActive);
    EXPECT_FALSE(data.IsSortAscending);
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{4, 2}));

    EXPECT_TRUE(run({"FILTER ;"}).isEmpty());
    EXPECT_FALSE(data.IsFilterActive);
    // Clearing the filter leaves the sort in force: 50, 35, 20, with the NULL row last in
    // descending order.
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{4, 2, 1, 3}));
    EXPECT_TRUE(run({"FILTER \"NAME = [b]\";", "FILTER \"\";"}).isEmpty());
    EXPECT_FALSE(data.IsFilterActive);

    EXPECT_TRUE(run({"SORT LOWERW(NAME) (A);"}).isEmpty());
    EXPECT_TRUE(data.IsSortAscending);
    // The stored expression leaves out the direction, which is kept in IsSortAscending.
    EXPECT_EQ(data.SortExp, "LOWERW(NAME)");
    EXPECT_TRUE(run({"SORT ;"}).isEmpty());
    EXPECT_FALSE(data.IsSortActive);
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{1, 2, 3, 4}));

    // Refused texts stop the script with their own message; the state
    // stays, and the next statement does not run.
    const struct
    {
        QStringList lines;
        QString error;
    } errors[] = {
        {{"FILTER \"AGE\";", "SORT NAME;"}, GetIntlString(682)},
        {{"FILTER \"GONE > 1\";", "SORT NAME;"}, GetIntlString(682)},
        {{"SORT DATE();", "SORT NAME;"}, GetIntlString(687)},
        {{"SORT GONE;", "SORT NAME;"}, GetIntlString(687)},
    };
    // Filter and sort are both off at this point, so IsSortActive would turn true if the SORT NAME
    // after a refused statement were reached.
    for (const auto &e : errors) {
        EXPECT_EQ(run(e.lines), QStringList{e.error}) << qPrintable(e.lines.join('|'));
        EXPECT_FALSE(data.IsFilterActive);
        EXPECT_FALSE(data.IsSortActive);
    }
}

TEST_F(DataCommandsTest, ComputeAndXcomputeForms)
{
    EXPECT_TRUE(run({"COMPUTE NEWV = AGE * 2;"}).isEmpty());
    EXPECT_TRUE(sameValues(numbers("NEWV"), {40, 70, NUL_VALUE, 100}));
    EXPECT_EQ(VarInfoList.find("NEWV")->Formula, "AGE * 2");
    EXPECT_EQ(VarInfoList.find("NEWV")->Description, "=AGE * 2");

    EXPECT_TRUE(run({"COMPUTE T IF AGE > 30", "  THEN 1;"}).isEmpty());
    // Without ELSE, a row that fails the condition becomes missing: 20 > 30 is false in row 1, and
    // the NULL age in row 3 does not pass either.
    EXPECT_TRUE(sameValues(numbers("T"), {NUL_VALUE, 1, NUL_VALUE, 1}));
    EXPECT_TRUE(run({"compute t = if AGE > 30 then 2 else 3;"}).isEmpty());
    // Lower case and the form with "=" reach the same variable T. With an ELSE, the NULL age takes
    // that branch, so row 3 gets 3.
    EXPECT_TRUE(sameValues(numbers("T"), {3, 2, 3, 2}));
    EXPECT_TRUE(run({"COMPUTE T = LAG(T);"}).isEmpty());
    // LAG has to read the old values of T while T is being replaced: 3 2 3 2 moves down one row.
    // Reading rows already rewritten would spread the missing first value down the column.
    EXPECT_TRUE(sameValues(numbers("T"), {NUL_VALUE, 3, 2, 3}));

    // XCOMPUTE takes the size of SET SLENGTH and the dialog.
    StringVarLength = 12;
    EXPECT_TRUE(run({"XCOMPUTE S = 'WHAT IF ' + NAME;"}).isEmpty());
    // The IF inside the quotes is plain text and must not be taken for the conditional form.
    EXPECT_EQ(texts("S"), QStringList({"WHAT IF a", "WHAT IF b", "WHAT IF c", "WHAT IF d"}));
    EXPECT_EQ(table().field(field("S")).length, 12);
    StringVarLength = 10;
    EXPECT_TRUE(run({"XCOMPUTE S IF MISSING (AGE) THEN 'none'", "  ELSE STR(AGE,3,0);"}).isEmpty());
    EXPECT_EQ(texts("S"), QStringList({" 20", " 35", "none", " 50"}));
    // The text is converted for a numeric target, with the comma read as the decimal sign, so all
    // rows become 7.5, the NULL one included.
    EXPECT_TRUE(run({"XCOMPUTE AGE = '7,5';"}).isEmpty());  // any target type
    EXPECT_TRUE(sameValues(numbers("AGE"), {7.5, 7.5, 7.5, 7.5}));

    const struct
    {
        QStringList lines;
        QString error;
    } errors[] = {
        {{"COMPUTE T AGE + 1;"}, GetIntlString(695)},
        {{"COMPUTE NAME = 1;"}, GetIntlString(696)},
        {{"COMPUTE T = AGE +;"}, "Syntax error"},
        {{"COMPUTE T = MEAN(AGE NAME);"}, "Variable list includes a string variable"},
        {{"COMPUTE T IF AGE THEN 1;"}, "Syntax error"},
        {{"XCOMPUTE S = AGE;"}, "Syntax error"},
    };
    // Comparing the whole list also proves that each refused statement gives exactly one message.
    for (const auto &e : errors)
        EXPECT_EQ(run(e.lines), QStringList{e.error}) << qPrintable(e.lines.join('|'));
}

TEST_F(DataCommandsTest, ATypoStopsTheScriptAndLeavesTheFilesAsTheyWere)
{
    const auto before = workFiles();
    const int fields = table().fieldCount();
    // A misspelt variable: the new target is never created, the line after
    // never runs.
    EXPECT_EQ(run({"COMPUTE NEWV = AGGE * 2;", "COMPUTE AGE = 0;"}), QStringList{"Syntax error"});
    EXPECT_EQ(table().fieldCount(), fields);
    EXPECT_EQ(workFiles(), before);

    // A refused right stops the script too (the menu item used to be the
    // only guard).
    DataAccessRights.ModifyData = false;
    EXPECT_EQ(run({"COMPUTE AGE = 0;", "FILTER \"AGE > 1\";"}),
              QStringList{"Not allowed by the access rights of this file: Modify data"});
    // The right is global, so it is given back before the last script, which must be refused
    // because of the filter and not because of this right.
    DataAccessRights.ModifyData = true;
    EXPECT_FALSE(TheDataSet().IsFilterActive);
    EXPECT_EQ(workFiles(), before);

    // A target the active filter names: text 980, nothing written.
    EXPECT_EQ(run({"FILTER \"AGE > 1\";", "COMPUTE AGE = 0;"}), QStringList{GetIntlString(980)});
    EXPECT_TRUE(sameValues(numbers("AGE"), {20, 35, NUL_VALUE, 50}));
}

} // namespace
