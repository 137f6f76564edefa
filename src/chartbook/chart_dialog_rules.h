#pragma once
// What the chart window's dialogs show and store, without widgets: each
// dialog fills its controls from a page (and what the chart shows) and
// stores them back into a page. The dialogs in ui/charts are widgets over
// these functions; a live preview draws a scratch copy of the page, OK copies
// it into the book, Cancel draws the book's page again.
//
// Pages from old or damaged files may hold any byte in their options and
// short label lists: the controls then show the nearest valid item, and
// storing writes what they show.
#include "chartbook/chart_view_state.h"
#include "chartbook/graph_page.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class ChartBook;

// A copy of a page with its own matrices (a dialog's preview draws one).
GraphPage CopyOfPage(const GraphPage &page);

// ---- Specific options of a kind -------------------------------------------------------------

struct SpecificControls
{
    struct Check
    {
        bool shown = false;
        QString caption;
        bool checked = false;
    };
    struct Combo
    {
        bool shown = false;
        QStringList items;
        int index = 0;
    };
    struct Label
    {
        bool shown = false;
        QString caption;
    };
    Label label1, label2;
    std::array<Check, 4> check;  // Checkbox1, CheckBox2, CheckBox3, CheckBox4
    Combo combo1, combo2;
    bool spinShown = false;
    int spinMin = 0, spinMax = 0, spinValue = 0;
};

SpecificControls FillSpecific(const GraphPage &page);
// Stores the controls into the page by its kind; a kind without options
// changes nothing. A number of bars below 1 counts as 1.
void ApplySpecific(GraphPage &page, const SpecificControls &controls);

// ---- Legend and data labels ------------------------------------------------------------------

struct LegendPages
{
    bool legend = true;
    bool dataLabels = true;
    bool xValue = false;  // the label type "X value" is offered
};
LegendPages LegendPagesOf(int graphType);

// The label types of the "Type:" list, "X value" last.
QStringList LabelTypeItems(bool withXValue);

struct LegendChoice
{
    bool show = true;
    int location = kLegendRight;  // 0 left, 1 right, 2 top, 3 bottom
    int topPos = 0;               // 0..100
    bool inverted = false;
    int labelType = 0;            // item of the "Type:" list; -1 none chosen
    int nbDec = 0;                // 0..9
};
LegendChoice FillLegend(const GraphPage &page);
// "From top:" after the location changed from `from` to `to`: 0 when the
// legend moves from a side to the top or bottom, 20 the other way round.
int TopPosAfterLocation(int from, int to, int topPos);
// The label formats of n decimals: "0", "0.00" and "0%", "0.00%".
QString LabelValueFormat(int decimals);
QString LabelPercentFormat(int decimals);
// Stores the legend and the data labels (ShowDataPoint, MarksNbDec,
// ToolPos, LegendTopPos, bits 1 and 7). A label type of -1 keeps the page's.
void ApplyLegend(GraphPage &page, const LegendChoice &choice);

// The data-labels command: labels shown become none, none become the
// default style (255).
void ToggleDataLabels(GraphPage &page);

// ---- Axes -----------------------------------------------------------------------------------

struct AxisPages
{
    bool bottom = false;
    bool left = true;
    bool bottomCurrent = false;  // the page shown first
};
AxisPages AxisPagesOf(int graphType);

QStringList GridStyleItems();

struct AxisFields
{
    QString min, max, gap;
    int decimals = 0;        // 0..6
    int gridStyle = 0;       // 0..4
    bool grid = false;
};
struct AxisDialogFields
{
    AxisFields x, y;         // the chart's bottom and left axes
    bool logEnabled = false;
    bool logY = false;
};
// A number as the axis dialog shows it: 7 significant digits.
QString AxisNumberText(double value);
AxisDialogFields FillAxis(const GraphPage &page, const ChartViewState &shown);
// Stores the fields into the page through what the chart shows: bounds that
// are no number, or a minimum not below the maximum, keep that axis's range;
// an increment that is no number or not above 0 keeps the increment.
void ApplyAxis(GraphPage &page, ChartViewState shown, const AxisDialogFields &fields);

// ---- Titles ---------------------------------------------------------------------------------

struct TitleTexts
{
    QString top, left, right, bottom;  // as the memos show them, lines split by LF
};
TitleTexts FillTitles(const GraphPage &page);
// The chart title's lines are joined with CR LF; an axis title's lines with
// CR (its LFs removed).
void ApplyTitles(GraphPage &page, const TitleTexts &texts);

// ---- Page order -----------------------------------------------------------------------------

// Moves the page at list row `row` (0-based) one place up or down in the
// book and gives its new row; nothing at the ends or without a row (-1).
int MoveChartUp(ChartBook &book, int row);
int MoveChartDown(ChartBook &book, int row);

// ---- 3-D view -------------------------------------------------------------------------------

struct ThreeDStates
{
    bool orthogonal = false, shadow = false, depth = false;  // enabled
    bool angles = false;                                     // enabled
    bool picture = false;                                    // shown
};
ThreeDStates ThreeDStatesOf(bool is3D, bool orthogonal);

struct ThreeDChoice
{
    bool is3D = false;
    bool orthogonal = true;
    bool shadow = false;
    int depth = 1;      // 1..100
    int rotation = 360; // 1..360
    int elevation = 360;
};
ThreeDChoice FillThreeD(const GraphPage &page);
void ApplyThreeD(GraphPage &page, const ThreeDChoice &choice);
// An angle after dragging the picture by `delta` pixels of an `extent`-pixel
// picture: start + 100 * delta / extent, rounded, brought into 1..360.
int DraggedAngle(int start, double delta, double extent);

// The main window's 3-D button: toggles the 3-D view (bit 2) and fixes the
// legend of double-bar pages.
void Toggle3D(GraphPage &page);
// Pareto pages (GType 7): the legend is shown unless a flat series of bars
// is drawn in 3-D.
void AdjustDoubleBarLegend(GraphPage &page);

// ---- Colours --------------------------------------------------------------------------------

struct Hsl
{
    double hue = 0, saturation = 0, lightness = 0;
};
Hsl RGBToHSL(const QColor &colour);
// Components rounded to the nearest integer, halves to even.
QColor HSLToRGB(double hue, double saturation, double lightness);
