// COMPUTE and XCOMPUTE runs on the program's data set: targets new and
// old, the conditional forms, the refusals before anything changes, the
// sort and filter in force, and the store rule. Expected values by hand.
#include "analysis/transformations.h"
#include "compute_support.h"
#include "core/message_table.h"
#include "core/project_state.h"
#include "data/data_operation.h"
#include "data/side_file_text.h"
#include "data/structure_file.h"
#include "data/variable_info.h"

#include <QDirIterator>
#include <QRegularExpression>

#include <cmath>
#include <map>

namespace {

// Runs numeric and text transformations against small tables whose results can be worked out by
// hand. A request is built by compute() or computeIf(), handed to RunTransform, and judged by the
// table's cells, the variable dictionary and the files on disk. The tests share the fixture's open
// table and global settings, so steps within a test build on one another in order. Statement
// parsing and recording are checked as plain text, with no table. NaN marks an expected empty
// cell; since NaN is unequal even to itself, number lists go through sameValues rather than
// EXPECT_EQ.
const double NUL_VALUE = std::nan("");

// Takes a snapshot, file name to full contents, so that two states of a folder can be compared
// with one EXPECT_EQ. Subfolders are not entered, and a file that cannot be opened is left out of
// the map.
std::map<QString, QByteArray> filesOf(const QString &folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            files[QFileInfo(path).fileName()] = f.readAll();
    }
    return files;
}

// An unconditional formula travels in thenText; conditional keeps its default, and ifText and
// elseText stay empty.
TransformRequest compute(const QString &target, const QString &formula)
{
    TransformRequest r;
    r.target = target;
    r.thenText = formula;
    return r;
}

// An empty elseText means the statement has no ELSE, which differs from an ELSE that writes
// something: without it the cases failing the condition are not touched.
TransformRequest computeIf(const QString &target, const QString &condition, const QString &thenText,
                           const QString &elseText = {})
{
    TransformRequest r;
    r.target = target;
    r.conditional = true;
    r.ifText = condition;
    r.thenText = thenText;
    r.elseText = elseText;
    return r;
}

class TransformRunTest : public ComputeDataTest
{
protected:
    void SetUp() override
    {
        ComputeDataTest::SetUp();
        // AGE 20 35 NULL 50; NAME a b c d.
        openTable("NAME,CHAR,10;AGE,DOUBLE,8,1,NULL", [](xbase::Table &t) {
            // A negative age stands for NULL here: that row is appended without an AGE value, so
            // the third case has a name and an empty cell.
            const double ages[] = {20, 35, -1, 50};
            const char *names[] = {"a", "b", "c", "d"};
            for (int i = 0; i < 4; ++i) {
                if (ages[i] < 0)
                    appendRow(t, {{"NAME", xbase::Value::string(names[i])}});
                else
                    appendRow(t, {{"NAME", xbase::Value::string(names[i])}, {"AGE", xbase::Value::number(ages[i])}});
            }
        });
    }

    // For runs that must succeed. The check is an EXPECT because a fatal gtest assertion needs a
    // function returning void, and this one passes the result on.
    TransformRunResult run(const TransformRequest &r)
    {
        const TransformRunResult result = RunTransform(r);
        EXPECT_TRUE(result.error.isEmpty()) << qPrintable(result.error);
        return result;
    }
};

