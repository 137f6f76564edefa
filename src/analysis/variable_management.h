#pragma once
// Deleting, renaming and reordering variables of the open data file, as the
// data editor's dialogs and the script commands DELETE and RENAME do it:
// the access right first, one restructure, the sort and filter, the chosen
// variables of the chooser and the weight kept in step, the table opened
// again, the command recorded. Each returns the message to show when it
// could not run (empty on success); the table, dictionary, labels and sets
// are then as they were.
#include <QString>
#include <QStringList>

// DELETE NAME1 NAME2 ...; split after the name that takes a line past 70
// characters, the next line starting with two blanks; the last ends in ";".
QStringList DeleteRecordedLines(const QStringList &names);

// Deletes the variables in one restructure. A sort naming one of them is
// dropped; a filter naming one is switched off when the table reopens.
// `selectedColumn` is the grid's column before; *newColumn (when given)
// receives the column to select after: the same index, or the one before
// when it is gone. Records the DELETE lines (while recording).
QString DeleteVariables(const QStringList &names, int selectedColumn = -1, int *newColumn = nullptr);

// Renames one variable: its field, dictionary record, set memberships, the
// chooser's lists and weight, and the filter and sort texts. Text 943 when
// the new name exists, 808 when it is no valid name. With `record` the
// line "RENAME OLD / NEW;" is recorded (while recording).
QString RenameOneVariable(const QString &oldName, const QString &newName, bool record);

// Puts the variables into the order given (every variable once).
QString ReorderVariables(const QStringList &order);
