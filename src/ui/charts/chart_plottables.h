#pragma once
// The drawing pieces QCustomPlot does not have: bars with a fill per bar and
// an extruded 3-D look, the pie, legend entries for single points, the axis
// label formats of the chart pages, and the overlay layer that carries the
// lines and texts drawn over the series (normal curves, reference lines,
// control lines, error bars, trends, group names).
#include <qcustomplot.h>

#include <QPointer>

#include <functional>
#include <vector>

struct BarFill
{
    QColor color;
    Qt::BrushStyle style = Qt::SolidPattern;
};

// How the pseudo-3-D view extrudes bars and slices.
struct Extrusion
{
    bool on = false;
    double depthPercent = 0;  // of the bar width (pie: of the radius)
    double angleDeg = 45;     // direction of the depth, from the right, counter-clockwise
    double tilt = 0.5;        // pie: how far the disc is tipped (0 flat on, 1 edge on)
    bool shadow = true;       // darker sides
};

// Computes the extrusion from the page's 3-D settings.
Extrusion ExtrusionOf(bool on, int angle3D, int depth3D, bool orthogonal, bool shadow);

// The fill of a bar or slice: the colour, hatched over white unless solid.
void PaintFill(QPainter *painter, const QPolygonF &shape, const BarFill &fill, const QPen &outline);

// The part of the data plane worth drawing for an axis pair: the visible
// ranges widened a thousandfold (x is the key, y the value). Lines to points
// beyond it are cut at its edge, so that extreme values (the system-missing
// value, 1e308) give steep lines to the edge of the chart instead of
// coordinates the paint engine cannot take.
QRectF DataBand(const QCPAxis *keyAxis, const QCPAxis *valueAxis);
// Cuts the segment a-b to the rectangle; false when nothing of it is inside.
bool ClipSegment(QPointF &a, QPointF &b, const QRectF &r);

// A graph whose lines and points are cut to the data band before painting.
class ChartGraph : public QCPGraph
{
    Q_OBJECT
public:
    ChartGraph(QCPAxis *keyAxis, QCPAxis *valueAxis) : QCPGraph(keyAxis, valueAxis) {}

protected:
    void getOptimizedLineData(QVector<QCPGraphData> *lineData, const QCPGraphDataContainer::const_iterator &begin,
                              const QCPGraphDataContainer::const_iterator &end) const override;
    void getOptimizedScatterData(QVector<QCPGraphData> *scatterData, QCPGraphDataContainer::const_iterator begin,
                                 QCPGraphDataContainer::const_iterator end) const override;
};

class ChartBars : public QCPBars
{
    Q_OBJECT
public:
    ChartBars(QCPAxis *keyAxis, QCPAxis *valueAxis);

    void setFill(const BarFill &fill) { m_fill = fill; }
    const BarFill &fill() const { return m_fill; }
    // One fill per bar, in key order; bars beyond use fill().
    void setBarFills(std::vector<BarFill> fills) { m_barFills = std::move(fills); }
    const std::vector<BarFill> &barFills() const { return m_barFills; }
    void setExtrusion(const Extrusion &e) { m_extrusion = e; }

protected:
    void draw(QCPPainter *painter) override;
    void drawLegendIcon(QCPPainter *painter, const QRectF &rect) const override;

private:
    const BarFill &fillAt(std::size_t index) const;
    void drawBar(QCPPainter *painter, const QRectF &rect, const BarFill &fill) const;

    BarFill m_fill;
    std::vector<BarFill> m_barFills;
    Extrusion m_extrusion;
};

struct PieSlice
{
    double value = 0;
    QString label;
    BarFill fill;
};

// A pie in an axis rect whose axes are hidden. The first slice starts at the
// top and the slices run clockwise.
class PieChart : public QCPLayerable
{
    Q_OBJECT
public:
    PieChart(QCustomPlot *plot, QCPAxisRect *rect);

