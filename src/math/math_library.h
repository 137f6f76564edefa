#pragma once
// The statistics math library: distribution functions and their inverses,
// the gamma and beta functions behind them, exact tests and exact comparisons of
// doubles. Plain functions on doubles; the only state is the shared values of
// shared_state.h (the concordance counters and CaseCount).
//
// No function returns NaN or an infinity. An argument outside a function's
// domain gives SystemMissingValue, except where a function has a fault code
// (it then returns 0 and sets the code) or a fixed answer of its own
// (StudentTProb gives 0, FProb and ChiSquareProb give 1 at the origin).
#include <cstdint>

// Fault codes of the functions with a Fault out-parameter.
inline constexpr int MathFaultNone = 0;
inline constexpr int MathFaultDegreesOfFreedom = 1; // or number of means; GaussQuantile: p too near 0 or 1
inline constexpr int MathFaultProbability = 2;
inline constexpr int MathFaultSearch = 9;           // the quantile search failed

// exp(y ln x); 0 for x = 0 and y > 0.
double RaiseToPower(double x, double y);

// Normal distribution.
double NormalTailArea(double x, bool upper);            // AS 66, upper cut-off 13
double GaussQuantile(double p, int &fault);             // AS 70
double NormalQuantileApprox(double p);                  // z >= 0 for min(p, 1 - p)
double NormalUpperTail(double z);                       // one tail beyond |z|, full precision

// Studentized range: P(Q < q) for v >= 1 degrees of freedom (v above 25000
// taken as infinite) and r >= 2 means, by Copenhaver and Holland's
// integration; the quantile for 0 <= p <= .99 by a secant search to 1e-7
// from the AS 190.2 start (fault 9 when it does not converge).
double StudRangeProb(double q, double v, double r, int &fault);
double StudRangeQuantileStart(double p, double v, double r, int &fault);
double StudRangeQuantile(double p, double v, double r, int &fault);

double HypTangent(double x);
double FisherZ(double r);

// Gamma and beta functions.
double LnGamma(double x);
double BetaContFraction(double a, double b, double x);
double IncompleteBeta(double a, double b, double x);
void IncGammaSeries(double a, double x, double &result, double &lnGammaA);
void IncGammaContFraction(double a, double x, double &result, double &lnGammaA);
double LnFactorial(double x);
double LnBinomialCoef(double n, double k);

// Student t, F, chi-square, correlation.
double StudentTProb(double t, double df);               // P(T > |t|)
double StudentTQuantile(std::int64_t df, double p);     // t >= 0, P(T > t) = min(p, 1 - p), to the last bit
double FProb(double f, double df1, double df2);         // upper tail, to 1e-6 relative down to 1e-300
double ChiSquareProb(double df, double chiSquare);      // upper tail
double CorrelationProb(std::int64_t n, double r);       // one-tailed; SystemMissingValue below 3 cases
double CorrelationProbExact(std::int64_t n, double r);
void CorrelationConfInterval(std::int64_t n, double level, double r, double &lower,
                             double &upper);
double FisherZBound(double z, double r, double a, double b, double nu, double zeta);

// Other distributions.
double KolmogorovSmirnovQ(double lambda);
double PoissonCumulative(std::int64_t k, double mean);  // P(X <= k - 1)
double BinomialUpperTail(std::int64_t k, std::int64_t n, double p); // P(X >= k)
double BinomialPointProb(std::int64_t k, std::int64_t n, double p); // P(X = k), to 1e-10 relative

// One-tailed normal probability of S = AssocConcordant - AssocDiscordant, from
// CaseCount and the concordance counters of shared_state.h.
double RankAssocZProb();

// Fisher's exact test of the table with rows (a, b) and (c, d).
void FisherExact2x2(double a, double b, double c, double d, double &point, double &oneTailed,
                    double &twoTailed, double &midP);
double FisherExactOneTailed(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d);
// The two-tailed value of FisherExact2x2 (R's fisher.test), except that
// when no table of the other tail is as improbable as the observed one it
// is twice the one-tailed value, capped at 1 (1/1/1/20 gives .340 where
// the sum of the tables as improbable gives .170). A page that prints it
// must say that it is the doubled one-tailed value in that case.
double FisherExactTwoTailed(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d);

// Exact comparisons (no tolerance) and exchanges.
void SwapDouble(double &a, double &b);
void SwapReal(double &a, double &b);
bool RealLess(double x, double y);
bool RealGreater(double x, double y);
bool RealEqual(double x, double y);
bool RealNotEqual(double x, double y);
