// RECODE, NUMRECODE, DUMMY, RANK and the quick transformations on the
// program's data set, and the reading of recode rule lists. Expected
// values by hand; ranks as R's rank(x, ties.method = "average") gives them,
// standard scores as R's scale().
#include "analysis/recodings.h"
#include "compute_support.h"
#include "core/message_table.h"
#include "core/project_state.h"
#include "core/shared_state.h"
#include "core/startup_state.h"
#include "data/data_operation.h"
#include "data/structure_file.h"
#include "data/variable_info.h"

#include <QLocale>

#include <cmath>

namespace {

// Marks an empty cell in expected columns. NaN is unequal even to itself, so whole columns are
// compared through sameValues and not with a plain vector comparison.
const double NUL = std::nan("");
// The in-memory marker that rule lists work on. Unlike NUL it compares equal to itself, so the
// rule list tests can use EXPECT_EQ on it.
const double SYS = SystemMissingValue;

// Base of the tests that run a transformation on an open table and read the columns back. The
// RecodeRuleList tests need no table and are plain TESTs.
class RecodingTest : public ComputeDataTest
{
protected:
    // X and I: 1 2 3 NULL; S: b a B "".
    // Opens another table without the save question of the last one.
    void reopen(const std::string &definitions, const std::function<void(xbase::Table &)> &fill,
                const QString &name)
    {
        DataModified = false;
        openTable(definitions, fill, name);
    }
    void openFixture()
    {
        openTable("X,DOUBLE,8,2,NULL;S,CHAR,10;I,INTEGER,NULL", [](xbase::Table &t) {
            const double xs[] = {1, 2, 3, -1};
            const char *ss[] = {"b", "a", "B", ""};
            for (int i = 0; i < 4; ++i) {
                // -1 stands for "no number": the fourth row is appended with S alone, which leaves
                // X and I NULL. A real negative value can't be put in xs without changing this
                // test.
                if (xs[i] < 0)
                    appendRow(t, {{"S", xbase::Value::string(ss[i])}});
                else
                    appendRow(t, {{"X", xbase::Value::number(xs[i])},
                                  {"S", xbase::Value::string(ss[i])},
                                  {"I", xbase::Value::number(xs[i])}});
            }
        });
    }
    static void ok(const TransformRunResult &r)
    {
        // Both halves count: a run can come back without an error text and still not have run. The
        // checks are non-fatal, so the column comparisons after a failed run are reported too.
        EXPECT_TRUE(r.error.isEmpty()) << qPrintable(r.error);
        EXPECT_TRUE(r.ran);
    }
};

} // namespace

TEST(RecodeRuleList, EntriesInWrittenOrderOnTheOldValue)
{
    // Seventy entries, 1 -> 101 up to 70 -> 170, show that a long list keeps its late entries; 71
    // meets none of them and stays 71.
    QString many;
    for (int i = 1; i <= 70; ++i)
        many += QString("(%1 = %2) ").arg(i).arg(i + 100);
    const struct
    {
        QString spec;
        std::vector<double> in, out;
    } cases[] = {
        {"(1 = 2) (2 = 3) (ELSE = SYSMIS)", {1, 2, 3, SYS}, {2, 3, SYS, SYS}},
        {"(1..5 = 1) (6,7 8 = 2)", {1, 3, 5, 6, 7, 8, 9, 0}, {1, 1, 1, 2, 2, 2, 9, 0}},
        // SYSMIS meets only the empty value; a user-missing code (9) is data.
        {"(SYSMIS = 0)", {SYS, 9, 1}, {0, 9, 1}},
        {"(MISSING = 0)", {SYS, 9}, {0, 9}},
        // ELSE that is not last matches nothing.
        {"(ELSE = 0) (1 = 5)", {1, 2, SYS}, {5, 2, SYS}},
        // The old marker of ELSE is a value like any other.
        {"(-987654321 = 1) (2 = 3)", {-987654321, 2, 4}, {1, 3, 4}},
        {"(1.5..2.5 = -1)", {1.5, 2, 2.5, 2.6}, {-1, -1, -1, 2.6}},
        {many, {1, 61, 70, 71}, {101, 161, 170, 71}},
    };
    for (const auto &c : cases) {
        RecodeSpec spec;
        // 0 means the list was read; any other result is the position of the fault. ASSERT,
        // because applying a list that failed to parse would say nothing.
        ASSERT_EQ(ParseRecodeSpec(c.spec, spec), 0) << qPrintable(c.spec);
        for (std::size_t i = 0; i < c.in.size(); ++i) {
            // y starts as the old value because apply leaves it alone when no entry matches:
            // "(SYSMIS = 0)" on 9 must give 9. The entries are tested against the first argument,
            // not against y, so "(1 = 2) (2 = 3)" turns 1 into 2 and not on into 3.
            double y = c.in[i];
            spec.apply(c.in[i], y);
            EXPECT_EQ(y, c.out[i]) << qPrintable(c.spec) << " on " << c.in[i];
        }
    }
    // Faults at their 1-based positions.
    const struct
    {
        const char *spec;
        // The position is where reading could not go on. "(1 = 2" has six characters, so the
        // missing parenthesis is reported at 7, one past the end. In "(1 2)" the 2 is still a
        // legal second old value, so the fault is the ")" at 5, where "=" was due.
        int at;
    } bad[] = {{"(1 = 2", 7}, {"1 = 2)", 1}, {"(1 2)", 5}, {"(= 2)", 2}, {"(1 = )", 6},
               {"(1 = 2) x", 9}, {"(1 = ELSE)", 6}, {"(..3 = 1)", 4}, {"(1 = 2 3)", 8}};
    for (const auto &b : bad) {
        RecodeSpec spec;
        EXPECT_EQ(ParseRecodeSpec(b.spec, spec), b.at) << b.spec;
    }
}

