#pragma once
// Cell typing of the string-grid exports: a grid holds texts, a workbook
// wants numbers where the texts are numbers.
#include <QString>

class QLocale;

struct GridCellValue
{
    enum class Kind { Text, Number, Percent };
    Kind kind = Kind::Text;
    double value = 0;  // Percent: the fraction (45% is 0.45)
    int decimals = 0;  // Number: the digits after the locale's decimal separator
};

// A number when the whole text reads as one in the locale's format, a
// percent (shown with 1 decimal) when its only "%" is its last character
// and the rest is a number, else text. Every value is a number, whatever
// it is: reading succeeds or fails, no value stands for "no number".
GridCellValue ClassifyGridCell(const QString &text, const QLocale &locale);
