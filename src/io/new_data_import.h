#pragma once
// The steps of File > Data > New... that follow the file dialogs, GUI-free:
// an import-menu entry's importer writes the new data file into the
// project work folder, the members are packed into the project the user
// named, and that project is opened, recorded and put first in the
// data-file history.
//
// A new project is never opened from the work folder itself: a table named
// "NtrProj.dbf" opened in place is taken for the sibling product's project.
// The members are packed first and the archive is opened like any other.
#include <QString>

#include <functional>

// The tags of the chooser's import menu.
enum NewDataTag {
    kNewFromAccess = 1,
    kNewFromExcel = 2,
    kNewFromCsv = 3,
    kNewFromTsv = 4,
    kNewFromSpss = 5,
    kNewFromStata = 6,
    kNewFromTripleS = 7,
    kNewFromOdbc = 22,
};

// The open dialog's filter of a tag (patterns separated by blanks); empty
// for a tag that asks for no file.
QString NewDataImportFilter(int tag);

// The project name proposed for a source: its name without folder, with
// ".kprj" in place of its extension ("survey.csv" gives "survey.kprj").
QString ProposedProjectName(const QString &sourceFile);
// The chosen name with the extension ".kprj" (any other is replaced).
QString ProjectNameWithKprj(const QString &chosen);

// The base name every import writes: ProjectWorkFolder + "NtrProj".
QString NewDataImportBase();

// The workbook step, filled with the spreadsheet form by the windows:
// writes the chosen sheet of `source` as tab-separated text to `tabFile`;
// false when the user cancelled or it failed (having shown why). Unset:
// workbooks are refused.
extern std::function<bool(const QString &source, const QString &tabFile)> ExcelSheetToTab;

// Imports `source` by tag (1 to 7; Access through the data editor's
// dialog, ImportExportHooks.runAccessDialog) into a new project `project`
// and opens it. No data file may be open. On success: the project is open and first
// in "DATA FILES", IMPORT "<full source path>"; is recorded, DataModified
// is false. On failure or cancel: no file open, ProjectFileName empty, the
// work folder emptied, nothing recorded; the importer's message was shown.
// BulkUpdateActive is clear afterwards in both cases.
bool ImportIntoNewProject(int tag, const QString &source, const QString &project);

// Opens a new project (made by an import) without recording an OPEN line:
// the line that made it stands for the whole import.
bool OpenNewProject(const QString &project);

// Packs the members an import wrote into ProjectWorkFolder into `project`
// (a UTF-8 ".kprj" or a legacy ".kpj" by its extension; membersLegacy says
// which form they are in). The work folder is emptied in every case. False
// after showing the packing error.
bool PackNewProject(const QString &project, bool membersLegacy);
