// The end of the program. Every way out (File > Exit, closing the main
// window, the script command QUIT, the end of a batch script) goes through
// ExitProgramClick; a termination signal through TerminateFromSignal.
#include "app/main_window.h"

#include "app/main_block.h"

#include "analysis/case_matrix.h"
#include "chartbook/chart_book.h"
#include "core/file_history.h"
#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/preference_values.h"
#include "core/program_lifetime.h"
#include "core/project_state.h"
#include "core/settings_text.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "data/data_set.h"
#include "data/variable_info.h"
#include "data/variable_sets.h"
#include "notebook/notebook_file.h"
#include "notebook/notebook_model.h"
#include "platform/ini_file.h"
#include "ui/charts/test_gr.h"
#include "ui/data/data_form.h"
#include "ui/notebook/edit_form.h"
#include "ui/script/script_editor.h"
#include "widgets/window_placement.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextEdit>

#include <cstdio>

namespace {

const QString kChartFilesHistory = QStringLiteral("CHART FILES");

// Where a termination signal leaves the notebook and the script that were
// not saved, for the next start to offer back.
QString unsavedFolder()
{
    return UserWorkFolder.isEmpty() ? QString() : UserWorkFolder + QStringLiteral("Unsaved/");
}
const QString kUnsavedNotebook = QStringLiteral("Notebook.QNB");
const QString kUnsavedScript = QStringLiteral("Script.SCR");

bool notebookModified()
{
    return EditForm && (EditForm->Memo1->document()->isModified() || EditForm->Notebook().ModifiedBN);
}

} // namespace

void ClearSharedLists()
{
    VarInfoList.clear();
    CurVarInfo = nullptr;
    VarSetList.clear();
    CaseData.reset();
    VarSummary.reset();
    ScriptOptions.clear();
    AnalysisVarNames.clear();
}

// ---- Steps ------------------------------------------------------------------------------------

namespace {

// The four histories (keys 1 to 10, the empty ones too) and the interface
// language. Throws IniError.
void saveHistoriesAndLanguage()
{
    if (!MainIni)
        return;
    IniFile::Batch batch(*MainIni);
    for (const QString &section : {kDataFilesHistory, kNotebookFilesHistory, kScriptFilesHistory, kChartFilesHistory})
        SaveMruList(section, FileHistoryEntries(section));
    const int language = MainIni->readInteger(QStringLiteral("OPTIONS"), QStringLiteral("Language"), 9);
    MainIni->writeInteger(QStringLiteral("OPTIONS"), QStringLiteral("Language"), language);
    batch.commit();
}

} // namespace

