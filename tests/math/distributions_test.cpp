// Gamma and beta functions and the t, F, chi-square, Poisson, binomial and
// Kolmogorov-Smirnov distributions, against Boost.Math.
#include "math/math_library.h"
#include "core/shared_state.h"

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/poisson.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace bm = boost::math;

namespace {

// The fabs folds the sign, so a negative t gives the tail beyond |t|, at most 0.5, and never a
// value near 1. Boost's complement computes the upper tail directly; 1 - cdf would lose the digits
// of a small tail by cancellation.
double tUpper(double t, double df)
{
    return bm::cdf(bm::complement(bm::students_t(df), std::fabs(t)));
}

// Upper tail P(F > f). Boost throws a domain error for a negative f, so tests pass only positive
// values here and check f <= 0 against fixed answers.
double fUpper(double f, double df1, double df2)
{
    return bm::cdf(bm::complement(bm::fisher_f(df1, df2), f));
}

// Takes df before x, the same order as ChiSquareProb and the reverse of tUpper and fUpper.
double chiUpper(double df, double x)
{
    return bm::cdf(bm::complement(bm::chi_squared(df), x));
}

TEST(GammaBeta, LnGammaAndLnFactorialAgreeWithBoost)
{
    // The tolerance is absolute while ln Gamma grows: at x = 1e6 the value is about 1.28e7, so
    // 1e-7 asks for roughly 14 correct digits.
    for (double x : {0.5, 0.75, 1.0, 1.5, 2.0, 3.7, 10.0, 50.5, 171.0, 1000.0, 12345.6, 1e6}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(LnGamma(x), bm::lgamma(x), 1e-7);
    }
    // n! is Gamma(n + 1), hence the shift by one; n = 0 must give lgamma(1) = 0.
    for (int n = 0; n <= 1000; ++n) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(LnFactorial(n), bm::lgamma(n + 1.0), 1e-7);
    }
    // ln C(n, k) = lgamma(n + 1) - lgamma(k + 1) - lgamma(n - k + 1)
    for (auto [n, k] : std::vector<std::pair<int, int>>{{10, 3}, {250, 125}, {300, 7}, {1000, 500}}) {
        SCOPED_TRACE(n);
        // For (10, 3) this is ln 120 = 4.787. The 1.0 constants make the arguments double before
        // lgamma sees them.
        EXPECT_NEAR(LnBinomialCoef(n, k), bm::lgamma(n + 1.0) - bm::lgamma(k + 1.0) - bm::lgamma(n - k + 1.0), 1e-7);
    }
    // Zero has its own fixed answer of 0.0; only negative arguments are expected to come back as
    // SystemMissingValue.
    EXPECT_EQ(LnGamma(0), 0.0);
    EXPECT_EQ(LnGamma(-1.5), SystemMissingValue);
    EXPECT_EQ(LnFactorial(-1), SystemMissingValue);
}

TEST(GammaBeta, IncompleteBetaAgreesWithBoost)
{
    for (double a : {0.5, 1.0, 2.5, 10.0, 100.0, 1e4, 5e5}) {
        for (double b : {0.5, 1.0, 3.0, 50.0, 1e4, 5e5}) {
            for (double x : {0.0, 0.001, 0.1, 0.5, 0.9, 0.999, 1.0}) {
                SCOPED_TRACE(testing::Message() << a << " " << b << " " << x);
                // Boost's ibeta is the regularised form, running from 0 at x = 0 to 1 at x = 1.
                // Both ends are in the list, so IncompleteBeta must handle them without taking the
                // logarithm of 0.
                EXPECT_NEAR(IncompleteBeta(a, b, x), bm::ibeta(a, b, x), 1e-7);
            }
        }
    }
    // x must lie in [0, 1] and a must be positive; a = 0 is refused even though x and b are valid.
    EXPECT_EQ(IncompleteBeta(2, 3, -0.1), SystemMissingValue);
    EXPECT_EQ(IncompleteBeta(2, 3, 1.1), SystemMissingValue);
    EXPECT_EQ(IncompleteBeta(0, 3, 0.5), SystemMissingValue);
}

