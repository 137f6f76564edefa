#pragma once
// Rounding the numbers written in a text (a notebook page, a selection of
// one) to fewer decimals, in place: each rounded number is written
// right-aligned in exactly the characters it took, so every line keeps its
// length and the columns of a report table stay where they were.
//
// A number is a maximal run of "-", digits and the locale's decimal
// separator. A group separator that stands in the integer part between a
// digit and exactly three digits belongs to the number too, so a number
// that an earlier rounding wrote as "1,234.57" is read whole the next time.
// A run is left alone when it is "-" or the separator alone, holds "--",
// has no decimal separator, does not read as one number ("1.5-2.5",
// "1.2.3"), or has no more decimals than asked. Otherwise it is rounded
// half away from zero on its digits as written (12.35 gives 12.4) and
// formatted as a report column (FormatNumberColumn; FormatNumberKeepZero
// for a run that begins with "0" and the separator) in its own width. When
// the result does not fit that width with the decimals asked (the integer
// part grew, as 9999999.5 at 0 decimals gives 10,000,000), or needs more
// than the 15 significant digits a double keeps, the column would print a
// wrong value, so the number is left as it was. Separators are those of the
// default QLocale.
#include <QString>
#include <QStringView>

#include <vector>

class QTextDocument;

// The rounded form of one number: the characters from `position` on are
// replaced by `text`, one for one.
struct NumberRewrite
{
    int position = 0;
    QString text;
};

// The numbers of `text` that rounding to `decimals` rewrites, first to last.
std::vector<NumberRewrite> FindNumberRewrites(QStringView text, int decimals);

// The text with every qualifying number rounded; as long as the text.
QString RoundNumbersInText(const QString &text, int decimals);

// Rounds the numbers of the document's characters from..to (positions; to
// = -1 for the end of the document), line by line, as one undo step. Only
// the characters that change are replaced, each keeping its own character
// format, so bold, colours and fonts around and inside a number stay.
// Returns how many numbers were rewritten.
int RoundNumbersInDocument(QTextDocument &document, int from, int to, int decimals);
