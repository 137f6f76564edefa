/*
 * Turns one source file into an open project through a fixed chain: convert it to a .dbf in the
 * work folder, pack the members, open the packed file. ImportIntoNewProject drives the chain and
 * runImporter picks the converter by tag. The steps report by bool, and once the project globals
 * are set a false sends control through dropFailedImport. ProjectFileName, BulkUpdateActive and
 * ForceTabImport are shared with the importers and the rest of the program, so each has to be put
 * back on the paths that end early.
 */
#include "io/new_data_import.h"

#include "core/message_boxes.h"
#include "core/project_state.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "data/data_set.h"
#include "data/packed_project.h"
#include "io/data_dll.h"
#include "io/data_import_export.h"
#include "io/delimited_import.h"
#include "io/import_progress.h"
#include "io/stata_import.h"
#include "io/triple_s_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

std::function<bool(const QString &source, const QString &tabFile)> ExcelSheetToTab;

namespace {

// Turns recording off while it lives, whatever the script window says.
class RecordingPause
{
public:
    // The old hook is saved in the initializer list, before the body replaces it. A nested pause
    // therefore saves the outer one's lambda and gives that back.
    RecordingPause() : m_saved(ShellHooks.recordingOn) { ShellHooks.recordingOn = [] { return false; }; }
    ~RecordingPause() { ShellHooks.recordingOn = m_saved; }
    RecordingPause(const RecordingPause &) = delete;
    RecordingPause &operator=(const RecordingPause &) = delete;

private:
    std::function<bool()> m_saved;
};

// The tab flag is meant for one call: cleared again whatever the call does.
class TabImportFlag
{
public:
    // The destructor sets false and not an earlier value, so a nested flag would end the outer one
    // early.
    TabImportFlag() { ForceTabImport = true; }
    ~TabImportFlag() { ForceTabImport = false; }
    TabImportFlag(const TabImportFlag &) = delete;
    TabImportFlag &operator=(const TabImportFlag &) = delete;
};

bool importExcel(const QString &source, const QString &base)
{
    const QString tabFile = base + QStringLiteral(".TAB");
    bool ok = false;
    // When the converter itself returns false no message is added here, because it has already
    // shown the reason or the user cancelled.
    if (!ExcelSheetToTab)
        ShowErrorMessage(ImportErrorText(source, QStringLiteral("workbooks cannot be read yet")));
    else if (ExcelSheetToTab(source, tabFile))
        ok = ImportDelimitedTextFile(tabFile, base);
    // The sheet's text is only a step on the way: never left behind.
    QFile::remove(tabFile);
    return ok;
}

bool runImporter(int tag, const QString &source, const QString &base)
{
    switch (tag) {
    case kNewFromAccess:
        // The data editor's Access dialog: the user picks the table.
        if (!ImportExportHooks.runAccessDialog) {
            ShowErrorMessage(ImportErrorText(source, QStringLiteral("this kind of file is not supported")));
            return false;
        }
        return ImportExportHooks.runAccessDialog(source, base);
    case kNewFromExcel:
        return importExcel(source, base);
    case kNewFromCsv:
        return ImportDelimitedTextFile(source, base);
    // The returned call is evaluated before the flag is destroyed, so the whole import runs with
    // tabs forced.
    case kNewFromTsv: {
        TabImportFlag tab;
        return ImportDelimitedTextFile(source, base);
    }
    case kNewFromSpss:
        // This importer takes the full .dbf name where the others take the bare base, and only a
        // result of exactly 1 counts as success.
        return DataDllImportSpssFile(source, base + QStringLiteral(".dbf")) == 1;
    case kNewFromStata:
        return ConvertStataToDataFile(source, base);
    case kNewFromTripleS:
        return ReadTripleSFile(source, base);
    // kNewFromOdbc ends here too, since that import has no source file.
    default:
        ShowErrorMessage(ImportErrorText(source, QStringLiteral("this kind of file is not supported")));
        return false;
    }
}

// Back to "no file open" after an import that did not end in an open
// project.
void dropFailedImport()
{
    DeleteNpkTemp(true);
    ProjectFileName.clear();
    BulkUpdateActive = false;
}

} // namespace

