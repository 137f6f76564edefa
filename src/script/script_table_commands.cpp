/*
 * Runs script commands that move through, weight, import, append, export, match and type in data,
 * handing the real work to the data layer. A command takes its arguments out of the shared
 * statement lines in ScriptOptions, and where it needs an open file or an access right it checks
 * them before it changes a table. Failures end the run, either through ScriptError or by setting
 * StopRequested and hiding the script background. Commands that move or add cases finish by having
 * the editor show the current case.
 */
#include "script/script_table_commands.h"

#include "analysis/chooser_model.h"
#include "core/file_helpers.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/script_options.h"
#include "core/shared_flags.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "data/append_data.h"
#include "data/case_editing.h"
#include "data/data_operation.h"
#include "data/data_set.h"
#include "io/data_import_export.h"
#include "io/delimited_import.h"
#include "script/script_commands.h"
#include "script/script_interpreter.h"
#include "script/script_readers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

// Both lists belong to the MATCH statement running. MatchCommand empties them before it reads
// anything, so keys and names of an earlier statement cannot carry over.
QStringList ScriptParams;
QStringList MatchKeepList;

namespace {

// Turns a refused right into a script error, so a caller only has to return when this gives false.
bool allowedByRights(DataRight right)
{
    const QString refusal = AccessRightRefusal(right);
    if (refusal.isEmpty())
        return true;
    ScriptError(refusal);
    return false;
}

// A file a script names for reading: as given, in the data folder, the
// script folder or beside the running script. Empty (and message 674) when
// none holds it.
QString locateFile(const QString &name)
{
    // There may be no current run; the lookup then gets an empty script name instead of a path.
    const ScriptRun *run = CurrentScriptRun();
    const QString file = ResolveScriptFile(name, run ? run->fileName() : QString());
    // The name is tested as well as the path, because an empty name could still resolve to
    // something. isFile() also turns down a folder of that name.
    if (name.isEmpty() || !QFileInfo(file).isFile()) {
        ScriptError(GetIntlString(674) + name);
        return {};
    }
    return file;
}

// Commands call this last, once the table stands on its final record. The hook may be unset, as it
// is when no editor listens, and then nothing happens.
void showCurrentCase()
{
    DataSet &data = TheDataSet();
    // Record number 0 stands for "no current case": the table is empty or has moved past its last
    // record, where recno() would not name a real case.
    if (data.hooks.showCase && data.isOpen())
        data.hooks.showCase(data.Table1.recordCount() > 0 && !data.Table1.eof() ? data.Table1.recno() : 0, -1);
}

// Deletes a table set named base (without extension) in the private folder.
void deleteTableSet(const QString &folder, const QString &base)
{
    const QDir dir(folder);
    DeleteDataFileSet(dir.filePath(base + QStringLiteral(".DBF")));
    // The sweep compares base names without regard to case, so for TEMP it takes temp.dbf as well
    // as TEMP.DAT. The text file for a DATA block must therefore be written after this call, not
    // before.
    for (const QString &entry : dir.entryList(QDir::Files)) {
        const QFileInfo info(entry);
        if (info.completeBaseName().compare(base, Qt::CaseInsensitive) == 0)
            QFile::remove(dir.filePath(entry));
    }
}

} // namespace

QString ScriptRunPrivateFolder()
{
    // The path is kept for the whole program run, so later calls return the same folder. It is
    // tested again each time: if the folder was removed meanwhile, a new one is made.
    static QString folder;
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    if (TempFolder.isEmpty() || !QDir().mkpath(TempFolder))
        return {};
    // mkdtemp writes the chosen name over the six X characters in this buffer, so the buffer must
    // be a modifiable byte array and is read back afterwards.
    QByteArray pattern = QDir(TempFolder).filePath(QStringLiteral("script-XXXXXX")).toLocal8Bit();
    if (!mkdtemp(pattern.data()))
        return {};
    folder = QString::fromLocal8Bit(pattern);
    return folder;
}

