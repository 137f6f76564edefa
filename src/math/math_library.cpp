// Normal, Student t, F and chi-square distributions, the gamma and beta functions
// behind them, and the small helpers of the math library. The published
// methods keep their constants and stopping rules, because they decide the
// printed digits; where a fixed iteration limit stops short of convergence the
// same series or fraction is allowed to run on. Where a published method
// prints wrong digits (the F tail below 1e-12, the normal tail beyond 3,
// binomial points below 1e-16, t quantiles on a grid of 1e-4) the value
// comes from the full-precision tails of precise_tails.h.
#include "math/math_library.h"

#include "core/shared_state.h"
#include "math/precise_tails.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

double finiteOrMissing(double v)
{
    return std::isfinite(v) ? v : SystemMissingValue;
}

constexpr double kInvSqrt2 = 0.70710678118654752440; // 1/sqrt(2)

bool usable(double v)
{
    return std::isfinite(v) && v != SystemMissingValue;
}

// The incomplete gamma routines always run this many terms, then go on until a
// term no longer changes the value (large degrees of freedom need thousands).
constexpr int kIncGammaFixedTerms = 100;
constexpr int kIncGammaMaxTerms = 100000;
constexpr double kIncGammaConverged = 1e-15;

// The incomplete beta fraction stops at 3e-7 relative change; 100 iterations
// do not reach that with both degrees of freedom near a million.
constexpr int kBetaFractionMaxIterations = 10000;

} // namespace

double RaiseToPower(double x, double y)
{
    if (std::isnan(x) || std::isnan(y))
        return SystemMissingValue;
    if (x == 0 && y > 0)
        return 0;
    if (!(x > 0))
        return SystemMissingValue;
    return finiteOrMissing(std::exp(y * std::log(x)));
}

// ---------------------------------------------------------------- normal

double NormalTailArea(double x, bool upper)
{
    if (std::isnan(x))
        return SystemMissingValue;
    bool up = upper;
    double z = x;
    if (z < 0) {
        up = !up;
        z = -z;
    }
    double area = 0;
    // Beyond 13 the upper tail is taken as 0 (below 1e-38).
    if (z <= 7 || (up && z <= 13)) {
        const double y = 0.5 * z * z;
        if (z <= 1.28) {
            area = 0.5
                - z
                    * (0.398942280444
                       - 0.399903438504 * y
                           / (y + 5.75885480458
                              - 29.8213557808 / (y + 2.62433121679 + 48.6959930692 / (y + 5.92885724438))));
        } else {
            area = 0.398942280385 * std::exp(-y)
                / (z - 3.8052e-8
                   + 1.00000615302
                       / (z + 0.000398064794
                          + 1.98615381364
                              / (z - 0.151679116635
                                 + 5.29330324926
                                     / (z + 4.8385912808
                                        - 15.1508972451
                                            / (z + 0.742380924027 + 30.789933034 / (z + 3.99019417011))))));
        }
    }
    return up ? area : 1 - area;
}

double GaussQuantile(double p, int &fault)
{
    fault = MathFaultDegreesOfFreedom;
    if (std::isnan(p))
        return 0;
    const double q = std::min(p, 1 - p);
    if (q < 1e-20)
        return 0;
    fault = MathFaultNone;
    if (q == 0.5)
        return 0;
    constexpr double p0 = -0.322232431088, p1 = -1, p2 = -0.342242088547, p3 = -0.0204231210245,
                     p4 = -0.0000453642210148;
    constexpr double q0 = 0.099348462606, q1 = 0.588581570495, q2 = 0.531103462366, q3 = 0.10353775285,
                     q4 = 0.0038560700634;
    const double y = std::sqrt(std::log(1 / (q * q)));
    const double z = y + ((((y * p4 + p3) * y + p2) * y + p1) * y + p0) / ((((y * q4 + q3) * y + q2) * y + q1) * y + q0);
    return p >= 0.5 ? z : -z;
}

double NormalQuantileApprox(double p)
{
    if (!(p > 0 && p < 1))
        return SystemMissingValue;
    const double q = 0.5 - std::fabs(p - 0.5);
    if (!(q > 0))
        return SystemMissingValue;
    const double t = std::sqrt(-2 * std::log(q));
    const double z = t - (2.30753 + 0.27061 * t) / (1 + 0.99229 * t + 0.04481 * t * t);
    return std::max(z, 0.0);
}

