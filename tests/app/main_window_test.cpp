// The main window frame: layout of the children, saved desktop, custom menu,
// status bar, the rules of menus and buttons, routing of shared commands,
// the first activation with a command-line file, and File > Open.
#include "core/file_helpers.h"
#include "core/preference_values.h"
#include "app/intro.h"
#include "app/main_block.h"
#include "app/window_styler.h"
#include "widgets/progress_dlg.h"
#include "app/main_window.h"
#include "widgets/mdi_child.h"
#include "core/message_table.h"
#include "core/project_state.h"
#include "core/shell_services.h"
#include "ui/charts/test_gr.h"
#include "ui/data/data_form.h"
#include "ui/data/data_grid_model.h"
#include "data/data_set.h"
#include "data/grid_display.h"
#include "data/project_archive.h"
#include "data/structure_file.h"
#include "analysis/apply_script_options.h"
#include "analysis/chooser_model.h"
#include "ui/notebook/edit_form.h"
#include "notebook/notebook_model.h"
#include "notebook/run_protocol.h"
#include "platform/ini_file.h"
#include "ui/script/script_editor.h"

#include "file_utils.h"
#include "frame_fixture.h"
#include "started_state_fixture.h"
#include "zip_maker.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>

#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so it has to be in QString's own namespace,
// the global one, and not in the unnamed namespace below. Without it a failed comparison would
// print the string as a list of characters.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The frame before its first activation, recording the lines of the data
// operations.
class FrameTest : public MainFrameTest
{
protected:
    QStringList recorded;

    void SetUp() override
    {
        // Calls startWithSurvey rather than the base SetUp, which would pump events. The first
        // activation thus stays pending until the test calls processEvents, and a test can still
        // replace the command line before that.
        startWithSurvey();
        // the lines the data operations record
        ShellHooks.recordingOn = [] { return true; };
        // The lambda holds this fixture, so it must not outlive it; the base TearDown replaces
        // ShellHooks as a whole.
        ShellHooks.addScriptLine = [this](const QString &line) { recorded << line; };
        Main->setCommandLine({"tolvara"});
    }
    static bool visible(const char *name) { return Main->item(name)->isVisible(); }
    static bool enabled(const char *name) { return Main->item(name)->isEnabled(); }
    static QStringList menuBar()
    {
        QStringList shown;
        for (QAction *a : Main->MainMenu1->actions())
            if (a->isVisible())
                shown << a->objectName();
        return shown;
    }
    // Hides the base version and is stricter: a message box whose text merely starts with "Error"
    // does not count here.
    QStringList errors() const
    {
        QStringList texts;
        for (const BoxRecord &b : shownBoxes())
            if (b.kind == BoxKind::Error)
                texts << b.text;
        return texts;
    }
};

// The division comes before the multiplication, so the size moves in steps: 1029 * 7 / 8 would
// give 900, not 896. The windows cascade by 22 pixels in the order script, chart, notebook, data.
TEST(ChildLayout, FollowsTheFrameSize)
{
    // 1029 div 8 * 7 = 896 and 693 div 10 * 7 = 483, by hand.
    const ChildLayout l = TMain::ChildLayoutFor(1029, 693);
    EXPECT_EQ(l.notebook, QRect(44, 44, 896, 483));
    EXPECT_EQ(l.data, QRect(66, 66, 896, 483));
    EXPECT_EQ(l.script, QRect(0, 0, 896, 483));
    EXPECT_EQ(l.chart, QRect(22, 22, 896, 483));
    EXPECT_EQ(TMain::ChildLayoutFor(800, 600).notebook.size(), QSize(700, 420));
}

TEST_F(FrameTest, ChildrenAreLaidOutFromTheFrameOrTheSavedDesktop)
{
    processEvents();  // the first activation
    // The frame has to be in its normal state for setGeometry to decide its size, from which the
    // children's size is worked out.
    Main->showNormal();
    Main->setGeometry(0, 0, 1029, 693);
    Main->LayoutChildren();
    const auto geometryOf = [](QWidget *child) { return child->parentWidget()->geometry(); };
    // The frame's outer size counts.
    const QSize size(Main->frameGeometry().width() / 8 * 7, Main->frameGeometry().height() / 10 * 7);
    EXPECT_EQ(geometryOf(EditForm), QRect(QPoint(44, 44), size));
    EXPECT_EQ(geometryOf(DataForm), QRect(QPoint(66, 66), size));
    EXPECT_EQ(geometryOf(ScriptEditor), QRect(QPoint(0, 0), size));
    EXPECT_EQ(geometryOf(TestGr), QRect(QPoint(22, 22), size));

    MainIni->writeBytes("PREFERENCES", "SaveDesktop", "1");
    // Of the ten numbers the last four are left, top, right and bottom. 100,110,500,400 therefore
    // gives a window at 100,110 that is 500 - 100 = 400 wide and 400 - 110 = 290 high.
    MainIni->writeBytes("DESKTOP", "Data", "0,1,-1,-1,-1,-1,100,110,500,400");
    MainIni->writeBytes("DESKTOP", "Graph", "not ten numbers");
    // Writing to MainIni alone changes nothing in the running program; the preferences have to be
    // read again before the layout can see SaveDesktop.
    ReadPreferences();
    Main->LayoutChildren();
    EXPECT_EQ(geometryOf(DataForm), QRect(100, 110, 400, 290));
    EXPECT_EQ(geometryOf(ScriptEditor), QRect(0, 0, 546, 257));    // the default of "Script"
    EXPECT_EQ(geometryOf(TestGr), QRect(22, 22, 546, 257));        // unreadable: the default
    EXPECT_EQ(geometryOf(EditForm), QRect(44, 44, 546, 257));
}

