#pragma once
// The project settings file (".wpj") beside a data table: an INI file read
// and written through the shared settings class, keys
//   [DATA]    Single
//   [OPTIONS] Description, Case Panel, Variable Panel, Public File Name,
//             Modified, SUP Modified
#include <QString>
#include <QStringList>

// The default file: "[DATA]", "Single=0", "", "[OPTIONS]",
// "Description=Case #{CASENUM}", "Case Panel=33", "Variable Panel=33",
// "Public File Name=" + the public name.
QStringList DefaultProjectIniLines(const QString &publicFileName);

// Writes the default project settings file for a table (UTF-8 with a
// byte-order mark, Windows-1252 in LegacyAnsiMode, "Public File Name" =
// ProjectFileName), only when the table's name holds ".DBF" (without case)
// and it has no ".wpj" yet. True when it wrote one. Throws SideFileError
// when the file cannot be written.
bool EnsureProjectIni(const QString &tableName);

// True when key "SUP Modified" of section "OPTIONS" of the ".wpj" of
// DataFileName is "T".
bool IsSupModified();

// Writes "SUP Modified" = "F" into the ".wpj" of a table. Throws IniError.
void ClearSupModified(const QString &tableName);
