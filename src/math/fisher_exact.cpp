// Fisher's exact test of a 2 x 2 table, summed outwards from the observed
// table in both directions relative to its own probability.
#include "math/math_library.h"

#include "core/shared_state.h"

#include <algorithm>
#include <cmath>
#include <utility>

void FisherExact2x2(double a, double b, double c, double d, double &point, double &oneTailed,
                    double &twoTailed, double &midP)
{
    point = oneTailed = twoTailed = midP = SystemMissingValue;
    // Counts beyond 2^53 are not whole numbers in a double: stepping a cell
    // by one would leave it unchanged.
    for (const double cell : {a, b, c, d}) {
        if (!(cell >= 0 && cell <= 9007199254740992.0))
            return;
    }
    const double c1 = a + c;
    const double c2 = b + d;
    const double r1 = a + b;
    const double n = c1 + c2;
    // Put the observed table in the tail of smaller a*d.
    if (b * c < a * d) {
        std::swap(a, c);
        std::swap(b, d);
    }

    // Terms are probabilities relative to the observed table's; T sums both
    // tails and so stands for the whole distribution.
    constexpr double negligible = 1e-8;
    double term = 1;
    double s1 = 1;
    double total = 1;
    {
        double aa = a, bb = b, cc = c, dd = d;
        while (aa * dd > 0) {
            term *= aa * dd / ((bb + 1) * (cc + 1));
            aa -= 1;
            dd -= 1;
            bb += 1;
            cc += 1;
            s1 += term;
            total += term;
            if (term < negligible)
                break;
        }
    }
    // The other direction: tables no more probable than the observed one
    // (with a little slack for rounding) count towards the two-tailed value.
    double s2 = 0;
    term = 1;
    {
        double aa = a, bb = b, cc = c, dd = d;
        while (bb * cc > 0) {
            term *= bb * cc / ((aa + 1) * (dd + 1));
            bb -= 1;
            cc -= 1;
            aa += 1;
            dd += 1;
            total += term;
            if (term <= 1.0001)
                s2 += term;
            if (term < negligible)
                break;
        }
    }
    oneTailed = std::fabs(s1 / total);
    twoTailed = std::fabs((s1 + s2) / total);
    const double lnPoint = LnBinomialCoef(c1, a) + LnBinomialCoef(c2, b) - LnBinomialCoef(n, r1);
    point = std::exp(lnPoint);
    midP = oneTailed - point / 2;
}

double FisherExactOneTailed(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d)
{
    double point, oneTailed, twoTailed, midP;
    FisherExact2x2(static_cast<double>(a), static_cast<double>(b), static_cast<double>(c),
                   static_cast<double>(d), point, oneTailed, twoTailed, midP);
    return oneTailed;
}

double FisherExactTwoTailed(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d)
{
    double point, oneTailed, twoTailed, midP;
    FisherExact2x2(static_cast<double>(a), static_cast<double>(b), static_cast<double>(c),
                   static_cast<double>(d), point, oneTailed, twoTailed, midP);
    if (oneTailed == SystemMissingValue)
        return SystemMissingValue;
    // An empty second tail doubles the one-tailed value, which a degenerate
    // table (a zero margin) would take above 1.
    if (oneTailed == twoTailed)
        return std::min(1.0, 2 * oneTailed);
    return twoTailed;
}
