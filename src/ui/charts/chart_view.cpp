/*
 * Keeps one chart page on screen and turns mouse input into zooms and coordinate read-outs.
 * showPage() remembers page and preferences, lets DrawPage() rebuild the plot and keeps the
 * report; zoom reset draws again from that remembered pair. A left press starts the read-out,
 * moves update it and the release ends it, unless a zoom is armed, when the same drag selects the
 * new range. m_zoomActive and m_readoutActive carry this between the events.
 */
#include "ui/charts/chart_view.h"

#include "ui/charts/chart_plottables.h"
#include "ui/charts/chart_renderer.h"
#include "chartbook/graph_page.h"
#include "core/report_columns.h"

#include <QMouseEvent>

namespace {

const QString kAnnotationLayer = QStringLiteral("annotations");
const QString kCrosshairLayer = QStringLiteral("crosshair");

} // namespace

// The read-out's cross-hair: a vertical and a horizontal line through the
// mouse position across the axis rect, on a layer of its own so that moving
// it repaints nothing else.
class ChartCrosshair : public QCPLayerable
{
public:
    explicit ChartCrosshair(QCustomPlot *plot) : QCPLayerable(plot, kCrosshairLayer) {}

    // Goes null by itself when clearChart() deletes the axis rects, which is why draw() tests it.
    QPointer<QCPAxisRect> rect;
    QPointF position;
    bool shown = false;

protected:
    void applyDefaultAntialiasingHint(QCPPainter *painter) const override { painter->setAntialiasing(false); }
    void draw(QCPPainter *painter) override
    {
        if (!shown || !rect)
            return;
        const QRectF r = rect->rect();
        painter->setPen(QPen(QColor(160, 160, 160), 2));
        painter->drawLine(QPointF(position.x(), r.top()), QPointF(position.x(), r.bottom()));
        painter->drawLine(QPointF(r.left(), position.y()), QPointF(r.right(), position.y()));
    }
};

ChartView::ChartView(QWidget *parent) : QCustomPlot(parent)
{
    // Annotations are drawn right over the series yet under the axes and legend. The cross-hair
    // sits just below the plot's own overlay layer, and its buffered mode gives it a paint buffer
    // of its own.
    addLayer(kAnnotationLayer, layer(QStringLiteral("main")), QCustomPlot::limAbove);
    addLayer(kCrosshairLayer, layer(QStringLiteral("overlay")), QCustomPlot::limBelow);
    m_crosshairLayer = layer(kCrosshairLayer);
    m_crosshairLayer->setMode(QCPLayer::lmBuffered);
    m_overlay = new ChartOverlay(this);
    m_overlay->setLayer(kAnnotationLayer);
    m_crosshair = new ChartCrosshair(this);
    setPlottingHint(QCP::phFastPolylines, true);
    setNoAntialiasingOnDrag(true);
    setAutoAddPlottableToLegend(false);
    // Must come last, since clearChart() uses the overlay and the cross-hair.
    clearChart();
}

ChartView::~ChartView() = default;

// Plottables and items go first because they hang on axes that clearing the layout deletes. Bar
// groups, pies and margin groups are not removed by these calls, so they are searched among the
// view's direct children and deleted one by one.
void ChartView::clearChart()
{
    clearPlottables();
    clearItems();
    for (QCPBarsGroup *group : findChildren<QCPBarsGroup *>(QString(), Qt::FindDirectChildrenOnly))
        delete group;
    for (PieChart *pie : findChildren<PieChart *>(QString(), Qt::FindDirectChildrenOnly))
        delete pie;
    m_overlay->clear();
    m_crosshair->shown = false;
    plotLayout()->clear();
    for (QCPMarginGroup *group : findChildren<QCPMarginGroup *>(QString(), Qt::FindDirectChildrenOnly))
        delete group;
    plotLayout()->simplify();
    mainRect = nullptr;
    m_report = ChartReport{};
    setBackground(m_prefs.backgroundColor);
}

// The preferences are stored before drawing because clearChart() takes the background from them.
// An armed zoom is dropped. The returned reference is to m_report, so the next draw or clear
// changes its content.
const ChartReport &ChartView::showPage(GraphPage &page, const ChartPreferences &prefs, bool replotNow)
{
    m_page = &page;
    m_prefs = prefs;
    m_zoomActive = false;
    setSelectionRectMode(QCP::srmNone);
    m_report = DrawPage(*this, page, prefs);
    if (replotNow)
        replot();
    return m_report;
}

