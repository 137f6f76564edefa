#include "script/script_commands.h"

#include "app/interaction.h"
#include "app/message_boxes.h"
#include "app/message_table.h"
#include "app/script_options.h"
#include "app/shared_flags.h"
#include "app/startup_state.h"
#include "data/data_form.h"
#include "data/data_set.h"
#include "notebook/edit_form.h"
#include "notebook/notebook_file.h"
#include "notebook/run_protocol.h"
#include "script/script_editor.h"
#include "script/script_interpreter.h"
#include "script/script_readers.h"

#include <QApplication>
#include <QFileInfo>

namespace {

// OPEN: a data table or a notebook, by the file's extension.
void openFile(ScriptRun &run)
{
    const QString name = TakeFirstArgument();
    const QString file = ResolveScriptFile(name, run.fileName());
    if (!QFileInfo(file).isFile()) {
        ScriptError(GetIntlString(674) + name);
        return;
    }
    const QString extension = QFileInfo(file).suffix().toUpper();
    if (extension == QLatin1String("DB") || extension == QLatin1String("DBF")) {
        if (DataForm)
            DataForm->OpenDataFile(file);
        else
            TheDataSet().OpenDataFile(file);
    } else if (extension == QLatin1String("QNB")) {
        if (EditForm) {
            if (EditForm->ClearNoteBook() != mrCancel)
                EditForm->OpenNotebook(file);
        } else {
            QString error;
            if (!ReadNotebookFile(file, TheNotebook(), &error))
                ShowErrorMessage(error);
        }
    } else if (extension == QLatin1String("CHX")) {
        ScriptError(CommandNotAvailableText(QStringLiteral("OPEN ") + QFileInfo(file).fileName()));
    } else {
        ScriptError(GetIntlString(673) + file);
    }
}

// SAVE NOTEBOOK / SCRIPT, with FILE="name".
void saveFile()
{
    const int target = MatchKeywordList(QStringLiteral("NOTEBOOK,CHART,SCRIPT"), false);
    const QString file = TakeQuotedOption(QStringLiteral("FILE"), QString());
    for (QString &line : ScriptOptions) {
        line.remove(QLatin1Char('='));
        line.remove(QLatin1Char(';'));
    }
    if (!ScriptRunsWithoutDialog() || target == 0)
        return;
    if (target == 1) {
        if (EditForm) {
            if (!file.isEmpty())
                EditForm->NoteBookFilename = ReplaceExtension(file, QStringLiteral(".QNB"));
            EditForm->Save1Click();
        } else if (!file.isEmpty()) {
            QString error;
            SaveNotebookFile(TheNotebook(), ReplaceExtension(file, QStringLiteral(".QNB")), &error);
            if (!error.isEmpty())
                ShowErrorMessage(error);
        }
    } else if (target == 2) {
        ScriptError(CommandNotAvailableText(QStringLiteral("SAVE CHART")));
    } else if (ScriptEditor) {
        if (!file.isEmpty())
            ScriptEditor->bindFileName(ReplaceExtension(file, QStringLiteral(".SCR")));
        ScriptEditor->Save1Click();
    }
}

} // namespace

QString CommandNotAvailableText(const QString &word)
{
    return QStringLiteral("This version cannot run the command ") + word;
}

void RunScriptCommand(ScriptRun &run)
{
    switch (run.commandNumber()) {
    case 0:  // OPEN
        openFile(run);
        break;
    case 43:  // QUIT
        if (ScriptRunsWithoutDialog()) {
            run.requestQuit();
            StopRequested = true;
        }
        break;
    case 44:  // STOP: the end of the run (a called script returns with CALL)
        ScriptRunning = false;
        StopRequested = true;
        break;
    case 46:  // BEEP
        if (ScriptRunsWithoutDialog() && InteractionService::instance().isInteractive())
            QApplication::beep();
        break;
    case 48:  // PAUSE
    case 60:  // GRAPH
    case 97:  // IFCOMPUTE
    case 98:  // FORECAST: its variable list is all it reads
    case 99:  // ACORR
        break;
    case 77:  // SAVE
        saveFile();
        break;
    default:
        ScriptError(CommandNotAvailableText(run.commandWord()));
        break;
    }
}
