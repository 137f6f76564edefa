/*
 * Holds the shared counters and results and resets them. The reset repeats the initial values, so
 * a new variable needs its value in both places.
 */
#include "core/shared_state.h"

std::int64_t CaseCount = 0;
bool StripLeadingZero = true;
std::int64_t AssocConcordant = 0;
std::int64_t AssocDiscordant = 0;
std::int64_t AssocPairsX = 0;
std::int64_t AssocPairsY = 0;
long double AssocTriplesX = 0;
long double AssocTriplesY = 0;
std::array<double, 50> ResultValues{};
double Intercept = 0.0;

void resetSharedState()
{
    CaseCount = 0;
    StripLeadingZero = true;
    AssocConcordant = AssocDiscordant = AssocPairsX = AssocPairsY = 0;
    AssocTriplesX = AssocTriplesY = 0;
    ResultValues.fill(0.0);
    Intercept = 0.0;
}
