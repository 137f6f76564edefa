/*
 * Shows the notebook's flat item list as a tree of two levels and lets pages be dragged within it.
 * The notebook holds the data; the model keeps only lookup tables derived from it, and each index
 * carries the absolute item number as its internal id. Renames and drops are passed to the
 * notebook, and the model refreshes itself on the notebook's signals. The view decides what may be
 * dragged and asks the notebook whether and where it may land.
 */
#include "ui/notebook/notebook_tree.h"

#include "notebook/notebook_model.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLocale>
#include <QStyle>

NotebookTreeModel::NotebookTreeModel(NotebookModel &notebook, QObject *parent)
    : QAbstractItemModel(parent), m_notebook(notebook)
{
    rebuild();
    // Inserting or removing an item shifts the numbers stored in existing indexes, so the whole
    // model is reset. A reset makes a tree view forget which branches are open; applyExpansion
    // restores them.
    connect(&m_notebook, &NotebookModel::structureChanged, this, [this] {
        beginResetModel();
        rebuild();
        endResetModel();
    });
    connect(&m_notebook, &NotebookModel::itemChanged, this, &NotebookTreeModel::itemChanged);
}

// Fills all tables in one pass. For tab, page, page, tab, page the result is m_topLevel {0, 3},
// m_parent {-1, 0, 0, -1, 3}, m_row {0, 0, 1, 1, 0} and m_children {2, 0, 0, 1, 0}.
void NotebookTreeModel::rebuild()
{
    const int n = m_notebook.count();
    m_topLevel.clear();
    m_parent.assign(std::size_t(n), -1);
    m_row.assign(std::size_t(n), 0);
    m_children.assign(std::size_t(n), 0);
    int tab = -1;
    int childRow = 0;
    for (int i = 0; i < n; ++i) {
        const NotebookItem &item = m_notebook.item(i);
        if (item.level == 0) {
            m_row[std::size_t(i)] = int(m_topLevel.size());
            m_topLevel.push_back(i);
            // A page on the top level closes the tab before it, so a tab's children are the
            // unbroken run of items right after it. index() relies on this.
            tab = item.isTab ? i : -1;
            childRow = 0;
        } else {
            m_parent[std::size_t(i)] = tab;
            m_row[std::size_t(i)] = childRow++;
            if (tab >= 0)
                ++m_children[std::size_t(tab)];
        }
    }
}

void NotebookTreeModel::itemChanged(int item)
{
    const QModelIndex first = indexOf(item, 0);
    if (first.isValid())
        emit dataChanged(first, indexOf(item, columnCount() - 1));
}

int NotebookTreeModel::itemOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return -1;
    const int item = int(index.internalId());
    // Checked against the live count, since an index taken before a removal can carry a number
    // that no longer exists. indexOf checks against the tables instead, which are as old as the
    // last rebuild.
    return item < m_notebook.count() ? item : -1;
}

QModelIndex NotebookTreeModel::indexOf(int item, int column) const
{
    if (item < 0 || item >= int(m_row.size()))
        return {};
    return createIndex(m_row[std::size_t(item)], column, quintptr(item));
}

QModelIndex NotebookTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    if (!parent.isValid())
        return row < int(m_topLevel.size()) ? createIndex(row, column, quintptr(m_topLevel[std::size_t(row)])) : QModelIndex();
    const int tab = itemOf(parent);
    if (tab < 0 || row >= rowCount(parent))
        return {};
    // Child row r of tab t is item t + 1 + r: row 1 of tab 0 is item 2.
    return createIndex(row, column, quintptr(tab + 1 + row));
}

QModelIndex NotebookTreeModel::parent(const QModelIndex &child) const
{
    const int item = itemOf(child);
    if (item < 0 || item >= int(m_parent.size()))
        return {};
    // A stored parent of -1 yields an invalid index, which is how Qt marks the top level. Parents
    // are always given in column 0, the only column with children.
    return indexOf(m_parent[std::size_t(item)], 0);
}

int NotebookTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_topLevel.size());
    if (parent.column() != 0)
        return 0;
    const int tab = itemOf(parent);
    if (tab < 0 || tab >= int(m_children.size()))
        return 0;
    return m_children[std::size_t(tab)];
}

int NotebookTreeModel::columnCount(const QModelIndex &) const
{
    return 4;
}

