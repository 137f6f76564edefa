/*
 * Runs the parameterised FormSettingsTest cases on a form of in-memory ModelEntry controls, then
 * tests the single save, the combo history and the colour texts directly. The save test fills its
 * own list with WatchingEntry controls, which compare the settings file with a snapshot whenever
 * they are read. It needs InitialiseStartupState before it touches MainIni; the history and colour
 * tests work on values alone.
 */
#include "form_settings_cases.h"

namespace {

std::unique_ptr<TestForm> makeModelForm()
{
    auto form = std::make_unique<TestForm>();
    SettingsEntryList &c = form->controls;
    c.emplace<ModelEntry>("Listwise", ControlKind::CheckBox);
    auto &design = c.emplace<ModelEntry>("Design", ControlKind::RadioGroup);
    design.setItems({"A", "B", "C"});
    design.setItemIndex(0);
    c.emplace<ModelEntry>("Title", ControlKind::Edit);
    c.emplace<ModelEntry>("Phone", ControlKind::MaskEdit);
    c.emplace<ModelEntry>("NbBars", ControlKind::SpinEdit).setValue(10);
    c.emplace<ModelEntry>("Marker", ControlKind::Shape);
    c.emplace<ModelEntry>("History", ControlKind::EditableCombo);
    auto &method = c.emplace<ModelEntry>("Method", ControlKind::DropDownList);
    method.setItems({"Mean", "Median", "Mode"});
    method.setItemIndex(2);
    c.emplace<ModelEntry>("Tails_One", ControlKind::RadioButton).setChecked(true);
    c.emplace<ModelEntry>("Tails_Two", ControlKind::RadioButton);
    c.emplace<ModelEntry>("Frame", ControlKind::Group);
    return form;
}

// The parameter is the factory's address, not a form: a unique_ptr cannot be copied as a parameter
// value, and a call gives the caller a form of its own.
INSTANTIATE_TEST_SUITE_P(Models, FormSettingsTest, ::testing::Values(&makeModelForm));

// An entry that notes whether the settings file changed while it was read.
class WatchingEntry : public ModelEntry
{
public:
    // Both pointers are borrowed, so the snapshot and the flag must outlive the entry; the test
    // declares them before the list.
    WatchingEntry(const QString &name, const QByteArray *before, bool *changed)
        : ModelEntry(name, ControlKind::CheckBox), m_before(before), m_changed(changed)
    {
    }
    bool checked() const override
    {
        if (readFile(IniFileName) != *m_before)
            *m_changed = true;
        return true;
    }

private:
    const QByteArray *m_before;
    bool *m_changed;
};

TEST(FormSettings, HundredControlsWriteTheFileOnce)
{
    ScopedTempHome home;
    InitialiseStartupState(home.root() + "program", home.root() + "etc");
    MainIni->writeBool("BIG", "Start", false);
    // Taken after "Start" is written; an earlier snapshot would make that write look like a change
    // during the save.
    const QByteArray before = readFile(IniFileName);
    bool changedDuringSave = false;
    SettingsEntryList controls;
    for (int i = 0; i < 100; ++i)
        controls.emplace<WatchingEntry>(QString("Box%1").arg(i), &before, &changedDuringSave);
    SaveFormSettings(controls, "BIG");
    EXPECT_FALSE(changedDuringSave);
    // "Start" plus Box0 to Box99 makes 101 keys. The count also shows that the boxes were saved,
    // which the flag alone would not.
    EXPECT_EQ(MainIni->readSection("BIG").size(), 101);
    FinaliseStartupState();
}

TEST(FormSettings, ComboHistory)
{
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QString("i%1").arg(i);
    // A known text moves to the front instead of appearing twice: "i5" gives i5, i0 to i4, i6 to
    // i9, still ten items. A new text at max 10 pushes out i9, and at max 3 leaves new, i0, i1.
    const struct
    {
        const char *text;
        int max;
        QStringList expected;
    } cases[] = {
        {"new", 10, QStringList{"new"} + ten.mid(0, 9)},
        {"i5", 10, QStringList{"i5"} + ten.mid(0, 5) + ten.mid(6)},
        {"i0", 10, ten},
        {"", 10, ten},
        {"new", 3, {"new", "i0", "i1"}},
    };
    for (const auto &c : cases) {
        QStringList items = ten;
        AddToHistory(items, c.text, c.max);
        EXPECT_EQ(items, c.expected) << c.text << " max " << c.max;
    }

    ModelEntry combo("Find", ControlKind::EditableCombo);
    combo.setItems({"a", "b"});
    AddToComboHistory(combo, "", 10);
    EXPECT_EQ(combo.items(), QStringList({"a", "b"}));
    EXPECT_EQ(combo.text(), "");
    AddToComboHistory(combo, "b", 10);
    EXPECT_EQ(combo.items(), QStringList({"b", "a"}));
    EXPECT_EQ(combo.text(), "b");
}

TEST(FormSettings, ColourTexts)
{
    // The lowest byte is red, so 0x0000FF is clRed. A value without a name becomes "$" and eight
    // hex digits.
    EXPECT_EQ(ColorToString(0x0000FF), "clRed");
    EXPECT_EQ(ColorToString(0xF0CAA6), "clSkyBlue");
    EXPECT_EQ(ColorToString(0x00FF8000), "$00FF8000");
    const struct
    {
        const char *text;
        bool ok;
        ColorValue value;
    } cases[] = {
        {"clRed", true, 0x0000FF},   {"CLMONEYGREEN", true, 0xC0DCC0}, {"$00FF8000", true, 0xFF8000},
        {"0x80", true, 0x80},        {"255", true, 255},               {"clNoSuch", false, 0},
        {"", false, 0},              {"$xyz", false, 0},
    };
    for (const auto &c : cases) {
        ColorValue v = 0;
        EXPECT_EQ(StringToColor(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

} // namespace
