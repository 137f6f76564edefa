// Fisher's exact test, the concordance test and the confidence interval of
// a correlation.
#include "math/math_library.h"
#include "core/shared_state.h"

#include <boost/math/distributions/hypergeometric.hpp>
#include <boost/math/distributions/normal.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bm = boost::math;

namespace {

struct FisherExpected
{
    double point, oneTailed, twoTailed;
};

// Hypergeometric sums with Boost: the one tail runs from the observed a away
// from the mode on the side of the smaller a*d (the lower tail when
// a*d <= b*c); the other tail adds every table no more probable than 1.0001
// times the observed one.
FisherExpected fisherByHypergeometric(unsigned a, unsigned b, unsigned c, unsigned d)
{
    const unsigned r1 = a + b, c1 = a + c, n = a + b + c + d;
    const bm::hypergeometric_distribution<double> dist(c1, r1, n);
    const unsigned lo = r1 + c1 > n ? r1 + c1 - n : 0;
    const unsigned hi = std::min(r1, c1);
    const double observed = bm::pdf(dist, a);
    const bool lowerTail = double(a) * d <= double(b) * c;
    double one = 0, other = 0;
    for (unsigned k = lo; k <= hi; ++k) {
        const double pk = bm::pdf(dist, k);
        if (lowerTail ? k <= a : k >= a)
            one += pk;
        else if (pk <= 1.0001 * observed)
            other += pk;
    }
    return {observed, one, std::min(1.0, one + other)};
}

TEST(FisherExact, AgreesWithHypergeometricSums)
{
    const std::vector<std::array<unsigned, 4>> tables = {
        {3, 1, 1, 3}, {1, 3, 3, 1}, {10, 2, 3, 15}, {2, 10, 15, 3}, {0, 7, 9, 1}, {12, 0, 0, 9},
        {5, 5, 5, 5}, {1, 40, 30, 2}, {100, 90, 80, 120}, {0, 1, 1, 0}, {7, 0, 3, 0}, {25, 3, 2, 31},
    };
    for (const auto &t : tables) {
        SCOPED_TRACE(testing::Message() << t[0] << " " << t[1] << " " << t[2] << " " << t[3]);
        const FisherExpected e = fisherByHypergeometric(t[0], t[1], t[2], t[3]);
        double point, one, two, mid;
        FisherExact2x2(t[0], t[1], t[2], t[3], point, one, two, mid);
        EXPECT_NEAR(point, e.point, 1e-7);
        EXPECT_NEAR(one, e.oneTailed, 1e-7);
        EXPECT_NEAR(mid, e.oneTailed - e.point / 2, 1e-7);
        EXPECT_NEAR(FisherExactOneTailed(t[0], t[1], t[2], t[3]), e.oneTailed, 1e-7);
        if (std::fabs(one - two) > 0) {
            EXPECT_NEAR(two, e.twoTailed, 1e-7);
            EXPECT_NEAR(FisherExactTwoTailed(t[0], t[1], t[2], t[3]), e.twoTailed, 1e-7);
        }
    }
    // fisher.test(matrix(c(3,1,1,3),2))$p.value = 34/70 by hand:
    // P(a = 3 or 4) + P(a = 0 or 1) = (16 + 1 + 16 + 1) / 70
    EXPECT_NEAR(FisherExactTwoTailed(3, 1, 1, 3), 34.0 / 70, 1e-7);
}

// a = 0, b = 5, c = 0, d = 5 has an empty first column: both tails are empty,
// one- and two-tailed are 1, and doubling gave 2.
TEST(FisherExact, DoubledValueIsCappedAtOne)
{
    double point, one, two, mid;
    FisherExact2x2(0, 5, 0, 5, point, one, two, mid);
    EXPECT_EQ(one, 1.0);
    EXPECT_EQ(two, 1.0);
    EXPECT_EQ(FisherExactTwoTailed(0, 5, 0, 5), 1.0);
    // By hand for (0, 3, 2, 1), r1 = 3, c1 = 2, N = 6: P(a = 0, 1, 2) =
    // 3/15, 9/15, 3/15. One tail is a = 0; a = 2 is as probable as the
    // observed table and joins the two-tailed value, 6/15.
    EXPECT_NEAR(FisherExactOneTailed(0, 3, 2, 1), 3.0 / 15, 1e-7);
    EXPECT_NEAR(FisherExactTwoTailed(0, 3, 2, 1), 6.0 / 15, 1e-7);
}

TEST(FisherExact, BadCellsGiveMissing)
{
    double point, one, two, mid;
    FisherExact2x2(-1, 2, 3, 4, point, one, two, mid);
    EXPECT_EQ(point, SystemMissingValue);
    EXPECT_EQ(two, SystemMissingValue);
    FisherExact2x2(NAN, 2, 3, 4, point, one, two, mid);
    EXPECT_EQ(one, SystemMissingValue);
    EXPECT_EQ(FisherExactTwoTailed(-1, 0, 0, 0), SystemMissingValue);
}

double normalUpper(double z)
{
    return bm::cdf(bm::complement(bm::normal(), z));
}

class RankAssocTest : public testing::Test
{
protected:
    void TearDown() override { resetSharedState(); }
};

TEST_F(RankAssocTest, NoTiesIsTheNormalTailOfS)
{
    for (std::int64_t n : {3, 10, 50, 1000}) {
        SCOPED_TRACE(n);
        resetSharedState();
        CaseCount = n;
        AssocConcordant = n * (n - 1) / 3;
        AssocDiscordant = n * (n - 1) / 2 - AssocConcordant;
        const double s = double(AssocConcordant - AssocDiscordant);
        const double var = double(n) * (n - 1) * (2 * n + 5) / 18;
        EXPECT_NEAR(RankAssocZProb(), normalUpper(std::fabs(s) / std::sqrt(var)), 1e-7);
    }
}

// R's cor.test(x, y, method = "kendall", exact = FALSE, continuity = FALSE)
// gives twice the normal tail of S over the tie-corrected variance
//   (v0 - vt - vu)/18 + v1/(2n(n-1)) + v2/(9n(n-1)(n-2));
// that variance is written out here and the tail taken with Boost. With ties
// in pairs only it equals the module's formula when the caller counts the
// pairs tied on each variable and the sums of t(t-1)(t-2)/3.
TEST_F(RankAssocTest, TiedSampleMatchesKendallTestVariance)
{
    const std::vector<double> x = {1, 2, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9};
    const std::vector<double> y = {2, 1, 3, 3, 5, 4, 6, 6, 8, 7, 10, 9};
    const std::int64_t n = std::int64_t(x.size());
    std::int64_t concordant = 0, discordant = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        for (std::size_t j = i + 1; j < x.size(); ++j) {
            const double s = (x[i] - x[j]) * (y[i] - y[j]);
            concordant += s > 0;
            discordant += s < 0;
        }
    }
    const auto tieSums = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        double pairs = 0, triples = 0, sum1 = 0, sum2 = 0, sumVt = 0;
        for (std::size_t i = 0; i < v.size();) {
            std::size_t j = i;
            while (j < v.size() && v[j] == v[i])
                ++j;
            const double t = double(j - i);
            pairs += t * (t - 1) / 2;
            triples += t * (t - 1) * (t - 2) / 3;
            sum1 += t * (t - 1);
            sum2 += t * (t - 1) * (t - 2);
            sumVt += t * (t - 1) * (2 * t + 5);
            i = j;
        }
        return std::array<double, 5>{pairs, triples, sum1, sum2, sumVt};
    };
    const auto tx = tieSums(x), ty = tieSums(y);
    const double dn = double(n);
    const double var = (dn * (dn - 1) * (2 * dn + 5) - tx[4] - ty[4]) / 18 + tx[2] * ty[2] / (2 * dn * (dn - 1))
        + tx[3] * ty[3] / (9 * dn * (dn - 1) * (dn - 2));
    const double expected = normalUpper(std::fabs(double(concordant - discordant)) / std::sqrt(var));

    CaseCount = n;
    AssocConcordant = concordant;
    AssocDiscordant = discordant;
    AssocPairsX = std::int64_t(tx[0]);
    AssocPairsY = std::int64_t(ty[0]);
    AssocTriplesX = tx[1];
    AssocTriplesY = ty[1];
    EXPECT_NEAR(RankAssocZProb(), expected, 1e-7);
}