TEST_F(TransformRunTest, NewAndExistingTargetsPlainAndConditional)
{
    run(compute("NEWV", "AGE * 2"));
    // Case by case: 20 gives 40, 35 gives 70, NULL stays NULL through the multiplication, 50 gives
    // 100.
    EXPECT_TRUE(sameValues(numbers("NEWV"), {40, 70, NUL_VALUE, 100}));
    const VariableInfo *info = VarInfoList.find("NEWV");
    // Fatal, because the lines below dereference the pointer.
    ASSERT_TRUE(info);
    EXPECT_EQ(info->VarType, ftFloat);
    EXPECT_EQ(info->Decimal, 2);
    EXPECT_EQ(info->Formula, "AGE * 2");
    EXPECT_EQ(info->Description, "=AGE * 2");
    EXPECT_TRUE(DataModified);
    // The dictionary on disk holds the formula (column 15) and description.
    const QStringList str = ReadSideFileLines(SideFilePath(DataFileName, "str")).lines;
    // The pattern needs a tab after the name, so a longer name beginning with NEWV does not match.
    // With no matching row, value(0) yields an empty string and the check fails with the whole
    // dictionary printed.
    EXPECT_TRUE(str.filter(QRegularExpression("^NEWV\t")).value(0).contains("\t=AGE * 2\tAGE * 2\t"))
        << qPrintable(str.join('|'));

    // Without ELSE the other cases keep their values (a new target: empty).
    run(computeIf("OLDER", "AGE > 30", "1"));
    // The third case has a NULL age, so AGE > 30 is not true for it and it is left as empty as the
    // first.
    EXPECT_TRUE(sameValues(numbers("OLDER"), {NUL_VALUE, 1, NUL_VALUE, 1}));
    // With ELSE every case is written; a NULL condition takes ELSE.
    run(computeIf("OLDER", "AGE > 30", "1", "0"));
    // The 20 and the NULL both take the ELSE value, overwriting the empty cells the previous run
    // left.
    EXPECT_TRUE(sameValues(numbers("OLDER"), {0, 1, 0, 1}));
    // A conditional run records the whole statement as its formula, put together from the three
    // texts of the request.
    EXPECT_EQ(VarInfoList.find("OLDER")->Formula, "IF AGE > 30 THEN 1 ELSE 0");

    // A description of the user's own stays.
    VarInfoList.find("NEWV")->Description = "Twice the age";
    run(compute("NEWV", "AGE + 1"));
    EXPECT_EQ(VarInfoList.find("NEWV")->Description, "Twice the age");
    EXPECT_EQ(VarInfoList.find("NEWV")->Formula, "AGE + 1");
    EXPECT_TRUE(sameValues(numbers("NEWV"), {21, 36, NUL_VALUE, 51}));

    // LAG of the target reads the values from before the run.
    run(compute("NEWV", "LAG(NEWV)"));
    // The old column was 21, 36, NULL, 51, so each case takes the value above it and the first has
    // none. Reading freshly written cells instead would carry the first case's NULL down the whole
    // column.
    EXPECT_TRUE(sameValues(numbers("NEWV"), {NUL_VALUE, 21, 36, NUL_VALUE}));
}

// Each row sets up one reason for refusal, tries a run and undoes the setup. The snapshot, field
// count and variable count are taken first, as the state every refusal has to leave behind.
TEST_F(TransformRunTest, RefusalsComeBeforeAnythingIsCreatedOrWritten)
{
    DataSet &data = TheDataSet();
    const auto before = filesOf(ProjectWorkFolder);
    const int fields = table().fieldCount();
    const int variables = VarInfoList.count();
    const struct
    {
        // set brings about the obstacle and reset removes it, so the rows do not depend on one
        // another. An ASSERT inside set leaves just that lambda, not the test.
        std::function<void()> set, reset;
        TransformRequest request;
        QString error;
    } cases[] = {
        {[] { DataAccessRights.ModifyData = false; }, [] { DataAccessRights.ModifyData = true; },
         compute("AGE", "1"), "Not allowed by the access rights of this file: Modify data"},
        {[] { DataAccessRights.CreateVar = false; }, [] { DataAccessRights.CreateVar = true; },
         compute("NEWV", "1"), "Not allowed by the access rights of this file: Create new variables"},
        // The name occurs in the filter's text, here inside WAGE.
        {[&data] { ASSERT_TRUE(data.ApplyQueryState({true, "NAME <> 'x' .AND. 'WAGE' <> NAME", false, {}, true})); },
         [&data] { data.ApplyQueryState({}); }, compute("AGE", "1"), GetIntlString(980)},
        {[] {}, [] {}, compute("NEWV", "AGE +"), "Syntax error"},
        {[] {}, [] {}, computeIf("NEWV", "AGE >", "1"), "Syntax error"},
        {[] {}, [] {}, compute("1BAD", "1"), "Invalid variable name: 1BAD"},
        {[] {
             // Fills the dictionary to its limit with entries that have no field in the table, so
             // the field count checked below is not affected. reset then takes entries off the end
             // until the starting count is reached.
             for (int i = VarInfoList.count(); i < kMaxVariables; ++i)
                 VarInfoList.append(NewVariableInfo(QString("PAD%1").arg(i), ftFloat, 8, 2));
         },
         [variables] {
             while (VarInfoList.count() > variables)
                 VarInfoList.removeAt(VarInfoList.count() - 1);
         },
         compute("NEWV", "1"), GetIntlString(625)},
    };
    for (const auto &c : cases) {
        c.set();
        const TransformRunResult result = RunTransform(c.request);
        // Undone before the checks, so the next row and the final reading of AGE see the normal
        // rights, no filter and the original variable list.
        c.reset();
        EXPECT_EQ(result.error, c.error);
        EXPECT_FALSE(result.ran);
        EXPECT_EQ(table().fieldCount(), fields);
    }
    // Compares names and bytes, so a created file, a removed one or a changed byte in this folder
    // would show.
    EXPECT_EQ(filesOf(ProjectWorkFolder), before);
    EXPECT_TRUE(sameValues(numbers("AGE"), {20, 35, NUL_VALUE, 50}));
}

