#pragma once
// The handlers of the frequencies, breakdown and one-way analysis of
// variance (see notebook/analysis_handlers.h for the protocol they follow).

// BREAKDOWN (code 3): one page per X (groups) and Y variable.
void Breakdown2Click();
// ONEWAY (code 5): one page per X (groups) and Y variable.
void Oneway1Click();
