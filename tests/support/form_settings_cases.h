#pragma once
// The save and restore cases of the dialog settings, run on a form of each
// kind: plain model entries (tests/core) and Qt widgets (tests/widgets).
// A test file includes this once, defines its form maker and instantiates
// FormSettingsTest with it.
#include "core/form_settings.h"
#include "core/settings_entry.h"
#include "core/startup_state.h"
#include "file_utils.h"
#include "platform/ini_file.h"
#include "temp_home.h"

#include <QObject>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A dialog with one control of each stored kind, in this order, either as
// Qt widgets or as plain model entries. Designed state: nothing checked,
// Design item 0, NbBars 10, Method "Mode", Tails_One checked.
struct TestForm
{
    std::unique_ptr<QObject> window;  // only for the widget form
    SettingsEntryList controls;
    SettingsEntry &operator[](const char *name) const { return *controls.find(name); }
};

// Everything a settings entry shows, as one text to compare.
inline QString snapshot(const SettingsEntryList &controls)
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

// The test's name shows "form": printed as bytes, the function would make
// names that differ between builds.
inline void PrintTo(const std::function<std::unique_ptr<TestForm>()> &, std::ostream *out)
{
    *out << "form";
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
