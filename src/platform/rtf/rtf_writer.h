#pragma once
// Writes rich text as RTF: paragraphs and line breaks, bold, italic,
// underline, strike-out, text and highlight colour, font family and size.
// Characters of Windows-1252 above ASCII are written as \'hh, all others as
// \uN with "?" for readers that do not know \u. The result is plain ASCII,
// so it can be kept in any text file.
//
// Each block of the document becomes one paragraph; paragraphs are
// separated by \par, so reading the text back gives the same blocks.
#include <QString>

class QTextDocument;

QString DocumentToRtf(const QTextDocument &document);

// Text as it stands inside an RTF group: "\", "{" and "}" escaped, tab as
// \tab, line separator as \line, other characters as above.
QString EscapeRtfText(const QString &text);