TEST(RecodeRuleList, CommaLocaleRecordsTheParsedForm)
{
    // With the point as decimal sign the comma separates two old values, 1 and 5, and the line is
    // kept as typed apart from the outer blanks.
    EXPECT_EQ(RecordedRecodeSpec(" (1,5 = 2) (ELSE = SYSMIS) "), "(1,5 = 2) (ELSE = SYSMIS)");
    // The default locale belongs to the whole process and has to be set back below. The checks in
    // between are EXPECTs: a failing ASSERT would leave the function and hand the German locale to
    // the tests that follow.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // "1,5" is one number here; the line is written so that it reads the
    // same in any locale.
    EXPECT_EQ(RecordedRecodeSpec("(1,5 = 2) (3..4 6 = 1,25) (ELSE = SYSMIS)"),
              "(1.5 = 2) (3..4 = 1.25) (6 = 1.25) (ELSE = SYSMIS)");
    RecodeSpec spec;
    // The recorded form, with points, has to be readable under the comma locale as well.
    EXPECT_EQ(ParseRecodeSpec("(1.5 = 2) (3..4 = 1.25)", spec), 0);
    QLocale::setDefault(QLocale::c());
    RecodeSpec back;
    ASSERT_EQ(ParseRecodeSpec("(1.5 = 2) (3..4 = 1.25) (6 = 1.25) (ELSE = SYSMIS)", back), 0);
    // Three parentheses were typed, but "3..4 6" was written as two, so four entries come back.
    // The second is the range 3..4 with the value 1.25.
    EXPECT_EQ(back.entries.size(), 4u);
    EXPECT_EQ(back.entries[1].value, 1.25);
}

TEST(RecodeRuleList, LabelsFollowTheirValues)
{
    const QStringList labels{"1 = 'one'", "2 = 'two'", "3 = 'three'"};
    const struct
    {
        const char *spec;
        QStringList out;
    } cases[] = {
        {"(2 = 3)", labels},  // 3 has a label of its own: the label of 2 stays
        {"(2 = 4)", {"1 = 'one'", "4 = 'two'", "3 = 'three'"}},
        {"(2 = SYSMIS)", {"1 = 'one'", "3 = 'three'"}},
        {"(1 = 2) (2 = 5)", {"1 = 'one'", "5 = 'two'", "3 = 'three'"}},
    };
    // A label moves in its place in the list, and one whose value becomes SYSMIS is dropped. With
    // "(1 = 2) (2 = 5)" the label 'two' goes to 5, yet 'one' stays at 1: what counts is that 2 had
    // a label before the recode, not that it has since been vacated.
    for (const auto &c : cases) {
        RecodeSpec spec;
        ASSERT_EQ(ParseRecodeSpec(c.spec, spec), 0);
        EXPECT_EQ(RecodeValueLabels(labels, spec), c.out) << c.spec;
    }
}

