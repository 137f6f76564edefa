/*
 * Turns a page's data and statistics into overlay items and passes each one through AddOverlay,
 * which writes a report entry and then moves the item into the view's overlay layer. The two lists
 * grow in step, so entry i of the report describes item i of the layer; FinishOverlayReport
 * depends on that pairing to add the sampled points of function curves once the axes are final.
 * Inside a polyline, a point of NaN breaks the line, which lets one item hold several strokes and
 * show gaps. Input that gives nothing to draw adds neither an item nor a report entry.
 */
#include "ui/charts/overlays.h"

#include "core/text_format.h"
#include "ui/charts/chart_view.h"
#include "chartbook/graph_page.h"

#include <algorithm>
#include <cmath>

namespace {

const QPen kCanvasPen(Qt::gray, 1);

// Negative widths are raised to 0. A solid pen of width 5 stays 5 wide, while a dashed one of
// width 5 comes out 2 wide.
QPen penOf(const OverlayPen &p)
{
    // A line that is not solid is drawn 2 wide, whatever its width says.
    const int width = p.style == Qt::SolidLine || p.style == Qt::NoPen ? std::max(p.width, 0) : 2;
    return QPen(QBrush(p.color), width, p.style);
}

// Sets the fields shared by the different kinds. The caller still has to fill in what its kind
// needs (points, at, function or text) before the item goes to AddOverlay.
OverlayItem itemOn(OverlayItem::Kind kind, const QString &role, QCPAxis *key, QCPAxis *value, const QPen &pen)
{
    OverlayItem item;
    item.kind = kind;
    item.role = role;
    item.keyAxis = key;
    item.valueAxis = value;
    item.pen = pen;
    return item;
}

// Works on axis rect 0 only; a polyline for another rect has to be built by hand, as
// AddNormalCurve does.
void addPolyline(ChartView &view, ChartReport &report, const QString &role, QCPAxis *x, QCPAxis *y, const QPen &pen,
                 QVector<QPointF> points)
{
    OverlayItem item = itemOn(OverlayItem::Polyline, role, x, y, pen);
    item.points = std::move(points);
    AddOverlay(view, report, 0, std::move(item));
}

void addValueLine(ChartView &view, ChartReport &report, int rect, const QString &role, QCPAxis *key, QCPAxis *value,
                  const QPen &pen, double at)
{
    OverlayItem item = itemOn(OverlayItem::ValueLine, role, key, value, pen);
    item.at = at;
    AddOverlay(view, report, rect, std::move(item));
}

// Takes its vector by value because it sorts it. The vector must not be empty: with n = 0 the even
// branch would index before the start. {4, 1, 3, 2} sorts to 1, 2, 3, 4 and gives (2 + 3) / 2 =
// 2.5.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// The second statistic is a distance from the mean, not a position: a mean of 10 and a limit of 3
// give lines at 7, 10 and 13. Each line is followed by its own text item, so a full set adds six
// items.
void addControlBars(ChartView &view, ChartReport &report, const GraphPage &page, const ChartPreferences &prefs,
                    QCPAxis *x, QCPAxis *y)
{
    // Option1 is tested as a bit mask here, so its other bits neither switch the lines on nor off.
    if (!(page.Option1 & 1) || !page.hasStat(2, 1))
        return;
    const double mean = page.stat(1, 1);
    const double limit = page.stat(2, 1);
    if (!std::isfinite(mean) || !std::isfinite(limit))
        return;
    const QPen pen = penOf(prefs.controlBarPen);
    QFont font;
    font.setPixelSize(10);
    const std::pair<double, const char *> lines[] = {{mean, "Mean"}, {mean - limit, "LCL"}, {mean + limit, "UCL"}};
    for (const auto &[at, text] : lines) {
        addValueLine(view, report, 0, QStringLiteral("control"), x, y, pen, at);
        OverlayItem label = itemOn(OverlayItem::Text, QStringLiteral("control"), x, y, QPen(Qt::black));
        label.points = {QPointF(0, at)};
        label.anchorAtRectRight = true;
        label.pixelOffset = QPointF(3, -6);
        // The text begins 3 pixels beyond the right edge of the axis rect, where clipping to the
        // rect would cut it off.
        label.clipped = false;
        label.text = QLatin1String(text);
        label.font = font;
        AddOverlay(view, report, 0, std::move(label));
    }
}

} // namespace