TEST_F(FrameTest, FirstActivationLeavesTheDataWindowInFrontAndRunsOnce)
{
    int finished = 0;
    // Connected while the activation is still pending, so the count includes the first run as well
    // as a wrongly repeated one.
    QObject::connect(Main, &TMain::firstActivationFinished, [&] { ++finished; });
    EXPECT_TRUE(Main->firstActivationPending());
    processEvents();
    EXPECT_FALSE(Main->firstActivationPending());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(Main->activeChild(), DataForm) << (Main->activeChild() ? Main->activeChild()->metaObject()->className() : "none");
    // Hiding and showing brings a new show event, which must not start the first activation again;
    // the count stays at 1.
    Main->hide();
    Main->show();
    processEvents();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(Main->windowTitle(), "Tolvara v2.8.1");
}

// Freeing the frame tears down its Qt base classes while the MDI area still
// closes its children, which can emit the area's activation signal: by then
// the area must no longer reach the frame, whose own part is already gone.
// The area is the frame's first child, so it goes first; at its `destroyed`
// every Qt base part of the frame is still being torn down.
TEST_F(FrameTest, FreeingTheFrameStopsFollowingChildActivationFirst)
{
    // The activation and the two child changes below put the connection to use before the frame is
    // freed.
    processEvents();  // the first activation
    openSurvey();
    activate(EditForm);
    activate(DataForm);
    QMdiArea *area = Main->mdiArea();
    // Kept as a QObject pointer because at the area's `destroyed` the TMain part has already been
    // destructed, and Main may no longer be used as a TMain.
    QObject *frame = Main;
    bool areaDestroyed = false;
    bool stillConnected = false;
    QObject::connect(area, &QObject::destroyed, [&] {
        areaDestroyed = true;
        // Any signal of the area still reaching the frame: only the
        // activation signal was ever connected.
        stillConnected = QObject::disconnect(area, nullptr, frame, nullptr);
    });
    // The same order as in TearDown: the data is closed before the windows are freed. TearDown
    // then repeats these steps with nothing open.
    DataModified = false;
    TheDataSet().CloseDataFile();
    FreeLongLivedWindows();
    EXPECT_TRUE(areaDestroyed);
    EXPECT_FALSE(stillConnected);
    EXPECT_EQ(Main, nullptr);
}

TEST_F(FrameTest, CommandLineFileIsOpenedAsGiven)
{
    // A name whose case matters on this system.
    const QString mixed = folder + "Survey Mixed.KPRJ";
    QFile::copy(survey, mixed);
    Main->setCommandLine({"tolvara", mixed});
    processEvents();
    EXPECT_EQ(ProjectFileName, mixed);
    EXPECT_EQ(DataForm->windowTitle(), "Data - Survey Mixed.KPRJ");
    // Opening from the command line is recorded as a script line like any other data operation,
    // with the full path in its given case. The window title and the status panel show the bare
    // file name.
    EXPECT_EQ(recorded, QStringList({"OPEN \"" + mixed + "\";"}));
    EXPECT_EQ(Main->statusPanel(1), "Survey Mixed.KPRJ");
}

TEST_F(FrameTest, OtherArgumentsAreIgnoredAndMissingFilesReported)
{
    // notes.txt does not exist, yet no box appears, while the missing gone.kpj of the next test is
    // reported. The extension decides whether an argument is taken as a data file at all.
    Main->setCommandLine({"tolvara", folder + "notes.txt"});
    processEvents();
    EXPECT_TRUE(DataFileName.isEmpty());
    EXPECT_TRUE(shownBoxes().empty());
    EXPECT_EQ(DataForm->windowTitle(), "Data - NONE");
}