    void setSlices(std::vector<PieSlice> slices) { m_slices = std::move(slices); }
    const std::vector<PieSlice> &slices() const { return m_slices; }
    // Slice labels; an empty text leaves the slice without one.
    void setMarks(QStringList marks) { m_marks = std::move(marks); }
    void setExtrusion(const Extrusion &e) { m_extrusion = e; }
    void setMarksFont(const QFont &font) { m_marksFont = font; }

protected:
    void applyDefaultAntialiasingHint(QCPPainter *painter) const override;
    void draw(QCPPainter *painter) override;
    QRect clipRect() const override;

private:
    QPointer<QCPAxisRect> m_rect;
    std::vector<PieSlice> m_slices;
    QStringList m_marks;
    Extrusion m_extrusion;
    QFont m_marksFont;
};

// A legend entry for one bar, slice or point: a swatch and a text.
class SwatchLegendItem : public QCPAbstractLegendItem
{
    Q_OBJECT
public:
    SwatchLegendItem(QCPLegend *legend, const QString &text, const BarFill &fill, bool marker = false);
    const QString &text() const { return m_text; }

protected:
    void draw(QCPPainter *painter) override;
    QSize minimumOuterSizeHint() const override;

private:
    QString m_text;
    BarFill m_fill;
    bool m_marker;
};

// Axis labels of a page: a fixed step (or QCustomPlot's own choice), a
// number of decimals and a suffix ("%"), on a linear or log axis. A step
// that is not above 0, not finite, or would give more than about 1000 ticks
// falls back to the automatic step.
class FormatTicker : public QCPAxisTicker
{
public:
    FormatTicker(double step, int decimals, const QString &suffix, bool log);

protected:
    double getTickStep(const QCPRange &range) override;
    QString getTickLabel(double tick, const QLocale &locale, QChar formatChar, int precision) override;
    QVector<double> createTickVector(double tickStep, const QCPRange &range) override;
    int getSubTickCount(double tickStep) override;

private:
    double m_step;
    int m_decimals;
    int m_labelDecimals;
    bool m_fixedInUse = false;
    QString m_suffix;
    bool m_log;
};

// Lines and texts drawn over the series, in the coordinates of an axis pair.
struct OverlayItem
{
    enum Kind {
        Polyline,   // points; NaN points break the line
        ValueLine,  // at value `at`, across the axis rect along the keys
        KeyLine,    // at key `at`, across the axis rect along the values
        Function,   // `function` sampled at 101 points over the key axis range
        Text,       // `text` at (key, value) = points[0], shifted by pixelOffset
    };
    Kind kind = Polyline;
    QString role;
    QPointer<QCPAxis> keyAxis;
    QPointer<QCPAxis> valueAxis;
    QVector<QPointF> points;
    double at = 0;
    std::function<double(double)> function;
    QPen pen;
    bool clipped = true;
    QString text;
    QFont font;
    QPointF pixelOffset;       // Text: offset from the anchor
    bool anchorAtRectRight = false; // Text: x is the axis rect's right edge
    bool rotated = false;      // Text: written upwards, centred on the anchor
    bool framed = false;       // Text: on a white box with a black frame
};

class ChartOverlay : public QCPLayerable
{
    Q_OBJECT
public:
    explicit ChartOverlay(QCustomPlot *plot);

    void clear() { m_items.clear(); }
    void add(OverlayItem item) { m_items.push_back(std::move(item)); }
    const std::vector<OverlayItem> &items() const { return m_items; }

    // The points a Function item gives over its key axis' present range.
    static QVector<QPointF> sample(const OverlayItem &item);

protected:
    void applyDefaultAntialiasingHint(QCPPainter *painter) const override;
    void draw(QCPPainter *painter) override;

private:
    void drawItem(QCPPainter *painter, const OverlayItem &item) const;

    std::vector<OverlayItem> m_items;
};
