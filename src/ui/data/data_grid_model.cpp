/*
 * Serves the open table's rows and cells to a grid, directly and through a proxy that picks and
 * reorders columns, and paints the cell texts. A request goes from row to record number to decoded
 * text, which is cached for each kind of view. Without an order, the row count starts near the
 * physical count and shrinks as timer slices learn delete flags; m_rows, m_scannedUpTo and
 * m_deletedTaken must therefore change together. With an order, the table itself maps positions to
 * records. After the table is opened or restructured, resetTable has to run so that these counts
 * match it again.
 */
#include "ui/data/data_grid_model.h"

#include "core/message_boxes.h"
#include "core/project_state.h"
#include "data/case_editing.h"
#include "data/data_set.h"
#include "data/variable_info.h"

#include <QKeyEvent>
#include <QPainter>
#include <QApplication>

#include <algorithm>

namespace {

// Limit for each of the two caches, not for both together.
constexpr int kMaxCachedCells = 20000;

// The record number fills the upper 32 bits and the column the lower 32, so record 3, column 5
// gives 3 * 2^32 + 5. Keying by record instead of row keeps entries valid when rows above are
// removed.
quint64 cacheKey(std::uint32_t recno, int column)
{
    return (static_cast<quint64>(recno) << 32) | static_cast<quint32>(column);
}

} // namespace

DataGridModel::DataGridModel(DataSet &data, QObject *parent) : QAbstractTableModel(parent), m_data(data)
{
    // Single shot, so each slice returns to the event loop and the next one is armed only while
    // flags remain unknown. A closed or ordered table also reports done, which ends the chain.
    m_scan.setSingleShot(true);
    connect(&m_scan, &QTimer::timeout, this, [this] {
        if (!learnDeletedRecords(kSliceRecords))
            scheduleScan();
    });
}

int DataGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

// Rebuilds the counts from the table's present state. The views drop their indexes and selection,
// so this is for a changed table; refreshTexts is enough when only the texts differ.
void DataGridModel::resetTable()
{
    // A slice still waiting was meant for the previous state of the table.
    m_scan.stop();
    beginResetModel();
    m_cache[0].clear();
    m_cache[1].clear();
    xbase::Table &t = m_data.Table1;
    if (!t.isOpen()) {
        m_rows = m_columns = 0;
        m_scannedUpTo = 0;
        m_deletedTaken = 0;
        m_ordered = false;
    } else {
        m_columns = t.fieldCount();
        m_ordered = !t.orderName().empty();
        if (m_ordered) {
            // The order decides which records have rows, so no flags are learned here.
            // m_scannedUpTo and m_deletedTaken keep old values, which does no harm because their
            // readers test m_ordered first.
            m_rows = static_cast<int>(t.recordCount());
        } else {
            // The first screen never waits for the whole table.
            if (t.deletedRecordsKnownUpTo() < kFirstRecords)
                t.learnDeletedRecords(kFirstRecords - t.deletedRecordsKnownUpTo());
            m_scannedUpTo = t.deletedRecordsKnownUpTo();
            m_deletedTaken = t.knownDeletedRecords().size();
            // Deleted records further on still count as rows for now: 10000 physical records with
            // 12 deleted ones found give 9988 rows.
            m_rows = static_cast<int>(t.physicalCount() - m_deletedTaken);
        }
    }
    endResetModel();
    if (t.isOpen() && !m_ordered && !t.deletedRecordsKnown())
        scheduleScan();
}