void TMain::writeHistoriesAndLanguage(bool &errorShown)
{
    try {
        saveHistoriesAndLanguage();
    } catch (const std::exception &e) {
        // Reported once; it does not keep the user from leaving.
        errorShown = true;
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

bool TMain::askChartBookQuestion()
{
    ChartBook &book = TestGr ? TestGr->Book() : TheChartBook();
    if (!book.Modified)
        return true;
    const QString text = book.ChartFileName.isEmpty() ? GetIntlString(717)
                                                      : GetIntlString(698).replace(QStringLiteral("%s"),
                                                                                   book.ChartFileName);
    const int answer = AskMessage(text, 3, mrNo);
    if (answer == mrCancel)
        return false;
    if (answer != mrYes)
        return true;
    if (TestGr)
        TestGr->ExecuteChildCommand(ChildCommand::Save);
    if (book.Modified) {
        // Not saved: the book stays, and so does the program.
        ShowErrorMessage(QStringLiteral("The chart book was not saved."));
        return false;
    }
    return true;
}

bool TMain::askShutdownQuestions()
{
    // The data file first: only the question here, and a Yes saves at once;
    // it closes after the last question.
    if (DataForm)
        DataForm->PostPendingEdit();
    if (!SiblingProjectOpen && !DataFileName.isEmpty() && DataModified) {
        const int answer = AskMessage(QStringLiteral("Data file changed!  Do you want to save?"), 3, mrNo);
        if (answer == mrCancel)
            return false;
        if (answer == mrYes && !TheDataSet().SaveNpkFile(ProjectFileName, true))
            return false;
        m_dropDataChanges = answer == mrNo;
    }
    if (EditForm) {
        bool canClose = true;
        EditForm->CloseNoteBook(canClose);
        if (!canClose)
            return false;
    }
    if (ScriptEditor && !ScriptEditor->FormCloseQuery())
        return false;
    return closeChartBook ? closeChartBook() : askChartBookQuestion();
}

void TMain::finishShutdown(bool errorShown)
{
    m_shutdownDone = true;
    if (EditForm)
        EditForm->Notebook().reset();
    if (TestGr)
        TestGr->Book().DeleteAllCharts();
    ClearSharedLists();
    // A batch run keeps the code its script earned; otherwise an error
    // shown while leaving makes it 1.
    if (ProgramExitCode() == 0 && errorShown)
        SetProgramExitCode(1);
    RequestProgramEnd();
}

// ---- Exit --------------------------------------------------------------------------------------

bool TMain::ExitProgramClick()
{
    if (m_shutdownDone)
        return true;
    if (TerminationSignalReceived()) {
        TerminateFromSignal();
        return true;
    }
    if (m_shuttingDown)
        return false;
    m_shuttingDown = true;
    m_dropDataChanges = false;
    InteractionService &boxes = InteractionService::instance();
    const std::size_t errorsBefore = boxes.errorCount();
    // Unattended, each save question answers No, so the program always ends.
    ScopedSafeAnswer unattended(mrNo);

    bool settingsError = false;
    writeHistoriesAndLanguage(settingsError);
    MenuUpdatesSuspended = true;
    StopRequested = false;
    if (!askShutdownQuestions()) {
        // Nothing was closed; what was saved stays saved.
        StopRequested = false;
        MenuUpdatesSuspended = false;
        m_shuttingDown = false;
        UpdateMenusButtons();
        return false;
    }

    // The changes the user chose not to keep go without a second question;
    // the sibling product's table only learns whether it changed.
    if (m_dropDataChanges)
        DataModified = false;
    TheDataSet().CloseDataFile();
    if (PreferenceChecked(QStringLiteral("SaveDesktop"))) {
        const std::pair<const char *, QWidget *> children[] = {
            {"Notebook", EditForm}, {"Data", DataForm}, {"Graph", TestGr}, {"Script", ScriptEditor}};
        for (const auto &[key, child] : children) {
            if (!child)
                continue;
            try {
                SaveWindowPlacement(QLatin1String(key), child);
            } catch (const std::exception &e) {
                if (!settingsError)
                    ShowErrorMessage(QString::fromUtf8(e.what()));
                settingsError = true;
            }
        }
    }
    finishShutdown(boxes.errorCount() != errorsBefore);
    m_shuttingDown = false;
    return true;
}

void TMain::closeEvent(QCloseEvent *event)
{
    if (ExitProgramClick())
        event->accept();
    else
        event->ignore();
}

// ---- Termination signal -----------------------------------------------------------------------------

void TMain::keepUnsavedTexts()
{
    const QString folder = unsavedFolder();
    if (folder.isEmpty())
        return;
    const bool notebook = notebookModified() && EditForm->Notebook().count() > 1;
    const bool script = ScriptEditor && ScriptEditor->isModified() && ScriptEditor->hasText();
    if (!notebook && !script)
        return;
    QDir().mkpath(folder);
    if (notebook) {
        EditForm->SavePage();
        QString error;
        if (!SaveNotebookFile(EditForm->Notebook(), folder + kUnsavedNotebook, &error))
            std::fprintf(stderr, "Tolvara: %s\n", error.toLocal8Bit().constData());
    }
    if (script) {
        QFile file(folder + kUnsavedScript);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(ScriptEditor->Lines().join(QStringLiteral("\r\n")).toUtf8());
    }
}

void TMain::TerminateFromSignal()
{
    if (m_shutdownDone)
        return;
    m_shutdownDone = true;
    // A running script stops after its statement.
    if (ScriptRunning)
        StopRequested = true;
    // No box may wait for a user now: what cannot be written is said on
    // standard error.
    try {
        saveHistoriesAndLanguage();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Tolvara: %s\n", e.what());
    }
    keepUnsavedTexts();
    // Unsaved data stay in the work copy, which the next start offers to
    // recover; a file without changes is closed, so nothing is offered.
    if (!ScriptRunning && !DataModified && !SiblingProjectOpen && !DataFileName.isEmpty()) {
        ScopedSafeAnswer unattended(mrNo);
        TheDataSet().CloseDataFile();
    }
    RequestProgramEnd();
}

void TMain::offerUnsavedTexts()
{
    const QString folder = unsavedFolder();
    if (folder.isEmpty() || !InteractionService::instance().isInteractive())
        return;  // a batch run leaves them for the next start with a screen
    const QString notebook = folder + kUnsavedNotebook;
    if (EditForm && QFileInfo::exists(notebook)) {
        if (ConfirmBox(QStringLiteral("Tolvara was closed without saving the notebook!\r\n"
                                      "Do you want to recover it?"))) {
            QString error;
            if (ReadNotebookFile(notebook, EditForm->Notebook(), &error)) {
                EditForm->Open(QString());
                EditForm->Notebook().ModifiedBN = true;
                EditForm->ShowPage();
            } else {
                ShowErrorMessage(error);
            }
        }
        QFile::remove(notebook);
    }
    const QString script = folder + kUnsavedScript;
    if (ScriptEditor && QFileInfo::exists(script)) {
        if (ConfirmBox(QStringLiteral("Tolvara was closed without saving the script!\r\n"
                                      "Do you want to recover it?"))) {
            QFile file(script);
            if (file.open(QIODevice::ReadOnly)) {
                ScriptEditor->New1Click();
                ScriptEditor->setLines(QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n")));
                ScriptEditor->setModified(true);
            }
        }
        QFile::remove(script);
    }
    QDir().rmdir(folder);
}