TEST_F(FrameTest, MissingCommandLineFileSaysFileNotFound)
{
    Main->setCommandLine({"tolvara", folder + "gone.kpj"});
    processEvents();
    // The box is compared with entry 0 of the message table, and the entry with its wording, so a
    // failure shows which of the two has changed.
    EXPECT_EQ(errors(), QStringList({GetIntlString(0)}));
    EXPECT_EQ(GetIntlString(0), "File not found");
    EXPECT_TRUE(DataFileName.isEmpty());
    EXPECT_EQ(DataForm->windowTitle(), "Data - NONE");
}

TEST_F(FrameTest, SiblingTableOnTheCommandLineSkipsTheRecoveryOffer)
{
    // Members of an unsaved project wait in the work folder.
    const QString staging = project::StageProjectArchive(survey, ProjectWorkFolder, std::nullopt);
    // Once committed, the members in the work folder look like the remains of a session that ended
    // without saving, which is what a recovery offer would react to.
    project::CommitStagedProject(staging, ProjectWorkFolder);
    const QString sibling = folder + "sib/";
    QDir().mkpath(sibling);
    for (const QString name : {"NTRPROJ.DBF", "NTRPROJ.FPT", "NtrProj.WPJ"})
        QFile::copy(QStringLiteral(TOLVARA_FIXTURES) + "/data/opening/sibling/" + name, sibling + name);
    // After this the table is in mixed case while its FPT keeps capitals, so on a case-sensitive
    // file system the companion cannot be found by simply swapping the extension.
    QFile::rename(sibling + "NTRPROJ.DBF", sibling + "NtrProj.Dbf");
    Main->setCommandLine({"tolvara", sibling + "NtrProj.Dbf"});
    processEvents();
    // The table is opened in its own folder: DataFileName keeps the sibling path and does not
    // point into the work folder, whose members must be left alone.
    EXPECT_TRUE(SiblingProjectOpen);
    EXPECT_EQ(DataFileName, sibling + "NtrProj.Dbf");
    for (const BoxRecord &b : shownBoxes())
        EXPECT_FALSE(b.text.contains("closed without saving"));
    // The members stay for a later start.
    EXPECT_TRUE(QFileInfo::exists(UserWorkFolder + "Tolvara/NtrProj.dbf"));
}

TEST_F(FrameTest, StatusBarPanelsAndRecordButton)
{
    // Widths in pixels, in panel order from left to right.
    const int widths[] = {150, 300, 100, 90, 50};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Main->statusPanelWidget(i)->width(), widths[i]) << i;
    EXPECT_EQ(Main->statusPanelWidget(0), Main->Gauge1);
    EXPECT_EQ(Main->statusPanelWidget(3), Main->RecordButton);
    Main->SetStatusPanelText("module 3");
    EXPECT_EQ(Main->statusPanel(4), "module 3");

    EXPECT_EQ(Main->RecordButton->text(), " ");
    // Recording is started by the menu item and stopped by the button, so both must drive the same
    // state: the check mark, the editor's RecordingOn and the button's text. The text is a single
    // blank while recording is off.
    Main->RecordScriptClick();
    EXPECT_TRUE(Main->RecordScript->isChecked());
    EXPECT_TRUE(ScriptEditor->RecordingOn);
    EXPECT_EQ(Main->RecordButton->text(), "Record");
    Main->RecordButton->click();
    EXPECT_FALSE(Main->RecordScript->isChecked());
    EXPECT_EQ(Main->RecordButton->text(), " ");

    // The gauge of the other windows is this one.
    SetMainGauge(40);
    EXPECT_EQ(Main->Gauge1->value(), 40);
}

TEST_F(FrameTest, ShortMenuShowsTheActiveWindowsMenus)
{
    processEvents();
    MainIni->writeBytes("PREFERENCES", "ShortMenu", "1");
    ReadPreferences();
    // The expected names are in the order of the menu bar, since menuBar() walks its actions from
    // first to last and skips the hidden ones. The script window is the one case with two menus of
    // its own, Data and Script.
    const struct
    {
        QWidget *child;
        QStringList menus;
    } cases[] = {
        {TestGr, {"FileMenu", "EditMenu", "ChartMenu", "ToolsMenu", "WindowsMenu", "HelpMenu"}},
        {DataForm, {"FileMenu", "EditMenu", "DataMenu", "ToolsMenu", "WindowsMenu", "HelpMenu"}},
        {EditForm, {"FileMenu", "EditMenu", "StatisticsMenu", "ToolsMenu", "WindowsMenu", "HelpMenu"}},
        {ScriptEditor, {"FileMenu", "EditMenu", "DataMenu", "ScriptMenu", "ToolsMenu", "WindowsMenu", "HelpMenu"}},
    };
    for (const auto &c : cases) {
        activate(c.child);
        EXPECT_EQ(menuBar(), c.menus) << c.child->objectName().toStdString();
    }
    MainIni->writeBytes("PREFERENCES", "ShortMenu", "0");
    ReadPreferences();
    // With the short menu off, all menus are back whichever child is active. The nine are the five
    // that every case above shows plus Data, Statistics, Chart and Script.
    Main->HideMenus(true);
    EXPECT_EQ(menuBar().size(), 9);
}

