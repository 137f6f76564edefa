/*
 * Takes the program from start to end. RunTolvara prepares the shared state, StartMainBlock builds
 * the long-lived windows in a fixed order and connects the hooks through which the models reach
 * them, RunMessageLoop handles events, and FreeLongLivedWindows empties hooks before it deletes
 * the windows in reverse order. The windows are reached through globals, while g_windows keeps the
 * matching deleters. The splash screen is the exception: it is deleted by hand when start-up is
 * done.
 */
#include "app/main_block.h"

#include "core/external_programs.h"
#include "core/mvsp_program.h"
#include "notebook/run_protocol.h"
#include "widgets/tools_setup_dlg.h"

#include <QFileDialog>

#include "core/program_lifetime.h"

#include "app/application.h"
#include "widgets/custom_message_dlg.h"
#include "data/dm.h"
#include "platform/messenger.h"
#include "widgets/edit_desc_dlg.h"
#include "widgets/flash_dlg.h"
#include "ui/notebook/font_color_dlg.h"
#include "app/intro.h"
#include "app/main_window.h"
#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/shell_services.h"
#include "core/shared_flags.h"
#include "analysis/apply_script_options.h"
#include "analysis/chooser_model.h"
#include "analysis/option_set.h"
#include "script/script_box_commands.h"
#include "script/script_commands.h"
#include "script/script_interpreter.h"
#include "ui/notebook/option_dialog.h"
#include "widgets/qt_interaction.h"
#include "ui/data/new_dlg.h"
#include "ui/data/new_file_form.h"
#include "app/preferences.h"
#include "app/script_window_hooks.h"
#include "widgets/progress_dlg.h"
#include "core/project_state.h"
#include "core/random_generator.h"
#include "core/settings_text.h"
#include "core/startup_state.h"
#include "app/termination_signals.h"
#include "ui/charts/tt.h"
#include "widgets/wait_dlg.h"
#include "app/web_update_dlg.h"
#include "app/window_styler.h"
#include "ui/charts/gr_preferences.h"
#include "ui/charts/test_gr.h"
#include "ui/data/case_desc_form.h"
#include "ui/data/data_form.h"
#include "ui/data/search_dlg.h"
#include "ui/data/security_dlg.h"
#include "ui/data/grid_io.h"
#include "ui/data/import_access_dlg.h"
#include "io/data_import_export.h"
#include "ui/notebook/choose_xy.h"
#include "ui/notebook/edit_form.h"
#include "ui/notebook/partial_correlation_window.h"
#include "notebook/glm_handlers.h"
#include "ui/notebook/progress2.h"
#include "ui/notebook/search_t_dlg.h"
#include "ui/notebook/staton_field.h"
#include "ui/script/script_editor.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QMdiArea>
#include <QTableView>
#include <QTextEdit>
#include <QTranslator>

#include <functional>
#include <vector>

QString HelpFileName;
QTranslator *InterfaceTranslator = nullptr;

