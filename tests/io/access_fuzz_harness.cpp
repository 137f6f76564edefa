/*
 * Opens the bytes as an in-memory database and, if that succeeds, goes through the listed tables,
 * reading columns before rows and moving on to the next table after a failure.
 */
#include "access_fuzz_harness.h"

#include "io/access_reader.h"

namespace access_fuzz {

void runInput(const uint8_t *data, std::size_t size)
{
    AccessDatabase db;
    QString reason;
    if (!db.openMemory(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)), reason))
        return;
    for (const QString &table : db.tableNames()) {
        std::vector<AccessColumn> columns;
        if (!db.columns(table, columns, reason))
            continue;
        db.readRows(table, [](const std::vector<AccessValue> &) { return true; }, reason, 1000);
    }
}

} // namespace access_fuzz
