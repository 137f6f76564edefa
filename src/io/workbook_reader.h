#pragma once
// Reading the cells of a workbook (.xlsx or .xls) for the spreadsheet
// import: every sheet's used cells as the texts the ".TAB" step writes.
//
// Cell texts: numbers in the shortest text that reads back to the same
// value, with "."; dates "YYYY-MM-DD", date-times "YYYY-MM-DD hh:mm:ss";
// formulas their stored result (nothing is evaluated); error cells empty.
#include "io/sheet_export.h"

#include <QByteArray>
#include <QString>

#include <vector>

struct WorkbookSheet
{
    QString name;
    SheetData cells;
};

struct WorkbookData
{
    std::vector<WorkbookSheet> sheets;
};

// What a workbook may make us read, whatever it declares about itself.
struct WorkbookLimits
{
    qint64 maxUncompressedBytes = qint64(1) << 30;  // all parts together
    qint64 maxCells = 50'000'000;
};

// A number as a cell text: fixed notation for the sizes people type,
// exponent notation far from 1.
QString WorkbookNumberText(double value);

// A spreadsheet serial day count (fractions are the time of day) as
// "YYYY-MM-DD" or "YYYY-MM-DD hh:mm:ss"; empty when out of range.
QString WorkbookSerialDateText(double serial, bool date1904);

// Reads the file, choosing the reader by its first bytes (a ZIP archive is
// .xlsx, a compound document .xls). False with the reason that follows
// "Cannot import <file>: ".
bool ReadWorkbookFile(const QString &fileName, WorkbookData &workbook, QString &reason,
                      const WorkbookLimits &limits = {});