namespace {

// The deleter hides the window's class, so one vector can hold windows of different types.
struct CreatedWindow
{
    std::function<void()> free;  // deletes the window and clears its global
};

// Kept in creation order and freed from the back.
std::vector<CreatedWindow> g_windows;
// Class names in creation order. The splash screen stays listed after it is gone; the next
// StartMainBlock clears the list.
QStringList g_creationLog;

// Takes the global by reference, so the stored deleter later clears that same pointer. The global
// is assigned only after the constructor has returned, so code in the constructor cannot rely on
// it. W needs a default constructor.
template <class W>
W *create(W *&global)
{
    global = new W();
    g_creationLog.push_back(QString::fromLatin1(W::staticMetaObject.className()));
    g_windows.push_back({[&global] {
        delete global;
        global = nullptr;
    }});
    return global;
}

void seedRandomGenerator()
{
    // Every random sample and random key of the program draws from this
    // generator; the bootstrap reseeds it from the user's seed.
    SeedFromClock();
}

void createLongLivedWindows()
{
    // The order is a contract: a window may use, while it is created, every
    // window created before it and none created after it.
    create(Main);
    create(ProgressDlg);
    create(GridIO);
    create(NewDlg);
    create(Intro);
    // Has to follow create(Intro) directly, since it drops whichever deleter was added last.
    g_windows.pop_back();  // the splash screen is freed at the end of start-up
    Intro->show();
    // The event loop is not running yet; repaint() draws at once instead of waiting for a paint
    // event.
    Intro->repaint();
    create(WaitDlg);
    create(CustomMessageDlg);
    create(DM);
    // Handles the events that have piled up so far, such as repaints, before the remaining windows
    // are built.
    QCoreApplication::processEvents();
    create(EditDescDlg);
    create(FlashDlg);
    create(TT);
    create(CaseDescForm);
    create(ImportAccessDlg);
    create(FontColorDlg);
    create(WebUpdateDlg);
    create(Preferences);
    create(SecurityDlg);
    create(TestGr);
    create(ScriptEditor);
    create(GrPreferences);
    create(DataForm);
    create(EditForm);
    create(SearchDlg);
    create(SearchTDlg);
    create(ChooseXY);
    // The menus follow the windows from here on.
    MenuUpdatesSuspended = false;
    create(Progress2);
}

// The requests of the models that reach the windows; filled once every
// window exists, emptied before the windows go.
// The stop window of waited outside programs; parentless, so that it stays
// usable while the main window is disabled for the run.
TProgramStopDlg *ProgramStopWindow = nullptr;

// Gives the waited outside programs a stop window and a file dialog. The runner polls stopPressed,
// while showing and hiding frame the run.
void connectProgramRuns()
{
    ProgramRunHooks.showStopWindow = [](const QString &name) {
        // An analysis run has its own Cancel; without a screen nobody
        // presses Stop (the time limit holds instead).
        if (AnalysisRunOpen() || !InteractionService::instance().isInteractive())
            return;
        // Made for the first run that needs it and then reused; disconnectShellServices deletes
        // it.
        if (!ProgramStopWindow)
            ProgramStopWindow = new TProgramStopDlg(nullptr);
        ProgramStopWindow->showFor(name);
    };
    ProgramRunHooks.hideStopWindow = [] {
        if (ProgramStopWindow)
            ProgramStopWindow->hide();
    };
    ProgramRunHooks.stopPressed = [] {
        // A press counts only while the window is up, so after hideStopWindow the answer is false.
        return ProgramStopWindow && ProgramStopWindow->isVisible() && ProgramStopWindow->stopPressed();
    };
    // An empty string means no program: it comes back without a screen and also when the dialog is
    // cancelled.
    ProgramRunHooks.locateProgram = [](const QString &caption, const QString &presetName) {
        if (!InteractionService::instance().isInteractive())
            return QString();
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, ExeFolder + presetName,
                                            QStringLiteral("All files (*)"));
    };
}

