// Normal distribution and the small helpers, against Boost.Math.
#include "math/math_library.h"
#include "core/shared_state.h"

#include <boost/math/distributions/normal.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace {

const boost::math::normal standardNormal;

double upperTail(double z)
{
    // Taking the complement computes the tail itself; 1 - cdf(z) would round to 0 far out, as at z
    // = 10, where the area is about 7.6e-24.
    return boost::math::cdf(boost::math::complement(standardNormal, z));
}

TEST(NormalDistribution, TailAreasAgreeWithBoost)
{
    for (double z : {-40.0, -13.1, -13.0, -7.0, -3.0, -1.28, -0.5, 0.0, 0.3, 1.28, 1.3, 2.5, 5.0,
                     7.0, 10.0, 13.0, 13.1, 20.0, 40.0, 100.0, 101.0}) {
        SCOPED_TRACE(z);
        EXPECT_NEAR(NormalTailArea(z, true), upperTail(z), 1e-7);
        EXPECT_NEAR(NormalTailArea(z, false), 1 - upperTail(z), 1e-7);
        // NormalUpperTail ignores the sign of z, hence the fabs: at z = -3 it gives about 0.00135,
        // while NormalTailArea(-3, true) gives about 0.99865.
        EXPECT_NEAR(NormalUpperTail(z), upperTail(std::fabs(z)), 1e-7);
    }
}

TEST(NormalDistribution, TailAreaCutOffs)
{
    EXPECT_EQ(NormalTailArea(-20, true), 1.0);
    // The true area, about 2.8e-89, would fit a double, so the exact 0 pins a cut-off, which must
    // lie beyond z = 10 for the ratio check below to hold.
    EXPECT_EQ(NormalTailArea(20, true), 0.0);
    // Boost: cdf(complement(normal(), 10)) = 7.6198530241605e-24
    EXPECT_NEAR(NormalTailArea(10, true) / 7.6198530241605e-24, 1.0, 1e-4);
    EXPECT_EQ(NormalTailArea(10, false), 1 - NormalTailArea(10, true));
    EXPECT_EQ(NormalUpperTail(101), 0.0);
}

TEST(NormalDistribution, GaussQuantileAgreesWithBoost)
{
    for (double p : {1e-20, 1e-15, 1e-10, 1e-5, 0.001, 0.025, 0.1, 0.3, 0.5, 0.7, 0.9, 0.975, 0.999,
                     1 - 1e-10, 1 - 1e-15}) {
        SCOPED_TRACE(p);
        // Starts at -1, so the 0 expected below proves that the call set it.
        int fault = -1;
        EXPECT_NEAR(GaussQuantile(p, fault), boost::math::quantile(standardNormal, p), 1e-7);
        EXPECT_EQ(fault, 0);
    }
}

TEST(NormalDistribution, GaussQuantileFaults)
{
    int fault = -1;
    EXPECT_EQ(GaussQuantile(0.5, fault), 0.0);
    EXPECT_EQ(fault, 0);
    // A failure also returns 0.0, the true quantile of p = 0.5, so only fault tells the two apart.
    // 1e-25 is refused although it is a probability; 1e-20 still works in the test above.
    EXPECT_EQ(GaussQuantile(1e-25, fault), 0.0);
    EXPECT_EQ(fault, 1);
    EXPECT_EQ(GaussQuantile(1.5, fault), 0.0);
    EXPECT_EQ(fault, 1);
    EXPECT_NEAR(GaussQuantile(0.975, fault), 1.959964, 1e-6); // Boost: quantile(normal(), 0.975)
}

TEST(NormalDistribution, QuantileApproximationWithinItsPublishedBound)
{
    for (double p : {1e-10, 1e-6, 1e-3, 0.01, 0.025, 0.05, 0.1, 0.2, 0.3, 0.4, 0.45, 0.5}) {
        SCOPED_TRACE(p);
        // Negated to match the function, which returns the distance from 0 without a sign: p =
        // 0.025 and p = 0.975 both give about 1.96.
        const double exact = -boost::math::quantile(standardNormal, p);
        EXPECT_NEAR(NormalQuantileApprox(p), exact, 3e-3);
        EXPECT_NEAR(NormalQuantileApprox(1 - p), exact, 3e-3); // the smaller tail either way
        EXPECT_GE(NormalQuantileApprox(p), 0.0);
    }
    EXPECT_EQ(NormalQuantileApprox(0), SystemMissingValue);
    EXPECT_EQ(NormalQuantileApprox(1), SystemMissingValue);
    EXPECT_EQ(NormalQuantileApprox(1e-320), SystemMissingValue);
}

TEST(SmallHelpers, TanhFisherZPowerAndComparisons)
{
    for (double x : {-400.0, -21.0, -20.0, -3.0, -0.2, 0.0, 0.7, 19.0, 20.0, 21.0, 400.0}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(HypTangent(x), std::tanh(x), 1e-15); // C library tanh
    }
    EXPECT_EQ(HypTangent(400), 1.0);
    EXPECT_EQ(HypTangent(-400), -1.0);
    EXPECT_NEAR(FisherZ(0.5), std::atanh(0.5), 1e-15);
    EXPECT_EQ(FisherZ(1), SystemMissingValue);
    EXPECT_EQ(FisherZ(-1), SystemMissingValue);
    EXPECT_NEAR(RaiseToPower(2, 10), 1024, 1e-9);
    EXPECT_EQ(RaiseToPower(0, 2), 0.0);
    // A negative base is refused even with a whole exponent, where the power would be 4.
    EXPECT_EQ(RaiseToPower(-2, 2), SystemMissingValue);
    EXPECT_EQ(RaiseToPower(10, 400), SystemMissingValue); // overflow

    EXPECT_TRUE(RealLess(1, 1 + 1e-15));
    EXPECT_FALSE(RealEqual(0.1 + 0.2, 0.3)); // exact, no tolerance
    EXPECT_TRUE(RealNotEqual(0.1 + 0.2, 0.3));
    EXPECT_TRUE(RealGreater(2, 1));
    double a = 1, b = 2;
    SwapDouble(a, b);
    EXPECT_EQ(a, 2.0);
    SwapReal(a, b);
    EXPECT_EQ(a, 1.0);
}

} // namespace
