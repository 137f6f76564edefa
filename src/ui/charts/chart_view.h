#pragma once
// The chart component of the chart window: a QCustomPlot that draws one
// chart page at a time (ui/charts/chart_renderer.h), reports what it drew, gives
// back what it shows for storing into the page, zooms with the mouse and
// reads data coordinates out under the mouse.
#include "chartbook/chart_preferences.h"
#include "ui/charts/chart_report.h"
#include "chartbook/chart_view_state.h"

#include <qcustomplot.h>

#include <QImage>
#include <QPointer>

struct GraphPage;
class ChartOverlay;
class ChartCrosshair;

class ChartView : public QCustomPlot
{
    Q_OBJECT
public:
    explicit ChartView(QWidget *parent = nullptr);
    ~ChartView() override;

    // Draws the page (it may write back Depth3D, OptionSingle and a
    // histogram's count axis). The page must live until the next showPage
    // or showEmpty. Without replotNow the plot is only built (for an image
    // drawn next).
    const ChartReport &showPage(GraphPage &page, const ChartPreferences &prefs, bool replotNow = true);
    // Empties the chart.
    void showEmpty();
    GraphPage *page() const { return m_page; }
    // The page is about to go away: the drawing stays until the next page,
    // but nothing reads the page any more.
    void forgetPage() { m_page = nullptr; }

    const ChartReport &report() const { return m_report; }
    // What the chart shows now, zoom included.
    ChartViewState state() const;
    // The chart drawn into an image of the given size.
    QImage toImage(const QSize &size);

    // Mouse zoom: the next drag zooms into its rectangle.
    void ZoomIn1Click();
    // The page's own axes again.
    void ZoomReset1Click();
    bool zoomActive() const { return m_zoomActive; }

    // The left axis of the last page drawn, which a page without a left
    // range of its own keeps.
    struct RememberedAxis
    {
        bool known = false;
        bool automatic = true;
        double min = 0, max = 0, step = 0;
        bool log = false;
    };
    RememberedAxis rememberedLeft;
    bool rememberedBottomLog = false;

    // Used by the renderer: the overlay layer, the state it drew, the axis
    // rect of the page's first series, and the reset before a page.
    ChartOverlay *overlay() const { return m_overlay; }
    ChartViewState &drawnState() { return m_drawnState; }
    QPointer<QCPAxisRect> mainRect;
    void clearChart();

signals:
    // The status text of the mouse read-out ("" when it ends).
    void readoutChanged(const QString &text);
    // The user changed the chart (zoom).
    void chartModified();
    // A click on the legend.
    void legendClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QCPLegend *pageLegend() const;
    void updateReadout(const QPointF &pos);
    void setCrosshair(const QPointF &pos, bool visible);

    GraphPage *m_page = nullptr;
    ChartPreferences m_prefs;
    ChartReport m_report;
    ChartViewState m_drawnState;
    ChartOverlay *m_overlay = nullptr;
    QCPLayer *m_crosshairLayer = nullptr;
    ChartCrosshair *m_crosshair = nullptr;
    bool m_zoomActive = false;
    bool m_readoutActive = false;
};