// Rows and columns stay the same, so change signals suffice and the views keep their selection and
// scroll position. The caches go first, because a view may read again as soon as it gets the
// signal.
void DataGridModel::refreshTexts()
{
    m_cache[0].clear();
    m_cache[1].clear();
    // An empty table has no valid last cell to name in the signal.
    if (m_rows > 0 && m_columns > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
    if (m_columns > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

void DataGridModel::setEditable(bool editable)
{
    m_editable = editable;
}

// A timer already running is left alone; otherwise repeated calls from painting would keep pushing
// the slice back.
void DataGridModel::scheduleScan(int delayMs)
{
    if (!m_scan.isActive())
        m_scan.start(delayMs);
}

// Also true for a closed or ordered table, where there is nothing to learn.
bool DataGridModel::deletedRecordsKnown() const
{
    return m_ordered || !m_data.Table1.isOpen() || m_data.Table1.deletedRecordsKnown();
}

// The table holds the progress of the learning; the model only brings its rows up to that point
// afterwards. Rows can vanish during this call, so row numbers taken before it may be stale.
bool DataGridModel::learnDeletedRecords(std::uint32_t records)
{
    xbase::Table &t = m_data.Table1;
    if (!t.isOpen() || m_ordered)
        return true;
    const bool done = t.learnDeletedRecords(records);
    syncLearnedRows();
    return done;
}

// Takes out the rows of deleted records between m_scannedUpTo and the table's own mark. The
// table's list must be ascending, as the binary searches and the run detection rely on it.
void DataGridModel::syncLearnedRows()
{
    const xbase::Table &t = m_data.Table1;
    const std::uint32_t upTo = t.deletedRecordsKnownUpTo();
    if (upTo <= m_scannedUpTo)
        return;
    const std::vector<std::uint32_t> &deleted = t.knownDeletedRecords();
    // upper_bound skips m_scannedUpTo itself, which the rows already reflect.
    auto it = std::upper_bound(deleted.begin(), deleted.end(), m_scannedUpTo);
    const auto end = std::upper_bound(deleted.begin(), deleted.end(), upTo);
    // Each run of consecutive deleted records is one block of rows: the row
    // of a record is its number less one less the deleted records before it.
    while (it != end) {
        auto runEnd = it + 1;
        while (runEnd != end && *runEnd == *(runEnd - 1) + 1)
            ++runEnd;
        // With records 3, 4 and 9 deleted and nothing taken yet, the run 3-4 has none before it
        // and removes rows 2 and 3. Record 9 then has two before it and stands on row 9 - 1 - 2 =
        // 6, which is right because the earlier run is already gone.
        const int before = static_cast<int>(it - deleted.begin());
        const int row = static_cast<int>(*it) - 1 - before;
        const int count = static_cast<int>(runEnd - it);
        if (row >= 0 && row + count <= m_rows) {
            beginRemoveRows({}, row, row + count - 1);
            // The marks move between begin and end, together with m_rows, so a view that asks for
            // record numbers on rowsRemoved gets the new mapping.
            m_scannedUpTo = *(runEnd - 1);
            m_deletedTaken = static_cast<std::size_t>(runEnd - deleted.begin());
            m_rows -= count;
            endRemoveRows();
        }
        it = runEnd;
    }
    // The records after the last deleted one are covered too, although no row changed for them.
    m_scannedUpTo = upTo;
    m_deletedTaken = static_cast<std::size_t>(end - deleted.begin());
}

// Turns a row into a record number by adding the deleted records before it. Only deletions already
// taken out of the rows may count, or the mapping would run ahead of what the views show.
std::uint32_t DataGridModel::recnoOfRow(int row) const
{
    const xbase::Table &t = m_data.Table1;
    if (row < 0 || row >= m_rows || !t.isOpen())
        return 0;
    const auto position = static_cast<std::uint32_t>(row) + 1;
    if (m_ordered)
        return t.recnoAtPosition(position);
    const std::vector<std::uint32_t> &deleted = t.knownDeletedRecords();
    // The table may know more deleted records than the rows reflect, so the list is cut at
    // m_deletedTaken. The minimum keeps the iterator inside a list that has become shorter.
    const auto takenEnd = deleted.begin() + static_cast<std::ptrdiff_t>(std::min(m_deletedTaken, deleted.size()));
    const std::uint32_t taken = static_cast<std::uint32_t>(takenEnd - deleted.begin());
    // Past the scanned part every record still has a row, so the shift is constant: with 2048
    // scanned and 12 taken, position 2037 is record 2049.
    std::uint32_t recno = position + taken;
    if (position <= m_scannedUpTo - taken) {
        // Within the records whose flags the rows follow: the least record
        // number r with r = position + (deleted records up to r).
        recno = position;
        // With 3, 4 and 9 deleted, position 3 tries record 3 (one deleted up to it), then 4 (two),
        // then 5 (still two) and stops at 5. The number never falls and the shift cannot exceed
        // the taken count, so the loop ends.
        for (;;) {
            const auto upTo = static_cast<std::uint32_t>(std::upper_bound(deleted.begin(), takenEnd, recno)
                                                         - deleted.begin());
            if (position + upTo == recno)
                break;
            recno = position + upTo;
        }
    }
    // A row past the table's present end yields 0, as for no record.
    return recno <= t.physicalCount() ? recno : 0;
}

// The reverse of recnoOfRow, under the same rule that only deletions already taken count.
int DataGridModel::rowOfRecno(std::uint32_t recno) const
{
    const xbase::Table &t = m_data.Table1;
    if (!t.isOpen() || recno < 1 || recno > t.physicalCount())
        return -1;
    if (m_ordered) {
        const std::uint32_t position = t.positionOf(recno);
        return position == 0 ? -1 : static_cast<int>(position) - 1;
    }
    // The flag is read directly, so a deleted record has no row here even while its row still
    // waits for the slice that removes it.
    if (t.isDeleted(recno))
        return -1;
    const std::vector<std::uint32_t> &deleted = t.knownDeletedRecords();
    const auto takenEnd = deleted.begin() + static_cast<std::ptrdiff_t>(std::min(m_deletedTaken, deleted.size()));
    // Counts the taken deletions before the record: with 3, 4 and 9 deleted, record 5 has two
    // before it and stands on row 5 - 1 - 2 = 2.
    const auto before = std::lower_bound(deleted.begin(), takenEnd, recno) - deleted.begin();
    const int row = static_cast<int>(recno) - 1 - static_cast<int>(before);
    return row < m_rows ? row : -1;
}

// Gives the text for one kind of view, decoding it only on a cache miss. An invalid row or column
// gives an empty text and leaves the cache alone.
QString DataGridModel::cellText(int row, int column, GridView view) const
{
    const xbase::Table &t = m_data.Table1;
    const std::uint32_t recno = recnoOfRow(row);
    if (recno == 0 || column < 0 || column >= t.fieldCount())
        return {};
    // Only records past m_scannedUpTo need this test, as the rows of earlier deleted ones are
    // gone. The row is not removed here, because a view is in the middle of reading; the timer
    // does it later.
    if (!m_ordered && recno > m_scannedUpTo && t.isDeleted(recno)) {
        // Shown as a row before its flag was learned: the next slice takes it out.
        const_cast<DataGridModel *>(this)->scheduleScan();
        return {};
    }
    // The two kinds of view can show different texts for the same cell, so they must not share
    // entries.
    QHash<quint64, QString> &cache = m_cache[view == GridView::All ? 0 : 1];
    const quint64 key = cacheKey(recno, column);
    const auto hit = cache.constFind(key);
    if (hit != cache.constEnd())
        return *hit;
    const QString text = GridCellText(t, recno, column, view);
    // The cache keeps no order of use, so a full one is emptied whole and the visible cells fill
    // it again.
    if (cache.size() >= kMaxCachedCells)
        cache.clear();
    cache.insert(key, text);
    return text;
}

QVariant DataGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_data.Table1.isOpen())
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), column, GridView::All);
    case SetDisplayRole:
        return cellText(index.row(), column, GridView::Set);
    case Qt::EditRole: {
        const std::uint32_t recno = recnoOfRow(index.row());
        // Edit text bypasses the cache, which holds display texts only.
        return recno ? GridEditText(m_data.Table1, recno, column) : QString();
    }
    case RecnoRole:
        return static_cast<qulonglong>(recnoOfRow(index.row()));
    case AlignmentRole:
    case Qt::TextAlignmentRole: {
        // A column without an entry in VarInfoList is shown left aligned.
        const int alignment = column < VarInfoList.count() ? VarInfoList[column].Alignment : 0;
        // The delegate gets the bare number because it places the text itself; the Qt role gets
        // flags.
        if (role == AlignmentRole)
            return alignment;
        const Qt::Alignment horizontal = alignment == 1 ? Qt::AlignRight : alignment == 2 ? Qt::AlignHCenter
                                                                                           : Qt::AlignLeft;
        return QVariant::fromValue(horizontal | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // The row's number on screen, not the record number: with record 3 deleted and its row
        // gone, record 4 is labelled 3.
        if (role == Qt::DisplayRole)
            return section + 1;
        return {};
    }
    if (section < 0 || section >= m_columns)
        return {};
    if (role == Qt::DisplayRole)
        return section < m_data.FieldListBox.size() ? m_data.FieldListBox[section] : QString();
    if (role == Qt::ToolTipRole && section < VarInfoList.count())
        return VarInfoList[section].Description;
    return {};
}