TEST_F(FrameTest, RightsDecideWhatTheDataWindowOffers)
{
    processEvents();
    activate(DataForm);
    // No file: the data menu and the data commands are off.
    EXPECT_FALSE(enabled("DataMenu"));
    EXPECT_FALSE(enabled("CloseData"));
    ASSERT_TRUE(DataForm->OpenDataFile(survey));
    activate(DataForm);

    // Either right is enough for editing: ModifyData alone allows it, FullAccess alone allows it,
    // and without both it is refused.
    const struct
    {
        bool modifyData, fullAccess;
        bool editing;  // Cut, Paste, Delete, transformations, grids editable
    } cases[] = {{true, false, true}, {false, false, false}, {false, true, true}};
    for (const auto &c : cases) {
        DataAccessRights.ModifyData = c.modifyData;
        FullAccess = c.fullAccess;
        // The rights are plain globals, and assigning them notifies nobody, so the menus, buttons
        // and grid must be told to catch up.
        Main->UpdateMenusButtons();
        const std::string where = std::to_string(c.modifyData) + std::to_string(c.fullAccess);
        for (const char *name : {"EditCut", "EditPaste", "EditDelete", "TransformVariable"})
            EXPECT_EQ(enabled(name), c.editing) << name << " " << where;
        // Where editing is refused the buttons vanish, while the menu items above stay and are
        // merely disabled.
        for (const char *name : {"CutButton", "PasteButton", "EraseButton"})
            EXPECT_EQ(visible(name), c.editing) << name << " " << where << " tag " << Main->activeTag();
        // Commands that only read or close the data, and the two menus themselves, do not depend
        // on the rights.
        for (const char *name : {"EditCopy", "Find", "FindAgain", "CloseData", "DataMenu", "EditMenu"})
            EXPECT_TRUE(enabled(name)) << name << " " << where;
        EXPECT_EQ(DataForm->GridModel()->isEditable(), c.editing) << where;
        // Qt's views ask flags() before they open a cell editor, so the flag must agree with
        // isEditable(). Column 1 of the first row is the AGE cell.
        EXPECT_EQ(bool(DataForm->GridModel()->flags(DataForm->GridModel()->index(0, 1)) & Qt::ItemIsEditable),
                  c.editing);
    }
    // Replace, Select All belong to the text windows; the data window has
    // its own replace items.
    EXPECT_FALSE(visible("Replace"));
    EXPECT_FALSE(visible("SelectAll"));
    EXPECT_TRUE(visible("ReplaceText"));
    // Replace and ReplaceText change places with the active window, so just one of the two is
    // offered at a time.
    activate(EditForm);
    EXPECT_TRUE(visible("Replace"));
    EXPECT_FALSE(visible("ReplaceText"));
}

TEST_F(FrameTest, SaveButtonWaitsForAChange)
{
    processEvents();
    ASSERT_TRUE(DataForm->OpenDataFile(survey));
    activate(DataForm);
    EXPECT_TRUE(visible("SaveButton"));
    EXPECT_FALSE(enabled("SaveButton"));
    // An edit in the grid changes the data.
    QAbstractItemModel *model = DataForm->DataGrid->model();
    // Writes AGE of the first record through the model, as a cell editor does. The button has to
    // become enabled from this alone, since no menu update is called in between.
    ASSERT_TRUE(model->setData(model->index(0, 1), "40"));
    EXPECT_TRUE(enabled("SaveButton"));
    // Saving clears DataModified, which disables the button again, and leaves a .bak beside the
    // project.
    Main->SaveButtonClick();
    EXPECT_FALSE(DataModified);
    EXPECT_FALSE(enabled("SaveButton"));
    EXPECT_TRUE(QFileInfo::exists(survey + ".bak"));
    // Still open, at the same record, after the save.
    EXPECT_TRUE(TheDataSet().isOpen());
    EXPECT_EQ(TheDataSet().Table1.recno(), 1u);
}

