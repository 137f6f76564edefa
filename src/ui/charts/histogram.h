#pragma once
// Histogram pages carry the raw values; they are classified each time the
// page is drawn, with the class range and width the page holds, so a change
// of the number of bars or of the axis range gives a new histogram at once.
//
// The class bounds are held as 32-bit floats and the class of a value is
// computed from them: v is in class k = floor((v - low) / width) + 1 when
// 1 <= k <= count, so the classes cover [low, high), each with its lower
// bound. Values outside, NaN, gaps and the system-missing value are not
// counted.
#include <QPointF>
#include <QVector>

#include <cstdint>
#include <vector>

struct GraphPage;

// More classes than this cannot be drawn.
inline constexpr std::int64_t kMaxHistogramClasses = 1000000;

struct HistogramClasses
{
    float low = 0;
    float high = 0;
    float width = 0;
    std::int64_t count = 0;
    // False when the width is not above 0, the range is empty or not
    // finite, or the classes would be too many: nothing is drawn or stored.
    bool valid = false;

    // The class of v (1..count), 0 when it is not counted.
    std::int64_t classOf(double v) const;
    double middle(std::int64_t k) const;
};

// Classes from the range low..high and the width: as many as needed to
// reach high; high becomes the upper bound of the last class.
HistogramClasses SetupClasses(double low, double high, double width);

// Counts of column 1 of the page's rows first..last (clamped to the matrix),
// one per class.
std::vector<std::int64_t> CountClasses(const HistogramClasses &classes, const GraphPage &page, std::int64_t first,
                                       std::int64_t last);

std::int64_t LargestCount(const std::vector<std::int64_t> &counts);

// The count axis of a single histogram: the largest count times 1.05,
// widened to 10 round steps from 0.
struct CountAxis
{
    double max = 0;
    double step = 0;
};
CountAxis SingleHistogramCountAxis(std::int64_t largestCount);
// The count axis maximum of a two-group histogram: round(1.1 x largest) + 1.
double DualHistogramCountMax(std::int64_t largestCount);

// The groups of a two-group page: group 1 is rows 1..G1, group 2 the G2
// rows after it (G from the whole part of GStat[g, 3], negative counting as
// 0), both clamped to the data.
struct HistogramGroups
{
    std::int64_t first1 = 1, last1 = 0;
    std::int64_t first2 = 1, last2 = 0;
};
HistogramGroups GroupsOf(const GraphPage &page);

// Normal-curve statistics of a group.
struct NormalCurveStats
{
    double n = 0;
    double mean = 0;
    double variance = 0;
    bool valid = false;
};
// Kind 2: GStat row 1 holds mean, variance, n.
NormalCurveStats SingleCurveStats(const GraphPage &page);
// Kinds 8 and 21, group 1 or 2 (rows: mean, variance, n). The independent
// design (Option3 1) reads row g for group g; the paired layout reads row 2
// for group 1 and row 1 for group 2.
NormalCurveStats GroupCurveStats(const GraphPage &page, int group);

// The expected number of cases between low and high under the normal curve.
double NormalExpectedCount(const NormalCurveStats &stats, double low, double high);

// The normal curve over a class axis from axisMin to axisMax: 101 points
// from axisMin - width to axisMax + width; each the expected count of one
// class width at that place.
QVector<QPointF> NormalCurvePoints(const NormalCurveStats &stats, double axisMin, double axisMax, double classWidth);