QVariant NotebookTreeModel::data(const QModelIndex &index, int role) const
{
    const int i = itemOf(index);
    if (i < 0)
        return {};
    const NotebookItem &item = m_notebook.item(i);
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case 0:
            return item.title;
        case 1:
            return item.isTab ? QVariant() : QVariant(item.dataFile);
        case 2:
            // Content lines end in a carriage return, so this is the first line: "Mean 4\rSD 1"
            // shows "Mean 4". Without a carriage return indexOf gives -1, and left(-1) returns the
            // whole text.
            return item.isTab ? QVariant() : QVariant(item.content.left(item.content.indexOf(u'\r')));
        case 3:
            return item.isTab ? QVariant()
                              : QVariant(QLocale().toString(DayNumberToDateTime(item.time), QLocale::ShortFormat));
        }
    }
    if (role == Qt::DecorationRole && index.column() == 0)
        return QApplication::style()->standardIcon(item.isTab ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    return {};
}

// Only the title can be edited. No dataChanged is emitted here; the repaint depends on the
// notebook's itemChanged signal.
bool NotebookTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int i = itemOf(index);
    if (i < 0 || role != Qt::EditRole || index.column() != 0)
        return false;
    m_notebook.rename(i, value.toString());
    return true;
}

QVariant NotebookTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 1:
        return QStringLiteral("Datafile");
    case 2:
        return QStringLiteral("Results");
    case 3:
        return QStringLiteral("Date");
    default:
        return QString();
    }
}

Qt::ItemFlags NotebookTreeModel::flags(const QModelIndex &index) const
{
    const int i = itemOf(index);
    // An invalid index is the empty space around the items. It accepts drops so that the notebook
    // can judge a drop there too, with target -1.
    if (i < 0)
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (index.column() == 0)
        f |= Qt::ItemIsEditable;
    if (m_notebook.isPage(i))
        f |= Qt::ItemIsDragEnabled;
    return f;
}

NotebookTreeView::NotebookTreeView(QWidget *parent) : QTreeView(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    // Lets the view measure one row instead of all, which is valid only while every row has the
    // same height.
    setUniformRowHeights(true);
}

NotebookTreeModel *NotebookTreeView::notebookModel() const
{
    return qobject_cast<NotebookTreeModel *>(model());
}

// Needs to run after the model is set and after each reset. Pages are skipped because they have no
// branch to open.
void NotebookTreeView::applyExpansion()
{
    NotebookTreeModel *m = notebookModel();
    if (!m)
        return;
    const NotebookModel &notebook = m->notebook();
    for (int i = 0; i < notebook.count(); ++i)
        if (notebook.isTab(i))
            setExpanded(m->indexOf(i), notebook.item(i).expanded);
}

// m_dragFrom is the dragged item's number, valid only during the drag. The base class call returns
// once the drag has ended, so the drag and drop handlers below run while it is set, and afterwards
// it goes back to -1.
void NotebookTreeView::startDrag(Qt::DropActions supportedActions)
{
    NotebookTreeModel *m = notebookModel();
    const int item = m ? m->itemOf(currentIndex()) : -1;
    m_dragFrom = m && m->notebook().isPage(item) ? item : -1;
    if (m_dragFrom < 0)
        return;
    QTreeView::startDrag(supportedActions);
    m_dragFrom = -1;
}

void NotebookTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this && m_dragFrom >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void NotebookTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    NotebookTreeModel *m = notebookModel();
    const int target = m ? m->itemOf(indexAt(event->position().toPoint())) : -1;
    // Asked again on every move, so the cursor shows at once whether the notebook would take the
    // page at this spot.
    if (event->source() == this && m && m->notebook().dropAction(m_dragFrom, target) != DropAction::Refused)
        event->acceptProposedAction();
    else
        event->ignore();
}

// The base class handler is deliberately not called, as it would apply the drop to the model a
// second time.
void NotebookTreeView::dropEvent(QDropEvent *event)
{
    NotebookTreeModel *m = notebookModel();
    const int target = m ? m->itemOf(indexAt(event->position().toPoint())) : -1;
    // The notebook moves the page itself; the view must not remove anything.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (!m || event->source() != this)
        return;
    // The target is looked up before this call because moving a page can renumber the items. A
    // negative result means that nothing was moved, and then no signal is sent.
    const int moved = m->notebook().dropPage(m_dragFrom, target);
    if (moved >= 0)
        emit pageDropped(moved);
}
