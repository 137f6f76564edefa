#pragma once
// Export of the data table as delimited text that other programs read back.
//
// Modes: 0 comma-separated, texts in double quotes; 1 tab-separated, no
// quotes (a TAB, CR or LF inside a cell becomes a blank, so rows and
// columns stay whole); 2 tab-separated, text fields in double quotes. In
// modes 0 and 2 a quoted cell has its quotes doubled, and any cell holding
// the separator, a quote, CR or LF is quoted (RFC 4180).
//
// The first line holds the variable names; the hidden key "R3C_N0" is not
// exported. Numbers are written without the locale ("." as the point, no
// thousands separator, the leading zero kept) with the variable's decimals,
// or with full precision as the shortest text that reads back to the same
// value; missing numbers (NULL, the system-missing value, the integer
// missing code) are empty. Dates are YYYY-MM-DD, date-times YYYY-MM-DD
// hh:mm:ss. A memo's lines are joined with a blank after each (cut to 255
// characters with cutMemos); rich-text cells become plain text
// (CleanCellText).
//
// The file is UTF-8 without byte-order mark (Windows-1252 while a legacy
// project is open, with one warning counting the characters written as
// "?"); lines end in CR LF. It is written to a temporary file beside the
// target and renamed over it at the end, so a failed or cancelled export
// leaves the old file (or none) as it was.
//
// The run window "Execute" shows the case count (every 100 cases) with the
// task "Exporting files"; its Cancel stops the export.
#include "data/variable_info.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

namespace xbase {
class Table;
}

struct TextExportResult
{
    bool ok = false;
    bool stopped = false;
    QString error;           // why it failed
    std::int64_t cases = 0;  // lines of cases written
};

// Writes the records of the table's current order (a filter holds) and goes
// back to its first record. `variables` describes the fields by index.
TextExportResult ExportTableToText(xbase::Table &table, const VariableInfoList &variables, const QString &fileName,
                                   int mode, bool cutMemos, bool fullPrecision);

// The open data table (the data editor's) with VarInfoList. A failure shows
// "Cannot export <file>: <reason>"; a cancel shows nothing. True when the
// file was written. Without the file's right to export, AccessRightError
// (data/case_editing.h) and nothing is written.
bool ExportDataToTextFile(const QString &fileName, int mode, bool cutMemos, bool fullPrecision);

// Rich-text cell content fit for one delimited cell: each CR LF becomes LF,
// each TAB two blanks, and a final "†" goes.
QString CleanCellText(const QString &text);

// The plain text of a blob cell of the current record (rich text converted,
// then CleanCellText); pictures and other binary contents give nothing.
// `pictures`: the variable is marked as holding pictures.
QString BlobCellText(const xbase::Table &table, int field, bool pictures);

// A day number as "YYYY-MM-DD", with withTime " hh:mm:ss" (rounded to the
// second); appended to out.
void AppendIsoDate(std::string &out, double dayNumber, bool withTime);

// The information box after an export or import that wrote `count`
// characters of `file` as "?" (nothing for 0).
void WarnReplacedCharacters(std::size_t count, const QString &file);

// The run window of an export while it lives: shown with the task
// "Exporting files", hidden again at the end.
class ExportProgressWindow
{
public:
    ExportProgressWindow();
    ~ExportProgressWindow();
    ExportProgressWindow(const ExportProgressWindow &) = delete;
    ExportProgressWindow &operator=(const ExportProgressWindow &) = delete;
};
