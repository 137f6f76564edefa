#pragma once
// Export of the open data table as an Excel workbook (.xlsx) with typed
// cells, written by libxlsxwriter.
//
// One sheet "Notarium": row 1 the variable names (the hidden key "R3C_N0"
// is never written), then one row per case in force, in the current order.
// Cells: text and memo as text cells (CR LF becomes LF; text is never made
// a formula, so "=1+1" stays the text "=1+1"); an integer with a value
// label as the label's text, else a number; floats, currency and BCD
// numbers formatted with the variable's decimals; logical a Boolean; dates
// "yyyy-mm-dd", date-times "yyyy-mm-dd hh:mm:ss", times "hh:mm:ss" (dates
// before 1900, which Excel cannot hold, as ISO text); pictures "<image>",
// other blobs their plain text. NULL, empty texts and the missing codes
// (SystemMissingValue, IntegerMissingValue) give empty cells.
//
// No library on this platform writes the old binary .xls: a name ending in
// ".xls" is written as ".xlsx" (readers going by the name refuse a ZIP
// called .xls). A text over 32,767 characters, Excel's cell limit, is cut
// there with one warning counting the cut cells.
//
// The workbook is made in a temporary folder and only then copied in
// place through platform::SaveFileSafely, so a failed export leaves no
// file and an old file unchanged.
#include <QString>

#include <cstdint>

namespace xbase {
class Table;
}

// Cases a worksheet holds below its title row.
inline constexpr std::uint32_t kMaxWorksheetCases = 1048575;
// Characters an Excel cell holds.
inline constexpr int kMaxSpreadsheetText = 32767;

struct SpreadsheetExportResult
{
    bool ok = false;
    QString fileName;        // the file written (".xls" becomes ".xlsx")
    QString error;           // why it failed
    std::int64_t cases = 0;  // rows of cases written
    std::int64_t cutTexts = 0;
};

// The name a workbook export writes: "x.xls" (any case) gives "x.xlsx",
// every other name stays as it is.
QString SpreadsheetTargetName(const QString &fileName);

// Writes the records of the table's current order (a filter holds); the
// fields are described by VarInfoList, whose value labels give the label
// texts. maxCases is the worksheet's limit (smaller in tests). The cursor
// goes back to the first record. Shows no box.
SpreadsheetExportResult ExportTableToSpreadsheet(xbase::Table &table, const QString &fileName,
                                                 std::uint32_t maxCases = kMaxWorksheetCases);

// The open data table (the data editor's). A failure shows "Cannot export
// <file>: <reason>", cut texts one information box. True when the workbook
// was saved. Without the file's right to export, AccessRightError
// (data/case_editing.h) and nothing is written.
bool ExportDataToSpreadsheet(const QString &fileName);
