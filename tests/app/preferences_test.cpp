// The preferences dialog: its controls follow the store, OK writes and
// applies them, Cancel puts back what it changed, and folder edits lose
// their trailing separators.
#include "frame_fixture.h"

#include "app/preferences.h"
#include "core/settings_text.h"
#include "platform/ini_file.h"
#include "qstring_print.h"
#include "ui/notebook/edit_form.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>

namespace {

// Works the preferences dialog through its own handlers and checks three places: the PREFERENCES
// section of the settings file, the values held in memory, and the windows they apply to.
// FormActivate loads the controls, the test changes some, and OkButtonClick or CancelButtonClick
// ends the round; the two helpers keep that order. Font choices go through the askFont callback
// and reach the windows at once, before OK, which is why Cancel has something to undo.
class PreferencesTest : public MainFrameTest
{
protected:
    // What showing the dialog and pressing a button does, without a screen.
    void showAndAccept(const std::function<void()> &edit)
    {
        // Loading comes first: it sets the controls from the stored values, so edits made earlier
        // would be overwritten.
        Preferences->FormActivate();
        edit();
        Preferences->OkButtonClick();
        Main->UpdateMenusButtons();
    }
    void showAndCancel(const std::function<void()> &edit)
    {
        Preferences->FormActivate();
        edit();
        Preferences->CancelButtonClick();
    }
};

TEST_F(PreferencesTest, AFirstOkWritesTheDefaultsAndTheGridFont)
{
    // With no section beforehand, every value found below must come from the OK.
    EXPECT_FALSE(MainIni->sectionExists("PREFERENCES"));
    showAndAccept([] {});
    for (const char *key : {"BeepOnError", "ShowStatusBar", "ShowToolbar", "ShowHints", "PopUpGraph", "ScrollBars",
                            "PopUpStat", "ConfirmDelCase", "ConfirmDelVar", "ConfirmTransformation",
                            "ConfirmNewVar"})
        EXPECT_EQ(MainIni->readBytes("PREFERENCES", key), "1") << key;
    for (const char *key : {"ShortMenu", "SaveDesktop", "AutoRecord", "MakeBackup", "SetReadOnly"})
        EXPECT_EQ(MainIni->readBytes("PREFERENCES", key), "0") << key;
    const std::pair<const char *, const char *> values[] = {
        {"Menu", "Full"},        {"PMode", "text"},      {"PrintMode", "Economy"}, {"ChartsPerPage", "2"},
        {"FileAccess", "Exclusive"}, {"ScrollBar", "3states"}, {"Largeur", "90"}, {"NotebookFontSize", "9"},
        {"MinCellWidth", "1"},   {"DefaultWidthx", "12"}, {"DefaultDecimal", "6"}, {"CompressionFactor", "6"},
        {"LeftMargin", "0"}};
    for (const auto &[key, value] : values)
        EXPECT_EQ(MainIni->readBytes("PREFERENCES", key), QByteArray(value)) << key;
    const QFont grid = DataForm->DataGrid->font();
    // The text is family, size and style, each part after a comma; a plain font has an empty
    // style, hence the comma at the end.
    EXPECT_EQ(MainIni->readBytes("PREFERENCES", "DataGridFont"),
              QString("%1,%2,").arg(grid.family()).arg(grid.pointSize()).toUtf8());
}

TEST_F(PreferencesTest, ControlsShowTheStoredValues)
{
    MainIni->writeBytes("PREFERENCES", "ChartsPerPage", "4");
    MainIni->writeBytes("PREFERENCES", "Largeur", "12");  // below 80
    MainIni->writeBytes("PREFERENCES", "DefaultDecimal", "many");
    // The values above went straight into the settings file, so they must be read again before the
    // dialog can show them.
    ReadPreferences();
    Preferences->FormActivate();
    EXPECT_TRUE(Preferences->ChartsPerPage_4->isChecked());
    for (QRadioButton *b : {Preferences->ChartsPerPage_1, Preferences->ChartsPerPage_2, Preferences->ChartsPerPage_8})
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
    // A number under the minimum is raised to it, 12 to 80, while text that is no number, "many",
    // gives the default 6.
    EXPECT_EQ(Preferences->Largeur->value(), 80);
    EXPECT_EQ(Preferences->DefaultDecimal->value(), 6);
    // Text printing options belong to plain-text printing.
    Preferences->PMode_Rich->setChecked(true);
    EXPECT_FALSE(Preferences->PrintModeGroup->isEnabled());
    EXPECT_FALSE(Preferences->HeaderGroup->isEnabled());
    Preferences->PMode_text->setChecked(true);
    EXPECT_TRUE(Preferences->HeaderGroup->isEnabled());
}

TEST_F(PreferencesTest, FolderEditsLoseTrailingBlanksAndSlashes)
{
    // Blanks and slashes are stripped in any mixture: "/data//  /" loses a slash, two blanks and
    // two more slashes. A lone "/" stays, since without it the root folder would become an empty
    // text.
    const std::pair<const char *, const char *> cases[] = {
        {"/data/ ", "/data"}, {"/data//  /", "/data"}, {"/", "/"}, {"  ", ""}, {"", ""}, {"data", "data"}};
    for (const auto &[typed, kept] : cases)
        EXPECT_EQ(TPreferences::TrimFolderText(typed), kept) << typed;
    Preferences->FormActivate();
    Preferences->DataDirectory->setText("/srv/data/ ");
    // Setting the text from code does not raise this signal, so it is sent by hand as if the user
    // had left the field.
    emit Preferences->DataDirectory->editingFinished();
    EXPECT_EQ(Preferences->DataDirectory->text(), "/srv/data");
    Preferences->OkButtonClick();
    EXPECT_EQ(PreferenceText("DataDirectory"), "/srv/data");
    // The data open dialog starts there from now on.
    EXPECT_EQ(Main->openDataFolder(), "/srv/data");
}

TEST_F(PreferencesTest, CancelPutsBackTheBeepAndTheGridFont)
{
    const QFont before = DataForm->DataGrid->font();
    QFont chosen("Courier New", 12);
    chosen.setBold(true);
    Preferences->askFont = [&](QFont &font, QFontDialog::FontDialogOptions) {
        font = chosen;
        return true;
    };
    showAndCancel([&] {
        Preferences->BeepOnError->setChecked(false);
        Preferences->ChangeFontClick();
        // Checked before Cancel runs: the grid must already show the new font, otherwise the
        // comparison afterwards would prove nothing.
        EXPECT_EQ(DataForm->DataGrid->font().family(), "Courier New");
        EXPECT_EQ(Preferences->FontLabel->text(), "COURIER NEW Bold (12)");
    });
    EXPECT_TRUE(PreferenceChecked("BeepOnError"));
    EXPECT_EQ(DataForm->DataGrid->font(), before);
    // Cancel restores the values in memory and writes nothing, so the section is still absent.
    EXPECT_FALSE(MainIni->sectionExists("PREFERENCES"));
    // The same with OK keeps both.
    showAndAccept([&] {
        Preferences->BeepOnError->setChecked(false);
        Preferences->ChangeFontClick();
    });
    EXPECT_FALSE(PreferenceChecked("BeepOnError"));
    EXPECT_EQ(MainIni->readBytes("PREFERENCES", "BeepOnError"), "0");
    // The style part keeps its leading blank. The label shows the same font differently, with the
    // family in capitals and the size in brackets.
    EXPECT_EQ(MainIni->readBytes("PREFERENCES", "DataGridFont"), "Courier New,12, Bold");
    EXPECT_TRUE(DataForm->DataGrid->horizontalHeader()->font().bold());
}

TEST_F(PreferencesTest, TheEditorFontIsChosenAmongFixedPitchFonts)
{
    QFontDialog::FontDialogOptions asked;
    Preferences->askFont = [&](QFont &font, QFontDialog::FontDialogOptions options) {
        // Keeps the options for the check after the click; they must limit the choice to
        // monospaced fonts.
        asked = options;
        font = QFont("DejaVu Sans Mono", 11);
        return true;
    };
    Preferences->EditorFontClick();
    EXPECT_TRUE(asked.testFlag(QFontDialog::MonospacedFonts));
    // Neither FormActivate nor OK has run here, so the choice alone changes the editor.
    EXPECT_EQ(EditForm->Memo1->font().family(), "DejaVu Sans Mono");
    EXPECT_EQ(EditForm->Memo1->font().pointSize(), 11);
    EXPECT_EQ(TPreferences::FontDescription(QFont("Arial", 9)), "ARIAL (9)");
    QFont italic("Arial", 10);
    italic.setItalic(true);
    EXPECT_EQ(TPreferences::FontDescription(italic), "ARIAL Italic (10)");
}

TEST_F(PreferencesTest, SetPreferencesAppliesTheBarsAndTheScrollBars)
{
    showAndAccept([] {
        Preferences->ShowToolbar->setChecked(false);
        Preferences->ShowStatusBar->setChecked(false);
        Preferences->ScrollBars->setChecked(false);
    });
    // isHidden reports the bar's own state, whereas isVisible would also depend on the window
    // around it being shown.
    EXPECT_TRUE(Main->TopToolBar->isHidden());
    EXPECT_TRUE(Main->StatusBar2->isHidden());
    EXPECT_EQ(EditForm->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    showAndAccept([] {
        Preferences->ShowToolbar->setChecked(true);
        Preferences->ScrollBars->setChecked(true);
    });
    EXPECT_FALSE(Main->TopToolBar->isHidden());
    // Only "always off" is excluded, so the bars may be permanent or appear as needed.
    EXPECT_NE(EditForm->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // The menu item shows the dialog and applies what it changed.
    Main->showPreferences = [] {
        // Runs when the menu item below is triggered, in place of a dialog that would wait for a
        // user.
        Preferences->FormActivate();
        Preferences->ShortMenu->setChecked(true);
        Preferences->OkButtonClick();
    };
    Main->item("ProgramPreferences")->trigger();
    EXPECT_TRUE(PreferenceChecked("ShortMenu"));
    // Short menus are judged with the notebook active, where the data menu must then be gone.
    activate(EditForm);
    EXPECT_FALSE(Main->item("DataMenu")->isVisible());
}

} // namespace
