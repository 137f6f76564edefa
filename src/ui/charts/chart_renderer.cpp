/*
 * Draws one page of a chart book into a QCustomPlot view and reports what was drawn. DrawPage
 * clears the view and hands over to PageRenderer::run, which builds the title and one or two axis
 * rects, fills axis setups from the page, and lets the page's GraphType choose a draw method. That
 * method adds plottables and may change the setups; the setups reach the real axes afterwards,
 * because automatic ranges are measured from the plottables. The legend, the axis report and the
 * state left in the view come last. Drawing can write computed values back into the page.
 */
#include "ui/charts/chart_renderer.h"

#include "core/message_table.h"
#include "ui/charts/chart_plottables.h"
#include "ui/charts/chart_view.h"
#include "chartbook/graph_page.h"
#include "ui/charts/histogram.h"
#include "ui/charts/overlays.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace {

// Legend entries beyond this many are cut off, whereas a series with more points than the next
// limit gets no labels at all.
constexpr int kMaxLegendItems = 100;
constexpr int kMaxDataLabels = 1000;
// Above this many classes only the bars that count something are handed to
// the plot (the others have no height).
constexpr std::int64_t kDenseClassLimit = 10000;

// What one axis is to look like, gathered before the real axis is touched. min and max count only
// while automatic is false; applyAxis fills them in for an automatic axis once the range is known.
// A non-empty categories map replaces the numeric ticks and switches the logarithmic scale off. An
// unset font leaves the axis with the font it has.
struct AxisSetup
{
    bool automatic = true;
    double min = 0;
    double max = 0;
    double step = 0;
    bool log = false;
    int decimals = 0;
    QString suffix;
    bool reversed = false;
    bool visible = false;
    bool tickLabels = true;
    QString title;
    QMap<double, QString> categories;
    bool gridVisible = false;
    int gridStyle = 0;
    std::optional<ChartFont> labelFont;
    std::optional<ChartFont> titleFont;

    // An empty or unusable range leaves the axis as it was.
    void setRange(double a, double b)
    {
        // Equal ends, for example 0 and 0, are how a page says it has no range. Returning early
        // keeps automatic as it stands, so callers that want to drop an earlier range set
        // automatic to true first.
        if (!std::isfinite(a) || !std::isfinite(b) || a == b)
            return;
        automatic = false;
        min = std::min(a, b);
        max = std::max(a, b);
    }
    // The page's range, step and scale; a fixed logarithmic axis starts at 0
    // at the lowest.
    void fromPage(double a, double b, double gap, bool logarithmic)
    {
        setRange(a, b);
        step = gap;
        log = logarithmic;
        // The step and the scale are taken even when setRange refused the range. Raising a
        // negative minimum to 0 is only half the way to a logarithmic axis; applyAxis later moves
        // a start of 0 to a small positive value.
        if (log && !automatic && min < 0)
            min = 0;
    }
    QString format() const { return DecimalFormatMask(decimals) + suffix; }
};

// One axis rect and the setups of its four axes. setupOf compares pointers and takes an axis that
// is not the left, right or top one for the bottom one, so it must be asked only about axes of
// this rect.
struct RectSetup
{
    QCPAxisRect *rect = nullptr;
    AxisSetup bottom, left, right, top;

    AxisSetup &setupOf(const QCPAxis *axis)
    {
        if (axis == rect->axis(QCPAxis::atLeft))
            return left;
        if (axis == rect->axis(QCPAxis::atRight))
            return right;
        if (axis == rect->axis(QCPAxis::atTop))
            return top;
        return bottom;
    }
};

struct LegendEntry
{
    QString text;
    BarFill fill;
    bool marker = false;
};

