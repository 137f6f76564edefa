#pragma once
// Export of the data table as a client-dataset XML packet (DATAPACKET 2.0),
// as other programs' dataset readers load it.
//
// The hidden key is the attribute VARIABLE; a title row holds the field
// names, then one ROW per case in force in the current order. Values are
// locale-free: numbers with "." and no thousands separator, Booleans
// "True"/"False", dates "YYYY-MM-DD", date-times "YYYY-MM-DDThh:mm:ss",
// times "hh:mm:ss", pictures "Image"; NULL and the missing codes "".
// Line breaks stay line breaks (written "&#13;&#10;"); characters XML
// cannot carry are dropped. UTF-8 with a byte-order mark, or Windows-1252,
// declared so, while a legacy project is open.
#include <QString>

namespace xbase {
class Table;
}

// Writes through platform::SaveFileSafely: a failure leaves no file and an
// old file unchanged. False with the reason in error. The cursor goes back
// to the first record.
bool ExportTableToXml(xbase::Table &table, const QString &fileName, QString *error);

// The open data table (the data editor's) with VarInfoList. A failure shows
// "Cannot export <file>: <reason>". Without the file's right to export,
// AccessRightError (data/case_editing.h) and nothing is written.
bool ExportDataToXml(const QString &fileName);
