#pragma once
// Restructuring the open data table (TheDataSet().Table1): new fields,
// deleted fields, renamed fields and a new field order, with the variable
// dictionary (VarInfoList), the value labels and the variable sets kept in
// step and saved.
//
// Each operation opens the table when it is closed and leaves it closed; the
// caller reopens the data file (DataSet::ReOpenDataFile). The table is
// restructured first: when the engine refuses (a bad or duplicate name, a
// full disk, a folder that cannot be written), RestructureError carries its
// message and the table files, dictionary and sets are as they were.
// Renaming and moving keep every field's type, length and decimals.
//
// Type letters of new variables: "B", "F", "N" (and any other letter)
// double; "C", "K" text (NVARCHAR, VARCHAR while a legacy project is open);
// "D" date; "@" date-time; "I" integer; "L" logical; "M" memo; "T" binary
// (pictures or rich text). New fields are NULL in every existing case.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>

namespace xbase {
class Table;
}
class VariableInfoList;

class RestructureError : public std::runtime_error
{
public:
    explicit RestructureError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Index in a dictionary of the variable with this name, compared without
// case; -1 when there is none.
int VariableIndexNoCase(const VariableInfoList &variables, const QString &name);

// The definition of a new field for the engine: "AGE,DOUBLE,10,2,NULL",
// "NAME,NVARCHAR,20", "BORN,DATE,1,NULL", "N,INTEGER,4,NULL",
// "OK,LOGICAL,1,NULL", "NOTE,MEMO,10", "PIC,BINARY,4".
QString NewFieldDefinition(const QString &Name, const QString &TypeLetter, int Size, int Decimals);

// The type part of an existing field's definition ("CHAR,20",
// "INTEGER,4,NULL", "DOUBLE,10,0,NULL", "DATE,8,NULL", "BINARY,10",
// "MEMO,10", "NVARCHAR,20", "LOGICAL,1,NULL"). Other types show their type
// code in a message box and give an empty text. The table must be open.
QString FieldTypeDefinition(const QString &FieldName);

// Adds one variable (its record goes to the end of VarInfoList and the
// dictionary is saved) and puts it into the variable set the data editor
// shows. FileName is not used.
void AddNewVariable(const QString &FileName, const QString &Name, const QString &TypeLetter, int Size,
                    int Decimals);
// Adds several variables in one restructure. Each item: name, type letter,
// size and decimals separated by tabs. FileName is not used.
void AddVariableFields(const QString &FileName, const QStringList &Items);
// Deletes variables in one restructure: their records go, and so do their
// set memberships. Variables that took their labels from a deleted one get
// a copy of those labels; the other links follow their variables' new
// places. FileName is not used.
void DeleteVariableFields(const QString &FileName, const QStringList &Names);
// Renames a variable: the field, its dictionary record and its set
// memberships. FileName is not used.
void RenameVariable(const QString &FileName, const QString &OldName, const QString &NewName);
// Puts the variables into the order of `order` (every variable name once,
// "R3C_N0" left out: it keeps its place), the dictionary with them; links
// to other variables' labels follow.
void ApplyVariableOrder(const QStringList &order);

// Adds Name to the variable set the data editor shows (nothing under the
// first tab, which shows all variables); saves the sets file when Save.
void AddToCurrentSet(const QString &Name, bool Save);

// Marks a memo or binary variable as holding pictures (Decimal 10) or text
// (Decimal 1), in the structure file StrFileName (when given and present)
// and in its dictionary record. Errors are ignored.
void MarkImageVariable(const QString &Name, const QString &StrFileName);
void MarkTextVariable(const QString &Name, const QString &StrFileName);

// Whether a field holds pictures: by its record's Decimal, 10 yes, 1 no;
// 0 or 2 yes when the current value begins with "IMG=" (remembered in
// Decimal, but never learned from an empty value); other marks yes for a
// blob field. Errors give false (IsNotImageField: true).
bool IsImageField(const xbase::Table &Table, const QString &FieldName);
bool IsNotImageField(const xbase::Table &Table, const QString &FieldName);
// The same test on the value of any record (the grid asks row by row).
bool IsImageFieldAt(const xbase::Table &Table, int FieldIndex, std::uint32_t Recno);
// A blob field whose data are binary (W, G, Q); errors give false.
bool IsBinaryField(const xbase::Table &Table, const QString &FieldName);

// The first Count - 1 tab-separated columns of Line (empty once no tab is
// left), and as column Count the rest of the line with a tab at its end.
QStringList SplitStructureLine(const QString &Line, int Count);
