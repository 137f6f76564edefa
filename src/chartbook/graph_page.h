#pragma once
// One chart page: the kind of chart, its axis and display settings, its texts
// and the numbers it shows. Engines fill the chart book's staging page and
// add it (chartbook/chart_book.h); the renderer draws a page
// (ui/charts/chart_renderer.h).
//
// The scalar fields keep the widths the chart-book file stores them in
// (Integer = int32, Word = uint16, SmallInt = int16, Byte = uint8,
// Single = float), so that the file code writes them exactly.
//
// GraphType (the chart kind):
//   0, 16, > 22 titles only          12 scatter with fitted curve
//   1  pie                           13 scatter with zero line
//   2  histogram                     14 line with diagonal (ROC)
//   3  bars, one colour each         15 two lines against one X
//   4  Pareto                        17 box-and-whisker
//   5  line with markers             18 time-series line
//   6  points with diagonal          19 single-case design line
//   7  several series of bars/lines  20 four lines of a module's result
//   8  two histograms, one above     21 two histograms back to back
//   9  mean bars with error bars     22 horizontal bars
//   10 mean points with error bars
//   11 bars in one colour with a zero line
#include "core/vmatrix.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// Values of this size or more in a line or point chart's data are gaps.
inline constexpr double kGapMarker = 3.402823466E38;

// GLabels items.
inline constexpr int kLeftTitleLabel = 0;
inline constexpr int kRightTitleLabel = 1;
inline constexpr int kChartTitleLabel = 2;
inline constexpr int kBottomTitleLabel = 3;

// GrOptions bits (bit n has the value 2 to the power n).
inline constexpr int kLegendBit = 1;
inline constexpr int k3DBit = 2;
inline constexpr int kLogBottomBit = 3;
inline constexpr int kLogLeftBit = 4;
inline constexpr int kObliqueViewBit = 5;
inline constexpr int kConvertedBit = 6;
inline constexpr int kLegendInvertedBit = 7;

// ToolPos values.
inline constexpr int kLegendLeft = 0;
inline constexpr int kLegendRight = 1;
inline constexpr int kLegendTop = 2;
inline constexpr int kLegendBottom = 3;

struct GraphPage
{
    std::int32_t GType = 0;      // chart family chosen by the engine
    std::int32_t GNbX = 0;       // series or groups
    std::int32_t GnbY = 0;       // points per series, or bars of a histogram
    std::int32_t DataNbX = 0;    // columns of Gdata
    std::int32_t DataNbY = 0;    // rows of Gdata
    std::int32_t Grid = 0;       // 1 bottom-axis lines, 2 left, 4 right
    std::uint8_t GridXType = 0;  // pen styles: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
    std::uint8_t GridYType = 0;
    std::uint8_t GraphType = 0;
    double GXmin = 0, GXMax = 0, GXGap = 0;  // bottom axis (left axis of kinds 21, 22)
    double GYmin = 0, GYmax = 0, GYgap = 0;  // left axis (bottom axis of kinds 21, 22)
    std::uint8_t Option1 = 0;
    std::uint8_t Option2 = 0;
    std::int32_t ToolPos = 0;    // legend: 0 left, 1 right, 2 top, 3 bottom
    std::int32_t Angle3D = 0;    // elevation * 1000 + rotation, degrees
    std::uint16_t GrOptions = 0; // flag bits above
    std::uint8_t Vide1 = 0;
    std::uint8_t Vide2 = 0;
    std::uint8_t Option3 = 0;
    std::uint8_t Option4 = 0;
    std::int32_t NbDecimals = 0; // label decimals: bottom * 100 + left * 10 + right
    std::uint8_t Depth3D = 0;    // percent
    std::uint8_t Vide3 = 0;
    std::uint8_t GridY2Type = 0;
    std::uint8_t LegendTopPos = 0;
    std::uint8_t ShowDataPoint = 0;
    std::uint8_t Shadow = 0;
    std::uint8_t MarksNbDec = 0;
    std::int32_t BarGap = 0;
    float OptionSingle = 0;
    std::int16_t StatNbX = 0;    // rows of GStat
    std::int16_t StatNbY = 0;    // columns of GStat
    std::uint8_t DataType = 0;

    // 0 left-axis title, 1 right-axis title, 2 chart title (lines joined by
    // CR LF), 3 bottom-axis title, 4... names by kind.
    QStringList GLabels;
    vmatrixptr Gdata;            // DataNbY x DataNbX
    vmatrixptr GStat;            // StatNbX x StatNbY, or none

    bool optionBit(int bit) const;
    void setOptionBit(int bit, bool on);

    // Item i of GLabels, "" when the list is shorter.
    QString label(int i) const;
    // Gdata[row, col]; 0 outside the matrix or without one.
    double data(std::int64_t row, int col) const;
    // GStat[row, col]; 0 outside the matrix or without one.
    double stat(std::int64_t row, int col) const;
    // Rows of Gdata that exist, at most DataNbY (or `wanted` when given).
    std::int64_t dataRows() const;
    std::int64_t rowsAvailable(std::int64_t wanted) const;
    bool hasStat(std::int64_t row, int col) const;
};

// True for a gap of a line or point chart: the gap marker or more, or a
// value that cannot be drawn (NaN, infinite).
bool IsChartGap(double value);

// The decimals that print gap and gap / 2 + minimum exactly: the smallest i
// of 0..5 with both times 10^i within 1E-5 of a whole number, else 5.
int DecimalsNeeded(double minimum, double gap);
// The label decimals of a new page: bottom * 100 + left * 10 + 2.
int NbDecimalsFor(double xMin, double xGap, double yMin, double yGap);
// Digit `axis` of NbDecimals (0 bottom, 1 left, 2 right), 0..9.
int NbDecimalsDigit(int nbDecimals, int axis);

// Axis label format for n decimals: "0", "0.0", "0.00", ...
QString DecimalFormatMask(int decimals);
// Characters after the first "." of a format, 0 without one.
int CountDecimals(const QString &format);

// The title a page has in the page list: GLabels item 2 up to its first CR LF.
QString ListTitleOf(const GraphPage &page);

// What the chart window offers for a kind.
struct ChartKindFeatures
{
    bool axisItems = true;        // the axis dialog
    bool kindOptions = false; // the options dialog of the kind
    bool threeD = true;           // the 3-D view and rotate commands
    bool zoom = true;             // mouse zoom and zoom reset
    bool draws3D = false;         // the 3-D view is drawn at all
};
ChartKindFeatures FeaturesOfKind(int graphType);

// The chart window's caption: "Chart - UNTITLED", or "Chart - " and the
// file name without its folder.
QString ChartWindowCaption(const QString &chartFileName);
// The page counter: "2 of 5".
QString PageInfoText(int currentPage, int pageCount);

// A chart's title in the side database's report pages: its chart-list
// entry, a blank, a tab, then GraphType and GStat[1, 1..7] (0 beyond the
// matrix), each as a number and separated by the character 30.
QString ReportPageInfo(const QString &listEntry, const GraphPage &page);