double NormalUpperTail(double z)
{
    if (std::isnan(z))
        return SystemMissingValue;
    const double a = std::fabs(z);
    if (a > 100)
        return 0;
    // The polynomial of Abramowitz and Stegun 26.2.17 is good to 7.5e-8
    // absolute only, which leaves 1 to 3 digits beyond |z| = 3, where the
    // concordance tests print their probabilities; erfc keeps them all.
    return 0.5 * std::erfc(a * kInvSqrt2);
}

double HypTangent(double x)
{
    if (std::isnan(x))
        return SystemMissingValue;
    // e^(2x) overflows near 355; in doubles tanh is exactly +-1 from 20 on.
    if (x > 20)
        return 1;
    if (x < -20)
        return -1;
    const double e = std::exp(2 * x);
    return (e - 1) / (e + 1);
}

double FisherZ(double r)
{
    if (!(r > -1 && r < 1))
        return SystemMissingValue;
    return 0.5 * std::log(1 + r) - 0.5 * std::log(1 - r);
}

// ---------------------------------------------------------------- gamma and beta functions

double LnGamma(double x)
{
    if (std::isnan(x) || x < 0)
        return SystemMissingValue;
    if (x == 0)
        return 0;
    static constexpr double coef[6] = {76.18009173,    -86.50532033,   24.01409822,
                                       -1.231739516,   0.00120858003,  -0.00000536382};
    const double y = x - 1;
    double tmp = y + 5.5;
    tmp = (y + 0.5) * std::log(tmp) - tmp;
    double ser = 1;
    for (int j = 0; j < 6; ++j)
        ser += coef[j] / (y + j + 1);
    return finiteOrMissing(tmp + std::log(2.50662827465 * ser));
}

double BetaContFraction(double a, double b, double x)
{
    const double qab = a + b;
    const double qap = a + 1;
    const double qam = a - 1;
    double am = 1, bm = 1, az = 1;
    double bz = 1 - qab * x / qap;
    for (int m = 1; m <= kBetaFractionMaxIterations; ++m) {
        const double em = m;
        const double tem = em + em;
        double d = em * (b - em) * x / ((qam + tem) * (a + tem));
        const double ap = az + d * am;
        const double bp = bz + d * bm;
        d = -(a + em) * (qab + em) * x / ((a + tem) * (qap + tem));
        const double app = ap + d * az;
        const double bpp = bp + d * bz;
        const double aold = az;
        am = ap / bpp;
        bm = bp / bpp;
        az = app / bpp;
        bz = 1;
        if (std::fabs(az - aold) < 3e-7 * std::fabs(az) || !std::isfinite(az))
            break;
    }
    return finiteOrMissing(az);
}

double IncompleteBeta(double a, double b, double x)
{
    if (!(std::isfinite(a) && a > 0 && std::isfinite(b) && b > 0) || !(x >= 0 && x <= 1))
        return SystemMissingValue;
    if (x == 0)
        return 0;
    if (x == 1)
        return 1;
    const double lnAB = LnGamma(a + b), lnA = LnGamma(a), lnB = LnGamma(b);
    if (!usable(lnAB) || !usable(lnA) || !usable(lnB))
        return SystemMissingValue;
    const double bt = std::exp(lnAB - lnA - lnB + a * std::log(x) + b * std::log(1 - x));
    double result;
    if (x < (a + 1) / (a + b + 2)) {
        const double cf = BetaContFraction(a, b, x);
        if (!usable(cf))
            return SystemMissingValue;
        result = bt * cf / a;
    } else {
        const double cf = BetaContFraction(b, a, 1 - x);
        if (!usable(cf))
            return SystemMissingValue;
        result = 1 - bt * cf / b;
    }
    return finiteOrMissing(result);
}

