/*
 * Hands one byte buffer to the in-memory .xlsx reader and discards the result.
 */
#include "workbook_fuzz_harness.h"

#include "io/xlsx_reader.h"

namespace workbook_fuzz {

void runInput(const uint8_t *data, std::size_t size)
{
    WorkbookLimits limits;
    limits.maxUncompressedBytes = 8 << 20;
    limits.maxCells = 100'000;
    WorkbookData workbook;
    QString reason;
    // fromRawData does not copy, so data must stay valid throughout the call.
    ReadXlsxMemory(QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)),
                   workbook, reason, limits);
}

} // namespace workbook_fuzz
