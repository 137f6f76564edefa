#pragma once
// The page engines of the analyses by analysis code: what a handler runs on
// one page after its reader filled CaseData (or, for the analyses that read
// the table themselves, the whole page body). Full-analysis resampling runs
// the same engine once per resample. Each handler file registers its
// engines when the program starts.
#include <functional>

using AnalysisPageEngine = std::function<void()>;

// Registers the engine of a code; gives true so that a file can register
// from a static initialiser.
bool RegisterAnalysisPage(int analysisType, AnalysisPageEngine engine);
// The engine of a code; empty when none is built.
AnalysisPageEngine AnalysisPageOf(int analysisType);
