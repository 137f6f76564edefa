#pragma once
// What a drawn chart shows of the settings a page stores: titles, axes,
// grids, legend and 3-D view. The renderer fills it from the page it draws
// and the chart view updates it when the user zooms or a dialog changes the
// chart; the chart book stores it back into the page (ChartBook::ChartToPage).
// No widgets here.
#include <QString>
#include <QStringList>

struct AxisViewState
{
    double min = 0;
    double max = 0;
    double step = 0;                 // 0: automatic
    QString format = QStringLiteral("0"); // label format: "0", "0.0", ...
    bool log = false;
    bool gridVisible = false;
    int gridStyle = 0;               // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
    QString title;
};

struct ChartViewState
{
    QStringList titleLines;          // the chart title, one item a line
    AxisViewState bottom, left, right;
    bool legendVisible = false;
    bool legendInverted = false;
    int legendTopPos = 0;
    int legendAlignment = 1;         // 0 left, 1 right, 2 top, 3 bottom
    bool view3D = false;
    bool orthogonal = true;
    int rotation = 0;
    int elevation = 0;
    int depthPercent = 0;
};