// The one way into both lists for this code. An item added to the layer directly would shift the
// pairing for every later item.
void AddOverlay(ChartView &view, ChartReport &report, int rect, OverlayItem item)
{
    OverlayReport r;
    r.role = item.role;
    r.axisRect = rect;
    r.text = item.text;
    r.penStyle = item.pen.style();
    r.penWidth = item.pen.width();
    r.penColor = item.pen.color();
    r.framed = item.framed;
    // A straight line has only one coordinate, so the other is reported as NaN. A Function item
    // takes the default branch with its points still empty and gets them later from
    // FinishOverlayReport.
    switch (item.kind) {
    case OverlayItem::ValueLine:
        r.points = {QPointF(qQNaN(), item.at)};
        break;
    case OverlayItem::KeyLine:
        r.points = {QPointF(item.at, qQNaN())};
        break;
    default:
        r.points = item.points;
        break;
    }
    // The report entry has to be complete before the next line, because the move leaves the item's
    // contents unspecified.
    report.overlays.push_back(r);
    view.overlay()->add(std::move(item));
}

void FinishOverlayReport(ChartView &view, ChartReport &report)
{
    const std::vector<OverlayItem> &items = view.overlay()->items();
    // Stops at the shorter of the two lists, so a difference in length can't cause a read past
    // either end.
    for (std::size_t i = 0; i < items.size() && i < report.overlays.size(); ++i) {
        if (items[i].kind == OverlayItem::Function)
            report.overlays[i].points = ChartOverlay::sample(items[i]);
    }
}

void AddDiagonal(ChartView &view, ChartReport &report, QCPAxis *x, QCPAxis *y)
{
    addPolyline(view, report, QStringLiteral("diagonal"), x, y, kCanvasPen, {QPointF(0, 0), QPointF(1, 1)});
}

void AddZeroLine(ChartView &view, ChartReport &report, QCPAxis *x, QCPAxis *y)
{
    addValueLine(view, report, 0, QStringLiteral("zero"), x, y, kCanvasPen, 0.0);
}

// Each half of a bar is one polyline. Group 2 with mean 5 and half-length 1 gets a cap from (1.9,
// 6) to (2.1, 6) and a stem from (2, 6) down to (2, 5).
void AddErrorBars(ChartView &view, ChartReport &report, const GraphPage &page, QCPAxis *x, QCPAxis *y)
{
    const QPen pen(Qt::gray, 2);
    const std::int64_t groups = page.rowsAvailable(page.GnbY);
    const bool lower = page.GraphType == 10 || page.Option1 == 1;
    for (std::int64_t i = 1; i <= groups; ++i) {
        const double m = page.data(i, 1);
        const double e = page.hasStat(i, 1) ? page.stat(i, 1) : 0.0;
        // Written as !(e > 0) so that NaN is skipped along with zero and negative lengths. A group
        // without a statistic has e = 0 and gets no bar.
        if (!(e > 0) || !std::isfinite(e) || !std::isfinite(m))
            continue;
        const double k = double(i);
        // The NaN point lifts the pen between cap and stem; without it a slanted stroke would join
        // the cap's right end to the stem.
        addPolyline(view, report, QStringLiteral("errorbar"), x, y, pen,
                    {QPointF(k - 0.1, m + e), QPointF(k + 0.1, m + e), QPointF(qQNaN(), qQNaN()), QPointF(k, m + e),
                     QPointF(k, m)});
        if (lower) {
            addPolyline(view, report, QStringLiteral("errorbar"), x, y, pen,
                        {QPointF(k - 0.1, m - e), QPointF(k + 0.1, m - e), QPointF(qQNaN(), qQNaN()),
                         QPointF(k, m - e), QPointF(k, m)});
        }
    }
    if (page.Option2 == 1) {
        QVector<QPointF> means;
        for (std::int64_t i = 1; i <= groups; ++i) {
            const double m = page.data(i, 1);
            // A group without a usable mean still takes its place as NaN, so the line breaks there
            // instead of linking its neighbours.
            means.push_back(QPointF(double(i), std::isfinite(m) ? m : qQNaN()));
        }
        addPolyline(view, report, QStringLiteral("means"), x, y, pen, means);
    }
}

// Coefficients beyond count are read as 0, so a short array gives a lower-order curve rather than
// a read past its end.
double FittedCurveValue(int type, const double *c, int count, double x)
{
    const auto coef = [c, count](int i) { return i < count ? c[i] : 0.0; };
    const double a = coef(0);
    const double b = coef(1);
    switch (type) {
    case 0:
        return a + b * x;
    // A polynomial of degree type + 1. Type 1 with coefficients 1, 2, 3 at x = 2 gives 1 + 2·2 +
    // 3·4 = 17.
    case 1: case 2: case 3: case 4: {
        double y = a;
        for (int v = 1; v <= type + 1; ++v)
            y += coef(v) * IntegerPower(v, x);
        return y;
    }
    // At x = 0 the quotient is undefined, so the constant term alone is returned; the logarithm
    // below does the same for x of 0 or less.
    case 5:
        return x == 0 ? a : a + b / x;
    case 6:
        return x <= 0 ? a : a + b * std::log(x);
    case 7:
        return a * std::exp(b * x);
    default:
        return qQNaN();
    }
}

