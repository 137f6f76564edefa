#pragma once
// The data editor's Import and Export commands around the converters: the
// dialogs they ask for (through hooks the data window fills), the new
// project packed and opened, the copy of a project for export and the
// recorded IMPORT and EXPORT lines.
#include <QString>

#include <functional>

struct ImportExportDialogs
{
    // The file to import (empty: cancelled). Unset: cancelled.
    std::function<QString()> askImportFile;
    // The project the import makes, offered `proposed` (empty: cancelled).
    // Unset: the proposed name.
    std::function<QString(const QString &proposed)> askProjectFile;
    // The spreadsheet form over the workbook: true when it wrote the chosen
    // cells to tabFile. Unset: the whole first sheet (errors shown).
    std::function<bool(const QString &workbook, const QString &tabFile)> runSpreadsheetForm;
    // The Access dialog: true when it imported a table into targetBase.
    // Unset: the first table (errors shown).
    std::function<bool(const QString &database, const QString &targetBase)> runAccessDialog;
    // The export file and the filter chosen, 1 to 9 (empty: cancelled).
    // Unset: cancelled.
    std::function<QString(int &filterIndex)> askExportFile;
};

extern ImportExportDialogs ImportExportHooks;

inline const QString kImportFilesHistory = QStringLiteral("IMPORT FILES");

// The Import command. fileName: the file to import (a script's IMPORT), or
// empty to ask. The kind is decided from the name before anything is asked,
// closed or written; the conversion is made in TempFolder and packed into
// the chosen project only when it succeeded, so a refusal or a failure
// leaves the open file and the work folder as they were. On success the
// project is open, IMPORT "<file as given>"; is recorded and the file
// heads "IMPORT FILES". False when cancelled or failed (the reason shown).
bool ImportDataFile(const QString &fileName);

// The Export command: the ExportData right first, then the file (asked when
// fileName is empty; a name without extension takes the filter's), the
// converter by extension, and EXPORT "<file written>"; recorded. False when
// cancelled, refused or failed (the reason shown).
bool ExportDataFile(const QString &fileName, int filterIndex = 6);

// Copies the open project into TempFolder as "NtrProj": the table's cases
// in force in the current order, its side files (".str", ".vlb", ".set",
// ".opt", ".wpj", ".qry") and its side database. False with the reason.
bool CopyProjectToTempFolder(QString *error);
