#pragma once
// Variable sets: named subsets of the variables, kept in the ".set" file
// (Windows-1252, no byte-order mark): for each set a line with its name,
// then one line per member, a TAB followed by the variable name.
//
// The data editor shows the sets as tabs under its grid: "All" followed by
// the set names. The captions live here as a list; the tab bar draws them.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct TVariableSet
{
    QString Name;         // at most 30 characters
    QStringList Members;  // variable names
};

using VariableSetList = QList<TVariableSet>;

// The variable sets of the open data file, in file order.
extern VariableSetList VarSetList;

// The captions of the set tabs ("All", then one per set) and the selected tab.
struct VariableSetTabs
{
    QStringList captions;
    int selected = 0;
    // Called after the captions or the selection changed (the tab bar).
    std::function<void()> changed;

    void reset();  // only "All", selected
};
extern VariableSetTabs SetTabs;

inline constexpr int kMaxSetNameLength = 30;
inline constexpr int kMaxSetMemberLength = 12;

struct VariableSetsReadResult
{
    QStringList captions;      // one per set: the whole name line
    int firstDamagedLine = 0;  // 1-based line of the first member without a set, 0 when none
};

// Builds the sets from the lines of a ".set" file: a line beginning with a
// TAB names a member (up to 12 characters), kept only when fieldNames holds
// it (compared without case; the field's spelling is kept); an empty line is
// passed over; any other line starts a set named by its first 30
// characters. A member before any set is skipped.
VariableSetsReadResult ParseVariableSetLines(const QStringList &lines, const QStringList &fieldNames,
                                             VariableSetList &sets);

// The lines of the ".set" file. A TAB, CR or LF in a name becomes a blank.
QStringList VariableSetFileLines(const VariableSetList &sets);

// ---- The open data file ------------------------------------------------------

// Rebuilds VarSetList and the tabs from the ".set" file of DataFileName,
// members checked against the table's field names; selects tab 0.
void ReadVariableSets(const QStringList &fieldNames);

// Writes the ".set" file from VarSetList (and deletes it when no set is
// left), then UpdateSets. Throws SideFileError when the file cannot be
// written; a warning names the file when characters had to be replaced.
void SaveVariableSets();

// Rebuilds the tab captions from VarSetList, keeping the selected caption
// when a tab still has it, else selecting tab 0.
void UpdateSets();
