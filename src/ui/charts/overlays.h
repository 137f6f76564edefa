#pragma once
// The lines and texts drawn over a page's series: reference diagonals, zero
// lines, error bars, fitted curves, control lines, smoothed lines, phase
// separators and trend lines, and the normal curves, boundary line and group
// names of histograms. Each goes into the view's overlay layer, so it follows
// every redraw, image and print, and into the report.
#include "ui/charts/chart_plottables.h"
#include "chartbook/chart_preferences.h"
#include "ui/charts/chart_report.h"
#include "ui/charts/histogram.h"

struct GraphPage;
class ChartView;
class QCPAxis;

// Adds one item to the view's overlay and its description to the report.
void AddOverlay(ChartView &view, ChartReport &report, int rect, OverlayItem item);
// Fills the report's points of the items that depend on the axes' final
// ranges (sampled curves). Called after the axes are set.
void FinishOverlayReport(ChartView &view, ChartReport &report);

// Kinds 6 and 14: the line from (0, 0) to (1, 1).
void AddDiagonal(ChartView &view, ChartReport &report, QCPAxis *x, QCPAxis *y);
// Kinds 11 and 13: a line at 0 across the chart.
void AddZeroLine(ChartView &view, ChartReport &report, QCPAxis *x, QCPAxis *y);
// Kinds 9 and 10: error bars of half-length GStat[i, 1] over the means, and
// the line linking the means (Option2 1).
void AddErrorBars(ChartView &view, ChartReport &report, const GraphPage &page, QCPAxis *x, QCPAxis *y);
// Kind 12 with Option2 0: the curve of the coefficients in GStat row 1.
void AddFittedCurve(ChartView &view, ChartReport &report, const GraphPage &page, const ChartPreferences &prefs,
                    QCPAxis *x, QCPAxis *y);
// The value of the fitted curve of type `type` at x (NaN where it has none).
double FittedCurveValue(int type, const double *coefficients, int count, double x);
// Kind 18: control lines with their texts (Option1 bit 0) and the smoothed
// line (Option2).
void AddControlLines(ChartView &view, ChartReport &report, const GraphPage &page, const ChartPreferences &prefs,
                     QCPAxis *x, QCPAxis *y);
// Kind 19: phase separators, control lines, trend lines and smoothed line.
void AddPhaseOverlays(ChartView &view, ChartReport &report, const GraphPage &page, const ChartPreferences &prefs,
                      QCPAxis *x, QCPAxis *y);
// Histograms: the normal curve of a group over its class axis.
void AddNormalCurve(ChartView &view, ChartReport &report, int rect, const NormalCurveStats &stats,
                    const HistogramClasses &classes, const ChartPreferences &prefs, QCPAxis *classAxis,
                    QCPAxis *countAxis);
// Kinds 8 and 21: the line at count 0 of group 2.
void AddBoundaryLine(ChartView &view, ChartReport &report, int rect, QCPAxis *classAxis, QCPAxis *countAxis);
// Kind 8: a group's name written upwards right of its half.
void AddGroupName(ChartView &view, ChartReport &report, int rect, const QString &name, double count,
                  QCPAxis *classAxis, QCPAxis *countAxis);

// The trend line of one phase (rows first..last of the values): its two
// ends at the phase's first and last row. Trend 1 mean, 2 median-split
// slope, 3 regression slope. False for a phase of one row.
bool PhaseTrendLine(int trend, const std::vector<double> &values, double firstRow, QPointF &start, QPointF &end);