void RecordCommand()
{
    // The result is the keyword's place in the list counted from 1, so NEXT gives 3 and NEW falls
    // to the default branch. Reordering the list means renumbering the cases.
    const int move = MatchKeywordList(QStringLiteral("FIRST,LAST,NEXT,PRIOR,NEW"), false);
    if (move == 0)
        return;
    if (!RequireOpenDataFile())
        return;
    DataSet &data = TheDataSet();
    xbase::Table &table = data.Table1;
    try {
        switch (move) {
        case 1: table.first(); break;
        case 2: table.last(); break;
        case 3:
            table.next();
            // NEXT on the last case stays there instead of leaving the table past its end. With 10
            // cases, a NEXT on case 10 ends on case 10 again. An empty table has no last case to
            // return to.
            if (table.eof() && table.recordCount() > 0)
                table.last();
            break;
        case 4:
            table.prior();
            if (table.bof() && table.recordCount() > 0)
                table.first();
            break;
        default:
            // Only NEW adds a record, so only NEW needs the right; the moves work without it.
            if (!allowedByRights(DataRight::CreateRecord))
                return;
            data.AppendCase();
            break;
        }
    } catch (const std::exception &e) {
        ScriptError(QString::fromUtf8(e.what()));
        return;
    }
    showCurrentCase();
}

void WeightCommand()
{
    for (QString &line : ScriptOptions) {
        const qsizetype semicolon = line.indexOf(QLatin1Char(';'));
        if (semicolon >= 0)
            line.remove(semicolon, 1);
    }
    ChooserModel &chooser = TheChooser();
    // A statement that names no existing variable turns weighting off: the name is emptied and the
    // index becomes -1.
    const int index = TakeExistingVariable();
    if (index < 0) {
        chooser.WeightVarName.clear();
        WeightVarIndex = -1;
        return;
    }
    chooser.WeightVarName = TheDataSet().FieldListBox.value(index);
    // The list box may hold no text for this index; the table's own field name then serves.
    if (chooser.WeightVarName.isEmpty())
        chooser.WeightVarName = QString::fromStdString(TheDataSet().Table1.field(index).name);
    UpdateSelectionCounts();
}

void ImportCommand()
{
    const QString name = TakeFirstArgument().trimmed();
    const QString file = locateFile(name);
    if (file.isEmpty())
        return;
    // The same command as the data editor's: a new project beside the file,
    // packed and opened. The converters and boxes have shown why it failed.
    if (!ImportDataFile(file)) {
        StopRequested = true;
        HideScriptBackground();
    }
}

void AppendFromCommand()
{
    const QString name = TakeFirstArgument().trimmed();
    const QString file = locateFile(name);
    // The file is looked up first, then the open file and the right are checked. Each check
    // reports its own reason, and the short-circuit keeps a second message from following the
    // first.
    if (file.isEmpty() || !RequireOpenDataFile() || !allowedByRights(DataRight::CreateRecord))
        return;
    const AppendCasesResult result = AppendCasesFromFile(file);
    if (!result.error.isEmpty()) {
        ScriptError(result.error);
        return;
    }
    // A warning does not stop the run: the cases were appended and the script goes on.
    if (!result.warning.isEmpty())
        ShowInfoMessage(result.warning);
    showCurrentCase();
}

void ExportCommand()
{
    // The name is taken as written and not searched for, since the target of an export need not
    // exist yet.
    const QString file = TakeFirstArgument().trimmed();
    if (!RequireOpenDataFile() || !allowedByRights(DataRight::ExportData))
        return;
    if (file.isEmpty()) {
        ScriptError(GetIntlString(674) + file);
        return;
    }
    if (!ExportDataFile(file)) {
        StopRequested = true;
        HideScriptBackground();
    }
}

