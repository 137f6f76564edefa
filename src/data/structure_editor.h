#pragma once
// The structure editor without its window: one variable's dictionary entry
// copied into the editor's fields, stepping to the previous or next
// variable, the value-label list and its link to another variable, the
// rules of the key value, the recompute request and the recorded VARDEF and
// VLABELS lines. The Qt dialog mirrors a StructureEditor; tests drive it
// directly.
#include "data/structure_file.h"
#include "data/variable_info.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace xbase {
struct Field;
}

// What the type label shows for a field ("NUMERIC (8,2)", "FLOAT",
// "STRING (10)", "Unicode String (10)", "INTEGER", "DATE", "MEMO", "IMAGE"
// or "BLOB").
QString StructureTypeLabel(const xbase::Field &field, bool holdsPictures);
// The most decimals the editor offers: 16 for a double field, else the
// field's own decimals (1 when they are 0).
int StructureDecimalsMaximum(const xbase::Field &field);
// Decimals are edited only for the floating types.
bool StructureDecimalsShown(TFieldType type);
// Missing values and value labels mean nothing for text, boolean, binary
// and memo variables; the answer key nothing for boolean, binary and memo.
bool StructureMissingEnabled(TFieldType type);
bool StructureKeyShown(TFieldType type);
// Whether a typed character may enter the key value: no blanks for text
// variables; "-", digits and the decimal separator for numeric ones.
bool KeyValueCharAccepted(TFieldType type, QChar c, QChar decimalSeparator);

// A value-label line: the trimmed value, " = ", the trimmed label in single
// quotes.
QString MakeValueLabelLine(const QString &value, const QString &label);
// The value of a label line (the text before " = "), as a number; false
// when it is none.
bool ValueOfLabelLine(const QString &line, double &value);

// Where a new label for `value` goes in `lines`: after the last line whose
// value is smaller.
struct LabelPlacement
{
    enum Kind { Insert, Append, Replace } kind = Append;
    int row = 0;  // the row to insert at or to replace
};
LabelPlacement PlaceValueLabel(const QStringList &lines, double value);

// The transformation request of "Recompute": the variable's name, then,
// for a formula starting with "IF ", the condition, the THEN value and the
// ELSE value (empty without ELSE), each trimmed; otherwise the formula.
QStringList RecomputeRequest(const QString &name, const QString &formula);

// ---- Recorded lines ------------------------------------------------------------------

// A description as the quoted text of LABEL: in double quotes, or in single
// quotes when it holds a double quote; holding both, its double quotes
// become single ones. Tabs and line breaks become blanks.
QString RecordedLabelText(const QString &description);
// "VARDEF AGE / LABEL "Age" WIDTH=8 DECIMAL=2 MISSING=99;"
QString VardefLine(const VariableInfo &v);
// "VLABELS NAME [linked names] /", then "  " + each label line, the last
// ending in ";". Empty when the variable has no labels of its own.
QStringList VlabelsBlock(const VariableInfoList &list, int index, bool withLinked);
// What "Record" appends after its first empty line: every VARDEF line, an
// empty line and every VLABELS block (all), or those of one variable; then
// the closing empty line.
QStringList StructureRecordLines(const VariableInfoList &list, bool all, int shownIndex);

// ---- The editor ------------------------------------------------------------------

class StructureEditor
{
public:
    // The table field of the variable at an index (the type label and the
    // decimals' maximum); unset: the label reads from VarType alone.
    std::function<const xbase::Field *(int index)> fieldOf;
    // Asks whether an existing label is replaced (text 948).
    std::function<bool()> confirmReplace;
    // Whether variable `index` holds pictures.
    std::function<bool(int index)> holdsPictures;

    int CurrentIndex = -1;
    NvarEditorFields fields;
    int LinkToVar = -1;
    bool modified = false;

    // Loads variable `index` of VarInfoList.
    void load(int index);
    // Puts the fields back into the dictionary record (labels into its own
    // list or, when linked, into the linked variable's).
    void store();
    // Stores, saves the structure and value-label files and marks the data
    // modified. Throws SideFileError.
    void storeAndSave();

    bool canPrevious() const { return CurrentIndex > 0; }
    bool canNext() const { return CurrentIndex >= 0 && CurrentIndex + 1 < VarInfoList.count(); }
    // "<" or ">" (Page Up, Page Down): saves a modified variable, then
    // shows the neighbour. False when there is none.
    bool step(int delta);

    QString typeLabel() const;
    TFieldType type() const;

    // The link list: "<none>" (text 922), then every other variable with
    // labels; linkChoiceIndexes gives each entry's variable (-1 for none).
    QStringList linkChoices() const;
    std::vector<int> linkChoiceIndexes() const;
    // Chooses entry `variable` (-1 "<none>"): none keeps the shown lines and
    // only drops the link; another variable empties the own labels, shows
    // the other's and marks the editor modified.
    void chooseLink(int variable);

    // Adds value = label (both filled in); false when nothing was added
    // (empty, no number, or a replacement refused).
    bool addLabel(const QString &value, const QString &label);
    void deleteLabels(const QList<int> &rows);
};