TEST_F(FrameTest, CustomMenuHidesItemsAcrossChildChanges)
{
    processEvents();
    // 0 hides an item, while TRUE and 1 both keep it. After the refresh the hidden Find carries
    // tag -1 and the kept CloseData tag 0.
    writeFile(IniFolder + "MENU.DEF", "[CUSTOMMENU]\r\nFind=0\r\nCloseData=TRUE\r\nTileWindows=1\r\n");
    MainIni->writeBytes("PREFERENCES", "Menu", "Custom");
    ReadPreferences();
    Main->RefreshCustomMenu();
    EXPECT_EQ(Main->itemTag("Find"), -1);
    EXPECT_EQ(Main->itemTag("CloseData"), 0);
    // Each activation works out visibility anew, and that must not bring Find back. The data
    // window comes twice, so returning to an earlier child is covered too. The casts give the list
    // one element type.
    for (QWidget *child : {static_cast<QWidget *>(DataForm), static_cast<QWidget *>(EditForm),
                           static_cast<QWidget *>(ScriptEditor), static_cast<QWidget *>(DataForm)}) {
        activate(child);
        EXPECT_FALSE(visible("Find")) << child->objectName().toStdString();
        EXPECT_TRUE(visible("TileWindows"));
    }
    MainIni->writeBytes("PREFERENCES", "Menu", "Full");
    ReadPreferences();
    // Going back to the full menu needs the same two steps, reading the preferences and
    // refreshing; the refresh also sets the tag back to 0.
    Main->RefreshCustomMenu();
    EXPECT_EQ(Main->itemTag("Find"), 0);
    EXPECT_TRUE(visible("Find"));
}

TEST_F(FrameTest, GridViewSwitchesLabels)
{
    processEvents();
    ASSERT_TRUE(DataForm->OpenDataFile(survey));
    // The same cell, SEX of the first record, is read throughout: the stored 1 is shown as "Male"
    // with labels on and as "1" again with them off. The data itself does not change.
    const QModelIndex sex = DataForm->DataGrid->model()->index(0, 2);
    EXPECT_EQ(sex.data().toString(), "1");
    Main->item("Labels1")->trigger();
    EXPECT_TRUE(ShowValueLabels);
    EXPECT_EQ(sex.data().toString(), "Male");
    Main->item("Numeric1")->trigger();
    EXPECT_EQ(sex.data().toString(), "1");
}

TEST_F(FrameTest, StatisticsMenuRunsTheTtestAndDescriptives)
{
    processEvents();
    ASSERT_TRUE(DataForm->OpenDataFile(survey));
    EXPECT_TRUE(enabled("Ttests"));
    EXPECT_TRUE(enabled("DescriptiveAnalysis"));
    // The analyses take their variables from the chooser's lists, so filling these replaces a
    // selection made by hand: SEX forms the groups and AGE is the measured variable.
    TheChooser().IndepList = QStringList({"SEX"});
    TheChooser().DepList = QStringList({"AGE"});
    const int before = TheNotebook().count();
    // Answers the options dialog: it sets Design to 1, which leads to the independent samples
    // test, and returns true as OK would.
    OptionApplication.showDialog = [](OptionSet &s) {
        s.setItem("Design", 1);
        return true;
    };
    Main->item("Ttests")->trigger();
    OptionApplication.showDialog = nullptr;
    Main->item("DescriptiveAnalysis")->trigger();
    // One entry for each analysis, counted from `before` because the notebook need not be empty.
    // The assertion stops the test here if entries are missing, before the indexes below could run
    // past the end.
    ASSERT_EQ(TheNotebook().count(), before + 2);
    EXPECT_EQ(TheNotebook().item(before).title, "INDEPENDENT SAMPLES T-TEST: AGE by  SEX");
    EXPECT_EQ(TheNotebook().item(before + 1).title, "DESCRIPTIVES");
    EXPECT_TRUE(errors().isEmpty()) << errors().join(" | ").toStdString();
}

TEST_F(FrameTest, StatisticsMenuRunsTheFrequencies)
{
    processEvents();
    ASSERT_TRUE(DataForm->OpenDataFile(survey));
    EXPECT_TRUE(enabled("Frequency"));
    EXPECT_TRUE(enabled("MultFreq"));
    TheChooser().IndepList = QStringList({"SEX"});
    TheChooser().DepList = QStringList({"AGE"});
    const int before = TheNotebook().count();
    OptionApplication.showDialog = [](OptionSet &) { return true; };
    Main->item("Frequency")->trigger();
    Main->item("MultFreq")->trigger();
    OptionApplication.showDialog = nullptr;
    // Both commands write one entry for each variable, taking the independent list before the
    // dependent one: 2 commands times 2 variables gives 4 entries.
    ASSERT_EQ(TheNotebook().count(), before + 4);
    const QString titles[] = {"FREQUENCIES: SEX", "FREQUENCIES: AGE", "MULTIPLE RESPONSE FREQUENCIES: SEX",
                              "MULTIPLE RESPONSE FREQUENCIES: AGE"};
    // Only the beginning of each title is compared, so further text may follow the variable name.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(TheNotebook().item(before + i).title.startsWith(titles[i])) << qPrintable(TheNotebook().item(before + i).title);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(" | ").toStdString();
}

