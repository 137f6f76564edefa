#pragma once
// The handlers of the time-series, single-case design and sensitivity
// analyses (see notebook/analysis_handlers.h for the protocol they follow).

// TIME-SERIES: one page per chosen variable (X list, then Y list), the
// variable read as the pair (X, X).
void Timeseries1Click();
// SCED: one page per X (condition) and Y (outcome) variable.
void Singlecasedesign1Click();
// SENSITIVITY (code 11): one page per X (score) and Y (state) variable.
void Sensitivity1Click();