void IncGammaSeries(double a, double x, double &result, double &lnGammaA)
{
    lnGammaA = LnGamma(a);
    if (!(std::isfinite(a) && a > 0) || std::isnan(x) || std::isinf(x) || !usable(lnGammaA)) {
        result = SystemMissingValue;
        return;
    }
    if (x <= 0) {
        result = 0;
        return;
    }
    double del = 1 / a;
    double sum = del;
    for (int i = 1; i <= kIncGammaMaxTerms; ++i) {
        del *= x / (a + i);
        sum += del;
        if (i >= kIncGammaFixedTerms && std::fabs(del) <= kIncGammaConverged * std::fabs(sum))
            break;
    }
    const double e = a * std::log(x) - x - lnGammaA;
    result = e >= -2800 ? finiteOrMissing(sum * std::exp(e)) : 0;
}

void IncGammaContFraction(double a, double x, double &result, double &lnGammaA)
{
    lnGammaA = LnGamma(a);
    if (!(std::isfinite(a) && a > 0) || !(x > 0) || std::isinf(x) || !usable(lnGammaA)) {
        result = SystemMissingValue;
        return;
    }
    double gold = 0, g = 0;
    double a0 = 1, a1 = x, b0 = 0, b1 = 1, fac = 1;
    for (int n = 1; n <= kIncGammaMaxTerms; ++n) {
        const double an = n;
        const double ana = an - a;
        a0 = (a1 + a0 * ana) * fac;
        b0 = (b1 + b0 * ana) * fac;
        const double anf = an * fac;
        a1 = x * a0 + anf * a1;
        b1 = x * b0 + anf * b1;
        if (a1 != 0) {
            fac = 1 / a1;
            g = b1 * fac;
            if (n >= kIncGammaFixedTerms && std::fabs(g - gold) <= kIncGammaConverged * std::fabs(g))
                break;
            gold = g;
        }
    }
    const double e = a * std::log(x) - x - lnGammaA;
    result = e >= -2800 ? finiteOrMissing(std::exp(e) * g) : 0;
}

double LnFactorial(double x)
{
    if (!std::isfinite(x) || x <= -1)
        return SystemMissingValue;
    constexpr double twoPi = 2 * std::numbers::pi;
    if (x > 250) {
        const double a = x + 1;
        return a * (std::log(a) - 1) - std::log(std::sqrt(a / twoPi)) + 1 / (12 * a);
    }
    // Summed as logarithms: a^a leaves the double range above about x = 140.
    const double a = x + 3;
    return a * std::log(a) - a + 1 / (12 * (a + 1 / (30 * (a + 1 / (4 * (a + 0.36895 / a))))))
        - std::log(std::sqrt(a / twoPi)) - std::log(a - 1) - std::log(a - 2);
}

double LnBinomialCoef(double n, double k)
{
    const double fn = LnFactorial(n), fk = LnFactorial(k), fnk = LnFactorial(n - k);
    if (!usable(fn) || !usable(fk) || !usable(fnk))
        return SystemMissingValue;
    return fn - fk - fnk;
}

// ---------------------------------------------------------------- t, F, chi-square

double StudentTProb(double t, double df)
{
    const double ib = IncompleteBeta(df / 2, 0.5, df / (df + t * t));
    if (!usable(ib))
        return 0;
    return 0.5 * ib;
}

double StudentTQuantile(std::int64_t df, double p)
{
    if (df == 0)
        return 0;
    if (df < 0 || !(p >= 0 && p <= 1))
        return SystemMissingValue;
    // min(p, 1 - p) as it stands: 0.5 - |p - 0.5| loses the digits of a tiny p
    const double q = p <= 0.5 ? p : 1 - p;
    if (!(q > 0))
        return SystemMissingValue;
    // The published estimate lowered on a grid of 0.0001 lands up to one
    // grid step above the quantile, which moves the fourth decimal of a
    // confidence bound; Newton steps on the full-precision tail take the
    // quantile to the last bit from a Cornish-Fisher start, and need no grid.
    const double t = precise::studentUpperQuantile(q, static_cast<double>(df));
    return std::isfinite(t) && t >= 0 ? t : SystemMissingValue;
}

