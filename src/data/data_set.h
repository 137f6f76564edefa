#pragma once
// The open data set underneath the data editor window: the table, its field
// names, and the operations bound to DataFileName that are not the window's
// own (reading the side files, saving the packed project).
//
// The dictionary (VarInfoList), the variable sets (VarSetList, SetTabs) and
// the access rights (DataAccessRights) are program-wide: every analysis and
// the import and export paths read them.
//
// The window fills the hooks; without them the model works alone (tests,
// script runs).
#include "platform/xbase/table.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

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

    struct Hooks
    {
        // The grid's current column; -1 when there is none.
        std::function<int()> currentColumn;
        // Reopens the table after a save and shows the record (a physical
        // record number, 0 for none) and the column (-1 for none). Without
        // it the table and the side database are simply opened again.
        std::function<void(std::uint32_t recno, int column)> reopen;
        // The window shows the new caption and state.
        std::function<void()> refresh;
    } hooks;

    bool isOpen() const { return Table1.isOpen(); }
    // Fills FieldListBox from the open table.
    void refreshFieldList();
    // Reads the dictionary, value labels and variable sets of the open table.
    void readSideFiles();

    // Packs the work members of the open project into SingleFileName (see
    // packed_project.h for the rules): the table and the side database are
    // closed first; the members are converted when the target is of the
    // other kind (".kprj" or ".kpj", without case), and then the program's
    // text mode follows; the old archive becomes its ".bak"; the work copy
    // of the project settings gets "SUP Modified" = "F" after packing;
    // ProjectFileName and the caption name the target. With Reopen the table
    // is opened again at the same record and column, also after an error.
    // DataModified is cleared only when the archive was written. False
    // (after showing the error) on failure; the old archive then stays.
    bool SaveNpkFile(const QString &SingleFileName, bool Reopen);

private:
    void reopenAt(std::uint32_t recno, int column);
};