TEST_F(RecodingTest, RecodeInPlaceAndIntoANewVariable)
{
    openFixture();
    // Set for the in-place recode further down, which has to drop the label of 2 and keep that of
    // 3.
    VarInfoList.find("X")->ValueLabel = QStringList{"2 = 'two'", "3 = 'three'"};
    ok(RunRecode({"X", "T", "(1 = 2) (2 = 3) (ELSE = SYSMIS)"}));
    EXPECT_TRUE(sameValues(numbers("X"), {1, 2, 3, NUL}));
    EXPECT_TRUE(sameValues(numbers("T"), {2, 3, NUL, NUL}));
    EXPECT_EQ(table().field(field("T")).type, 'B');
    // A separate target is recorded as a copy followed by a recode of the copy, so replaying the
    // lines leaves X untouched; in place, the RECODE line alone is enough.
    EXPECT_EQ(RecodeRecordedLines({"X", "T", "(1 = 2)"}), (QStringList{"COMPUTE T = X;", "RECODE T (1 = 2);"}));
    EXPECT_EQ(RecodeRecordedLines({"X", "X", "(1 = 2)"}), QStringList{"RECODE X (1 = 2);"});

    // The 2 becomes empty and is not caught by the second entry, while the NULL of the fourth case
    // becomes 0: again each entry looks at the old value.
    ok(RunRecode({"X", "X", "(2 = SYSMIS) (SYSMIS = 0)"}));
    EXPECT_TRUE(sameValues(numbers("X"), {1, NUL, 3, 0}));
    EXPECT_EQ(VarInfoList.find("X")->ValueLabel, QStringList{"3 = 'three'"});

    // Refusals before anything is created.
    const int fields = table().fieldCount();
    ASSERT_TRUE(TheDataSet().ApplyQueryState({true, "S <> 'NEWT'", false, {}, true}));
    EXPECT_EQ(RunRecode({"X", "NEWT", "(1 = 2)"}).error, GetIntlString(980));
    // The query state is cleared so that the next two refusals come from the rule list and the
    // variable type and not from the filter.
    TheDataSet().ApplyQueryState({});
    EXPECT_EQ(RunRecode({"X", "NEWT", "(1 = 2"}).error, "Syntax error at 7");
    EXPECT_EQ(RunRecode({"S", "S", "(1 = 2)"}).error, "Cannot recode string variable");
    EXPECT_EQ(table().fieldCount(), fields);
}

TEST_F(RecodingTest, NumericCodesOfTexts)
{
    openFixture();
    VarInfoList.find("S")->Description = "Answer";
    ok(RunNumericRecode("S", "C", false));
    // Codes follow first appearance, not the alphabet: b gets 0 and a gets 1. B shares the code of
    // b, whose spelling, being the first, becomes the label. The empty text gets no code and stays
    // missing.
    EXPECT_TRUE(sameValues(numbers("C"), {0, 1, 0, NUL}));
    EXPECT_EQ(table().field(field("C")).kind, xbase::FieldKind::Integer);
    EXPECT_EQ(VarInfoList.find("C")->ValueLabel, (QStringList{"0 = 'b'", "1 = 'a'"}));
    EXPECT_EQ(VarInfoList.find("C")->Description, "Answer");
    // C exists by now, so this run also shows an existing target being overwritten. The last
    // argument makes the codes start at 1.
    ok(RunNumericRecode("S", "C", true));
    EXPECT_TRUE(sameValues(numbers("C"), {1, 2, 1, NUL}));
    EXPECT_EQ(RunNumericRecode("X", "C", false).error, GetIntlString(614));
    EXPECT_EQ(NumRecodeRecordedLine("S", "C"), "NUMRECODE S INTO C;");
}