double FProb(double f, double df1, double df2)
{
    if (std::isnan(f))
        return SystemMissingValue;
    if (f <= 0)
        return 1;
    if (!(std::isfinite(df1) && df1 > 0 && std::isfinite(df2) && df2 > 0))
        return SystemMissingValue;
    if (std::isinf(f))
        return 0;
    // The upper tail is I_x(df2/2, df1/2) with x = df2/(df2 + df1 F), summed
    // on its own: the mean of it and 1 - I(df1/2, df2/2) halves every value
    // below 1e-16 and leaves a few digits above, where the complement has
    // cancelled.
    const double ratio = df1 * f / df2;
    if (ratio == 0)
        return 1;
    if (std::isinf(ratio))
        return 0;
    precise::BetaArgument arg;
    arg.x = 1 / (1 + ratio);
    arg.y = ratio / (1 + ratio);
    arg.lnX = -std::log1p(ratio);
    arg.lnY = -std::log1p(1 / ratio);
    const double upper = precise::incompleteBetaLower(df2 / 2, df1 / 2, arg);
    return std::isfinite(upper) ? std::clamp(upper, 0.0, 1.0) : SystemMissingValue;
}

double ChiSquareProb(double df, double chiSquare)
{
    if (std::isnan(df) || std::isnan(chiSquare))
        return SystemMissingValue;
    const double a = df / 2;
    const double x = chiSquare / 2;
    if (x <= 0)
        return 1;
    if (!(std::isfinite(a) && a > 0))
        return SystemMissingValue;
    if (std::isinf(x))
        return 0;
    double result, lnGammaA;
    if (x < a + 1) {
        IncGammaSeries(a, x, result, lnGammaA);
        return usable(result) ? 1 - result : SystemMissingValue;
    }
    IncGammaContFraction(a, x, result, lnGammaA);
    return result;
}

// ---------------------------------------------------------------- correlation

double CorrelationProb(std::int64_t n, double r)
{
    // Two cases always lie on a line: no test. Beyond |r| = .9999 the t
    // value only grows; its probability underflows to 0 where that is the
    // value, not earlier (n = 3, r = .99995 gives .0032).
    if (std::isnan(r) || n < 3 || std::fabs(r) > 1)
        return SystemMissingValue;
    if (std::fabs(r) == 1)
        return 0;
    const double df = static_cast<double>(n - 2);
    const double t = std::fabs(r) * std::sqrt(df / ((1 - r) * (1 + r)));
    return StudentTProb(t, df);
}

double CorrelationProbExact(std::int64_t n, double r)
{
    if (std::isnan(r) || n < 3 || std::fabs(r) > 1)
        return SystemMissingValue;
    if (std::fabs(r) == 1)
        return 0;
    const double df = static_cast<double>(n - 2);
    const double t = std::fabs(r) / std::sqrt((1 - r) * (1 + r) / df);
    return StudentTProb(t, df);
}

double FisherZBound(double z, double r, double a, double b, double nu, double zeta)
{
    if (!(nu > 0))
        return SystemMissingValue;
    const double sn = std::sqrt(nu);
    const double r2 = r * r;
    const double z2 = z * z;
    return zeta + z / sn - r / (2 * nu) + z * (z2 + 3 + 3 * r2) / (12 * nu * sn)
        - r * (4 * r2 * z2 + 5 * r2 + 9) / (24 * nu * nu) + z * (z2 * z2 + a * z2 + b) / (480 * nu * nu * sn);
}

void CorrelationConfInterval(std::int64_t n, double level, double r, double &lower, double &upper)
{
    if (r == 1 || r == -1) {
        lower = upper = r;
        return;
    }
    lower = upper = SystemMissingValue;
    if (n <= 1 || !(r > -1 && r < 1))
        return;
    // The Fisher z bounds are normal bounds: the normal quantile itself
    // (1.959963985 at 95 per cent), not a t quantile of many df.
    const double tail = (1 - level / 100) / 2;
    if (!(tail > 0 && tail < 0.5))
        return;
    const double zq = precise::normalUpperQuantile(tail);
    if (!usable(zq))
        return;
    const double nu = static_cast<double>(n - 1);
    const double zeta = FisherZ(r);
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double a = 60 * r4 - 30 * r2 + 20;
    const double b = 165 * r4 + 30 * r2 + 15;
    lower = HypTangent(FisherZBound(-zq, r, a, b, nu, zeta));
    upper = HypTangent(FisherZBound(zq, r, a, b, nu, zeta));
}

// ---------------------------------------------------------------- other distributions