void AddFittedCurve(ChartView &view, ChartReport &report, const GraphPage &page, const ChartPreferences &prefs,
                    QCPAxis *x, QCPAxis *y)
{
    if (page.Option2 != 0 || !page.hasStat(1, 2))
        return;
    // Six are collected because the highest polynomial, type 4, reads coefficients 0 to 5.
    std::vector<double> coefficients;
    for (int col = 1; col <= 6; ++col)
        coefficients.push_back(page.stat(1, col));
    const double typeValue = page.stat(1, 7);
    if (!std::isfinite(typeValue))
        return;
    // Clamped first because converting a double outside the range of int is undefined. Both clamp
    // limits lie outside 0..7, so a huge value is still rejected below. The fraction is dropped:
    // 2.9 selects type 2.
    const int type = int(std::trunc(std::clamp(typeValue, -1.0, 100.0)));
    if (type < 0 || type > 7)
        return;
    OverlayItem item = itemOn(OverlayItem::Function, QStringLiteral("curve"), x, y, penOf(prefs.trendPen));
    // The coefficients are captured by copy because the function is called after this method has
    // returned, when the local vector is gone.
    item.function = [type, coefficients](double v) {
        return FittedCurveValue(type, coefficients.data(), int(coefficients.size()), v);
    };
    AddOverlay(view, report, 0, std::move(item));
}

void AddControlLines(ChartView &view, ChartReport &report, const GraphPage &page, const ChartPreferences &prefs,
                     QCPAxis *x, QCPAxis *y)
{
    addControlBars(view, report, page, prefs, x, y);
    if (page.Option2 != 0 && page.Gdata && page.Gdata->Cols() >= 2) {
        QVector<QPointF> points;
        const std::int64_t rows = page.rowsAvailable(page.GnbY);
        for (std::int64_t i = 1; i <= rows; ++i) {
            const double v = page.data(i, 2);
            // A gap keeps its row number, so the points after it stay at their own positions.
            points.push_back(QPointF(double(i), IsChartGap(v) ? qQNaN() : v));
        }
        addPolyline(view, report, QStringLiteral("smooth"), x, y, penOf(prefs.smoothPen), points);
    }
}

// The first value belongs to firstRow and each next one to the row after it. The ends are written
// only when the result is true, so the caller must test it before using them.
bool PhaseTrendLine(int trend, const std::vector<double> &values, double firstRow, QPointF &start, QPointF &end)
{
    const std::size_t n = values.size();
    if (n < 2)
        return false;
    const double lastRow = firstRow + double(n) - 1;
    switch (trend) {
    case 1: {
        double sum = 0;
        for (double v : values)
            sum += v;
        const double mean = sum / double(n);
        start = QPointF(firstRow, mean);
        end = QPointF(lastRow, mean);
        return true;
    }
    case 2: {
        // With an odd count the middle value goes to the first part: 5 values split into 3 and 2.
        // Since n is at least 2, neither part is empty, as median needs.
        const std::size_t firstPart = (n + 1) / 2;
        const std::vector<double> a(values.begin(), values.begin() + std::ptrdiff_t(firstPart));
        const std::vector<double> b(values.begin() + std::ptrdiff_t(firstPart), values.end());
        // Each part's median sits at the part's middle row.
        const double xa = firstRow + (double(firstPart) - 1) / 2.0;
        const double xb = firstRow + double(firstPart) + (double(b.size()) - 1) / 2.0;
        const double ya = median(a);
        const double yb = median(b);
        const double slope = xb != xa ? (yb - ya) / (xb - xa) : 0.0;
        // The line runs through both medians and is extended to the outer rows. Values 1, 3, 5, 7
        // from row 1 have medians 2 at row 1.5 and 6 at row 3.5, so the slope is 2 and the ends
        // are (1, 1) and (4, 7).
        start = QPointF(firstRow, ya + slope * (firstRow - xa));
        end = QPointF(lastRow, ya + slope * (lastRow - xa));
        return true;
    }
    // Least squares over positions 1..n instead of row numbers; position 1 is firstRow and
    // position n is lastRow, which is why the ends use 1.0 and dn. Values 2, 4, 6 give slope (28 -
    // 24) / 2 = 2, intercept 0 and ends at 2 and 6.
    case 3: {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double p = double(i + 1);
            sx += p;
            sy += values[i];
            sxx += p * p;
            sxy += p * values[i];
        }
        const double dn = double(n);
        const double denominator = sxx - sx * sx / dn;
        double slope = denominator != 0 ? (sxy - sx * sy / dn) / denominator : 0.0;
        // Falling back to slope 0 makes both ends sy / n, a level line.
        if (!std::isfinite(slope))
            slope = 0;
        const double intercept = (sy - slope * sx) / dn;
        start = QPointF(firstRow, intercept + slope * 1.0);
        end = QPointF(lastRow, intercept + slope * dn);
        return true;
    }
    default:
        return false;
    }
}

