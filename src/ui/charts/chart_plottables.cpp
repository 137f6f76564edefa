/*
 * Draws charts on top of QCustomPlot: line graphs, bars with a fill per bar, pies, legend
 * swatches, axis labels and overlay lines and texts. Graphs, bars and overlays limit extreme data
 * to the rectangle from DataBand before it reaches the paint engine, and ClipSegment does the
 * cutting for graph lines and overlay segments. Bars and pies share one Extrusion, computed by
 * ExtrusionOf from the page settings, and lay down their areas through PaintFill. FormatTicker
 * carries state between calls: getTickStep decides whether the fixed step is in use, and
 * getTickLabel reads that decision, so the step has to be computed first.
 */
#include "ui/charts/chart_plottables.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Pixel coordinates far outside the widget are brought back to a range the
// paint engine handles, keeping the direction of lines that leave the area.
constexpr double kPixelLimit = 1.0e6;

bool clipSegment(QPointF &a, QPointF &b, const QRectF &r)
{
    return ClipSegment(a, b, r);
}

// The key axis may be the vertical one, so the two pixel values are swapped into x and y by
// orientation. Callers pass key and value and need not know which way the chart lies.
QPointF toPixel(const QCPAxis *keyAxis, const QCPAxis *valueAxis, double key, double value)
{
    const double k = keyAxis->coordToPixel(key);
    const double v = valueAxis->coordToPixel(value);
    return keyAxis->orientation() == Qt::Horizontal ? QPointF(k, v) : QPointF(v, k);
}

bool finitePoint(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

QColor darker(const QColor &c)
{
    // Qt's factor 150 divides the brightness by 1.5, so an HSV value of 240 becomes 160.
    return c.darker(150);
}

} // namespace

QRectF DataBand(const QCPAxis *keyAxis, const QCPAxis *valueAxis)
{
    // A linear range 0..10 gives -200..210. A logarithmic range 1..100 gives 1e-6..1e8: it is
    // scaled rather than shifted, because subtracting a multiple of the size would go below zero,
    // where a logarithm has no value.
    const auto widen = [](const QCPAxis *axis, double &low, double &high) {
        const QCPRange r = axis->range();
        if (axis->scaleType() == QCPAxis::stLogarithmic) {
            low = r.lower / 1e6;
            high = r.upper * 1e6;
        } else {
            low = r.lower - 20.0 * r.size();
            high = r.upper + 20.0 * r.size();
        }
    };
    double kl, kh, vl, vh;
    widen(keyAxis, kl, kh);
    widen(valueAxis, vl, vh);
    // The low value becomes top() and the high value bottom(), the reverse of how the chart looks.
    // The callers rely on this when they test value >= top() and value <= bottom().
    return QRectF(QPointF(kl, vl), QPointF(kh, vh));
}

// Liang-Barsky, in long double so that the difference of two extreme values
// does not overflow. A coordinate on the edge it was cut at is set to the
// edge exactly, and the other one is taken from the nearer end, so that
// values like 1e308 do not cancel into noise.
bool ClipSegment(QPointF &a, QPointF &b, const QRectF &r)
{
    using LD = long double;
    // The ends are copied first, so a and b stay as they were whenever the function returns false.
    // Example: (0,0)-(10,0) against x 2..8 and y -1..1 enters at t0 = 0.2 through edge 0 and
    // leaves at t1 = 0.8 through edge 1, giving (2,0)-(8,0).
    const LD ax = a.x(), ay = a.y(), bx = b.x(), by = b.y();
    const LD dx = bx - ax;
    const LD dy = by - ay;
    LD t0 = 0, t1 = 1;
    int edge0 = -1, edge1 = -1;
    // Entries 0 to 3 stand for left, right, top and bottom. A negative p means the segment runs
    // inwards across that edge, a positive p outwards, and q is the distance from a to the edge,
    // negative when a lies outside it. The switch in pointAt uses the same numbering.
    const LD p[4] = {-dx, dx, -dy, dy};
    const LD q[4] = {ax - LD(r.left()), LD(r.right()) - ax, ay - LD(r.top()), LD(r.bottom()) - ay};
    for (int i = 0; i < 4; ++i) {
        // The segment is parallel to this edge, so dividing would be by zero. It is either wholly
        // outside the edge or not limited by it.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const LD t = q[i] / p[i];
        if (p[i] < 0) {
            if (t > t0) {
                t0 = t;
                edge0 = i;
            }
        } else if (t < t1) {
            t1 = t;
            edge1 = i;
        }
        // The segment would enter after it has left, so it misses the rectangle. Equal values
        // pass: a segment that only touches a corner comes back as a single point.
        if (t0 > t1)
            return false;
    }
    const auto pointAt = [&](LD t, int edge) {
        LD x = t <= 0.5 ? ax + t * dx : bx + (t - 1) * dx;
        LD y = t <= 0.5 ? ay + t * dy : by + (t - 1) * dy;
        switch (edge) {
        case 0: x = r.left(); break;
        case 1: x = r.right(); break;
        case 2: y = r.top(); break;
        case 3: y = r.bottom(); break;
        default: break;
        }
        return QPointF(double(x), double(y));
    };
    // An end that no edge has cut keeps its original value bit for bit instead of being
    // recomputed.
    const QPointF start = edge0 < 0 ? a : pointAt(t0, edge0);
    const QPointF finish = edge1 < 0 ? b : pointAt(t1, edge1);
    a = start;
    b = finish;
    return true;
}

