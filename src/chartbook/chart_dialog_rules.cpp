/*
 * Translates between stored chart pages and the plain values that the chart dialogs show and edit.
 * The functions work mostly in pairs: a Fill function reads a page into a struct, clamping values
 * to what the controls can hold, and the matching Apply function clamps again and writes back.
 * GraphType decides which controls exist and what the option fields mean, so both halves of a pair
 * must agree on control indexes and kinds. Axis edits take a detour through a ChartViewState and
 * ViewStateToPage. The rest covers page order, 3-D angles and colour conversion.
 */
#include "chartbook/chart_dialog_rules.h"

#include "chartbook/chart_book.h"
#include "core/message_table.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

bool kindIn(int kind, std::initializer_list<int> kinds)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

SpecificControls::Check check(int text, bool checked)
{
    return {true, GetIntlString(text), checked};
}

SpecificControls::Label label(int text)
{
    return {true, GetIntlString(text)};
}

void showSpin(SpecificControls &c, int min, int max, int value)
{
    c.spinShown = true;
    c.spinMin = min;
    c.spinMax = max;
    // Keeps the spin value within its limits whatever the page holds: a page with 0 bars shows 1.
    c.spinValue = std::clamp(value, min, max);
}

std::uint8_t byteOf(bool on)
{
    return on ? 1 : 0;
}

// The number of bars goes from 1 to 1000: 0 bars would divide the range by 0.
constexpr int kMaxBars = 1000;

// The bar width follows from the count, so GXmin and GXMax must be set already: a range of 0 to 50
// with 10 bars gives a gap of 5.
void storeBars(GraphPage &page, int bars)
{
    page.GnbY = std::clamp(bars, 1, kMaxBars);
    page.GXGap = (page.GXMax - page.GXmin) / page.GnbY;
}

