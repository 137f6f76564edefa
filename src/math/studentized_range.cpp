// The studentized range distribution: the distribution of the range of r
// standard normal means integrated over the chi density of the standard
// error (Copenhaver and Holland, 1988), by Gauss-Legendre quadrature on
// subintervals, and its quantile by a secant search. The published AS 190
// integration treats every df above 120 as infinite and is off by up to
// .004 in the tails the post hoc tests read, so it is not used.
#include "math/math_library.h"

#include "core/shared_state.h"
#include "math/precise_tails.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

namespace {

// The positive nodes and their weights of an N-point Gauss-Legendre rule
// on [-1, 1], found once by Newton's method on the Legendre polynomial.
template <int N>
struct GaussLegendre
{
    std::array<double, N / 2> node{}, weight{};

    GaussLegendre()
    {
        for (int i = 0; i < N / 2; ++i) {
            double z = std::cos(std::numbers::pi * (i + 0.75) / (N + 0.5));
            double derivative = 1;
            for (int step = 0; step < 100; ++step) {
                double p1 = 1, p2 = 0;
                for (int j = 1; j <= N; ++j) {
                    const double p3 = p2;
                    p2 = p1;
                    p1 = ((2.0 * j - 1) * z * p2 - (j - 1.0) * p3) / j;
                }
                derivative = N * (z * p1 - p2) / (z * z - 1);
                const double previous = z;
                z = previous - p1 / derivative;
                if (std::fabs(z - previous) < 1e-16)
                    break;
            }
            node[std::size_t(i)] = z;
            weight[std::size_t(i)] = 2 / ((1 - z * z) * derivative * derivative);
        }
    }
};

const GaussLegendre<12> &innerRule()
{
    static const GaussLegendre<12> rule;
    return rule;
}

const GaussLegendre<16> &outerRule()
{
    static const GaussLegendre<16> rule;
    return rule;
}

constexpr double kInvSqrt2 = 0.70710678118654752440; // 1/sqrt(2)
constexpr double kInvSqrt2Pi = 0.39894228040143267794;

// The normal distribution and density on [-8.5, 8.5] as cubic polynomials
// on steps of 1/128 (the Hermite cubics through the values and slopes at
// both ends: error below 1e-11), since one probability of the range takes
// several thousand of them and erfc and exp take ten times as long.
class NormalTable
{
public:
    static constexpr double kLimit = 8.5;
    static constexpr int kPerUnit = 128;
    static constexpr int kSteps = int(2 * kLimit * kPerUnit);

    NormalTable()
    {
        const double h = 1.0 / kPerUnit;
        for (int i = 0; i < kSteps; ++i) {
            const double x0 = -kLimit + double(i) * h, x1 = x0 + h;
            const double f0 = cdfExact(x0), f1 = cdfExact(x1);
            const double d0 = densityExact(x0), d1 = densityExact(x1);
            hermite(f0, h * d0, f1, h * d1, m_cdf[std::size_t(i)]);
            // phi' = -x phi
            hermite(d0, -h * x0 * d0, d1, -h * x1 * d1, m_density[std::size_t(i)]);
        }
    }

    // Phi(x) and phi(x).
    void evaluate(double x, double &cdf, double &density) const
    {
        const double at = (x + kLimit) * kPerUnit;
        if (!(at >= 0 && at < kSteps)) {
            cdf = cdfExact(x);
            density = densityExact(x);
            return;
        }
        const auto i = std::size_t(at);
        const double t = at - double(i);
        cdf = horner(m_cdf[i], t);
        density = horner(m_density[i], t);
    }

    double cdf(double x) const
    {
        const double at = (x + kLimit) * kPerUnit;
        if (!(at >= 0 && at < kSteps))
            return cdfExact(x);
        const auto i = std::size_t(at);
        return horner(m_cdf[i], at - double(i));
    }

private:
    using Cubic = std::array<double, 4>; // c0 + c1 t + c2 t^2 + c3 t^3, t in [0, 1)

