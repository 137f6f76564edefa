#pragma once
// Names of new variables: the test a proposed name must pass, and the names
// importers make from the names another program gave its variables (header
// cells of a text file, SPSS and Stata variable names).
//
// A field name has at most 10 characters, A to Z first, then letters,
// digits or "_". The hidden key "R3C_N0" heads every data table, so no
// imported variable may take that name.
#include "data/variable_info.h"

#include <QString>
#include <QStringList>

// True when a new variable may take this name: 1 to 10 characters, a
// capital A to Z first, then letters a-z or A-Z, digits or "_", and no
// variable of exactly that name (case counts) in the list.
bool IsValidNewVarName(const QString &name, const VariableInfoList &variables);
// The same against the open data file's dictionary (VarInfoList).
bool IsValidNewVarName(const QString &name);

// Accented Latin letters folded to their base letter: À-Æ A, Ç C, È-Ë E,
// Ì-Ï I, Ð D, Ñ N, Ò-Ö and Ø O, Ù-Ü U, Ý and Ÿ Y, and the same in lower
// case (ð becomes o). Other characters (×, Þ, ß, ÷ ...) stay.
QString FoldAccents(const QString &text);

// A name made into a unique field name. `namesInUse` holds the names given
// so far in this import (compared without case); the result is added to it.
// "R3C_N0" always counts as given.
//  - an empty name becomes "VAR" and the position (from 1);
//  - every character but 0-9, A-Z and "_" becomes "_", runs of "_" one;
//  - a name that does not start with A to Z gets "V_" in front;
//  - the name is cut to 10 characters;
//  - a name already given becomes base + 2, base + 3 ..., with the base
//    cut so that base and counter fit in 10 characters.
QString FixStataImportName(const QString &name, int position, QStringList &namesInUse);

// The field name of an imported variable: accents folded, letters a to z
// upper-cased, then FixStataImportName.
QString MakeImportName(const QString &name, int position, QStringList &namesInUse);

// The description an imported variable keeps of its original name: the
// name itself when the field name is not simply the name in capitals.
QString ImportNameDescription(const QString &original, const QString &fieldName);
