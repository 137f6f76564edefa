#pragma once
// Access databases (.mdb) through libmdb: the tables, their columns and
// rows, and the import of one table into a new data file.
//
// Numbers and dates are decoded from the row's bytes, currency and decimal
// through libmdb's digit texts, never through its printf texts (those
// follow the user's number locale and round). Text sizes of Jet 4 and later
// files count bytes and are halved to characters.
#include "io/new_data_file.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The type codes of the import: libmdb's, but decimal (0x10) is read as 20.
enum AccessTypeCode {
    AccessBoolean = 1, AccessByte = 2, AccessInteger = 3, AccessLong = 4, AccessCurrency = 5, AccessSingle = 6,
    AccessDouble = 7, AccessDate = 8, AccessBinary = 9, AccessText = 10, AccessLongBinary = 11, AccessMemo = 12,
    AccessGuid = 15, AccessDecimal = 20,
};

struct AccessColumn
{
    QString name;
    int typeCode = 0;
    int size = 0;  // text: characters
};

struct AccessValue
{
    enum class Kind { Null, Number, Date, Text, Logical };
    Kind kind = Kind::Null;
    double number = 0;  // Date: days since 1899-12-30, the fraction the time of day
    QString text;
    bool logical = false;
};

// The text of a value in the preview.
QString AccessValueText(const AccessValue &value);

class AccessDatabase
{
public:
    AccessDatabase();
    ~AccessDatabase();
    AccessDatabase(const AccessDatabase &) = delete;
    AccessDatabase &operator=(const AccessDatabase &) = delete;

    // False with the reason: "it is not an Access database" or the system's.
    bool open(const QString &fileName, QString &reason);
    // The same from bytes in memory (kept by the object while it is open).
    bool openMemory(const QByteArray &bytes, QString &reason);

    // The user's tables in catalog order, without those starting "MSys".
    QStringList tableNames() const;

    // The rows the table declares (0 when it cannot be read).
    std::int64_t rowCount(const QString &table);
    // False with "the table cannot be read".
    bool columns(const QString &table, std::vector<AccessColumn> &columns, QString &reason);
    // Each row in order until the sink returns false or maxRows are read
    // (-1: all). With `only` given, just those columns (indexes from 0) are
    // decoded and the others read as NULL: texts left out are not copied.
    // False with "the table cannot be read".
    using RowSink = std::function<bool(const std::vector<AccessValue> &row)>;
    bool readRows(const QString &table, const RowSink &sink, QString &reason, std::int64_t maxRows = -1,
                  const std::vector<std::size_t> *only = nullptr);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The field name an Access column gets: upper-cased and cut to 10
// characters; leading characters other than A to Z go to the end; from
// the second character on, others than 0-9, A-Z become "_"; a name without
// A to Z is "VAR" and its position; names given before (and "R3C_N0") are
// not taken twice.
QString AccessFieldName(const QString &name, int position, QStringList &namesInUse);

struct AccessImportResult
{
    bool ok = false;
    bool stopped = false;
    bool structureFailed = false;  // the new table could not be made
    QString error;            // the reason, for "Cannot import <file>: <reason>"
    QStringList skipped;      // "<name>  Data type unrecognized: <code>", one per column left out
    std::int64_t records = 0;
};

// Imports the table into targetBase + ".dbf" with its ".str" (and side
// files) through the writer of new data files; on failure nothing is left
// under the target name. Progress and Stop through the progress window.
AccessImportResult ImportAccessTable(const QString &databaseFile, const QString &table, const QString &targetBase);
