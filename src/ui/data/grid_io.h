#pragma once
// The grid exports (form "GridIO", never shown): a string grid written as
// a workbook, an RTF or HTML table, or clipboard text, and the conversions
// between plain and rich text that other code borrows.
// One instance, created at start-up and reached through GridIO.
#include "io/string_grid.h"

#include <QLocale>
#include <QWidget>

class TGridIO : public QWidget
{
    Q_OBJECT
public:
    explicit TGridIO(QWidget *parent = nullptr);

    // A workbook of one sheet "Sheet1" (ToXLS) or "Notarium"
    // (ToSpreadsheet), the cells typed under the user's locale. A failure
    // shows "Cannot export <file>: <reason>".
    bool ToXLS(const StringGrid &grid, const QString &fileName);
    bool ToSpreadsheet(const StringGrid &grid, const QString &fileName);
    // By extension: ".RTF" an RTF table, ".HTML" an HTML table,
    // ".CLIPBOARD" the table on the clipboard (rich text and HTML); others
    // show "Not supported".
    bool ToDocument(const StringGrid &grid, const QString &fileName);
    // The header and the selected rows (all rows without selectionOnly).
    void ToClipboard(const StringGrid &grid, bool selectionOnly);
    // Not offered by any window: nothing is written.
    bool ToTextFile(const StringGrid &, const QString &) { return false; }
    bool ToStata(const StringGrid &, const QString &, int) { return false; }

    static QString WideToRTF(const QString &ws) { return ::WideToRTF(ws); }
    static QString RTFtoWide(const QString &s) { return ::RTFtoWide(s); }
    // The locale the workbooks read numbers in (the user's by default).
    QLocale locale;
};

extern TGridIO *GridIO;