void AddPhaseOverlays(ChartView &view, ChartReport &report, const GraphPage &page, const ChartPreferences &prefs,
                      QCPAxis *x, QCPAxis *y)
{
    const std::int64_t rows = page.rowsAvailable(page.GnbY);
    // A phase starts where column 1 differs from the row before. Row 1 never counts, which also
    // keeps the look-back from reaching row 0.
    const auto newPhase = [&page](std::int64_t i) { return i > 1 && page.data(i, 1) != page.data(i - 1, 1); };
    if (page.Option3 == 1) {
        for (std::int64_t i = 1; i <= rows; ++i) {
            if (!newPhase(i))
                continue;
            OverlayItem item = itemOn(OverlayItem::KeyLine, QStringLiteral("separator"), x, y, kCanvasPen);
            // Halfway between the two rows: phases 1, 1, 2 put the separator at 2.5.
            item.at = double(i) - 0.5;
            AddOverlay(view, report, 0, std::move(item));
        }
    }
    addControlBars(view, report, page, prefs, x, y);
    if (page.Option2 >= 1 && page.Option2 <= 3) {
        const std::int64_t all = page.dataRows();
        std::int64_t first = 1;
        // Runs one step past the last row so that the last phase is closed by the same code.
        // Phases 1, 1, 1, 2, 2 close rows 1 to 3 at i = 4 and rows 4 to 5 at i = 6.
        for (std::int64_t i = 1; i <= all + 1; ++i) {
            if (i <= all && !newPhase(i))
                continue;
            if (i > first) {
                std::vector<double> values;
                bool usable = true;
                for (std::int64_t r = first; r < i; ++r) {
                    const double v = page.data(r, 2);
                    // A single gap drops the trend line of its whole phase; the other phases keep
                    // theirs.
                    usable = usable && !IsChartGap(v);
                    values.push_back(v);
                }
                QPointF a, b;
                if (usable && PhaseTrendLine(page.Option2, values, double(first), a, b))
                    addPolyline(view, report, QStringLiteral("trend"), x, y, QPen(Qt::blue, 2), {a, b});
            }
            first = i;
        }
    }
    if (page.Option4 == 1 && page.Gdata && page.Gdata->Cols() >= 3) {
        QVector<QPointF> points;
        for (std::int64_t i = 1; i <= rows; ++i) {
            // Breaks the smoothed line between phases, which would otherwise be joined across the
            // separator.
            if (newPhase(i))
                points.push_back(QPointF(qQNaN(), qQNaN()));
            const double v = page.data(i, 3);
            points.push_back(QPointF(double(i), IsChartGap(v) ? qQNaN() : v));
        }
        addPolyline(view, report, QStringLiteral("smooth"), x, y, penOf(prefs.smoothPen), points);
    }
}

void AddNormalCurve(ChartView &view, ChartReport &report, int rect, const NormalCurveStats &stats,
                    const HistogramClasses &classes, const ChartPreferences &prefs, QCPAxis *classAxis,
                    QCPAxis *countAxis)
{
    if (!classes.valid)
        return;
    // The upper edge of the last class: low 10 with 5 classes of width 2 gives 20.
    const double high = double(classes.count) * double(classes.width) + double(classes.low);
    QVector<QPointF> points = NormalCurvePoints(stats, classes.low, high, classes.width);
    if (points.isEmpty())
        return;
    OverlayItem item = itemOn(OverlayItem::Polyline, QStringLiteral("normal"), classAxis, countAxis,
                              penOf(prefs.normalPen));
    item.points = std::move(points);
    AddOverlay(view, report, rect, std::move(item));
}

void AddBoundaryLine(ChartView &view, ChartReport &report, int rect, QCPAxis *classAxis, QCPAxis *countAxis)
{
    addValueLine(view, report, rect, QStringLiteral("boundary"), classAxis, countAxis, kCanvasPen, 0.0);
}

void AddGroupName(ChartView &view, ChartReport &report, int rect, const QString &name, double count,
                  QCPAxis *classAxis, QCPAxis *countAxis)
{
    if (name.isEmpty())
        return;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    OverlayItem item = itemOn(OverlayItem::Text, QStringLiteral("groupname"), classAxis, countAxis, QPen(Qt::black));
    item.points = {QPointF(0, count)};
    item.anchorAtRectRight = true;
    item.rotated = true;
    // Text written upwards takes up its height sideways, so the font's ascent is added to the 6
    // pixel distance: an ascent of 10 moves it 16 pixels.
    item.pixelOffset = QPointF(6 + QFontMetricsF(font).ascent(), 0);
    item.clipped = false;
    item.text = name;
    item.font = font;
    AddOverlay(view, report, rect, std::move(item));
}
