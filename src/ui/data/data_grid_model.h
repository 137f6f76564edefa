#pragma once
// The grid model over the open data set: one row per case in the table's
// current order, one column per field (column index = field index = index in
// VarInfoList; the view hides the key field "R3C_N0").
//
// A row is decoded only when a view asks for it, with a small cache of the
// texts shown. Deleted records are hidden without a pass at open: the model
// counts every record not yet known to be deleted, learns the delete flags
// of the first records at once and the rest in idle-time slices, and takes
// out the rows of the deleted records it finds. A row the model still takes
// for a record that turns out to be deleted shows empty until the slice that
// finds it runs.
//
// SetGridProxy shows a chosen list of fields (the members of a variable
// set) in their own order, with the set grid's display rules.
#include "data/grid_display.h"

#include <QAbstractProxyModel>
#include <QAbstractTableModel>
#include <QHash>
#include <QStyledItemDelegate>
#include <QTimer>

#include <cstdint>
#include <vector>

class DataSet;

class DataGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles {
        SetDisplayRole = Qt::UserRole + 1,  // the set grid's text of the cell
        RecnoRole,                          // the record number of the row
        AlignmentRole,                      // the variable's Alignment (0 left, 1 right, 2 centred)
    };

    explicit DataGridModel(DataSet &data, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Stores an edited text into the record (the text callbacks' rules);
    // an unchanged text stores nothing. Errors are shown and store nothing.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The table was opened, reopened, restructured or closed.
    void resetTable();
    // Texts may show differently (labels switched, display settings).
    void refreshTexts();
    // Cells can be edited (the file's right to modify data).
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }

    // The record a row shows; 0 for none.
    std::uint32_t recnoOfRow(int row) const;
    // The row of a record; -1 when it is not shown.
    int rowOfRecno(std::uint32_t recno) const;

    // The last setData was refused (rights, an illegal value, the engine).
    bool lastEditFailed() const { return m_lastEditFailed; }
    // A record was written outside setData (blank, paste, label item): the
    // texts shown follow.
    void recordWritten(std::uint32_t recno, int row);

    // Learns the delete flags of up to `records` more records and takes out
    // the rows of the deleted ones. True when every flag is known.
    bool learnDeletedRecords(std::uint32_t records);
    bool deletedRecordsKnown() const;

    // Records learned per idle slice, and at once when the table is reset.
    static constexpr std::uint32_t kSliceRecords = 65536;
    static constexpr std::uint32_t kFirstRecords = 2048;

signals:
    // A cell was changed by an edit.
    void cellEdited(int row, int column);
    // A written record may stand on another row now (the table has an
    // order): the views reset and find it.
    void recordMoved(std::uint32_t recno);

private:
    void syncLearnedRows();
    void scheduleScan(int delayMs = 0);
    QString cellText(int row, int column, GridView view) const;

    DataSet &m_data;
    int m_rows = 0;
    int m_columns = 0;
    bool m_editable = true;
    bool m_ordered = false;
    bool m_lastEditFailed = false;
    std::uint32_t m_scannedUpTo = 0;  // delete flags of records 1..m_scannedUpTo are taken into the rows
    std::size_t m_deletedTaken = 0;   // deleted records among them
    QTimer m_scan;
    mutable QHash<quint64, QString> m_cache[2];
};

// The columns of a source grid model chosen by field index, in a given
// order; shows the set grid's texts.
class SetGridProxy : public QAbstractProxyModel
{
    Q_OBJECT
public:
    explicit SetGridProxy(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *source) override;
    void setColumns(const std::vector<int> &fields);
    const std::vector<int> &columns() const { return m_columns; }

    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<int> m_columns;
    std::vector<QMetaObject::Connection> m_connections;
};

// Paints a cell's text by its variable's alignment: left 2 pixels in from
// the left edge, right ending 2 pixels before the right edge, or centred;
// the text's bottom 2 pixels above the cell's bottom. Edits start from the
// model's edit text.
//
// Enter in an open editor commits the text and closes the editor, then
// asks the window to move to the next case (enterCommitted).
class DataGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    void enterCommitted();

protected:
    bool eventFilter(QObject *editor, QEvent *event) override;
};