// Decides what may be edited, and setData asks it again, so a write cannot pass by a rule set
// here.
Qt::ItemFlags DataGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const xbase::Table &t = m_data.Table1;
    // The table is asked for its own field count, so the field lookup below stays in range even if
    // m_columns lags behind.
    if (!m_editable || !t.isOpen() || index.column() >= t.fieldCount())
        return f;
    const xbase::Field &field = t.field(index.column());
    // Memo, rich-text and picture cells are edited in the memo pane.
    if (field.isMemo() || field.isBinaryMemo())
        return f;
    if (IsKeyFieldName(QString::fromStdString(field.name)))
        return f;
    if (index.column() < VarInfoList.count() && VarInfoList[index.column()].ReadOnly)
        return f;
    return f | Qt::ItemIsEditable;
}

// A refusal for role, flags or a missing record returns false with m_lastEditFailed still clear;
// only a failed write sets it. Callers can thus tell an error already reported from an edit that
// never applied.
bool DataGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    m_lastEditFailed = false;
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    xbase::Table &t = m_data.Table1;
    const std::uint32_t recno = recnoOfRow(index.row());
    if (recno == 0)
        return false;
    const QString text = value.toString();
    // Compared with the edit text, not the display text, since that is what the editor started
    // from. No cellEdited follows.
    if (text == GridEditText(t, recno, index.column()))
        return true;
    try {
        // The first matching handler wins, so the two specific ones must stand before the
        // std::exception one.
        m_data.WriteCellText(recno, index.column(), text);
    } catch (const AccessRightError &) {
        // The grid's own refusals only beep: the menus already show the state.
        m_lastEditFailed = true;
        QApplication::beep();
        return false;
    } catch (const IllegalCellValue &e) {
        m_lastEditFailed = true;
        ShowErrorMessage(e.text());
        return false;
    } catch (const std::exception &e) {
        m_lastEditFailed = true;
        ShowErrorMessage(QString::fromUtf8(e.what()));
        return false;
    }
    // Must come before cellEdited, so that listeners reading the cell do not get the old cached
    // text.
    recordWritten(recno, index.row());
    emit cellEdited(index.row(), index.column());
    return true;
}

