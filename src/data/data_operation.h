#pragma once
// What every data operation that writes a variable of the open data set
// shares (transformations, recodings, ranks, dummy coding, aggregation):
//
//   1. the checks that may refuse it, before anything is created or written
//      (DataOperationRefusal: access rights, a target named by the active
//      filter, the variable limit; the operation adds its own syntax check);
//   2. the confirmation and 3. the recorded line (the caller's, outside a
//      script);
//   4. to 6. one pass inside a DataOperationScope: the sort switched off
//      while the target occurs in its key, BulkUpdateActive set, the gauge
//      moved every 20 records, and on every exit the sort, gauge, cursor,
//      current case, selected column and display restored;
//
// and the rule that stores a computed value into a field (StoreNumber,
// StoreText): a value the field cannot hold leaves the cell as it was and
// is counted, and the operation ends with one box (StoreFailureText).
#include "core/interaction.h"
#include "data/data_set.h"
#include "data/structure_file.h"
#include "platform/xbase/table.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <string_view>

// Variables a data file may hold; no operation creates one beyond.
inline constexpr int kMaxVariables = 2000;

// "Not allowed by the access rights of this file: " and the right's
// caption ("Modify data", "Create new variables") when the open file
// refuses it; empty when granted.
QString AccessRightRefusal(DataRight right);
// Why an operation writing `target` may not run: no file open (text 26),
// the rights (ModifyData; CreateVar when it creates the target), text 980
// when the active filter's text holds the target's name, text 625 when a
// new variable would pass kMaxVariables. Empty when it may run.
QString DataOperationRefusal(const QString &target, bool createsTarget);
// Whether the filter in force holds the name anywhere in its text (any
// letter case): the filter would change under the operation's feet.
bool TargetInActiveFilter(const QString &target);

// ---- Storing values -----------------------------------------------------------

// Puts a value into a field of the current record (in edit state; the
// caller posts). SystemMissingValue (and NaN) stores NULL, or the field's
// missing code where it cannot hold NULL; an integer field takes the value
// rounded half to even. False, with the cell unchanged, when the field
// cannot hold the value (outside the integer range, too wide for an N
// field, a binary field).
bool StoreNumber(xbase::Table &table, int field, double value);
// Puts a text into a field of the current record: text fields take it cut
// to their width; numeric fields the number it spells ("." or ","; an
// empty text stores missing as above), dates and logical fields their
// value in the table's forms. False, with the cell unchanged, when the
// field cannot hold it (a text that is no number for a numeric field, a
// character VARCHAR cannot encode, a binary field).
bool StoreText(xbase::Table &table, int field, std::string_view text);
// The closing box of an operation that could not store some values:
// k + " value(s) could not be stored in " + name.
QString StoreFailureText(std::int64_t count, const QString &name);

// ---- One pass -------------------------------------------------------------------

class DataOperationScope
{
public:
    // Starts the pass of an operation writing `target` (a variable name;
    // it may not exist yet). Switches the sort off while its key holds the
    // name (any letter case), so that writing does not move records in the
    // order being walked.
    explicit DataOperationScope(const QString &target);
    ~DataOperationScope();
    DataOperationScope(const DataOperationScope &) = delete;
    DataOperationScope &operator=(const DataOperationScope &) = delete;

    // Record i (from 1) of count is done: every 20 records the main gauge
    // shows i * 100 / count; the windows repaint at most every 0.5 s (user
    // input waits).
    void step(std::int64_t i, std::int64_t count)
    {
        if (i % 20 == 0)
            showProgress(i, count);
    }
    bool sortSuspended() const { return m_sortSuspended; }
    // The column selected at the end (the target's field); -1 keeps the
    // column that was selected.
    void setResultColumn(int field) { m_column = field; }

private:
    void showProgress(std::int64_t i, std::int64_t count);

    DataSet &m_data;
    ScopedBusyIndicator m_busy;
    bool m_bulk;
    bool m_sortSuspended = false;
    std::uint32_t m_bookmark = 0;
    int m_column = -1;
    std::chrono::steady_clock::time_point m_lastRepaint;
};