TEST(TDistribution, ProbabilityAgreesWithBoost)
{
    for (double df : {1.0, 2.0, 5.0, 10.0, 30.0, 100.0, 1000.0, 1e4, 1e5, 1e6}) {
        for (double t : {0.0, 0.1, 0.5, 1.0, 1.96, 3.0, 5.0, 10.0, 100.0, 1000.0}) {
            SCOPED_TRACE(testing::Message() << df << " " << t);
            EXPECT_NEAR(StudentTProb(t, df), tUpper(t, df), 1e-7);
            // The sign of t is ignored: StudentTProb(-1.96, df) must equal the tail beyond +1.96,
            // not one minus it. Callers can therefore double the result for a two-tailed test.
            EXPECT_NEAR(StudentTProb(-t, df), tUpper(t, df), 1e-7);
        }
    }
    // At t = 0 exactly half the distribution lies above, and the check is for equality, without a
    // tolerance.
    EXPECT_EQ(StudentTProb(0, 7), 0.5);
    EXPECT_EQ(StudentTProb(2, 0), 0.0); // any failure gives 0
    EXPECT_EQ(StudentTProb(NAN, 5), 0.0);
}

TEST(TDistribution, QuantileAgreesWithBoost)
{
    for (std::int64_t df : {1, 2, 3, 5, 6, 7, 8, 10, 30, 100, 1000, 50000, 980000}) {
        for (double q : {1e-10, 0.005, 0.01, 0.025, 0.05, 0.1, 0.2, 0.25, 0.4, 0.495}) {
            SCOPED_TRACE(testing::Message() << df << " " << q);
            // q is an upper-tail area, so small q means large positive t. The complement keeps q =
            // 1e-10 intact, where 1 - q would round away part of it.
            const double exact = bm::quantile(bm::complement(bm::students_t(double(df)), q));
            // The tolerance is absolute up to a quantile of 1 and relative beyond it. With df = 1
            // and q = 1e-10 the quantile is about 3.18e9, which allows an error of about 3.2.
            EXPECT_NEAR(StudentTQuantile(df, q), exact, 1e-9 * std::max(1.0, exact));
        }
    }
}

TEST(TDistribution, QuantileEdgeCases)
{
    // Zero df answers 0.0, unlike negative df below, which gives SystemMissingValue. The median, q
    // = 0.5, is also exactly 0.
    EXPECT_EQ(StudentTQuantile(0, 0.025), 0.0);
    EXPECT_EQ(StudentTQuantile(7, 0.5), 0.0);
    // Boost: quantile(complement(students_t(5), 0.025)) = 2.570582
    EXPECT_NEAR(StudentTQuantile(5, 0.975), StudentTQuantile(5, 0.025), 1e-13); // 1 - .975 is not .025 in binary
    EXPECT_NEAR(StudentTQuantile(5, 0.025), 2.570582, 1e-6);
    EXPECT_EQ(StudentTQuantile(-1, 0.025), SystemMissingValue);
    // q must lie strictly between 0 and 1: at either end the quantile would be infinite.
    EXPECT_EQ(StudentTQuantile(5, 0), SystemMissingValue);
    EXPECT_EQ(StudentTQuantile(5, 1), SystemMissingValue);
    EXPECT_EQ(StudentTQuantile(5, 1.2), SystemMissingValue);
    EXPECT_EQ(StudentTQuantile(5, -0.2), SystemMissingValue);
    EXPECT_EQ(StudentTQuantile(5, NAN), SystemMissingValue);
}

// The first estimate can lie below the quantile: lowering alone left
// (1, 0.25) at 0.9864 and (5, 0.1) at 1.4751.
TEST(TDistribution, QuantileRaisesAnEstimateBelowTheQuantile)
{
    // Boost: quantile(complement(students_t(1), 0.25)) = 1 exactly (tan(pi/4))
    const double t1 = StudentTQuantile(1, 0.25);
    // The two bounds differ on purpose: the lower one is tight, so that an estimate left at 0.9864
    // fails, and the upper one is loose, stopping a search that raises too far.
    EXPECT_GE(t1, 1.0 - 1e-8);
    EXPECT_LT(t1, 1.0001);
    // Boost: quantile(complement(students_t(5), 0.1)) = 1.475884
    const double t5 = StudentTQuantile(5, 0.1);
    // The margin of 1e-6 covers the rounding of the six-decimal constant and is still far smaller
    // than the gap to 1.4751.
    EXPECT_GE(t5, 1.475884 - 1e-6);
    EXPECT_LT(t5, 1.475884 + 1e-4);
}

