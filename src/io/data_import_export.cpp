/*
 * Runs the import and export commands for data files. An import converts the source into a table
 * named NtrProj in TempFolder, packs that into a project and opens it; an export picks a writer by
 * the target's kind, and project kinds go through the same folder in the other direction. The
 * dialogs are optional hooks: without them the proposed project name, the first table or the first
 * sheet is taken. Both commands change program-wide state, such as the text mode, the temporary
 * folder and the recording hook, so the order of their steps matters.
 */
#include "io/data_import_export.h"

#include "core/file_history.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/project_state.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "data/case_editing.h"
#include "data/data_set.h"
#include "data/dm.h"
#include "data/packed_project.h"
#include "io/access_reader.h"
#include "io/data_dll.h"
#include "io/delimited_import.h"
#include "io/import_export_commands.h"
#include "io/import_progress.h"
#include "io/sheet_export.h"
#include "io/spreadsheet_export.h"
#include "io/stata_import.h"
#include "io/text_export.h"
#include "io/triple_s_reader.h"
#include "io/triple_s_writer.h"
#include "io/workbook_reader.h"
#include "io/xml_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

ImportExportDialogs ImportExportHooks;

namespace {

// The open data file is opened by the import, which records its own line.
class NoRecording
{
public:
    // The hook is saved before the body replaces it, and the destructor puts it back on any way
    // out of the scope.
    NoRecording() : m_saved(ShellHooks.recordingOn) { ShellHooks.recordingOn = [] { return false; }; }
    ~NoRecording() { ShellHooks.recordingOn = m_saved; }

private:
    std::function<bool()> m_saved;
};

// Stands in for the spreadsheet form: writes all of the workbook's first sheet as tab-separated
// text. Reasons are shown here, so the caller only needs the result.
bool wholeFirstSheet(const QString &workbook, const QString &tabFile)
{
    WorkbookData book;
    QString reason;
    if (!ReadWorkbookFile(workbook, book, reason)) {
        ShowImportError(workbook, reason);
        return false;
    }
    if (book.sheets.empty()) {
        ShowImportError(workbook, QStringLiteral("it holds no worksheet"));
        return false;
    }
    const SheetData &sheet = book.sheets.front().cells;
    if (!WriteSheetTabFile(sheet, WholeSheetRange(sheet), tabFile, &reason)) {
        ShowImportError(workbook, reason);
        return false;
    }
    return true;
}

// Stands in for the Access dialog. Columns of unrecognized type are shown one by one even when the
// import succeeds.
bool firstAccessTable(const QString &database, const QString &targetBase)
{
    AccessDatabase db;
    QString reason;
    if (!db.open(database, reason)) {
        ShowImportError(database, reason);
        return false;
    }
    if (db.tableNames().isEmpty()) {
        ShowImportError(database, QStringLiteral("it holds no table"));
        return false;
    }
    // Opens the database a second time by its name; db here serves to find the first table.
    const AccessImportResult r = ImportAccessTable(database, db.tableNames().constFirst(), targetBase);
    for (const QString &message : r.skipped)
        ShowMessageText(message);
    if (!r.ok && !r.stopped)
        ShowImportError(database, r.error);
    return r.ok;
}

// Returns whether target + ".dbf" was made. The SPSS entry takes the name with its extension, the
// others without it.
bool convert(ImportKind kind, const QString &file, const QString &target)
{
    switch (kind) {
    case ImportKind::TripleS:
        return ReadTripleSFile(file, target);
    case ImportKind::DelimitedText:
        return ImportDelimitedTextFile(file, target);
    case ImportKind::Spss:
        return DataDllImportSpssFile(file, target + QStringLiteral(".dbf")) == 1;
    case ImportKind::Stata:
        return ConvertStataToDataFile(file, target);
    case ImportKind::Access:
        return ImportExportHooks.runAccessDialog ? ImportExportHooks.runAccessDialog(file, target)
                                                 : firstAccessTable(file, target);
    case ImportKind::Workbook: {
        // The sheet goes through the delimited import as a tab-separated
        // file, which is deleted whatever happens.
        const QString tab = target + QStringLiteral(".TAB");
        const bool chosen = ImportExportHooks.runSpreadsheetForm ? ImportExportHooks.runSpreadsheetForm(file, tab)
                                                                 : wholeFirstSheet(file, tab);
        // A cancelled form skips the import, but the removal below still runs, since the form may
        // have begun the file.
        const bool ok = chosen && ImportDelimitedTextFile(tab, target);
        QFile::remove(tab);
        return ok;
    }
    case ImportKind::NotSupported:
    case ImportKind::Unknown:
        break;
    }
    return false;
}

// A missing source counts as success, because side files are optional. An existing target is
// removed first: QFile::copy does not overwrite.
bool copyIfThere(const QString &from, const QString &to, QString *error)
{
    if (!QFileInfo::exists(from))
        return true;
    QFile::remove(to);
    if (QFile::copy(from, to))
        return true;
    *error = QStringLiteral("Cannot copy ") + from + QStringLiteral(" to ") + to;
    return false;
}

// A side file of the open table: its name with another extension, in any
// letter case.
QString sideFile(const QString &table, const QString &extension)
{
    const QFileInfo info(table);
    const QDir dir = info.dir();
    const QString base = info.completeBaseName();
    // Tries ".str", then ".STR"; this matters where file names are case-sensitive. With neither
    // there, the lower-case name is returned and copyIfThere passes over it.
    for (const QString &candidate : {base + extension.toLower(), base + extension.toUpper()})
        if (dir.exists(candidate))
            return dir.filePath(candidate);
    return dir.filePath(base + extension.toLower());
}

const QStringList kSideExtensions = {QStringLiteral(".str"), QStringLiteral(".vlb"), QStringLiteral(".set"),
                                     QStringLiteral(".opt"), QStringLiteral(".wpj"), QStringLiteral(".qry")};

// The table of the cases in force with its side files, as `base` + ".dbf"
// and the same extensions.
bool copyTableSet(const QString &base, bool withSideDatabase, QString *error)
{
    DataSet &data = TheDataSet();
    try {
        data.Table1.copyTo((base + QStringLiteral(".dbf")).toStdString());
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    // Puts the open table back on its first record after the copy.
    data.Table1.first();
    for (const QString &extension : kSideExtensions)
        if (!copyIfThere(sideFile(DataFileName, extension), base + extension, error))
            return false;
    if (withSideDatabase && DM && !DM->SupFileName.isEmpty()) {
        // Closed while it is copied, so the copy holds every page written.
        DM->CloseSUP();
        const bool ok = copyIfThere(DM->SupFileName, base + QStringLiteral(".sup"), error);
        // A failure to open it again is shown but does not spoil the export: the copy's own result
        // decides.
        try {
            DM->OpenSupDB();
        } catch (const std::exception &e) {
            ShowErrorMessage(QString::fromUtf8(e.what()));
        }
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

// Fills error and returns false when no data file is open or the folder cannot be made; it shows
// nothing itself. The caller clears the folder afterwards.
bool CopyProjectToTempFolder(QString *error)
{
    if (!TheDataSet().isOpen()) {
        *error = QStringLiteral("No data file is open");
        return false;
    }
    if (TempFolder.isEmpty() || !QDir().mkpath(TempFolder)) {
        *error = QStringLiteral("the temporary folder cannot be made");
        return false;
    }
    DeleteNpkTemp(false);
    // Made again, so the copy does not rely on the folder outliving the clean-up.
    QDir().mkpath(TempFolder);
    return copyTableSet(QDir(TempFolder).filePath(QStringLiteral("NtrProj")), true, error);
}

// Questions and refusals come first, so cancelling changes nothing. Only then are the text mode
// and the temporary folder touched.
bool ImportDataFile(const QString &fileName)
{
    QString file = fileName;
    if (file.isEmpty()) {
        file = ImportExportHooks.askImportFile ? ImportExportHooks.askImportFile() : QString();
        if (file.isEmpty())
            return false;
    }
    const ImportKind kind = ImportKindOf(file);
    const QString refusal = ImportRefusal(file, kind);
    if (!refusal.isEmpty()) {
        ShowErrorMessage(refusal);
        return false;
    }
    if (!QFileInfo(file).isFile()) {
        ShowImportError(file, QStringLiteral("the file does not exist"));
        return false;
    }

    const QFileInfo source(file);
    const QString proposed = source.dir().filePath(source.completeBaseName() + QStringLiteral(".kprj"));
    QString project = ImportExportHooks.askProjectFile ? ImportExportHooks.askProjectFile(proposed) : proposed;
    if (project.isEmpty())
        return false;
    // A name without the extension gets it added: "survey.v2" becomes "survey.v2.kprj". The test
    // for an existing file must come after this, to look at the final name.
    if (QFileInfo(project).suffix().compare(QLatin1String("kprj"), Qt::CaseInsensitive) != 0)
        project += QStringLiteral(".kprj");
    // The Access dialog asks about its own target.
    if (kind != ImportKind::Access && QFileInfo::exists(project)
        && AskMessage(project + GetIntlString(592), 2) != mrYes)
        return false;

    if (TempFolder.isEmpty() || !QDir().mkpath(TempFolder)) {
        ShowImportError(file, QStringLiteral("the temporary folder cannot be made"));
        return false;
    }

    // New projects are UTF-8 with wide text fields.
    const bool legacy = LegacyAnsiMode;
    const QString fieldType = TextFieldType;
    LegacyAnsiMode = false;
    TextFieldType = QStringLiteral("NVARCHAR");
    // Called on the failing ways out only. After a successful import the new project is open and
    // the mode set above stays.
    const auto restoreMode = [&] {
        LegacyAnsiMode = legacy;
        TextFieldType = fieldType;
    };

    DeleteNpkTemp(false);
    QDir().mkpath(TempFolder);
    const QString target = QDir(TempFolder).filePath(QStringLiteral("NtrProj"));
    // On during the conversion alone; it is off again before the result is looked at.
    BulkUpdateActive = true;
    const bool converted = convert(kind, file, target);
    BulkUpdateActive = false;
    // A converter's true is not enough: without the table there is nothing to pack.
    if (!converted || !QFileInfo::exists(target + QStringLiteral(".dbf"))) {
        DeleteNpkTemp(false);
        restoreMode();
        return false;
    }
    if (!SaveNewNpkFile(TempFolder, project, false)) {
        DeleteNpkTemp(false);
        restoreMode();
        return false;
    }
    bool opened = false;
    {
        // The braces end the silence before RecordLine below, so opening the project leaves no
        // line of its own but the IMPORT line is written with the hook back in place.
        NoRecording quiet;
        opened = TheDataSet().OpenDataFile(project);
    }
    if (!opened) {
        restoreMode();
        return false;
    }
    RecordLine(QStringLiteral("IMPORT \"%1\";").arg(fileName.isEmpty() ? file : fileName));
    AddToFileHistory(kDataFilesHistory, project);
    AddToFileHistory(kImportFilesHistory, file);
    return true;
}

// Returns true only when the file was written. A refused right, a cancelled dialog and an unknown
// kind return before the line is recorded.
bool ExportDataFile(const QString &fileName, int filterIndex)
{
    try {
        requireRight(DataRight::ExportData);
    } catch (const AccessRightError &e) {
        ShowErrorMessage(e.text());
        return false;
    }
    QString chosen = fileName;
    if (chosen.isEmpty()) {
        chosen = ImportExportHooks.askExportFile ? ImportExportHooks.askExportFile(filterIndex) : QString();
        if (chosen.isEmpty())
            return false;
    }
    // The completed name decides the kind and goes into the recorded line, so a replay does not
    // depend on the dialog's filter.
    QString name = ExportFileName(chosen, filterIndex);
    ScopedBusyIndicator busy;
    bool ok = false;
    try {
        switch (ExportKindOf(name)) {
        case ExportKind::Project:
        case ExportKind::LegacyProject: {
            QString error;
            ok = CopyProjectToTempFolder(&error);
            if (!ok)
                ShowErrorMessage(QStringLiteral("Cannot export ") + QFileInfo(name).fileName() + QStringLiteral(": ")
                                 + error);
            else
                ok = SaveNewNpkFile(TempFolder, name, LegacyAnsiMode);
            // Cleared after success and failure alike, so the data does not stay behind in the
            // temporary folder.
            DeleteNpkTemp(false);
            break;
        }
        case ExportKind::XBase: {
            QString error;
            const QFileInfo info(name);
            // Copies table and side files but, unlike a project, not the ".sup" database.
            ok = copyTableSet(info.dir().filePath(info.completeBaseName()), false, &error);
            if (!ok)
                ShowErrorMessage(QStringLiteral("Cannot export ") + info.fileName() + QStringLiteral(": ") + error);
            break;
        }
        case ExportKind::Workbook:
            name = SpreadsheetTargetName(name);
            ok = ExportDataToSpreadsheet(name);
            break;
        case ExportKind::DelimitedComma:
            ok = ExportDataToTextFile(name, 0, false, true);
            break;
        case ExportKind::DelimitedTab:
            ok = ExportDataToTextFile(name, 1, false, true);
            break;
        case ExportKind::Xml:
            ok = ExportDataToXml(name);
            break;
        case ExportKind::TripleS:
            ok = WriteTripleSFile(name);
            break;
        case ExportKind::Spss:
            // Not written, but the line still replays to the same box.
            ShowErrorMessage(GetIntlString(609));
            break;
        case ExportKind::Unknown:
            ShowErrorMessage(GetIntlString(598));
            return false;
        }
    } catch (const AccessRightError &e) {
        ShowErrorMessage(e.text());
        return false;
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
        // Unlike a refused right, a failed write goes on to the lines below: the command is
        // recorded and the table rewound, and the result is false.
        ok = false;
    }
    RecordLine(QStringLiteral("EXPORT \"%1\";").arg(name));
    RewindDataTable();
    return ok;
}
