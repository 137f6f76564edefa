#pragma once
// The notebook's tree on screen: an item model over NotebookModel (columns
// title, "Datafile", "Results", "Date") and the tree view that drags pages.
// The view rebuilds from the notebook after each change of its structure;
// during an analysis run the notebook sends that change once, at the end,
// and until then the model keeps showing the shape it had at the start.
#include <QAbstractItemModel>
#include <QTreeView>

#include <vector>

class NotebookModel;

class NotebookTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit NotebookTreeModel(NotebookModel &notebook, QObject *parent = nullptr);

    NotebookModel &notebook() const { return m_notebook; }

    // The notebook item of a model index (-1 for none) and back.
    int itemOf(const QModelIndex &index) const;
    QModelIndex indexOf(int item, int column = 0) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

private:
    void rebuild();
    void itemChanged(int item);

    NotebookModel &m_notebook;
    std::vector<int> m_topLevel;  // items at level 0, in order
    std::vector<int> m_parent;    // per item: its tab, -1 at top level
    std::vector<int> m_row;       // per item: row under its parent
    std::vector<int> m_children;  // per item: its number of pages
};

class NotebookTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit NotebookTreeView(QWidget *parent = nullptr);

    NotebookTreeModel *notebookModel() const;
    // Expands the tabs as the notebook says.
    void applyExpansion();

signals:
    // A page was dropped: the notebook has moved it.
    void pageDropped(int newIndex);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    int m_dragFrom = -1;  // the page being dragged, -1 when it is not a page
};
