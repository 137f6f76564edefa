#pragma once
// Script commands on the open data table and its files: RECORD, WEIGHT,
// IMPORT, APPENDFROM, EXPORT, MATCH and the inline DATA block.
#include <QString>
#include <QStringList>

// The parameters of the statement running, in the order its command gives
// them (MATCH: the key variables), for the data editor's handlers.
extern QStringList ScriptParams;
// MATCH: the variable names after KEEP.
extern QStringList MatchKeepList;

void RecordCommand();
void WeightCommand();
void ImportCommand();
void AppendFromCommand();
void ExportCommand();
void MatchCommand();
void DataCommand();

// The folder of this program run where DATA and IMPORT build their tables:
// made once (mode 0700) under TempFolder and left in place at exit, so
// nothing saved there is lost. Empty when it cannot be made.
QString ScriptRunPrivateFolder();