// In an ordered table the row is ignored and only the record is announced. Otherwise a row out of
// range, such as -1, empties the caches without a signal.
void DataGridModel::recordWritten(std::uint32_t recno, int row)
{
    m_cache[0].clear();
    m_cache[1].clear();
    if (m_ordered) {
        // The edit may have moved the record within the order, or the
        // filter may hide it now: the views find it again.
        emit recordMoved(recno);
    } else if (row >= 0 && row < m_rows) {
        emit dataChanged(this->index(row, 0), this->index(row, m_columns - 1));
    }
}

// ---- SetGridProxy -------------------------------------------------------------------

SetGridProxy::SetGridProxy(QObject *parent) : QAbstractProxyModel(parent) {}

// Replaces the source inside one reset. The connections are kept in a list so that those to the
// old source can be cut; otherwise its signals would go on changing this proxy.
void SetGridProxy::setSourceModel(QAbstractItemModel *source)
{
    beginResetModel();
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    QAbstractProxyModel::setSourceModel(source);
    if (source) {
        m_connections.push_back(connect(source, &QAbstractItemModel::modelAboutToBeReset, this,
                                        [this] { beginResetModel(); }));
        m_connections.push_back(connect(source, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); }));
        // Rows match the source one to one, so row numbers pass through unchanged. Begin and end
        // are relayed separately to keep the change bracketed for the proxy's own views.
        m_connections.push_back(connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                        [this](const QModelIndex &, int first, int last) {
                                            beginRemoveRows({}, first, last);
                                        }));
        m_connections.push_back(connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); }));
        m_connections.push_back(connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
                                        [this](const QModelIndex &, int first, int last) {
                                            beginInsertRows({}, first, last);
                                        }));
        m_connections.push_back(connect(source, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); }));
        m_connections.push_back(connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this,
                                        [this] { emit layoutAboutToBeChanged(); }));
        m_connections.push_back(connect(source, &QAbstractItemModel::layoutChanged, this,
                                        [this] { emit layoutChanged(); }));
        m_connections.push_back(connect(source, &QAbstractItemModel::dataChanged, this,
                                        [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                                            // Neighbouring source columns may lie apart here or be
                                            // absent, so the full width of the changed rows is
                                            // reported.
                                            if (!m_columns.empty())
                                                emit dataChanged(index(topLeft.row(), 0),
                                                                 index(bottomRight.row(), columnCount() - 1));
                                        }));
        m_connections.push_back(connect(source, &QAbstractItemModel::headerDataChanged, this, [this] {
            if (!m_columns.empty())
                emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        }));
    }
    endResetModel();
}