    static double cdfExact(double x) { return 0.5 * std::erfc(-x * kInvSqrt2); }
    static double densityExact(double x) { return kInvSqrt2Pi * std::exp(-0.5 * x * x); }
    static double horner(const Cubic &c, double t) { return c[0] + t * (c[1] + t * (c[2] + t * c[3])); }
    // The cubic with values f0, f1 and slopes (per unit of t) s0, s1 at t = 0, 1.
    static void hermite(double f0, double s0, double f1, double s1, Cubic &c)
    {
        c = {f0, s0, 3 * (f1 - f0) - 2 * s0 - s1, 2 * (f0 - f1) + s0 + s1};
    }

    std::array<Cubic, kSteps> m_cdf{}, m_density{};
};

const NormalTable &normalTable()
{
    static const NormalTable table;
    return table;
}

// x^n for a whole n >= 0 by squaring (exact to a few units in the last
// place, and a fraction of the time of pow).
double wholePower(double x, unsigned n)
{
    double result = 1;
    while (n != 0) {
        if (n & 1u)
            result *= x;
        x *= x;
        n >>= 1;
    }
    return result;
}

// P(W < w) for the range W of r standard normal values, in Hartley's form:
// (2 Phi(w/2) - 1)^r plus 2r times the integral from w/2 of
// phi(x) (Phi(x) - Phi(x - w))^(r - 1), taken up to x = 8 on two or three
// equal intervals. Terms below about 1e-13 are left out. What depends on r
// alone is worked out once per probability.
class RangeDistribution
{
public:
    explicit RangeDistribution(double r)
        : m_r(r), m_r1(r - 1), m_whole(r == std::floor(r) && r < 1e6), m_firstCut(std::exp(-50 / r)),
          m_innerCut(std::exp(-30 / (r - 1)))
    {
        // Below this w the probability is under 1e-16, as r (w phi(0))^(r - 1)
        // bounds it; above the other it is within 1e-16 of 1, as
        // r (r - 1) P(Z > w / sqrt 2) bounds the rest (pairs of the r values).
        m_surelyZero = std::sqrt(2 * std::numbers::pi) * std::exp(std::log(1e-16 / r) / (r - 1));
        m_surelyOne = std::numbers::sqrt2 * precise::normalUpperQuantile(1e-16 / (r * (r - 1)));
    }

    double probability(double w) const
    {
        const double half = 0.5 * w;
        if (half >= 8 || w >= m_surelyOne)
            return 1;
        if (w <= m_surelyZero)
            return 0;
        const NormalTable &normal = normalTable();
        double prob = 2 * normal.cdf(half) - 1;
        prob = prob >= m_firstCut ? power(prob, m_r) : 0;

        const GaussLegendre<12> &rule = innerRule();
        const int intervals = w > 3 ? 2 : 3;
        const double width = (8 - half) / intervals;
        const double radius = 0.5 * width;
        double lower = half;
        double integral = 0;
        for (int k = 0; k < intervals; ++k, lower += width) {
            const double centre = lower + radius;
            double sum = 0;
            // the nodes from left to right; beyond x^2 = 60 nothing counts
            for (int side = -1; side <= 1; side += 2) {
                for (int j = 0; j < 6; ++j) {
                    const int at = side < 0 ? j : 5 - j;
                    const double x = centre + side * radius * rule.node[std::size_t(at)];
                    if (x * x > 60)
                        break;
                    double cdf = 0, density = 0;
                    normal.evaluate(x, cdf, density);
                    const double inner = cdf - normal.cdf(x - w);
                    if (inner >= m_innerCut)
                        sum += rule.weight[std::size_t(at)] * density * power(inner, m_r1);
                }
            }
            integral += sum * 2 * radius * m_r;
        }
        prob += integral;
        if (prob <= 9.357622968840175e-14) // e^-30
            return 0;
        return std::min(prob, 1.0);
    }

private:
    // the number of means is a whole number in every caller
    double power(double x, double n) const { return m_whole ? wholePower(x, unsigned(n)) : std::pow(x, n); }

