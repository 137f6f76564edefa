#pragma once
// The .xls reader (BIFF in a compound document) over FreeXL. FreeXL gives
// Booleans as the numbers 1 and 0, formula cells empty, and dates already as
// text.
#include "io/workbook_reader.h"

bool ReadXlsFile(const QString &fileName, WorkbookData &workbook, QString &reason,
                 const WorkbookLimits &limits = {});