void ChartGraph::getOptimizedLineData(QVector<QCPGraphData> *lineData,
                                      const QCPGraphDataContainer::const_iterator &begin,
                                      const QCPGraphDataContainer::const_iterator &end) const
{
    // The base class collects the points first, and the cutting then works on its result, so the
    // graph's stored data is not changed.
    QCPGraph::getOptimizedLineData(lineData, begin, end);
    if (!lineData || !keyAxis() || !valueAxis())
        return;
    const QRectF band = DataBand(keyAxis(), valueAxis());
    // The band's limits count as inside. Points that ClipSegment has put exactly on an edge
    // therefore agree with this test.
    const auto inside = [&band](const QCPGraphData &d) {
        return d.key >= band.left() && d.key <= band.right() && d.value >= band.top() && d.value <= band.bottom();
    };
    // The usual case: with no point outside the band, the list is left as it is and no copy is
    // made.
    if (std::all_of(lineData->cbegin(), lineData->cend(),
                    [&inside](const QCPGraphData &d) { return std::isnan(d.value) || inside(d); }))
        return;
    // Each point outside the band becomes the points where its lines meet
    // the band's edge; a line wholly outside becomes a gap.
    QVector<QCPGraphData> cut;
    cut.reserve(lineData->size() + 8);
    const int n = int(lineData->size());
    for (int i = 0; i < n; ++i) {
        const QCPGraphData &d = lineData->at(i);
        if (std::isnan(d.value) || inside(d)) {
            cut.push_back(d);
            continue;
        }
        bool any = false;
        // The point before and the point after are handled apart, because the two lines can meet
        // the band at different places. With A inside, B outside and C inside, the result is A,
        // the cut on A-B, a NaN, the cut on B-C, C.
        for (int j : {i - 1, i + 1}) {
            if (j < 0 || j >= n || std::isnan(lineData->at(j).value))
                continue;
            QPointF a(d.key, d.value);
            QPointF b(lineData->at(j).key, lineData->at(j).value);
            if (!ClipSegment(a, b, band))
                continue;
            // a is the end nearer to this point.
            cut.push_back(QCPGraphData(a.x(), a.y()));
            any = true;
            // The NaN value ends the incoming line here. Without it the graph would join the two
            // cut points with a line along the band's edge that is not in the data.
            if (j == i - 1)
                cut.push_back(QCPGraphData(a.x(), qQNaN()));
        }
        // Neither line of this point touches the band, so one NaN takes its place and keeps the
        // neighbours from being joined across it.
        if (!any)
            cut.push_back(QCPGraphData(d.key, qQNaN()));
    }
    *lineData = cut;
}