TEST_F(RecodingTest, NumericRecodeInPlaceLeavesAUsersTodeleteAloneAndSurvivesAFailure)
{
    openTable("S,CHAR,10;TODELETE,DOUBLE,8,2,NULL", [](xbase::Table &t) {
        for (const char *s : {"x", "y", "x"})
            appendRow(t, {{"S", xbase::Value::string(s)}, {"TODELETE", xbase::Value::number(7)}});
    });
    const int fields = table().fieldCount();
    // Makes the run fail partway, with two of the three records behind it. Field count, texts and
    // variable type must then be as before; the later run succeeds without the test resetting
    // this.
    RecodeFaultAfterRecords = 2;
    EXPECT_FALSE(RunNumericRecode("S", "S", false).error.isEmpty());
    EXPECT_EQ(table().fieldCount(), fields);
    EXPECT_EQ(texts("S"), (QStringList{"x", "y", "x"}));
    EXPECT_TRUE(IsTextType(VarInfoList.find("S")->VarType));

    ok(RunNumericRecode("S", "S", false));
    // The integer field takes the place of the text field under the same name, so the number of
    // fields stays the same, and the user's TODELETE column keeps its sevens.
    EXPECT_EQ(table().fieldCount(), fields);
    EXPECT_TRUE(sameValues(numbers("S"), {0, 1, 0}));
    EXPECT_EQ(table().field(field("S")).kind, xbase::FieldKind::Integer);
    EXPECT_EQ(VarInfoList.find("S")->ValueLabel, (QStringList{"0 = 'x'", "1 = 'y'"}));
    EXPECT_TRUE(sameValues(numbers("TODELETE"), {7, 7, 7}));
}

TEST_F(RecodingTest, DummyAndEffectCoding)
{
    openFixture();
    DummyRequest r{"X", "D", false, false};
    // X has three distinct values. Without LAST the highest gets no dummy of its own, so two are
    // planned.
    EXPECT_EQ(DummyQuestion(PlanDummy(r)), "Create 2 and replace 0 dummy variables?");
    ok(RunDummy(r));
    EXPECT_TRUE(sameValues(numbers("D1"), {1, 0, 0, NUL}));
    EXPECT_TRUE(sameValues(numbers("D2"), {0, 1, 0, NUL}));
    EXPECT_LT(field("D3"), 0);
    EXPECT_EQ(VarInfoList.find("D1")->Description, "X = 1");
    EXPECT_EQ(VarInfoList.find("D2")->Description, "X = 2");
    // With LAST the value 3 gets its dummy as well: D3 is new, while D1 and D2 exist from the run
    // before and are replaced.
    r.last = true;
    EXPECT_EQ(DummyQuestion(PlanDummy(r)), "Create 1 and replace 2 dummy variables?");
    ok(RunDummy(r));
    EXPECT_TRUE(sameValues(numbers("D3"), {0, 0, 1, NUL}));
    // In effect coding the cases of the omitted last value get -1 in each dummy instead of 0, so
    // the third case reads -1 in both E1 and E2.
    r = {"X", "E", true, false};
    ok(RunDummy(r));
    EXPECT_TRUE(sameValues(numbers("E1"), {1, 0, -1, NUL}));
    EXPECT_TRUE(sameValues(numbers("E2"), {0, 1, -1, NUL}));

    EXPECT_EQ(DummyRecordedLine({"X", "d", true, false}), "DUMMY X/PREFIX=\"D\" EFFECT;");
    EXPECT_EQ(DummyRecordedLine({"X", "D", false, true}), "DUMMY X/PREFIX=\"D\" LAST;");
    // The eight-letter name is cut to six letters; a prefix of seven is refused below.
    EXPECT_EQ(DefaultDummyPrefix("INCOMES1"), "INCOME");
    const int fields = table().fieldCount();
    EXPECT_EQ(RunDummy({"S", "Q", false, false}).error, GetIntlString(627));
    EXPECT_EQ(RunDummy({"X", "1D", false, false}).error, "Invalid variable name: 1D");
    EXPECT_EQ(RunDummy({"X", "ABCDEFG", false, false}).error, "Invalid variable name: ABCDEFG");
    EXPECT_EQ(table().fieldCount(), fields);
}

