#pragma once
// The entries through which the new-data chooser and the data editor reach
// the data-conversion services. They once went to an outside library with
// its own dialogs; here each one is the program's own importer or, where
// nothing takes the library's place, an entry that imports nothing. No
// library is loaded.
//
//   DataDllImportDataFile        the delimited-text import (io/delimited_import.h)
//   DataDllImportSpssFile        the SPSS import (io/spss_import.h)
//   DataDllImportOdbcFile        a table of an ODBC data source (io/odbc_import.h)
//   DataDllImport                survey services: no replacement, an empty name
//   DataDllRunConversionWizard   no replacement: an empty name
//   the rest                     nothing to do
#include "io/odbc_import.h"

#include <QString>

#include <functional>

// True: there is nothing to load.
bool LoadDataDll();
void UnloadDataDll();
void DataDllCreateForms();
void DataDllDestroyForms();
void DataDllSetUnicode();
void DataDllSetFormsColor(unsigned colour);
void DataDllSetFormsScreen(int monitor);
void DataDllMatchMainForm();

// Survey services ("Monkey", "Qualtrics", ...): the name of the data file
// made, always empty.
QString DataDllImport(const QString &sourceWord);
// The source ("tab" or "csv" decides the separator) into targetName + ".dbf"
// with its side files. 1 on success, 0 on failure (the reason was shown).
int DataDllImportDataFile(const QString &sourceFile, const QString &kind, const QString &targetName);
// What the ODBC dialog asks: the data source with its login, the table, and
// the project to make.
struct OdbcImportChoice
{
    OdbcLogin login;
    QString table;
    QString project;
};
// Filled by the window: shows the ODBC dialog; false when cancelled. Unset:
// nothing is imported.
extern std::function<bool(OdbcImportChoice &)> OdbcImportDialog;
// Asks through OdbcImportDialog, imports the table into ProjectWorkFolder
// and packs it into the chosen project (NVARCHAR text fields). The
// project's name, or empty when cancelled or failed (the reason shown
// once). The work folder is empty afterwards.
QString DataDllImportOdbcFile();
// An SPSS .sav or .zsav file into targetFile (a table name ending ".dbf").
// 1 on success, 0 on failure after showing "Cannot import <file>: <reason>".
int DataDllImportSpssFile(const QString &sourceFile, const QString &targetFile);
// The name of the data file the conversion wizard made: empty.
QString DataDllRunConversionWizard();
