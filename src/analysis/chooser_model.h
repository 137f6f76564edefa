#pragma once
// The variable chooser's state: the X (independent) and Y (dependent)
// lists, the weight variable, the list of variables still to choose with
// its type filter and sort order, and the field positions of the chosen
// names. GUI-free: TChooseXY shows it, the script interpreter and the
// analyses change and read it. The choice lasts between analyses; names
// that are no longer variables of the data file are dropped when the list
// is rebuilt.
//
// Field positions are indexes into VarInfoList (the data table's fields in
// order, from 0); -1 for a name the table does not hold.
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// A list of field positions read from entry 1 (PosListX[1] is the first X
// variable's field). It grows as needed: any number of names can be chosen.
class PositionList
{
public:
    // Entry k, 1 <= k <= count(); throws std::out_of_range outside.
    int operator[](int k) const { return m_items.at(std::size_t(k - 1)); }
    int count() const { return int(m_items.size()); }
    void clear() { m_items.clear(); }
    void append(int position) { m_items.push_back(position); }
    const std::vector<int> &values() const { return m_items; }

private:
    std::vector<int> m_items;
};

// The two lists names can be chosen into.
enum class ChosenList { X, Y };

class ChooserModel
{
public:
    // Variables not chosen yet, of the filtered type (the window's VarList).
    QStringList VarList;
    // Chosen X and Y variables, in the order chosen (IndepList, DepList).
    QStringList IndepList;
    QStringList DepList;
    // The weight variable; empty for none (WeightVarName).
    QString WeightVarName;
    // The type filter's item index: 0 all, 1 numeric, 2 text, 3 date and
    // time, 4 Boolean, 5 and above the variable sets (ListType).
    int ListTypeIndex = 0;
    // VarList in alphabetical order instead of field order (VarSorted).
    bool VarSorted = false;
    // Which button a double-click in VarList acts as: 1 X, 2 Y, 3 weight.
    int ChooserTarget = 1;

    // Field positions of the chosen names, filled by ResolveChosenPositions.
    PositionList PosListX;
    PositionList PosListY;
    PositionList PosListXY;  // the X positions, then the Y positions

    QStringList &list(ChosenList which) { return which == ChosenList::X ? IndepList : DepList; }

    // Rebuilds VarList: the variables of the filtered type, less the chosen
    // ones and the weight; then drops chosen names that are no longer
    // variables. Chosen names are never filtered by type.
    void RefreshChooserVarList();

    // Moves the selected rows of VarList to the end of a chosen list; a name
    // the list already holds stays in VarList. Returns the VarList row to
    // select afterwards (-1: none), then UpdateSelectionCounts.
    int IncludeItems(ChosenList target, const QList<int> &selectedRows);
    // Moves the selected rows of a chosen list back to VarList (at their
    // field-order places, or their alphabetical places when sorted).
    // Returns the row of the chosen list to select afterwards (-1: none),
    // then UpdateSelectionCounts.
    int ExcludeItems(ChosenList target, const QList<int> &selectedRows);

    // The weight button: with a weight set it goes back to VarList;
    // otherwise the VarList row (when >= 0) becomes the weight. Sets
    // ChooserTarget to 3; WeightVarIndex follows at once. True when
    // something changed.
    bool PutWeight(int varListRow);
    // What the weight button does next: true "<" (remove), false ">" (set).
    bool weightButtonRemoves() const { return !WeightVarName.isEmpty(); }

    // The "&Sorted" box: on sorts VarList as it stands; off rebuilds it in
    // field order.
    void SetSorted(bool sorted);

    // The X and Y lists change places ("&Exchange").
    void Exchange() { IndepList.swap(DepList); }
    // Empties both chosen lists and rebuilds VarList; the weight stays.
    void ClearVariablesClick();

    // Removes from a list every name that is not a variable of the data file.
    static void RemoveInvalidString(QStringList &names);
    static bool InDestList(const QString &name, const QStringList &names) { return names.contains(name); }

private:
    void insertSorted(const QString &name);
};

// The one chooser of the program.
ChooserModel &TheChooser();

// The model half of the chooser requests of the shell services
// (core/shell_services.h): the lists and the weight emptied; the type
// filter taken off a variable set (entries above 4 are the sets).
void ClearChooserModel();
void ResetChooserModelSetFilter();

// The counts, always those of the lists.
int NbVarX();
int NbVarY();
int NbVarXY();

// The chosen weight variable's field index, -1 for none (set by UpdateSelectionCounts).
extern int WeightVarIndex;

// Refreshes what depends on the lists: "X : n     Y : m" in the main
// window's status panel 2 while a data file is open, and WeightVarIndex.
void UpdateSelectionCounts();

// Fills PosListX, PosListY and PosListXY from the chosen names.
void ResolveChosenPositions();

// AnalysisVarNames := the X names, then the Y names.
void LoadChosenVariables();

// Whether the variable at a field index has a numeric stored type (small
// integer to time, Boolean included).
bool IsNumericVar(int fieldIndex);

// Before an analysis that needs numbers: when a checked list holds a
// variable that is not numeric, asks once "<name> is not numeric - Remove
// all invalid variable types"; Yes removes every such variable from the
// checked lists, No sets StopRequested and removes nothing. Then
// UpdateSelectionCounts.
void RemoveNonNumericChoices(bool checkX, bool checkY);

// The field index of a variable name (compared without case), -1 when the
// data file has no such variable.
int FieldIndexOf(const QString &name);

// The names a variable list shows for a type-filter index (see
// ListTypeIndex): the data table's fields less the hidden key field
// "R3C_N0", of that type; for 5 and above the members of variable set
// index - 5 that are still fields, in the set's order. Sorted
// alphabetically (without case) when asked.
QStringList VariableListNames(int kind, bool sorted);

// The entries of the type filter: "All", "Numeric", "Strings", "Date",
// "Boolean", then every variable set's name.
QStringList VarTypeFilterItems();
// The entry to select after refilling: the one with the previous text, else
// "Numeric".
int VarTypeFilterSelection(const QStringList &items, const QString &previousText);

// Indent blanks followed by the description of the variable at a field
// index; empty outside the variable list.
QString IndentedVarDescription(int indent, int fieldIndex);
