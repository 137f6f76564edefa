// The custom menu editor on the main window's own menus, the update dialog
// over stand-in sources, and the About box's link.
#include "app/intro.h"
#include "app/menu_editor.h"
#include "app/preferences.h"
#include "app/web_update_dlg.h"
#include "core/interaction.h"
#include "core/settings_text.h"
#include "core/startup_state.h"
#include "core/web_site.h"
#include "platform/ini_file.h"
#include "started_state_fixture.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

// Stands in for the user without blocking: every box is answered with mrOk, an input box reports
// false and leaves its text alone, and a beep is the one call that leaves a trace.
class BeepCounter : public InteractionAdapter
{
public:
    int beeps = 0;
    int showBox(const BoxRequest &) override { return mrOk; }
    bool inputBox(const BoxRequest &, QString &) override { return false; }
    void beep() override { ++beeps; }
    void showProgress(const ProgressState &) override {}
};

class SmallDialogsTest : public StartedStateTest
{
protected:
    // WebSiteOpener is global and may hold a lambda that refers to a local list of the finished
    // test, so it is cleared before the base class tears down.
    void TearDown() override
    {
        WebSiteOpener = nullptr;
        StartedStateTest::TearDown();
    }
    // The ASSERT leaves only this helper, not the calling test. The file is closed when f goes out
    // of scope, so an editor built afterwards reads the full text.
    void writeMenuDef(const QByteArray &text)
    {
        QFile f(IniFolder + "MENU.DEF");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Gives one string per row. The indentation is part of the item's own text, so comparing these
    // strings checks the nesting, the order and the marks in one go.
    static QStringList texts(const QListWidget *list)
    {
        QStringList t;
        for (int i = 0; i < list->count(); ++i)
            t << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? " [x]" : " [ ]");
        return t;
    }
};

