/*
 * Shows the shared chart book in a window and turns clicks and keys into calls on that book. A
 * command that changes page first stores the chart's state with ChartToPage and then moves the
 * book; the book's signals come back to refresh the list, the caption and the counter and to
 * schedule a draw. Draws asked for in one run of changes are merged through m_drawPending, which
 * scheduleDraw sets and ShowGpage clears. Pages count from 1 in the book and rows from 0 in the
 * lists, so the handlers convert between them.
 */
#include "ui/charts/test_gr.h"

#include "core/interaction.h"
#include "core/message_table.h"
#include "ui/charts/chart_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

// Not assigned by the constructor; the destructor clears it if it still points to the window being
// destroyed.
TTestGr *TestGr = nullptr;

// TempGPage and m_book are references to the shared book, so the pages do not belong to the window
// and stay when it closes.
TTestGr::TTestGr(QWidget *parent)
    : MdiChildForm(1, GetIntlString(707), parent), TempGPage(TheChartBook().TempGPage), m_book(TheChartBook()),
      m_prefs(ReadChartPreferences())
{
    setObjectName(QStringLiteral("TestGr"));

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel1"));
    SpeedButton1 = new QToolButton(top);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setArrowType(Qt::LeftArrow);
    SpeedButton1->setToolTip(QStringLiteral("Previous"));
    SpeedButton2 = new QToolButton(top);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setArrowType(Qt::RightArrow);
    SpeedButton2->setToolTip(QStringLiteral("Next"));
    OldListGraph = new QComboBox(top);
    OldListGraph->setObjectName(QStringLiteral("OldListGraph"));
    OldListGraph->hide();
    PageInfo = new QLabel(top);
    PageInfo->setObjectName(QStringLiteral("PageInfo"));
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(4, 2, 4, 2);
    topLayout->addWidget(SpeedButton1);
    topLayout->addWidget(SpeedButton2);
    topLayout->addWidget(OldListGraph);
    topLayout->addWidget(PageInfo);
    topLayout->addStretch(1);

    ListGraph = new QListWidget(this);
    ListGraph->setObjectName(QStringLiteral("ListGraph"));
    ListGraph->setContextMenuPolicy(Qt::CustomContextMenu);

    m_work = new QStackedWidget(this);
    NoChartLabel = new QLabel(GetIntlString(706), m_work);
    NoChartLabel->setAlignment(Qt::AlignCenter);
    Chart1 = new ChartView(m_work);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    m_work->addWidget(NoChartLabel);
    m_work->addWidget(Chart1);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(ListGraph);
    splitter->addWidget(m_work);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({160, 600});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(splitter, 1);

    connect(SpeedButton1, &QToolButton::clicked, this, &TTestGr::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TTestGr::SpeedButton2Click);
    // Listens to clicks rather than to changes of the current row, because updatePageInfo sets
    // that row itself and would otherwise trigger another page change.
    connect(ListGraph, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { ListGraphClick(ListGraph->row(item)); });
    // The activated signal comes only from the user's choice, so setCurrentIndex in updatePageInfo
    // does not lead back here.
    connect(OldListGraph, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        ChartToPage();
        m_book.setCurrentGpage(index + 1);
        Chart1->setFocus();
    });
    connect(ListGraph, &QListWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Delete"), this, &TTestGr::MnuDeleteClick);
        menu.addAction(QStringLiteral("Rename..."), this, &TTestGr::Rename1Click);
        menu.exec(ListGraph->viewport()->mapToGlobal(pos));
    });
    // The chart's pop-up menu: copies to the clipboard.
    Chart1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Chart1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (!m_book.AGpage())
            return;
        // The menu is built for each click and deleted when it closes; with only its parent to own
        // it, menus would pile up until the window went.
        std::unique_ptr<QMenu> menu(buildPopupMenu(this));
        menu->exec(Chart1->mapToGlobal(pos));
    });
    connect(Chart1, &ChartView::readoutChanged, this, &TTestGr::readoutChanged);
    connect(Chart1, &ChartView::chartModified, this, [this]() {
        m_book.Modified = true;
        emit chartStateChanged();
    });
    // Queued so that the chart finishes handling its mouse event before the legend's dialog opens.
    connect(Chart1, &ChartView::legendClicked, this, &TTestGr::Legend1Click, Qt::QueuedConnection);

    connect(&m_book, &ChartBook::listChanged, this, &TTestGr::refillList);
    connect(&m_book, &ChartBook::currentPageChanged, this, [this]() {
        // The page the chart shows may be gone; draw the book's page soon,
        // once for a run of changes.
        Chart1->forgetPage();
        updatePageInfo();
        scheduleDraw();
    });

    // A modified book is saved through this window when a new book is asked for.
    m_book.saveBook = [this](ChartBook &) { return SaveChartFile(); };

    // The book may already hold pages from before the connections were made, so the list and the
    // chart are filled once by hand.
    refillList();
    ShowGpage();
}

TTestGr::~TTestGr()
{
    // The callback captures this window and the book outlives it, so it has to be removed here or
    // a later save would call into a destroyed object.
    m_book.saveBook = nullptr;
    if (TestGr == this)
        TestGr = nullptr;
}