    double m_r, m_r1;
    bool m_whole;
    double m_firstCut, m_innerCut;
    double m_surelyZero = 0, m_surelyOne = 16;
};

// The nodes of the integral over the standard error for v degrees of
// freedom: u = 2 s^2 is integrated on intervals of length 2 * unit (finer
// for larger v, where the density is narrow), 16 Gauss-Legendre nodes
// each, nodes whose density is below e^-30 left out. A node keeps s and its
// weight times the density of u,
// v^(v/2) u^(v/2 - 1) e^(-v u/4) / (2^v Gamma(v/2)).
struct ChiNodes
{
    double v = -1;
    std::vector<double> scale, weight;
    std::vector<std::size_t> intervalEnd; // nodes of interval i end before intervalEnd[i]
    double unit = 1;

    explicit ChiNodes(double df) : v(df)
    {
        if (v < 2) {
            belowTwo();
            return;
        }
        const double half = 0.5 * v;
        unit = v <= 100 ? 1 : v <= 800 ? 0.5 : v <= 5000 ? 0.25 : 0.125;
        const double lnConstant = half * std::log(v) - v * std::numbers::ln2 - std::lgamma(half) + std::log(unit);
        const double power = half - 1;
        const double rate = 0.25 * v;
        const GaussLegendre<16> &rule = outerRule();
        for (int i = 1; i <= kIntervals; ++i) {
            const double centre = (2 * i - 1) * unit;
            for (int j = 0; j < 8; ++j) {
                for (int side = -1; side <= 1; side += 2) {
                    const double u = centre + side * unit * rule.node[std::size_t(j)];
                    const double lnDensity = lnConstant + power * std::log(u) - u * rate;
                    if (lnDensity < -30)
                        continue;
                    scale.push_back(std::sqrt(0.5 * u));
                    weight.push_back(rule.weight[std::size_t(j)] * std::exp(lnDensity));
                }
            }
            intervalEnd.push_back(scale.size());
        }
    }

    // Below 2 df the density of u has a pole at 0 that the rule above
    // misses by up to .01. With s = t^2 the density of t,
    // 2 t f(t^2) ~ t^(2v - 1), is smooth at 0; t runs to 3 (s to 9, where
    // the density of s is below e^-38) on 12 intervals.
    void belowTwo()
    {
        const double half = 0.5 * v;
        constexpr int intervals = 12;
        constexpr double radius = 0.125;
        // ln of the density of s, v^(v/2) s^(v-1) e^(-v s^2/2) / (Gamma(v/2) 2^(v/2 - 1)),
        // times 2t for the change to t and the half-width of an interval
        const double lnConstant =
            half * std::log(v) - std::lgamma(half) - (half - 1) * std::numbers::ln2 + std::log(2 * radius);
        const GaussLegendre<16> &rule = outerRule();
        for (int i = 0; i < intervals; ++i) {
            const double centre = (2 * i + 1) * radius;
            for (int j = 0; j < 8; ++j) {
                for (int side = -1; side <= 1; side += 2) {
                    const double t = centre + side * radius * rule.node[std::size_t(j)];
                    const double s2 = t * t;
                    const double lnDensity = lnConstant + (v - 1) * std::log(s2) + std::log(t) - 0.5 * v * s2 * s2;
                    scale.push_back(s2);
                    weight.push_back(rule.weight[std::size_t(j)] * std::exp(lnDensity));
                }
            }
            intervalEnd.push_back(scale.size());
        }
        while (intervalEnd.size() < std::size_t(kIntervals))
            intervalEnd.push_back(scale.size());
        unit = 0; // no early stop: the intervals are few and all count
    }

