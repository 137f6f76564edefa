// Studentized range against published table values (Boost has no such
// distribution).
#include "math/math_library.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct TableValue
{
    double p, r, v, q;
};

// Upper percentage points of the studentized range, from the published
// tables (Harter's; v = 1000 stands in for infinite df).
const TableValue kTable[] = {
    {0.95, 3, 10, 3.877}, {0.95, 2, 10, 3.151}, {0.95, 4, 20, 3.958}, {0.95, 10, 60, 4.646},
    {0.95, 5, 120, 3.917}, {0.95, 3, 1000, 3.314}, {0.99, 3, 10, 5.270}, {0.99, 5, 20, 5.293},
};

TEST(StudentizedRange, ProbabilityAtTableValues)
{
    for (const TableValue &t : kTable) {
        SCOPED_TRACE(testing::Message() << t.p << " r=" << t.r << " v=" << t.v);
        int fault = -1;
        EXPECT_NEAR(StudRangeProb(t.q, t.v, t.r, fault), t.p, 2e-4);
        EXPECT_EQ(fault, 0);
    }
}

// The search stops once |P - p| <= 0.0001, and the integration of AS 190
// lies about 1.2e-4 below the true probability at these points (a direct
// numerical integration gives P(3.877; 10, 3) = 0.95001, AS 190 0.94988).
// Both move q by up to (1e-4 + 1.5e-4) / density: about 0.0045 at .95
// (density near 0.058) and 0.02 at .99 (near 0.011).
TEST(StudentizedRange, QuantileNearTableValues)
{
    for (const TableValue &t : kTable) {
        SCOPED_TRACE(testing::Message() << t.p << " r=" << t.r << " v=" << t.v);
        int fault = -1;
        const double q = StudRangeQuantile(t.p, t.v, t.r, fault);
        EXPECT_EQ(fault, 0);
        EXPECT_NEAR(q, t.q, t.p == 0.95 ? 0.0045 : 0.02);
        int probFault = -1;
        EXPECT_NEAR(StudRangeProb(q, t.v, t.r, probFault), t.p, 1e-4); // the stopping rule
    }
}

TEST(StudentizedRange, Faults)
{
    int fault = -1;
    EXPECT_EQ(StudRangeQuantile(0.995, 10, 3, fault), 0.0);
    EXPECT_EQ(fault, 9);
    EXPECT_EQ(StudRangeQuantile(0.95, 0.5, 3, fault), 0.0);
    EXPECT_EQ(fault, 9);
    EXPECT_EQ(StudRangeQuantile(0.95, 10, 1, fault), 0.0);
    EXPECT_EQ(fault, 9);
    EXPECT_EQ(StudRangeProb(0, 10, 3, fault), 0.0);
    EXPECT_EQ(fault, 0);
    EXPECT_EQ(StudRangeProb(-1, 10, 3, fault), 0.0);
    EXPECT_EQ(fault, 0);
    EXPECT_EQ(StudRangeProb(2, 1, 1, fault), 0.0);
    EXPECT_EQ(fault, 1);
    EXPECT_EQ(StudRangeProb(2, 0.5, 3, fault), 0.0);
    EXPECT_EQ(fault, 1);
    EXPECT_EQ(StudRangeQuantileStart(0.95, 10, 3, fault) > 0, true);
    EXPECT_EQ(fault, 0);
}

// With 10000 means and 1 df the integration never reaches .99 below 1000,
// so the bisection closes in on 1000 without meeting its tolerance; an
// uncapped search never ends there.
TEST(StudentizedRange, BisectionIsCapped)
{
    int fault = -1;
    const double q = StudRangeQuantile(0.99, 1, 10000, fault);
    EXPECT_EQ(fault, 9);
    EXPECT_NEAR(q, 1000, 1e-6); // the last midpoint
}

} // namespace
