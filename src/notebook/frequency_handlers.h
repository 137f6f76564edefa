#pragma once
// The handlers of the frequencies, breakdown and one-way analysis of
// variance (see notebook/analysis_handlers.h for the protocol they follow).

// FREQUENCY (code 0): one page per chosen variable (X list, then Y list);
// text values are the page's categories. No page once stopped.
void Frequency1click();
// MRESPONSE FREQUENCY (code 45): the X pages (the whole X list one page
// when it is a group), then the Y pages, each with its own text categories.
void MultFreq1Click();
// BREAKDOWN (code 3): one page per X (groups) and Y variable.
void Breakdown2Click();
// ONEWAY (code 5): one page per X (groups) and Y variable.
void Oneway1Click();
