/*
 * Copies the non-empty cells of an .xls workbook into texts through FreeXL. After the open and the
 * password test, each sheet is made the active one before its size and cells are asked for,
 * because those FreeXL calls refer to the active sheet. One cell allowance covers all sheets, and
 * a failure on the way empties the workbook, so the caller gets every sheet or none.
 */
#include "io/xls_reader.h"

#include <QFile>

#include <freexl.h>

#include <memory>

namespace {

QString freexlErrorText(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("the file does not exist or cannot be read");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("not enough memory");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("it is not a workbook");
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
        return QStringLiteral("FreeXL cannot convert the workbook's text (error %1)").arg(code);
    default:
        return QStringLiteral("FreeXL cannot read the workbook (error %1)").arg(code);
    }
}

struct FreeXlClose
{
    void operator()(const void *handle) const { freexl_close(handle); }
};

} // namespace

bool ReadXlsFile(const QString &fileName, WorkbookData &workbook, QString &reason, const WorkbookLimits &limits)
{
    workbook.sheets.clear();
    // Starts as null because unique_ptr calls its deleter only for a non-null pointer; any handle
    // FreeXL does hand out is closed on every return below.
    const void *raw = nullptr;
    const int opened = freexl_open(QFile::encodeName(fileName).constData(), &raw);
    // FreeXL wants its handle closed even after a failed open.
    std::unique_ptr<const void, FreeXlClose> handle(raw);
    if (opened != FREEXL_OK) {
        reason = freexlErrorText(opened);
        return false;
    }
    unsigned int info = 0;
    // A query that fails counts as no password, and the reading goes on.
    if (freexl_get_info(raw, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        reason = QStringLiteral("it is protected by a password");
        return false;
    }
    unsigned int sheetCount = 0;
    if (const int r = freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &sheetCount); r != FREEXL_OK) {
        reason = freexlErrorText(r);
        return false;
    }
    qint64 cellsLeft = limits.maxCells;
    // FreeXL takes the sheet index as an unsigned short, so the second bound keeps the cast from
    // wrapping round to sheet 0.
    for (unsigned int s = 0; s < sheetCount && s <= 0xFFFF; ++s) {
        const auto index = static_cast<unsigned short>(s);
        WorkbookSheet sheet;
        const char *name = nullptr;
        if (freexl_get_worksheet_name(raw, index, &name) == FREEXL_OK && name)
            sheet.name = QString::fromUtf8(name);
        unsigned int rows = 0;
        unsigned short columns = 0;
        // The size is asked for only after the selection has succeeded, and r holds the code of
        // whichever call failed.
        if (int r = freexl_select_active_worksheet(raw, index); r != FREEXL_OK
            || (r = freexl_worksheet_dimensions(raw, &rows, &columns)) != FREEXL_OK) {
            reason = freexlErrorText(r);
            workbook.sheets.clear();
            return false;
        }
        for (unsigned int row = 0; row < rows; ++row) {
            for (unsigned short column = 0; column < columns; ++column) {
                FreeXL_CellValue cell;
                // A cell that cannot be fetched is left empty and does not end the import.
                if (freexl_get_cell_value(raw, row, column, &cell) != FREEXL_OK)
                    continue;
                QString text;
                // The value is a union, so only the member that belongs to the type may be read.
                // Types not listed leave the text empty and are skipped below.
                switch (cell.type) {
                case FREEXL_CELL_INT:
                    text = QString::number(cell.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    text = WorkbookNumberText(cell.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    text = QString::fromUtf8(cell.value.text_value);
                    break;
                default:
                    break;
                }
                if (text.isEmpty())
                    continue;
                // Only cells with text use up the allowance. With a limit of 2 the counter goes 1,
                // 0, and the third cell makes it -1 and stops the import.
                if (--cellsLeft < 0) {
                    reason = QStringLiteral("the workbook is too large to import");
                    workbook.sheets.clear();
                    return false;
                }
                sheet.cells.set(row, column, text);
            }
        }
        workbook.sheets.push_back(std::move(sheet));
    }
    return true;
}