TEST_F(FrameTest, OpenAsReadOnlyAndThePasswordAsAnArgument)
{
    processEvents();
    // A copy of the survey whose dictionary holds a password.
    ASSERT_TRUE(DataForm->OpenDataFile(survey));
    // The rights hold the password in scrambled form. It has to be in the structure before
    // SaveNpkFile packs the project, or the copy would carry no password.
    DataAccessRights.Password = ScramblePassword("SECRET");
    SaveStructure();
    const QString locked = folder + "locked.kprj";
    ASSERT_TRUE(TheDataSet().SaveNpkFile(locked, true));

    // The password counts whatever its case, so "secret" opens "SECRET", but it must match as a
    // whole: the longer "SECRETS" and the shorter "SEC" give no full access. The third case joins
    // a right password with read-only, and there both modify rights stay refused.
    const struct
    {
        QStringList arguments;
        bool readOnly;
        bool fullAccess, modifyData, modifyStructure;
    } cases[] = {
        {{"tolvara"}, false, false, true, true},
        {{"tolvara"}, true, false, false, false},
        {{"tolvara", "secret"}, true, true, false, false},
        {{"tolvara", "SECRETS"}, false, false, true, true},
        {{"tolvara", "SEC"}, false, false, true, true},
    };
    for (const auto &c : cases) {
        Main->setCommandLine(c.arguments);
        // Replaces the file dialog. The choice goes back through the two references, and true
        // means that the user accepted.
        Main->askOpenData = [&](QString &file, bool &readOnly) {
            file = locked;
            readOnly = c.readOnly;
            return true;
        };
        Main->OpenDataClick();
        const std::string where = c.arguments.join(' ').toStdString() + (c.readOnly ? " read-only" : "");
        EXPECT_EQ(ProjectFileName, locked) << where;
        EXPECT_EQ(FullAccess, c.fullAccess) << where;
        // The read-only choice is the session's: the stored rights stay
        // as the file has them, and the password does not lift it.
        EXPECT_EQ(ReadOnlySession, c.readOnly) << where;
        EXPECT_TRUE(DataAccessRights.ModifyData) << where;
        EXPECT_EQ(hasRight(DataRight::ModifyData), c.modifyData) << where;
        EXPECT_EQ(hasRight(DataRight::ModifyStructure), c.modifyStructure) << where;
    }
    // Cancelled: nothing changes.
    Main->askOpenData = [](QString &, bool &) { return false; };
    // The hook returns false, as Cancel would, and the project opened last stays open.
    Main->OpenDataClick();
    EXPECT_EQ(ProjectFileName, locked);
}

// Child windows that only note what reaches them.
class SpyChild : public MdiChildForm
{
public:
    // The log is borrowed, not owned, so it must live longer than the window. The test declares it
    // before the spies for that reason.
    SpyChild(int tag, QStringList *log) : MdiChildForm(tag, QString("Spy %1").arg(tag)), m_log(log) {}
    // Notes the command as "tag:command", such as "4:1" for Copy reaching the script spy, and
    // returns true to report it as handled.
    bool ExecuteChildCommand(ChildCommand command) override
    {
        *m_log << QString("%1:%2").arg(Tag).arg(static_cast<int>(command));
        return true;
    }

private:
    QStringList *m_log;
};

