#pragma once
// Time-series analysis (TIME-SERIES): one numeric variable taken as a
// series in case order. The series may first be reduced to statistics of
// fixed or moving samples, then logged, demeaned, differenced and
// seasonally differenced (in that order); it is then charted (with
// smoothing and control limits), described, and its autocorrelations and
// partial autocorrelations printed as correlograms.
//
// RunTimeSeries computes one page from its inputs (the option set of the
// time-series dialog read by control name, the variable and the series as
// the pair reader left it for the pair (X, X)) and returns the result with
// the chart page; PrintTimeSeries writes the page. The series is
// transformed in place in the input matrix.
//
// The helpers below are shared with the single-case design, whose chart
// carries the same control limits.
#include "chartbook/graph_page.h"
#include "core/vmatrix.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

class OptionSet;

// The statistics on which control limits rest: count, mean and variance
// (the sum of squared deviations divided by n - 1, 0 without spread) of a
// range of rows.
struct ControlLimitStats
{
    double n = 0;
    double mean = 0;      // SystemMissingValue for an empty range
    double variance = 0;
};

// Rows first..last of column col of rows 1..count of m: last is lowered to
// count, a first of 0 counts as 1 and a last of 0 means count. A range that
// holds no row gives the mean SystemMissingValue.
ControlLimitStats ColumnStatsRange(const vmatrix &m, std::int64_t count, int col, std::int64_t first,
                                   std::int64_t last);

// The control-limit width in percent as the engines use it: 100 or more
// counts as 99.999 (the t quantile of probability 1 does not exist), as
// the dialog corrects it when the edit is left.
double ControlLimitWidth(double width);
// The smoothing weight of exponential smoothing: above 1 counts as 1, where
// the smoothed series would oscillate or grow without bound.
double SmoothingAlpha(double alpha);
// Option1 of a chart with control limits: bit 0 for the control bars, bit
// 1 for the sigma zones as well.
std::uint8_t ControlBarOptions(bool controlBars, bool zones);
// The half-width of the control limits: the standard deviation times the
// two-sided t quantile of the width (99999 degrees of freedom).
double ControlLimitHalfWidth(double sd, double width);

// The five-line descriptive block of rows first..last of column col of m
// (PrintDescriptiveStatistics), with max(decimals, 3) decimals. Leaves the
// rows sorted by that column, as the block does.
QStringList DescriptiveBlockLines(vmatrix &m, std::int64_t count, std::int64_t first, std::int64_t last, int col,
                                  std::uint8_t decimals);

// The autocorrelation of lag Count - Overlap: the cross products of
// columns 1 and 2 over rows 1..overlap, divided by the squared deviations
// of column 1 over rows 1..count; 0 when that sum is 0.
double Autocorrelation(const vmatrix &m, std::int64_t count, std::int64_t overlap, double mean);

inline constexpr int kMaxLags = 30;

struct TimeSeriesInput
{
    const OptionSet *options = nullptr;  // the time-series option set (opTimeSeries)
    QString name;                        // the variable's name
    QString caption;                     // its description, or its name
    // Columns 1 and 2 hold the series in case order (column 2 is work
    // space); rows 1..caseCount. Transformed in place.
    vmatrix *cases = nullptr;
    std::int64_t caseCount = 0;
    std::uint8_t decimals = 2;           // of the variable, for the descriptive block
};

struct TimeSeriesResult
{
    // The transformation lines, with the notices of the steps left out
    // (too many differences, too long a seasonal lag), in the order made.
    QStringList transformLines;
    // 179: the series could not be logged; 19: no value was left. The page
    // then ends with that text (after the transformation lines): no chart,
    // statistics, correlogram or case-count line.
    int notice = 0;
    // The length of the transformed series (its rows stay in the input
    // matrix); 0 for an empty series.
    std::int64_t seriesLength = 0;
    QStringList descriptiveLines;        // empty when not asked for
    bool acf = false;                    // print the correlograms
    bool pacf = false;
    int nbLags = 0;
    std::array<double, kMaxLags + 1> acfValues{};   // by lag; [0] = 1
    std::array<double, kMaxLags + 1> pacfValues{};
    std::vector<GraphPage> charts;       // to be added to the chart book
};

// std::logic_error without options or cases.
TimeSeriesResult RunTimeSeries(const TimeSeriesInput &input);
// The page after its heading: transformation lines, then the notice, or the
// descriptive block, the correlograms and the case-count line
// (`missingCases` as the reader counted them).
void PrintTimeSeries(const TimeSeriesResult &result, std::int64_t missingCases, QStringList &lines);
// One correlogram (kind 1 autocorrelations, 2 partial autocorrelations).
void PrintCorrelogram(const TimeSeriesResult &result, int kind, QStringList &lines);
// The 40 positions of a correlogram bar: "*" from position 20 to 20 +
// round(20 r), "." at 20 -+ round(39.2 SE); markers beyond 1..40 are not
// drawn (the run of "*" is cut there).
QString CorrelogramBar(double r, double se);
