/*
 * Drives a chart window, and in the last test a bare ChartView, with clicks, keys and mouse
 * events, then checks the widgets against the book of pages behind them. Pages go in through the
 * window: a sample page is put into TempGPage and AddGpage takes it from there. After that a test
 * either runs processEvents or calls ShowGpage itself, so that the chart is up to date before its
 * report is read. The book numbers pages from 1, while the list rows start at 0.
 */
#include "chart_window_fixture.h"
#include "sample_pages.h"

#include "ui/charts/chart_view.h"
#include "ui/charts/test_gr.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace {

class ChartWindowTest : public ChartWindowFixture
{
protected:
    void SetUp() override
    {
        ChartWindowFixture::SetUp();
        window->resize(800, 600);
    }
    // Leaves drawing to the caller, which follows up with processEvents or ShowGpage when it needs
    // the chart itself.
    void add(int kind)
    {
        window->TempGPage = samplePage(kind);
        window->AddGpage();
    }
};

} // namespace

TEST_F(ChartWindowTest, ShowsTheNewPageWithItsListAndCounter)
{
    EXPECT_EQ(window->PageInfo->text(), "0 of 0");
    EXPECT_EQ(window->NoChartLabel->text(), "No chart");
    EXPECT_EQ(window->windowTitle(), "Chart - UNTITLED");

    add(3);
    add(5);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->ListGraph->count(), 2);
    EXPECT_EQ(window->ListGraph->item(1)->text(), "Chart of kind 5");
    // The page added last becomes the current one, so book page 2 is list row 1.
    EXPECT_EQ(window->ListGraph->currentRow(), 1);
    EXPECT_EQ(window->PageInfo->text(), "2 of 2");
    // This compares pointers: the chart must refer to the book's own page, not to a copy of it.
    EXPECT_EQ(window->Chart1->page(), book.AGpage());
    EXPECT_EQ(window->Chart1->report().graphType, 5);

    window->SpeedButton1->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(book.CurrentGpage(), 1);
    EXPECT_EQ(window->PageInfo->text(), "1 of 2");
    EXPECT_EQ(window->ListGraph->currentRow(), 0);
    EXPECT_EQ(window->Chart1->report().graphType, 3);

    // Previous on the first page only beeps.
    InteractionService::instance().clearShownBoxes();
    // The number must stay at 1, neither dropping to 0 nor wrapping round to page 2.
    window->SpeedButton1->click();
    EXPECT_EQ(book.CurrentGpage(), 1);

    QTest::keyClick(window.get(), Qt::Key_PageDown);
    QCoreApplication::processEvents();
    EXPECT_EQ(book.CurrentGpage(), 2);
    // No events are processed before the next check, so the book's current number has to change
    // within the key handling itself.
    QTest::keyClick(window.get(), Qt::Key_PageUp);
    EXPECT_EQ(book.CurrentGpage(), 1);

    // The argument is a list row, so 1 means the second page, the one of kind 5.
    window->ListGraphClick(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->Chart1->report().graphType, 5);
}

TEST_F(ChartWindowTest, DeletingAndTheEmptyState)
{
    add(3);
    window->ShowGpage();
    window->MnuDeleteClick();
    window->ShowGpage();
    EXPECT_EQ(window->ListGraph->count(), 0);
    EXPECT_EQ(window->PageInfo->text(), "0 of 0");
    EXPECT_EQ(window->Chart1->page(), nullptr);
    // The label is a page of the stacked widget, which makes itself the parent of its pages; that
    // is how the stack is reached here.
    auto *work = qobject_cast<QStackedWidget *>(window->NoChartLabel->parentWidget());
    ASSERT_TRUE(work);
    EXPECT_EQ(work->currentWidget(), window->NoChartLabel);
}

TEST_F(ChartWindowTest, AHistogramsCountAxisIsStoredWhenFirstDrawn)
{
    window->TempGPage = samplePage(2);
    // A GYmax of 0 asks for a computed count axis. The first ShowGpage works it out, writes it to
    // the page in the book and clears NewlyCreated.
    window->TempGPage.GYmax = 0;
    window->AddGpage();
    EXPECT_TRUE(book.NewlyCreated);
    window->ShowGpage();
    EXPECT_FALSE(book.NewlyCreated);
    EXPECT_GT(book.AGpage()->GYmax, 0);
}