TEST_F(FrameTest, SharedCommandsReachTheActiveChildByTag)
{
    processEvents();
    QStringList log;
    std::vector<std::unique_ptr<SpyChild>> spies;
    // The spies carry Tags 1 to 4, the same as the real chart, data, notebook and script windows,
    // so routing by Tag treats them alike. As locals they are destroyed before TearDown frees the
    // frame.
    for (int tag = 1; tag <= 4; ++tag)
        spies.push_back(std::make_unique<SpyChild>(tag, &log));
    int newData = 0, openData = 0, openNotebook = 0;
    // The three dialogs that the main window's own commands would open become counters. The two
    // open hooks also answer as if cancelled, so no other file replaces the survey.
    Main->showNewDataDialog = [&] { ++newData; };
    Main->askOpenData = [&](QString &, bool &) {
        ++openData;
        return false;
    };
    Main->askOpenNotebook = [&](const QString &) {
        ++openNotebook;
        return QString();
    };
    ASSERT_TRUE(TheDataSet().OpenDataFile(survey));

    // The routing of shared commands: "-" nowhere, "C" the child window,
    // "M" the main window's own command (by the active window's Tag).
    using C = ChildCommand;
    const struct
    {
        C command;
        const char *chart, *data, *notebook, *script;
    } table[] = {
        {C::Cut, "-", "C", "C", "C"},       {C::Copy, "-", "C", "C", "C"},
        {C::Paste, "-", "C", "C", "C"},     {C::Delete, "C", "C", "C", "C"},
        {C::SelectAll, "-", "M", "C", "C"}, {C::Find, "-", "C", "C", "C"},
        {C::FindAgain, "-", "C", "C", "C"}, {C::Replace, "-", "-", "C", "C"},
        {C::Print, "C", "C", "C", "C"},     {C::New, "C", "M", "M", "C"},
        {C::Open, "C", "M", "M", "C"},      {C::Save, "C", "M", "C", "C"},
    };
    // Runs 12 commands against 4 active windows, 48 pairs in all. The log shows whether a child
    // was reached, and the counters and the .bak file show what the main window did itself.
    for (const auto &row : table) {
        const char *cells[] = {row.chart, row.data, row.notebook, row.script};
        for (int tag = 1; tag <= 4; ++tag) {
            log.clear();
            if (!TheDataSet().isOpen()) {  // New for the data window closed it
                ASSERT_TRUE(TheDataSet().OpenDataFile(survey));
            }
            // Taken before the command is routed, so that the checks below see the change made by
            // this one pair and not what earlier pairs left behind.
            const int before = newData + openData + openNotebook;
            const bool bakBefore = QFileInfo::exists(survey + ".bak");
            activate(spies[std::size_t(tag - 1)].get());
            ASSERT_EQ(Main->activeTag(), tag);
            Main->RouteCommand(row.command);
            const QString cell = cells[tag - 1];
            const std::string where = "command " + std::to_string(int(row.command)) + " tag " + std::to_string(tag);
            // A "C" cell expects exactly one entry, from the active spy and with the right
            // command. "-" and "M" cells both expect an empty log.
            if (cell == "C") {
                EXPECT_EQ(log, QStringList({QString("%1:%2").arg(tag).arg(int(row.command))})) << where;
            } else {
                EXPECT_TRUE(log.isEmpty()) << where;
            }
            // New is limited to Tag 2 because New for the notebook, also an "M" cell, opens none
            // of the three dialogs.
            if (cell == "M" && row.command == C::New && tag == 2) {
                EXPECT_EQ(newData + openData + openNotebook, before + 1) << where;
            }
            if (cell == "M" && row.command == C::Open) {
                EXPECT_EQ(newData + openData + openNotebook, before + 1) << where;
            }
            if (cell == "M" && row.command == C::Save) {
                // No earlier pair may have left a .bak, or its presence after this save would
                // prove nothing.
                EXPECT_FALSE(bakBefore);
                EXPECT_TRUE(QFileInfo::exists(survey + ".bak")) << where;
            }
        }
    }
    // The totals catch stray calls: of the 48 pairs, Open with the data window, Open with the
    // notebook and New with the data window call one dialog each.
    EXPECT_EQ(openData, 1);
    EXPECT_EQ(openNotebook, 1);
    EXPECT_EQ(newData, 1);
    // The menu items and buttons run the same routing.
    log.clear();
    activate(spies[3].get());
    // The menu item and the toolbar button each send Copy to the active script spy, hence the same
    // entry twice.
    Main->item("EditCopy")->trigger();
    Main->item("CopyButton")->trigger();
    EXPECT_EQ(log, QStringList({"4:1", "4:1"}));
}

TEST_F(FrameTest, ASideDatabaseThatCannotOpenLeavesTheFileOpen)
{
    processEvents();
    // The survey's members and a side database that is no database.
    std::vector<ZipMember> members;
    int error = 0;
    zip_t *z = zip_open(survey.toUtf8().constData(), ZIP_RDONLY, &error);
    ASSERT_NE(z, nullptr);
    // Reads each member whole, st.size being its unpacked length, so that the archive can be built
    // again with one member more.
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        QByteArray data(qsizetype(st.size), '\0');
        zip_file_t *f = zip_fopen_index(z, zip_uint64_t(i), 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        members.emplace_back(st.name, data);
    }
    zip_close(z);
    // The text is not a database, so the side database cannot be opened, while the members copied
    // from the survey remain as they were.
    members.emplace_back("NtrProj.sup", QByteArray("not a database at all"));
    const QString damaged = folder + "foreign_sup.kprj";
    makeZip(damaged, members);

    // The open still reports success: the error box tells of the side database, and the data set
    // and project name are those of the damaged file.
    EXPECT_TRUE(DataForm->OpenDataFile(damaged));
    EXPECT_TRUE(errors().contains("error message opening sup"));
    EXPECT_TRUE(TheDataSet().isOpen());
    EXPECT_EQ(ProjectFileName, damaged);
}

