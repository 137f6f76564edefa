// The studentized range distribution (AS 190 with its published constants)
// and the bracketing search for its quantile.
#include "math/math_library.h"

#include "core/shared_state.h"

#include <algorithm>
#include <cmath>

double StudRangeProb(double q, double v, double r, int &fault)
{
    fault = MathFaultNone;
    if (std::isnan(q) || std::isnan(v) || !(r >= 2 && std::isfinite(r)) || v < 1) {
        fault = MathFaultDegreesOfFreedom;
        return 0;
    }
    if (q <= 0)
        return 0;

    // Node spacing, truncation limits and the numbers of rows and nodes.
    constexpr double pcutj = 0.00003, pcutk = 0.0001, step = 0.45, vmax = 120;
    constexpr double cv1 = 0.193064705, cv2 = 0.293525326, cvmax = 0.39894228;
    constexpr int jmin = 3, jmax = 15, kmin = 7, kmax = 15;

    const double g = step * std::pow(r, -0.2);
    const double gmid = 0.5 * std::log(r);
    const double r1 = r - 1;
    const bool finiteDf = !(v > vmax); // beyond 120 df the variance integral is skipped
    double c = std::log(r * g * cvmax);
    double h = 0;
    if (finiteDf) {
        h = step / std::sqrt(v);
        const double v2 = v * 0.5;
        if (v == 1)
            c = cv1;
        else if (v == 2)
            c = cv2;
        else
            c = std::sqrt(v2) * 0.318309886 / (1 + ((-0.00268132716 / v2 + 0.00347222222) / v2 + 0.0833333333) / v2);
        c = std::log(c * r * g * h);
    }

    // Rows start at the midpoint and go outwards in pairs, the centre row
    // unpaired; within a row the nodes go outwards from the midpoint on each
    // side of the variance integral.
    double prob = 0;
    double gstep = g;
    double pk1 = 1, pk2 = 1;
    for (int k = 1; k <= kmax; ++k) {
        gstep -= g;
        do {
            gstep = -gstep;
            const double gk = gmid + gstep;
            double pk = 0;
            if (!(pk2 <= pcutk && k > kmin)) {
                const double w0 = c - gk * gk * 0.5;
                const double pz = NormalTailArea(gk, true);
                double x = NormalTailArea(gk - q, true) - pz;
                if (x > 0)
                    pk = std::exp(w0 + r1 * std::log(x));
                if (finiteDf) {
                    for (int side = 0; side < 2; ++side) {
                        const double hs = side == 0 ? h : -h;
                        for (int j = 1; j <= jmax; ++j) {
                            const int jj = j + side * jmax;
                            const double hj = hs * j;
                            const double ehj = std::exp(hj);
                            const double qw = q * ehj;
                            const double vw = v * (hj + 0.5 - ehj * ehj * 0.5);
                            double pj = 0;
                            x = NormalTailArea(gk - qw, true) - pz;
                            if (x > 0)
                                pj = std::exp(w0 + vw + r1 * std::log(x));
                            pk += pj;
                            if (pj > pcutj)
                                continue;
                            if (jj > jmin || k > kmin)
                                break;
                        }
                    }
                }
            }
            prob += pk;
            if (k > kmin && pk <= pcutk && pk1 <= pcutk)
                return prob;
            pk2 = pk1;
            pk1 = pk;
        } while (gstep > 0);
    }
    return prob;
}

double StudRangeQuantileStart(double p, double v, double r, int &fault)
{
    if (std::isnan(v) || v < 1 || !(r >= 2 && std::isfinite(r))) {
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
    if (std::isnan(v) || !(r >= 2 && std::isfinite(r)) || v < 1)
        fault = MathFaultDegreesOfFreedom;
    if (std::isnan(p) || p < 0 || p > 0.99)
        fault = MathFaultProbability;
    if (fault != MathFaultNone) {
        fault = MathFaultSearch;
        return 0;
    }

    int callFault = 0;
    const double x0 = StudRangeQuantileStart(0.85, v, r, callFault);
    const double p0 = StudRangeProb(x0, v, r, callFault);
    double low = 0;
    double high = x0;
    if (p0 < p) {
        double step = 0.009;
        double level = 0.999;
        double x1 = StudRangeQuantileStart(level, v, r, callFault);
        double p1 = StudRangeProb(x1, v, r, callFault);
        for (int tries = 0; (p0 - p) * (p1 - p) > 0 && tries < 20; ++tries) {
            step /= 10;
            level += step;
            x1 = StudRangeQuantileStart(level, v, r, callFault);
            p1 = StudRangeProb(x1, v, r, callFault);
        }
        if ((p0 - p) * (p1 - p) > 0) {
            low = x0;
            high = 1000;
        } else {
            low = std::min(x0, x1);
            high = std::max(x0, x1);
        }
    }

    // Bisection to |P - p| <= 0.0001; 200 halvings are far beyond what any
    // bracket needs, so running out of them means the search failed.
    double mid = 0;
    for (int i = 0; i < 200; ++i) {
        mid = (low + high) / 2;
        const double prob = StudRangeProb(mid, v, r, callFault);
        if (callFault != MathFaultNone) {
            fault = MathFaultSearch;
            return mid;
        }
        if (std::fabs(prob - p) <= 0.0001)
            return mid;
        if (prob > p)
            high = mid;
        else
            low = mid;
    }
    fault = MathFaultSearch;
    return mid;
}
