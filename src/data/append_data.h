#pragma once
// Adding another data file to the open data set: its cases (File > Data >
// Append > Cases, the script's APPENDFROM) or its variables matched on key
// variables (Append > Variables, the script's MATCH).
//
// Both read the other file through AppendSource: a packed project is staged
// into TempFolder and its table read from there; whatever happens, the
// folder is emptied when the source goes. Values are copied typed by the
// table engine; a value a field cannot take leaves that cell empty and is
// counted, and one warning names the fields at the end. Nothing here shows
// a box: the menu handlers and the script commands show the texts.
#include "platform/xbase/table.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

// The other data file, open for reading.
class AppendSource
{
public:
    AppendSource() = default;
    ~AppendSource();
    AppendSource(const AppendSource &) = delete;
    AppendSource &operator=(const AppendSource &) = delete;

    // Opens a packed project (through TempFolder) or a table. The reason,
    // naming the file, when it cannot be read; "" on success.
    QString open(const QString &file);
    void close();

    xbase::Table table;
    QString fileName; // the file as named by the caller
    QString tablePath; // the table actually read
    // The side database beside the table (empty when there is none).
    QString sidePath;

private:
    bool m_staged = false;
};

// "3 values could not be stored and were left empty: NAME (2), SCORE (1)";
// "" when nothing was refused. Fields in the order given.
QString RefusedValuesText(const std::vector<std::pair<QString, std::uint64_t>> &counts);

struct AppendCasesResult
{
    QString error;   // nothing changed
    QString warning; // refused values, pictures not found
    std::uint32_t appended = 0;
};

// Appends every case of the file to the open data set (ModifyData and
// CreateRecord needed): fields matched by name without case, "R3C_N0"
// drawn afresh for each new case, pictures copied into the open file's
// side database. The data is marked modified when a case was appended.
AppendCasesResult AppendCasesFromFile(const QString &file);

// ---- Matching -----------------------------------------------------------------

// The open file's variables (not "R3C_N0") that the source also holds,
// compared without case, memo and blob fields left out; sorted.
QStringList CommonVariables(const xbase::Table &source);
// The source's fields the open file lacks (names without case), "R3C_N0"
// left out; in the source's field order.
QStringList VariablesToAdd(const xbase::Table &source);

struct MatchResult
{
    QString error;   // nothing changed
    QString warning; // duplicate source keys, refused values
    int added = 0;
    std::uint32_t matched = 0; // cases that found a record
};

// The check MATCH makes before anything changes: every key a common
// variable (659 otherwise), the limit of variables (750); "" when it may
// run.
QString MatchRefusal(const AppendSource &source, const QStringList &keys, const QStringList &toAdd);

// Adds the variables `toAdd` (source field names) in one restructure and
// fills each case from the first source record whose keys equal its own
// (texts exact but for trailing blanks, numbers by value, dates by day; a
// missing key matches nothing). A key whose kind differs between the files
// is refused before anything changes.
MatchResult MatchVariables(AppendSource &source, const QStringList &keys, const QStringList &toAdd);

// The MATCH command recorded for a match: one line, or, when the user
// narrowed the variables to add, the FILE and KEY line followed by the
// /KEEP lines cut after 74 characters.
QStringList MatchRecordLines(const QString &file, const QStringList &keys, const QStringList &toAdd,
                             bool narrowed);
