// Full-precision tails: the incomplete beta summed on the side of its
// smaller tail, ln B(a, b) from Stirling's corrections, Student's t and the
// normal quantile refined by Newton steps, and the saddle-point binomial
// point probability.
#include "math/precise_tails.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace precise {

namespace {

constexpr double kLnSqrt2Pi = 0.91893853320467274178; // ln sqrt(2 pi)
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// The continued fraction of I_x(a, b) (modified Lentz), converged to full
// precision. It converges quickly for x < (a + 1)/(a + b + 2), in at worst
// a few times sqrt(max(a, b)) steps; the cap only guards against arguments
// no caller passes.
double betaFraction(double a, double b, double x)
{
    constexpr double tiny = 1e-300;
    constexpr int maxSteps = 1000000;
    const double qab = a + b, qap = a + 1, qam = a - 1;
    const auto nonZero = [](double v) { return std::fabs(v) < tiny ? tiny : v; };
    double c = 1;
    double d = 1 / nonZero(1 - qab * x / qap);
    double h = d;
    // One term aa of the fraction: the factor it multiplies h by.
    const auto factor = [&](double aa) {
        d = 1 / nonZero(1 + aa * d);
        c = nonZero(1 + aa / c);
        return d * c;
    };
    for (int m = 1; m <= maxSteps; ++m) {
        const double m2 = 2.0 * m;
        h *= factor(m * (b - m) * x / ((qam + m2) * (a + m2)));
        const double step = factor(-(a + m) * (qab + m) * x / ((a + m2) * (qap + m2)));
        h *= step;
        if (std::fabs(step - 1) < 2 * kEpsilon)
            break;
    }
    return h;
}

// x^a y^b / (a B(a, b)) times the fraction, in logarithms so that a tail
// far below the smallest double's square root still comes out whole.
double betaSeriesSide(double a, double b, double x, double lnX, double lnY)
{
    const double front = a * lnX + b * lnY - lnBeta(a, b) - std::log(a);
    const double fraction = betaFraction(a, b, x);
    if (!(fraction > 0))
        return 0;
    return std::exp(front + std::log(fraction));
}

bool lowerIsDirect(double a, double b, double x)
{
    return x < (a + 1) / (a + b + 2);
}

// Newton's step on ln P(e^u) = ln q in u = ln t: the t tail falls like a
// power of t, so the step is nearly exact from any start.
template <class Tail, class Density>
double solveUpperTail(double q, double start, Tail tail, Density density)
{
    double t = start > 0 && std::isfinite(start) ? start : 1;
    // A bracket in t, narrowed as the steps go, for the step that leaves it.
    double low = 0, high = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 200; ++i) {
        const double p = tail(t);
        if (p > q)
            low = t;
        else if (p < q)
            high = t;
        else
            return t;
        const double f = density(t);
        double next;
        if (p > 0 && f > 0) {
            const double step = (std::log(p) - std::log(q)) * p / (t * f);
            next = t * std::exp(std::clamp(step, -50.0, 50.0));
        } else {
            next = std::numeric_limits<double>::quiet_NaN();
        }
        if (!(next > low && next < high))
            next = std::isfinite(high) ? (low + high) / 2 : 2 * std::max(t, low);
        if (std::fabs(next - t) <= 4 * kEpsilon * next)
            return next;
        t = next;
    }
    return t;
}

} // namespace

double stirlingCorrection(double x)
{
    if (x > 15) {
        const double x2 = 1 / (x * x);
        return (1.0 / 12 - x2 * (1.0 / 360 - x2 * (1.0 / 1260 - x2 * (1.0 / 1680 - x2 * (1.0 / 1188))))) / x;
    }
    // Small enough that the difference loses at most a few units in the
    // 14th digit.
    return std::lgamma(x) - ((x - 0.5) * std::log(x) - x + kLnSqrt2Pi);
}

double lnBeta(double a, double b)
{
    const double p = std::min(a, b), q = std::max(a, b);
    const double share = p / (p + q);
    if (p >= 10) {
        const double corr = stirlingCorrection(p) + stirlingCorrection(q) - stirlingCorrection(p + q);
        return -0.5 * std::log(q) + kLnSqrt2Pi + corr + (p - 0.5) * std::log(share) + q * std::log1p(-share);
    }
    if (q >= 10) {
        const double corr = stirlingCorrection(q) - stirlingCorrection(p + q);
        return std::lgamma(p) + corr + p - p * std::log(p + q) + (q - 0.5) * std::log1p(-share);
    }
    return std::lgamma(p) + std::lgamma(q) - std::lgamma(p + q);
}

double incompleteBetaLower(double a, double b, const BetaArgument &arg)
{
    if (arg.x <= 0)
        return 0;
    if (arg.y <= 0)
        return 1;
    if (lowerIsDirect(a, b, arg.x))
        return std::min(1.0, betaSeriesSide(a, b, arg.x, arg.lnX, arg.lnY));
    return std::max(0.0, 1 - betaSeriesSide(b, a, arg.y, arg.lnY, arg.lnX));
}

double incompleteBetaUpper(double a, double b, const BetaArgument &arg)
{
    if (arg.x <= 0)
        return 1;
    if (arg.y <= 0)
        return 0;
    if (lowerIsDirect(a, b, arg.x))
        return std::max(0.0, 1 - betaSeriesSide(a, b, arg.x, arg.lnX, arg.lnY));
    return std::min(1.0, betaSeriesSide(b, a, arg.y, arg.lnY, arg.lnX));
}