// With df = 1 and q = 1e-6 the estimate is about 21 million unit steps above
// the quantile; the step counts are searched for instead of walked.
TEST(TDistribution, QuantileWithAFarEstimateIsFoundQuickly)
{
    for (double q : {1e-6, 1e-8}) {
        SCOPED_TRACE(q);
        // df = 1 is the Cauchy distribution: the quantile is 1/tan(pi q).
        const double exact = 1 / std::tan(3.14159265358979323846 * q);
        // The upper tail is 1/2 - atan(t)/pi, which solves to 1/tan(pi q): about 318310 for q =
        // 1e-6 and 3.18e7 for 1e-8. The comparison is by ratio because the size of t changes a
        // hundredfold between the two.
        const double t = StudentTQuantile(1, q);
        // Far out in the tail the probability itself is good to about 1e-7
        // relative (the beta fraction's stopping rule), and so is t.
        EXPECT_NEAR(t / exact, 1.0, 1e-7);
    }
}

TEST(FDistribution, ProbabilityAgreesWithBoost)
{
    for (double df1 : {1.0, 2.0, 5.0, 10.0, 30.0, 100.0, 1e4, 1e6}) {
        for (double df2 : {1.0, 3.0, 12.0, 60.0, 1e3, 1e6}) {
            for (double f : {0.01, 0.5, 1.0, 2.0, 5.0, 100.0, 1000.0}) {
                SCOPED_TRACE(testing::Message() << df1 << " " << df2 << " " << f);
                EXPECT_NEAR(FProb(f, df1, df2), fUpper(f, df1, df2), 1e-7);
            }
        }
    }
    // F is never negative, so at f <= 0 the whole distribution lies above and the answer is 1, not
    // missing. A zero df is a domain error.
    EXPECT_EQ(FProb(0, 1, 1), 1.0);
    EXPECT_EQ(FProb(-3, 1, 1), 1.0);
    EXPECT_EQ(FProb(2, 0, 5), SystemMissingValue);
}

// With F near 1 and both df near a million, 100 iterations of the beta
// fraction stopped before its own 3e-7 rule (error 7e-7 in FProb).
TEST(FDistribution, NearOneWithHugeDegreesOfFreedom)
{
    for (double df : {1e5, 5e5, 1e6}) {
        for (double f : {0.99, 0.995, 0.999, 1.0, 1.001, 1.005, 1.01}) {
            SCOPED_TRACE(testing::Message() << df << " " << f);
            EXPECT_NEAR(FProb(f, df, df), fUpper(f, df, df), 1e-7);
            // With equal df, F and 1/F have the same distribution and F = 1 gives exactly 0.5.
            // Doubling df2 removes that symmetry, so an answer that is right only in the symmetric
            // case fails.
            EXPECT_NEAR(FProb(f, df, 2 * df), fUpper(f, df, 2 * df), 1e-7);
        }
    }
}

TEST(ChiSquareDistribution, ProbabilityAgreesWithBoost)
{
    for (double df : {1.0, 2.0, 3.0, 5.0, 10.0, 30.0, 100.0, 500.0, 1000.0, 2000.0, 4000.0, 9801.0, 40000.0}) {
        // The mean of chi-square is df, so the factor places x relative to the centre. For df =
        // 40000 the standard deviation is about 283, and 0.99 is 400 below the mean, or 1.4
        // standard deviations.
        for (double factor : {0.01, 0.1, 0.5, 0.9, 0.99, 1.0, 1.01, 1.1, 2.0, 5.0}) {
            SCOPED_TRACE(testing::Message() << df << " " << factor);
            EXPECT_NEAR(ChiSquareProb(df, factor * df), chiUpper(df, factor * df), 1e-7);
        }
    }
    EXPECT_EQ(ChiSquareProb(3, 0), 1.0);
    EXPECT_EQ(ChiSquareProb(0, 2), SystemMissingValue);
}