void ChartGraph::getOptimizedScatterData(QVector<QCPGraphData> *scatterData,
                                         QCPGraphDataContainer::const_iterator begin,
                                         QCPGraphDataContainer::const_iterator end) const
{
    QCPGraph::getOptimizedScatterData(scatterData, begin, end);
    if (!scatterData || !keyAxis() || !valueAxis())
        return;
    const QRectF band = DataBand(keyAxis(), valueAxis());
    // A marker stands for one data point and cannot be cut at an edge, so those outside are
    // dropped. The test is written as a negation so that NaN keys and values, which fail every
    // comparison, are removed too.
    scatterData->erase(std::remove_if(scatterData->begin(), scatterData->end(),
                                      [&band](const QCPGraphData &d) {
                                          return !(d.key >= band.left() && d.key <= band.right()
                                                   && d.value >= band.top() && d.value <= band.bottom());
                                      }),
                       scatterData->end());
}

Extrusion ExtrusionOf(bool on, int angle3D, int depth3D, bool orthogonal, bool shadow)
{
    Extrusion e;
    // A depth of 0 or less switches the extrusion off altogether, so bars and pies take their flat
    // path.
    e.on = on && depth3D > 0;
    e.depthPercent = std::clamp(depth3D, 0, 100);
    e.shadow = shadow;
    // Elevation and rotation are stored as 0..359 around a front view at 360.
    const auto signedAngle = [](int v) { return double(((v % 360) + 540) % 360 - 180); };
    // angle3D packs both angles as elevation * 1000 + rotation. 20340 splits into 20 and 340;
    // signedAngle keeps 20 and turns 340 into -20, which gives angleDeg 65 and tilt about 0.22.
    const double elevation = signedAngle(angle3D / 1000);
    const double rotation = signedAngle(angle3D % 1000);
    if (orthogonal) {
        e.angleDeg = 45;
        e.tilt = 0.5;
    } else {
        // Between 5 and 85 degrees the depth points to the right and upwards, which is what
        // drawBar needs: it paints a top and a right face and no others. The limits on tilt keep
        // the pie from becoming quite flat or quite round.
        e.angleDeg = std::clamp(45.0 - rotation, 5.0, 85.0);
        e.tilt = std::clamp(std::abs(elevation) / 90.0, 0.1, 0.9);
    }
    return e;
}

void PaintFill(QPainter *painter, const QPolygonF &shape, const BarFill &fill, const QPen &outline)
{
    painter->setPen(Qt::NoPen);
    // A hatch or pattern brush leaves its gaps unpainted, so white goes down first to hide grid
    // lines or other shapes behind it. The painter's pen and brush are left changed, and callers
    // must set their own afterwards.
    if (fill.style != Qt::SolidPattern) {
        painter->setBrush(Qt::white);
        painter->drawPolygon(shape);
    }
    painter->setBrush(QBrush(fill.color, fill.style));
    painter->setPen(outline);
    painter->drawPolygon(shape);
}

// ---------------------------------------------------------------------------

ChartBars::ChartBars(QCPAxis *keyAxis, QCPAxis *valueAxis) : QCPBars(keyAxis, valueAxis)
{
    setPen(Qt::NoPen);
}

const BarFill &ChartBars::fillAt(std::size_t index) const
{
    // The list may be empty or shorter than the data; the common fill then serves the remaining
    // bars.
    return index < m_barFills.size() ? m_barFills[index] : m_fill;
}

void ChartBars::drawBar(QCPPainter *painter, const QRectF &rect, const BarFill &fill) const
{
    // Solid bars have no outline, while hatched ones get a thin one in their own colour, since the
    // pattern alone would not show where the bar ends.
    const QPen outline = fill.style == Qt::SolidPattern ? QPen(Qt::NoPen) : QPen(fill.color, 0);
    if (m_extrusion.on) {
        const bool horizontalBars = keyAxis()->orientation() == Qt::Vertical;
        // Depth follows the thickness of the bar, not its length, so bars of equal width get equal
        // depth. A bar 40 pixels wide at 50 percent and 45 degrees is shifted by about (14.1,
        // -14.1); y is negative because pixel rows count downwards.
        const double across = horizontalBars ? rect.height() : rect.width();
        const double depth = across * m_extrusion.depthPercent / 100.0;
        const double rad = m_extrusion.angleDeg * kPi / 180.0;
        const QPointF d(depth * std::cos(rad), -depth * std::sin(rad));
        const QRectF r = rect.normalized();
        BarFill side = fill;
        if (m_extrusion.shadow)
            side.color = darker(fill.color);
        const QPolygonF top({r.topLeft(), r.topRight(), r.topRight() + d, r.topLeft() + d});
        const QPolygonF right({r.topRight(), r.bottomRight(), r.bottomRight() + d, r.topRight() + d});
        // The two faces are painted before the front, which then covers the edges they share with
        // it.
        PaintFill(painter, top, fill, QPen(side.color.darker(120), 0));
        PaintFill(painter, right, side, QPen(side.color.darker(120), 0));
    }
    PaintFill(painter, QPolygonF(rect), fill, outline);
}

