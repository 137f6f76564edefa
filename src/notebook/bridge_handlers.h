#pragma once
// The handlers of the analyses that outside programs carry out: factor
// analysis (FACTOR), logistic regression (LOGISTIC) and item analysis
// (ITEM). Each looks its program up before anything is written; in a
// script a program that cannot be found stops the script with the
// dialog's message.

// One page "FACTOR ANALYSIS": the factor-analysis program's listing, and
// its scores or memberships saved as variables on request.
void EFA1Click();
// One page per Y variable, "LOGISTIC REGRESSION: " and the variable: the
// program's presence is checked, the pages hold their headings only.
void Logistic1Click();
// One page "ITEM ANALYSIS": the item-analysis program's listing, and the
// scale totals saved as SCORE on request.
void Item1Click();
