#pragma once
// The scatterplots of a fitted regression: the chart page (columns 1 and 2
// of the cases with the fitted line or curve) and the same picture drawn
// with characters inside a text page, with the axis helpers the picture
// uses.
//
// A residual plot is asked for with the vertical title "STANDARDIZED
// RESIDUALS" (text 291): its vertical axis is symmetric around 0, at least
// -3..3, and no fitted curve is drawn (the zero line in the text picture).
#include "chartbook/graph_page.h"
#include "core/vmatrix.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// The fit drawn through the points: the intercept, the coefficients of the
// terms in the equation (first term first), how many there are, and the
// curve type (the item of the regression dialog's TypeRegression: 0
// linear, 1..4 polynomials of degree 2..5, 5 inverse, 6 logarithmic, 7
// exponential).
struct ScatterFit
{
    double intercept = 0;
    std::array<double, 5> coefficients{};
    int termCount = 0;
    int curveType = 0;
    QString equationText;  // the chart title; "Scatterplot" when empty
    QString rText;         // R as printed, for the title
};

// The fitted value at x (0 for a residual plot is the caller's business).
double FittedCurveValue(const ScatterFit &fit, double x);

// The chart page of rows 1..count of `cases` (column 1 horizontal, column 2
// vertical).
GraphPage MakeScatterplotPage(const vmatrix &cases, std::int64_t count, const QString &leftTitle,
                              const QString &bottomTitle, const ScatterFit &fit);
// The same from the shared state (CaseData, CaseCount, Intercept,
// ResultValues, the terms of the last fit, its equation and R texts, the
// regression dialog's curve type), added to the chart book. Flag changes
// nothing.
void AddScatterplotPage(const QString &LeftTitle, const QString &BottomTitle, bool Flag);

// ---- Axis helpers ----------------------------------------------------------------
// 1 for 0; for |x| > 1 the smallest k with |x| / 10^k <= 1; for
// 0 < |x| <= 1 the largest k (0 or below) with |x| 10^-k >= 1.
int DecimalMagnitude(double x);
// The decimals of axis labels from min in steps of step: trailing zero
// decimals dropped from 3 (more for steps below 0.001); 0 for huge values.
std::uint8_t AxisDecimals(double Min, double Step);
// A round step such that `steps` steps from AxisMin cover lo..hi; AxisMin
// is chosen as well when it enters as SystemMissingValue. An empty range
// is widened by 1 on each side first.
double NiceAxisStep(int steps, double &AxisMin, double lo, double hi);

// ---- The text picture --------------------------------------------------------------
// The lines of the picture of rows 1..count (column 1 horizontal, column 2
// vertical): the horizontal title, 23 rows of 63 characters with the
// vertical title down the left side and the values of the tick rows, and
// the horizontal labels. The vertical range becomes a residual range when
// HorizontalTitle is "PREDICTED"; `zeroLine` draws y = 0 instead of the fit.
QStringList TextScatterplotLines(const vmatrix &cases, std::int64_t count, const QString &VerticalTitle,
                                 const QString &HorizontalTitle, const ScatterFit &fit, bool zeroLine);
// The picture of CaseData and the last fit appended to PageLines.
void PrintTextScatterplot(const QString &VerticalTitle, const QString &HorizontalTitle);