void ChartBars::draw(QCPPainter *painter)
{
    if (!keyAxis() || !valueAxis() || mDataContainer->isEmpty())
        return;
    QCPBarsDataContainer::const_iterator begin, end;
    getVisibleDataBounds(begin, end);
    applyDefaultAntialiasingHint(painter);
    const bool horizontalBars = keyAxis()->orientation() == Qt::Vertical;
    // The ten extra pixels keep the cut ends of long bars out of sight, while the rectangles stay
    // small however far the bar reaches.
    const QRectF area = clipRect().adjusted(-10, -10, 10, 10);
    const auto limit = [&area](const QRectF &r) { return r.normalized().intersected(area); };

    // Bars thinner than a pixel are merged per pixel column, so a histogram
    // of many classes costs no more than the width of the chart.
    QRectF pending;
    std::size_t pendingIndex = 0;
    int pendingColumn = INT_MIN;
    // Paints the collected thin bars, if there are some, and marks the collection as empty.
    // INT_MIN means that nothing is pending. It has to run before a new column starts, before a
    // bar that is drawn singly, and once after the loop.
    const auto flush = [&]() {
        if (pendingColumn != INT_MIN && !pending.isEmpty())
            drawBar(painter, pending, fillAt(pendingIndex));
        pendingColumn = INT_MIN;
    };
    for (auto it = begin; it != end; ++it) {
        if (!std::isfinite(it->value) || !std::isfinite(it->key))
            continue;
        // Counted from the start of the container, not from the first visible bar, so that each
        // bar keeps its fill when the key axis is zoomed or moved.
        const std::size_t index = std::size_t(it - mDataContainer->constBegin());
        const QRectF band = DataBand(keyAxis(), valueAxis());
        // An extreme value is pulled back to the band before it is turned into pixels; the bar
        // still runs past the visible range.
        QRectF rect = getBarRect(it->key, std::clamp(it->value, band.top(), band.bottom()));
        if (!std::isfinite(rect.left()) || !std::isfinite(rect.right()) || !std::isfinite(rect.top())
            || !std::isfinite(rect.bottom()))
            continue;
        rect = limit(rect);
        const double across = horizontalBars ? rect.height() : rect.width();
        // Extruded bars are drawn one by one even when they are thin, since each has faces of its
        // own.
        if (across >= 1.0 || m_extrusion.on) {
            flush();
            if (!rect.isEmpty())
                drawBar(painter, rect, fillAt(index));
            continue;
        }
        // Bars starting at 10.2, 10.6 and 11.1 fall in columns 10, 10 and 11: the first two are
        // united into one rectangle, which is painted when the third arrives. The united rectangle
        // takes the fill of its first bar. For horizontal bars the column is a pixel row.
        const int column = int(std::floor(horizontalBars ? rect.top() : rect.left()));
        if (column != pendingColumn) {
            flush();
            pendingColumn = column;
            pendingIndex = index;
            pending = rect;
        } else {
            pending = pending.united(rect);
        }
    }
    flush();
}

void ChartBars::drawLegendIcon(QCPPainter *painter, const QRectF &rect) const
{
    const QRectF r = rect.adjusted(1, 1, -1, -1);
    // One icon stands for the whole series, so it shows the first bar's fill, or the common fill
    // when no list is set.
    PaintFill(painter, QPolygonF(r), fillAt(0), QPen(Qt::black, 0));
}

// ---------------------------------------------------------------------------

PieChart::PieChart(QCustomPlot *plot, QCPAxisRect *rect) : QCPLayerable(plot), m_rect(rect)
{
    m_marksFont = plot->font();
}

void PieChart::applyDefaultAntialiasingHint(QCPPainter *painter) const
{
    painter->setAntialiasing(true);
}