TEST_F(FrameTest, AcceptanceOpenedProjectShowsValuesAndLabels)
{
    Main->setCommandLine({"tolvara", survey});
    processEvents();
    ASSERT_EQ(ProjectFileName, survey);
    Main->showNormal();
    // The same frame size as in the layout tests, so the picture taken below has known dimensions.
    Main->setGeometry(0, 0, 1029, 693);
    Main->LayoutChildren();
    Main->item("Labels1")->trigger();
    processEvents();

    QAbstractItemModel *model = DataForm->DataGrid->model();
    // The first rows by hand from the fixture: AGE 34.5 and 61.0, SEX
    // labelled Male and (missing), NAME Zoë and Bob.
    EXPECT_EQ(model->index(0, 1).data().toString(), "34.5");
    EXPECT_EQ(model->index(1, 1).data().toString(), "61.0");
    EXPECT_EQ(model->index(0, 2).data().toString(), "Male");
    EXPECT_EQ(model->index(1, 2).data().toString(), "");
    EXPECT_EQ(model->index(0, 4).data().toString(), QString::fromUtf8("Zoë"));
    // The row at the top edge of the viewport is the first one, so the grid has not been scrolled.
    EXPECT_EQ(DataForm->DataGrid->rowAt(0), 0);
    EXPECT_TRUE(DataForm->DataGrid->isVisible());

    const QImage shot = Main->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The picture is kept beside the test program for looking at by eye; no check depends on it.
    shot.save(QDir(QCoreApplication::applicationDirPath()).filePath("main_window_survey.png"));
    QSet<QRgb> colours;
    // Every seventh pixel each way is enough: a picture of 1029 by 693 gives 147 * 99 = 14553
    // samples. A blank window would yield very few colours, so more than 8 shows that something
    // was painted.
    for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 8);
    // The data window is in front and paints its cells.
    const QImage grid = DataForm->DataGrid->viewport()->grab().toImage();
    // The grid is sampled more finely because its text and lines are thin. A viewport with a plain
    // background would not get past two colours.
    QSet<QRgb> gridColours;
    for (int y = 0; y < grid.height(); y += 3)
        for (int x = 0; x < grid.width(); x += 3)
            gridColours.insert(grid.pixel(x, y));
    EXPECT_GT(gridColours.size(), 2);
}

} // namespace

namespace {

TEST_F(FrameTest, TileKeepsTheFrameSize)
{
    processEvents();
    Main->showNormal();
    Main->resize(1024, 720);
    processEvents();
    // Taken after the resize has been processed, so it is the size the frame really got.
    const QSize size = Main->size();
    // Tiled twice, because the second run starts from the result of the first and would show a
    // frame that grows a little each time.
    for (int i = 0; i < 2; ++i) {
        Main->TileWindowsClick();
        processEvents();
        EXPECT_EQ(Main->size(), size) << "tile " << i + 1;
    }
    // The children share the area without overlapping it.
    const QRect area = Main->mdiArea()->viewport()->rect();
    for (QMdiSubWindow *sub : Main->mdiArea()->subWindowList())
        EXPECT_TRUE(area.contains(sub->geometry())) << sub->windowTitle().toStdString();
}

} // namespace

namespace {

TEST_F(FrameTest, DialogsTheProgressWindowAndTheBarsTakeTheStylerColours)
{
    processEvents();
    const StylerColors colours = CurrentStylerColors();
    // If the styler's colour were also the application's default, the checks below would pass
    // without any styling.
    EXPECT_NE(colours.page, QApplication::palette().color(QPalette::Window));
    EXPECT_EQ(Main->TopToolBar->palette().color(QPalette::Window), colours.page);
    EXPECT_EQ(Main->StatusBar2->palette().color(QPalette::Window), colours.page);
    // A plain dialog created after start-up, with no colours set here, so it must have received
    // the styler's colour by the time it is shown.
    QDialog dialog(Main);
    dialog.show();
    EXPECT_EQ(dialog.palette().color(QPalette::Window), colours.page);
    ProgressDlg->show();
    EXPECT_EQ(ProgressDlg->palette().color(QPalette::Window), colours.page);
    EXPECT_EQ(ProgressDlg->ProgressBar1->palette().color(QPalette::Highlight), colours.border);
    // The progress window is one of the long-lived ones and outlasts this test's body, so it is
    // put back to hidden.
    ProgressDlg->hide();
}

TEST_F(FrameTest, AboutShowsTheBoxWithItsOkButton)
{
    processEvents();
    bool okShown = false;
    QString version;
    // About runs a modal loop, so trigger() does not return until the box is closed. The timer is
    // set beforehand and fires inside that loop.
    QTimer::singleShot(0, [&] {
        auto *about = qobject_cast<TIntro *>(QApplication::activeModalWidget());
        if (!about) {
            // Not modal: the checks below fail, and nothing is left waiting.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<TIntro *>(w))
                    box->reject();
            return;
        }
        // The button and the version are read before the click, which closes the box and lets
        // trigger() return.
        okShown = about->OKButton->isVisible();
        version = about->Label1->text();
        about->OKButton->click();
    });
    Main->item("About")->trigger();
    EXPECT_TRUE(okShown);
    EXPECT_EQ(version, "Version 2.8.1");
    EXPECT_EQ(Intro, nullptr);  // the splash screen stays freed
}

} // namespace