void ChartView::showEmpty()
{
    m_page = nullptr;
    clearChart();
    replot();
}

// Starts from the state recorded while drawing and replaces only the limits of three axes by what
// is on screen, so a mouse zoom is included. Without a main rect the recorded state comes back
// unchanged.
ChartViewState ChartView::state() const
{
    ChartViewState s = m_drawnState;
    if (!mainRect)
        return s;
    const auto range = [](AxisViewState &a, const QCPAxis *axis) {
        a.min = axis->range().lower;
        a.max = axis->range().upper;
    };
    range(s.bottom, mainRect->axis(QCPAxis::atBottom));
    range(s.left, mainRect->axis(QCPAxis::atLeft));
    range(s.right, mainRect->axis(QCPAxis::atRight));
    return s;
}

QImage ChartView::toImage(const QSize &size)
{
    return toPixmap(size.width(), size.height()).toImage();
}

void ChartView::ZoomIn1Click()
{
    if (!m_page || !FeaturesOfKind(m_page->GraphType).zoom)
        return;
    m_zoomActive = true;
    m_readoutActive = true;
    setSelectionRectMode(QCP::srmZoom);
}

void ChartView::ZoomReset1Click()
{
    if (m_page)
        showPage(*m_page, m_prefs);
    emit chartModified();
}

void ChartView::mousePressEvent(QMouseEvent *event)
{
    QCustomPlot::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // A press on a visible legend counts as a click on it and starts no read-out; an armed zoom
    // takes precedence.
    if (!m_zoomActive && pageLegend() && pageLegend()->realVisibility()
        && pageLegend()->outerRect().contains(event->pos())) {
        m_readoutActive = false;
        emit readoutChanged(QString());
        emit legendClicked();
        return;
    }
    if (m_zoomActive)
        return;
    m_readoutActive = true;
    updateReadout(event->position());
}

void ChartView::mouseMoveEvent(QMouseEvent *event)
{
    QCustomPlot::mouseMoveEvent(event);
    if (!m_zoomActive && m_readoutActive)
        updateReadout(event->position());
}

void ChartView::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class applies the zoom rectangle during its release handling, so the selection mode
    // may be switched off only afterwards.
    const bool zooming = m_zoomActive && event->button() == Qt::LeftButton;
    QCustomPlot::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    emit readoutChanged(QString());
    m_readoutActive = false;
    if (!zooming)
        return;
    m_zoomActive = false;
    setSelectionRectMode(QCP::srmNone);
    // Bars keep their base after a zoom.
    if (m_page && mainRect && (m_page->GraphType == 2 || m_page->GraphType == 3 || m_page->GraphType == 7)) {
        QCPAxis *left = mainRect->axis(QCPAxis::atLeft);
        left->setRangeLower(0);
        replot();
    }
    emit chartModified();
}

QCPLegend *ChartView::pageLegend() const
{
    for (QCPLayoutElement *e : plotLayout()->elements(true)) {
        if (auto *l = qobject_cast<QCPLegend *>(e))
            return l;
    }
    return nullptr;
}

void ChartView::updateReadout(const QPointF &pos)
{
    if (!mainRect || !mainRect->rect().contains(pos.toPoint())) {
        setCrosshair(pos, false);
        return;
    }
    const QCPAxis *x = mainRect->axis(QCPAxis::atBottom);
    const QCPAxis *y = mainRect->axis(QCPAxis::atLeft);
    if (plottableCount() > 0) {
        // Horizontal bars have their key axis upright, so for them X is read from the value axis
        // and Y from the key axis. The first plottable decides for the whole chart.
        x = plottable(0)->keyAxis()->orientation() == Qt::Horizontal ? plottable(0)->keyAxis() : plottable(0)->valueAxis();
        y = plottable(0)->keyAxis()->orientation() == Qt::Horizontal ? plottable(0)->valueAxis() : plottable(0)->keyAxis();
    }
    const double vx = x->pixelToCoord(pos.x());
    const double vy = y->pixelToCoord(pos.y());
    setCrosshair(pos, true);
    emit readoutChanged(QStringLiteral("X = ") + FormatNumberKeepZero(10, 2, vx).trimmed() + QStringLiteral("    Y = ")
                        + FormatNumberKeepZero(10, 2, vy).trimmed());
}

void ChartView::setCrosshair(const QPointF &pos, bool visible)
{
    m_crosshair->rect = mainRect;
    m_crosshair->position = pos;
    m_crosshair->shown = visible;
    m_crosshairLayer->replot();
}
