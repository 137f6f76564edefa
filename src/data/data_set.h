#pragma once
// The open data set underneath the data editor window: the table, its field
// names, the filter and sort state, and the operations bound to DataFileName
// that are not the window's own: opening, reopening and closing the data
// file, reading the side files, saving the packed project.
//
// The dictionary (VarInfoList), the variable sets (VarSetList, SetTabs) and
// the access rights (DataAccessRights) are program-wide: every analysis and
// the import and export paths read them.
//
// The window fills the hooks; without them the model works alone (tests,
// script runs). What the model asks of other windows (recorder, chooser,
// menus) goes through core/shell_services.h.
#include "platform/guard.h"
#include "platform/xbase/table.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// The filter and sort state of the open data set (see DataSet).
struct QueryState
{
    bool IsFilterActive = false;
    QString FilterStr;
    bool IsSortActive = false;
    QString SortExp;
    bool IsSortAscending = true;
    bool operator==(const QueryState &) const = default;
};

class DataSet
{
public:
    DataSet() = default;
    DataSet(const DataSet &) = delete;
    DataSet &operator=(const DataSet &) = delete;

    // The open table (exclusive).
    xbase::Table Table1;
    // Its field names in field order, the hidden key "R3C_N0" included.
    QStringList FieldListBox;
    // The data window's caption: "Data - NONE", or text 591 "Data - " and
    // the file name of ProjectFileName.
    QString Caption = QStringLiteral("Data - NONE");

    // Filter and sort: reset by every open. The order "MAIN" of Table1
    // holds them while active; the texts stay as the user typed them, also
    // while their flag is off.
    bool IsFilterActive = false;
    QString FilterStr;
    bool IsSortActive = false;
    QString SortExp;
    bool IsSortAscending = true;
    // The case-description template of the open file ("Case #{CASENUM}").
    QString CaseDescTemplate;

    struct Hooks
    {
        // The grid's current column; -1 when there is none.
        std::function<int()> currentColumn;
        // Reopens the table after a save and shows the record (a physical
        // record number, 0 for none) and the column (-1 for none). Without
        // it ReOpenDataFile runs and the record becomes current again.
        std::function<void(std::uint32_t recno, int column)> reopen;
        // The window shows the new caption and state.
        std::function<void()> refresh;
        // The table was opened, reopened or closed: views drop what they
        // showed of it and show it afresh.
        std::function<void()> tableReset;
        // Before the file closes: the window puts the column widths the user
        // set into the dictionary; true when any changed.
        std::function<bool()> collectDisplayWidths;
        // The case-description form takes the new template.
        std::function<void(const QString &)> caseDescription;
        // The order "MAIN" was built again or dropped: views show the rows
        // in the new order and the filter panel the filter in force.
        std::function<void()> orderChanged;
        // A data operation ended: views show the data afresh, with the
        // record (a physical number, 0 for the first row) current and the
        // column (-1: as it was) selected.
        std::function<void(std::uint32_t recno, int column)> showCase;
    } hooks;

    bool isOpen() const { return Table1.isOpen(); }
    // Fills FieldListBox from the open table.
    void refreshFieldList();
    // Reads the dictionary, value labels and variable sets of the open table.
    void readSideFiles();

    // Opens a data file: a packed project (".kprj", legacy ".kpj"), a loose
    // ".dbf" (converted into a ".kprj" beside it first) or the sibling
    // product's project table "NTRPROJ.DBF" (opened in place). Names are
    // used as given; extensions compare without case.
    //
    // Everything that can fail is checked before the open file is touched:
    // the archive is staged into a fresh folder and its table checked by the
    // engine, a loose table is converted. Only then is the previous file
    // closed (through CloseDataFile when it has unsaved changes, which may
    // be cancelled) and the staged members moved into ProjectWorkFolder.
    // Any failure shows the reason and returns false; the previous file then
    // stays open (unless it was already closed), nothing is recorded and the
    // history is unchanged. On success the command OPEN "<file>"; is
    // recorded (the packed project's name, or the table opened in place) and
    // ProjectFileName heads the data-file history.
    bool OpenDataFile(const QString &DbFileName);

    // Opens DataFileName again after the table was closed for a restructure,
    // a save or a bulk change, keeping the filter and sort. When that fails
    // and the work copy holds no unsaved changes, opens ProjectFileName
    // afresh. True when a table is open afterwards.
    bool ReOpenDataFile();

