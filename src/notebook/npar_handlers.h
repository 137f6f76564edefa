#pragma once
// The handlers of the nonparametric tests (see notebook/analysis_handlers.h
// for the protocol they follow).

// One page per chosen variable (X list, then Y list).
void Binomial1Click();     // BINOMIAL (code 12)
void Chisquare1Click();    // CHISQUARE (code 13)
void Runstest1Click();     // RUNS (code 14)
void KS1Click();           // KS1 (code 19)

// One page per X and Y variable, X outer.
void Signtest1Click();     // SIGN (code 18)
void Wilcoxon1Click();     // WILCOXON (code 17)
void McNemar1Click();      // McNEMAR (code 15)
void MannWhithney1Click(); // MANN (code 16)
void KS2Click();           // KS2 (code 20)
void Mediantest1Click();   // MEDIAN (code 21)
void Mosestest1Click();    // MOSES (code 22)
void KruskallWallis1Click(); // KRUSKAL (code 23)

// FRIEDMAN: one page for the X list and one for the Y list, each when it
// holds at least two variables. While neither does, the chooser is shown
// again until it comes back unchanged; a script gets an error instead.
void Friedman1Click();