// 100 terms of the incomplete gamma series and fraction are far from
// converged near the centre for large df: the fixed-length form gave .4967,
// .5098 and .5740 here.
TEST(ChiSquareDistribution, LargeDegreesOfFreedomNearTheCentre)
{
    // Boost: cdf(complement(chi_squared(df), df)) = .495795, .497026, .498100
    EXPECT_NEAR(ChiSquareProb(2000, 2000), chiUpper(2000, 2000), 1e-7);
    EXPECT_NEAR(ChiSquareProb(4000, 4000), chiUpper(4000, 4000), 1e-7);
    EXPECT_NEAR(ChiSquareProb(9801, 9801), chiUpper(9801, 9801), 1e-7);
    EXPECT_NEAR(ChiSquareProb(2000, 2000), 0.4958, 1e-4);
    double result = 0, lnGammaA = 0;
    // Chi-square with df and x is the incomplete gamma at a = df / 2 and x / 2, so this is the df
    // = 2000 case above, seen from the lower tail: 1 - 0.495795 = 0.504205. The second output is
    // ln Gamma(a).
    IncGammaSeries(1000, 1000, result, lnGammaA);
    EXPECT_NEAR(result, bm::gamma_p(1000.0, 1000.0), 1e-7);
    EXPECT_NEAR(lnGammaA, bm::lgamma(1000.0), 1e-7);
    // The continued fraction returns the upper tail Q where the series returned the lower tail P,
    // so the two results are not interchangeable. This call overwrites result, which is why the
    // series is checked first.
    IncGammaContFraction(1000, 1002, result, lnGammaA);
    EXPECT_NEAR(result, bm::gamma_q(1000.0, 1002.0), 1e-7);
}

TEST(CorrelationProbability, AgreesWithTheTDistribution)
{
    for (std::int64_t n : {3, 5, 10, 30, 100, 10000}) {
        // |r| = 1 is left out because the expected value below divides by 1 - r * r.
        for (double r : {0.0, 0.1, -0.3, 0.5, 0.9, -0.99, 0.9998}) {
            SCOPED_TRACE(testing::Message() << n << " " << r);
            const double df = double(n - 2);
            // t = |r| sqrt(df / (1 - r^2)) with n - 2 df. For n = 5 and r = 0.5 this is 0.5 *
            // sqrt(3 / 0.75) = 1 with 3 df. The probability is one-tailed and the same for r and
            // -r.
            const double expected = tUpper(std::fabs(r) * std::sqrt(df / (1 - r * r)), df);
            EXPECT_NEAR(CorrelationProb(n, r), expected, 1e-7);
            EXPECT_NEAR(CorrelationProbExact(n, r), expected, 1e-7);
        }
    }
    // No shortcut to 0 beyond |r| = .9999: R: pt(.99995 * sqrt(1 / (1 - .99995^2)), 1,
    // lower.tail = FALSE) = 0.00318311212489911, and with 18 df 9.2718599502824e-38.
    EXPECT_NEAR(CorrelationProb(3, 0.99995), 0.00318311212489911, 1e-9);
    // Compared as a ratio: against a value near 1e-37, any ordinary absolute tolerance would also
    // accept 0.
    EXPECT_NEAR(CorrelationProb(20, 0.99995) / 9.2718599502824e-38, 1.0, 1e-6);
    // A perfect correlation makes t infinite, so its tail is exactly 0; beyond |r| = 1 the answer
    // is missing.
    EXPECT_EQ(CorrelationProbExact(20, -1), 0.0);
    EXPECT_EQ(CorrelationProb(20, 1), 0.0);
    EXPECT_EQ(CorrelationProb(20, 1.5), SystemMissingValue);
    // Two cases give no test whatever r is.
    EXPECT_EQ(CorrelationProb(2, 1), SystemMissingValue);
    EXPECT_EQ(CorrelationProb(2, 0.99995), SystemMissingValue);
    EXPECT_EQ(CorrelationProb(2, 0.5), SystemMissingValue);
}

