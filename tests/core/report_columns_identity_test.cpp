// FormatNumberColumn takes a quick route for ordinary numbers; whatever the
// route, the text must be the one the exact decimal expansion gives, to the
// character, since it prints every number of every page.
#include "core/report_columns.h"
#include "core/shared_state.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

class ReportColumnsIdentity : public testing::Test
{
protected:
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        resetSharedState();
    }
};

std::vector<double> identityValues()
{
    std::vector<double> values;
    const auto both = [&values](double v) {
        values.push_back(v);
        values.push_back(-v);
    };
    // Zeros, integers and the missing codes.
    both(0.0);
    for (double v : {1.0, 2.0, 7.0, 9.0, 10.0, 42.0, 99.0, 100.0, 999.0, 1000.0, 12345.0, 999999.0, 1234567.0,
                     9007199254740992.0, 1e15, 1e16, 1e17})
        both(v);
    values.push_back(SystemMissingValue);
    values.push_back(double(IntegerMissingValue));
    values.push_back(-99.0);
    values.push_back(-9.0);
    // Binary fractions that lie exactly on a rounding tie at some decimals.
    for (int j = 1; j <= 20; ++j)
        for (int m : {1, 3, 5, 7, 13, 101, 2047})
            both(std::ldexp(double(m), -j));
    for (double v : {0.125, 2.5, 0.5, 1.5, 6.25, 0.0625, 1.125, 12.375, 999.5, 9999.5, 99.95, 0.5e-3, 2.675, 1.005,
                     0.045, 1.0785})
        both(v);
    // Decimal near-ties (x.yyy5 stored just above or below the tie) and their
    // neighbours one unit in the last place away.
    for (int k = 0; k <= 15; ++k) {
        for (double base : {0.0, 1.0, 2.0, 12.0, 123.0, 98765.0}) {
            const double tie = base + 0.5 * std::pow(10.0, -k);
            both(tie);
            both(std::nextafter(tie, 0.0));
            both(std::nextafter(tie, 1e300));
        }
    }
    // Around powers of ten, where rounding carries into a new digit.
    for (int e = -16; e <= 20; ++e) {
        const double p = std::pow(10.0, e);
        both(p);
        both(std::nextafter(p, 0.0));
        both(std::nextafter(p, 1e300));
        for (int k = 0; k <= 15; ++k) {
            both(p - 0.5 * std::pow(10.0, -k));
            both(p - 0.4 * std::pow(10.0, -k));
        }
    }
    // Huge, tiny and not numbers.
    for (double v : {1e300, 1.7976931348623157e308, 1e-300, 2.2250738585072014e-308, 4.9406564584124654e-324, 1e-20,
                     3.14159e-7})
        both(v);
    both(std::numeric_limits<double>::infinity());
    values.push_back(std::numeric_limits<double>::quiet_NaN());
    // Random doubles of every magnitude: random digits times 10^e, and
    // random bit patterns.
    std::uint64_t seed = 23;
    const auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return seed;
    };
    for (int i = 0; i < 800; ++i) {
        const double digits = double(next() >> 11) / double(1ull << 53);
        const int e = int((next() >> 33) % 44) - 22;
        both(digits * std::pow(10.0, e));
    }
    for (int i = 0; i < 300; ++i) {
        const double v = std::bit_cast<double>(next());
        if (std::isfinite(v))
            values.push_back(v);
        // exponents in the range of ordinary data
        const std::uint64_t bits = (next() & 0x800FFFFFFFFFFFFFull) | (std::uint64_t(1000 + next() % 60) << 52);
        values.push_back(std::bit_cast<double>(bits));
    }
    return values;
}

TEST_F(ReportColumnsIdentity, QuickRouteGivesTheExactText)
{
    const std::vector<double> values = identityValues();
    const int widths[] = {-1, 0, 1, 2, 3, 4, 6, 8, 10, 12, 16, 17, 20, 32};
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        for (bool strip : {true, false}) {
            StripLeadingZero = strip;
            for (int width : widths) {
                for (int decimals = -1; decimals <= 18; ++decimals) {
                    for (double x : values) {
                        const QString quick = FormatNumberColumn(width, decimals, x);
                        const QString exact = FormatNumberColumnExact(width, decimals, x);
                        if (quick != exact) // one message per difference, not one check per case
                            ADD_FAILURE() << locale.name().toStdString() << " strip " << strip << " width " << width
                                          << " decimals " << decimals << " x " << std::hexfloat << x
                                          << std::defaultfloat << ": \"" << quick.toStdString() << "\" against \""
                                          << exact.toStdString() << "\"";
                    }
                }
            }
        }
    }
}

} // namespace
