#pragma once
// Numbers and labels in the fixed-width columns of analysis reports.
#include <QString>

// X right-aligned in a column of Width characters with Decimals decimals.
// The text keeps at least one leading blank as column separator; it is longer
// than Width only when the integer part alone does not fit, or when the value
// needs exponent form. SystemMissingValue (and NaN or infinity) prints as
// blanks. While StripLeadingZero is set, |X| < 1 prints without the 0 before
// the decimal separator. Separators are those of the default QLocale.
QString FormatNumberColumn(int width, int decimals, double x);

// As FormatNumberColumn, with StripLeadingZero off for the call.
QString FormatNumberKeepZero(int width, int decimals, double x);

// Text padded with blanks (right, both sides, left) to Width, then cut to Width.
QString PadLeftJustify(const QString &text, int width);
QString PadCenter(const QString &text, int width);
QString PadRightJustify(const QString &text, int width);