TEST_F(ChartWindowTest, LeavingAPageStoresWhatItShows)
{
    window->TempGPage = samplePage(12);
    window->TempGPage.GXmin = window->TempGPage.GXMax = 0;  // automatic bottom axis
    window->AddGpage();
    add(3);
    // Going back to page 1 draws it with the fitted axis; the step forward below then leaves it,
    // which is when the values are stored.
    window->ListGraphClick(0);
    QCoreApplication::processEvents();
    // The automatic axis the chart showed is now the page's own.
    window->SpeedButton2Click();
    const GraphPage *first = book.page(1);
    EXPECT_LT(first->GXmin, 1);
    // GXMax went in as 0, so a value above 5 shows that the fitted range was written back.
    EXPECT_GT(first->GXMax, 5);
    EXPECT_EQ(first->GLabels[2], "Chart of kind 12\r\nsecond line");
}

TEST(ChartViewReadout, ShowsTheDataValuesUnderTheMouse)
{
    GraphPage page = makePage(12);
    setData(page, {{1, 3}});
    page.GnbY = 1;
    page.GXmin = 0;
    page.GXMax = 2;
    page.GXGap = 0.5;
    // The narrow range makes a pixel worth very little: 0.2 over 400 pixels is 0.0005, so rounding
    // the mouse position to whole pixels still reads as 3.00.
    page.GYmin = 2.9;
    page.GYmax = 3.1;
    page.GYgap = 0.1;
    ChartView view;
    view.resize(800, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.showPage(page, ChartPreferences());
    // The spy starts after showPage, so the count of 1 below belongs to the mouse press alone.
    QSignalSpy readout(&view, &ChartView::readoutChanged);
    ASSERT_TRUE(view.mainRect);
    const QPoint at(qRound(view.mainRect->axis(QCPAxis::atBottom)->coordToPixel(1.25)),
                    qRound(view.mainRect->axis(QCPAxis::atLeft)->coordToPixel(3)));
    QTest::mousePress(&view, Qt::LeftButton, {}, at);
    ASSERT_EQ(readout.count(), 1);
    EXPECT_EQ(readout.last().at(0).toString(), "X = 1.25    Y = 3.00");
    QTest::mouseRelease(&view, Qt::LeftButton, {}, at);
    EXPECT_EQ(readout.last().at(0).toString(), "");

    // Zoom: the next drag zooms, then zooming is off again.
    QSignalSpy modified(&view, &ChartView::chartModified);
    // This just arms the zoom; the axes change when the drag ends.
    view.ZoomIn1Click();
    EXPECT_TRUE(view.zoomActive());
    const QPoint from(qRound(view.mainRect->axis(QCPAxis::atBottom)->coordToPixel(0.5)),
                      qRound(view.mainRect->axis(QCPAxis::atLeft)->coordToPixel(3.05)));
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    QTest::mouseMove(&view, at);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, at);
    EXPECT_FALSE(view.zoomActive());
    EXPECT_EQ(modified.count(), 1);
    // The drag runs from x = 0.5 to x = 1.25, and these become the new bounds. The tolerance
    // covers the rounding to whole pixels.
    EXPECT_NEAR(view.state().bottom.min, 0.5, 0.01);
    EXPECT_NEAR(view.state().bottom.max, 1.25, 0.01);
    view.ZoomReset1Click();
    // Resetting brings back the page's own bounds exactly, hence no tolerance.
    EXPECT_EQ(view.state().bottom.min, 0);
    EXPECT_EQ(view.state().bottom.max, 2);

    // Pies, Pareto charts, probability plots and stacked histograms do not zoom.
    GraphPage pareto = samplePage(4);
    view.showPage(pareto, ChartPreferences());
    view.ZoomIn1Click();
    EXPECT_FALSE(view.zoomActive());
}