// The column being rewritten is also the sort key. A walk along an order that changes underneath
// it can meet a case twice or miss one; one visit turns 20 into 120, two would make it 220.
TEST_F(TransformRunTest, SortedTargetIsVisitedOnceAndTheSortComesBack)
{
    DataSet &data = TheDataSet();
    ASSERT_TRUE(data.ApplyQueryState({false, {}, true, "AGE", false}));
    run(compute("AGE", "AGE + 100"));
    // The values are listed by record number, not in sort order, which is why 120 comes first
    // although its case is third in the order below.
    EXPECT_TRUE(sameValues(numbers("AGE"), {120, 135, NUL_VALUE, 150}));
    EXPECT_TRUE(data.IsSortActive);
    EXPECT_EQ(table().orderKey(), "AGE");
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{4, 2, 1, 3}));  // descending, NULL last
}

TEST_F(TransformRunTest, ColumnStatisticsOverTheFilteredCases)
{
    DataSet &data = TheDataSet();
    ASSERT_TRUE(data.ApplyQueryState({true, "NAME <> 'a'", false, {}, true}));
    // The mean is (35 + 50) / 2 = 42.5 and the count 2 / 10 = 0.2, together 42.7. Case c passes
    // the filter and receives the result too, although its own NULL age adds nothing. With a
    // included the result would be 35 + 0.3 = 35.3.
    run(compute("AVG", "VMEAN(AGE) + VCOUNT(AGE) / 10"));
    // b and d count: mean 42.5, 2 values; a keeps its empty cell.
    EXPECT_TRUE(sameValues(numbers("AVG"), {NUL_VALUE, 42.7, 42.7, 42.7}));
    EXPECT_TRUE(data.IsFilterActive);
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{2, 3, 4}));
}

