// Control flow and variables of scripts: labels, GOSUB, IF, LET,
// substitution, SET and DELAY, CALL and MENU.
#include "script_test_support.h"

#include "analysis/transformations.h"
#include "core/preference_values.h"
#include "script/script_file.h"
#include "script/script_variables.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <ctime>
#include <random>
#include <vector>

namespace {

using Lines = QStringList;

// The stored value of a script variable ("N2", "SYES"), or "-" when there is
// no such variable.
QString var(const QString &name)
{
    // Names and values are parallel lists, so an index into one serves the other. The first letter
    // of a value is its type, N for numbers and S for texts; "N" or "S" alone is a variable
    // without a value.
    const qsizetype i = ScriptVarNames.indexOf(name);
    return i < 0 ? QStringLiteral("-") : ScriptVarValues[i];
}

TEST_F(ScriptTest, LabelsAreFoundWithoutCaseAndOnlyWhole)
{
    // run gives back the errors of the script, so an empty list means it ran without one. The loop
    // body runs three times: $N becomes 1, 2 and 3, and 3 < 3 fails, which lets the run go on to
    // $DONE.
    EXPECT_TRUE(run({"LET NUMERIC $N = 0;", ":LOOP", "LET $N = $N + 1;", "IF $N < 3 THEN GOTO loop;",
                     "LET NUMERIC $DONE = 1;"})
                    .isEmpty());
    EXPECT_EQ(var("$N"), "N3");
    EXPECT_EQ(var("$DONE"), "N1");
    // a label may go on after a blank or ";"
    EXPECT_TRUE(run({"GOTO END;", "LET NUMERIC $SKIPPED = 1;", ":END; the end", "LET NUMERIC $X = 1;"}).isEmpty());
    EXPECT_EQ(var("$SKIPPED"), "-");
    EXPECT_EQ(var("$X"), "N1");
    // LOOPS begins with LOOP but is another label, so the jump must fail.
    EXPECT_EQ(run({":LOOPS", "GOTO LOOP;"}), Lines{"Label \"LOOP\" not found"});
}

TEST_F(ScriptTest, GosubReturnsAfterItsStatementAndStopsAtDepth100)
{
    // STOP keeps the main part from running on into the subroutine below it. $A is set only if
    // RETURN comes back to the line after GOSUB.
    EXPECT_TRUE(run({"GOSUB SUB;", "LET NUMERIC $A = 5;", "STOP;", ":SUB", "LET NUMERIC $B = 1;", "RETURN;"}).isEmpty());
    EXPECT_EQ(var("$A"), "N5");
    EXPECT_EQ(var("$B"), "N1");
    // RETURN without GOSUB does nothing
    EXPECT_TRUE(run({"RETURN;", "LET NUMERIC $X = 1;"}).isEmpty());
    EXPECT_EQ(var("$X"), "N1");
    // each GOSUB below goes one deeper; the 101st is refused
    EXPECT_TRUE(run({"LET NUMERIC $D = 0;", ":DEEP", "LET $D = $D + 1;", "GOSUB DEEP;"}) ==
                Lines{"Cannot execute GOSUB command - too deep"});
    // $D is raised before each GOSUB. The calls made at 1 to 100 succeed, and the one made at 101
    // is refused, so the count stays at 101.
    EXPECT_EQ(var("$D"), "N101");
}

TEST_F(ScriptTest, IfComparesNumbersAndTexts)
{
    // The right side may be an expression, as in 2*3 or 2^3. Texts compare with case, and ">"
    // between texts does not hold, even for "B" and "A".
    const struct
    {
        const char *setup;
        const char *condition;
        bool holds;
    } cases[] = {
        {"LET NUMERIC $N = 5;", "$N <> 6", true},
        {"LET NUMERIC $N = 5;", "$N <> 5", false},
        {"LET NUMERIC $N = 5;", "$N => 5", true},
        {"LET NUMERIC $N = 5;", "$N > 5", false},
        {"LET NUMERIC $N = 5;", "$N < 2*3", true},
        {"LET NUMERIC $N = 8;", "$N = 2^3", true},
        {"LET STRING $S = \"YES\";", "$S = \"YES\"", true},
        {"LET STRING $S = \"YES\";", "$S = 'yes'", false},
        {"LET STRING $S = \"YES\";", "$S <> \"NO\"", true},
        {"LET STRING $S = \"B\";", "$S > \"A\"", false},
        // a name never declared is an empty number: system-missing
        {"PAUSE;", "$NEVER < 0", true},
    };
    for (const auto &c : cases) {
        // $R is created only when the condition holds. A false case finds "-" although an earlier
        // case set $R, because each run starts without the variables of the last one.
        const QString statement = QStringLiteral("IF %1 THEN LET NUMERIC $R = 1;").arg(QLatin1String(c.condition));
        EXPECT_TRUE(run({QLatin1String(c.setup), statement}).isEmpty()) << c.condition;
        EXPECT_EQ(var("$R"), c.holds ? "N1" : "-") << c.condition;
    }
    // Merely comparing an undeclared name enters it in the variable list as a number without a
    // value, so the result is "N" and not "-".
    run({"IF $NEVER < 0 THEN PAUSE;"});
    EXPECT_EQ(var("$NEVER"), "N");
    EXPECT_EQ(run({"IF = 5 THEN PAUSE;"}), Lines{"Variable expected"});
}

TEST_F(ScriptTest, IfRunsItsThenOrElseStatementAsWritten)
{
    // the quoted operand leaves the statement with its quotes
    EXPECT_TRUE(run({"LET STRING $A = \"YES\";", "IF $A = \"YES\" THEN GOTO L1;", "LET NUMERIC $MISSED = 1;", ":L1",
                     "LET NUMERIC $HERE = 1;"})
                    .isEmpty());
    // The jump to L1 passes over this assignment. Had the comparison lost its quotes or failed,
    // $MISSED would exist.
    EXPECT_EQ(var("$MISSED"), "-");
    EXPECT_EQ(var("$HERE"), "N1");
    // a single-quoted text of the THEN statement is kept whole
    EXPECT_TRUE(run({"LET NUMERIC $N = 1;", "IF $N = 1 THEN QBOX 'Hi';"}).isEmpty());
    // back() on an empty list is undefined, so the check has to end the test.
    ASSERT_FALSE(shownBoxes().empty());
    EXPECT_EQ(shownBoxes().back().text, "Hi");
    // ELSE, and an IF in the THEN part
    const struct
    {
        int n;
        // With 5 the outer test fails and $R still becomes 4, so the ELSE belongs to the outer IF,
        // unlike in C, where it would go with the nearest one. With 1 the inner IF sets 3. With 2
        // the last statement sets 2, whatever the first one did.
        const char *expected;
    } cases[] = {{1, "N3"}, {2, "N2"}, {5, "N4"}};
    for (const auto &c : cases) {
        run({QStringLiteral("LET NUMERIC $N = %1;").arg(c.n),
             "IF $N < 3 THEN IF $N = 1 THEN LET NUMERIC $R = 3 ELSE LET NUMERIC $R = 4;",
             "IF $N = 2 THEN LET NUMERIC $R = 2;"});
        // The result of run is not used above, so the errors are asked for here.
        EXPECT_TRUE(errors().isEmpty()) << c.n;
        EXPECT_EQ(var("$R"), c.expected) << c.n;
    }
    run({"LET NUMERIC $N = 5;", "IF $N = 1 THEN LET NUMERIC $R = 1 ELSE LET NUMERIC $R = 2;"});
    EXPECT_EQ(var("$R"), "N2");
    run({"LET NUMERIC $N = 1;", "IF $N = 1 THEN LET NUMERIC $R = 1 ELSE LET NUMERIC $R = 2;"});
    EXPECT_EQ(var("$R"), "N1");
}

TEST_F(ScriptTest, LetRoundsBelow100000AndReportsEvaluatorErrors)
{
    // These are the accepted ways to declare: LET with a type, with or without AS, DIM, and DEFINE
    // with one type for several names. A LET without a type is allowed once the variable exists,
    // as for the second value of $S.
    EXPECT_TRUE(run({"LET NUMERIC $A = 2/3;", "LET NUMERIC $B = 123456.789;", "LET NUMERIC $C = -2/3;",
                     "LET AS NUMERIC $D = ;", "LET STRING $S = 'a b';", "LET $S = \"x=y\";", "DIM $E AS STRING;",
                     "DEFINE $F, $G NUMERIC;"})
                    .isEmpty());
    // Below 100000 four decimals are kept, so 2/3 is stored as 0.6667, while 123456.789 is above
    // that and keeps all its digits. The negative value shows that rounding goes by size, not by
    // sign.
    EXPECT_EQ(var("$A"), "N0.6667");
    EXPECT_EQ(var("$B"), "N123456.789");
    EXPECT_EQ(var("$C"), "N-0.6667");
    // An empty right side is not an error; it leaves the number without a value.
    EXPECT_EQ(var("$D"), "N");
    EXPECT_EQ(var("$S"), "Sx=y");
    EXPECT_EQ(var("$E"), "S");
    EXPECT_EQ(var("$F"), "N");
    EXPECT_EQ(var("$G"), "N");
    const struct
    {
        const char *statement;
        const char *error;
    } cases[] = {
        {"LET $NEW = 1;", "Undefined variable: $NEW"},
        {"LET NUMERIC $X = FOO(1);", "Unknown keyword: FOO"},
        {"LET NUMERIC $X = (1+2;", "')' expected"},
        {"LET NUMERIC $X = 1.2.3;", "Illegal value"},
        {"LET NUMERIC $X = ((((((((((1));", "')' expected"},
        {"DEFINE $X;", "Variable type missing"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run({QLatin1String(c.statement)}), Lines{QLatin1String(c.error)}) << c.statement;
    // Ten open parentheses with one closed still report the missing ")". Ten thousand go past the
    // nesting limit of the evaluator first, which gives a different message.
    const QString deep = QStringLiteral("LET NUMERIC $X = ") + QStringLiteral("(").repeated(10000) + "1;";
    EXPECT_EQ(run({deep}), Lines{"Syntax error"});
}

TEST_F(ScriptTest, SubstitutionFollowsTheOrderOfCreation)
{
    // $A was created first, so it is replaced inside $AB too
    EXPECT_TRUE(run({"LET NUMERIC $A = 1;", "LET NUMERIC $AB = 2;", "LET STRING $S = \"$AB\";"}).isEmpty());
    // $A turns "$AB" into "1B" before $AB gets its turn. With the order of creation reversed, the
    // longer name is replaced first and gives "2".
    EXPECT_EQ(var("$S"), "S1B");
    EXPECT_TRUE(run({"LET NUMERIC $AB = 2;", "LET NUMERIC $A = 1;", "LET STRING $S = \"$AB\";"}).isEmpty());
    EXPECT_EQ(var("$S"), "S2");
    // the weekday counts from Sunday = 1 (C's tm_wday counts from Sunday = 0)
    const std::time_t now = std::time(nullptr);
    // Sunday gives 0 + 1 = 1 and Saturday 6 + 1 = 7.
    const int weekday = std::localtime(&now)->tm_wday + 1;
    QString text = QStringLiteral("day $CURRENT_WEEKDAY of $NB_RECORDS");
    SubstituteSystemVariables(text);
    EXPECT_EQ(text, QStringLiteral("day %1 of %2").arg(weekday).arg(data->table.recordCount()));
}

TEST_F(ScriptTest, SetChangesPreferencesForTheRunOnly)
{
    PreferenceStore &p = ThePreferences();
    // A known starting value, so that the later ON makes a visible change and SET DEMO can be seen
    // to leave it alone.
    p.setChecked("ShowToolbar", false);
    EXPECT_TRUE(run({"SET DEMO=0;"}).isEmpty());
    EXPECT_FALSE(p.checked("ShowToolbar"));
    // An invalid switch ends the run, so the statement after it never creates $AFTER.
    EXPECT_EQ(run({"SET TOOLBAR MAYBE;", "LET NUMERIC $AFTER = 1;"}), Lines{"Invalid switch"});
    EXPECT_EQ(var("$AFTER"), "-");
    // One SET may carry several settings, with or without "=". The header text is split at the
    // angle brackets: what stands before "<" goes left, what is inside goes to the centre, and
    // what follows ">" goes right.
    EXPECT_TRUE(run({"SET TOOLBAR ON HEADER=\"L<C>R\" SLENGTH=12;"}).isEmpty());
    EXPECT_TRUE(p.checked("ShowToolbar"));
    EXPECT_EQ(p.text("HeaderLeft"), "L");
    EXPECT_EQ(p.text("HeaderCenter"), "C");
    EXPECT_EQ(p.text("HeaderRight"), "R");
    EXPECT_EQ(StringVarLength, 12);
    // StringVarLength is a global that outlives the run, so it is put back by hand.
    StringVarLength = 10;
    // the settings file was not written
    QFile settings(IniFileName);
    // The file is read only if it opens; a settings file that does not exist also counts as not
    // written.
    EXPECT_FALSE(settings.open(QIODevice::ReadOnly) && settings.readAll().contains("HeaderLeft=L"));
    ForgetPreferences();
}

TEST_F(ScriptTest, DelayTakesThreeFormsAndRefusesTheRest)
{
    for (const char *statement : {"DELAY 3;", "DELAY(4);", "DELAY=5;", "DELAY = 6;"}) {
        EXPECT_TRUE(run({QLatin1String(statement)}).isEmpty()) << statement;
    }
    // Each accepted form overwrites the length, so this is the value of the last statement, the
    // one with blanks around "=".
    EXPECT_EQ(ScriptDelayLength, 6);
    EXPECT_EQ(run({"DELAY x;"}), Lines{"Integer value expected: x"});
    EXPECT_EQ(run({"DELAY -1;"}), Lines{"Integer value expected: -1"});
    // The number is above 2147483647, the largest 32-bit integer, and is refused with the same
    // message as a text that is no number.
    EXPECT_EQ(run({"DELAY 99999999999;"}), Lines{"Integer value expected: 99999999999"});
}

TEST_F(ScriptTest, CallRunsTheScriptAndComesBackAfterTheCall)
{
    const QString folder = home.root() + "scripts/";
    QDir().mkpath(folder);
    // The lambda returns nothing so that ASSERT_TRUE can be used in it; a failure leaves the
    // lambda, not the test.
    const auto write = [&](const QString &name, const QStringList &lines) {
        QString error;
        ASSERT_TRUE(WriteScriptFile(folder + name, lines, &error)) << qPrintable(error);
    };
    // $AFTER is computed from $IN, which only the called script sets, so it shows both that the
    // run came back and that variables are shared between caller and called script.
    write("main.scr", {"CALL \"sub.scr\";", "LET NUMERIC $AFTER = $IN + 1;"});
    // STOP in a called script ends that script alone: $NEVER is not reached, yet the caller goes
    // on. The script it calls has no STOP and returns by reaching its last line.
    write("sub.scr", {"LET NUMERIC $IN = 1;", "CALL 'deeper.scr';", "STOP;", "LET NUMERIC $NEVER = 1;"});
    write("deeper.scr", {"LET NUMERIC $DEEP = 1;"});
    ScriptText source;
    QString error;
    ASSERT_TRUE(source.loadScriptFile(folder + "main.scr", &error));
    InteractionService::instance().clearShownBoxes();
    // The file name is passed along with the text, so that the run can find the caller again when
    // the called script is done.
    RunScriptSource(source, kRunAll, folder + "main.scr");
    EXPECT_TRUE(errors().isEmpty()) << qPrintable(errors().join('|'));
    EXPECT_EQ(var("$IN"), "N1");
    EXPECT_EQ(var("$DEEP"), "N1");
    EXPECT_EQ(var("$NEVER"), "-");
    EXPECT_EQ(var("$AFTER"), "N2");
    // the caller is back in the source
    EXPECT_EQ(source.line(1), "CALL \"sub.scr\";");

    EXPECT_EQ(run({"CALL \"nope.scr\";"}), Lines{"Unable to call file: nope.scr"});

    // an untitled caller is saved as TEMP.SCR in the work folder; when that
    // file is gone at the return, the run stops naming it
    write("removes.scr", {"LET NUMERIC $R = 1;"});
    const QString temp = QDir(UserWorkFolder).filePath("TEMP.SCR");
    ScriptText untitled({QStringLiteral("CALL \"%1\";").arg(folder + "removes.scr"), "LET NUMERIC $BACK = 1;"});
    InteractionService::instance().clearShownBoxes();
    // An empty file name marks the caller as untitled.
    RunScriptSource(untitled, kRunAll, QString());
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(var("$BACK"), "N1");
    EXPECT_TRUE(QFile::exists(temp));

    // A caller deleted while the called script shows a box: the return
    // finds no file, the run stops naming it and runs nothing after the CALL.
    class DeletingScreen : public InteractionAdapter
    {
    public:
        explicit DeletingScreen(QString file) : m_file(std::move(file)) {}
        int showBox(const BoxRequest &) override { return mrOk; }
        bool inputBox(const BoxRequest &, QString &) override { return false; }
        void beep() override {}
        void showProgress(const ProgressState &) override {}
        bool scriptBox(const ScriptBoxRequest &, ScriptBoxAnswer &) override
        {
            // At this moment the called script is waiting at its box: the caller has already been
            // left but not yet returned to.
            QFile::remove(m_file);
            // True counts as an answer, so the called script goes on to set $ASKED before the
            // return is tried.
            return true;
        }

    private:
        QString m_file;
    };
    write("caller.scr", {"CALL \"asks.scr\";", "LET NUMERIC $RETURNED = 1;"});
    write("asks.scr", {"QBOX 'Going';", "LET NUMERIC $ASKED = 1;"});
    ScriptText caller;
    ASSERT_TRUE(caller.loadScriptFile(folder + "caller.scr", &error));
    DeletingScreen screen(folder + "caller.scr");
    InteractionService &service = InteractionService::instance();
    // The service is shared by all tests, so its mode is kept here and restored after the run.
    const InteractionService::Mode mode = service.mode();
    service.setAdapter(&screen);
    service.setMode(InteractionService::Mode::Interactive);
    service.clearShownBoxes();
    RunScriptSource(caller, kRunAll, folder + "caller.scr");
    service.setMode(mode);
    // The screen is a local object; it has to be detached before it goes out of scope, or the
    // service would keep a dangling pointer. For the same reason no ASSERT stands between setting
    // and clearing it.
    service.setAdapter(nullptr);
    EXPECT_FALSE(QFile::exists(folder + "caller.scr"));
    EXPECT_EQ(var("$ASKED"), "N1");
    EXPECT_EQ(errors(), Lines{"File " + folder + "caller.scr not found"});
    EXPECT_EQ(var("$RETURNED"), "-");
}

TEST(ScriptNumbers, WholeNumbersAreWrittenAsTheGeneralFormWritesThem)
{
    // Stored numbers are Qt's 'g' form with 15 digits; whole numbers take a
    // shorter way that must write the same text.
    std::vector<double> values = {0.0, -0.0, 1, -1, 10, 100000, 123456789012345, -123456789012345,
                                  999999999999999, -999999999999999, 1e15, -1e15, 1e16, 4503599627370496,
                                  9007199254740993.0, 1e300, 0.5, -2.5, 2.0 / 3, 1e-300};
    // The fixed seed gives the same numbers in every run, so a failure can be repeated.
    std::mt19937_64 random(20261218);
    for (int i = 0; i < 20000; ++i) {
        const int digits = int(random() % 17);
        const double scale = std::pow(10.0, digits);
        // The shift leaves 53 random bits, as many as a double holds exactly, and ldexp brings
        // them into the range from 0 to below 1. Scaled by 10^0 to 10^16 and cut, they give whole
        // numbers of up to 16 digits, on both sides of the limit of 15.
        const double v = std::trunc(std::ldexp(double(random() >> 11), -53) * scale);
        // Every other number is negated. A zero then becomes -0.0, which must also be written as
        // Qt writes it.
        values.push_back(i % 2 ? -v : v);
    }
    for (const double v : values)
        EXPECT_EQ(FormatScriptNumber(v), QString::number(v, 'g', 15)) << v;
    // by hand: 15 digits are written out, a 16th turns to the exponent form
    EXPECT_EQ(FormatScriptNumber(999999999999999), "999999999999999");
    EXPECT_EQ(FormatScriptNumber(1e15), "1e+15");
    EXPECT_EQ(FormatScriptNumber(-42), "-42");
}

TEST_F(ScriptTest, MenuRunsTheChosenItemsStatement)
{
    // The block must read the same with and without semicolons after MENU, the items and ENDMENU.
    for (const Lines &block : {Lines{"MENU;", "Stop it, STOP;", "Go on, LET NUMERIC $GO = 1;", "ENDMENU"},
                               Lines{"MENU", "Stop it, STOP", "Go on, LET NUMERIC $GO = 1", "ENDMENU;"}}) {
        Lines script = block;
        script << "LET NUMERIC $AFTER = 1;";
        // The queued answer stands in for the user and picks the second item. Items are counted
        // from 1, so $ITEM becomes 2.
        InteractionService::instance().queueAnswer(2);
        EXPECT_TRUE(run(script).isEmpty()) << qPrintable(errors().join('|'));
        EXPECT_EQ(var("$ITEM"), "N2");
        EXPECT_EQ(var("$GO"), "N1");
        EXPECT_EQ(var("$AFTER"), "N1");
        ASSERT_FALSE(shownBoxes().empty());
        // Only the part before the comma is shown, one item to a line; the rest is the statement
        // to run.
        EXPECT_EQ(shownBoxes().front().text, "Stop it\nGo on");

        InteractionService::instance().queueAnswer(1);
        EXPECT_TRUE(run(script).isEmpty());
        EXPECT_EQ(var("$ITEM"), "N1");
        // STOP is the chosen statement and ends the run before $AFTER, but $ITEM has already been
        // set.
        EXPECT_EQ(var("$AFTER"), "-");
        // without a screen nothing is chosen and the run goes on
        EXPECT_TRUE(run(script).isEmpty());
        // Zero lies outside the item numbers, so a script can tell that nothing was chosen.
        EXPECT_EQ(var("$ITEM"), "N0");
        EXPECT_EQ(var("$AFTER"), "N1");
    }
}

} // namespace