TEST_F(RecodingTest, DummyValuesSortAsTexts)
{
    openTable("X,DOUBLE,8,0,NULL", [](xbase::Table &t) {
        for (double x : {2, 10, 2})
            appendRow(t, {{"X", xbase::Value::number(x)}});
    });
    ok(RunDummy({"X", "D", false, true}));
    // As texts "10" sorts before "2", so the first dummy belongs to 10. Sorting as numbers would
    // swap the numbering of the dummies.
    EXPECT_EQ(VarInfoList.find("D1")->Description, "X = 10");
    EXPECT_TRUE(sameValues(numbers("D1"), {0, 1, 0}));
    // A single distinct value leaves nothing to tell apart, and the request is refused even with
    // LAST.
    reopen("X,DOUBLE,8,0,NULL", [](xbase::Table &t) { appendRow(t, {{"X", xbase::Value::number(4)}}); }, "one.dbf");
    EXPECT_EQ(RunDummy({"X", "D", false, true}).error, GetIntlString(627));
}

TEST_F(RecodingTest, RanksGoBackToTheirOwnCasesUnderAnyOrder)
{
    // Each call builds the table anew under its own name, since ranking overwrites X. Y runs
    // roughly against the record order, so sorting by it visits the cases in another sequence than
    // either the records or X.
    const auto fixture = [this](const QString &name) {
        reopen("X,DOUBLE,8,2,NULL;Y,DOUBLE,8,2,NULL;N,INTEGER,NULL", [](xbase::Table &t) {
            const double xs[] = {10, 20, 20, -1, 5};
            for (int i = 0; i < 5; ++i) {
                if (xs[i] < 0)
                    appendRow(t, {{"Y", xbase::Value::number(i)}});
                else
                    appendRow(t, {{"X", xbase::Value::number(xs[i])},
                                  {"Y", xbase::Value::number(5 - i)},
                                  {"N", xbase::Value::number(xs[i])}});
            }
        }, name);
    };
    // rank(c(10, 20, 20, 5)) in R: 2 3.5 3.5 1
    const std::vector<double> expected{2, 3.5, 3.5, NUL, 1};
    const QueryState orders[] = {
        {}, {false, {}, true, "X", true}, {false, {}, true, "X", false}, {false, {}, true, "Y", true}};
    int n = 0;
    for (const QueryState &state : orders) {
        fixture(QString("rank%1.dbf").arg(n++));
        ASSERT_TRUE(TheDataSet().ApplyQueryState(state));
        ok(RunRank("X"));
        EXPECT_TRUE(sameValues(numbers("X"), expected)) << qPrintable(state.SortExp);
        // The user's order must be in force again afterwards, even where its key X is the column
        // that was just overwritten.
        EXPECT_EQ(TheDataSet().queryState(), state);
    }
    // With a filter only its cases take part: 10, 20, 5 -> 2, 3, 1.
    fixture("rankf.dbf");
    // Leaving out record 3 removes the tie, so the remaining 20 gets the whole rank 3. The
    // excluded case keeps its value 20 instead of becoming missing.
    ASSERT_TRUE(TheDataSet().ApplyQueryState({true, "RECNO() <> 3", false, {}, true}));
    ok(RunRank("X"));
    EXPECT_TRUE(sameValues(numbers("X"), {2, 3, 20, NUL, 1}));
    // An integer field cannot hold 3.5.
    TheDataSet().ApplyQueryState({});
    // The tie of the two 20s would need 3.5. The refusal has to come before the first write, so
    // the column is unchanged.
    EXPECT_EQ(RunRank("N").error, "N holds whole numbers only: the results need decimals");
    EXPECT_TRUE(sameValues(numbers("N"), {10, 20, 20, NUL, 5}));
    EXPECT_EQ(RankRecordedLine("X"), "RANK X;");
}

