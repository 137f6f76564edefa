#pragma once
// The .xlsx reader: the ZIP's parts streamed through an XML reader.
//
// Relationships lead to the workbook, its sheets (in order), the shared
// strings and the styles; elements are matched by local name, so both the
// usual and the strict namespaces are read. Nothing outside the file is
// read: a part holding a document type declaration is refused, so no entity
// is ever expanded. Reading stops past the limits, whatever the archive
// declares.
#include "io/workbook_reader.h"

bool ReadXlsxFile(const QString &fileName, WorkbookData &workbook, QString &reason,
                  const WorkbookLimits &limits = {});
bool ReadXlsxMemory(const QByteArray &bytes, WorkbookData &workbook, QString &reason,
                    const WorkbookLimits &limits = {});
