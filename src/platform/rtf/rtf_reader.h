#pragma once
// Reads RTF into a QTextDocument: the subset DocumentToRtf writes, and what
// older word processors commonly put around it: groups, the font and colour
// tables, \par, \line, \tab, \'hh (Windows-1252), \uN with \ucN, symbol
// characters (\emdash, \bullet, quotes ...), fields (their shown result),
// \bin data, tables (\trowd, \cellx, \intbl, \cell, \row: a QTextTable
// with one cell per \cell, at most 100,000 cells). Ignorable destinations
// (\*) and known non-text destinations (style sheet, document information,
// pictures, headers and footers ...) are skipped; unknown control words are
// ignored.
//
// Damaged input never crashes or hangs: reading is linear in the input,
// and the reader fails (returns false with a reason, document emptied) on
// text that does not start with "{\rtf", groups nested deeper than
// kMaxRtfDepth, a "}" without its "{", or a document that ends inside a
// group.
#include <QString>
#include <QStringView>

class QTextDocument;

inline constexpr int kMaxRtfDepth = 256;

bool ReadRtf(QStringView source, QTextDocument &document, QString *error = nullptr);

// The plain text of an RTF document (blocks joined with "\n"); empty and
// ok = false when it cannot be read.
QString RtfToPlainText(QStringView source, bool *ok = nullptr);

// Whether a stored text is an RTF document: "{\rtf1" within its first ten
// characters.
bool LooksLikeRtf(QStringView text);
