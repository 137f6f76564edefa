#pragma once
// The chart book: the ordered pages the chart window shows, the page shown,
// and the staging page the analysis engines fill.
//
// An engine fills TempGPage (GLabels with at least items 0..3, Gdata and,
// where its kind needs one, GStat; GraphType, GType, the counts, the axes and
// the options of its kind) and calls AddGpage(), which takes the page over,
// gives it the defaults every new page gets, makes it the shown page and
// leaves TempGPage empty for the next engine.
//
// Pages are numbered from 1; CurrentGpage() is 0 when the book is empty.
// No widgets here: the chart window (TTestGr) shows this model and forwards
// the user's commands to it.
#include "chartbook/chart_view_state.h"
#include "chartbook/graph_page.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class ChartBook : public QObject
{
    Q_OBJECT
public:
    explicit ChartBook(QObject *parent = nullptr);
    ~ChartBook() override;

    // The page the next engine fills.
    GraphPage TempGPage;
    // The book's file; empty for an untitled book.
    QString ChartFileName;
    // Unsaved changes.
    bool Modified = false;
    // Set when a page is added; cleared when a book is opened and when a
    // histogram's count axis is first computed.
    bool NewlyCreated = false;
    // Charts printed on one sheet ("Gprint" of "PREFERENCES").
    int ChartsPerSheet = 1;

    int NbGPages() const { return int(m_pages.size()); }
    int CurrentGpage() const { return m_current; }
    // The shown page, or none.
    GraphPage *AGpage();
    // Page n (1-based), or none.
    GraphPage *page(int n);
    const GraphPage *page(int n) const;
    // The page list's texts, one per page in book order.
    const QStringList &ListGraph() const { return m_titles; }

    // Takes TempGPage over as the last page and shows it.
    void AddGpage();
    // Appends pages read from a chart-book file with the settings they
    // were stored with (none of AddGpage's defaults) and shows the last.
    void AppendStoredPages(std::vector<GraphPage> pages);
    // Shows page n; false (nothing changes) outside 1..NbGPages().
    bool setCurrentGpage(int n);
    // The page before / after the shown one; false at the ends.
    bool PreviousPage();
    bool NextPage();

    // Deletes the shown page; the next one takes its number, the last one
    // is shown when it was the last. Nothing without a shown page.
    void MnuDeleteClick();
    // Empties the book: an untitled book without changes.
    void DeleteAllCharts();
    // Asks to save a modified book (Yes/No/Cancel), then empties it. Cancel,
    // or a save that was cancelled, sets StopRequested and keeps the book.
    // Returns the window's CanClose, always true.
    bool NewChartWindow();
    // Saves the book; false when the user cancelled. Filled by the chart-book
    // file code; without it the book cannot be saved, which counts as a
    // cancel.
    std::function<bool(ChartBook &)> saveBook;

    // Changes only the list text of page index + 1.
    void RenameListItem(int index, const QString &text);
    // The rename command: asks "Rename item" / "Name: " with the list text;
    // false when cancelled or the index is out of range.
    bool Rename1Click(int index);
    // Moves the page at list index `from` to `to`, list text and page together.
    void MovePage(int from, int to);

    // Stores what the chart shows into the shown page. Nothing without a
    // shown page or when its GLabels is empty.
    void ChartToPage(const ChartViewState &state);

    // The histogram drawing computed the shown page's count axis.
    void countAxisComputed() { NewlyCreated = false; }

signals:
    // The number of pages changed (the main window enables its Chart menu).
    void pageCountChanged(int count);
    // The page list's texts or order changed.
    void listChanged();
    // The shown page is another one, or must be drawn again.
    void currentPageChanged(int page);

private:
    void resetToStart();

    std::vector<std::unique_ptr<GraphPage>> m_pages;
    QStringList m_titles;
    int m_current = 0;
};

// Stores what a chart shows into a page (ChartBook::ChartToPage on any page).
void ViewStateToPage(GraphPage &page, const ChartViewState &state);

// The program's chart book, shown by the chart window.
ChartBook &TheChartBook();