// Connects the hooks once the windows exist, since it also writes into Main, DataForm and NewDlg.
// The lambdas capture nothing and read the window globals when they run, not when they are
// installed.
void connectShellServices()
{
    Main->connectServices();
    // A peer's terminate request is a normal close, with every save
    // question; a Cancel keeps the program running.
    for (TzkAppMessenger *messenger : {Main->zkAppMessenger1, DM ? DM->zkAppMessenger1 : nullptr})
        if (messenger)
            messenger->terminateApplication = [] {
                if (Main)
                    Main->ExitProgramClick();
            };
    connectProgramRuns();
    ShellHooks.addScriptLine = [](const QString &line) {
        if (ScriptEditor)
            ScriptEditor->AddLine(line);
    };
    ShellHooks.recordingOn = [] { return ScriptEditor && ScriptEditor->RecordingOn; };
    ShellHooks.clearChooser = [] { ClearChooserModel(); };
    // The window refreshes the list when there is one; otherwise the model is refreshed alone.
    ShellHooks.refreshChooser = [] {
        if (ChooseXY)
            ChooseXY->RefreshChooserVarList();
        else
            TheChooser().RefreshChooserVarList();
    };
    ShellHooks.resetChooserSetFilter = [] {
        ResetChooserModelSetFilter();
        // List types past index 4 fall back to the first: 5 becomes 0, while 4 stays.
        if (ChooseXY && ChooseXY->ListType && ChooseXY->ListType->currentIndex() > 4)
            ChooseXY->ListType->setCurrentIndex(0);
    };

    if (DataForm)
        DataForm->openStatistics = [](int field) { ShowVariableStatistics(field); };
    InstallImportExportDialogs();
    Main->showNewDataDialog = [] {
        if (NewDlg)
            NewDlg->exec();
    };
    // The form is built anew for each use and is gone when its dialog closes.
    if (NewDlg)
        NewDlg->showNewFileForm = [] {
            TNewFileForm form(Main);
            form.exec();
        };

    // True means the options were accepted. Without a screen no dialog may open, so the answer
    // comes from AnswerDialogWithoutScreen.
    OptionApplication.showDialog = [](OptionSet &set) {
        if (!InteractionService::instance().isInteractive())
            return AnswerDialogWithoutScreen(set);
        TOptionDialog dialog(set, QApplication::activeWindow());
        return dialog.exec() == QDialog::Accepted;
    };
    OptionApplication.reloadMvspPath = ReloadMvspProgramPath;
    PartialCorrelationWindow.showWindow = [](PartialCorrelationModel &model, OptionSet &set) {
        // Without a screen the answer is the same as for a cancelled window.
        if (!InteractionService::instance().isInteractive())
            return false;
        TOpRoveRozo window(model, set, QApplication::activeWindow());
        return window.exec() == QDialog::Accepted;
    };
    OptionSetServices.openChooser = [] {
        if (ChooseXY && InteractionService::instance().isInteractive())
            ChooseXY->exec();
    };

    ScriptRunHooks.showWindows = [] {
        for (MdiChildForm *child : {static_cast<MdiChildForm *>(EditForm), static_cast<MdiChildForm *>(TestGr),
                                    static_cast<MdiChildForm *>(ScriptEditor)}) {
            if (!child)
                continue;
            // The frame around the child is shown first, because a child stays invisible while its
            // parent is hidden.
            if (QWidget *frame = child->parentWidget())
                frame->show();
            child->show();
        }
    };
    ScriptRunHooks.openNotebook = [](const QString &file) {
        // A cancel while clearing the notebook also cancels opening the file.
        if (EditForm && EditForm->ClearNoteBook() != mrCancel)
            EditForm->OpenNotebook(file);
    };
    ScriptRunHooks.saveNotebook = [](const QString &file) {
        if (!EditForm)
            return;
        // An empty name saves under the name the notebook already has.
        if (!file.isEmpty())
            EditForm->NoteBookFilename = file;
        EditForm->Save1Click();
    };
    ScriptRunHooks.printNotebook = [] {
        if (EditForm)
            EditForm->Print1Click();
    };
    ScriptRunHooks.saveScript = [](const QString &file) {
        if (!ScriptEditor)
            return;
        if (!file.isEmpty())
            ScriptEditor->bindFileName(file);
        ScriptEditor->Save1Click();
    };
    ScriptRunHooks.openChart = [](const QString &file) {
        if (!TestGr)
            return;
        TestGr->NewChartWindow();
        // When a stop is requested by the time the new chart window is ready, the file is not
        // opened.
        if (!StopRequested)
            TestGr->OpenChartFile(file);
    };
    ScriptRunHooks.saveChart = [](const QString &file) {
        if (!TestGr)
            return;
        if (!file.isEmpty())
            TestGr->Book().ChartFileName = file;
        TestGr->SaveChartFile();
    };
    ScriptRunHooks.printChart = [] {
        if (TestGr)
            TestGr->Print1Click();
    };
    ConnectScriptWindowHooks();
}

// Puts default hook sets in place of the connected ones. This has to come before the windows are
// deleted, because the old lambdas call into them. The stop window has no entry in g_windows and
// is therefore deleted here.
void disconnectShellServices()
{
    ShellHooks = ShellServices{};
    ImportExportHooks = ImportExportDialogs{};
    ProgramRunHooks = ProgramRunServices{};
    delete ProgramStopWindow;
    ProgramStopWindow = nullptr;
    OptionApplication = OptionApplicationHooks{};
    OptionSetServices = OptionSetHooks{};
    ScriptRunHooks = ScriptRunServices{};
    ScriptScreenHooks = ScriptScreenServices{};
}

} // namespace

