#include "core/form_settings.h"
#include "widgets/radio_group.h"
#include "core/settings_entry.h"
#include "widgets/shape_widget.h"
#include "core/startup_state.h"
#include "widgets/widget_entries.h"
#include "file_utils.h"
#include "platform/ini_file.h"
#include "temp_home.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A dialog with one control of each stored kind, in this order, either as
// Qt widgets or as plain model entries. Designed state: nothing checked,
// Design item 0, NbBars 10, Method "Mode", Tails_One checked.
struct TestForm
{
    std::unique_ptr<QWidget> window;  // only for the widget form
    SettingsEntryList controls;
    SettingsEntry &operator[](const char *name) const { return *controls.find(name); }
};

std::unique_ptr<TestForm> makeWidgetForm()
{
    auto form = std::make_unique<TestForm>();
    form->window = std::make_unique<QWidget>();
    QWidget *w = form->window.get();
    auto named = [](QWidget *widget, const char *name) {
        widget->setObjectName(name);
        return widget;
    };
    auto *mask = new QLineEdit(w);
    mask->setInputMask("99-99");
    auto *spin = new QSpinBox(w);
    spin->setRange(0, 100);
    spin->setValue(10);
    auto *history = new QComboBox(w);
    history->setEditable(true);
    auto *method = new QComboBox(w);
    method->addItems({"Mean", "Median", "Mode"});
    method->setCurrentIndex(2);
    auto *one = new QRadioButton("One", w);
    one->setChecked(true);
    auto *design = new RadioGroup("Design", {"A", "B", "C"}, w);
    design->setItemIndex(0);
    AddWidgetEntries(form->controls,
                     {named(new QCheckBox("Listwise", w), "Listwise"), named(design, "Design"),
                      named(new QLineEdit(w), "Title"), named(mask, "Phone"), named(spin, "NbBars"),
                      named(new ShapeWidget(w), "Marker"), named(history, "History"), named(method, "Method"),
                      named(one, "Tails_One"), named(new QRadioButton("Two", w), "Tails_Two"),
                      named(new QGroupBox(w), "Frame")});
    return form;
}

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

// Everything a settings entry shows, as one text to compare.
QString snapshot(const SettingsEntryList &controls)
{
    QStringList parts;
    for (const SettingsEntry &e : controls)
        parts << QString("%1:%2/%3/[%4]/%5/%6/%7/%8")
                     .arg(e.name())
                     .arg(e.checked())
                     .arg(e.itemIndex())
                     .arg(e.items().join('|'))
                     .arg(e.text())
                     .arg(e.value())
                     .arg(e.brushColor())
                     .arg(e.penColor());
    return parts.join('\n');
}

class FormSettingsTest : public ::testing::TestWithParam<std::function<std::unique_ptr<TestForm>()>>
{
protected:
    ScopedTempHome home;
    void SetUp() override { InitialiseStartupState(home.root() + "program", home.root() + "etc"); }
    void TearDown() override { FinaliseStartupState(); }
    std::unique_ptr<TestForm> make() const { return GetParam()(); }
    void store(const QByteArray &section) { ASSERT_TRUE(writeFile(IniFileName, section)); }
};

TEST_P(FormSettingsTest, SaveAndRestoreEveryKind)
{
    auto form = make();
    const TestForm &f = *form;
    f["Listwise"].setChecked(true);
    f["Design"].setItemIndex(2);
    f["Title"].setText(QString::fromUtf8("Größe"));
    f["Phone"].setText("12-34");
    f["NbBars"].setValue(12);
    f["Marker"].setBrushColor(0x0000FF);
    f["Marker"].setPenColor(0x00FF8000);
    AddToComboHistory(f["History"], "older", kMaxComboHistory);
    AddToComboHistory(f["History"], "newest", kMaxComboHistory);
    f["Method"].setText("Median");
    f["Tails_Two"].setChecked(true);
    f["Tails_One"].setChecked(false);

    SaveFormSettings(f.controls, "TEST");
    EXPECT_EQ(readFile(IniFileName), QString::fromUtf8("[TEST]\r\n"
                                                       "Listwise=1\r\n"
                                                       "Design=2\r\n"
                                                       "Title=Größe\r\n"
                                                       "Phone=12-34\r\n"
                                                       "NbBars=12\r\n"
                                                       "Marker.Brush=clRed\r\n"
                                                       "Marker.Pen=$00FF8000\r\n"
                                                       "History0=newest\r\n"
                                                       "History1=older\r\n"
                                                       "Method=Median\r\n"
                                                       "Tails=Two\r\n")
                                         .toUtf8());

    auto fresh = make();
    LoadFormSettings(fresh->controls, "test");
    EXPECT_EQ(snapshot(fresh->controls), snapshot(f.controls));
}