// A reset is needed because both the number and the meaning of the columns change.
void SetGridProxy::setColumns(const std::vector<int> &fields)
{
    beginResetModel();
    m_columns = fields;
    endResetModel();
}

// With columns {4, 1}, proxy column 0 leads to source column 4. The columnCount test also stops
// indexes that no longer fit the source.
QModelIndex SetGridProxy::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || !sourceModel() || proxyIndex.column() >= columnCount())
        return {};
    return sourceModel()->index(proxyIndex.row(), m_columns[static_cast<std::size_t>(proxyIndex.column())]);
}

QModelIndex SetGridProxy::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    // A field listed twice maps back to its first place; one not listed has no index here.
    const auto it = std::find(m_columns.begin(), m_columns.end(), sourceIndex.column());
    if (it == m_columns.end())
        return {};
    return index(sourceIndex.row(), static_cast<int>(it - m_columns.begin()));
}

QModelIndex SetGridProxy::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex SetGridProxy::parent(const QModelIndex &) const
{
    return {};
}

int SetGridProxy::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->rowCount();
}

// One field index outside the source empties the whole proxy: {0, 7, 2} over five fields gives 0
// columns, not 2. The other methods rely on this before they index m_columns.
int SetGridProxy::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !sourceModel())
        return 0;
    // Fields the source no longer has are not shown.
    const int fields = sourceModel()->columnCount();
    for (int f : m_columns)
        if (f < 0 || f >= fields)
            return 0;
    return static_cast<int>(m_columns.size());
}

QVariant SetGridProxy::data(const QModelIndex &index, int role) const
{
    const QModelIndex source = mapToSource(index);
    if (!source.isValid())
        return {};
    // Only the display role is swapped for the set grid's text; edit text, record number and
    // alignment come from the source unchanged.
    return sourceModel()->data(source, role == Qt::DisplayRole ? int(DataGridModel::SetDisplayRole) : role);
}

QVariant SetGridProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!sourceModel())
        return {};
    if (orientation == Qt::Vertical)
        return sourceModel()->headerData(section, orientation, role);
    if (section < 0 || section >= columnCount())
        return {};
    return sourceModel()->headerData(m_columns[static_cast<std::size_t>(section)], orientation, role);
}

// ---- DataGridDelegate ----------------------------------------------------------------

void DataGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Works on a copy, since the style must draw the cell without its text while the text is kept
    // for drawing below.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (text.isEmpty())
        return;

    const QRect r = option.rect;
    const QFontMetrics &fm = opt.fontMetrics;
    const int width = fm.horizontalAdvance(text);
    int x = r.left() + 2;
    // In a cell starting at 100 and 80 wide, a text 30 wide starts at 148 when right aligned and
    // ends at 178; centred, it starts at 125.
    switch (index.data(DataGridModel::AlignmentRole).toInt()) {
    case 1:
        x = r.left() + r.width() - 2 - width;
        break;
    case 2:
        x = r.left() + (r.width() - width) / 2;
        break;
    default:
        break;
    }
    // drawText takes the baseline, so the descent is subtracted too: height 20 and descent 4 put
    // it 14 below the top.
    const int baseline = r.top() + r.height() - 2 - fm.descent();
    painter->save();
    // Long texts are not shortened, and a right-aligned one can start left of the cell, so the
    // clip keeps them out of the neighbours. Save and restore stop clip, font and pen from
    // reaching the next cell.
    painter->setClipRect(r);
    painter->setFont(opt.font);
    const bool selected = opt.state & QStyle::State_Selected;
    painter->setPen(opt.palette.color(opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
                                      selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(x, baseline, text);
    painter->restore();
}

// The order matters: the editor's value is committed while the editor still exists, and
// enterCommitted comes last, when listeners may move on. NoHint keeps the view from choosing a
// next cell itself. Other keys go to the base class.
bool DataGridDelegate::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *editor = qobject_cast<QWidget *>(object);
        if (editor && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            emit enterCommitted();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