Qt::PenStyle penStyleOf(int code)
{
    switch (code) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

// An axis title is one caption: its LFs are dropped and the CRs that
// joined its lines show as blanks.
QString axisTitleText(const QString &title)
{
    QString t = title;
    t.remove(QLatin1Char('\n'));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return t;
}

QString percentText(double value, int decimals)
{
    return QString::number(value, 'f', decimals) + QLatin1Char('%');
}

// Draws one page once. m_report, m_rects and the series counter are not reset by run(), so a
// second run on the same object would add to the first. The view, the page and the preferences are
// held by reference and must outlive the object. m_view and m_plot are the same object seen as two
// types.
class PageRenderer
{
public:
    PageRenderer(ChartView &view, GraphPage &page, const ChartPreferences &prefs)
        : m_view(view), m_plot(view), m_page(page), m_prefs(prefs), m_kind(page.GraphType)
    {
    }

    // The steps depend on each other: the layout creates the rects, the common setup fills the
    // first of them, the draw method adds plottables and corrects the setups, and only then can
    // the axes be applied. The legend, the report and the remembered state read what those steps
    // left behind.
    ChartReport run();

private:
    // Layout and common settings.
    void buildLayout(int rectCount);
    void applyCommonAxes();
    void applyAxes(RectSetup &r);
    void applyAxis(QCPAxis *axis, AxisSetup &s);
    void buildLegend(QCPLayoutGrid *body);
    void reportAxes();

    // Series.
    int nextSeriesNumber() { return ++m_seriesCount; }
    // Room on the category axis for the depth of 3-D bars.
    double categoryDepth() const { return m_extrusion.on ? 0.75 * m_extrusion.depthPercent / 100.0 : 0.0; }
    BarFill seriesFill(int n) const { return {m_prefs.SeriesColour(n), m_prefs.SeriesBrushStyle(n)}; }
    ChartBars *addBars(RectSetup &r, bool horizontal, const QString &title, const BarFill &fill);
    QCPGraph *addGraph(RectSetup &r, const QString &title);
    SeriesReport &report(const QString &type, const QString &title, int rect, const QColor &color);
    void setGraphData(QCPGraph *graph, SeriesReport &rep, const QVector<QCPGraphData> &data, bool sorted);
    void setBarsData(ChartBars *bars, SeriesReport &rep, const QVector<double> &keys, const QVector<double> &values);
    // Labels of the points; `tops` places them where stacked bars end.
    void addDataLabels(int rect, QCPAxis *keyAxis, QCPAxis *valueAxis, const QVector<double> &keys,
                       const QVector<double> &values, const QStringList &pointLabels,
                       const QVector<double> &tops = {});
    QCPScatterStyle marker(QCPScatterStyle::ScatterShape shape, const QColor &color, int size, bool outline) const;

    // Kinds.
    void drawPie();
    void drawCategoryBars(bool horizontal);
    void drawPareto();
    void drawLine();
    void drawMultiSeries();
    void drawMeans();
    void drawScatter();
    void drawBox();
    void drawTimeSeries();
    void drawPhases();
    void drawForecast();
    void reserveRightMargin(RectSetup &r);
    void drawHistogram();
    void drawDualHistogram(bool horizontal);

    ChartView &m_view;
    QCustomPlot &m_plot;
    GraphPage &m_page;
    const ChartPreferences &m_prefs;
    const int m_kind;
    ChartReport m_report;
    // Index 0 is group 1 or the only rect, index 1 is group 2. buildLayout fills the vector; the
    // draw methods hold references into it, so it must not grow after that.
    std::vector<RectSetup> m_rects;
    std::vector<LegendEntry> m_legendEntries;
    // Set by a draw method whose own legend entries must survive; for many kinds run() otherwise
    // replaces the entries by the names of the plottables.
    bool m_valuesLegend = false;
    bool m_legendVisible = false;
    bool m_legendInverted = false;
    int m_seriesCount = 0;
    bool m_threeD = false;
    Extrusion m_extrusion;
    QCPLayoutGrid *m_body = nullptr;
};

// ---------------------------------------------------------------------------
// Layout

void PageRenderer::buildLayout(int rectCount)
{
    QCPLayoutGrid *layout = m_plot.plotLayout();
    layout->setRowSpacing(0);

    const QString title = m_page.label(kChartTitleLabel);
    m_report.titleLines = title.isEmpty() ? QStringList() : title.split(QStringLiteral("\r\n"));
    QFont titleFont = m_plot.font();
    titleFont.setPointSize(titleFont.pointSize() + 2);
    titleFont.setBold(true);
    QColor titleColor = Qt::black;
    if (const auto &f = m_prefs.fonts[TopTitleFont]) {
        titleFont = f->font;
        titleColor = f->color;
    }
    auto *titleElement = new QCPTextElement(&m_plot, m_report.titleLines.join(QLatin1Char('\n')), titleFont);
    titleElement->setTextColor(titleColor);
    titleElement->setVisible(!title.isEmpty());
    // An empty title keeps its cell, so row 1 stays the chart's row, but it is held to a height of
    // 4 pixels instead of a line of text.
    if (title.isEmpty())
        titleElement->setMaximumSize(QWIDGETSIZE_MAX, 4);
    layout->addElement(0, 0, titleElement);

    m_body = new QCPLayoutGrid;
    layout->addElement(1, 0, m_body);
    // The tiny factor gives row 0 next to no share of the spare height, so the title stays near
    // its minimum and the body takes the rest. Factors can be set only for rows that exist, hence
    // after both elements are added.
    layout->setRowStretchFactor(0, 0.001);
    layout->setRowStretchFactor(1, 1);

    auto *rects = new QCPLayoutGrid;
    rects->setRowSpacing(0);
    rects->setColumnSpacing(0);
    for (int i = 0; i < rectCount; ++i) {
        RectSetup r;
        r.rect = new QCPAxisRect(&m_plot, true);
        // false leaves the right and top axes unconnected to the left and bottom ones, so the
        // right axis can have a scale of its own. The loop then hides the axes again; applyAxis
        // later shows those whose setup is visible.
        r.rect->setupFullAxesBox(false);
        for (QCPAxis *axis : r.rect->axes()) {
            axis->grid()->setVisible(false);
            axis->grid()->setSubGridVisible(false);
            axis->setVisible(false);
        }
        r.rect->setRangeDrag(Qt::Orientations());
        r.rect->setRangeZoom(Qt::Horizontal | Qt::Vertical);
        r.rect->setBackground(m_prefs.frameColor);
        m_rects.push_back(r);
    }
    if (rectCount == 1) {
        rects->addElement(0, 0, m_rects[0].rect);
    } else if (m_kind == 8) {
        // Group 2 above group 1.
        rects->addElement(0, 0, m_rects[1].rect);
        rects->addElement(1, 0, m_rects[0].rect);
    } else {
        // Group 2 left of group 1.
        rects->addElement(0, 0, m_rects[1].rect);
        rects->addElement(0, 1, m_rects[0].rect);
    }
    if (rectCount > 1) {
        auto *group = new QCPMarginGroup(&m_plot);
        // Halves above each other share their left and right margins, halves side by side their
        // top and bottom ones, so that the plot areas line up although their axis labels differ in
        // size.
        const auto sides = m_kind == 8 ? (QCP::msLeft | QCP::msRight) : (QCP::msTop | QCP::msBottom);
        for (RectSetup &r : m_rects)
            r.rect->setMarginGroup(sides, group);
    }
    m_body->addElement(0, 0, rects);
    for (RectSetup &r : m_rects) {
        for (QCPAxis *axis : r.rect->axes()) {
            axis->setLayer(QStringLiteral("axes"));
            axis->grid()->setLayer(QStringLiteral("grid"));
        }
    }
}

// Fills the setups of the first rect only; drawDualHistogram derives those of the second from
// them. The real axes are not touched here, so the draw method that runs next can still override a
// setup. The right axis stays hidden unless drawPareto shows it, and a pie shows no axes.
void PageRenderer::applyCommonAxes()
{
    RectSetup &r = m_rects[0];
    const bool axesShown = m_kind != 1;
    r.bottom.visible = axesShown;
    r.left.visible = axesShown;

    r.left.title = axisTitleText(m_page.label(kLeftTitleLabel));
    r.right.title = axisTitleText(m_page.label(kRightTitleLabel));
    r.bottom.title = axisTitleText(m_page.label(kBottomTitleLabel));

    // Grid: bit 1 the bottom (and top) axis, 2 the left, 4 the right.
    const int grid = m_page.Grid;
    r.bottom.gridVisible = grid & 1;
    r.top.gridVisible = grid & 1;
    r.left.gridVisible = grid & 2;
    r.right.gridVisible = grid & 4;
    r.bottom.gridStyle = r.top.gridStyle = m_page.GridXType;
    r.left.gridStyle = m_page.GridYType;
    r.right.gridStyle = m_page.GridY2Type;

    // Bottom axis from the page, or automatic.
    if (m_page.GXMax != m_page.GXmin) {
        r.bottom.fromPage(m_page.GXmin, m_page.GXMax, m_page.GXGap, m_page.optionBit(kLogBottomBit));
    } else {
        r.bottom.automatic = true;
        r.bottom.log = m_view.rememberedBottomLog;
    }

    // Left axis from the page, or as the page drawn before left it.
    const ChartView::RememberedAxis &kept = m_view.rememberedLeft;
    // The kept values include the automatic flag, so a range measured for an earlier page is
    // measured again, while a fixed one is used as it was. A page with a left range of its own
    // overrides this just below, together with the step and the scale.
    if (kept.known) {
        r.left.automatic = kept.automatic;
        r.left.min = kept.min;
        r.left.max = kept.max;
        r.left.step = kept.step;
        r.left.log = kept.log;
    }
    if (m_page.GYmax != m_page.GYmin)
        r.left.fromPage(m_page.GYmin, m_page.GYmax, m_page.GYgap, m_page.optionBit(kLogLeftBit));

    // NbDecimals packs one setting per axis: position 0 serves the bottom and top axes, 1 the left
    // and 2 the right.
    r.bottom.decimals = r.top.decimals = NbDecimalsDigit(m_page.NbDecimals, 0);
    r.left.decimals = NbDecimalsDigit(m_page.NbDecimals, 1);
    r.right.decimals = NbDecimalsDigit(m_page.NbDecimals, 2);

    r.left.titleFont = m_prefs.fonts[LeftTitleFont];
    r.right.titleFont = m_prefs.fonts[RightTitleFont];
    r.bottom.titleFont = m_prefs.fonts[BottomTitleFont];
    r.left.labelFont = m_prefs.fonts[LeftLabelsFont];
    r.right.labelFont = m_prefs.fonts[RightLabelsFont];
    r.bottom.labelFont = m_prefs.fonts[BottomLabelsFont];
}

// Carries one setup over to its axis. For an automatic axis the range is the union of what its
// plottables cover, which is why the draw methods must have run before. The result goes back into
// s.min and s.max, where run() picks up the left axis for the next page. When no plottable has a
// usable range, the axis keeps the one it has.
void PageRenderer::applyAxis(QCPAxis *axis, AxisSetup &s)
{
    // Categories are counted, never logarithmic.
    if (!s.categories.isEmpty())
        s.log = false;
    axis->setVisible(s.visible);
    axis->setLabel(s.title);
    axis->setScaleType(s.log ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    axis->setRangeReversed(s.reversed);
    axis->setTickLabels(s.tickLabels);
    axis->setSubTicks(false);
    if (!s.categories.isEmpty()) {
        auto ticker = QSharedPointer<QCPAxisTickerText>::create();
        ticker->setTicks(s.categories);
        axis->setTicker(ticker);
    } else {
        axis->setTicker(QSharedPointer<FormatTicker>::create(s.step, s.decimals, s.suffix, s.log));
    }
    if (s.labelFont) {
        axis->setTickLabelFont(s.labelFont->font);
        axis->setTickLabelColor(s.labelFont->color);
    }
    if (s.titleFont) {
        axis->setLabelFont(s.titleFont->font);
        axis->setLabelColor(s.titleFont->color);
    }
    QCPGrid *grid = axis->grid();
    grid->setVisible(s.gridVisible);
    grid->setPen(QPen(Qt::black, 0, penStyleOf(s.gridStyle)));
    grid->setZeroLinePen(Qt::NoPen);

    if (!s.automatic) {
        QCPRange range(s.min, s.max);
        // A logarithmic axis cannot start at 0, so such a start becomes a small positive number. A
        // range that QCustomPlot calls invalid is dropped, and the axis keeps its old one.
        if (s.log)
            range = range.sanitizedForLogScale();
        if (QCPRange::validRange(range))
            axis->setRange(range);
    } else {
        bool found = false;
        QCPRange range;
        for (QCPAbstractPlottable *p : axis->plottables()) {
            bool foundHere = false;
            const QCP::SignDomain domain = s.log ? QCP::sdPositive : QCP::sdBoth;
            // An axis can be the key axis of one plottable and the value axis of another, so this
            // is decided for each plottable. On a logarithmic scale only positive data count.
            const QCPRange r = p->keyAxis() == axis ? p->getKeyRange(foundHere, domain)
                                                    : p->getValueRange(foundHere, domain);
            if (!foundHere || !std::isfinite(r.lower) || !std::isfinite(r.upper))
                continue;
            if (!found)
                range = r;
            else
                range.expand(r);
            found = true;
        }
        if (found) {
            // A single value has no extent, so 5 becomes 4 to 6.
            if (range.size() == 0) {
                range.lower -= 1;
                range.upper += 1;
            } else if (!s.log) {
                // A little room around points and lines; a bar's base at 0 stays.
                const double pad = range.size() * 0.03;
                // The room is 3 percent of the extent at either end: 10 to 20 becomes 9.7 to 20.3,
                // while 0 to 50 becomes 0 to 51.5.
                if (range.lower != 0)
                    range.lower -= pad;
                if (range.upper != 0)
                    range.upper += pad;
            }
            if (s.log)
                range = range.sanitizedForLogScale();
            if (QCPRange::validRange(range))
                axis->setRange(range);
        }
        s.min = axis->range().lower;
        s.max = axis->range().upper;
    }
}

void PageRenderer::applyAxes(RectSetup &r)
{
    applyAxis(r.rect->axis(QCPAxis::atBottom), r.bottom);
    applyAxis(r.rect->axis(QCPAxis::atLeft), r.left);
    applyAxis(r.rect->axis(QCPAxis::atRight), r.right);
    applyAxis(r.rect->axis(QCPAxis::atTop), r.top);
}

// Works on a copy of m_legendEntries and puts the legend beside the chart in a holder of three
// cells, whose outer two are empty elements that position it. The items are reported even when the
// legend is hidden. Reversal comes before the cut to kMaxLegendItems, so of 150 entries in
// inverted order the last 100 remain.
void PageRenderer::buildLegend(QCPLayoutGrid *body)
{
    m_report.legendVisible = m_legendVisible;
    std::vector<LegendEntry> entries = m_legendEntries;
    if (m_legendInverted)
        std::reverse(entries.begin(), entries.end());
    if (int(entries.size()) > kMaxLegendItems)
        entries.resize(kMaxLegendItems);
    for (const LegendEntry &e : entries)
        m_report.legendItems.push_back(e.text);
    if (!m_legendVisible || entries.empty())
        return;

    auto *legend = new QCPLegend;
    const int pos = std::clamp(m_page.ToolPos, 0, 3);
    const bool side = pos == kLegendLeft || pos == kLegendRight;
    auto *holder = new QCPLayoutGrid;
    auto *before = new QCPLayoutElement(&m_plot);
    auto *after = new QCPLayoutElement(&m_plot);
    const double topShare = side ? std::clamp(double(m_page.LegendTopPos), 0.0, 100.0) : 50.0;
    if (side) {
        holder->addElement(0, 0, before);
        holder->addElement(1, 0, legend);
        holder->addElement(2, 0, after);
        // Stretch factors must be above 0, hence the floor of 0.001. A top position of 25 puts a
        // quarter of the free height above the legend and three quarters below it. A legend over
        // or under the chart is centred instead.
        holder->setRowStretchFactors({std::max(topShare, 0.001), 0.001, std::max(100.0 - topShare, 0.001)});
    } else {
        holder->addElement(0, 0, before);
        holder->addElement(0, 1, legend);
        holder->addElement(0, 2, after);
        holder->setColumnStretchFactors({1, 0.001, 1});
    }
    switch (pos) {
    case kLegendLeft:
        // The chart occupies cell (0, 0), so a column is inserted first, which moves it to (0, 1).
        // The factors are set after the holder is in, because the list must have one entry for
        // each column.
        body->insertColumn(0);
        body->addElement(0, 0, holder);
        body->setColumnStretchFactors({0.001, 1});
        break;
    case kLegendRight:
        body->addElement(0, 1, holder);
        body->setColumnStretchFactors({1, 0.001});
        break;
    case kLegendTop:
        body->insertRow(0);
        body->addElement(0, 0, holder);
        body->setRowStretchFactors({0.001, 1});
        break;
    default:
        body->addElement(1, 0, holder);
        body->setRowStretchFactors({1, 0.001});
        break;
    }
    // A layer can be chosen only once the legend knows its plot. It learns that when the holder
    // joins the body, so this has to stay below the switch.
    legend->setLayer(QStringLiteral("legend"));
    legend->setBrush(m_prefs.legendColor);
    legend->setIconSize(20, 12);
    legend->setFillOrder(side ? QCPLayoutGrid::foRowsFirst : QCPLayoutGrid::foColumnsFirst);
    if (const auto &f = m_prefs.fonts[LegendFont]) {
        legend->setFont(f->font);
        legend->setTextColor(f->color);
    }
    // Pies, bars, Pareto charts, lines and module results: the swatch takes
    // (100 div L + 5) % of the legend's width, L being the longest name.
    if (m_page.GraphType == 1 || m_page.GraphType == 3 || m_page.GraphType == 4 || m_page.GraphType == 5
        || m_page.GraphType == 20) {
        // Starting at 2 limits the share to 55 percent, so the divisor 100 - percent further down
        // cannot reach 0. The names are measured from label 4 on; a longest name of 10 characters
        // gives 100 / 10 + 5 = 15 percent.
        int longest = 2;
        for (int i = 4; i < m_page.GLabels.size(); ++i)
            longest = std::max(longest, int(m_page.GLabels[i].size()));
        const int percent = 100 / longest + 5;
        m_report.legendSymbolPercent = percent;
        const QFontMetrics metrics(legend->font());
        int textWidth = 0;
        for (const LegendEntry &e : entries)
            textWidth = std::max(textWidth, metrics.horizontalAdvance(e.text));
        const int padding = legend->iconTextPadding() + 14;
        // Solves for a swatch that is percent of swatch, text and padding together. With 15
        // percent and 85 pixels of text and padding it is 15 * 85 / 85 = 15 pixels, which is 15
        // percent of 100.
        const int swatch = int(std::lround(percent * double(textWidth + padding) / (100.0 - percent)));
        legend->setIconSize(std::max(swatch, 4), 12);
    }
    for (const LegendEntry &e : entries)
        legend->addItem(new SwatchLegendItem(legend, e.text, e.fill, e.marker));
    if (!side)
        legend->setWrap(0);
    // Taken last, when font, icon size and items are settled. It keeps the holder from stretching
    // the legend beyond what its items need.
    legend->setMaximumSize(legend->minimumOuterSizeHint());
}

// Describes the four axes of every rect, hidden ones too. The range is read from the real axis and
// so shows what applyAxis made of the setup; a category axis reports a step of 1, because its
// ticks are counted.
void PageRenderer::reportAxes()
{
    static const std::pair<QCPAxis::AxisType, const char *> kinds[] = {
        {QCPAxis::atBottom, "bottom"}, {QCPAxis::atLeft, "left"}, {QCPAxis::atRight, "right"}, {QCPAxis::atTop, "top"}};
    for (std::size_t i = 0; i < m_rects.size(); ++i) {
        RectSetup &r = m_rects[i];
        for (const auto &[type, name] : kinds) {
            QCPAxis *axis = r.rect->axis(type);
            AxisSetup &s = r.setupOf(axis);
            AxisReport a;
            a.name = QLatin1String(name);
            a.axisRect = int(i);
            a.visible = s.visible;
            a.min = axis->range().lower;
            a.max = axis->range().upper;
            a.step = s.categories.isEmpty() ? s.step : 1.0;
            a.format = s.format();
            a.log = s.log;
            a.reversed = s.reversed;
            a.title = s.title;
            for (auto it = s.categories.cbegin(); it != s.categories.cend(); ++it)
                a.tickLabels.push_back(it.value());
            m_report.axes.push_back(a);
        }
    }
}

// ---------------------------------------------------------------------------
// Series helpers

SeriesReport &PageRenderer::report(const QString &type, const QString &title, int rect, const QColor &color)
{
    SeriesReport s;
    s.type = type;
    s.title = title;
    s.axisRect = rect;
    s.color = color;
    m_report.series.push_back(s);
    // The reference points into m_report.series, and the next append can move the elements.
    // Callers must finish with it before they report another series.
    return m_report.series.back();
}

QCPScatterStyle PageRenderer::marker(QCPScatterStyle::ScatterShape shape, const QColor &color, int size,
                                     bool outline) const
{
    // size works like a radius without the centre pixel: 3 gives a marker 7 pixels across, and the
    // limits 0 and 20 give 1 and 41.
    const double diameter = 2.0 * std::clamp(size, 0, 20) + 1.0;
    return QCPScatterStyle(shape, outline ? QPen(Qt::black, 0) : QPen(color, 0), QBrush(color), diameter);
}

ChartBars *PageRenderer::addBars(RectSetup &r, bool horizontal, const QString &title, const BarFill &fill)
{
    // Horizontal bars only swap the roles of the axes: the left one carries the keys and the
    // bottom one the values. Constructing the bars registers them with the plot, which owns them
    // from then on.
    QCPAxis *key = r.rect->axis(horizontal ? QCPAxis::atLeft : QCPAxis::atBottom);
    QCPAxis *value = r.rect->axis(horizontal ? QCPAxis::atBottom : QCPAxis::atLeft);
    auto *bars = new ChartBars(key, value);
    bars->setName(title);
    bars->setFill(fill);
    bars->setExtrusion(m_extrusion);
    bars->setAntialiased(false);
    return bars;
}

QCPGraph *PageRenderer::addGraph(RectSetup &r, const QString &title)
{
    auto *graph = new ChartGraph(r.rect->axis(QCPAxis::atBottom), r.rect->axis(QCPAxis::atLeft));
    graph->setName(title);
    graph->setAdaptiveSampling(true);
    graph->setAntialiased(true);
    return graph;
}

void PageRenderer::setGraphData(QCPGraph *graph, SeriesReport &rep, const QVector<QCPGraphData> &data, bool sorted)
{
    auto container = QSharedPointer<QCPGraphDataContainer>::create();
    // Passing true promises ascending keys and skips the sort; the callers do so when the keys are
    // row or column numbers. Otherwise the container sorts, and since the report is read back from
    // it, the reported keys follow the plot's order and not that of the rows. NaN values stay in
    // as gaps but are not counted as points.
    container->set(data, sorted);
    graph->setData(container);
    rep.keys.reserve(container->size());
    rep.values.reserve(container->size());
    for (auto it = container->constBegin(); it != container->constEnd(); ++it) {
        rep.keys.push_back(it->key);
        rep.values.push_back(it->value);
        if (!std::isnan(it->value))
            ++rep.pointCount;
    }
}

void PageRenderer::setBarsData(ChartBars *bars, SeriesReport &rep, const QVector<double> &keys,
                               const QVector<double> &values)
{
    // The keys must already ascend, as true skips the sort. Unlike setGraphData, this counts each
    // key as a point, whatever its value.
    bars->setData(keys, values, true);
    rep.keys = keys;
    rep.values = values;
    rep.pointCount = keys.size();
}

// Puts one text above each point as an overlay item. ShowDataPoint picks the text: the percentage
// of the series total, the point's label, both, the key, or by default the value. For values 1 and
// 3 with one decimal the percentages are 25.0% and 75.0%; a total of 0 gives 0.0%. Points without
// a finite value get no label.
void PageRenderer::addDataLabels(int rect, QCPAxis *keyAxis, QCPAxis *valueAxis, const QVector<double> &keys,
                                 const QVector<double> &values, const QStringList &pointLabels,
                                 const QVector<double> &tops)
{
    const int type = m_page.ShowDataPoint;
    if (type == 0 || keys.size() > kMaxDataLabels)
        return;
    const int decimals = m_page.MarksNbDec;
    double total = 0;
    for (double v : values) {
        if (std::isfinite(v))
            total += v;
    }
    QFont font = m_plot.font();
    QColor color = Qt::black;
    if (const auto &f = m_prefs.fonts[ValuePointFont]) {
        font = f->font;
        color = f->color;
    }
    for (int i = 0; i < keys.size(); ++i) {
        const double v = values.at(i);
        if (!std::isfinite(v))
            continue;
        const QString value = QString::number(v, 'f', decimals);
        const QString percent = percentText(total != 0 ? v * 100.0 / total : 0.0, decimals);
        const QString label = pointLabels.value(i);
        QString text;
        switch (type) {
        case 2: case 6: text = percent; break;
        case 3: text = label; break;
        case 4: case 7: text = label + QLatin1Char(' ') + percent; break;
        case 5: text = label; break;
        case 8: text = QString::number(keys.at(i), 'f', decimals); break;
        default: text = value; break;
        }
        OverlayItem item;
        item.kind = OverlayItem::Text;
        item.role = QStringLiteral("label");
        item.keyAxis = keyAxis;
        item.valueAxis = valueAxis;
        // The label of a stacked bar goes to the height of the pile, though its text still comes
        // from the bar's own value.
        item.points = {QPointF(keys.at(i), i < tops.size() ? tops.at(i) : v)};
        item.text = text;
        item.font = font;
        item.pen = QPen(color);
        item.pixelOffset = QPointF(-QFontMetricsF(font).horizontalAdvance(text) / 2.0,
                                   -QFontMetricsF(font).height() - 5);
        item.clipped = false;
        // The labels of several series of bars stand on their own boxes.
        item.framed = m_page.GraphType == 7;
        AddOverlay(m_view, m_report, rect, std::move(item));
    }
}

// ---------------------------------------------------------------------------
// Kinds

void PageRenderer::drawPie()
{
    RectSetup &r = m_rects[0];
    auto *pie = new PieChart(&m_plot, r.rect);
    pie->setLayer(QStringLiteral("main"));
    std::vector<PieSlice> slices;
    SeriesReport &rep = report(QStringLiteral("pie"), QString(), 0, m_prefs.SeriesColour(1));
    nextSeriesNumber();
    double total = 0;
    const std::int64_t rows = m_page.dataRows();
    // Row i keeps colour, brush and label of its own number although the rows are walked from last
    // to first, so the order of the slices does not change how each one looks.
    for (std::int64_t i = rows; i >= 1; --i) {
        const double v = m_page.data(i, 1);
        PieSlice s;
        s.value = v;
        s.label = m_page.label(int(i) + 3);
        s.fill = {m_prefs.SeriesColour(int(i)), m_prefs.SeriesBrushStyle(int(i))};
        slices.push_back(s);
        // Negative, zero and non-finite values take no part in the total and are marked 0.0%: the
        // values 2, 6 and -1 give 25.0%, 75.0% and 0.0%.
        if (std::isfinite(v) && v > 0)
            total += v;
    }
    QStringList marks;
    for (const PieSlice &s : slices) {
        const double share = total > 0 && std::isfinite(s.value) && s.value > 0 ? s.value * 100.0 / total : 0.0;
        const QString percent = percentText(share, 1);
        // With a legend the names stand there, so the mark is the percentage alone; without one it
        // reads like "North (25.0%)".
        marks.push_back(m_legendVisible ? percent : s.label + QStringLiteral(" (") + percent + QLatin1Char(')'));
        rep.keys.push_back(double(rep.keys.size() + 1));
        rep.values.push_back(s.value);
        rep.pointColors.push_back(s.fill.color);
        m_legendEntries.push_back({s.label, s.fill, false});
    }
    rep.labels = marks;
    rep.pointCount = std::int64_t(slices.size());
    pie->setSlices(std::move(slices));
    pie->setMarks(marks);
    pie->setExtrusion(m_extrusion);
    if (const auto &f = m_prefs.fonts[ValuePointFont])
        pie->setMarksFont(f->font);
    // The slices are listed from the last row up, the legend puts them back
    // in data order.
    m_legendInverted = true;
}

// Draws one bar for each row of column 1, at the keys 1, 2, 3 and so on, with the labels from
// index 4 on as categories. drawMeans uses it for kind 9 as well. Setting m_valuesLegend at the
// end makes run() keep the entries collected here, one for each bar.
void PageRenderer::drawCategoryBars(bool horizontal)
{
    RectSetup &r = m_rects[0];
    AxisSetup &category = horizontal ? r.left : r.bottom;
    AxisSetup &value = horizontal ? r.bottom : r.left;
    category.automatic = true;
    if (horizontal) {
        value.visible = true;
        value.automatic = true;
        // The page's GY range belongs to the values, which run along the bottom here, so it
        // replaces the GX range set before. Taking the minimum with 0 keeps the base of the bars
        // in view: 5 to 20 becomes 0 to 20.
        value.setRange(std::min(m_page.GYmin, 0.0), m_page.GYmax);
        if (m_page.GYmax == 0 && m_page.GYmin == 0)
            value.automatic = true;
        value.step = m_page.GYgap;
        value.log = false;
    }
    const int n = nextSeriesNumber();
    const bool oneColour = m_kind == 11 || m_kind == 9;
    ChartBars *bars = addBars(r, horizontal, QString(), seriesFill(n));
    const std::int64_t rows = m_page.dataRows();
    QVector<double> keys, values;
    QStringList labels;
    std::vector<BarFill> fills;
    keys.reserve(int(rows));
    values.reserve(int(rows));
    for (std::int64_t i = 1; i <= rows; ++i) {
        keys.push_back(double(i));
        values.push_back(m_page.data(i, 1));
        const QString label = m_page.label(int(i) + 3);
        labels.push_back(label);
        category.categories.insert(double(i), label);
        const BarFill fill = oneColour ? seriesFill(1) : BarFill{m_prefs.SeriesColour(int(i)), m_prefs.SeriesBrushStyle(int(i))};
        fills.push_back(fill);
        m_legendEntries.push_back({label, fill, false});
    }
    // Half a unit at either end holds the first and the last bar: 3 rows give 0.5 to 3.5, and a
    // 3-D depth of 20 percent adds 0.75 * 0.2 = 0.15 at the upper end.
    category.setRange(0.5, double(rows) + 0.5 + categoryDepth());
    if (m_kind == 9)
        bars->setWidth(0.6);
    bars->setBarFills(fills);
    SeriesReport &rep = report(horizontal ? QStringLiteral("hbars") : QStringLiteral("bars"), QString(), 0,
                               fills.empty() ? seriesFill(1).color : fills.front().color);
    for (const BarFill &f : fills)
        rep.pointColors.push_back(f.color);
    rep.brushStyle = fills.empty() ? Qt::SolidPattern : fills.front().style;
    rep.labels = labels;
    setBarsData(bars, rep, keys, values);
    addDataLabels(0, bars->keyAxis(), bars->valueAxis(), keys, values, labels);
    m_valuesLegend = true;
}

// Draws the bars in the order the page holds them, with no sorting here, and over them a line of
// running percentages. The total must be complete before the line can be computed, hence two
// passes over the values.
void PageRenderer::drawPareto()
{
    RectSetup &r = m_rects[0];
    r.bottom.automatic = true;
    const int n = nextSeriesNumber();
    ChartBars *bars = addBars(r, false, QString(), seriesFill(n));
    const std::int64_t rows = m_page.dataRows();
    QVector<double> keys, values;
    QStringList labels;
    std::vector<BarFill> fills;
    double total = 0;
    for (std::int64_t i = 1; i <= rows; ++i) {
        const double v = m_page.data(i, 1);
        keys.push_back(double(i));
        values.push_back(v);
        if (std::isfinite(v))
            total += v;
        const QString label = m_page.label(int(i) + 3);
        labels.push_back(label);
        r.bottom.categories.insert(double(i), label);
        const BarFill fill{m_prefs.SeriesColour(int(i)), m_prefs.SeriesBrushStyle(int(i))};
        fills.push_back(fill);
        m_legendEntries.push_back({label, fill, false});
    }
    r.bottom.setRange(0.5, double(rows) + 0.5);
    bars->setBarFills(fills);
    SeriesReport &barRep = report(QStringLiteral("bars"), QString(), 0, m_prefs.SeriesColour(1));
    for (const BarFill &f : fills)
        barRep.pointColors.push_back(f.color);
    barRep.labels = labels;
    setBarsData(bars, barRep, keys, values);

    // The cumulative percentage on the right axis.
    r.right.visible = true;
    r.right.setRange(0, 100);
    r.right.step = 10;
    r.right.decimals = 0;
    r.right.suffix = QStringLiteral("%");
    nextSeriesNumber();
    // The line shares the bottom axis with the bars but is measured on the right axis, so its
    // percentages do not stretch the range of the left one.
    auto *line = new ChartGraph(r.rect->axis(QCPAxis::atBottom), r.rect->axis(QCPAxis::atRight));
    line->setPen(QPen(Qt::gray, 2));
    line->setScatterStyle(marker(QCPScatterStyle::ssDisc, Qt::gray, 3, false));
    QVector<QCPGraphData> data;
    QStringList cumulativeLabels;
    double sum = 0;
    for (int i = 0; i < keys.size(); ++i) {
        if (std::isfinite(values.at(i)))
            sum += values.at(i);
        // Values 5, 3 and 2 give 50, 80 and 100. A non-finite value adds nothing, so the line runs
        // level there.
        const double pct = total != 0 ? sum * 100.0 / total : 0.0;
        data.push_back(QCPGraphData(keys.at(i), pct));
        const QString text = percentText(pct, 1);
        cumulativeLabels.push_back(text);
        if (keys.size() <= kMaxDataLabels) {
            OverlayItem item;
            item.kind = OverlayItem::Text;
            item.role = QStringLiteral("label");
            item.keyAxis = line->keyAxis();
            item.valueAxis = line->valueAxis();
            item.points = {QPointF(keys.at(i), pct)};
            item.text = text;
            item.font = m_plot.font();
            item.pen = QPen(Qt::black);
            item.pixelOffset = QPointF(-QFontMetricsF(item.font).horizontalAdvance(text) / 2.0,
                                       -QFontMetricsF(item.font).height() - 4);
            item.clipped = false;
            AddOverlay(m_view, m_report, 0, std::move(item));
        }
    }
    SeriesReport &lineRep = report(QStringLiteral("line"), QString(), 0, Qt::gray);
    setGraphData(line, lineRep, data, true);
    lineRep.labels = cumulativeLabels;
    m_valuesLegend = true;
}

// Column 1 holds the x values and column 2 the y values. Kind 15 adds column 3 as a second series
// over the same x, and kind 6 draws the points without a line.
void PageRenderer::drawLine()
{
    RectSetup &r = m_rects[0];
    const std::int64_t rows = m_page.rowsAvailable(m_page.GnbY);
    const auto addLine = [&](int valueCol, const QString &title) {
        nextSeriesNumber();
        QCPGraph *graph = addGraph(r, title);
        graph->setLineStyle(m_kind == 6 ? QCPGraph::lsNone : QCPGraph::lsLine);
        graph->setPen(QPen(Qt::gray, 2));
        graph->setScatterStyle(marker(QCPScatterStyle::ssDisc, valueCol == 2 ? QColor(Qt::black) : QColor(Qt::gray), 3, false));
        QVector<QCPGraphData> data;
        data.reserve(int(rows));
        for (std::int64_t i = 1; i <= rows; ++i) {
            const double x = m_page.data(i, 1);
            // A row without x has no place on the axis and is dropped, whereas a missing y goes in
            // as NaN, which breaks the line at that x.
            if (IsChartGap(x))
                continue;
            const double y = m_page.data(i, valueCol);
            data.push_back(QCPGraphData(x, IsChartGap(y) ? qQNaN() : y));
        }
        SeriesReport &rep = report(m_kind == 6 ? QStringLiteral("points") : QStringLiteral("line"), title, 0, Qt::gray);
        setGraphData(graph, rep, data, false);
        m_legendEntries.push_back({title, {Qt::gray, Qt::SolidPattern}, true});
    };
    addLine(2, QStringLiteral("False Negative"));
    if (m_kind == 15) {
        addLine(3, QStringLiteral("False Positive"));
        // Kind 15 measures its x range from the data even when the page fixes one, and it shows
        // the legend whatever the page's option says.
        r.bottom.automatic = true;
        m_legendVisible = true;
    } else if (r.bottom.automatic && m_page.GXMax != m_page.GXmin) {
        r.bottom.setRange(m_page.GXmin, m_page.GXMax);
    }
}

// Rows are series and columns are points. Option1 selects the form: 0 is bars side by side, 1 the
// same unless the page's 3-D option puts the series in one place, 2 stacked bars, 3 stacks of 100
// percent and 4 lines. Both counts are limited to what Gdata holds, so a page without data draws
// no series.
void PageRenderer::drawMultiSeries()
{
    RectSetup &r = m_rects[0];
    r.bottom.automatic = true;
    const int mode = m_page.Option1;
    const bool lines = mode == 4;
    const std::int64_t seriesCount = std::clamp<std::int64_t>(m_page.GNbX, 0, m_page.Gdata ? m_page.Gdata->RowCount() : 0);
    const int points = std::clamp(m_page.GnbY, 0, m_page.Gdata ? m_page.Gdata->Cols() : 0);
    for (int j = 1; j <= points; ++j)
        r.bottom.categories.insert(double(j), m_page.label(j + 3));
    if (mode == 3) {
        r.left.title = GetIntlString(770);
        r.left.decimals = 0;
        r.left.suffix = QStringLiteral("%");
    }
    // The page's left range is set aside for stacks; applyAxis measures the plotted bars instead.
    if (mode == 2 || mode == 3)
        r.left.automatic = true;

    // Column sums for the 100 % stacks.
    std::vector<double> columnTotal(std::size_t(points) + 1, 0.0);
    if (mode == 3) {
        for (std::int64_t s = 1; s <= seriesCount; ++s)
            for (int j = 1; j <= points; ++j) {
                // j counts from 1, so element 0 of columnTotal stays unused. A column of 2 and 6
                // sums to 8 and is shown as 25 and 75.
                const double v = m_page.data(s, j);
                if (std::isfinite(v))
                    columnTotal[std::size_t(j)] += v;
            }
    }
    QCPBarsGroup *group = nullptr;
    const bool sideBySide = !lines && (mode == 0 || (mode == 1 && !m_page.optionBit(k3DBit)));
    if (sideBySide && seriesCount > 1) {
        group = new QCPBarsGroup(&m_plot);
        group->setSpacingType(QCPBarsGroup::stAbsolute);
        group->setSpacing(0);
    }
    ChartBars *below = nullptr;
    QVector<double> stackTops(points, 0.0);
    for (std::int64_t s = 1; s <= seriesCount; ++s) {
        const int n = nextSeriesNumber();
        // The point labels come first, from index 4 on, and the series names follow: with GnbY = 3
        // the points use 4 to 6 and the first series uses 7.
        const QString title = m_page.label(m_page.GnbY + 3 + int(s));
        const BarFill fill = seriesFill(n);
        QVector<double> keys, values;
        QStringList labels;
        for (int j = 1; j <= points; ++j) {
            double v = m_page.data(s, j);
            if (mode == 3)
                v = columnTotal[std::size_t(j)] != 0 ? v * 100.0 / columnTotal[std::size_t(j)] : 0.0;
            keys.push_back(double(j));
            values.push_back(v);
            labels.push_back(m_page.label(j + 3));
        }
        m_legendEntries.push_back({title, fill, lines});
        if (lines) {
            QCPGraph *graph = addGraph(r, title);
            graph->setPen(QPen(fill.color, 2));
            graph->setScatterStyle(marker(QCPScatterStyle::ssCircle, fill.color, m_prefs.markerSize, true));
            QVector<QCPGraphData> data;
            for (int i = 0; i < keys.size(); ++i)
                data.push_back(QCPGraphData(keys.at(i), IsChartGap(values.at(i)) ? qQNaN() : values.at(i)));
            SeriesReport &rep = report(QStringLiteral("line"), title, 0, fill.color);
            setGraphData(graph, rep, data, true);
            addDataLabels(0, graph->keyAxis(), graph->valueAxis(), keys, values, labels);
            continue;
        }
        ChartBars *bars = addBars(r, false, title, fill);
        // In a group of 4 series each bar is 0.2 wide, so the cluster fills 0.8 of the unit
        // between two points and leaves a gap of 0.2.
        const double width = group ? 0.8 / double(seriesCount) : 0.7;
        bars->setWidth(width);
        if (group)
            bars->setBarsGroup(group);
        if ((mode == 2 || mode == 3) && below)
            bars->moveAbove(below);
        // Has to follow each series, since moveAbove puts the next bars on the ones just drawn and
        // so builds the pile in series order.
        below = bars;
        SeriesReport &rep = report(QStringLiteral("bars"), title, 0, fill.color);
        rep.brushStyle = fill.style;
        setBarsData(bars, rep, keys, values);
        QVector<double> tops;
        if (mode == 2 || mode == 3) {
            for (int i = 0; i < values.size(); ++i) {
                // The running sum for each point includes the series just added: plain stacked
                // values of 2 and then 6 put the labels at 2 and 8.
                if (std::isfinite(values.at(i)))
                    stackTops[i] += values.at(i);
            }
            tops = stackTops;
        }
        addDataLabels(0, bars->keyAxis(), bars->valueAxis(), keys, values, labels, tops);
    }
    if (lines)
        r.bottom.setRange(0, double(points) + 1);
    else
        r.bottom.setRange(0.5, double(points) + 0.5 + categoryDepth());
}

// Draws column 1 as bars for kind 9 and otherwise as markers with no line between them, then adds
// error bars on the same axes.
void PageRenderer::drawMeans()
{
    RectSetup &r = m_rects[0];
    if (m_kind == 9) {
        drawCategoryBars(false);
        // drawCategoryBars left one legend entry for each bar. They are dropped here, and clearing
        // the flag lets run() rebuild the list from the names of the plottables.
        m_legendEntries.clear();
        m_valuesLegend = false;
    } else {
        const std::int64_t rows = m_page.dataRows();
        const int n = nextSeriesNumber();
        QCPGraph *graph = addGraph(r, QString());
        graph->setLineStyle(QCPGraph::lsNone);
        graph->setScatterStyle(marker(QCPScatterStyle::ssCircle, m_prefs.SeriesColour(n), m_prefs.markerSize, true));
        QVector<QCPGraphData> data;
        QVector<double> keys, values;
        QStringList labels;
        for (std::int64_t i = 1; i <= rows; ++i) {
            const double v = m_page.data(i, 1);
            data.push_back(QCPGraphData(double(i), std::isfinite(v) ? v : qQNaN()));
            keys.push_back(double(i));
            values.push_back(v);
            labels.push_back(m_page.label(int(i) + 3));
            r.bottom.categories.insert(double(i), m_page.label(int(i) + 3));
        }
        r.bottom.setRange(0.5, double(rows) + 0.5);
        SeriesReport &rep = report(QStringLiteral("points"), QString(), 0, m_prefs.SeriesColour(n));
        setGraphData(graph, rep, data, true);
        rep.labels = labels;
        addDataLabels(0, graph->keyAxis(), graph->valueAxis(), keys, values, labels);
    }
    AddErrorBars(m_view, m_report, m_page, r.rect->axis(QCPAxis::atBottom), r.rect->axis(QCPAxis::atLeft));
}

// Plots column 2 against column 1 as points with no line. A row needs both coordinates and is
// dropped otherwise, as there is no line that a NaN could interrupt. Kind 12 gets a fitted curve,
// the other kind sent here a zero line.
void PageRenderer::drawScatter()
{
    RectSetup &r = m_rects[0];
    const std::int64_t rows = m_page.rowsAvailable(m_page.GnbY);
    nextSeriesNumber();
    const QString title = QStringLiteral("False Negative");
    QCPGraph *graph = addGraph(r, title);
    graph->setLineStyle(QCPGraph::lsNone);
    graph->setScatterStyle(marker(QCPScatterStyle::ssDisc, Qt::black, m_prefs.markerSize, false));
    QVector<QCPGraphData> data;
    data.reserve(int(rows));
    for (std::int64_t i = 1; i <= rows; ++i) {
        const double x = m_page.data(i, 1);
        const double y = m_page.data(i, 2);
        if (IsChartGap(x) || IsChartGap(y))
            continue;
        data.push_back(QCPGraphData(x, y));
    }
    SeriesReport &rep = report(QStringLiteral("points"), title, 0, Qt::black);
    setGraphData(graph, rep, data, false);
    m_legendEntries.push_back({title, {Qt::black, Qt::SolidPattern}, true});
    if (r.bottom.automatic && m_page.GXMax != m_page.GXmin)
        r.bottom.setRange(m_page.GXmin, m_page.GXMax);
    QCPAxis *x = r.rect->axis(QCPAxis::atBottom);
    QCPAxis *y = r.rect->axis(QCPAxis::atLeft);
    if (m_kind == 12)
        AddFittedCurve(m_view, m_report, m_page, m_prefs, x, y);
    else
        AddZeroLine(m_view, m_report, x, y);
}

// Column 1 holds the group position, column 2 the values drawn as circles and column 3 those drawn
// as red triangles. The boxes come from GStat, one column for each group; without GStat there are
// no boxes, but the points are still drawn.
void PageRenderer::drawBox()
{
    RectSetup &r = m_rects[0];
    r.bottom.automatic = true;
    const std::int64_t rows = m_page.rowsAvailable(m_page.GnbY);
    QVector<QCPGraphData> outside, extreme;
    for (std::int64_t i = 1; i <= rows; ++i) {
        const double g = m_page.data(i, 1);
        const double a = m_page.data(i, 2);
        const double b = m_page.data(i, 3);
        if (IsChartGap(g))
            continue;
        if (!IsChartGap(a))
            outside.push_back(QCPGraphData(g, a));
        if (!IsChartGap(b))
            extreme.push_back(QCPGraphData(g, b));
    }
    QCPAxis *x = r.rect->axis(QCPAxis::atBottom);
    QCPAxis *y = r.rect->axis(QCPAxis::atLeft);

    // Boxes first, so that the values are drawn over them.
    const int groups = m_page.GStat ? std::clamp(m_page.GNbX, 0, m_page.GStat->Cols()) : 0;
    const BarFill fill = seriesFill(1);
    auto *box = new QCPStatisticalBox(x, y);
    box->setWidth(0.6);
    box->setWhiskerWidth(0.3);
    box->setBrush(QBrush(fill.color, fill.style));
    box->setPen(QPen(Qt::black, 1));
    box->setMedianPen(QPen(Qt::black, 1));
    box->setWhiskerPen(QPen(Qt::black, 1, Qt::SolidLine));
    box->setWhiskerBarPen(QPen(Qt::black, 1));
    SeriesReport &boxRep = report(QStringLiteral("box"), QString(), 0, fill.color);
    for (int s = 1; s <= groups; ++s) {
        // The category is entered before the statistics are tested, so a group without a box keeps
        // its place and its name on the axis.
        r.bottom.categories.insert(double(s), s + 3 < m_page.GLabels.size() ? m_page.label(s + 3) : QStringLiteral(" "));
        if (!m_page.hasStat(5, s))
            continue;
        double v[5];
        bool ok = true;
        for (int k = 0; k < 5; ++k) {
            // Rows 1 to 5 of GStat go to addData in the order it expects: minimum, lower quartile,
            // median, upper quartile, maximum. One number that is not finite or reaches kGapMarker
            // drops the whole box. The report keeps the median, v[2].
            v[k] = m_page.stat(k + 1, s);
            ok = ok && std::isfinite(v[k]) && v[k] < kGapMarker;
        }
        if (!ok)
            continue;
        box->addData(double(s), v[0], v[1], v[2], v[3], v[4]);
        boxRep.keys.push_back(double(s));
        boxRep.values.push_back(v[2]);
        ++boxRep.pointCount;
    }
    nextSeriesNumber();
    r.bottom.setRange(0.5, double(groups) + 0.5);

    QCPGraph *outsideGraph = addGraph(r, QString());
    outsideGraph->setLineStyle(QCPGraph::lsNone);
    outsideGraph->setScatterStyle(marker(QCPScatterStyle::ssCircle, Qt::black, m_prefs.markerSize, true));
    outsideGraph->scatterStyle();
    SeriesReport &outsideRep = report(QStringLiteral("points"), QString(), 0, Qt::black);
    setGraphData(outsideGraph, outsideRep, outside, false);
    nextSeriesNumber();

    QCPGraph *extremeGraph = addGraph(r, QString());
    extremeGraph->setLineStyle(QCPGraph::lsNone);
    extremeGraph->setScatterStyle(marker(QCPScatterStyle::ssTriangle, Qt::red, m_prefs.markerSize, false));
    SeriesReport &extremeRep = report(QStringLiteral("points"), QString(), 0, Qt::red);
    setGraphData(extremeGraph, extremeRep, extreme, false);
    nextSeriesNumber();
}

// Draws one line over the row numbers 1, 2, 3 and so on. A missing value becomes NaN and
// interrupts the line without shifting the rows after it.
void PageRenderer::drawTimeSeries()
{
    RectSetup &r = m_rects[0];
    const std::int64_t rows = m_page.rowsAvailable(m_page.GnbY);
    nextSeriesNumber();
    QCPGraph *graph = addGraph(r, QString());
    graph->setPen(QPen(Qt::black, 1));
    graph->setScatterStyle(marker(QCPScatterStyle::ssDisc, Qt::black, std::min(m_prefs.markerSize, 2), false));
    QVector<QCPGraphData> data;
    data.reserve(int(rows));
    for (std::int64_t i = 1; i <= rows; ++i) {
        const double v = m_page.data(i, 1);
        data.push_back(QCPGraphData(double(i), IsChartGap(v) ? qQNaN() : v));
    }
    SeriesReport &rep = report(QStringLiteral("line"), QString(), 0, Qt::black);
    setGraphData(graph, rep, data, true);
    r.bottom.step = 1;
    // Applies only when the page fixes no range: 20 rows give 0 to 21, one free unit at either
    // end.
    if (r.bottom.automatic && rows > 0)
        r.bottom.setRange(0, double(rows) + 1);
    AddControlLines(m_view, m_report, m_page, m_prefs, r.rect->axis(QCPAxis::atBottom), r.rect->axis(QCPAxis::atLeft));
    reserveRightMargin(r);
}

// Column 1 holds a phase code and column 2 the value. Each run of equal codes becomes a graph of
// its own, so no line joins two phases: the codes 1, 1, 2, 2, 2, 1 give three graphs, for rows 1
// to 2, 3 to 5 and 6. The row number stays the key throughout.
void PageRenderer::drawPhases()
{
    RectSetup &r = m_rects[0];
    const std::int64_t rows = m_page.rowsAvailable(m_page.GnbY);
    QVector<QCPGraphData> data;
    double phase = m_page.data(1, 1);
    const auto flush = [&]() {
        if (data.isEmpty())
            return;
        nextSeriesNumber();
        QCPGraph *graph = addGraph(r, QString());
        graph->setPen(QPen(Qt::black, 1));
        graph->setScatterStyle(marker(QCPScatterStyle::ssDisc, Qt::black, std::min(m_prefs.markerSize, 2), false));
        SeriesReport &rep = report(QStringLiteral("line"), QString(), 0, Qt::black);
        setGraphData(graph, rep, data, true);
        data.clear();
    };
    for (std::int64_t i = 1; i <= rows; ++i) {
        const double code = m_page.data(i, 1);
        // NaN differs from itself, so without the second test each row with a NaN code would start
        // a new phase.
        if (code != phase && !(std::isnan(code) && std::isnan(phase))) {
            flush();
            phase = code;
        }
        const double v = m_page.data(i, 2);
        data.push_back(QCPGraphData(double(i), IsChartGap(v) ? qQNaN() : v));
    }
    // The loop flushes only when the code changes, so the last run is still waiting here.
    flush();
    r.bottom.setRange(0, double(m_page.GnbY) + 1);
    r.bottom.step = 1;
    QCPAxis *x = r.rect->axis(QCPAxis::atBottom);
    QCPAxis *y = r.rect->axis(QCPAxis::atLeft);
    AddPhaseOverlays(m_view, m_report, m_page, m_prefs, x, y);
    reserveRightMargin(r);
}

void PageRenderer::reserveRightMargin(RectSetup &r)
{
    // The texts of the control lines stand right of the chart.
    if (!(m_page.Option1 & 1))
        return;
    // The right side is left out of the automatic margins; otherwise QCustomPlot would work out
    // that margin itself and the 40 pixels would be lost.
    r.rect->setAutoMargins(QCP::msLeft | QCP::msTop | QCP::msBottom);
    r.rect->setMargins(QMargins(0, 0, 40, 0));
}

void PageRenderer::drawForecast()
{
    RectSetup &r = m_rects[0];
    if (m_page.OptionSingle == 0)
        m_page.OptionSingle = m_page.Option4;
    const std::int64_t rows = m_page.rowsAvailable(m_page.GnbY);
    const int cols = m_page.Gdata ? m_page.Gdata->Cols() : 0;
    const bool adjust = m_page.Option2 != 0 && cols >= 6;
    static const QColor colours[] = {Qt::blue, Qt::red, Qt::yellow, Qt::yellow};
    // colours has four elements; stopping at column 5 keeps k - 2 between 0 and 3.
    for (int k = 2; k <= std::min(5, cols); ++k) {
        nextSeriesNumber();
        QCPGraph *graph = addGraph(r, QString());
        graph->setPen(QPen(colours[k - 2], 2));
        QVector<QCPGraphData> data;
        data.reserve(int(rows));
        for (std::int64_t i = 1; i <= rows; ++i) {
            double v = m_page.data(i, k);
            if (!IsChartGap(v) && adjust) {
                const double factor = m_page.data(i, 6);
                v = factor != 0 ? v / factor : qQNaN();
            }
            data.push_back(QCPGraphData(double(i), IsChartGap(v) ? qQNaN() : v));
        }
        SeriesReport &rep = report(QStringLiteral("line"), QString(), 0, colours[k - 2]);
        setGraphData(graph, rep, data, true);
        m_legendEntries.push_back({QString(), {colours[k - 2], Qt::SolidPattern}, true});
    }
}

// Sorts the values into classes and draws one bar for each class. The classes are cut from the
// range and step of the bottom axis, so applyCommonAxes must have settled those before. When the
// classes are not valid, the method stops early, with no bars and no series in the report.
void PageRenderer::drawHistogram()
{
    RectSetup &r = m_rects[0];
    // The class axis is the bottom axis as the page sets it.
    const HistogramClasses classes = r.bottom.automatic ? HistogramClasses{}
                                                          : SetupClasses(r.bottom.min, r.bottom.max, r.bottom.step);
    if (r.left.automatic) {
        r.left.min = 0;
    } else {
        r.left.min = 0;
    }
    const int n = nextSeriesNumber();
    if (!classes.valid)
        return;
    const std::vector<std::int64_t> counts = CountClasses(classes, m_page, 1, m_page.dataRows());
    if (m_page.GYmax == 0) {
        const CountAxis axis = SingleHistogramCountAxis(LargestCount(counts));
        // Stored in the page as well as in the setup, so a later drawing finds GYmax set and does
        // not compute it again.
        m_page.GYmax = axis.max;
        m_page.GYgap = axis.step;
        r.left.setRange(0, axis.max);
        r.left.step = axis.step;
        m_report.countAxisComputed = true;
    }
    // The axis ends where the last class ends: low 0, width 5 and 4 classes give 0 to 20. The
    // product is formed in double, so it cannot overflow an integer.
    r.bottom.setRange(classes.low, double(classes.count) * double(classes.width) + double(classes.low));
    ChartBars *bars = addBars(r, false, QString(), seriesFill(n));
    bars->setWidthType(QCPBars::wtPlotCoords);
    bars->setWidth(classes.width);
    SeriesReport &rep = report(QStringLiteral("bars"), QString(), 0, seriesFill(n).color);
    rep.brushStyle = seriesFill(n).style;
    QVector<double> keys, values, plotKeys, plotValues;
    keys.reserve(int(counts.size()));
    values.reserve(int(counts.size()));
    const bool dense = classes.count > kDenseClassLimit;
    for (std::size_t k = 1; k <= counts.size(); ++k) {
        const double middle = classes.middle(std::int64_t(k));
        keys.push_back(middle);
        values.push_back(double(counts[k - 1]));
        // The reported keys and values cover every class; only the plot skips the zeros of a dense
        // histogram. Such a histogram has more classes than kMaxDataLabels, so it gets no labels
        // either.
        if (!dense || counts[k - 1] != 0) {
            plotKeys.push_back(middle);
            plotValues.push_back(double(counts[k - 1]));
        }
    }
    bars->setData(plotKeys, plotValues, true);
    rep.keys = keys;
    rep.values = values;
    rep.pointCount = keys.size();
    addDataLabels(0, bars->keyAxis(), bars->valueAxis(), keys, values, QStringList());
    if (m_page.Option2 == 1) {
        AddNormalCurve(m_view, m_report, 0, SingleCurveStats(m_page), classes, m_prefs, bars->keyAxis(),
                       bars->valueAxis());
    }
}

// Draws two histograms over the same classes: kind 8 with group 2 above group 1, kind 21 with the
// groups back to back and their bars lying on their side. Group 1 uses rect 0 and group 2 rect 1.
// Both are kept on one class range and one count scale, because bars can only be compared across
// the halves that way.
void PageRenderer::drawDualHistogram(bool horizontal)
{
    RectSetup &group1 = m_rects[0];
    RectSetup &group2 = m_rects[1];
    // Kind 8 takes the classes from the bottom axis as the page set it,
    // kind 21 from the page itself.
    HistogramClasses classes;
    if (horizontal)
        classes = SetupClasses(m_page.GXmin, m_page.GXMax, m_page.GXGap);
    else if (!group1.bottom.automatic)
        classes = SetupClasses(group1.bottom.min, group1.bottom.max, group1.bottom.step);

    const HistogramGroups groups = GroupsOf(m_page);
    const std::vector<std::int64_t> counts1 = CountClasses(classes, m_page, groups.first1, groups.last1);
    const std::vector<std::int64_t> counts2 = CountClasses(classes, m_page, groups.first2, groups.last2);
    if (m_page.GYmax == 0 && classes.valid) {
        // One count scale for both halves, so the taller group fits.
        m_page.GYmax = DualHistogramCountMax(std::max(LargestCount(counts1), LargestCount(counts2)));
        m_report.countAxisComputed = true;
    }
    if (horizontal && m_page.GYgap < 1)
        m_page.GYgap = 1;

    // Both halves: the same class axis and the same count scale.
    const double countMax = m_page.GYmax > 0 && std::isfinite(m_page.GYmax) ? m_page.GYmax : 1.0;
    const double countStep = m_page.GYgap;
    const int classDecimals = NbDecimalsDigit(m_page.NbDecimals, 0);
    const int countDecimals = NbDecimalsDigit(m_page.NbDecimals, 1);
    // Group 1 must come first: group 2 copies the class axis that the first pass finished and only
    // takes its title off. The count axis is not copied, so it is set up in both passes.
    for (RectSetup *r : {&group1, &group2}) {
        AxisSetup &classAxis = horizontal ? r->left : r->bottom;
        AxisSetup &countAxis = horizontal ? r->bottom : r->left;
        if (r == &group2) {
            classAxis = horizontal ? group1.left : group1.bottom;
            classAxis.title.clear();
        }
        if (horizontal) {
            // The common part set the page's left axis; the classes decide it here.
            classAxis.setRange(classes.low, classes.valid ? double(classes.high) : double(classes.low) + 1);
            classAxis.step = classes.width;
            classAxis.reversed = true;
            classAxis.log = false;
            countAxis.title = group1.bottom.title;
        } else if (classes.valid) {
            classAxis.setRange(classes.low, classes.high);
        }
        classAxis.decimals = classDecimals;
        classAxis.visible = true;
        countAxis.visible = true;
        countAxis.automatic = false;
        countAxis.min = 0;
        countAxis.max = countMax;
        countAxis.step = countStep;
        countAxis.decimals = countDecimals;
        countAxis.log = false;
    }
    if (horizontal) {
        // The titles keep their roles when the halves lie on their side:
        // the counts ("Frequency", the left title of the page) run along the
        // bottom, the values (the bottom title) down the left, and each half
        // is named after its group above it.
        group2.left.title = axisTitleText(m_page.label(kBottomTitleLabel));
        group1.left.title.clear();
        group1.left.tickLabels = false;
        // Group 2 stands on the left, so its counts grow leftwards from the line between the
        // halves, and the bars of the two groups point away from each other.
        group2.bottom.reversed = true;
        group1.bottom.title = axisTitleText(m_page.label(kLeftTitleLabel));
        group2.bottom.title = group1.bottom.title;
        RectSetup *halves[2] = {&group1, &group2};
        for (int g = 0; g < 2; ++g) {
            AxisSetup &top = halves[g]->top;
            top.title = axisTitleText(m_page.label(4 + g));
            top.visible = !top.title.isEmpty();
            top.tickLabels = false;
        }
    } else {
        group2.bottom.tickLabels = false;
        group2.bottom.title.clear();
        group2.left.title = group1.left.title;
        // Both halves give up the automatic right margin for the same fixed 24 pixels, so their
        // right edges agree.
        group1.rect->setAutoMargins(QCP::msLeft | QCP::msTop | QCP::msBottom);
        group2.rect->setAutoMargins(QCP::msLeft | QCP::msTop | QCP::msBottom);
        group1.rect->setMargins(QMargins(0, 0, 24, 0));
        group2.rect->setMargins(QMargins(0, 0, 24, 0));
    }

    const std::vector<std::int64_t> *counts[2] = {&counts1, &counts2};
    RectSetup *rects[2] = {&group1, &group2};
    for (int g = 0; g < 2; ++g) {
        const int n = nextSeriesNumber();
        const QString title = m_page.label(4 + g);
        const BarFill fill = seriesFill(n);
        m_legendEntries.push_back({title, fill, false});
        SeriesReport &rep = report(horizontal ? QStringLiteral("hbars") : QStringLiteral("bars"), title, g, fill.color);
        rep.brushStyle = fill.style;
        ChartBars *bars = addBars(*rects[g], horizontal, title, fill);
        // Without valid classes the group still has its legend entry and an empty series in the
        // report.
        if (!classes.valid)
            continue;
        bars->setWidthType(QCPBars::wtPlotCoords);
        bars->setWidth(classes.width);
        QVector<double> keys, values, plotKeys, plotValues;
        const bool dense = classes.count > kDenseClassLimit;
        for (std::size_t k = 1; k <= counts[g]->size(); ++k) {
            const double middle = classes.middle(std::int64_t(k));
            const double c = double((*counts[g])[k - 1]);
            keys.push_back(middle);
            values.push_back(c);
            if (!dense || c != 0) {
                plotKeys.push_back(middle);
                plotValues.push_back(c);
            }
        }
        bars->setData(plotKeys, plotValues, true);
        rep.keys = keys;
        rep.values = values;
        rep.pointCount = keys.size();
        if (m_page.Option2 == 1) {
            AddNormalCurve(m_view, m_report, g, GroupCurveStats(m_page, g + 1), classes, m_prefs, bars->keyAxis(),
                           bars->valueAxis());
        }
        if (!horizontal)
            AddGroupName(m_view, m_report, g, title, countMax / 2.0, bars->keyAxis(), bars->valueAxis());
    }
    AddBoundaryLine(m_view, m_report, 1, group2.rect->axis(horizontal ? QCPAxis::atLeft : QCPAxis::atBottom),
                    group2.rect->axis(horizontal ? QCPAxis::atBottom : QCPAxis::atLeft));

    // The halves share their class axis and their count scale, also when zoomed.
    const auto sync = [](QCPAxis *a, QCPAxis *b) {
        // The two connections form a loop that ends by itself: QCPAxis::setRange returns without a
        // signal when the range is the one it already has.
        QObject::connect(a, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), b,
                         qOverload<const QCPRange &>(&QCPAxis::setRange));
        QObject::connect(b, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), a,
                         qOverload<const QCPRange &>(&QCPAxis::setRange));
    };
    const QCPAxis::AxisType classSide = horizontal ? QCPAxis::atLeft : QCPAxis::atBottom;
    const QCPAxis::AxisType countSide = horizontal ? QCPAxis::atBottom : QCPAxis::atLeft;
    // Connected before run() applies the setups, so from then on a range set on one half reaches
    // the other.
    sync(group1.rect->axis(classSide), group2.rect->axis(classSide));
    sync(group1.rect->axis(countSide), group2.rect->axis(countSide));
}