    static constexpr int kIntervals = 50;
};

// The nodes of the last v asked for: a post hoc table and a quantile
// search ask for one v many times.
const ChiNodes &chiNodes(double v)
{
    thread_local std::optional<ChiNodes> last;
    if (!last || last->v != v)
        last.emplace(v);
    return *last;
}

// P(Q < q) for v degrees of freedom: the range probability of q s over the
// distribution of s, interval by interval until one past u = 2 adds less
// than 1e-14. Above 25000 df s is taken as 1.
double rangeIntegral(double q, double v, double r)
{
    const RangeDistribution range(r);
    if (v > 25000)
        return range.probability(q);
    const ChiNodes &nodes = chiNodes(v);
    double total = 0;
    std::size_t k = 0;
    for (int i = 1; i <= ChiNodes::kIntervals; ++i) {
        double sum = 0;
        for (const std::size_t end = nodes.intervalEnd[std::size_t(i - 1)]; k < end; ++k)
            sum += range.probability(q * nodes.scale[k]) * nodes.weight[k];
        if (nodes.unit > 0 && i * nodes.unit >= 1 && sum <= 1e-14)
            break;
        total += sum;
    }
    return std::min(total, 1.0);
}

bool validShape(double v, double r)
{
    return !std::isnan(v) && v >= 1 && r >= 2 && std::isfinite(r);
}

} // namespace

double StudRangeProb(double q, double v, double r, int &fault)
{
    fault = MathFaultNone;
    if (std::isnan(q) || !validShape(v, r)) {
        fault = MathFaultDegreesOfFreedom;
        return 0;
    }
    if (q <= 0)
        return 0;
    if (std::isinf(q))
        return 1;
    return rangeIntegral(q, v, r);
}

double StudRangeQuantileStart(double p, double v, double r, int &fault)
{
    if (!validShape(v, r)) {
        fault = MathFaultDegreesOfFreedom;
        return 0;
    }
    double t = GaussQuantile(0.5 + 0.5 * p, fault);
    if (v < 120)
        t += (t * t * t + t) / (4 * v);
    double q = 0.8832 - 0.2368 * t;
    if (v < 120)
        q = q - 1.214 / v + 1.208 * t / v;
    return t * (q * std::log(r - 1) + 1.4142);
}

double StudRangeQuantile(double p, double v, double r, int &fault)
{
    fault = MathFaultNone;
    if (!validShape(v, r) || std::isnan(p) || p < 0 || p > 0.99) {
        fault = MathFaultSearch;
        return 0;
    }
    if (p == 0)
        return 0;

    // Secant steps from the AS 190.2 estimate and a point one unit beside
    // it, kept inside the bracket the evaluations have found so far; a
    // step that would leave it bisects instead.
    int callFault = 0;
    const auto excess = [&](double q) { return StudRangeProb(q, v, r, callFault) - p; };
    double x0 = StudRangeQuantileStart(p, v, r, callFault);
    if (!(x0 > 0) || !std::isfinite(x0))
        x0 = 1;
    double f0 = excess(x0);
    double low = 0, high = std::numeric_limits<double>::infinity();
    const auto narrow = [&](double x, double f) {
        if (f < 0 && x > low)
            low = x;
        else if (f > 0 && x < high)
            high = x;
    };
    narrow(x0, f0);
    double x1 = f0 > 0 ? std::max(x0 - 1, x0 / 2) : x0 + 1;
    double f1 = excess(x1);
    narrow(x1, f1);
    for (int i = 0; i < 100; ++i) {
        if (f1 == 0)
            return x1;
        double next = f1 != f0 ? x1 - f1 * (x1 - x0) / (f1 - f0) : std::numeric_limits<double>::quiet_NaN();
        if (!(next > low && next < high)) {
            if (std::isfinite(high))
                next = 0.5 * (low + high);
            else
                next = 2 * std::max(x1, low) + 1;
        }
        x0 = x1;
        f0 = f1;
        x1 = next;
        f1 = excess(x1);
        narrow(x1, f1);
        if (std::fabs(x1 - x0) < 1e-7 || high - low < 1e-7)
            return x1;
        if (x1 > 1e6)
            break; // no quantile below a million: the probability never reaches p
    }
    fault = MathFaultSearch;
    return x1;
}