QString NewDataImportFilter(int tag)
{
    switch (tag) {
    case kNewFromAccess: return QStringLiteral("MS Access (*.mdb)");
    case kNewFromExcel: return QStringLiteral("MS Excel (*.xls *.xlsx)");
    case kNewFromCsv: return QStringLiteral("Comma Separated Value (*.csv)");
    case kNewFromTsv: return QStringLiteral("Tab Separated Value (*.tsv *.txt *.tab)");
    case kNewFromSpss: return QStringLiteral("SPSS data file (*.sav)");
    case kNewFromStata: return QStringLiteral("Stata file (*.dta)");
    case kNewFromTripleS: return QStringLiteral("Triple-S XML files (*.sss)");
    default: return {};
    }
}

QString ProposedProjectName(const QString &sourceFile)
{
    // Only the last extension is dropped: "survey.2020.csv" gives "survey.2020.kprj".
    return QFileInfo(sourceFile).completeBaseName() + QStringLiteral(".kprj");
}

QString ProjectNameWithKprj(const QString &chosen)
{
    const QFileInfo info(chosen);
    if (info.suffix().isEmpty())
        return chosen + QStringLiteral(".kprj");
    // The cut keeps the dot: "study.kpj" has 9 characters and a suffix of 3, so left(6) gives
    // "study." and the result is "study.kprj".
    return chosen.left(chosen.size() - info.suffix().size()) + QStringLiteral("kprj");
}

QString NewDataImportBase()
{
    return ProjectWorkFolder + QStringLiteral("NtrProj");
}

bool PackNewProject(const QString &project, bool membersLegacy)
{
    const bool ok = SaveNewNpkFile(ProjectWorkFolder, project, membersLegacy);
    // What a failed pack left must not be taken for the next project.
    DeleteNpkTemp(true);
    return ok;
}

bool OpenNewProject(const QString &project)
{
    // The pause ends when the function returns, on a failed open as well, so later lines are
    // recorded again.
    RecordingPause pause;
    return TheDataSet().OpenDataFile(project);
}

bool ImportIntoNewProject(int tag, const QString &source, const QString &project)
{
    if (TheDataSet().isOpen() || !DataFileName.isEmpty()) {
        ShowErrorMessage(QStringLiteral("Close the open data file before a new one is imported"));
        return false;
    }
    QDir().mkpath(ProjectWorkFolder);
    // Members of an earlier project in the folder would be packed with the
    // new ones.
    if (!DeleteNpkTemp(true)) {
        ShowErrorMessage(QStringLiteral("Tolvara cannot delete old temporary files."));
        return false;
    }
    // From here on a failure has to go through dropFailedImport, or the project name and the bulk
    // flag would stay set with no project open.
    ProjectFileName = project;
    BulkUpdateActive = true;
    SetProjectTextMode(false);

    const QString base = NewDataImportBase();
    // An importer's true is not enough: without the .dbf there would be no data file to pack.
    if (!runImporter(tag, source, base) || !QFileInfo::exists(base + QStringLiteral(".dbf"))) {
        dropFailedImport();
        return false;
    }
    if (!PackNewProject(project, false)) {
        dropFailedImport();
        return false;
    }
    // Cleared before the open, so the new project is loaded with bulk mode already off.
    BulkUpdateActive = false;
    if (!OpenNewProject(project)) {
        dropFailedImport();
        return false;
    }
    // Recorded last, so a failed import leaves no line. The absolute path keeps the line
    // independent of the current folder.
    RecordLine(QStringLiteral("IMPORT \"") + QFileInfo(source).absoluteFilePath() + QStringLiteral("\";"));
    DataModified = false;
    UpdateMainMenus();
    return true;
}