// A number typed into the axis dialog, "," or "." as decimal point.
std::optional<double> axisNumber(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

void applyAxisFields(AxisViewState &axis, const AxisFields &f, double maxOffset)
{
    const auto min = axisNumber(f.min);
    const auto max = axisNumber(f.max);
    // The limits are taken as a pair or not at all: "5" and "3" leave both old limits in place.
    // The test uses the maximum with its offset, as it will be stored.
    if (min && max && *min < *max + maxOffset) {
        axis.min = *min;
        axis.max = *max + maxOffset;
    }
    // Judged apart from the limits, so a valid gap is kept even when they are refused. A step of
    // zero or less is ignored.
    if (const auto gap = axisNumber(f.gap); gap && *gap > 0)
        axis.step = *gap;
    axis.format = DecimalFormatMask(std::clamp(f.decimals, 0, 6));
    axis.gridStyle = std::clamp(f.gridStyle, 0, 4);
    axis.gridVisible = f.grid;
}

// The reverse of applyAxisFields with the same maxOffset: a maximum of 12.01 is shown as 12 and
// stored as 12.01 again.
AxisFields axisFieldsOf(const AxisViewState &axis, double maxOffset)
{
    AxisFields f;
    f.min = AxisNumberText(axis.min);
    f.max = AxisNumberText(axis.max - maxOffset);
    f.gap = AxisNumberText(axis.step);
    f.decimals = std::clamp(CountDecimals(axis.format), 0, 6);
    f.gridStyle = std::clamp(axis.gridStyle, 0, 4);
    f.grid = axis.gridVisible;
    return f;
}

// A memo's text with its lines split by LF, CR LF or CR.
QStringList memoLines(const QString &text)
{
    QString t = text;
    // CR LF has to go first; otherwise its CR would become a second LF and add an empty line.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

// Gives 1 to 360, with 360 in place of 0: -30 becomes 330, 0 becomes 360 and 725 becomes 5.
int wrapAngle(int angle)
{
    const int r = angle % 360;
    return r <= 0 ? r + 360 : r;
}

} // namespace

// ---- Specific options -------------------------------------------------------------------------

GraphPage CopyOfPage(const GraphPage &page)
{
    // Fields are copied one by one, so a field added to GraphPage must be added here too or the
    // copy keeps its default. The matrices go through CloneMatrix, and only when present, because
    // the pointers are dereferenced.
    GraphPage c;
    c.GType = page.GType;
    c.GNbX = page.GNbX;
    c.GnbY = page.GnbY;
    c.DataNbX = page.DataNbX;
    c.DataNbY = page.DataNbY;
    c.Grid = page.Grid;
    c.GridXType = page.GridXType;
    c.GridYType = page.GridYType;
    c.GraphType = page.GraphType;
    c.GXmin = page.GXmin;
    c.GXMax = page.GXMax;
    c.GXGap = page.GXGap;
    c.GYmin = page.GYmin;
    c.GYmax = page.GYmax;
    c.GYgap = page.GYgap;
    c.Option1 = page.Option1;
    c.Option2 = page.Option2;
    c.ToolPos = page.ToolPos;
    c.Angle3D = page.Angle3D;
    c.GrOptions = page.GrOptions;
    c.Vide1 = page.Vide1;
    c.Vide2 = page.Vide2;
    c.Option3 = page.Option3;
    c.Option4 = page.Option4;
    c.NbDecimals = page.NbDecimals;
    c.Depth3D = page.Depth3D;
    c.Vide3 = page.Vide3;
    c.GridY2Type = page.GridY2Type;
    c.LegendTopPos = page.LegendTopPos;
    c.ShowDataPoint = page.ShowDataPoint;
    c.Shadow = page.Shadow;
    c.MarksNbDec = page.MarksNbDec;
    c.BarGap = page.BarGap;
    c.OptionSingle = page.OptionSingle;
    c.StatNbX = page.StatNbX;
    c.StatNbY = page.StatNbY;
    c.DataType = page.DataType;
    c.GLabels = page.GLabels;
    if (page.Gdata)
        CloneMatrix(*page.Gdata, c.Gdata);
    if (page.GStat)
        CloneMatrix(*page.GStat, c.GStat);
    return c;
}

// Controls not mentioned for a kind keep the defaults of SpecificControls. The indexes in check
// are a contract with ApplySpecific, and the same text can sit at different ones: 722 is check 0
// for kinds 3 and 22 but check 1 for kinds 8 and 21.
SpecificControls FillSpecific(const GraphPage &page)
{
    SpecificControls c;
    const int kind = page.GraphType;
    switch (kind) {
    case 1:
        c.label1 = label(721);
        showSpin(c, 0, 3, page.Option1);
        break;
    case 2:
        c.check[1] = check(719, page.Option2 == 1);
        c.label1 = label(720);
        showSpin(c, 1, kMaxBars, page.GnbY);
        break;
    case 3:
    case 22:
        c.check[0] = check(722, kind == 22);
        break;
    case 7:
        c.label1 = label(723);
        c.combo1.shown = true;
        c.combo1.items = {GetIntlString(724), GetIntlString(725), GetIntlString(726), GetIntlString(727),
                          QStringLiteral("Line chart")};
        c.combo1.index = std::clamp(int(page.Option1), 0, 4);
        c.label2 = label(728);
        c.combo2.shown = true;
        c.combo2.items = {QStringLiteral("2D"), QStringLiteral("3D")};
        // Both places must be read, because ApplySpecific stores type 1 with Option2 at 0 and only
        // the 3-D bit set.
        c.combo2.index = page.Option2 == 1 || page.optionBit(k3DBit) ? 1 : 0;
        break;
    case 8:
    case 21:
        c.label1 = label(720);
        showSpin(c, 1, kMaxBars, page.GnbY);
        c.check[1] = check(722, kind == 21);
        c.check[2] = check(719, page.Option2 == 1);
        break;
    case 9:
    case 10:
        c.check[0] = check(736, kind == 9);
        // Inverted: the box is ticked when Option1 is 0, and ApplySpecific negates it again.
        c.check[1] = check(737, page.Option1 == 0);
        c.check[2] = check(738, page.Option2 == 1);
        break;
    case 12:
        c.check[0] = check(718, page.Option1 == 1);
        c.check[1] = check(1018, page.Option2 == 0);
        break;
    case 18:
        // Option1 holds two flags, 1 for the first box and 2 for the second; 3 ticks both.
        c.check[0] = check(729, page.Option1 & 1);
        c.check[1] = check(1020, page.Option1 > 1);
        if (page.DataNbX == 2)
            c.check[2] = check(730, page.Option2 != 0);
        break;
    case 19:
        c.label1 = label(731);
        c.combo1.shown = true;
        c.combo1.items = {GetIntlString(732), GetIntlString(712), GetIntlString(733), GetIntlString(734)};
        c.combo1.index = std::clamp(int(page.Option2), 0, 3);
        c.check[1] = check(735, page.Option3 == 1);
        // The same two flags as for kind 18, but in checks 2 and 3, since check 1 belongs to
        // Option3 here.
        c.check[2] = check(729, page.Option1 & 1);
        c.check[3] = check(1020, page.Option1 > 1);
        break;
    case 20:
        c.check[0] = {true, QStringLiteral("Seasonally adjust"), page.Option2 == 1};
        break;
    default:
        break;
    }
    return c;
}

void ApplySpecific(GraphPage &page, const SpecificControls &c)
{
    const auto on = [&c](int i) { return c.check[std::size_t(i)].checked; };
    switch (page.GraphType) {
    case 1:
        page.Option1 = std::uint8_t(std::clamp(c.spinValue, 0, 3));
        break;
    case 2:
        page.Option2 = byteOf(on(1));
        storeBars(page, c.spinValue);
        break;
    case 3:
    case 22:
        page.GraphType = on(0) ? 22 : 3;
        break;
    case 7: {
        const int type = std::clamp(c.combo1.index, 0, 4);
        const bool threeD = c.combo2.index == 1;
        // Type 1 is 3-D whatever the second combo says. Type 1 with "2D" stores Option2 0 and sets
        // the bit; type 0 with "3D" stores Option2 1 and sets the bit; type 0 with "2D" clears
        // both.
        const bool overlap = type == 1;
        page.Option1 = std::uint8_t(type);
        page.Option2 = byteOf(threeD && !overlap);
        page.setOptionBit(k3DBit, threeD || overlap);
        break;
    }
    case 8:
    case 21: {
        const bool horizontal = on(1);
        // The count axis of the other orientation is computed again.
        if (horizontal != (page.Option1 != 0))
            page.GYmax = 0;
        // Stored after the comparison above, which needs the old orientation.
        page.Option1 = byteOf(horizontal);
        page.GraphType = horizontal ? 21 : 8;
        page.Option2 = byteOf(on(2));
        storeBars(page, c.spinValue);
        break;
    }
    case 9:
    case 10:
        page.Option1 = byteOf(!on(1));
        page.Option2 = byteOf(on(2));
        // The first box switches between kinds 9 and 10. Kind 9 fixes GType at 2, while kind 10
        // changes it only when the third box is ticked.
        if (on(0)) {
            page.GraphType = 9;
            page.GType = 2;
        } else {
            page.GraphType = 10;
            if (on(2))
                page.GType = 1;
        }
        break;
    case 12:
        page.Option1 = byteOf(on(0));
        page.Option2 = on(1) ? 0 : 1;
        break;
    case 18:
        page.Option1 = std::uint8_t((on(1) ? 2 : 0) + (on(0) ? 1 : 0));
        // FillSpecific shows the third box under the same condition; without the test, a hidden
        // box would overwrite Option2.
        if (page.DataNbX == 2)
            page.Option2 = byteOf(on(2));
        break;
    case 19:
        page.Option2 = std::uint8_t(std::clamp(c.combo1.index, 0, 3));
        page.Option3 = byteOf(on(1));
        page.Option1 = std::uint8_t((on(2) ? 1 : 0) + (on(3) ? 2 : 0));
        break;
    case 20:
        page.Option2 = byteOf(on(0));
        break;
    default:
        break;
    }
}

// ---- Legend and data labels ---------------------------------------------------------------------

LegendPages LegendPagesOf(int graphType)
{
    LegendPages p;
    p.legend = kindIn(graphType, {1, 3, 4, 7, 15, 22});
    p.dataLabels = graphType != 1;
    p.xValue = kindIn(graphType, {6, 12, 13, 14, 15, 18, 19, 20});
    return p;
}

QStringList LabelTypeItems(bool withXValue)
{
    // An item's position is the value kept in ShowDataPoint, so the order must not change. "X
    // value" comes last, as 8, so that leaving it out shifts none of the others.
    QStringList items = {QStringLiteral("None"),           QStringLiteral("Value"),
                         QStringLiteral("Percent"),        QStringLiteral("Label"),
                         QStringLiteral("Label & Percent"), QStringLiteral("Legend"),
                         QStringLiteral("Percent total"),  QStringLiteral("Label & Percent total")};
    if (withXValue)
        items << QStringLiteral("X value");
    return items;
}

LegendChoice FillLegend(const GraphPage &page)
{
    LegendChoice c;
    c.show = page.optionBit(kLegendBit);
    c.location = std::clamp(page.ToolPos, 0, 3);
    c.topPos = std::clamp(int(page.LegendTopPos), 0, 100);
    c.inverted = page.optionBit(kLegendInvertedBit);
    // Eight items, or nine with "X value". A stored 8 on a kind without that item therefore counts
    // as not in the list.
    const int items = int(LabelTypeItems(LegendPagesOf(page.GraphType).xValue).size());
    // A style the list does not hold (the default style 255) shows no item.
    c.labelType = page.ShowDataPoint < items ? page.ShowDataPoint : -1;
    c.nbDec = std::clamp(int(page.MarksNbDec), 0, 9);
    return c;
}

// The height is reset only when the legend changes between a side and the top or bottom: left to
// bottom gives 0, bottom to right gives 20, and left to right keeps the height.
int TopPosAfterLocation(int from, int to, int topPos)
{
    const bool fromSide = from == kLegendLeft || from == kLegendRight;
    const bool toSide = to == kLegendLeft || to == kLegendRight;
    if (fromSide && !toSide)
        return 0;
    if (!fromSide && toSide)
        return 20;
    return topPos;
}

QString LabelValueFormat(int decimals)
{
    return DecimalFormatMask(decimals);
}

QString LabelPercentFormat(int decimals)
{
    return DecimalFormatMask(decimals) + QLatin1Char('%');
}

void ApplyLegend(GraphPage &page, const LegendChoice &c)
{
    page.setOptionBit(kLegendBit, c.show);
    page.setOptionBit(kLegendInvertedBit, c.inverted);
    page.ToolPos = std::clamp(c.location, 0, 3);
    page.LegendTopPos = std::uint8_t(std::clamp(c.topPos, 0, 100));
    // A labelType of -1 means nothing was chosen, so a style missing from the list, such as 255,
    // survives opening and accepting the dialog.
    if (c.labelType >= 0)
        page.ShowDataPoint = std::uint8_t(std::clamp(c.labelType, 0, 8));
    page.MarksNbDec = std::uint8_t(std::clamp(c.nbDec, 0, 9));
}

void ToggleDataLabels(GraphPage &page)
{
    // The style in use is not remembered: 2 goes to 0, and the next toggle gives 255.
    page.ShowDataPoint = page.ShowDataPoint != 0 ? 0 : 255;
}

// ---- Axes -----------------------------------------------------------------------------------------

AxisPages AxisPagesOf(int graphType)
{
    // Kinds in neither branch keep the defaults of AxisPages.
    AxisPages p;
    if (graphType == 22) {
        p.bottom = true;
        p.left = false;
        p.bottomCurrent = true;
    } else if (kindIn(graphType, {2, 5, 6, 8, 12, 13, 18, 20, 21})) {
        p.bottom = true;
        p.left = true;
        p.bottomCurrent = true;
    }
    return p;
}

QStringList GridStyleItems()
{
    // The index of an item is the gridStyle value, which the axis functions clamp to 0..4.
    return {QStringLiteral("Solid line"), QStringLiteral("Dashed line"), QStringLiteral("Dotted line"),
            QStringLiteral("Dash dot"), QStringLiteral("Dash dash dot")};
}

QString AxisNumberText(double value)
{
    // Seven significant digits hide rounding noise: 0.1 + 0.2 shows as 0.3. ApplyAxis reads this
    // text back, so accepting the dialog drops any further digits; 12345678 becomes 1.234568e+07.
    return QString::number(value, 'g', 7);
}

AxisDialogFields FillAxis(const GraphPage &page, const ChartViewState &shown)
{
    AxisDialogFields f;
    // The count axis of two histograms ends 0.01 above the last count.
    f.x = axisFieldsOf(shown.bottom, page.GraphType == 21 ? 0.01 : 0.0);
    f.y = axisFieldsOf(shown.left, page.GraphType == 8 ? 0.01 : 0.0);
    f.logEnabled = kindIn(page.GraphType, {18, 19, 20});
    f.logY = page.optionBit(kLogLeftBit);
    return f;
}

// `shown` is a private copy to edit. ViewStateToPage stores all it holds, titles, legend and 3-D
// view included, so the caller must pass the page's current view or those settings are overwritten
// too.
void ApplyAxis(GraphPage &page, ChartViewState shown, const AxisDialogFields &f)
{
    const int kind = page.GraphType;
    applyAxisFields(shown.bottom, f.x, kind == 21 ? 0.01 : 0.0);
    applyAxisFields(shown.left, f.y, kind == 8 ? 0.01 : 0.0);
    ViewStateToPage(page, shown);
    // The log choice is enabled in FillAxis for these kinds only; for others the bit stays as it
    // was.
    if (kindIn(kind, {18, 19, 20}))
        page.setOptionBit(kLogLeftBit, f.logY);
}

// ---- Titles ---------------------------------------------------------------------------------------

TitleTexts FillTitles(const GraphPage &page)
{
    TitleTexts t;
    // Whatever line ends a title was stored with, the editor gets plain LF.
    t.top = memoLines(page.label(kChartTitleLabel)).join(QLatin1Char('\n'));
    t.left = memoLines(page.label(kLeftTitleLabel)).join(QLatin1Char('\n'));
    t.right = memoLines(page.label(kRightTitleLabel)).join(QLatin1Char('\n'));
    t.bottom = memoLines(page.label(kBottomTitleLabel)).join(QLatin1Char('\n'));
    return t;
}

void ApplyTitles(GraphPage &page, const TitleTexts &t)
{
    while (page.GLabels.size() < 4)
        page.GLabels.push_back(QString());
    // The chart title is stored with CR LF between lines and the axis titles with CR alone: "A"
    // over "B" becomes "A\r\nB" here and "A\rB" there. FillTitles reads both forms.
    page.GLabels[kChartTitleLabel] = memoLines(t.top).join(QLatin1String("\r\n"));
    const auto axisTitle = [](const QString &text) { return memoLines(text).join(QLatin1Char('\r')); };
    // The left title of 100 % bars is the program's own text.
    if (!(page.GraphType == 7 && page.Option1 == 3))
        page.GLabels[kLeftTitleLabel] = axisTitle(t.left);
    page.GLabels[kRightTitleLabel] = axisTitle(t.right);
    page.GLabels[kBottomTitleLabel] = axisTitle(t.bottom);
}

// ---- Page order -------------------------------------------------------------------------------------

int MoveChartUp(ChartBook &book, int row)
{
    // Rows count from 0, so row 0 has nowhere to go. The returned row is where the page now
    // stands, or the old row if nothing moved.
    if (row < 1 || row >= book.NbGPages())
        return row;
    book.MovePage(row, row - 1);
    return row - 1;
}

int MoveChartDown(ChartBook &book, int row)
{
    if (row < 0 || row >= book.NbGPages() - 1)
        return row;
    book.MovePage(row, row + 1);
    return row + 1;
}

// ---- 3-D view -----------------------------------------------------------------------------------------

ThreeDStates ThreeDStatesOf(bool is3D, bool orthogonal)
{
    ThreeDStates s;
    s.orthogonal = s.shadow = s.depth = is3D;
    // The angles need a view that is both 3-D and not orthogonal; the depth and shadow need just
    // 3-D.
    s.angles = s.picture = is3D && !orthogonal;
    return s;
}

ThreeDChoice FillThreeD(const GraphPage &page)
{
    ThreeDChoice c;
    c.is3D = page.optionBit(k3DBit);
    c.orthogonal = !page.optionBit(kObliqueViewBit);
    c.shadow = page.Shadow == 1;
    c.depth = std::clamp(int(page.Depth3D), 1, 100);
    // A negative packed value is read as 0, and wrapAngle then shows both angles as 360. Normally
    // 330345 splits into rotation 345 and elevation 330.
    const int angle = std::max(page.Angle3D, 0);
    c.rotation = wrapAngle(angle % 1000);
    c.elevation = wrapAngle(angle / 1000);
    return c;
}

void ApplyThreeD(GraphPage &page, const ThreeDChoice &c)
{
    page.setOptionBit(k3DBit, c.is3D);
    page.setOptionBit(kObliqueViewBit, !c.orthogonal);
    page.Shadow = c.shadow ? 1 : 0;
    page.Depth3D = std::uint8_t(std::clamp(c.depth, 1, 100));
    // The dialog's 360 is stored as 0: elevation 330 with rotation 360 gives 330000, which
    // FillThreeD shows as 360 again.
    page.Angle3D = (wrapAngle(c.elevation) % 360) * 1000 + wrapAngle(c.rotation) % 360;
}

// Dragging over the full extent turns by 100 degrees. From 350, a delta of 50 in an extent of 200
// adds 25, and 375 wraps to 15.
int DraggedAngle(int start, double delta, double extent)
{
    if (extent <= 0)
        return wrapAngle(start);
    // The remainder keeps the sign of the sum; the edit wants 1..360.
    const int sum = start + int(std::lround(100.0 * delta / extent));
    return wrapAngle(sum);
}

void Toggle3D(GraphPage &page)
{
    // The bit is flipped first because AdjustDoubleBarLegend decides by the new state.
    page.setOptionBit(k3DBit, !page.optionBit(k3DBit));
    AdjustDoubleBarLegend(page);
}

void AdjustDoubleBarLegend(GraphPage &page)
{
    if (page.GType != 7)
        return;
    // A flat series drawn in 3-D is told apart by its depth, which this
    // view does not draw: there the legend keeps its state.
    if (!(page.Option1 == 0 && page.optionBit(k3DBit)))
        page.setOptionBit(kLegendBit, true);
}

// ---- Colours ------------------------------------------------------------------------------------------

Hsl RGBToHSL(const QColor &colour)
{
    const double r = colour.red() / 255.0, g = colour.green() / 255.0, b = colour.blue() / 255.0;
    const double M = std::max({r, g, b}), m = std::min({r, g, b});
    Hsl h;
    h.lightness = (M + m) / 2;
    // A grey has no hue, and d would be 0 in the divisions below, so hue and saturation keep their
    // defaults.
    if (M == m)
        return h;
    const double d = M - m;
    h.saturation = h.lightness < 0.5 ? d / (M + m) : d / (2 - M - m);
    // Hue is counted in sixths of the circle from the strongest channel: red starts at 0, green at
    // 2 and blue at 4. Pure blue gives 4, or 0.667 after the division by 6.
    if (M == r)
        h.hue = (g - b) / d;
    else if (M == g)
        h.hue = (b - r) / d + 2;
    else
        h.hue = (r - g) / d + 4;
    h.hue /= 6;
    // Reds leaning to blue come out negative: (255, 0, 128) gives about -0.084, which becomes
    // 0.916.
    if (h.hue < 0)
        h.hue += 1;
    return h;
}

QColor HSLToRGB(double hue, double saturation, double lightness)
{
    // std::nearbyint rounds halves to even in the default rounding mode.
    const auto byte = [](double v) { return std::clamp(int(std::nearbyint(v * 255)), 0, 255); };
    // Without saturation the three channels are equal, so the hue is not used.
    if (saturation == 0) {
        const int grey = byte(lightness);
        return QColor(grey, grey, grey);
    }
    // m2 is the strongest channel and m1 the weakest. Hue 0, saturation 1 and lightness 0.5 give
    // m2 = 1 and m1 = 0, which ends as (255, 0, 0).
    const double m2 = lightness <= 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
    const double m1 = 2 * lightness - m2;
    const auto component = [m1, m2](double h) {
        // The channels are read a third of a circle apart, so a hue in 0..1 can leave that range
        // by at most a third and one step brings it back.
        if (h < 0)
            h += 1;
        else if (h > 1)
            h -= 1;
        if (6 * h < 1)
            return m1 + (m2 - m1) * 6 * h;
        if (2 * h < 1)
            return m2;
        if (3 * h < 2)
            return m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
        return m1;
    };
    return QColor(byte(component(hue + 1.0 / 3)), byte(component(hue)), byte(component(hue - 1.0 / 3)));
}
