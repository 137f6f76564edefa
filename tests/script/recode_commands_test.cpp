// RECODE, NUMRECODE, DUMMY, RANK, AGGREGATE and the quick transformations'
// COMPUTE lines in scripts: every recorded line replays to the same cells
// and labels, and bad statements stop the script before anything changes.
#include "analysis/aggregate.h"
#include "analysis/recodings.h"
#include "compute_support.h"
#include "core/message_table.h"
#include "core/project_state.h"
#include "core/startup_state.h"
#include "data/packed_project.h"
#include "data/project_archive.h"
#include "data/variable_info.h"
#include "script/script_interpreter.h"

#include <QDir>

#include <cmath>

namespace {

// The tests work on one small table: openFixture builds it, run sends script lines through the
// interpreter and returns the messages shown, and snapshot turns the data set into text. Comparing
// two snapshots shows either that a replay made the same data or that a failed script changed
// nothing.
class RecodeCommandsTest : public ComputeDataTest
{
protected:
    // X 1 2 3 NULL 2; S b a B "" a; G 1 1 2 2 1.
    void openFixture(const QString &name)
    {
        DataModified = false;
        openTable("X,DOUBLE,8,2,NULL;S,CHAR,10;G,INTEGER,NULL", [](xbase::Table &t) {
            const double xs[] = {1, 2, 3, -1, 2};
            const char *ss[] = {"b", "a", "B", "", "a"};
            const double gs[] = {1, 1, 2, 2, 1};
            for (int i = 0; i < 5; ++i) {
                t.append();
                // The -1 in xs marks the null: the cell is left unset, so the fourth row has no X.
                if (xs[i] >= 0)
                    t.setNumber(t.fieldIndex("X"), xs[i]);
                t.setText(t.fieldIndex("S"), ss[i]);
                t.setNumber(t.fieldIndex("G"), gs[i]);
                t.post();
            }
        }, name);
    }

    QStringList run(const QStringList &lines)
    {
        ScriptText source(lines);
        // Boxes from an earlier run are cleared first, so the returned messages belong to this run
        // alone.
        InteractionService::instance().clearShownBoxes();
        RunScriptSource(source, kRunAll, QString());
        return errorTexts();
    }

    // Every cell of every variable and every variable's labels.
    static QStringList snapshot()
    {
        QStringList s;
        xbase::Table &t = table();
        for (int f = 0; f < t.fieldCount(); ++f) {
            const QString name = QString::fromStdString(t.field(f).name);
            if (name == "R3C_N0")
                continue;
            QString line = name + ":";
            for (std::uint32_t r = 1; r <= t.physicalCount(); ++r) {
                // Numbers to 9 digits: the operations and the evaluator may
                // add in another order.
                const auto v = t.field(f).isNumeric() ? t.getNumberAt(r, f) : std::nullopt;
                // A numeric cell without a value falls back to its text instead of being read as a
                // number.
                line += " " + (v ? QString::number(*v, 'g', 9) : QString::fromStdString(t.getTextAt(r, f)));
            }
            const VariableInfo *info = VarInfoList.find(name);
            if (info)
                line += " | " + info->ValueLabel.join(";");
            s << line;
        }
        // Sorting the lines makes the comparison independent of the order in which the variables
        // were created.
        s.sort();
        return s;
    }
};

} // namespace

// The operations run directly on the first table while their recorded lines are collected; the
// lines then run as one script on a second table with the same start. The order matters, since
// later steps read what earlier ones wrote, such as RANK on T.
TEST_F(RecodeCommandsTest, RecordedLinesReplayToTheSameData)
{
    openFixture("first.dbf");
    VarInfoList.find("X")->ValueLabel = QStringList{"1 = 'one'", "2 = 'two'"};
    QStringList lines;
    const auto check = [](const TransformRunResult &r) { EXPECT_TRUE(r.error.isEmpty()) << qPrintable(r.error); };
    // From X 1 2 3 NULL 2 this makes T 5 7 7 NULL 7: the null matches neither of the first two
    // clauses and falls to ELSE.
    const RecodeRequest into{"X", "T", "(1 = 5) (2..3 = 7) (ELSE = SYSMIS)"};
    check(RunRecode(into));
    lines << RecodeRecordedLines(into);
    // X itself changes here: its 2s become 4 and its null becomes 0, and the steps below that use
    // X start from those values.
    const RecodeRequest inPlace{"X", "X", "(2 = 4) (SYSMIS = 0)"};
    check(RunRecode(inPlace));
    lines << RecodeRecordedLines(inPlace);
    check(RunNumericRecode("S", "C", false));
    lines << NumRecodeRecordedLine("S", "C");
    const DummyRequest dummy{"X", "D", false, true};
    check(RunDummy(dummy));
    lines << DummyRecordedLine(dummy);
    const DummyRequest effect{"G", "E", true, false};
    check(RunDummy(effect));
    lines << DummyRecordedLine(effect);
    check(RunRank("T"));
    lines << RankRecordedLine("T");
    for (QuickKind kind : {QuickKind::RemoveMean, QuickKind::Studentize, QuickKind::Reverse, QuickKind::Inverse,
                           QuickKind::SquareRoot, QuickKind::Logarithm, QuickKind::Exponential}) {
        check(RunQuickTransform(kind, "X"));
        lines << QuickTransformRecordedLine(kind, "X");
    }
    check(RunQuickTransform(QuickKind::AddConstant, "X", "2.5"));
    lines << QuickTransformRecordedLine(QuickKind::AddConstant, "X", "2.5");
    // Overwriting S comes after the recode into C, which needs the original texts.
    check(RunNumericRecode("S", "S", false));
    lines << NumRecodeRecordedLine("S", "S");
    const QStringList made = snapshot();

    openFixture("second.dbf");
    VarInfoList.find("X")->ValueLabel = QStringList{"1 = 'one'", "2 = 'two'"};
    EXPECT_TRUE(run(lines).isEmpty()) << qPrintable(lines.join('\n'));
    EXPECT_EQ(snapshot(), made) << qPrintable(lines.join('\n'));
}

