/*
 * Checks the readers that turn the option lines of a script into dialog settings and single
 * values. The readers work on the global list ScriptOptions: they look up a keyword, take it out
 * together with its value, and leave the rest for a final check that reports what nobody claimed.
 * Errors show as message boxes, which InteractionService records, and many of them also raise
 * StopRequested. The tests therefore compare the value read, the lines left over, the boxes shown
 * and often the stop flag. Tests that loop over cases refill the list and clear the recorded boxes
 * where they compare them.
 */
#include "core/interaction.h"
#include "core/script_options.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The readers share global state, so every test starts with no options, a running script, no stop
// and an empty box record. TearDown does not restore the default locale; a test that changes it
// must put it back itself.
class ScriptOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
        InteractionService::instance().clearShownBoxes();
        ScriptOptions.clear();
        ScriptRunning = true;
        StopRequested = false;
        ScriptShowPanel = false;
        PendingListRest.clear();
    }
    void TearDown() override
    {
        ScriptOptions.clear();
        ScriptRunning = false;
        StopRequested = false;
        InteractionService::instance().setMode(InteractionService::Mode::Automatic);
    }
    static QStringList boxTexts()
    {
        QStringList texts;
        for (const BoxRecord &r : InteractionService::instance().shownBoxes())
            texts << r.text;
        return texts;
    }
    // The lines still holding something.
    static QStringList left()
    {
        QStringList rest;
        // A reader that uses up a line leaves it in the list as an empty string, so blank lines
        // are skipped here and do not count as leftovers.
        for (const QString &line : ScriptOptions)
            if (!line.trimmed().isEmpty())
                rest << line;
        return rest;
    }
};

struct Control
{
    const char *name;
    ControlKind kind;
    // The text that ties a control to the script. A box has one keyword. A group has a comma list
    // in which the position of the matching word gives the index, after an optional "@WORD" that
    // is no choice. An edit has the text before its value, such as "RANGE(", and the second edit
    // of a pair has just ")". With an empty hint the control keeps its state.
    const char *hint;
    const char *initial;  // "1"/"0" for boxes, an index, a value or a text
};

void setInitial(SettingsEntry &e, const char *initial)
{
    switch (e.kind()) {
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: e.setChecked(QString(initial) == "1"); break;
    case ControlKind::RadioGroup:
    case ControlKind::DropDownList:
        // The words that select an item come from the hint, not from these texts. The items are
        // there so that the indexes used in the cases, 0 to 2, exist.
        e.setItems({"0", "1", "2", "3", "4"});
        e.setItemIndex(QString(initial).toInt());
        break;
    case ControlKind::SpinEdit: e.setValue(QString(initial).toInt()); break;
    default: e.setText(initial); break;
    }
}

// Writes a state in the same notation that setInitial reads, so a setting that must stay unchanged
// has the same text in the initial and the expected column.
QString stateOf(const SettingsEntry &e)
{
    switch (e.kind()) {
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: return e.checked() ? "1" : "0";
    case ControlKind::RadioGroup:
    case ControlKind::DropDownList: return QString::number(e.itemIndex());
    case ControlKind::SpinEdit: return QString::number(e.value());
    default: return e.text();
    }
}

struct FormCase
{
    const char *title;
    std::vector<Control> controls;
    QStringList lines;
    QStringList states;  // one per control, in order
    QStringList left;    // lines left over after the readers
    QStringList boxes;   // texts shown by the readers
};