double KolmogorovSmirnovQ(double lambda)
{
    if (std::isnan(lambda) || lambda < 0)
        return SystemMissingValue;
    if (lambda > 3)
        return 0;
    const double a2 = -2 * lambda * lambda;
    double sum = 0;
    double previous = 0;
    double factor = 2;
    for (int i = 1; i <= 100; ++i) {
        const double term = factor * std::exp(a2 * i * i);
        sum += term;
        if (std::fabs(term) < 0.001 * previous)
            return sum;
        factor = -factor;
        previous = std::fabs(term);
    }
    return 1;
}

double PoissonCumulative(std::int64_t k, double mean)
{
    // The terms worth adding span about 25 sqrt(mean) counts around the mean;
    // past 2^31 that walk is too long, and the terms' exponents (differences
    // of numbers near mean ln mean) have lost their 4th decimal anyway.
    if (!(mean >= 0 && mean <= 2147483647.0))
        return SystemMissingValue;
    if (k < 1)
        return 0;
    if (mean == 0)
        return 1;
    const double lnMean = std::log(mean);
    const auto exponent = [&](std::int64_t i) {
        const double di = static_cast<double>(i);
        return di * lnMean - mean - LnGamma(di + 1);
    };
    // The exponent rises up to the mean and falls after it. Terms that count
    // as 0 below the mean are skipped by a search for the first one that
    // does not, so a huge mean does not walk through them one by one.
    std::int64_t first = 0;
    std::int64_t last = std::min(k - 1, static_cast<std::int64_t>(mean));
    if (exponent(first) <= -78) {
        if (exponent(last) <= -78 && last == k - 1)
            return 0;
        while (last - first > 1) {
            const std::int64_t mid = first + (last - first) / 2;
            if (exponent(mid) > -78)
                last = mid;
            else
                first = mid;
        }
        first = last;
    }
    double sum = 0;
    for (std::int64_t i = first; i < k; ++i) {
        const double e = exponent(i);
        if (e > -78)
            sum += std::exp(e);
        else if (static_cast<double>(i) > mean)
            break; // past the mean the terms only get smaller: the rest count as 0 too
    }
    return sum;
}

double BinomialPointProb(std::int64_t k, std::int64_t n, double p)
{
    if (n < 0 || k < 0 || k > n || !(p >= 0 && p <= 1))
        return SystemMissingValue;
    if (n == 0)
        return 1;
    // The difference of two incomplete betas loses everything below about
    // 1e-16; the point probability is computed on its own.
    const double point = precise::binomialPoint(static_cast<double>(k), static_cast<double>(n), p);
    return std::isfinite(point) ? std::clamp(point, 0.0, 1.0) : SystemMissingValue;
}

double BinomialUpperTail(std::int64_t k, std::int64_t n, double p)
{
    if (n < 0 || k < 0 || k > n || !(p >= 0 && p <= 1))
        return SystemMissingValue;
    if (k == 0)
        return 1;
    if (k == n)
        return BinomialPointProb(n, n, p);
    return IncompleteBeta(static_cast<double>(k), static_cast<double>(n - k + 1), p);
}

double RankAssocZProb()
{
    if (CaseCount < 3)
        return SystemMissingValue;
    // In long double: n(n - 1)(n - 2) leaves int64 above about 2.09 million cases.
    const long double n = static_cast<long double>(CaseCount);
    const long double n3 = n * (n - 1) * (n - 2);
    const long double n2 = n * (n - 1) / 2;
    const long double v = std::fabs((n3 / 3 - AssocTriplesX) * (n3 / 3 - AssocTriplesY) / n3
                                    + (n2 - AssocPairsX) * (n2 - AssocPairsY) / n2);
    if (!(v > 0) || !std::isfinite(v))
        return SystemMissingValue;
    const long double s = static_cast<long double>(AssocConcordant) - static_cast<long double>(AssocDiscordant);
    return NormalUpperTail(static_cast<double>(std::fabs(s) / std::sqrt(v)));
}

// ---------------------------------------------------------------- comparisons

void SwapDouble(double &a, double &b)
{
    std::swap(a, b);
}

void SwapReal(double &a, double &b)
{
    std::swap(a, b);
}

bool RealLess(double x, double y)
{
    return x < y;
}

bool RealGreater(double x, double y)
{
    return x > y;
}

bool RealEqual(double x, double y)
{
    return x == y;
}

bool RealNotEqual(double x, double y)
{
    return x != y;
}
