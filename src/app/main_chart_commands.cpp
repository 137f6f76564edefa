// File > Chart: the main window hands the chart-book commands to the chart
// window.
#include "app/main_window.h"

#include "core/file_history.h"
#include "core/message_table.h"
#include "core/shared_flags.h"
#include "ui/charts/test_gr.h"

#include <QAction>

void TMain::NewChartClick()
{
    // Without a chart window nothing is created, but the menus are still refreshed.
    if (TestGr)
        TestGr->NewChartWindow();
    UpdateMenusButtons();
}

// Makes room first with NewChartWindow, then loads a file into it. A missing chart window ends the
// command before any menu refresh, because nothing has changed.
void TMain::OpenChartClick()
{
    if (!TestGr)
        return;
    TestGr->NewChartWindow();
    // StopRequested is read after NewChartWindow has run, so a stop raised by then keeps the file
    // from being opened. The menus are refreshed either way.
    if (!StopRequested)
        TestGr->OpenChartFile();
    UpdateMenusButtons();
}

void TMain::OpenChartFromHistory(const QString &entry)
{
    if (TestGr)
        TestGr->OpenChartFile(ResolveHistoryEntry(kChartFilesHistory, entry));
    UpdateMenusButtons();
}

void TMain::AppendChartClick()
{
    // The pages of the file join the book that is there.
    if (TestGr)
        TestGr->OpenChartFile();
    UpdateMenusButtons();
}

void TMain::SaveChartClick()
{
    if (TestGr)
        TestGr->SaveChartFile();
    UpdateMenusButtons();
}

void TMain::SaveChartAsClick()
{
    if (TestGr)
        TestGr->SaveAsgraphic();
    UpdateMenusButtons();
}

void TMain::ExportChartClick()
{
    if (TestGr)
        TestGr->ExportChart();
    UpdateMenusButtons();
}

// ---- The Chart menu and the chart window's buttons ----------------------------------------------

namespace {

// The chart window when its book has pages.
TTestGr *chartWithPages()
{
    // The null test comes first, so the book is asked for its pages only when a window exists.
    // Handlers use the result as their condition, which turns a command on an empty book into a
    // no-op.
    return TestGr && TestGr->Book().NbGPages() > 0 ? TestGr : nullptr;
}

} // namespace

void TMain::TitlesClick()
{
    if (TTestGr *chart = chartWithPages())
        chart->Labels1Click();
    UpdateMenusButtons();
}

void TMain::AxisClick()
{
    if (TTestGr *chart = chartWithPages())
        chart->Axis1Click();
    UpdateMenusButtons();
}

void TMain::LegendClick()
{
    if (TTestGr *chart = chartWithPages())
        chart->Legend1Click();
    UpdateMenusButtons();
}

void TMain::DataLabelsClick()
{
    if (TTestGr *chart = chartWithPages())
        chart->ShowDataValues1Click();
    UpdateMenusButtons();
}

void TMain::SpecificOptionsClick()
{
    if (TTestGr *chart = chartWithPages())
        chart->ChangeSpecific();
    UpdateMenusButtons();
}

void TMain::GlobalOptionsClick()
{
    if (TTestGr *chart = chartWithPages())
        chart->Preferences1Click();
    UpdateMenusButtons();
}

void TMain::ZoomInChartClick()
{
    if (TTestGr *chart = chartWithPages())
        chart->ZoomIn1Click();
    UpdateMenusButtons();
}

void TMain::ZoomResetClick()
{
    if (TTestGr *chart = chartWithPages())
        chart->ZoomReset1Click();
    UpdateMenusButtons();
}

void TMain::RotateButtonClick()
{
    if (TTestGr *chart = chartWithPages())
        chart->RotateButtonClick();
    UpdateMenusButtons();
}

void TMain::Button3DClick()
{
    if (TTestGr *chart = chartWithPages())
        chart->Button3DClick();
    UpdateMenusButtons();
}

// Goes through the menu command, so the page test and the menu refresh happen there.
void TMain::ZoomButtonClick()
{
    ZoomInChartClick();
}

void TMain::ChartBitmapClick()
{
    if (TTestGr *chart = chartWithPages())
        chart->Bitmap1Click();
}

void TMain::ChartMetafileClick()
{
    if (TTestGr *chart = chartWithPages())
        chart->Metafile1Click();
}

void TMain::EraseGraphClick()
{
    if (TTestGr *chart = chartWithPages())
        chart->MnuDeleteClick();
    UpdateMenusButtons();
}

void TMain::ChartOrderClick()
{
    if (TTestGr *chart = chartWithPages())
        chart->ChartOrderClick();
    UpdateMenusButtons();
}

void TMain::applyChartChecks(const MenuContext &c)
{
    if (QAction *labels = item(QStringLiteral("DataLabels"))) {
        labels->setCheckable(true);
        // A negative chartKind means no chart is shown and clears the tick whatever showDataPoint
        // holds. Kind 2 with showDataPoint 1 ticks the item, with showDataPoint 0 it does not.
        labels->setChecked(c.chartKind >= 0 && c.showDataPoint > 0);
    }
    // The zoom button stays down until the zoom ends or a page is drawn.
    if (QAction *zoom = item(QStringLiteral("ZoomButton"))) {
        // Qt shows a checked state only on a checkable action, so this has to be set along with
        // the check.
        zoom->setCheckable(true);
        zoom->setChecked(c.tag == 1 && c.chartZoomArmed);
    }
}

void TMain::setChartHints(bool chartActive)
{
    if (!chartActive) {
        if (QAction *save = item(QStringLiteral("SaveButton")))
            save->setToolTip(QStringLiteral("Save"));
        return;
    }
    const std::pair<const char *, int> hints[] = {
        {"NewButton", 701}, {"SaveButton", 702}, {"PrintButton", 703}, {"OpenButton", 704}};
    // The names are toolbar rows of MainCommands(). A name that item() does not find is skipped,
    // so a renamed button silently keeps its old hint.
    for (const auto &[name, text] : hints)
        if (QAction *button = item(QLatin1String(name)))
            button->setToolTip(GetIntlString(text));
    if (QAction *print = item(QStringLiteral("Print")))
        print->setText(GetIntlString(705));
    // Status panel 1 holds the chart's read-out.
    setStatusPanel(1, QString());
}

// Needs TestGr to exist already: with a null pointer no connection is made. It must run once for
// each chart window, since a second call would connect the lambdas again and run each update
// twice. Passing this as context ends the connections when the main window is destroyed.
void TMain::connectChartWindow()
{
    if (!TestGr)
        return;
    connect(TestGr, &TTestGr::readoutChanged, this, [this](const QString &text) { setStatusPanel(1, text); });
    // Paging, a redraw or the end of a zoom: the items follow the kind shown.
    connect(TestGr, &TTestGr::chartStateChanged, this, [this] {
        // Tag 1 is the chart window. With another child active, or while updates are suspended, a
        // redraw costs no menu pass.
        if (activeTag() == 1 && !MenuUpdatesSuspended)
            UpdateMenusButtons();
    });
    // Not limited to tag 1: File > Chart > Save and its neighbours depend on the book having pages
    // whichever child is active.
    connect(&TestGr->Book(), &ChartBook::pageCountChanged, this, [this] { UpdateMenusButtons(); });
}
