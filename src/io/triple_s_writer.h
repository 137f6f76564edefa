#pragma once
// Export of the data table as a Triple-S 1.2 survey: the XML description in
// the file named and the fixed-width data in the same name with ".ASC",
// which other survey programs read.
//
// Every variable but the hidden key "R3C_N0" is written, numbered from 1,
// with a position as wide as its longest value (a single variable: also as
// wide as its longest code) and a type word by its field type:
//   small integer, integer, word: "single" with value labels, else
//   "quantity"; float and currency: "quantity"; logical: "logical"; text,
//   memo, blob, date, time and date-time: "character".
// A quantity gets the range of its values (`<range from="0" to="0" />`
// when it has none); value lines come from the labels the variable shows.
// Dates are written "YYYY-MM-DD", date-times "YYYY-MM-DD hh:mm:ss", times
// "hh:mm:ss"; every line break of a text becomes "<br/>".
//
// The description is UTF-8 with a byte-order mark (Windows-1252 while a
// legacy project is open); apart from the names it holds only ASCII, as
// texts are escaped with character references. The data file is
// Windows-1252, so that a field's width in characters is its width in bytes
// for every reader; a character it cannot hold becomes "?" and one warning
// counts them. Both files are written to temporary files beside the targets
// and renamed into place only when both are complete (the data first).
//
// The records of the table's current order are written (a filter holds).
#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

namespace xbase {
class Table;
}

// A number in the general format with up to 15 significant digits, without
// trailing zeros, "." as the point and no thousands separator, whatever the
// locale; the exponent form ("1E20", "1.5E-7") when the decimal exponent is
// below -5 or at least 15.
QString FormatNumberDot(double value);
// The same appended to out (for long passes).
void AppendNumberDot(std::string &out, double value);

// Today's date for the description's <date>; tests set their own.
extern std::function<QDate()> TripleSExportToday;

struct TripleSExportResult
{
    bool ok = false;
    bool stopped = false;         // the user cancelled: no message
    QString error;                // why it failed
    std::int64_t cases = 0;
    std::size_t replaced = 0;     // characters written as "?" in the data file
};

// The export itself, of the table with VarInfoList (the fields by index).
// title: the survey's title and origin (the data file's name). Shows the
// run window and nothing else; goes back to the table's first record.
TripleSExportResult ExportTripleS(xbase::Table &table, const QString &fileName, const QString &title);

// The open data file (the data editor's table). A failure shows "Cannot
// export <file>: <reason>" and leaves the old files as they were; a cancel
// shows nothing. True when both files were written.
bool WriteTripleSFile(const QString &fileName);

// The data file that belongs to a description: its name with ".ASC".
QString TripleSDataFileName(const QString &fileName);
