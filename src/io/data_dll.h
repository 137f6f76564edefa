#pragma once
// The entries through which the new-data chooser and the data editor reach
// the data-conversion services. They once went to an outside library with
// its own dialogs; here each one is the program's own importer or, where
// nothing takes the library's place, an entry that imports nothing. No
// library is loaded.
//
//   DataDllImportDataFile        the delimited-text import (io/delimited_import.h)
//   DataDllImportSpssFile        the SPSS import (io/spss_import.h)
//   DataDllImportOdbcFile        nothing yet: an empty name
//   DataDllImport                survey services: no replacement, an empty name
//   DataDllRunConversionWizard   no replacement: an empty name
//   the rest                     nothing to do
#include <QString>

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
// The name of the data file an ODBC import made: empty.
QString DataDllImportOdbcFile();
// An SPSS .sav or .zsav file into targetFile (a table name ending ".dbf").
// 1 on success, 0 on failure after showing "Cannot import <file>: <reason>".
int DataDllImportSpssFile(const QString &sourceFile, const QString &targetFile);
// The name of the data file the conversion wizard made: empty.
QString DataDllRunConversionWizard();
