// The Tools menu (add-on tools and their setup), the content-analysis
// hand-off, the report manager and "Append table to report".
#include "app/main_window.h"

#include "analysis/chooser_model.h"
#include "analysis/page_buffer.h"
#include "chartbook/chart_book.h"
#include "chartbook/chart_file.h"
#include "core/addon_tools.h"
#include "core/external_programs.h"
#include "core/file_helpers.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/settings_text.h"
#include "core/shared_flags.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "data/data_set.h"
#include "data/dm.h"
#include "notebook/addon_modules.h"
#include "notebook/run_protocol.h"
#include "platform/ini_file.h"
#include "platform/rtf/rtf_writer.h"
#include "ui/charts/test_gr.h"
#include "ui/notebook/edit_form.h"
#include "ui/script/script_editor.h"
#include "widgets/tools_setup_dlg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// Settings section that holds the program path and the index name.
const QString kLexomind = QStringLiteral("Lexomind");

// Disables the windows for the length of a run and brings back the one
// that was active.
class DisabledWindows
{
public:
    // The active child is noted before the main window is disabled, because the destructor brings
    // it back.
    explicit DisabledWindows(TMain *main) : m_main(main), m_active(main->mdiArea()->activeSubWindow())
    {
        m_main->setEnabled(false);
    }
    // Runs on every way out of the scope, exceptions included, so the main window does not stay
    // disabled after a run.
    ~DisabledWindows()
    {
        m_main->setEnabled(true);
        // The QPointer turns null when the run closed that window; then nothing is activated.
        if (m_active)
            m_main->mdiArea()->setActiveSubWindow(m_active);
    }
    // A copy's destructor would enable the main window while the run still goes on.
    DisabledWindows(const DisabledWindows &) = delete;
    DisabledWindows &operator=(const DisabledWindows &) = delete;

private:
    TMain *m_main;
    QPointer<QMdiSubWindow> m_active;
};

// QSaveFile replaces the target only on commit, so an interrupted write leaves the old file whole.
// There is no line break after the last line, so readUtf8Lines gives the same list back: A and B
// become "A\r\nB" and then A and B again.
void writeUtf8Lines(const QString &fileName, const QStringList &lines)
{
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(lines.join(QStringLiteral("\r\n")).toUtf8());
        file.commit();
    }
}

// A file that cannot be opened gives an empty list; an empty file gives a list with one empty
// line.
QStringList readUtf8Lines(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(QLatin1Char('\n'));
}

} // namespace

// The registrations come before ReadAddonSettings because they are handed the same settings that
// the list is then read from. The menu is refreshed last, from the finished list.
void TMain::LoadAddons()
{
    if (!MainIni)
        return;
    RegisterAddonFromIns(*MainIni, WindowsFolder, QStringLiteral("RIVAZIV.INS"), QStringLiteral("Tol&Calc..."),
                         QStringLiteral("RIVAZIV.EXE"), QString(), 1000100);
    RegisterAddonFromIns(*MainIni, WindowsFolder, QStringLiteral("ROVEROZO.INS"),
                         QStringLiteral("&Partial Correlation..."), QStringLiteral("ROVEROZO.EXE"), QString(), 115010);
    RegisterAddonFromIns(*MainIni, WindowsFolder, QStringLiteral("QUILLET.INS"), QStringLiteral("&QUILLET..."),
                         QStringLiteral("QUILLET.EXE"), QStringLiteral("/R"), 1140100);
    AddonList = ReadAddonSettings(*MainIni);
    UpdateAddonMenu();
}

// Item names count from 1 and the list from 0. With two tools, Addon1 and Addon2 show entries 0
// and 1, and the later items lose their text and are hidden.
void TMain::UpdateAddonMenu()
{
    for (int k = 0; k < kMaxAddons; ++k) {
        QAction *action = item(QStringLiteral("Addon") + QString::number(k + 1));
        if (!action)
            continue;
        const bool shown = k < static_cast<int>(AddonList.size());
        action->setText(shown ? AddonList[static_cast<std::size_t>(k)].AddonTitle : QString());
        action->setVisible(shown);
    }
}

// Tells the items apart by the sender's name: "Addon3" without its first five letters gives 3, so
// index 2. A name without a number gives -1, which RunAddon refuses; a direct call has no sender
// and does nothing.
void TMain::Addon1Click()
{
    const QObject *from = sender();
    if (!from)
        return;
    RunAddon(from->objectName().mid(5).toInt() - 1);
}