// Each script has a faulty statement followed by RANK X. Had the run gone on, RANK would have
// added its result to the data, so an unchanged snapshot shows that the script stopped at the
// first statement.
TEST_F(RecodeCommandsTest, BadStatementsStopTheScript)
{
    openFixture("bad.dbf");
    const QStringList before = snapshot();
    const struct
    {
        QStringList lines;
        QString error;
    } cases[] = {
        {{"RECODE X (1 = 2) (A = 3);", "RANK X;"}, GetIntlString(795) + "10"},
        {{"RECODE X (1 = 2;", "RANK X;"}, GetIntlString(797)},
        {{"RECODE X (1 = 2) 2 = 3);", "RANK X;"}, GetIntlString(796)},
        {{"RECODE X (1 2);", "RANK X;"}, "Syntax error at 5"},
        {{"RECODE S (1 = 2);", "RANK X;"}, "Cannot recode string variable"},
        {{"NUMRECODE S C;", "RANK X;"}, "Keyword INTO not found"},
        {{"DUMMY X /PREFIX=\"9D\";", "RANK X;"}, "Invalid variable name: 9D"},
        {{"DUMMY S;", "RANK X;"}, GetIntlString(627)},
        {{"RANK S;", "RANK X;"}, "S is not a numeric variable"},
        {{"AGGREGATE X /FILE=\"" + folder + "a.kprj\" /BREAK=\"G\";", "RANK X;"}, "No statistics selected"},
        {{"AGGREGATE X /FILE=\"" + folder + "a.kprj\" / SUM;", "RANK X;"}, "At least one break variable is required"},
        {{"AGGREGATE S /FILE=\"" + folder + "a.kprj\" /BREAK=\"G\" / SUM;", "RANK X;"}, "S is not a numeric variable"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(run(c.lines), QStringList{c.error}) << qPrintable(c.lines.join(' '));
        EXPECT_EQ(snapshot(), before) << qPrintable(c.lines.join(' '));
    }
    // The AGGREGATE cases name this file, and a rejected statement must not leave it behind.
    EXPECT_FALSE(QFileInfo::exists(folder + "a.kprj"));
    DataAccessRights.ModifyData = false;
    EXPECT_EQ(run({"RANK X;"}), QStringList{"Not allowed by the access rights of this file: Modify data"});
    // The right is global state, so it is given back for the tests that follow.
    DataAccessRights.ModifyData = true;
}

TEST_F(RecodeCommandsTest, ScriptForms)
{
    openFixture("forms.dbf");
    EXPECT_TRUE(run({"RECODE X (1 = 2) (ELSE = SYSMIS);", "DUMMY G /PREFIX=\"d\" EFFECT;", "DUMMY G;"}).isEmpty());
    EXPECT_TRUE(sameValues(numbers("X"), {2, NAN, NAN, NAN, NAN}));
    // With EFFECT the last group is coded -1 instead of 0: G 1 1 2 2 1 gives 1 1 -1 -1 1, where
    // the plain form below gives 1 1 0 0 1.
    EXPECT_TRUE(sameValues(numbers("D1"), {1, 1, -1, -1, 1}));
    // The default prefix is the name's first 6 characters: G.
    EXPECT_TRUE(sameValues(numbers("G1"), {1, 1, 0, 0, 1}));

    const QString file = folder + "agg.kprj";
    EXPECT_TRUE(run({"AGGREGATE G /FILE=\"" + file + "\" /BREAK=\"S\" / SUM COUNT MAX LAST;"}).isEmpty());
    // The output is a packed project, so it is unpacked first and its data table is then opened as
    // a separate table.
    const QString unpacked = folder + "agg/";
    QDir().mkpath(unpacked);
    ASSERT_TRUE(ExtractNpk(file, unpacked));
    xbase::Table out;
    out.open(project::FindMemberFile(unpacked, "NtrProj.dbf").toStdString());
    ASSERT_EQ(out.fieldCount(), 5);
    EXPECT_EQ(out.field(1).name, "G_SUM");
    EXPECT_EQ(out.field(2).name, "G_N");
    EXPECT_EQ(out.field(4).name, "G_LST");
    // Groups: "" (G 2), "a" (1, 1), "B" (2), "b" (1): texts compare exactly.
    QStringList groups;
    std::vector<double> sums;
    for (out.first(); !out.eof(); out.next()) {
        groups << QString::fromStdString(out.getText(0));
        sums.push_back(*out.getNumber(1));
    }
    EXPECT_EQ(groups, (QStringList{"", "B", "a", "b"}));
    // The sums follow the group order: 2 for the blank text, 2 for B, 1 + 1 for a and 1 for b.
    EXPECT_EQ(sums, (std::vector<double>{2, 2, 2, 1}));
    out.close();
    EXPECT_TRUE(QDir(TempFolder).entryList(QDir::Files).isEmpty());
}