double studentUpperTail(double t, double df)
{
    if (t <= 0)
        return 0.5;
    if (std::isinf(t))
        return 0;
    // P(T > t) = I_x(df/2, 1/2) / 2 with x = df/(df + t^2).
    const double ratio = t * t / df; // t^2/df, which may overflow for a huge t
    BetaArgument arg;
    if (std::isfinite(ratio)) {
        arg.x = 1 / (1 + ratio);
        arg.y = ratio / (1 + ratio);
        arg.lnX = -std::log1p(ratio);
        arg.lnY = std::isfinite(1 / ratio) ? -std::log1p(1 / ratio) : 0;
    } else {
        const double lnRatio = 2 * std::log(t) - std::log(df);
        arg.x = std::exp(-lnRatio);
        arg.y = 1;
        arg.lnX = -lnRatio;
        arg.lnY = 0;
    }
    return 0.5 * incompleteBetaLower(df / 2, 0.5, arg);
}

double studentDensity(double t, double df)
{
    const double lnKernel = -(df + 1) / 2 * std::log1p(t * t / df);
    return std::exp(lnKernel - lnBeta(df / 2, 0.5) - 0.5 * std::log(df));
}

double studentUpperQuantile(double q, double df)
{
    if (q >= 0.5)
        return 0;
    // A first guess from the normal quantile (Cornish-Fisher's first
    // terms); for one and two df the quantile has a closed form.
    if (df == 1)
        return q > 0.25 ? std::tan(std::numbers::pi * (0.5 - q)) : 1 / std::tan(std::numbers::pi * q);
    const double z = normalUpperQuantile(q);
    if (df > 1e6) {
        // Cornish-Fisher's expansion in 1/df (Abramowitz and Stegun 26.7.5)
        // is exact to the last bit here, where the beta tail, summed at
        // x = df/(df + t^2) within 1e-6 of 1, loses digits.
        const double z2 = z * z;
        const double g1 = (z2 + 1) * z / 4;
        const double g2 = ((5 * z2 + 16) * z2 + 3) * z / 96;
        const double g3 = (((3 * z2 + 19) * z2 + 17) * z2 - 15) * z / 384;
        const double g4 = ((((79 * z2 + 776) * z2 + 1482) * z2 - 1920) * z2 - 945) * z / 92160;
        return z + (g1 + (g2 + (g3 + g4 / df) / df) / df) / df;
    }
    const double guess = z + (z * z * z + z) / (4 * df);
    return solveUpperTail(
        q, std::max(guess, 1e-3), [df](double t) { return studentUpperTail(t, df); },
        [df](double t) { return studentDensity(t, df); });
}

double normalUpperQuantile(double q)
{
    if (q == 0.5)
        return 0;
    const double tail = std::min(q, 1 - q);
    // A rational first guess good to 5e-4 (Abramowitz and Stegun 26.2.23),
    // refined by Newton steps on erfc to the last bit.
    double z = std::sqrt(-2 * std::log(tail));
    z -= (2.515517 + z * (0.802853 + z * 0.010328)) / (1 + z * (1.432788 + z * (0.189269 + z * 0.001308)));
    const auto upper = [](double x) { return 0.5 * std::erfc(x / std::numbers::sqrt2); };
    const auto density = [](double x) { return std::exp(-0.5 * x * x) * 0.39894228040143267794; };
    for (int i = 0; i < 50; ++i) {
        const double p = upper(z);
        const double f = density(z);
        if (!(f > 0))
            break;
        // Newton on ln P(z) = ln tail keeps the relative accuracy far out
        const double step = (std::log(p) - std::log(tail)) * p / f;
        z += step;
        if (std::fabs(step) <= 2 * kEpsilon * std::fabs(z))
            break;
    }
    return q < 0.5 ? z : -z;
}

namespace {

// x ln(x/m) + m - x, the deviance term of the saddle point, without the
// cancellation near x = m.
double deviance(double x, double m)
{
    if (std::fabs(x - m) < 0.1 * (x + m)) {
        const double v = (x - m) / (x + m);
        double s = (x - m) * v;
        double ej = 2 * x * v;
        const double v2 = v * v;
        for (int j = 1; j < 1000; ++j) {
            ej *= v2;
            const double next = s + ej / (2 * j + 1);
            if (next == s)
                return next;
            s = next;
        }
        return s;
    }
    return x * std::log(x / m) + m - x;
}

} // namespace

double binomialPoint(double k, double n, double p)
{
    const double q = 1 - p;
    if (p == 0)
        return k == 0 ? 1 : 0;
    if (q == 0)
        return k == n ? 1 : 0;
    if (k == 0)
        return std::exp(n * std::log1p(-p));
    if (k == n)
        return std::exp(n * std::log(p));
    const double lc = stirlingCorrection(n) - stirlingCorrection(k) - stirlingCorrection(n - k)
        - deviance(k, n * p) - deviance(n - k, n * q);
    const double lf = 2 * kLnSqrt2Pi + std::log(k) + std::log1p(-k / n);
    return std::exp(lc - 0.5 * lf);
}

} // namespace precise