void TTestGr::refillList()
{
    const QStringList &titles = m_book.ListGraph();
    ListGraph->clear();
    ListGraph->addItems(titles);
    // A name the list is too narrow for shows whole as a tooltip.
    for (int i = 0; i < ListGraph->count(); ++i)
        ListGraph->item(i)->setToolTip(titles[i]);
    // Measures the new names, so it has to follow addItems.
    fitListWidth();
    OldListGraph->clear();
    OldListGraph->addItems(titles);
    // Clearing the lists lost their selection; this puts it back on the current page.
    updatePageInfo();
}

void TTestGr::fitListWidth()
{
    // The list is as wide as its longest name, up to a third of the window.
    auto *splitter = qobject_cast<QSplitter *>(ListGraph->parentWidget());
    if (!splitter || splitter->count() < 2)
        return;
    int wanted = 80;
    const QFontMetrics metrics = ListGraph->fontMetrics();
    for (int i = 0; i < ListGraph->count(); ++i)
        wanted = std::max(wanted, metrics.horizontalAdvance(ListGraph->item(i)->text()) + 24);
    const int total = std::max(splitter->width(), 300);
    // In a splitter 900 wide, a name needing 224 pixels gets them and one needing 424 is held to
    // 300. The total counts as at least 300, so a splitter with no real width yet still yields
    // usable sizes.
    const int list = std::min(wanted, total / 3);
    splitter->setSizes({list, std::max(total - list, 1)});
}

void TTestGr::updatePageInfo()
{
    setWindowTitle(ChartWindowCaption(m_book.ChartFileName));
    const int current = m_book.CurrentGpage();
    PageInfo->setText(PageInfoText(current, m_book.NbGPages()));
    // Nothing is selected while the book has no current page or the list is still shorter than the
    // page number.
    if (current >= 1 && current <= ListGraph->count()) {
        ListGraph->setCurrentRow(current - 1);
        OldListGraph->setCurrentIndex(current - 1);
    }
}

void TTestGr::scheduleDraw()
{
    if (m_drawPending)
        return;
    m_drawPending = true;
    // The zero timer fires after the current event is done. The flag is tested again because
    // ShowGpage may have drawn in the meantime, and passing this as context drops the call if the
    // window is destroyed first.
    QTimer::singleShot(0, this, [this]() {
        if (m_drawPending)
            ShowGpage();
    });
}

void TTestGr::ShowGpage()
{
    // Cleared before drawing, so a change made while drawing can schedule a new draw.
    m_drawPending = false;
    updatePageInfo();
    GraphPage *page = m_book.AGpage();
    if (!page) {
        Chart1->showEmpty();
        m_work->setCurrentWidget(NoChartLabel);
        return;
    }
    m_work->setCurrentWidget(Chart1);
    const ChartReport &report = Chart1->showPage(*page, m_prefs);
    if (report.countAxisComputed)
        m_book.countAxisComputed();
    emit chartStateChanged();
}

void TTestGr::ChartToPage()
{
    GraphPage *page = m_book.AGpage();
    // Stores only when the chart shows the book's current page. Between a page change and its
    // delayed draw the two differ, and one page's state would land in another.
    if (page && Chart1->page() == page)
        m_book.ChartToPage(Chart1->state());
}

void TTestGr::SpeedButton1Click()
{
    // Has to come before the page turns, since ChartToPage writes to whichever page is current.
    ChartToPage();
    if (!m_book.PreviousPage())
        InteractionService::instance().beep();
}

void TTestGr::SpeedButton2Click()
{
    ChartToPage();
    if (!m_book.NextPage())
        InteractionService::instance().beep();
}

void TTestGr::ListGraphClick(int row)
{
    ChartToPage();
    // Row 3 of the list is page 4 of the book.
    m_book.setCurrentGpage(row + 1);
    ListGraph->setFocus();
}

void TTestGr::MnuDeleteClick()
{
    m_book.MnuDeleteClick();
}

void TTestGr::Rename1Click()
{
    // Passes the row as the list counts it, from 0, unlike setCurrentGpage; it is -1 when no row
    // is current.
    m_book.Rename1Click(ListGraph->currentRow());
}

void TTestGr::SetChartPreferences(const ChartPreferences &prefs)
{
    m_prefs = prefs;
    // With an empty book the preferences are only kept, for the next page drawn.
    if (m_book.AGpage())
        scheduleDraw();
}

void TTestGr::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+P and Ctrl+N page as Page Up and Page Down do.
    const bool ctrl = event->modifiers() == Qt::ControlModifier;
    // Ctrl has to be the only modifier for the letter, while Page Up works with any.
    if (event->key() == Qt::Key_PageUp || (ctrl && event->key() == Qt::Key_P)) {
        SpeedButton1Click();
        return;
    }
    if (event->key() == Qt::Key_PageDown || (ctrl && event->key() == Qt::Key_N)) {
        SpeedButton2Click();
        return;
    }
    MdiChildForm::keyPressEvent(event);
}

void TTestGr::showEvent(QShowEvent *event)
{
    MdiChildForm::showEvent(event);
    m_laidOut = true;
    // A draw still waiting is done at once as the window appears; ShowGpage clears the flag, so
    // the timer then finds nothing to do.
    if (m_drawPending)
        ShowGpage();
}