TEST_F(SmallDialogsTest, MenuEditorListsTheMainMenusAndKeepsItsMarks)
{
    // Data > Transform > Quick transform > Remove mean; Help > About (a
    // menu-bar item's item); Data itself.
    writeMenuDef("[CUSTOMMENU]\r\nDataMenu=1\r\nTransformVariable=TRUE\r\nQuickTransform=1\r\nRemoveMean=0\r\n"
                 "Ttests=1\r\n");
    TMenuEditor editor;
    // Fills the list from MENU.DEF, which therefore has to be written first. Both 1 and TRUE read
    // as checked, and FILE is listed as checked although the text above has no key for it.
    editor.FormActivate();
    EXPECT_EQ(texts(editor.MenuList),
              (QStringList{"FILE [x]", "   Data [x]", "      Transform [x]", "         Quick transform [x]",
                           "         Remove mean [ ]", "         T-tests... [x]"}));

    // The first line stays checked, with a beep.
    BeepCounter counter;
    // The adapter is set before the mode becomes Automatic and removed after the mode has gone
    // back, so Automatic never runs without one. It is a local object and must not stay registered
    // after the test.
    InteractionService::instance().setAdapter(&counter);
    InteractionService::instance().setMode(InteractionService::Mode::Automatic);
    editor.MenuList->item(0)->setCheckState(Qt::Unchecked);
    InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
    InteractionService::instance().setAdapter(nullptr);
    EXPECT_EQ(editor.MenuList->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(counter.beeps, 1);

    // Rows 2 and 4 are Transform and Remove mean in the list compared above.
    editor.MenuList->item(2)->setCheckState(Qt::Unchecked);
    editor.MenuList->item(4)->setCheckState(Qt::Checked);
    editor.OKBtnClick();
    IniFile written(IniFolder + "MENU.DEF");
    EXPECT_EQ(written.readBytes("CUSTOMMENU", "TransformVariable"), "0");
    EXPECT_EQ(written.readBytes("CUSTOMMENU", "RemoveMean"), "1");
    // The fixed first row is not stored as a key.
    EXPECT_FALSE(written.valueExists("CUSTOMMENU", "FileMenu"));

    // A new editor has only the file to go by. Unchecking Transform leaves Quick transform and the
    // rows below it checked, as each row keeps its own mark.
    TMenuEditor second;
    second.FormActivate();
    EXPECT_EQ(texts(second.MenuList),
              (QStringList{"FILE [x]", "   Data [x]", "      Transform [ ]", "         Quick transform [x]",
                           "         Remove mean [x]", "         T-tests... [x]"}));
}

// Checks one direction only: each key in the file must be the name of a menu item, but an item
// without a key does not fail.
TEST_F(SmallDialogsTest, ShippedMenuFileNamesOnlyItemsOfTheMenus)
{
    IniFile shipped(QStringLiteral(TOLVARA_FIXTURES "/../../src/MENU.DEF"));
    const QStringList keys = shipped.readSection("CUSTOMMENU");
    // An unreadable file would give no keys, and the loop below would then pass without checking
    // anything.
    ASSERT_FALSE(keys.isEmpty());
    QStringList known;
    for (const CustomMenuItem &item : MainMenuItems())
        known << item.name;
    for (const QString &key : keys) {
        EXPECT_TRUE(known.contains(key)) << key.toStdString();
        EXPECT_EQ(shipped.readBytes("CUSTOMMENU", key), "1") << key.toStdString();
    }
}

// One stand-in source per kind of report.
class ScriptedSource : public WebUpdateSource
{
public:
    std::function<void(const WebUpdateEvents &)> script;
    void run(const WebUpdateEvents &events) override { script(events); }
};

TEST_F(SmallDialogsTest, UpdateDialogFollowsItsSource)
{
    const struct
    {
        const char *what;
        std::function<void(const WebUpdateEvents &)> script;
        const char *box;       // "" none
        bool closed;
        const char *button;
    } cases[] = {
        {"own source", [](const WebUpdateEvents &e) { PackageManagedUpdateSource().run(e); },
         "This copy of Tolvara is updated through its installation package\rUpdate discontinued", false, "Cancel"},
        {"no newer version", [](const WebUpdateEvents &e) { e.status("up to date", 4); }, "No new version available",
         true, "Cancel"},
        {"finished", [](const WebUpdateEvents &e) { e.status("done", 3); }, "", true, "Close"},
        {"success", [](const WebUpdateEvents &e) { e.success(); }, "Update successful!", true, "Cancel"},
        {"cancel asked", [](const WebUpdateEvents &e) { EXPECT_FALSE(e.cancelRequested()); }, "", false, "Close"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        InteractionService::instance().clearShownBoxes();
        TWebUpdateDlg dlg;
        auto source = std::make_unique<ScriptedSource>();
        // The script is set before the move, after which the dialog owns the source.
        source->script = c.script;
        dlg.setSource(std::move(source));
        // QDialog starts with result 0, the same as a rejected dialog. With -1 in place, any other
        // value afterwards means that the dialog was closed.
        dlg.setResult(-1);
        dlg.startUpdate();
        if (*c.box) {
            ASSERT_EQ(shownBoxes().size(), 1u);
            EXPECT_EQ(shownBoxes()[0].text, c.box);
        } else {
            EXPECT_TRUE(shownBoxes().empty());
        }
        EXPECT_EQ(dlg.result() != -1, c.closed);
        EXPECT_EQ(dlg.Button1->text(), c.button);
    }

    // File progress: the control file is left out, other files show by name.
    TWebUpdateDlg dlg;
    dlg.WebUpdate1FileProgress("/Updates/Tolvara25.inf", 10, 5);
    // isHidden tells that the label itself was hidden; isVisible would be false here anyway, since
    // the dialog is never shown.
    EXPECT_TRUE(dlg.Filelbl->isHidden());
    // The second number becomes the bar's maximum and the third its value, and the folder is cut
    // from the name.
    dlg.WebUpdate1FileProgress("/Updates/tolvara.bin", 200, 50);
    EXPECT_EQ(dlg.Filelbl->text(), "File progress: tolvara.bin");
    EXPECT_EQ(dlg.ProgressBar1->maximum(), 200);
    EXPECT_EQ(dlg.ProgressBar1->value(), 50);
}

TEST_F(SmallDialogsTest, AboutBoxLinkOpensTheSiteOnlyWhenOneIsSet)
{
    QList<QUrl> opened;
    WebSiteOpener = [&opened](const QUrl &url) {
        opened << url;
        return true;
    };
    {
        TIntro plain;
        EXPECT_EQ(plain.Label1->text(), "Version 2.8.1");
        QTest::mouseClick(plain.Label4, Qt::LeftButton);
        EXPECT_TRUE(opened.isEmpty());
    }
    // Stored before the second box is built, whose hand cursor is checked ahead of any click.
    IniWriteText(*MainIni, "OPTIONS", "WebSite", "https://kernwick.example/");
    TIntro linked;
    EXPECT_EQ(linked.Label4->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(linked.Label4, Qt::LeftButton);
    // The list was still empty after the first box, so comparing all of it also proves that one
    // click opens one address.
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://kernwick.example/")});
}

TEST_F(SmallDialogsTest, PreferencesEditButtonStaysHidden)
{
    TPreferences preferences;
    // A child of a window that was not shown is never visible, so without this call the check
    // would pass for any button.
    preferences.show();
    EXPECT_FALSE(preferences.Button2->isVisible());
}

} // namespace
