#pragma once
// Finding the cases of the open data set that share their values on some
// key variables. Keys compare typed: texts exactly (letter case counts,
// trailing blanks aside), numbers by value, dates by day, logical values;
// a missing value (NULL, -1.66e308, -214748364, an empty text) equals
// another missing value.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace xbase {
class Table;
}

// The cases of the table's current order whose key values occur more than
// once (every member of each group), as physical record numbers in record
// order.
std::vector<std::uint32_t> DuplicateRecords(xbase::Table &table, const std::vector<int> &keyFields);
// The same through one text key per case, which serves keys of any kind:
// DuplicateRecords takes it for text, memo and blob keys, and its faster
// way for the other kinds must agree with it.
std::vector<std::uint32_t> DuplicateRecordsByText(xbase::Table &table, const std::vector<int> &keyFields);

struct FindDuplicatesResult
{
    QString error;
    std::size_t count = 0; // duplicate cases shown
};

// Leaves the open data set showing only its duplicate cases, ordered by
// the first key variable (equal values in record order, missing lowest).
// The order lasts until the next filter or sort, reopen or close.
FindDuplicatesResult FindDuplicates(const QStringList &keys);

// The closing text: "Duplicate cases: " + n, or "No duplicate cases".
QString DuplicatesSummaryText(std::size_t count);