TEST(DiscreteDistributions, BinomialAgreesWithBoost)
{
    for (std::int64_t n : {1, 2, 10, 57, 1000}) {
        for (double p : {0.0, 0.01, 0.1, 0.3, 0.5, 0.9, 1.0}) {
            for (std::int64_t k : {std::int64_t(0), std::int64_t(1), n / 3, n / 2, n - 1, n}) {
                // Boost accepts only 0 <= k <= n. An n of 0 in the list would produce k = 1 and k
                // = -1, which this skips.
                if (k < 0 || k > n)
                    continue;
                SCOPED_TRACE(testing::Message() << k << " " << n << " " << p);
                const bm::binomial dist(double(n), p);
                EXPECT_NEAR(BinomialPointProb(k, n, p), bm::pdf(dist, double(k)), 1e-7);
                // The upper tail includes k itself, so it is the complement of the cdf at k - 1:
                // for n = 2, p = 0.5, k = 1 that is 0.75. k = 0 would ask Boost for -1, so its
                // value of 1 is written directly.
                const double upper = k == 0 ? 1.0 : bm::cdf(bm::complement(dist, double(k - 1)));
                EXPECT_NEAR(BinomialUpperTail(k, n, p), upper, 1e-7);
            }
        }
    }
    EXPECT_EQ(BinomialUpperTail(-1, 5, 0.5), SystemMissingValue);
    EXPECT_EQ(BinomialPointProb(6, 5, 0.5), SystemMissingValue);
    EXPECT_EQ(BinomialPointProb(1, 5, 1.5), SystemMissingValue);
}

TEST(DiscreteDistributions, PoissonAgreesWithBoost)
{
    for (double mean : {0.1, 1.0, 3.5, 20.0, 100.0, 500.0}) {
        for (std::int64_t k : {1, 2, 3, 5, 10, 25, 90, 100, 120, 480, 500, 560, 2000}) {
            SCOPED_TRACE(testing::Message() << k << " " << mean);
            // PoissonCumulative(k, mean) sums the terms below k, that is P(X <= k - 1). With k = 1
            // and mean 0.1 only the zero term counts, exp(-0.1) = 0.9048. The k list starts at 1
            // because Boost rejects -1.
            EXPECT_NEAR(PoissonCumulative(k, mean), bm::cdf(bm::poisson(mean), double(k - 1)), 1e-7);
        }
    }
    EXPECT_EQ(PoissonCumulative(0, 2.0), 0.0); // P(X <= -1), the empty sum
    EXPECT_EQ(PoissonCumulative(-4, 2.0), 0.0);
    EXPECT_EQ(PoissonCumulative(3, -1.0), SystemMissingValue);
}

// Q(lambda) = 2 sum_{i>=1} (-1)^(i-1) exp(-2 i^2 lambda^2), summed here in long
// double until the terms vanish.
long double kolmogorovSeries(long double lambda)
{
    long double sum = 0;
    // At lambda = 0.05 the terms fall below 1e-30 at i = 119, far inside the limit. lambda must
    // stay clear of 0: there the terms alternate between 2 and -2 and the sum ends at 0, although
    // Q is 1.
    for (int i = 1; i <= 2000; ++i) {
        // Odd terms add and even ones subtract. For lambda = 1 the first two are 0.270671 and
        // -0.000671, which already give 0.2700.
        const long double term = 2 * ((i % 2) ? 1 : -1) * std::exp(-2 * (long double)i * i * lambda * lambda);
        sum += term;
        if (std::fabs(term) < 1e-30L)
            break;
    }
    return sum;
}

TEST(DiscreteDistributions, KolmogorovSmirnovAgreesWithTheFullSeries)
{
    for (double lambda : {0.05, 0.1, 0.2, 0.3, 0.5, 0.7, 0.9, 1.0, 1.07, 1.1, 1.36, 1.5, 2.0, 2.5, 3.0}) {
        SCOPED_TRACE(lambda);
        EXPECT_NEAR(KolmogorovSmirnovQ(lambda), double(kolmogorovSeries(lambda)), 1e-7);
    }
    // Equality requires fixed answers at both extremes: the series at 3.5 is still about 4.6e-11,
    // not 0.
    EXPECT_EQ(KolmogorovSmirnovQ(3.5), 0.0);
    EXPECT_EQ(KolmogorovSmirnovQ(0.001), 1.0);
}

} // namespace