// n < 3 divided by N3 = 0 and V = 0 by zero; above about 2.09 million cases
// N3 left the 64-bit range.
TEST_F(RankAssocTest, DegenerateAndHugeCounts)
{
    CaseCount = 2;
    AssocConcordant = 1;
    EXPECT_EQ(RankAssocZProb(), SystemMissingValue);
    CaseCount = 3;
    AssocConcordant = 0;
    AssocPairsX = AssocPairsY = 3;
    AssocTriplesX = AssocTriplesY = 2;
    EXPECT_EQ(RankAssocZProb(), SystemMissingValue); // every pair tied: V = 0

    resetSharedState();
    const std::int64_t n = 3000000;
    CaseCount = n;
    AssocConcordant = n * (n - 1) / 4 + 2000000000;
    AssocDiscordant = n * (n - 1) / 2 - AssocConcordant;
    const double dn = double(n);
    const double s = double(AssocConcordant - AssocDiscordant);
    EXPECT_NEAR(RankAssocZProb(), normalUpper(s / std::sqrt(dn * (dn - 1) * (2 * dn + 5) / 18)), 1e-7);
}

TEST(CorrelationInterval, MirrorAndLimits)
{
    for (std::int64_t n : {3, 10, 100}) {
        for (double r : {0.0, 0.3, 0.75, 0.99}) {
            SCOPED_TRACE(testing::Message() << n << " " << r);
            double lo, up, mlo, mup;
            CorrelationConfInterval(n, 95, r, lo, up);
            CorrelationConfInterval(n, 95, -r, mlo, mup);
            EXPECT_NEAR(mlo, -up, 1e-15);
            EXPECT_NEAR(mup, -lo, 1e-15);
            EXPECT_LT(lo, r);
            EXPECT_GT(up, r);
        }
    }
    double lo, up;
    CorrelationConfInterval(20, 95, 1, lo, up);
    EXPECT_EQ(lo, 1.0);
    EXPECT_EQ(up, 1.0);
    // r = -1 took the logarithm of 0.
    CorrelationConfInterval(20, 95, -1, lo, up);
    EXPECT_EQ(lo, -1.0);
    EXPECT_EQ(up, -1.0);
    // n <= 1 divided by nu = 0.
    CorrelationConfInterval(1, 95, 0.5, lo, up);
    EXPECT_EQ(lo, SystemMissingValue);
    EXPECT_EQ(up, SystemMissingValue);
    CorrelationConfInterval(0, 95, 0.5, lo, up);
    EXPECT_EQ(up, SystemMissingValue);
}

// For large n the expansion tends to the plain Fisher z interval
// tanh(atanh(r) -+ z / sqrt(n - 3)); with n = 10000 the two agree to 1e-4.
TEST(CorrelationInterval, LargeSampleApproachesFisherZ)
{
    const double z = bm::quantile(bm::complement(bm::normal(), 0.025));
    double lo, up;
    CorrelationConfInterval(10000, 95, 0.4, lo, up);
    EXPECT_NEAR(lo, std::tanh(std::atanh(0.4) - z / std::sqrt(9997.0)), 1e-4);
    EXPECT_NEAR(up, std::tanh(std::atanh(0.4) + z / std::sqrt(9997.0)), 1e-4);
}

} // namespace
