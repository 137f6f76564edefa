#pragma once
// The text of notebook pages as the notebook window shows it and as it
// prints, without a window or a printer: a page loaded into a document, a
// page's printed lines, and the plain-text print layout that cuts pages
// into strips that fit the paper.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QFont;
class QTextDocument;

// The font of plain pages: "Courier New" at the notebook font size, or the
// system's fixed-pitch font where Courier New is not installed.
QFont NotebookPageFont();

// The text a plain (not RTF) page shows: a page longer than ten characters
// is taken line by line (PagePlainText); a shorter one, trimmed.
QString ShownPlainText(const QString &content);

// Loads a page's stored content into a document as the window shows it:
// RTF as rich text, other text plain in `font`. False, with the document
// emptied, for RTF that cannot be read.
bool LoadPageDocument(const QString &content, QTextDocument &document, const QFont &font);

// The lines a page prints as plain text: its shown text, or the plain text
// of an RTF page; RTF that cannot be read prints its raw lines. Every line
// break (CR LF, CR, LF, a paragraph's line separator) ends a line. An empty
// page has no lines.
QStringList PagePrintLines(const QString &content);

// The plain-text print layout. The page is `lineWidth` characters across
// (the printable width in the width of "0") and `linesPerSheet` lines
// down; every printed line starts after `leftMargin` blanks (a negative
// margin counts as none), which leaves lineWidth - leftMargin characters
// for the text.
//
// Each notebook page is printed in vertical strips of that width, from its
// first column on, until its widest line is covered (a page whose first
// line begins with "DESCRIP" counts as exactly one strip wide: its lines
// are cut). A strip is an empty line, each line's characters of the strip
// after the margin, and a rule of em dashes across the width after the
// margin. A strip begins a new sheet when the page is wider than the width
// and the sheet already holds something; otherwise pages follow one
// another, and lines that do not fit a sheet go on to the next.
//
// Sheets are handed to `sheetDone` as soon as they are full, so a large
// notebook is never held twice in memory.
class PlainPrintLayout
{
public:
    using SheetSink = std::function<void(const QStringList &lines)>;

    PlainPrintLayout(int lineWidth, int linesPerSheet, int leftMargin, SheetSink sheetDone);

    // "The left margin leaves no room on the page" when no character is
    // left for the text; nothing is laid out then.
    const QString &error() const { return m_error; }
    int printableWidth() const { return m_width; }

    void addPage(const QStringList &lines);
    // Hands over the last, partly filled sheet.
    void finish();

private:
    void addLine(const QString &line);
    void endSheet();

    int m_width;
    int m_linesPerSheet;
    int m_margin;
    SheetSink m_sheetDone;
    QString m_error;
    QStringList m_sheet;
};

// Lays out whole pages at once (see PlainPrintLayout); empty, with the
// error, when the margin leaves no room.
std::vector<QStringList> LayOutPlainPages(const std::vector<QStringList> &pages, int lineWidth, int linesPerSheet,
                                          int leftMargin, QString *error = nullptr);
