#pragma once
// The control-limit width of the single-case and time-series dialogs, given
// either in standard deviations ("sigma") or as a confidence percentage;
// editing one rewrites the other.

// The Student t quantile with 10000 degrees of freedom for the upper-tail
// probability (1 - width/100)/2, rounded to three decimals: 95 gives 1.96.
double SigmaForWidth(double width);
// (1 - 2 x the normal upper tail of sigma) x 100, rounded to three
// decimals; 99.999 instead of 100 or more: 3 gives 99.73.
double WidthForSigma(double sigma);
