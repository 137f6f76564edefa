#pragma once
// Full-precision building blocks for the tails the published routines lose:
// small upper tails that the routines take as 1 minus a value near 1, and
// quantiles that must land on the digit a confidence bound prints. Used
// inside the math library only; every function assumes arguments already
// checked by its caller (finite, in its domain).

namespace precise {

// Stirling's correction ln Gamma(x) - ((x - 1/2) ln x - x + ln sqrt(2 pi)),
// x > 0.
double stirlingCorrection(double x);

// ln B(a, b) for a, b > 0, without the cancellation of three large
// ln Gamma values.
double lnBeta(double a, double b);

// The two tails of the regularized incomplete beta: lower I_x(a, b) and
// upper 1 - I_x(a, b). x and y = 1 - x are given separately, with their
// logarithms, so that a caller can pass both without cancellation. Each
// tail is summed directly where it is the smaller one.
struct BetaArgument
{
    double x, y;      // x + y = 1
    double lnX, lnY;  // ln x, ln y
};
double incompleteBetaLower(double a, double b, const BetaArgument &arg);
double incompleteBetaUpper(double a, double b, const BetaArgument &arg);

// P(T > t) for Student's t with df > 0 degrees of freedom, t >= 0.
double studentUpperTail(double t, double df);
// The density of Student's t.
double studentDensity(double t, double df);
// t >= 0 with P(T > t) = q, 0 < q <= 0.5.
double studentUpperQuantile(double q, double df);

// z with P(Z > z) = q for the standard normal, 0 < q < 1.
double normalUpperQuantile(double q);

// P(X = k) of a binomial (n, p) variable, 0 <= k <= n, 0 <= p <= 1,
// from the saddle-point form of the point probability (Loader), good to
// about 1e-14 relative wherever the value is a normal double.
double binomialPoint(double k, double n, double p);

} // namespace precise