TEST_F(ScriptOptionsTest, SettingDialogsFromOptions)
{
    using K = ControlKind;
    // The starting values are chosen to show what a missing keyword does. A check box is cleared,
    // as in the PVALUES case where it goes from 1 to 0, while groups, spin edits and plain edits
    // keep what they had. The second edit of a pair is different: RANGE(3) empties it, although it
    // held 7. In ",LOG10,LOGE" the empty first word is index 0, so "loge" gives 2. In
    // "@HISTOGRAM,NONE,NORMAL" counting starts at NONE, so NORMAL gives 1, and HISTOGRAM stays in
    // the line for the check box.
    const std::vector<FormCase> cases = {
        {"check boxes consume their keywords",
         {{"PValue", K::CheckBox, "PVALUE", "0"}, {"Listwise", K::CheckBox, "LISTWISE", "0"}},
         {"PVALUE LISTWISE"}, {"1", "1"}, {}, {}},
        {"a longer word is not the keyword",
         {{"PValue", K::CheckBox, "PVALUE", "1"}}, {"PVALUES"}, {"0"}, {"PVALUES"}, {}},
        {"a keyword in a quoted title is not consumed",
         {{"PValue", K::CheckBox, "PVALUE", "0"}}, {"TITLE \"PVALUE test\""}, {"0"}, {"TITLE \"PVALUE test\""}, {}},
        {"OUTLIERS alone leaves OUT unchecked",
         {{"Out", K::CheckBox, "OUT", "1"}, {"Outliers", K::CheckBox, "OUTLIERS", "0"}},
         {"OUTLIERS"}, {"0", "1"}, {}, {}},
        {"OUTLIERS OUT checks both",
         {{"Out", K::CheckBox, "OUT", "0"}, {"Outliers", K::CheckBox, "OUTLIERS", "0"}},
         {"OUTLIERS OUT"}, {"1", "1"}, {}, {}},
        {"MEAN does not take MEANC or MEANI",
         {{"Mean", K::CheckBox, "MEAN", "1"}, {"MeanC", K::CheckBox, "MEANC", "0"}},
         {"MEANC MEANI"}, {"0", "1"}, {"MEANI"}, {}},
        {"CI does not read CIBAR",
         {{"CI", K::SpinEdit, "CI", "95"}, {"CiBar", K::CheckBox, "CIBAR", "0"}, {"KR", K::CheckBox, "KR", "1"}},
         {"CIBAR KRBAR"}, {"95", "1", "0"}, {"KRBAR"}, {}},
        {"radio group by list word",
         {{"Transform", K::RadioGroup, ",LOG10,LOGE", "0"}, {"Method", K::DropDownList, "ALL,KAISER,JOLLIFFE", "1"}},
         {"loge"}, {"2", "1"}, {}, {}},
        {"a group keyword prefix is skipped",
         {{"Curve", K::RadioGroup, "@HISTOGRAM,NONE,NORMAL", "0"}, {"Histogram", K::CheckBox, "HISTOGRAM", "0"}},
         {"HISTOGRAM NORMAL"}, {"1", "1"}, {}, {}},
        {"edit pair",
         {{"Low", K::Edit, "RANGE(", "0"}, {"High", K::Edit, ")", "0"}}, {"RANGE(1,9)"}, {"1", "9"}, {}, {}},
        {"edit pair with one value",
         {{"Low", K::Edit, "RANGE(", "0"}, {"High", K::Edit, ")", "7"}}, {"RANGE(3)"}, {"3", ""}, {}, {}},
        {"edit after GROUP=",
         {{"Value", K::NumericEdit, "@VALUE,=", ""}}, {"value=2,5 PANEL"}, {"2,5"}, {}, {}},
        {"quoted edit",
         {{"Title", K::Edit, "TITLE=\"", "old"}}, {"TITLE=\"My title\" PVALUE"}, {"My title"}, {"PVALUE"}, {}},
        {"editable combo takes the parenthesised text",
         {{"Smooth", K::EditableCombo, "RMED(", "1 1 1"}}, {"RMED(3 3) X"}, {"3 3"}, {"X"}, {}},
        {"spin edit forms",
         {{"A", K::SpinEdit, "NA", "0"}, {"B", K::SpinEdit, "NB", "0"}, {"C", K::SpinEdit, "NC", "0"},
          {"D", K::SpinEdit, "ND", "0"}},
         {"NA=5 NB 6", "NC = 7 ND(8)"}, {"5", "6", "7", "8"}, {}, {}},
        {"a bad integer keeps the value",
         {{"A", K::SpinEdit, "NA", "3"}}, {"NA=x1"}, {"3"}, {}, {"Invalid integer"}},
        {"a numeric edit keeps its value for a word that is no number",
         {{"Value", K::NumericEdit, "VALUE", "1"}, {"Low", K::NumericEdit, "RANGE(", ""}, {"High", K::NumericEdit, ")", ""}},
         {"VALUE=abc RANGE(-1,2,5)"}, {"1", "-1", "2,5"}, {}, {"Invalid number"}},
        {"an absent keyword keeps everything",
         {{"A", K::SpinEdit, "NA", "3"}, {"G", K::RadioGroup, "X,Y", "1"}, {"E", K::Edit, "T=", "t"}},
         {"OTHER"}, {"3", "1", "t"}, {"OTHER"}, {}},
        {"a control without a keyword stays",
         {{"Tails_One", K::RadioButton, "ONETAIL", "0"}, {"Tails_Two", K::RadioButton, "", "1"}},
         {""}, {"0", "1"}, {}, {}},
    };
    for (const FormCase &c : cases) {
        SCOPED_TRACE(c.title);
        SettingsEntryList form;
        // The starting value has to be set before the readers run, otherwise a kept setting could
        // not be told from one never touched.
        for (const Control &control : c.controls)
            setInitial(form.emplace<ModelEntry>(control.name, control.kind, control.hint), control.initial);
        ScriptOptions = c.lines;
        InteractionService::instance().clearShownBoxes();
        SetFormFromScriptOptions(form);
        QStringList states;
        for (const SettingsEntry &e : form)
            states << stateOf(e);
        // Joining each list into one string makes a failure show the whole row at once.
        EXPECT_EQ(states.join('|').toStdString(), c.states.join('|').toStdString());
        EXPECT_EQ(left().join('|').toStdString(), c.left.join('|').toStdString());
        EXPECT_EQ(boxTexts().join('|').toStdString(), c.boxes.join('|').toStdString());
    }
}

