#pragma once
// Numbers and labels in the fixed-width columns of analysis reports.
#include <QString>

// X right-aligned in a column of Width characters with Decimals decimals
// (at most Width - 2), rounded once at the most decimals that leave one
// leading blank. The text always starts with a blank, the column separator:
// a number that does not fit even without decimals, or that has more
// integer digits than Width (exponent form), is printed whole after one
// blank and makes the line longer. SystemMissingValue (and NaN or infinity) prints as
// blanks. While StripLeadingZero is set, |X| < 1 prints without the 0 before
// the decimal separator. Separators are those of the default QLocale.
QString FormatNumberColumn(int width, int decimals, double x);

// FormatNumberColumn through the exact decimal expansion of X for every
// value; FormatNumberColumn takes a quicker route for ordinary numbers and
// must give the same text.
QString FormatNumberColumnExact(int width, int decimals, double x);

// As FormatNumberColumn, with StripLeadingZero off for the call.
QString FormatNumberKeepZero(int width, int decimals, double x);

// Text padded with blanks (right, both sides, left) to Width, then cut to Width.
QString PadLeftJustify(const QString &text, int width);
QString PadCenter(const QString &text, int width);
QString PadRightJustify(const QString &text, int width);
