/*
 * Tests how the controls of a dialog become a list of option strings. The first two tests call the
 * small writers directly; the others build controls with form() and pass them to ExtractOptions,
 * which reads each control's hint and state. Control order matters, because a hint can depend on
 * an option already recorded, and a value can be added to an earlier item instead of starting a
 * new one.
 */
#include "core/option_extraction.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct AddCase
{
    QStringList before;
    const char *keyword;
    const char *value;
    QStringList after;
};

TEST(OptionExtraction, AddStringByTheFormOfTheKeyword)
{
    // The keyword's punctuation decides the result. "=" extends an existing item, a trailing ="
    // gets its closing quote, "()" closes an open list, and ")" adds a comma first when a value is
    // already there: "RANGE(1" with 5 becomes "RANGE(1,5)". A bare word gets "=" before its value.
    const std::vector<AddCase> cases = {
        {{"CI"}, "=", "95", {"CI=95"}},
        {{"CI"}, "=", "", {"CI"}},  // a checked box still replays checked
        {{}, "SEARCH=\"", "two words", {"SEARCH=\"two words\""}},
        {{"MAVG("}, "()", "3 3", {"MAVG(3 3)"}},
        {{"RANGE(1"}, ")", "5", {"RANGE(1,5)"}},
        {{"RANGE("}, ")", "", {}},  // an empty list goes
        {{}, "VALUES(", "1", {"VALUES(1"}},
        {{}, "OUTLIERS", "2", {"OUTLIERS=2"}},
    };
    for (const AddCase &c : cases) {
        QStringList items = c.before;
        AddString(items, c.keyword, c.value);
        EXPECT_EQ(items, c.after) << c.keyword << " " << c.value;
    }
}

TEST(OptionExtraction, SmallWriters)
{
    QStringList items;
    AddBoolean(items, true, "PVALUE");
    AddBoolean(items, false, "LEVEL");
    // An empty keyword records nothing, even when the condition is true.
    AddBoolean(items, true, "");
    AddBetween(items, false, "1TAIL", "2TAIL");
    AddInteger(items, "SEED", 123);
    // "=" goes onto the last item, turning "SEED=123" into "SEED=123=4", so this call depends on
    // the one before it.
    AddInteger(items, "=", 4);
    AddReal(items, "ALPHA", 0.05);
    // Positions count from 0 and include the empty first word: 1 is LOG10, 2 is LOGE.
    AddList(items, ",LOG10,LOGE", 2);
    AddList(items, ",LOG10,LOGE", 0);   // the empty first word records nothing
    AddList(items, ",LOG10,LOGE", 3);   // no such position
    AddList(items, ",LOG10,LOGE", -1);  // no selection
    // The first flag alone gives "=T", the second alone "=G"; both or neither leave the plain
    // keyword.
    AddGraphics(items, true, false, "XYPLOT");
    AddGraphics(items, false, true, "XYPLOT");
    AddGraphics(items, true, true, "XYPLOT");
    AddGraphics(items, false, false, "XYPLOT");
    EXPECT_EQ(items, QStringList({"PVALUE", "2TAIL", "SEED=123=4", "ALPHA=0.05", "LOGE", "XYPLOT=T", "XYPLOT=G",
                                  "XYPLOT"}));
    ReplaceOption(items, "XYPLOT", "SCATTER");
    // The first five items are skipped. The replacement reaches every XYPLOT item and keeps its
    // "=T" or "=G".
    EXPECT_EQ(items.mid(5), QStringList({"SCATTER=T", "SCATTER=G", "SCATTER"}));
}

struct Control
{
    const char *name;
    ControlKind kind;
    const char *hint;
    const char *state;  // "1"/"0" for boxes, an index, a value or a text
    // Rows may leave out both flags; to disable a visible control a row must give true for this
    // one first.
    bool visible = true;
    bool enabled = true;
};

SettingsEntryList form(const std::vector<Control> &controls)
{
    SettingsEntryList list;
    for (const Control &c : controls) {
        auto &e = list.emplace<ModelEntry>(c.name, c.kind, c.hint);
        e.setVisible(c.visible);
        e.setEnabled(c.enabled);
        switch (c.kind) {
        case ControlKind::CheckBox:
        case ControlKind::RadioButton: e.setChecked(QString(c.state) == "1"); break;
        case ControlKind::RadioGroup:
        case ControlKind::DropDownList:
            // The items only make positions 0 to 3 selectable. The recorded word comes from the
            // hint: index 2 of "MEAN,MEDIAN,VALUE" is VALUE.
            e.setItems({"a", "b", "c", "d"});
            e.setItemIndex(QString(c.state).toInt());
            break;
        case ControlKind::SpinEdit: e.setValue(QString(c.state).toInt()); break;
        // Text is stored unchanged, blanks included, so trimming is left to the extraction: " 2 "
        // ends up as "DIFF=2".
        default: e.setText(c.state); break;
        }
    }
    return list;
}

struct ExtractCase
{
    const char *title;
    std::vector<Control> controls;
    QStringList recorded;
    // These items start the list, so they can satisfy a condition and must appear again at the
    // front of recorded.
    QStringList before = {};  // items the recorder put first (markers)
};

