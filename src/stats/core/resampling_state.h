#pragma once
// What the full-analysis resampler hands to the regression and GLM passes
// while it reruns an analysis on a replicated sample: a flag, and how often
// each case unit enters the sample.
//
// A case unit is one weight unit of a record that passes the engine's case
// test, counted from 1 in the order the pass meets them. While the flag is
// set the passes enter unit k as often as its count (0 leaves it out), show
// no progress and skip the residual analysis.
#include <cstdint>

// Set by the resampler for the length of its replications.
extern bool FullResamplingActive;

// The replication count of case unit k (k from 1). The store grows as
// needed; a unit never set counts 0.
void SetCaseReplicationCount(std::int64_t k, int count);
int CaseReplicationCount(std::int64_t k);
// Every count forgotten.
void ClearCaseReplicationCounts();
// Units 1..units counted 0, without giving back the store (one reset per
// resample).
void ResetCaseReplicationCounts(std::int64_t units);
// One more entry of unit k.
void IncrementCaseReplicationCount(std::int64_t k);

// The analysis code being resampled (0 to 30): chosen in the full-analysis
// dialog, or by the word after a script's FULL.
extern int FullAnalysisType;