namespace {

// No function hands NaN or an infinity to its caller, and none hangs, for
// arguments outside its domain.
TEST(OddArguments, NeverNaNOrInfinity)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double odd[] = {NAN, inf, -inf, -1e300, -2.5, -1, 0, 1e-300, 0.5, 1, 2, 7, 1e6, 1e300};
    const std::int64_t counts[] = {-5, 0, 1, 2, 3, 10, 1000000};
    // Only finiteness is asked for here; which value comes back for a bad argument is checked in
    // MissingOrAFault.
    const auto finite = [](double v) { return std::isfinite(v); };
    int fault = 0;
    for (double x : odd) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(finite(NormalTailArea(x, true)));
        EXPECT_TRUE(finite(GaussQuantile(x, fault)));
        EXPECT_TRUE(finite(NormalQuantileApprox(x)));
        EXPECT_TRUE(finite(NormalUpperTail(x)));
        EXPECT_TRUE(finite(HypTangent(x)));
        EXPECT_TRUE(finite(FisherZ(x)));
        EXPECT_TRUE(finite(LnGamma(x)));
        EXPECT_TRUE(finite(LnFactorial(x)));
        EXPECT_TRUE(finite(KolmogorovSmirnovQ(x)));
        for (double y : odd) {
            EXPECT_TRUE(finite(RaiseToPower(x, y)));
            EXPECT_TRUE(finite(StudentTProb(x, y)));
            EXPECT_TRUE(finite(ChiSquareProb(x, y)));
            EXPECT_TRUE(finite(LnBinomialCoef(x, y)));
            // Starting at 0 gives both outputs a defined value even on a return path that does not
            // write them.
            double r1 = 0, r2 = 0;
            IncGammaSeries(x, y, r1, r2);
            EXPECT_TRUE(finite(r1) && finite(r2));
            IncGammaContFraction(x, y, r1, r2);
            EXPECT_TRUE(finite(r1) && finite(r2));
            // NAN is a float, and a braced list in a range-for must have a single element type,
            // hence the cast. The array odd declares double and needs none.
            for (double z : {double(NAN), -1.0, 0.0, 0.3, 1.0, 3.0, 1e6, inf}) {
                EXPECT_TRUE(finite(IncompleteBeta(x, y, z)));
                EXPECT_TRUE(finite(FProb(z, x, y)));
                EXPECT_TRUE(finite(StudRangeProb(z, x, y, fault)));
                EXPECT_TRUE(finite(StudRangeQuantileStart(z, x, y, fault)));
            }
        }
        for (std::int64_t n : counts) {
            EXPECT_TRUE(finite(StudentTQuantile(n, x)));
            EXPECT_TRUE(finite(CorrelationProb(n, x)));
            EXPECT_TRUE(finite(CorrelationProbExact(n, x)));
            EXPECT_TRUE(finite(PoissonCumulative(n, x)));
            // Division truncates toward zero, so k stays within 0..n for the nonnegative counts,
            // and n = -5 gives a negative k of -2 here and -1 below.
            EXPECT_TRUE(finite(BinomialUpperTail(n / 2, n, x)));
            EXPECT_TRUE(finite(BinomialPointProb(n / 3, n, x)));
            double lo = 0, up = 0;
            // x stands first for the correlation and then, in the second call, for the confidence
            // level.
            CorrelationConfInterval(n, 95, x, lo, up);
            EXPECT_TRUE(finite(lo) && finite(up));
            CorrelationConfInterval(n, x, 0.5, lo, up);
            EXPECT_TRUE(finite(lo) && finite(up));
        }
        double point = 0, one = 0, two = 0, mid = 0;
        FisherExact2x2(x, 3, 4, x, point, one, two, mid);
        EXPECT_TRUE(finite(point) && finite(one) && finite(two) && finite(mid));
    }
    // Only probabilities inside (0, 1) are used for StudRangeQuantile here, with infinity in each
    // of the next two arguments; values of p outside that range are in MissingOrAFault.
    for (double p : {0.5, 0.95, 0.99}) {
        for (double v : {1.0, 2.0, 1e6, inf}) {
            for (double r : {2.0, 3.0, 1e6, inf}) {
                EXPECT_TRUE(finite(StudRangeQuantile(p, v, r, fault)));
            }
        }
    }
    // A loop over every term up to this count would not finish, so the function has to stop early
    // or use another method.
    EXPECT_TRUE(finite(PoissonCumulative(std::numeric_limits<std::int64_t>::max(), 2e9)));
    EXPECT_EQ(PoissonCumulative(10, 1e15), SystemMissingValue);
}

} // namespace