TEST(OptionExtraction, ControlsBecomeOptions)
{
    using K = ControlKind;
    // A hint "@X,WORD" counts only if X is already recorded. With "@CI,=" the value 90 joins CI
    // even though DESC was recorded later. In "@(,()" the condition is a list still open, such as
    // "MAVG(", which the span closes even when empty. A pair keeps its comma if one value is
    // missing, as in "RANGE(,5)", and disappears if both are.
    const std::vector<ExtractCase> cases = {
        {"a conditional control needs its condition recorded",
         {{"Hist", K::CheckBox, "HISTOGRAM", "0"}, {"Normal", K::CheckBox, "@HISTOGRAM,NORMAL", "1"},
          {"Bars", K::SpinEdit, "@HISTOGRAM,NBAR", "12"}},
         {}},
        {"and records after it",
         {{"Hist", K::CheckBox, "HISTOGRAM", "1"}, {"Normal", K::CheckBox, "@HISTOGRAM,NORMAL", "1"},
          {"Bars", K::SpinEdit, "@HISTOGRAM,NBAR", "12"}},
         {"HISTOGRAM", "NORMAL", "NBAR=12"}},
        {"hidden or disabled controls never record",
         {{"A", K::CheckBox, "EXACT", "1", false}, {"B", K::CheckBox, "XYPLOT", "1", true, false},
          {"C", K::SpinEdit, "LAG", "3", false}},
         {}},
        {"a value is appended to its keyword wherever it stands",
         {{"CI", K::CheckBox, "CI", "1"}, {"Desc", K::CheckBox, "DESC", "1"}, {"Width", K::SpinEdit, "@CI,=", "90"},
          {"Diff", K::CheckBox, "DIFF", "1"}, {"N", K::Edit, "@DIFF,=", " 2 "}},
         {"CI=90", "DESC", "DIFF=2"}},
        {"an empty value edit keeps its keyword",
         {{"Value", K::DropDownList, "MEAN,MEDIAN,VALUE", "2"}, {"V", K::NumericEdit, "@VALUE,=", " "}},
         {"VALUE"}},
        {"pair with two values", {{"L", K::NumericEdit, "RANGE(", "1"}, {"H", K::NumericEdit, ")", "5"}}, {"RANGE(1,5)"}},
        {"pair with the first", {{"L", K::NumericEdit, "RANGE(", "1"}, {"H", K::NumericEdit, ")", ""}}, {"RANGE(1,)"}},
        {"pair with the second", {{"L", K::NumericEdit, "RANGE(", ""}, {"H", K::NumericEdit, ")", "5"}}, {"RANGE(,5)"}},
        {"empty pair", {{"L", K::NumericEdit, "RANGE(", ""}, {"H", K::NumericEdit, ")", ""}}, {}},
        {"a closer without its pair leaves other options alone",
         {{"A", K::CheckBox, "ALL", "1"}, {"L", K::NumericEdit, "RANGE(", "", false}, {"H", K::NumericEdit, ")", "5"}},
         {"ALL"}},
        {"a pair behind a condition",
         {{"Design", K::RadioGroup, "PAIRED,GROUP", "1"}, {"V1", K::NumericEdit, "@GROUP,(", "1"},
          {"V2", K::NumericEdit, "@GROUP,)", "2"}},
         {"GROUP", "(1,2)"}},
        {"numbers are written with a point",
         {{"L", K::NumericEdit, "VALUES(", "1,5"}, {"H", K::NumericEdit, ")", "2"}, {"A", K::NumericEdit, "ALPHA", "0,3"}},
         {"VALUES(1.5,2)", "ALPHA=0.3"}},
        {"a span closes the smoothing list, also when empty",
         {{"Smooth", K::DropDownList, ",MAVG(,RMED(,EXSMOOTH", "1"}, {"Span", K::Edit, "@(,()", ""}},
         {"MAVG()"}},
        {"a span without an open list records nothing",
         {{"Smooth", K::DropDownList, ",MAVG(,RMED(,EXSMOOTH", "0"}, {"Span", K::Edit, "@(,()", "3"}}, {}},
        {"never recorded: NUL", {{"Sigma", K::NumericEdit, "@NUL,SIGMA", "2"}}, {}},
        {"editable combo", {{"Values", K::EditableCombo, "VALUES(", "1 2 3"}, {"Title", K::EditableCombo, "TITLE", "x"}},
         {"VALUES(1 2 3)", "TITLE=x"}},
        {"a radio group on its empty first word records nothing",
         {{"Post", K::DropDownList, ",LSD,N-K", "0"}, {"Stats", K::RadioGroup, "BRIEF,DETAIL", "1"}}, {"DETAIL"}},
        {"markers condition controls",
         {{"Pearson", K::CheckBox, "@&CROSSTAB,PEARSON", "1"}, {"Kappa", K::CheckBox, "@&INTER,KAPPA", "1"}},
         {"&INTER", "KAPPA"}, {"&INTER"}},
    };
    for (const ExtractCase &c : cases) {
        // Adds the case title to a failure, which the compared lists alone would not identify.
        SCOPED_TRACE(c.title);
        QStringList recorded = c.before;
        ExtractOptions(form(c.controls), recorded);
        EXPECT_EQ(recorded, c.recorded) << recorded.join(' ').toStdString();
    }
}

TEST(OptionExtraction, ParticipantsAreTheControlsThatCounted)
{
    using K = ControlKind;
    const SettingsEntryList f = form({{"Hist", K::CheckBox, "HISTOGRAM", "0"},
                                      {"Normal", K::CheckBox, "@HISTOGRAM,NORMAL", "1"},
                                      {"Empty", K::Edit, "TITLE", ""},
                                      {"Bars", K::SpinEdit, "NBAR", "3"},
                                      {"Free", K::CheckBox, "", "1"}});
    QStringList recorded, participants;
    ExtractOptions(f, recorded, &participants);
    EXPECT_EQ(recorded, QStringList{"NBAR=3"});
    // Taking part is not the same as recording: the unchecked Hist counts although it adds
    // nothing. Normal fails its condition, Empty has no text and Free has no hint, so they are
    // left out.
    EXPECT_EQ(participants, QStringList({"Hist", "Bars"}));
}

} // namespace