QRect PieChart::clipRect() const
{
    // The axis rect may have been deleted, in which case the QPointer is null and the clip area is
    // empty.
    return m_rect ? m_rect->rect() : QRect();
}

void PieChart::draw(QCPPainter *painter)
{
    if (!m_rect)
        return;
    double total = 0;
    for (const PieSlice &s : m_slices) {
        if (std::isfinite(s.value) && s.value > 0)
            total += s.value;
    }
    // Nothing is drawn when no slice has a positive finite value, or when the sum overflows to
    // infinity. This also protects the division by total below.
    if (!(total > 0) || !std::isfinite(total))
        return;
    applyDefaultAntialiasingHint(painter);
    const QRectF area = m_rect->rect();
    const bool threeD = m_extrusion.on;
    // Tilt 0.5 gives 0.7, so the disc is 70 percent as high as it is wide.
    const double squash = threeD ? 1.0 - m_extrusion.tilt * 0.6 : 1.0;
    // The factor 0.7 leaves room for the marks around the disc. An area of 400 x 300 with squash
    // 0.7 gives min(200, 214) * 0.7 = 140.
    const double radius = std::max(10.0, std::min(area.width() / 2.0, area.height() / (2.0 * squash)) * 0.7);
    const double depth = threeD ? radius * m_extrusion.depthPercent / 100.0 * m_extrusion.tilt : 0.0;
    // The disc is raised by half the depth so that disc and rim together are centred in the area.
    const QPointF centre(area.center().x(), area.center().y() - depth / 2.0);
    const QRectF disc(centre.x() - radius, centre.y() - radius * squash, 2 * radius, 2 * radius * squash);

    // Angles in Qt's 1/16 degree, counter-clockwise from three o'clock; the
    // slices start at twelve o'clock and run clockwise.
    struct Span { double start, sweep; };
    std::vector<Span> spans;
    // Start and sweep are plain degrees, as QPainterPath::arcTo takes them, and a negative sweep
    // runs clockwise. Values 1 and 3 give the spans (90, -90) and (0, -270). Slices without a
    // usable value get a sweep of 0 but keep their entry, so spans and m_slices share one index.
    double angle = 90.0;
    for (const PieSlice &s : m_slices) {
        const double v = std::isfinite(s.value) && s.value > 0 ? s.value : 0.0;
        const double sweep = -360.0 * v / total;
        spans.push_back({angle, sweep});
        angle += sweep;
    }
    if (threeD) {
        // The rim: the lower half of the disc, moved down by the depth.
        for (std::size_t i = 0; i < m_slices.size(); ++i) {
            BarFill side = m_slices[i].fill;
            if (m_extrusion.shadow)
                side.color = darker(side.color);
            // Whole slices are stacked from the deepest layer upwards in steps of one pixel, so a
            // depth of 35 paints 35 layers. They have no outline, which would otherwise show as
            // stripes.
            for (double d = depth; d > 0; d -= 1.0) {
                QPainterPath path;
                const QRectF lower = disc.translated(0, d);
                path.moveTo(lower.center());
                path.arcTo(lower, spans[i].start, spans[i].sweep);
                path.closeSubpath();
                PaintFill(painter, path.toFillPolygon(), side, QPen(Qt::NoPen));
            }
        }
    }
    // The top faces come after the layers of all slices, so they cover everything but the part
    // that sticks out below.
    for (std::size_t i = 0; i < m_slices.size(); ++i) {
        QPainterPath path;
        path.moveTo(disc.center());
        path.arcTo(disc, spans[i].start, spans[i].sweep);
        path.closeSubpath();
        const BarFill &fill = m_slices[i].fill;
        PaintFill(painter, path.toFillPolygon(), fill,
                  fill.style == Qt::SolidPattern ? QPen(Qt::NoPen) : QPen(fill.color, 0));
    }
    painter->setFont(m_marksFont);
    painter->setPen(Qt::black);
    const QFontMetricsF fm(m_marksFont);
    // There may be fewer marks than slices; the rest stay without text. A slice with no sweep is
    // skipped as well, since its mark would land on the border between its neighbours.
    for (std::size_t i = 0; i < m_slices.size() && int(i) < m_marks.size(); ++i) {
        const QString &mark = m_marks.at(int(i));
        if (mark.isEmpty() || spans[i].sweep == 0.0)
            continue;
        const double mid = (spans[i].start + spans[i].sweep / 2.0) * kPi / 180.0;
        // The anchor lies 8 pixels outside the ellipse at the middle of the slice. The sine is
        // subtracted because pixel rows count downwards.
        const QPointF at(disc.center().x() + (radius + 8) * std::cos(mid),
                         disc.center().y() - (radius * squash + 8) * std::sin(mid));
        const QSizeF size = fm.size(0, mark);
        QPointF topLeft(at.x() - size.width() / 2.0, at.y() - size.height() / 2.0);
        // Text to the right of the pie starts at the anchor and text to the left ends there, so it
        // grows away from the disc. Near the top and bottom it stays centred.
        if (std::cos(mid) > 0.2)
            topLeft.setX(at.x());
        else if (std::cos(mid) < -0.2)
            topLeft.setX(at.x() - size.width());
        painter->drawText(QRectF(topLeft, size), Qt::AlignCenter, mark);
    }
}