TEST_P(FormSettingsTest, RadioButtonsWithoutStoredKeyKeepTheDesignedButton)
{
    auto form = make();
    LoadFormSettings(form->controls, "TEST");
    EXPECT_TRUE((*form)["Tails_One"].checked());
    EXPECT_FALSE((*form)["Tails_Two"].checked());

    store("[TEST]\r\nTails=Three\r\n");  // names no button: none stays checked
    LoadFormSettings(form->controls, "TEST");
    EXPECT_FALSE((*form)["Tails_One"].checked());
    EXPECT_FALSE((*form)["Tails_Two"].checked());
}

TEST_P(FormSettingsTest, UnusableValuesLeaveTheirControlAndTheNextIsRestored)
{
    store("[TEST]\r\nDesign=x\r\nNbBars=abc\r\nMarker.Brush=clNoSuch\r\nMarker.Pen=clRed\r\n"
          "Method=Gone\r\nTitle=ok\r\nHistory0=h1\r\nHistory1=\r\nHistory2=h3\r\n");
    auto form = make();
    const QString before = snapshot(form->controls);
    LoadFormSettings(form->controls, "TEST");
    const TestForm &f = *form;
    EXPECT_EQ(f["Design"].itemIndex(), 0);
    EXPECT_EQ(f["NbBars"].value(), 10);
    EXPECT_EQ(f["Marker"].brushColor(), 0xFFFFFFu);  // both colours stay
    EXPECT_EQ(f["Marker"].penColor(), 0u);
    EXPECT_EQ(f["Method"].text(), "Mean");  // a stored text that is no item: the first item
    EXPECT_EQ(f["Title"].text(), "ok");
    EXPECT_EQ(f["History"].items(), QStringList({"h1", "h3"}));
    EXPECT_EQ(f["History"].text(), "h1");
    EXPECT_NE(snapshot(form->controls), before);
}

TEST_P(FormSettingsTest, EditableComboRestoresAtMostTenItems)
{
    QByteArray section = "[TEST]\r\n";
    for (int k = 0; k < 12; ++k)
        section += "History" + QByteArray::number(k) + "=h" + QByteArray::number(k) + "\r\n";
    store(section);
    auto form = make();
    LoadFormSettings(form->controls, "TEST");
    const QStringList items = (*form)["History"].items();
    ASSERT_EQ(items.size(), 10);
    EXPECT_EQ(items.front(), "h0");
    EXPECT_EQ(items.back(), "h9");
}

INSTANTIATE_TEST_SUITE_P(Widgets, FormSettingsTest, ::testing::Values(&makeWidgetForm));
INSTANTIATE_TEST_SUITE_P(Models, FormSettingsTest, ::testing::Values(&makeModelForm));

// An entry that notes whether the settings file changed while it was read.
class WatchingEntry : public ModelEntry
{
public:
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
    const QByteArray before = readFile(IniFileName);
    bool changedDuringSave = false;
    SettingsEntryList controls;
    for (int i = 0; i < 100; ++i)
        controls.emplace<WatchingEntry>(QString("Box%1").arg(i), &before, &changedDuringSave);
    SaveFormSettings(controls, "BIG");
    EXPECT_FALSE(changedDuringSave);
    EXPECT_EQ(MainIni->readSection("BIG").size(), 101);
    FinaliseStartupState();
}

TEST(FormSettings, ComboHistory)
{
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QString("i%1").arg(i);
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
