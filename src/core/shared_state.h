#pragma once
// Values shared by the analysis engines, the data readers and the report
// formatter. Everything runs on the user-interface thread, so these are plain
// variables.
#include <array>
#include <cstdint>

// The system-missing value of every analysis: an empty cell, a result that
// cannot be computed. Printed as blanks.
inline constexpr double SystemMissingValue = -1.66e308;

// The missing code of integer table cells (bit pattern F3333334 hex).
inline constexpr std::int32_t IntegerMissingValue = -214748364;

// Case rows entered into the running analysis' case matrix.
extern std::int64_t CaseCount;

// Report numbers drop the zero before the decimal separator ("  .500").
extern bool StripLeadingZero;

// Counters of the concordance test, prepared by the crosstab and association
// engines and read by RankAssocZProb.
extern std::int64_t AssocConcordant;
extern std::int64_t AssocDiscordant;
extern std::int64_t AssocPairsX;
extern std::int64_t AssocPairsY;
extern long double AssocTriplesX;
extern long double AssocTriplesY;

// Shared result array of the regression and descriptive engines; after a
// fitted line ResultValues[0] holds its slope and Intercept its intercept.
extern std::array<double, 50> ResultValues;
extern double Intercept;

// Puts the values above back to their start-up state.
void resetSharedState();