// Needs DataForm and EditForm, so it can run only after the windows are created. The setting comes
// back through the shared IniFont and is copied before anything else is done with it.
void ApplyDataGridFont()
{
    ReadFontSetting(QStringLiteral("PREFERENCES"), QStringLiteral("DataGridFont"), DataForm->DataGrid->font());
    const QFont cell = *IniFont;
    QFont title = cell;
    title.setBold(true);
    DataForm->DataGrid->setFont(cell);
    DataForm->DataGrid->horizontalHeader()->setFont(title);
    DataForm->DataGrid2->setFont(cell);
    DataForm->DataGrid2->horizontalHeader()->setFont(DataForm->DataGrid->horizontalHeader()->font());
    // The notebook takes over only family and size; its other font attributes, such as weight,
    // stay.
    QFont memo = EditForm->Memo1->font();
    memo.setFamily(cell.family());
    memo.setPointSize(cell.pointSize());
    EditForm->Memo1->setFont(memo);
}

// Builds the whole running program up to the first show of the main window. The lists, the end
// request and the exit code are reset first, so that a second start in the same process does not
// inherit them.
void StartMainBlock()
{
    g_creationLog.clear();
    ClearSharedLists();
    ClearProgramEndRequest();
    SetProgramExitCode(0);
    InstallQtInteraction();
    RegisterScriptCommands();

    // Errors that escape an event handler are shown like every other error.
    TolvaraApplication::setErrorReporter([](const QString &text) { ShowErrorMessage(text); });

    // The translator holds no language yet; the main window chooses it.
    InterfaceTranslator = new QTranslator(qApp);
    QCoreApplication::installTranslator(InterfaceTranslator);

    QCoreApplication::setApplicationName(QStringLiteral("Tolvara"));
    HelpFileName = QStringLiteral("TOLVARAW.CHM");

    createLongLivedWindows();
    connectShellServices();

    // The preferences are applied through windows, so both objects have to exist by now.
    Preferences->SetPreferences();
    GrPreferences->SetPreferences();
    InstallWindowStyler();
    seedRandomGenerator();
    ApplyDataGridFont();

    // No deleter is registered for the splash screen, so its global is cleared by hand;
    // FreeLongLivedWindows then deletes a null pointer, which does nothing.
    delete Intro;
    Intro = nullptr;

    // The first show lays the children out (the main window's first
    // activation).
    Main->show();
}

// An end requested during start-up skips the loop, because a quit before exec() has no effect and
// the loop would go on running.
int RunMessageLoop()
{
    if (ProgramEndRequested()) {
        ClearProgramEndRequest();
        return ProgramExitCode();
    }
    const int code = QApplication::exec();
    ClearProgramEndRequest();
    // A non-zero code from the loop wins; otherwise the stored one counts: 0 from the loop and 2
    // stored give 2.
    return code != 0 ? code : ProgramExitCode();
}

// Undoes StartMainBlock, and also copes with a start that stopped halfway, since it frees just
// what was registered.
void FreeLongLivedWindows()
{
    disconnectShellServices();
    RemoveWindowStyler();
    // Going from the back lets a window still use, in its destructor, the windows created before
    // it.
    while (!g_windows.empty()) {
        g_windows.back().free();
        g_windows.pop_back();
    }
    delete Intro;
    Intro = nullptr;
    if (InterfaceTranslator) {
        // Taken out of the application before it is deleted, so that no lookup reaches a dead
        // translator.
        QCoreApplication::removeTranslator(InterfaceTranslator);
        delete InterfaceTranslator;
        InterfaceTranslator = nullptr;
    }
}

const QStringList &StartupCreationLog()
{
    return g_creationLog;
}

// The start-up state frames everything else: it is set up before the first window exists and
// finalised after the last one is gone.
int RunTolvara(const QString &programFolder, const QString &windowsFolder)
{
    InstallTerminationSignalHandlers();
    InstallQtInteraction();
    InitialiseStartupState(programFolder, windowsFolder);
    StartMainBlock();
    const int code = RunMessageLoop();
    // A second copy ends at once, and says so to whoever started it.
    const int result = SecondInstance ? 3 : code;
    FreeLongLivedWindows();
    FinaliseStartupState();
    return result;
}