// ---------------------------------------------------------------------------

SwatchLegendItem::SwatchLegendItem(QCPLegend *legend, const QString &text, const BarFill &fill, bool marker)
    : QCPAbstractLegendItem(legend), m_text(text), m_fill(fill), m_marker(marker)
{
}

QSize SwatchLegendItem::minimumOuterSizeHint() const
{
    const QFontMetrics fm(mFont);
    const QSize icon = mParentLegend->iconSize();
    // The zero width with TextDontClip lets the text take its natural size. The sum below has to
    // match the layout in draw(), or long texts run out of the entry.
    const QRect text = fm.boundingRect(0, 0, 0, icon.height(), Qt::TextDontClip, m_text);
    return QSize(icon.width() + mParentLegend->iconTextPadding() + text.width() + mMargins.left() + mMargins.right(),
                 std::max(text.height(), icon.height()) + mMargins.top() + mMargins.bottom());
}

void SwatchLegendItem::draw(QCPPainter *painter)
{
    const QSize icon = mParentLegend->iconSize();
    const QRectF iconRect(mRect.topLeft(), icon);
    // The marker form is a short line with a dot on it; the other form is a filled box like the
    // bars' legend icon.
    if (m_marker) {
        painter->setPen(QPen(m_fill.color, 2));
        const double y = iconRect.center().y();
        painter->drawLine(QPointF(iconRect.left(), y), QPointF(iconRect.right(), y));
        painter->setBrush(m_fill.color);
        painter->drawEllipse(iconRect.center(), 3, 3);
    } else {
        PaintFill(painter, QPolygonF(iconRect.adjusted(1, 1, -1, -1)), m_fill, QPen(Qt::black, 0));
    }
    painter->setFont(mFont);
    painter->setPen(mTextColor);
    const QRectF textRect(iconRect.right() + mParentLegend->iconTextPadding(), mRect.top(),
                          mRect.width() - icon.width() - mParentLegend->iconTextPadding(), mRect.height());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

// ---------------------------------------------------------------------------

FormatTicker::FormatTicker(double step, int decimals, const QString &suffix, bool log)
    : m_step(step), m_decimals(std::clamp(decimals, 0, 9)), m_suffix(suffix), m_log(log)
{
    // A fixed step the format cannot show (0.8 with no decimals) would give
    // labels that lie about their ticks: show the decimals the step needs.
    m_labelDecimals = m_decimals;
    if (!log && std::isfinite(step) && step > 0) {
        double scaled = step * std::pow(10.0, m_labelDecimals);
        // Step 0.25 with no decimals goes 0.25, 2.5, 25 and ends at two decimals. The tolerance is
        // needed because decimal fractions are not exact in binary, and the limit of 9 ends the
        // loop for steps such as 1/3.
        while (m_labelDecimals < 9 && std::abs(scaled - std::round(scaled)) > 1e-6 * std::max(1.0, scaled)) {
            ++m_labelDecimals;
            scaled *= 10.0;
        }
    }
}

double FormatTicker::getTickStep(const QCPRange &range)
{
    const double size = range.size();
    m_fixedInUse = !m_log && std::isfinite(m_step) && m_step > 0 && std::isfinite(size) && size / m_step <= 1000.0;
    if (m_fixedInUse) {
        // Labels that would overlap are thinned: every 2nd, 5th, 10th ... tick.
        double step = m_step;
        // The factors 2, 2.5, 2 repeat, so the multiples are 2, 5, 10, 20, 50 and 100. A range of
        // 100 with step 1 ends at step 10. Six rounds are enough, as at most 1000 steps were let
        // through above.
        for (int k = 0; size / step > 12.0 && k < 6; ++k)
            step *= k % 3 == 1 ? 2.5 : 2.0;
        return step;
    }
    if (!std::isfinite(size) || !(size > 0))
        return QCPAxisTicker::getTickStep(range);
    // About five steps of 1, 2 or 5 times a power of ten, never finer than
    // the labels' decimals show.
    const double raw = size / 5.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double mantissa = raw / magnitude;
    // A range of 70 gives raw 14, magnitude 10 and mantissa 1.4, which is rounded up to 2, hence
    // step 20.
    const double nice = mantissa <= 1 ? 1 : mantissa <= 2 ? 2 : mantissa <= 5 ? 5 : 10;
    // The lower limit uses m_decimals because getTickLabel does the same when the fixed step is
    // not in use. A finer step would give neighbouring ticks the same label.
    return std::max(nice * magnitude, std::pow(10.0, -m_decimals));
}

int FormatTicker::getSubTickCount(double)
{
    return 0;
}

QVector<double> FormatTicker::createTickVector(double tickStep, const QCPRange &range)
{
    if (!m_log || !(range.lower > 0) || !(range.upper > range.lower))
        return QCPAxisTicker::createTickVector(tickStep, range);
    // Ticks sit on whole powers of ten and tickStep is not used. A range of 3..2000 gives 1, 10,
    // 100, 1000 and 10000, so the outer ones can lie beyond the range.
    const double first = std::floor(std::log10(range.lower));
    const double last = std::ceil(std::log10(range.upper));
    if (last - first < 1 || last - first > 300)
        return QCPAxisTicker::createTickVector(tickStep, range);
    QVector<double> ticks;
    for (double e = first; e <= last; ++e)
        ticks.push_back(std::pow(10.0, e));
    return ticks;
}

QString FormatTicker::getTickLabel(double tick, const QLocale &, QChar, int)
{
    // Rounding can leave a tiny value where the tick should be zero, and a negative one could be
    // printed with a minus sign.
    if (std::abs(tick) < 1e-12 * std::max(1.0, std::abs(m_step)))
        tick = 0;
    return QString::number(tick, 'f', m_fixedInUse ? m_labelDecimals : m_decimals) + m_suffix;
}

// ---------------------------------------------------------------------------

ChartOverlay::ChartOverlay(QCustomPlot *plot) : QCPLayerable(plot)
{
}

void ChartOverlay::applyDefaultAntialiasingHint(QCPPainter *painter) const
{
    painter->setAntialiasing(true);
}

QVector<QPointF> ChartOverlay::sample(const OverlayItem &item)
{
    QVector<QPointF> points;
    if (!item.keyAxis || !item.function)
        return points;
    const QCPRange range = item.keyAxis->range();
    points.reserve(101);
    // 101 points make 100 equal steps with both ends of the range included: 0..50 is sampled every
    // 0.5. A result that is not finite becomes NaN, which breaks the curve when it is drawn.
    for (int i = 1; i <= 101; ++i) {
        const double x = range.lower + (i - 1) * (range.upper - range.lower) / 100.0;
        const double y = item.function(x);
        points.push_back(QPointF(x, std::isfinite(y) ? y : qQNaN()));
    }
    return points;
}

void ChartOverlay::draw(QCPPainter *painter)
{
    for (const OverlayItem &item : m_items) {
        if (!item.keyAxis || !item.valueAxis || !item.keyAxis->axisRect())
            continue;
        // Items change the clip, the pen and, for rotated text, the coordinate system. Saving and
        // restoring around each one keeps that from reaching the next.
        painter->save();
        drawItem(painter, item);
        painter->restore();
    }
}

void ChartOverlay::drawItem(QCPPainter *painter, const OverlayItem &item) const
{
    const QRectF rect = item.keyAxis->axisRect()->rect();
    // Clipped items are cut at the axis rect. The others may run outside it but still get a limit,
    // so the painter does not receive boundless coordinates.
    const QRectF limit = item.clipped ? rect : rect.adjusted(-kPixelLimit, -kPixelLimit, kPixelLimit, kPixelLimit);
    if (item.clipped)
        painter->setClipRect(rect);
    else
        painter->setClipping(false);
    applyDefaultAntialiasingHint(painter);
    QPen pen = item.pen;
    if (pen.style() != Qt::SolidLine && pen.style() != Qt::NoPen)
        pen.setWidth(2);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // Takes its points by value because clipping moves them. A segment with a NaN or infinite end
    // is left out rather than drawn to a wrong place.
    const auto segment = [&](QPointF a, QPointF b) {
        if (finitePoint(a) && finitePoint(b) && clipSegment(a, b, limit))
            painter->drawLine(a, b);
    };
    const auto px = [&item](double key, double value) { return toPixel(item.keyAxis, item.valueAxis, key, value); };
    const bool keyHorizontal = item.keyAxis->orientation() == Qt::Horizontal;

    switch (item.kind) {
    case OverlayItem::Polyline:
    case OverlayItem::Function: {
        const QVector<QPointF> points = item.kind == OverlayItem::Function ? sample(item) : item.points;
        const QRectF band = DataBand(item.keyAxis, item.valueAxis);
        for (int i = 1; i < points.size(); ++i) {
            QPointF a = points.at(i - 1);
            QPointF b = points.at(i);
            // Cut in data coordinates before the conversion to pixels, as an extreme value could
            // overflow there; segment() then cuts once more in pixels. a and b are copies, so the
            // next segment starts from the uncut point.
            if (!finitePoint(a) || !finitePoint(b) || !ClipSegment(a, b, band))
                continue;
            segment(px(a.x(), a.y()), px(b.x(), b.y()));
        }
        break;
    }
    case OverlayItem::ValueLine: {
        const double v = item.valueAxis->coordToPixel(item.at);
        if (keyHorizontal)
            segment(QPointF(rect.left(), v), QPointF(rect.right(), v));
        else
            segment(QPointF(v, rect.top()), QPointF(v, rect.bottom()));
        break;
    }
    case OverlayItem::KeyLine: {
        const double k = item.keyAxis->coordToPixel(item.at);
        if (keyHorizontal)
            segment(QPointF(k, rect.top()), QPointF(k, rect.bottom()));
        else
            segment(QPointF(rect.left(), k), QPointF(rect.right(), k));
        break;
    }
    case OverlayItem::Text: {
        if (item.points.isEmpty())
            break;
        QPointF at = px(item.points.first().x(), item.points.first().y());
        // The edge replaces x before the offset is added, so pixelOffset counts from the edge.
        if (item.anchorAtRectRight)
            at.setX(rect.right());
        at += item.pixelOffset;
        // The 50 pixels of slack keep a text whose anchor is just outside the limit but which may
        // still reach into view.
        if (!finitePoint(at) || !limit.adjusted(-50, -50, 50, 50).contains(at))
            break;
        painter->setFont(item.font);
        painter->setPen(item.pen.color());
        const QFontMetricsF fm(item.font);
        if (item.rotated) {
            // The origin moves to the anchor first, so the rotation turns the text about that
            // point. Starting at -w / 2 then centres it along its own direction.
            painter->translate(at);
            painter->rotate(-90);
            const double w = fm.horizontalAdvance(item.text);
            painter->drawText(QPointF(-w / 2.0, 0), item.text);
        } else {
            if (item.framed) {
                const QRectF box(at.x() - 2, at.y() - 1, fm.horizontalAdvance(item.text) + 4, fm.height() + 2);
                painter->save();
                painter->setBrush(Qt::white);
                painter->setPen(QPen(Qt::black, 0));
                painter->drawRect(box);
                painter->restore();
            }
            // Here the anchor is the top left corner of the text, while drawText expects the
            // baseline, hence the added ascent.
            painter->drawText(QPointF(at.x(), at.y() + fm.ascent()), item.text);
        }
        break;
    }
    }
}