void MatchCommand()
{
    ScriptParams.clear();
    MatchKeepList.clear();
    // FILE and KEY are taken while their "=" signs are still in the text; the loop below strips
    // those signs from what remains.
    const QString name = TakeQuotedOption(QStringLiteral("FILE"), QString());
    const QString keys = TakeQuotedOption(QStringLiteral("KEY"), QString());
    if (StopRequested)
        return;
    // Keys are upper-cased and split at blanks, repeated blanks counting as one: "id  wave" gives
    // ID and WAVE.
    ScriptParams = keys.toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &line : ScriptOptions) {
        line.remove(QLatin1Char('='));
        line.remove(QLatin1Char(';'));
    }
    if (!RequireOpenDataFile() || !allowedByRights(DataRight::CreateVar))
        return;
    if (HasScriptKeyword(QStringLiteral("KEEP"), false)) {
        // Names are read until none is left. A bad name sets StopRequested, which must be tested
        // before the empty name that otherwise means the end of the list.
        for (;;) {
            const QString keep = TakeNewVariableName();
            if (StopRequested)
                return;
            if (keep.isEmpty())
                break;
            MatchKeepList << keep;
        }
    }
    const QString file = locateFile(name);
    if (file.isEmpty())
        return;
    AppendSource source;
    QString error = source.open(file);
    // Without /KEEP every field the open file lacks is added.
    QStringList toAdd;
    if (error.isEmpty()) {
        const QStringList lacking = VariablesToAdd(source.table);
        if (MatchKeepList.isEmpty()) {
            toAdd = lacking;
        } else {
            for (const QString &keep : std::as_const(MatchKeepList)) {
                // A kept name must be among the variables the open file lacks. The whole list is
                // worked out before anything is added, so an unknown last name leaves the file
                // unchanged.
                const qsizetype i = lacking.indexOf(keep.toUpper());
                if (i < 0) {
                    error = GetIntlString(659) + keep;
                    break;
                }
                // A name given twice after KEEP is added once.
                if (!toAdd.contains(lacking[i]))
                    toAdd << lacking[i];
            }
        }
    }
    // The refusal check runs before MatchVariables, while the open file is still untouched. It is
    // skipped when an error is already known, so the first reason is the one shown.
    if (error.isEmpty())
        error = MatchRefusal(source, ScriptParams, toAdd);
    if (!error.isEmpty()) {
        ScriptError(error);
        return;
    }
    const MatchResult result = MatchVariables(source, ScriptParams, toAdd);
    if (!result.error.isEmpty()) {
        ScriptError(result.error);
        return;
    }
    if (!result.warning.isEmpty())
        ShowInfoMessage(result.warning);
    showCurrentCase();
}

void DataCommand()
{
    RemoveScriptKeyword(QStringLiteral("ENDDATA"));
    for (QString &line : ScriptOptions) {
        const qsizetype semicolon = line.indexOf(QLatin1Char(';'));
        if (semicolon >= 0)
            line.remove(semicolon, 1);
    }
    // What remains is the data alone: the statement's own line goes from the front and the line
    // where ENDDATA stood from the back. DATA, "X Y", "1 2", ENDDATA leaves "X Y" and "1 2".
    QStringList lines = ScriptOptions;
    ScriptOptions.clear();
    if (!lines.isEmpty())
        lines.removeFirst();
    if (!lines.isEmpty())
        lines.removeLast();
    // Blank lines before ENDDATA would otherwise reach the importer as extra rows.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    // The open file first, with its save question: a Cancel stops the run
    // before anything is written.
    DataSet &data = TheDataSet();
    if (data.isOpen() && !data.CloseDataFile()) {
        StopRequested = true;
        HideScriptBackground();
        return;
    }
    const QString folder = ScriptRunPrivateFolder();
    if (folder.isEmpty()) {
        ScriptError(QStringLiteral("Cannot make a private folder under ") + TempFolder);
        return;
    }
    const QString source = QDir(folder).filePath(QStringLiteral("TEMP.DAT"));
    // Results of an earlier DATA block in this run are cleared first, because each block uses the
    // same TEMP names in the same folder.
    QFile::remove(source);
    deleteTableSet(folder, QStringLiteral("TEMP"));
    QFile out(source);
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        ScriptError(QStringLiteral("Cannot write ") + source + QStringLiteral(": ") + out.errorString());
        return;
    }
    // The file is closed so that its buffered bytes are on disk before the importer opens it by
    // name.
    out.close();
    const QString target = QDir(folder).filePath(QStringLiteral("TEMP"));
    // The table is opened only when the import succeeded. Either failure ends the run with the
    // previous file already closed.
    if (!ImportDelimitedTextFile(source, target) || !data.OpenDataFile(target + QStringLiteral(".dbf"))) {
        StopRequested = true;
        HideScriptBackground();
    }
}
