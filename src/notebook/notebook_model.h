#pragma once
// The notebook: tabs holding pages of analysis output, in the order the
// notebook window's tree shows them. GUI-free; the window shows it and
// forwards the user's commands to it.
//
// Items are kept in tree order ("absolute index" = position in that
// order, from 0). A tab is a top-level item; a page is normally a child of
// the nearest tab above it (level 1), but a page read from a file before
// any tab stays a top-level page (level 0). Every level-1 page has a tab
// above it.
//
// A page holds its title, the data file it was made from, its content
// (plain text with CR LF line ends, or an RTF document) and its creation
// time as a day number (days since 30 December 1899, time as a fraction).
#include <QDateTime>
#include <QObject>
#include <QString>

#include <vector>

struct NotebookItem
{
    bool isTab = false;
    int level = 0;          // 0 top level, 1 page inside a tab
    QString title;          // tab name or page title
    QString dataFile;       // file name of the data the page was made from
    QString content;
    double time = 0.0;      // creation time, day number
    bool expanded = true;   // tabs: children shown
};

// The day number of a moment (local time) and back.
double DateTimeToDayNumber(const QDateTime &moment);
QDateTime DayNumberToDateTime(double dayNumber);
double CurrentDayNumber();

// What a drop in the tree would do with a dragged page.
enum class DropAction { Refused, BeforeTarget, AfterTarget, EndOfTab };

class NotebookModel : public QObject
{
    Q_OBJECT
public:
    explicit NotebookModel(QObject *parent = nullptr);

    // The name of the tab of a new or cleared notebook.
    static QString firstTabName() { return QStringLiteral("Analysis"); }

    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    const NotebookItem &item(int index) const { return m_items.at(std::size_t(index)); }
    bool isValidIndex(int index) const { return index >= 0 && index < count(); }
    bool isPage(int index) const { return isValidIndex(index) && !item(index).isTab; }
    bool isTab(int index) const { return isValidIndex(index) && item(index).isTab; }
    // The tab a page belongs to; -1 for tabs and top-level pages.
    int parentOf(int index) const;
    // Index just past the last child of a tab (the tab's own index + 1 when empty).
    int endOfChildren(int tab) const;
    int pageCount() const;
    // Pages at or before index.
    int pageNumberOf(int index) const;

    // Marks the notebook changed since it was saved.
    bool ModifiedBN = false;
    // The item the editor shows (absolute index; 0 stands for the first page).
    int CurrentPageNo = 0;

    int selected() const { return m_selected; }
    // Selects an item (-1: none). Does not change CurrentPageNo.
    void select(int index);

    // "Page 3 of 7", or "empty" when nothing is selected or CurrentPageNo is negative.
    QString pageCounterText() const;

    // Empties the notebook and gives it one tab, "Analysis"; nothing selected.
    void reset();
    // Empties it completely (readers build it up again with the two below).
    void clear();
    // Appends a tab at the end.
    int appendTab(const QString &name);
    // Appends a page at the end: inside the last tab, or at top level when
    // the notebook has no tab yet.
    int appendPage(const NotebookItem &page);

    // A new analysis page: a child of the selected page's tab, of the
    // selected tab, or of the first tab when nothing is selected (a
    // selected top-level page gives a top-level page at the end). The page
    // becomes selected and CurrentPageNo; the notebook is modified.
    int addPage(const QString &title, const QString &dataFile, const QString &content, double time);

    // Splits the selected page's tab: a new tab starts at the selected page
    // (after = false) or just after it (after = true). With a tab or a
    // top-level page selected, or nothing, the new tab becomes the first item
    // and takes no pages. Returns the new tab's index.
    int splitTab(const QString &name, bool after);

    // Whether "before" is allowed for a new page: not for the first item.
    bool canInsertBefore() const { return m_selected > 0; }
    // Inserts a page "NOTE" with empty content next to the selected item:
    // before a page, at the end of the preceding tab for a tab (before);
    // after a page, first page of a tab (after). Selects it and returns its
    // index; -1 when nothing is selected or before is not allowed.
    int insertNote(bool after, const QString &dataFile, double time);

    // Removes the selected item (a tab with its pages). An emptied notebook
    // is reset. The item now at the same place (or the one before) is
    // selected and becomes CurrentPageNo. False when nothing is selected.
    bool deleteSelected();

    // Renames an item (tab name or page title).
    void rename(int index, const QString &text);
    // Replaces a page's content; marks the notebook modified.
    void setContent(int index, const QString &content);
    void setExpanded(int index, bool expanded);

    // Dragging page `from` onto item `target`.
    DropAction dropAction(int from, int target) const;
    // Carries the drop out; returns the page's new index (-1 when refused).
    // The page keeps the selection when it had it.
    int dropPage(int from, int target);

    // Navigation: the nearest page above index (not looking above index 1),
    // and the next page below it; -1 when there is none.
    int previousPage(int index) const;
    int nextPage(int index) const;

    // Suspends change signals (nested); the last endUpdate sends one
    // structureChanged when anything changed.
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return m_updateDepth > 0; }

signals:
    // addPage is about to add a page (a view keeps its edits of the page it
    // shows first).
    void pageAboutToBeAdded();
    // Items were added, removed or moved: views rebuild.
    void structureChanged();
    // An item's title or content changed.
    void itemChanged(int index);
    void selectionChanged(int index);

private:
    void insertItem(int position, const NotebookItem &item);
    void removeItems(int first, int last);
    void structureDidChange();
    void selectionDidChange();
    // The last top-level item (-1 for none). Kept across pages appended at
    // the end, so that a run adding thousands of pages finds their tab
    // without scanning the pages; any other change finds it again once.
    int lastTopLevel() const;
    void forgetLastTopLevel() { m_lastTopLevelKnown = false; }

    std::vector<NotebookItem> m_items;
    mutable int m_lastTopLevel = -1;
    mutable bool m_lastTopLevelKnown = false;
    int m_selected = -1;
    int m_updateDepth = 0;
    bool m_pendingStructure = false;
    bool m_pendingSelection = false;
};

// Builds a page item.
NotebookItem MakePage(const QString &title, const QString &dataFile, const QString &content, double time);