TEST_F(ScriptOptionsTest, PanelIsConsumedAndShowsTheDialog)
{
    SettingsEntryList form;
    form.emplace<ModelEntry>("PValue", ControlKind::CheckBox, "PVALUE");
    ScriptOptions = {"PVALUE panel"};
    SetFormFromScriptOptions(form);
    EXPECT_TRUE(ScriptShowPanel);
    // The answer is false here because the panel was asked for, not because of an error. A
    // leftover option also gives false, but raises the stop and shows a box, which the next two
    // checks rule out.
    EXPECT_FALSE(ScriptRunsWithoutDialog());
    EXPECT_FALSE(StopRequested);
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(ScriptOptionsTest, TheRunCheckReportsWhatIsLeft)
{
    struct Case { QStringList lines; bool runs; int unknown; const char *box; };
    // Before judging a line the check drops a slash and a semicolon, so "PVALUES ;" is reported as
    // PVALUES. For "/ X /" the first slash goes and "X /" is left. The unknown column is the index
    // of the offending line, counted from 0, or -1 when nothing is left over.
    const Case cases[] = {
        {{"/", ";"}, true, -1, nullptr},
        {{"/ X /", ""}, false, 0, "Invalid option(s): X /"},
        {{" / ", " / "}, true, -1, nullptr},             // two lines, one slash each
        {{"//"}, false, 0, "Invalid option(s): /"},      // a second slash in one line stays
        {{"", "PVALUES ;"}, false, 1, "Invalid option(s): PVALUES"},
    };
    for (const Case &c : cases) {
        ScriptOptions = c.lines;
        // A stop left by the previous case would make the check return false without looking at
        // the lines, as the end of this test shows.
        StopRequested = false;
        ScriptShowPanel = false;
        InteractionService::instance().clearShownBoxes();
        EXPECT_EQ(ScriptRunsWithoutDialog(), c.runs) << c.lines.join('|').toStdString();
        EXPECT_EQ(UnknownOptionIndex, c.unknown);
        EXPECT_EQ(StopRequested, !c.runs);
        EXPECT_EQ(boxTexts(), c.box ? QStringList{c.box} : QStringList());
    }
    // After a stop nothing is checked and nothing runs.
    ScriptOptions = {"X"};
    // The record is emptied first, so that finding no box afterwards proves that the leftover X
    // was not examined.
    InteractionService::instance().clearShownBoxes();
    EXPECT_FALSE(ScriptRunsWithoutDialog());
    EXPECT_TRUE(boxTexts().isEmpty());
    // Without a script the dialog is shown.
    StopRequested = false;
    ScriptRunning = false;
    EXPECT_FALSE(ScriptRunsWithoutDialog());
}

TEST_F(ScriptOptionsTest, LongLinesHaveNoColumnLimit)
{
    const QString filler = QString("X ").repeated(150);  // the keyword at column 301
    SettingsEntryList form;
    // Both references are used after the form is filled, so the list must keep its entries in
    // place when more are added.
    auto &box = form.emplace<ModelEntry>("PValue", ControlKind::CheckBox, "PVALUE");
    auto &spin = form.emplace<ModelEntry>("NB", ControlKind::SpinEdit, "NB");
    ScriptOptions = {filler + "PVALUE NB=12 " + QString(90, 'Y')};
    SetFormFromScriptOptions(form);
    EXPECT_TRUE(box.checked());
    EXPECT_EQ(spin.value(), 12);
    // The two blanks are the ones that followed PVALUE and NB=12. Removing a keyword from the
    // middle of a line does not close up the blanks around it.
    EXPECT_EQ(ScriptOptions[0], filler + "  " + QString(90, 'Y'));
    ScriptOptions = {QString(400, 'A') + " END"};
    EXPECT_TRUE(HasScriptKeyword("END", false));
    // Positions count from 1: the 400 letters and the blank fill columns 1 to 401, so END starts
    // at 402.
    EXPECT_EQ(FoundOptionPos, 402);
}

TEST_F(ScriptOptionsTest, Switches)
{
    struct Case { const char *line; bool def; bool result; bool stops; };
    // In the valid ON and OFF cases the default is the opposite of the expected result, so a
    // reader that merely returned its default would fail. A value that is not understood gives the
    // default and a stop. The form in parentheses counts as such here, although spin edits accept
    // it.
    const Case cases[] = {
        {"KEY ON", false, true, false},   {"KEY=OFF", true, false, false}, {"KEY = on", false, true, false},
        {"KEY OFF", true, false, false},  {"KEY(OFF)", true, true, true},  {"KEY MAYBE", false, false, true},
        {"OTHER", true, true, false},     {"KEYS ON", false, false, false},
    };
    for (const Case &c : cases) {
        ScriptOptions = {c.line};
        StopRequested = false;
        InteractionService::instance().clearShownBoxes();
        EXPECT_EQ(GetScriptSwitch("KEY", c.def), c.result) << c.line;
        EXPECT_EQ(StopRequested, c.stops) << c.line;
        EXPECT_EQ(boxTexts(), c.stops ? QStringList{"Invalid switch"} : QStringList()) << c.line;
    }
    ScriptOptions = {"KEY ON"};
    StopRequested = true;
    EXPECT_FALSE(GetScriptSwitch("KEY", false));  // a stop keeps the default
}

TEST_F(ScriptOptionsTest, RealsRangesAndParentheses)
{
    // With the German locale the comma is the decimal mark, yet 1.5 written with a point must be
    // read as well.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ScriptOptions = {"ALPHA=0,05 BETA 1.5 GAMMA=x"};
    EXPECT_DOUBLE_EQ(GetScriptRealOption("ALPHA", false, 1), 0.05);
    EXPECT_DOUBLE_EQ(GetScriptRealOption("BETA", false, 1), 1.5);
    EXPECT_DOUBLE_EQ(GetScriptRealOption("GAMMA", false, 7), 7);
    EXPECT_DOUBLE_EQ(GetScriptRealOption("DELTA", false, 9), 9);
    // GAMMA and DELTA both return their defaults, but only the unreadable x shows a box; a missing
    // keyword is silent.
    EXPECT_EQ(boxTexts(), QStringList{"Invalid number"});
    // The unreadable value is taken out together with its keyword, so it is not reported a second
    // time as an unknown option.
    EXPECT_TRUE(left().isEmpty());
    // The EXPECT checks above do not leave the test on failure, so this line is reached and later
    // tests do not inherit the German locale.
    QLocale::setDefault(QLocale::c());

    double low = -1, high = -1;
    ScriptOptions = {"BAR SCALEX(0, 10.5) /X"};
    GetScriptRange("SCALEX", low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 10.5);
    EXPECT_EQ(ScriptOptions[0], "BAR  /X");
    ScriptOptions = {"SCALEY 2 z"};
    GetScriptRange("SCALEY", low, high);
    EXPECT_EQ(low, 2);
    // The range is stored one bound at a time. The 2 has already replaced low when z is refused,
    // and high still holds the 10.5 of the SCALEX call. After a failure the caller may therefore
    // have a mixed pair.
    EXPECT_EQ(high, 10.5);
    EXPECT_TRUE(StopRequested);
    EXPECT_EQ(boxTexts().last(), "Invalid numeric value: z");
    // Cleared so that the stop expected at the end of this test can only come from the missing
    // parenthesis.
    StopRequested = false;

    ScriptOptions = {"MAVG (2 3 2) RMED(3) X"};
    // The keyword may be passed with or without its opening parenthesis, and the script may have a
    // blank before it.
    EXPECT_EQ(GetScriptParenText("MAVG(", "1 1 1", false), "2 3 2");
    EXPECT_EQ(GetScriptParenText("RMED", "", true), "3");
    // With false as last argument MAVG disappeared together with its parentheses. With true the
    // word RMED stays, and only "(3)" is taken.
    EXPECT_EQ(ScriptOptions[0], "RMED  X");
    EXPECT_EQ(GetScriptParenText("NONE", "d", false), "d");
    ScriptOptions = {"MAVG(2 3"};
    EXPECT_EQ(GetScriptParenText("MAVG", "d", false), "d");
    EXPECT_TRUE(StopRequested);
    EXPECT_EQ(boxTexts().last(), "Closing parenthesis expected");
}

TEST_F(ScriptOptionsTest, TextBetweenKeywords)
{
    ScriptOptions = {"X = IF A > 1 THEN 5", "ELSE B * 2"};
    // This lookup leaves the keyword in the line; the IF is still needed as the left end of the
    // next call.
    EXPECT_TRUE(FindScriptKeyword("IF"));
    EXPECT_EQ(TakeScriptTextBetween("IF", "THEN"), "A > 1");
    // The end keyword may stand on a later line: the text after THEN runs to the end of the first
    // line, and ELSE opens the second.
    EXPECT_EQ(TakeScriptTextBetween("THEN", "ELSE"), "5");
    EXPECT_EQ(TakeScriptTextBetween("ELSE", ""), "B * 2");
    // Only the text between the keywords is taken out. THEN must survive the first call because it
    // is the left end of the second, and the same holds for ELSE.
    EXPECT_EQ(ScriptOptions, QStringList({"X = IF THEN", "ELSE"}));
    EXPECT_EQ(TakeScriptTextBetween("WHILE", ""), "");
    // IF is still there, but without the end keyword nothing is returned, not the rest of the
    // line.
    EXPECT_EQ(TakeScriptTextBetween("IF", "UNTIL"), "");
}

TEST_F(ScriptOptionsTest, KeywordPrimitives)
{
    ScriptOptions = {"  a,PVALUE/b ", "PVALUE x"};
    EXPECT_TRUE(HasScriptKeyword("pvalue", true));
    EXPECT_EQ(ScriptOptions[0], "a,/b");
    EXPECT_EQ(FoundOptionItem, 0);
    // The position refers to the trimmed line "a,PVALUE/b", where P is the third character; with
    // the two leading blanks it would be the fifth. The comma and the slash act as word
    // boundaries.
    EXPECT_EQ(FoundOptionPos, 3);
    EXPECT_EQ(LastScriptKeyword, "PVALUE");
    EXPECT_FALSE(HasScriptKeyword("X", true));  // only the first line
    EXPECT_TRUE(HasScriptKeyword("X", false));

    ScriptOptions = {"A/B /C", "/", "D"};
    EXPECT_EQ(RemoveScriptKeyword("/"), 2);  // "A/B": the slash does not follow a boundary
    EXPECT_EQ(ScriptOptions, QStringList({"A/B C", "", "D"}));

    // The match reported is the one in the second line, not the one after GLM. In "Y /VERTICAL"
    // the V is the fourth character, and both lines stay in the list.
    ScriptOptions = {"GLM VERTICAL", "Y /VERTICAL"};
    EXPECT_TRUE(FindScriptKeyword("VERTICAL"));
    EXPECT_EQ(FoundOptionItem, 1);
    EXPECT_EQ(FoundOptionPos, 4);
    EXPECT_EQ(ScriptOptions.size(), 2);

    ScriptOptions = {"A;B;", "C;"};
    DeleteScriptText(";");
    // This works on plain text without word boundaries and removes the first match in each line,
    // so the second semicolon of "A;B;" stays.
    EXPECT_EQ(ScriptOptions, QStringList({"AB;", "C"}));

    ScriptOptions = {"TITLE \"a\" 'PVALUE' PVALUE"};
    EXPECT_TRUE(HasScriptKeyword("PVALUE", false));  // the first one lies in the quoted span
    EXPECT_EQ(ScriptOptions[0], "TITLE \"a\" 'PVALUE'");
    ScriptOptions = {"'x PVALUE'"};
    EXPECT_TRUE(HasScriptKeyword("PVALUE", false));  // a line opening with a quote has no span
    ScriptOptions = {"'x' \"PVALUE\""};
    EXPECT_FALSE(HasScriptKeyword("PVALUE", false));  // the apostrophes replace the double quotes
    ScriptOptions = {"TITLE \"unbalanced PVALUE"};
    EXPECT_TRUE(HasScriptKeyword("PVALUE", false));  // no closing quote: no span
    // every quoted text is shielded, not only the first
    ScriptOptions = {"SEARCH=\"P =\" EDESC=\"Normal CI\" CI"};
    EXPECT_FALSE(HasScriptKeyword("NORMAL", false));
    EXPECT_TRUE(HasScriptKeyword("CI", false));
    EXPECT_EQ(ScriptOptions[0], "SEARCH=\"P =\" EDESC=\"Normal CI\"");
    // The free CI was removed by the call before, and the one left inside the quotes does not
    // count.
    EXPECT_FALSE(HasScriptKeyword("CI", false));

    ScriptOptions = {"NB 5", "X=5"};
    // The steps depend on their order: the lookup leaves the line as it is, HasScriptKeyword then
    // removes NB, and TakeNextScriptWord takes the word that followed it. Once that line is used
    // up, the last call returns an empty text instead of going on to the next line.
    FindKeywordValue("NB");
    HasScriptKeyword("NB", false);
    EXPECT_EQ(TakeNextScriptWord(), "5");
    EXPECT_EQ(ScriptOptions, QStringList({"", "X=5"}));  // the 5 of another option stays
    EXPECT_EQ(TakeNextScriptWord(), "");

    ScriptOptions = {"ci=95 X"};
    // The result is in capitals even though the script has "ci". The line is not changed, so the
    // following lookups still find their text in it.
    EXPECT_EQ(FindKeywordValue("CI"), "CI=95");
    EXPECT_EQ(FindKeywordValueFirstItem("I"), "I=95");  // no left boundary here
    EXPECT_EQ(FindKeywordValueFirstItem("X"), "X");
}

TEST_F(ScriptOptionsTest, ExclusiveOptions)
{
    struct Case { const char *line; QStringList lines; bool stops; };
    // The option in force always ends up on a line of its own at the end of the list, and its old
    // place is emptied. If neither is given, the first one is added as the default. If both are
    // given, both are removed and none is added, because the run stops.
    const Case cases[] = {
        {"X", {"X", "LISTWISE"}, false},
        {"LISTWISE", {"", "LISTWISE"}, false},
        {"PAIRWISE", {"", "PAIRWISE"}, false},
        {"LISTWISE PAIRWISE", {""}, true},
    };
    for (const Case &c : cases) {
        ScriptOptions = {c.line};
        StopRequested = false;
        InteractionService::instance().clearShownBoxes();
        ChooseExclusiveOption("LISTWISE", "PAIRWISE");
        EXPECT_EQ(ScriptOptions, c.lines) << c.line;
        EXPECT_EQ(StopRequested, c.stops);
        EXPECT_EQ(boxTexts(), c.stops ? QStringList{"Conflicting options: LISTWISE and PAIRWISE"} : QStringList());
    }
    ScriptRunning = false;
    ScriptOptions = {"X"};
    ChooseExclusiveOption("LISTWISE", "PAIRWISE");
    // Without a running script the default must not be added, so the list stays as it was.
    EXPECT_EQ(ScriptOptions, QStringList{"X"});
}

TEST_F(ScriptOptionsTest, ScriptNumbers)
{
    EXPECT_EQ(ParseScriptNumber(" 1,5 "), 1.5);
    EXPECT_EQ(NumberParseStatus, 0);
    EXPECT_EQ(ParseScriptNumber("  "), -1.66e308);
    // A blank text and an unreadable one return the same number, so a caller has to look at
    // NumberParseStatus: 1 means blank and raises no stop, 2 means unreadable and comes with a box
    // and a stop.
    EXPECT_EQ(NumberParseStatus, 1);
    EXPECT_FALSE(StopRequested);
    EXPECT_EQ(ParseScriptNumber("1x"), -1.66e308);
    EXPECT_EQ(NumberParseStatus, 2);
    EXPECT_TRUE(StopRequested);
    EXPECT_EQ(boxTexts(), QStringList{"Illegal value: 1x"});
}

TEST_F(ScriptOptionsTest, DamagedOptionLinesNeverCrash)
{
    SettingsEntryList form;
    form.emplace<ModelEntry>("A", ControlKind::SpinEdit, "NA");
    form.emplace<ModelEntry>("Low", ControlKind::Edit, "RANGE(");
    form.emplace<ModelEntry>("High", ControlKind::Edit, ")");
    form.emplace<ModelEntry>("Combo", ControlKind::EditableCombo, "RMED(");
    form.emplace<ModelEntry>("Title", ControlKind::Edit, "TITLE=\"");
    // Openings without an end, separators without values, quotes without a partner and very long
    // runs of one character. No results are compared; the test passes if the readers return from
    // all of them.
    const QStringList damaged = {"NA=", "NA(((", "RANGE(", "RANGE(,,,)", "RMED(", "TITLE=\"", "\"\"\"'", "(((((",
                                 "NA= RANGE( RMED( TITLE=\"x", QString(5000, '('), QString(3000, '"'), "=", ""};
    for (const QString &line : damaged) {
        // The line is stored twice so that a reader that goes on past the end of the first line
        // meets damaged text again.
        ScriptOptions = {line, line};
        // A stop makes some readers return early, so it is cleared to let each damaged line get as
        // far as it can.
        StopRequested = false;
        SetFormFromScriptOptions(form);
        double low = 0, high = 0;
        GetScriptRange("NA", low, high);
        GetScriptSwitch("RMED", false);
        TakeScriptTextBetween("(", "\"");
        ScriptRunsWithoutDialog();
    }
    SUCCEED();
}

TEST_F(ScriptOptionsTest, TypedValueChecks)
{
    struct Case { const char *rules; const char *box; };
    // The position in the message counts from 1 and includes blanks, so the x in "1=2 x" is at 5.
    // In "else=1" the e passes, as it does in a number like 1.5E3, and the l at 2 is the first
    // character refused. Parentheses may not be nested, so "((1))" is an error although it is
    // balanced.
    const Case cases[] = {
        {"1=2 (3-5)=1 ELSE=SYSMIS", nullptr}, {"", nullptr}, {"1.5E3=MISSING", nullptr},
        {"1=2 x", "Invalid character at 5"},   {"((1))", "Parenthesis error"},
        {")", "Parenthesis error"},             {"(1", "Unbalanced parenthesis"},
        {"else=1", "Invalid character at 2"},  // the words are taken out in capitals only
    };
    for (const Case &c : cases) {
        InteractionService::instance().clearShownBoxes();
        EXPECT_EQ(CheckRecodeSyntax(c.rules), c.box == nullptr) << c.rules;
        EXPECT_EQ(boxTexts(), c.box ? QStringList{c.box} : QStringList()) << c.rules;
    }

    InteractionService::instance().clearShownBoxes();
    EXPECT_TRUE(CheckVariableName("AGE"));
    // Ten characters are the longest name allowed; the next one has eleven.
    EXPECT_TRUE(CheckVariableName("A123456789"));
    EXPECT_FALSE(CheckVariableName("A1234567890"));
    EXPECT_FALSE(CheckVariableName("age"));
    EXPECT_FALSE(CheckVariableName(""));
    EXPECT_EQ(boxTexts(), QStringList({"Invalid variable name: A1234567890", "Invalid variable name: age",
                                       "Invalid variable name: "}));

    // The key filters return the character to enter, or a null QChar to drop the key. The second
    // argument is the text already in the field: a minus is accepted after "12" but not when the
    // text already has one.
    EXPECT_EQ(FilterIntegerKey('5', ""), QChar('5'));
    EXPECT_EQ(FilterIntegerKey('-', "12"), QChar('-'));
    EXPECT_EQ(FilterIntegerKey('-', "-12"), QChar());
    EXPECT_EQ(FilterIntegerKey('x', ""), QChar());
    // Character 8 is the backspace; it has to pass, or typed text could not be corrected.
    EXPECT_EQ(FilterIntegerKey(QChar(8), "1"), QChar(8));
    // Small letters are turned into capitals while typing, which suits CheckVariableName, since
    // that refuses "age".
    EXPECT_EQ(FilterVarNameKey('a', "", false), QChar('A'));
    EXPECT_EQ(FilterVarNameKey('7', "", false), QChar());
    // The last argument decides whether a digit is accepted in an empty field.
    EXPECT_EQ(FilterVarNameKey('7', "", true), QChar('7'));
    EXPECT_EQ(FilterVarNameKey('_', "", true), QChar('_'));
    // 0xE9 is an accented e, a letter in Unicode but outside A to Z, and it is dropped.
    EXPECT_EQ(FilterVarNameKey(QChar(0xE9), "", true), QChar());
}

} // namespace