namespace {

// The domain errors each function reports: its fault code, SystemMissingValue,
// or the fixed answer it has for them.
TEST(OddArguments, MissingOrAFault)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double missing = SystemMissingValue;
    for (double df : {0.0, -1.0, -inf, nan, inf}) {
        SCOPED_TRACE(df);
        EXPECT_EQ(FProb(2, df, 5), missing);
        EXPECT_EQ(FProb(2, 5, df), missing);
        EXPECT_EQ(StudentTProb(2, df), 0.0); // its fixed answer to any failure
        // Written as !(df > 0) so that NaN enters the branch, which df <= 0 would not do. Infinity
        // is the one value it leaves out.
        if (!(df > 0)) {
            EXPECT_EQ(ChiSquareProb(df, 3), missing);
        }
    }
    EXPECT_EQ(FProb(nan, 2, 3), missing);
    // An infinite F is not an error: nothing lies above +infinity and everything lies above
    // -infinity. Only NaN is missing.
    EXPECT_EQ(FProb(inf, 2, 3), 0.0);
    EXPECT_EQ(FProb(-inf, 2, 3), 1.0);
    for (double p : {-0.1, 1.1, nan, inf, -inf}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(StudentTQuantile(5, p), missing);
        EXPECT_EQ(BinomialPointProb(2, 5, p), missing);
        EXPECT_EQ(BinomialUpperTail(2, 5, p), missing);
        // Both functions return 0.0 on failure, which is also the median of a normal distribution,
        // so a caller must read the fault code to tell them apart. The second call overwrites it,
        // so each check directly follows its own call.
        int fault = -1;
        EXPECT_EQ(GaussQuantile(p, fault), 0.0);
        EXPECT_EQ(fault, MathFaultDegreesOfFreedom);
        EXPECT_EQ(StudRangeQuantile(p, 10, 3, fault), 0.0);
        EXPECT_EQ(fault, MathFaultSearch);
    }
    // Negative counts.
    EXPECT_EQ(BinomialPointProb(-1, 5, 0.5), missing);
    EXPECT_EQ(BinomialPointProb(2, -5, 0.5), missing);
    EXPECT_EQ(BinomialUpperTail(2, -5, 0.5), missing);
    EXPECT_EQ(CorrelationProb(-3, 0.5), missing);
    EXPECT_EQ(CorrelationProbExact(-3, 0.5), missing);
    EXPECT_EQ(StudentTQuantile(-4, 0.05), missing);
    EXPECT_EQ(FisherExactTwoTailed(-1, 2, 3, 4), missing);
    EXPECT_EQ(FisherExactOneTailed(1, 2, -3, 4), missing);
    EXPECT_EQ(PoissonCumulative(3, -1), missing);
    EXPECT_EQ(PoissonCumulative(3, nan), missing);
    EXPECT_EQ(NormalUpperTail(nan), missing);
    EXPECT_EQ(NormalUpperTail(inf), 0.0);
    double lower = 0, upper = 0;
    CorrelationConfInterval(30, 95, nan, lower, upper);
    EXPECT_EQ(lower, missing);
    CorrelationConfInterval(30, nan, 0.5, lower, upper);
    EXPECT_EQ(upper, missing);
    // A confidence level of 100 would need an infinite normal quantile, so it is reported as
    // missing.
    CorrelationConfInterval(30, 100, 0.5, lower, upper);
    EXPECT_EQ(upper, missing);
}

} // namespace