// Needs no data set: a request is turned into recorded lines and back, then statements typed in
// various forms are read. Changes to the writer and the parser have to keep both directions in
// step.
TEST(TransformStatements, RecordedLinesAndTheirReading)
{
    // These lengths sit on either side of the line break: 39 + 40 letters still share the THEN
    // line, while 40 + 40 push ELSE onto a line of its own.
    const QString then39(39, 'A'), else40(40, 'B'), then40(40, 'A');
    const struct
    {
        TransformRequest request;
        QStringList lines;
    } cases[] = {
        {compute("T", "F * 2"), {"COMPUTE T = F * 2;"}},
        {computeIf("T", "A > 1", "2"), {"COMPUTE T IF A > 1", "  THEN 2;"}},
        {computeIf("T", "A > 1", then39, else40), {"COMPUTE T IF A > 1", "  THEN " + then39 + " ELSE " + else40 + ";"}},
        {computeIf("T", "A > 1", then40, else40), {"COMPUTE T IF A > 1", "  THEN " + then40, "  ELSE " + else40 + ";"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TransformRecordedLines(c.request), c.lines);
        // The lines, read back as a statement (the command word taken off),
        // give the same request.
        TransformRequest back;
        // Continuation lines are indented, so joining leaves several blanks before THEN and ELSE.
        // The parser has to trim them for ifText and thenText to come back equal.
        QString statement = c.lines.join(' ');
        statement.remove(0, QString("COMPUTE").size());
        EXPECT_EQ(ParseTransformStatement(statement, back), "");
        EXPECT_EQ(back.target, c.request.target);
        EXPECT_EQ(back.conditional, c.request.conditional);
        EXPECT_EQ(back.ifText, c.request.ifText);
        EXPECT_EQ(back.thenText, c.request.thenText);
        EXPECT_EQ(back.elseText, c.request.elseText);
    }
    // The text flag changes the command word to XCOMPUTE. The IF inside the quotes is part of the
    // literal and must not make the statement conditional.
    TransformRequest x = compute("S", "'WHAT IF ' + NAME");
    x.text = true;
    EXPECT_EQ(TransformRecordedLines(x), QStringList{"XCOMPUTE S = 'WHAT IF ' + NAME;"});

    const struct
    {
        // The rows cover IF with and without an equal sign, a missing semicolon, and keywords that
        // must not split the statement: inside quotes, inside brackets, and as the start of longer
        // words such as ELSEWHERE and THENCE.
        const char *statement;
        const char *error;
        bool conditional;
        const char *ifText, *thenText, *elseText;
    } reads[] = {
        {" t = IF A > 1 THEN 2 ELSE 3;", "", true, "A > 1", "2", "3"},
        {" T IF A > 1 THEN 2;", "", true, "A > 1", "2", ""},
        {" S = 'WHAT IF ' + NAME", "", false, "", "'WHAT IF ' + NAME", ""},
        {" S IF NAME = \"THEN\" THEN [ELSE] ELSE 'x'", "", true, "NAME = \"THEN\"", "[ELSE]", "'x'"},
        {" T IF ELSEWHERE > 1 THEN THENCE", "", true, "ELSEWHERE > 1", "THENCE", ""},
        {" T A + 1;", "Equal sign expected", false, "", "", ""},
        {" T IF A > 1;", "Syntax error", false, "", "", ""},
        {" ;", "Variable name expected", false, "", "", ""},
    };
    for (const auto &r : reads) {
        TransformRequest request;
        EXPECT_EQ(ParseTransformStatement(r.statement, request), QString(r.error)) << r.statement;
        // For a refused statement just the message is compared; the other columns of such a row
        // are fillers.
        if (*r.error)
            continue;
        EXPECT_EQ(request.conditional, r.conditional) << r.statement;
        EXPECT_EQ(request.ifText, r.ifText) << r.statement;
        EXPECT_EQ(request.thenText, r.thenText) << r.statement;
        EXPECT_EQ(request.elseText, r.elseText) << r.statement;
    }
}

// Has no table of its own at setup, unlike TransformRunTest: each test opens one with the field
// types its store rule needs.
class StoreRuleTest : public ComputeDataTest
{
};

TEST_F(StoreRuleTest, IntegerTargetsRoundHalfToEvenAndCountWhatTheyCannotHold)
{
    openTable("X,DOUBLE,8,2,NULL;I,INTEGER,NULL", [](xbase::Table &t) {
        // The target starts at 9, a value no formula result here rounds to, so a cell that was not
        // written can be told from one that was.
        for (double x : {5.0, 7.0, 1e12, -3.0})
            appendRow(t, {{"X", xbase::Value::number(x)}, {"I", xbase::Value::number(9)}});
    });
    const TransformRunResult r = RunTransform(compute("I", "X / 2"));
    // A value that cannot be stored does not make the run fail; the other cases are written and
    // the loss is reported as a count.
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(r.notStored, 1);  // 5e11 is beyond the integer range: the cell keeps 9
    EXPECT_TRUE(sameValues(numbers("I"), {2, 4, 9, -2}));  // 2.5 -> 2, 3.5 -> 4, -1.5 -> -2
    EXPECT_EQ(StoreFailureText(r.notStored, "I"), "1 value(s) could not be stored in I");
}

TEST_F(StoreRuleTest, TextTransformationsKeepGreekInNvarcharAndCountItInVarchar)
{
    openTable("NAME,CHAR,12;AGE,DOUBLE,8,1,NULL;N,DOUBLE,8,2,NULL", [](xbase::Table &t) {
        appendRow(t, {{"NAME", xbase::Value::string("Ann")}, {"AGE", xbase::Value::number(30)}});
        appendRow(t, {{"NAME", xbase::Value::string("Zoe")}, {"AGE", xbase::Value::number(41)}});
    });
    TransformRequest greek = compute("G", "'Ωμέγα ' + NAME");
    greek.text = true;
    StringVarLength = 10;
    // The width of a new text variable comes from the request: 10 here, and 3 for C3 below while
    // the global stays at 10. "Ωμέγα Ann" has nine characters and fits.
    greek.stringSize = StringVarLength;
    EXPECT_EQ(RunTransform(greek).notStored, 0);
    EXPECT_EQ(texts("G"), QStringList({"Ωμέγα Ann", "Ωμέγα Zoe"}));
    const xbase::Field &g = table().field(field("G"));
    EXPECT_TRUE(g.unicode);
    EXPECT_EQ(g.length, 10);
    // A text transformation leaves formula and description empty, where the numeric runs above
    // fill both.
    EXPECT_TRUE(VarInfoList.find("G")->Formula.isEmpty());
    EXPECT_TRUE(VarInfoList.find("G")->Description.isEmpty());

    // Cut to the width; a number text into a numeric target; a text that
    // is no number is counted.
    TransformRequest cut = computeIf("C3", "AGE > 35", "'ABCDEF'", "STR(AGE,4,1)");
    cut.text = true;
    cut.stringSize = 3;
    // STR(30,4,1) is "30.0" and is cut to "30."; "ABCDEF" is cut to "ABC". Cutting to the width
    // does not count as a failure to store.
    EXPECT_EQ(RunTransform(cut).notStored, 0);
    EXPECT_EQ(texts("C3"), QStringList({"30.", "ABC"}));
    TransformRequest toNumber = computeIf("N", "AGE > 35", "'x'", "STR(AGE,4,1)");
    toNumber.text = true;
    EXPECT_EQ(RunTransform(toNumber).notStored, 1);
    // "30.0" is read as the number 30. The second case yields 'x', is counted, and keeps the NULL
    // it had.
    EXPECT_TRUE(sameValues(numbers("N"), {30, NUL_VALUE}));

    // A numeric THEN is refused before anything is created.
    TransformRequest numeric = compute("NEWS", "AGE");
    numeric.text = true;
    EXPECT_EQ(RunTransform(numeric).error, "Syntax error");
    // A negative index means the table has no such field, so the refused target was not created.
    EXPECT_LT(field("NEWS"), 0);

    // In a legacy project new text variables are VARCHAR, which has no
    // omega: every case is counted and keeps its empty cell.
    ASSERT_TRUE(TheDataSet().SaveNpkFile(folder + "legacy.kpj", true));
    // Fatal, since the rest of the test means nothing unless saving in the legacy form switched
    // the type for new text variables.
    ASSERT_EQ(TextFieldType, "VARCHAR");
    TransformRequest narrow = compute("W", "'Ωμέγα'");
    narrow.text = true;
    EXPECT_EQ(RunTransform(narrow).notStored, 2);
    EXPECT_FALSE(table().field(field("W")).unicode);
    EXPECT_EQ(texts("W"), QStringList({"", ""}));
}

} // namespace