// Runs tool k in one of three ways: a script in the script editor, a built-in module, or an
// outside program. The last two run with the main window disabled and may bring a result window
// forward afterwards.
void TMain::RunAddon(int k)
{
    if (k < 0 || k >= static_cast<int>(AddonList.size()))
        return;
    CurrentAddon = AddonList[static_cast<std::size_t>(k)];
    // Compared with the count after the run to tell whether the tool changed the chart pages.
    const int chartPages = TheChartBook().NbGPages();
    // A stop request left from earlier must not carry over into this run.
    StopRequested = false;

    if (!CurrentAddon.Module && IsScriptTool(CurrentAddon.AddonProgram)) {
        if (!ScriptEditor)
            return;
        // The current script waits in TEMP.SCR while the tool's script runs.
        const QString temp = UserWorkFolder + QStringLiteral("TEMP.SCR");
        const QString oldName = ScriptEditor->FileName();
        const bool modified = ScriptEditor->isModified();
        writeUtf8Lines(temp, ScriptEditor->Lines());
        // The real flag is kept in `modified` and put back after the run.
        ScriptEditor->setModified(false);
        try {
            if (ScriptEditor->OpenScriptFile(CurrentAddon.AddonProgram))
                ScriptEditor->RunScript(0);
        } catch (const std::exception &) {
            // A script's errors were shown by the run.
        }
        // Reached after an exception too, since the catch block falls through. The modified flag
        // is restored last, so that setting the text or the name cannot overwrite it.
        ScriptEditor->setLines(readUtf8Lines(temp));
        ScriptEditor->bindFileName(oldName);
        ScriptEditor->setModified(modified);
        return;
    }

    {
        DisabledWindows disabled(this);
        try {
            if (CurrentAddon.Module) {
                if (!RunAnalysisModule()) {
                    // The chooser opens while the DisabledWindows scope still holds, so the main
                    // window is enabled early; the destructor enabling it again changes nothing.
                    setEnabled(true);
                    ChooseX_YClick();
                }
            } else {
                // A quoted part stays one argument: /R "a b" gives /R and a b.
                const QStringList arguments = QProcess::splitCommand(CurrentAddon.AddonParam);
                bool started = false;
                if (CurrentAddon.Wait)
                    started = RunProgramWaited(CurrentAddon.AddonProgram, arguments, QString()).end !=
                              process::RunEnd::NotStarted;
                else
                    started = ExecuteProgram(CurrentAddon.AddonProgram, arguments, QString(), 1, false);
                if (!started)
                    ShowErrorMessage(GetIntlString(742));
            }
        } catch (const std::exception &e) {
            ShowErrorMessage(QString::fromUtf8(e.what()));
        }
    }
    // While a script runs, no result window is brought forward.
    if (ScriptRunning)
        return;
    // The analysis window is also the fallback when chart pages changed but the graph pop-up is
    // switched off.
    if (TheChartBook().NbGPages() != chartPages && PopUpGraphChecked())
        ShowGraphWindow();
    else if (PopUpStatChecked())
        ShowAnalysisWindow();
}

void TMain::ToolsSetupClick()
{
    TInstallAddon dlg(AddonList, this);
    // A runToolsSetup function, when set, takes the place of the modal dialog.
    if (runToolsSetup)
        runToolsSetup(dlg);
    else
        dlg.exec();
    // However the dialog closed, the list changed already: the menu and the
    // settings follow it, so no item starts another tool than it shows.
    AddonList = dlg.model().list();
    UpdateAddonMenu();
    if (MainIni) {
        try {
            WriteAddonSettings(*MainIni, AddonList);
        } catch (const std::exception &e) {
            ShowErrorMessage(QString::fromUtf8(e.what()));
        }
    }
}