TEST_F(RecodingTest, QuickTransformations)
{
    // Results outside a function's domain or range become missing, not errors: the logarithm of 0,
    // the root of -4, the inverse of 0, the exponential of 1000. Studentize gives 0 for a constant
    // column, where the deviation is zero. Reverse is maximum + minimum - x: for 2 5 9 the 5
    // becomes 9 + 2 - 5 = 6.
    const struct
    {
        QuickKind kind;
        std::vector<double> in, out;
        const char *constant;
    } cases[] = {
        {QuickKind::RemoveMean, {1, 2, 3, NUL}, {-1, 0, 1, NUL}, ""},
        // scale(c(1, 2, 3)) in R: -1 0 1
        {QuickKind::Studentize, {1, 2, 3, NUL}, {-1, 0, 1, NUL}, ""},
        {QuickKind::Studentize, {4, 4, 4}, {0, 0, 0}, ""},
        {QuickKind::AddConstant, {1, NUL, 2}, {3.5, NUL, 4.5}, "2.5"},
        {QuickKind::Logarithm, {1, 0, -1}, {0, NUL, NUL}, ""},
        {QuickKind::SquareRoot, {0, 9, -4}, {0, 3, NUL}, ""},
        {QuickKind::Inverse, {0, 4, -1}, {NUL, 0.25, -1}, ""},
        {QuickKind::Exponential, {0, 1000}, {1, NUL}, ""},
        {QuickKind::Reverse, {2, 5, 9, NUL}, {9, 6, 2, NUL}, ""},
    };
    int n = 0;
    for (const auto &c : cases) {
        // M is there only so that a row without X has something to be appended with.
        reopen("X,DOUBLE,8,2,NULL;M,DOUBLE,8,2,NULL", [&c](xbase::Table &t) {
            for (double x : c.in) {
                if (std::isnan(x))
                    appendRow(t, {{"M", xbase::Value::number(0)}});
                else
                    appendRow(t, {{"X", xbase::Value::number(x)}});
            }
        }, QString("q%1.dbf").arg(n++));
        ok(RunQuickTransform(c.kind, "X", c.constant));
        EXPECT_TRUE(sameValues(numbers("X"), c.out)) << int(c.kind);
    }
    // A user-missing code stays as it is.
    reopen("X,DOUBLE,8,2,NULL", [](xbase::Table &t) {
        for (double x : {1, 9, 3})
            appendRow(t, {{"X", xbase::Value::number(x)}});
    }, "um.dbf");
    // The 9 is left out of the mean too: (1 + 3) / 2 = 2 gives -1 and 1. Counted in, it would make
    // the mean 13 / 3.
    VarInfoList.find("X")->Missing1 = "9";
    ok(RunQuickTransform(QuickKind::RemoveMean, "X"));
    EXPECT_TRUE(sameValues(numbers("X"), {-1, 9, 1}));
    EXPECT_EQ(RunQuickTransform(QuickKind::AddConstant, "X", "").error, "Illegal value: ");
    EXPECT_EQ(RunQuickTransform(QuickKind::AddConstant, "X", "2,5x").error, "Illegal value: 2,5x");
    EXPECT_TRUE(sameValues(numbers("X"), {-1, 9, 1}));

    EXPECT_EQ(QuickTransformRecordedLine(QuickKind::RemoveMean, "X"), "COMPUTE X = X - VMEAN(X);");
    EXPECT_EQ(QuickTransformRecordedLine(QuickKind::Studentize, "X"), "COMPUTE X = ZSCORE(X);");
    EXPECT_EQ(QuickTransformRecordedLine(QuickKind::AddConstant, "X", "2.5"), "COMPUTE X = X+2.5;");
    EXPECT_EQ(QuickTransformRecordedLine(QuickKind::Inverse, "X"), "COMPUTE X = 1/X;");
    EXPECT_EQ(QuickTransformRecordedLine(QuickKind::Reverse, "X"), "COMPUTE X = VMAX(X)-X+VMIN(X);");
}

TEST_F(RecodingTest, WholeNumberVariablesRefuseFractionalResults)
{
    openFixture();
    // These kinds are refused whatever the data: removing the mean from 1 2 3 would give the whole
    // numbers -1 0 1, and is still turned down.
    for (QuickKind kind : {QuickKind::RemoveMean, QuickKind::Studentize, QuickKind::Logarithm,
                           QuickKind::SquareRoot, QuickKind::Inverse, QuickKind::Exponential})
        EXPECT_EQ(RunQuickTransform(kind, "I").error, "I holds whole numbers only: the results need decimals");
    // For a constant the value decides: 0.5 is refused, 2 is accepted.
    EXPECT_EQ(RunQuickTransform(QuickKind::AddConstant, "I", "0.5").error,
              "I holds whole numbers only: the results need decimals");
    ok(RunQuickTransform(QuickKind::AddConstant, "I", "2"));
    ok(RunQuickTransform(QuickKind::Reverse, "I"));
    // 3 4 5 reversed: 5 4 3
    EXPECT_TRUE(sameValues(numbers("I"), {5, 4, 3, NUL}));
}
