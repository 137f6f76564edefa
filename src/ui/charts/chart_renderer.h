#pragma once
// Draws a chart page with QCustomPlot: titles, axes, grid, legend, the
// series of the page's kind (histograms classified at every draw), the
// pseudo-3-D view of kinds 1, 3 and 7, and the overlay lines and texts.
//
// Drawing writes back into the page only: Depth3D above 100 becomes 1, kind
// 20's OptionSingle takes Option4 when it is 0, and a histogram whose count
// axis is still to be computed (GYmax 0) gets GYmax and GYgap (the report
// says so in countAxisComputed; the chart book then clears NewlyCreated).
//
// Bad pages never stop the drawing: missing labels read "", loops are kept
// inside the matrices, what a missing statistic would give is left out,
// ranges and steps that cannot be used leave the axis as it was.
#include "chartbook/chart_preferences.h"
#include "ui/charts/chart_report.h"

#include <QImage>
#include <QSize>

struct GraphPage;
class ChartView;

// Rebuilds the view's plot from the page and returns what it drew. The view
// keeps the left axis for the next page that has none of its own.
ChartReport DrawPage(ChartView &view, GraphPage &page, const ChartPreferences &prefs);

// Draws the page into an image of the given size, without a screen.
QImage RenderPageImage(GraphPage &page, const ChartPreferences &prefs, const QSize &size,
                       ChartReport *report = nullptr);