// Hands the chosen variables to an outside program, waits for it and turns its output file into a
// new page. The data table is closed for the run and reopened afterwards, even when the program
// did not start.
void TMain::ContentAnalysis1Click()
{
    if (DataFileName.isEmpty() || !MainIni)
        return;
    const QString stored = IniReadText(*MainIni, kLexomind, QStringLiteral("ExternalProgram"));
    IniWriteText(*MainIni, kLexomind, QStringLiteral("IndexName"), QString());
    QString program = FindProgram({stored, FindFileNoCase(ExeFolder + QStringLiteral("LEXOMIND.EXE"))});
    if (program.isEmpty()) {
        ShowErrorMessage(QStringLiteral("Lexomind content analysis module not found"));
        SetStatusPanel(4, QStringLiteral("LEXOMIND is a computer assisted content analysis module\r\n"
                                         "created and distributed by Kernwick."));
        program = LocateProgram({}, QStringLiteral("Locate"), QStringLiteral("LEXOMIND.EXE"));
        if (program.isEmpty())
            return;
        // Stored under the key read at the top, so the next call can find the program without
        // asking.
        IniWriteText(*MainIni, kLexomind, QStringLiteral("ExternalProgram"), program);
    }

    UpdateSelectionCounts();
    if (NbVarXY() == 0) {
        // With nothing chosen the chooser opens once; if the choice is still empty, the command
        // ends without a message.
        ChooseX_YClick();
        UpdateSelectionCounts();
        if (NbVarXY() == 0)
            return;
    }
    // The position lists read below index VarInfoList, so they have to be resolved from the
    // current choice first.
    ResolveChosenPositions();
    const ChooserModel &chooser = TheChooser();
    bool xNumeric = true, xText = true, yText = true;
    for (int f : chooser.PosListX.values()) {
        xNumeric = xNumeric && IsNumericVar(f);
        xText = xText && IsTextType(VarInfoList[f].VarType);
    }
    for (int f : chooser.PosListY.values())
        yText = yText && IsTextType(VarInfoList[f].VarType);
    // With Y variables, X must be numeric and Y text; with X alone, X must be text. So a numeric X
    // passes only beside a text Y.
    if (NbVarY() > 0) {
        if (!xNumeric) {
            ShowErrorMessage(QStringLiteral("Independent variable(s) must be numeric"));
            return;
        }
        if (!yText) {
            ShowErrorMessage(QStringLiteral("Dependent variable(s) must be alphanumeric"));
            return;
        }
    } else if (!xText) {
        ShowErrorMessage(QStringLiteral("Variable(s) must be alphanumeric"));
        return;
    }

    // The data file path is one argument: blanks or quotes in it reach the
    // program as they are.
    QStringList arguments{DataFileName};
    arguments << chooser.DepList;
    // The slash parts the two lists: dependent NOTE and independent AGE give path, NOTE, /, AGE.
    // Without dependents the path is followed by the independent names alone.
    if (!chooser.DepList.isEmpty())
        arguments << QStringLiteral("/");
    arguments << chooser.IndepList;
    const QString folder = QFileInfo(program).absolutePath();
    const QString answer = FindFileNoCase(folder + QStringLiteral("/LEXOMIND.OUT"));
    // Last run's answer goes first, so that it is not taken for the answer of this run.
    ForceDeleteFile(answer);

    process::RunOutcome outcome;
    {
        DisabledWindows disabled(this);
        // The other program opens the file itself.
        xbase::Table &table = TheDataSet().Table1;
        try {
            CloseTableIndexes(table);
            if (table.isOpen())
                table.close();
            outcome = RunProgramWaited(program, arguments, folder);
        } catch (const std::exception &e) {
            ShowErrorMessage(QString::fromUtf8(e.what()));
        }
        if (outcome.end == process::RunEnd::NotStarted)
            ShowMessageText(QStringLiteral("Unable to run ") + process::displayCommandLine(program, arguments));
        // The other program may have changed the dictionary and the labels.
        if (TheDataSet().ReOpenDataFile())
            TheDataSet().readSideFiles();
        else
            ShowErrorMessage(GetIntlString(6));
        TheDataSet().hooks.tableReset ? TheDataSet().hooks.tableReset() : void();
    }
    // The data file has been dealt with by now, so leaving here only skips the output page.
    if (!outcome.ended())
        return;
    // Looked up again, because the file was written anew and its name may differ in case.
    const QString output = FindFileNoCase(folder + QStringLiteral("/LEXOMIND.OUT"));
    if (!QFileInfo(output).isFile())
        return;
    // PageLines is shared: cleared before, so no older lines enter this page, and after, so these
    // do not enter the next one.
    PageLines.clear();
    AppendModuleOutput(output, 0, PageLines);
    // The first output line is the title; value(0) gives an empty one when there was no output.
    TempTitle = PageLines.value(0);
    AddNewPage();
    PageLines.clear();
    if (PopUpStatChecked())
        ShowAnalysisWindow();
}

// Compares the folder's whole listing, so the case of the name does not matter where file names
// are case-sensitive. The name is appended directly, so ExeFolder has to end in a separator.
void TMain::Reportmanager1Click()
{
    QString program;
    for (const QString &name : QDir(ExeFolder).entryList(QDir::Files))
        if (name.compare(QLatin1String("ReportManager.exe"), Qt::CaseInsensitive) == 0)
            program = ExeFolder + name;
    if (program.isEmpty() || !process::isRunnable(program) || !DM)
        return;
    process::startDetached(program, {DM->SupFileName}, QString());
}

// The tag of the active window decides what is appended: a chart page for 1, the notebook text for
// 3, the script for 4. With another tag, or without the data module, nothing happens.
void TMain::SaveToReportClick()
{
    if (!DM)
        return;
    switch (activeTag()) {
    case 1: {
        ChartBook &book = TheChartBook();
        const GraphPage *page = book.AGpage();
        if (!page)
            return;
        // Chart pages count from 1 and the list from 0: page 3 reads entry 2.
        const QString info = ReportPageInfo(book.ListGraph().value(book.CurrentGpage() - 1), *page);
        QByteArray chart;
        QString error;
        // The chart is built in memory first, so a failure leaves the report without a partial
        // entry.
        if (!AppendChartPage(chart, *page, &error)) {
            ShowErrorMessage(error);
            return;
        }
        DM->AppendChart(info, QString(), chart);
        break;
    }
    case 3: {
        if (!EditForm || !EditForm->Memo1)
            return;
        const QString title = EditForm->Memo1->toPlainText().section(QLatin1Char('\n'), 0, 0);
        DM->AppendRTF(title, QString(), DocumentToRtf(*EditForm->Memo1->document()).toUtf8(), 0);
        break;
    }
    case 4: {
        if (!ScriptEditor)
            return;
        // The RTF writer takes a document, so the plain script lines are put into a temporary one.
        QTextDocument document;
        document.setPlainText(ScriptEditor->Lines().join(QLatin1Char('\n')));
        DM->AppendRTF(QStringLiteral("SCRIPT"), QString(), DocumentToRtf(document).toUtf8(), 0);
        break;
    }
    default:
        break;
    }
}