    // Closes the data file (the main window's Close): the dictionary takes
    // the column widths the user set, "Data file changed!  Do you want to
    // save?" is asked when it changed (Yes saves, No drops the changes,
    // Cancel keeps the file open and returns false; a failed save also keeps
    // it open), then the table closes, the lists empty and the project work
    // folder is emptied. True when no file is open afterwards.
    bool CloseDataFile();

    // Rebuilds the order "MAIN" from the filter and sort state: without a
    // filter or sort the engine's order is dropped, otherwise one order is
    // built (key SortExp, or "RECNO()" without a sort; condition FilterStr;
    // descending when the sort is) and its first case becomes current. The
    // gauge shows the build. The engine's reason when it fails (it then
    // keeps the order it had); nothing is shown.
    QString SetQueryAndSort();

    QueryState queryState() const;
    // Puts a new filter and sort state in force. When the engine refuses the
    // order, "Cannot create index file.  " and its reason are shown, the
    // previous state comes back (the engine kept its order) and the result
    // is false: the flags always tell the order in force.
    bool ApplyQueryState(const QueryState &state);
    // What the filter panel above the grid shows: text 600 " FILTER: " and
    // FilterStr while a filter is in force, else nothing.
    QString QueryPanelText() const;
    // Drops the order and deletes an index file an older program left
    // beside the table (NAME.IDX, any letter case).
    void DeleteSort();
    // The engine's progress during long operations moves the main gauge
    // (and lets the window repaint); clearing puts the gauge back to 0.
    void SetGaugeHook();
    void ClearGaugeHook();

    // Empties a field of the current case (NULL, or its missing code where
    // it cannot be NULL) and posts it; a field that cannot be emptied is
    // named in an error box and the post still runs.
    void PutBlank(const QString &sFieldName);

    // ---- Writing cases (case_editing.cpp) ---------------------------------------
    // Each asks requireRight first (AccessRightError) and writes nothing
    // when refused; an engine error (xbase::Error) leaves the record as it
    // was. The table's events mark the data modified.

    // Stores a typed text into a field of record recno and posts it
    // (ModifyData). A text the field cannot take throws IllegalCellValue.
    void WriteCellText(std::uint32_t recno, int field, const QString &text);
    // Appends a new case, posts it and makes it current (CreateRecord).
    std::uint32_t AppendCase();
    // Deletes the current case (DeleteRecord); the next case becomes
    // current.
    void DeleteCurrentCase();
    // Stores a memo's text (lines ended by CR LF) or a blob's bytes into
    // record recno and posts (ModifyData). False, with nothing written,
    // for more than kMaxMemoBytes.
    bool StoreMemoText(std::uint32_t recno, int field, const QString &text);
    bool StoreBlobBytes(std::uint32_t recno, int field, const std::string &bytes);

    // Packs the work members of the open project into SingleFileName (see
    // packed_project.h for the rules): the table and the side database are
    // closed first; the members are converted when the target is of the
    // other kind (".kprj" or ".kpj", without case), and then the program's
    // text mode follows; the old archive becomes its ".bak"; the work copy
    // of the project settings gets "SUP Modified" = "F" after packing;
    // ProjectFileName and the caption name the target, and the program holds
    // its "file in use" lock again. With Reopen the table is opened again at
    // the same record and column, also after an error. DataModified is
    // cleared only when the archive was written. False (after showing the
    // error) on failure; the old archive then stays.
    bool SaveNpkFile(const QString &SingleFileName, bool Reopen);

    // The advisory lock held on the open packed project.
    const FileLock &projectLock() const { return m_projectLock; }

private:
    void reopenAt(std::uint32_t recno, int column);
    void dropFailedOrderParts();
    void closeTable();
    void openSideDatabase();
    void clearFilterAndSort();
    void openTable(const QString &name);
    void resetViews();

    FileLock m_projectLock;
};

// The data set of the program (the data editor's model).
DataSet &TheDataSet();

// Set while an operation writes many cases: posts then leave the data
// window alone until the operation shows its result.
extern bool BulkUpdateActive;
// The data changed: DataModified, and (unless BulkUpdateActive) the menus
// and the data window follow.
void MarkDataModified();

// The sibling product's project table is open (edited in place).
extern bool SiblingProjectOpen;

// Offers, at start, to save the members an earlier run left in
// ProjectWorkFolder as "<public name> (recovered).kprj". Yes saves them and
// shows "<file> recovered!", then empties the folder; a failed save keeps
// them for the next start. No empties the folder. Nothing happens without
// "NtrProj.dbf" there.
void RecoverUnsavedProject();
