#pragma once
// The handlers of the simple and the multiple regression (see
// notebook/analysis_handlers.h for the protocol they follow).

// REGRESSION (code 8): one page per X and Y variable.
void Regression1Click();
// MULTREG (code 9): one page per Y variable on every chosen X.
void Multipleregression1Click();