// ---------------------------------------------------------------------------

ChartReport PageRenderer::run()
{
    m_report.graphType = m_kind;
    // A depth above 100 is replaced in the page itself, so the extrusion, the stored state and
    // later drawings all see 1.
    if (m_page.Depth3D > 100)
        m_page.Depth3D = 1;
    const ChartKindFeatures features = FeaturesOfKind(m_kind);
    m_threeD = features.draws3D && m_page.optionBit(k3DBit);
    m_extrusion = ExtrusionOf(m_threeD, m_page.Angle3D, m_page.Depth3D, !m_page.optionBit(kObliqueViewBit),
                              m_page.Shadow == 1);
    m_report.view3D = m_threeD;
    m_legendVisible = m_page.optionBit(kLegendBit);
    m_legendInverted = m_page.optionBit(kLegendInvertedBit);

    const bool twoRects = m_kind == 8 || m_kind == 21;
    buildLayout(twoRects ? 2 : 1);
    m_view.mainRect = m_rects[0].rect;
    applyCommonAxes();

    switch (m_kind) {
    case 1: drawPie(); break;
    case 2: drawHistogram(); break;
    case 3: case 11: drawCategoryBars(false); break;
    case 22: drawCategoryBars(true); break;
    case 4: drawPareto(); break;
    case 5: case 6: case 14: case 15: drawLine(); break;
    case 7: drawMultiSeries(); break;
    case 8: drawDualHistogram(false); break;
    case 21: drawDualHistogram(true); break;
    case 9: case 10: drawMeans(); break;
    case 12: case 13: drawScatter(); break;
    case 17: drawBox(); break;
    case 18: drawTimeSeries(); break;
    case 19: drawPhases(); break;
    case 20: drawForecast(); break;
    default: break;
    }

    RectSetup &main = m_rects[0];
    QCPAxis *x = main.rect->axis(QCPAxis::atBottom);
    QCPAxis *y = main.rect->axis(QCPAxis::atLeft);
    if (m_kind == 6 || m_kind == 14)
        AddDiagonal(m_view, m_report, x, y);
    if (m_kind == 11)
        AddZeroLine(m_view, m_report, x, y);

    for (RectSetup &r : m_rects)
        applyAxes(r);
    FinishOverlayReport(m_view, m_report);
    // The kinds excluded here, and those that set m_valuesLegend, keep the entries their draw
    // methods made. For the others the legend lists the plottables that have a name, in the plot's
    // order, so unnamed series stay out of it.
    if (!m_valuesLegend && m_kind != 1 && m_kind != 8 && m_kind != 21 && m_kind != 7 && m_kind != 15) {
        m_legendEntries.clear();
        for (int i = 0; i < m_plot.plottableCount(); ++i) {
            QCPAbstractPlottable *p = m_plot.plottable(i);
            if (!p->name().isEmpty())
                m_legendEntries.push_back({p->name(), {p->pen().color(), Qt::SolidPattern}, true});
        }
    }
    buildLegend(m_body);
    reportAxes();
    m_report.axisRectCount = int(m_rects.size());

    // What a page without a left range of its own keeps.
    ChartView::RememberedAxis &kept = m_view.rememberedLeft;
    const AxisSetup &left = main.left;
    kept.known = true;
    kept.automatic = left.automatic;
    kept.min = left.min;
    kept.max = left.max;
    kept.step = left.step;
    kept.log = left.log;
    m_view.rememberedBottomLog = main.bottom.log;

    // The state the chart book stores back into the page.
    ChartViewState &state = m_view.drawnState();
    // Assigning a fresh state first clears what an earlier page left in fields that are not set
    // below.
    state = ChartViewState{};
    state.titleLines = m_report.titleLines;
    const auto axisState = [](const AxisSetup &s, const QCPAxis *axis) {
        AxisViewState a;
        a.min = axis->range().lower;
        a.max = axis->range().upper;
        a.step = s.step;
        a.format = s.format();
        a.log = s.log;
        a.gridVisible = s.gridVisible;
        a.gridStyle = s.gridStyle;
        return a;
    };
    state.bottom = axisState(main.bottom, x);
    state.left = axisState(main.left, y);
    state.right = axisState(main.right, main.rect->axis(QCPAxis::atRight));
    // Only the LFs go and the CRs stay, unlike in axisTitleText, so the stored title still shows
    // where its lines break.
    state.bottom.title = m_page.label(kBottomTitleLabel).remove(QLatin1Char('\n'));
    state.left.title = m_page.label(kLeftTitleLabel).remove(QLatin1Char('\n'));
    state.right.title = m_page.label(kRightTitleLabel).remove(QLatin1Char('\n'));
    // The 100 percent stack showed this text in place of the page's own left title, so the state
    // carries it as well.
    if (m_kind == 7 && m_page.Option1 == 3)
        state.left.title = GetIntlString(770);
    state.legendVisible = m_legendVisible;
    // Read from the page and not from m_legendInverted, which drawPie forces on for its own slice
    // order; that must not be stored as the page's option.
    state.legendInverted = m_page.optionBit(kLegendInvertedBit);
    state.legendTopPos = m_page.LegendTopPos;
    state.legendAlignment = m_page.ToolPos;
    state.view3D = m_threeD;
    state.orthogonal = !m_page.optionBit(kObliqueViewBit);
    // Angle3D packs two numbers into one: 30045 stands for elevation 30 and rotation 45.
    state.elevation = m_page.Angle3D / 1000;
    state.rotation = m_page.Angle3D - 1000 * (m_page.Angle3D / 1000);
    state.depthPercent = m_page.Depth3D;
    return m_report;
}

} // namespace

// The view is cleared first because buildLayout needs cells (0, 0) and (1, 0) of its top layout to
// be free. The page is not const, since drawing can fill in its count axis, depth and option
// fields.
ChartReport DrawPage(ChartView &view, GraphPage &page, const ChartPreferences &prefs)
{
    view.clearChart();
    PageRenderer renderer(view, page, prefs);
    return renderer.run();
}

// Draws through a temporary view of the wanted size, so the ranges remembered by a view on screen
// neither influence the image nor change. The page is passed on as non-const and can still be
// altered. report may be null.
QImage RenderPageImage(GraphPage &page, const ChartPreferences &prefs, const QSize &size, ChartReport *report)
{
    ChartView view;
    view.resize(size);
    view.showPage(page, prefs, false);
    if (report)
        *report = view.report();
    return view.toImage(size);
}
