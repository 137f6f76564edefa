#pragma once
// The value-label file (".vlb") of a data table. For every variable with
// labels of its own: a header "NAME<TAB>n", then n lines "value = 'label'";
// the file ends with one empty line. Same encoding rules as the structure
// file.
//
// Reading repairs hand-written lines ("1 = Male" becomes "1 =' Male'",
// blanks before the closing quote go), sorts each list by its numeric value
// and drops the labels of text, memo and picture variables. A header with a
// bad count, or whose block runs past the end of the file or into another
// header, is skipped with its block; the rest is kept.
#include "data/variable_info.h"

#include <QString>
#include <QStringList>

struct ValueLabelsReadResult
{
    bool repaired = false;     // some line was changed by the repairs
    int firstDamagedLine = 0;  // 1-based line of the first skipped block, 0 when none
    QString damage;            // what was wrong there
};

// Fills the label lists of the records from the lines of a value-label file
// (lists are emptied first; names matched exactly).
ValueLabelsReadResult ApplyValueLabelLines(const QStringList &lines, VariableInfoList &list);

// A label line as it is written: a line holding a TAB ("code<TAB>label",
// from an editor) becomes "code = 'label'" with the label trimmed; other
// lines stay. A TAB, CR or LF left inside becomes a blank.
QString ValueLabelFileLine(const QString &line);

// The lines of the value-label file, the final empty line included.
QStringList ValueLabelFileLines(const VariableInfoList &list);

// The value a label line is sorted by: the integer before its first blank,
// -1 when that is no integer.
int ValueLabelSortKey(const QString &line);

// ---- The open data file ------------------------------------------------------

// Fills the label lists of VarInfoList from the value-label file of
// DataFileName. Nothing changes when there is none. A file that had to be
// repaired is written again, unless a damaged block was skipped (one warning
// names the file and line; the file is then left as it is).
void ReadValueLabels();

// Writes the value-label file from VarInfoList and sets DataModified. Throws
// SideFileError when the file cannot be written.
void SaveValueLabels();
