#pragma once
// What the renderer drew for a page: the series with their points, the axes
// with their ranges, steps and label formats, the overlay lines and texts.
// Tests read it instead of pixels, and the chart copy reads the numbers.
#include <QColor>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <vector>

struct SeriesReport
{
    // "bars", "hbars" (horizontal), "line", "points", "pie", "box".
    QString type;
    QString title;
    int axisRect = 0;              // 0 the main area; kinds 8 and 21 use 1 for group 2
    QVector<double> keys;          // X (or the category/class position)
    QVector<double> values;        // Y, bar heights; NaN for a gap
    std::int64_t pointCount = 0;   // points that are drawn (gaps left out)
    QColor color;
    Qt::BrushStyle brushStyle = Qt::SolidPattern;
    QVector<QColor> pointColors;   // per bar or slice, where they differ
    QStringList labels;            // per point: data labels, slice labels
};

struct AxisReport
{
    QString name;                  // "bottom", "left", "right", "top"
    int axisRect = 0;
    bool visible = false;
    double min = 0;
    double max = 0;
    double step = 0;               // 0: automatic ticks
    QString format;                // "0", "0.0", "0%" ...
    bool log = false;
    bool reversed = false;
    QString title;
    QStringList tickLabels;        // fixed category labels, when the axis has them
};

struct OverlayReport
{
    // "diagonal", "zero", "errorbar", "means", "curve", "control", "smooth",
    // "separator", "trend", "normal", "boundary", "groupname", "label".
    QString role;
    int axisRect = 0;
    QVector<QPointF> points;       // in the axes' coordinates (x key, y value)
    QString text;
    Qt::PenStyle penStyle = Qt::SolidLine;
    int penWidth = 1;
    QColor penColor;
    bool framed = false;           // a text on a white box with a frame
};

struct ChartReport
{
    int graphType = 0;
    QStringList titleLines;
    std::vector<SeriesReport> series;
    std::vector<AxisReport> axes;
    std::vector<OverlayReport> overlays;
    QStringList legendItems;       // in the order shown
    bool legendVisible = false;
    int legendSymbolPercent = 0;   // the swatch's share of the legend's width; 0: fixed
    bool view3D = false;
    int axisRectCount = 0;
    bool countAxisComputed = false;

    const AxisReport *axis(const QString &name, int rect = 0) const;
    std::vector<const OverlayReport *> overlaysOf(const QString &role) const;
};
