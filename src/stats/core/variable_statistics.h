#pragma once
// The statistics of one variable that the data editor's statistics window
// shows: the summary values as printed texts, a histogram of 15 bars, the
// points of a normal P-P plot and the parts of a box plot, for the
// original values or one of eleven trial transformations of them.
//
// GUI-free: the window reads the values, hands them over and draws what
// comes back.
#include <QString>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// The transformations, in the order of the window's list.
enum class StatTransform {
    Original,
    SquareRoot,
    CubicRoot,
    Logarithm,
    Inversed,
    Square,
    Cube,
    Exponential,
    ReflectSquareRoot,
    ReflectLogarithm,
    ReflectInverse,
};
inline constexpr int kStatTransformCount = 11;
// "Original data", "Square root", ... "Reflect & Inverse".
QString StatTransformName(int item);

// The shift that keeps every transformed argument at 1 or more: with lo and
// hi the smallest and largest original value, c = |lo| + 1 when lo <= 1,
// else 0, and H = hi + 1.
struct StatShift
{
    double c = 0;
    double H = 0;
};
StatShift TransformShift(double lo, double hi);
// The transformed value of x: sqrt(x + c), |x + c|^(1/3), ln(x + c),
// 1/(x + c), (x + c)^2, |x + c|^3, e^(x + c), sqrt(c + H - x),
// ln(c + H - x), 1/(c + H - x).
double TransformValue(int item, double x, StatShift shift);

struct StatBoxPlot
{
    bool drawn = false;  // false when the variance is 0 or less
    double q1 = 0, median = 0, q3 = 0;
    double lowWhisker = 0, highWhisker = 0;  // the values nearest the fences, inside them
    struct Mark
    {
        double value = 0;
        bool extreme = false;  // more than 3 box lengths beyond its quartile, or Q3 = Q1
    };
    std::vector<Mark> outside;  // the values beyond the fences
};

// What the window shows for the values in force.
struct StatView
{
    std::int64_t caseCount = 0;
    // Printed with FormatNumberColumn(9, 3); valid and missing with (9, 0).
    QString mean, median, mode, minimum, maximum, variance, stdErr, stdDev, sum, range, kurtosis, seKurtosis,
        skewness, seSkewness, valid, missing;
    double meanValue = 0, sdValue = 0, varianceValue = 0;
    // The drawn range (widened by a 12.9th of the values' range on each
    // side) and the bar width.
    double lo = 0, hi = 0, barWidth = 0;
    std::array<int, 15> bars{};
    // (i / n, NormalCdf(v)) of every k-th case, k = n div 300 + 1, and of the
    // last; none when the variance is 0.
    std::vector<std::pair<double, double>> ppPoints;
    StatBoxPlot box;
};

// The screen position of a value on a picture `width` pixels wide drawn
// over the range lo..hi: trunc(width (v - lo)/(hi - lo)).
int StatScreenX(double value, double lo, double hi, int width);

class VariableStatistics
{
public:
    // The original values (one per case row, weights already applied) and
    // the number of cases that were missing. Shows the original values.
    void setValues(std::vector<double> values, std::int64_t missingCount);

    // Shows the values under transformation `item`. False, with the view
    // unchanged and the transformation in force kept, when it cannot be
    // applied: "Exponential" with H + c above 600, or any result that is
    // not a finite number.
    bool applyTransform(int item);
    int currentTransform() const { return m_current; }
    const StatView &view() const { return m_view; }
    const std::vector<double> &shownValues() const { return m_shown; }

private:
    void compute();

    std::vector<double> m_original;
    std::vector<double> m_shown;  // sorted ascending
    std::int64_t m_missing = 0;
    double m_lo = 0, m_hi = 0;    // of the original values
    int m_current = 0;
    StatView m_view;
};
