/*
 * Fills CaseData with the cases of an analysis in one pass over the table: single values, pairs,
 * or the answers of multiple response groups. A reader first makes a CaseRows, then within
 * RunGuardedPass prepares its variables and weight, calls StartDataPass and loops over the
 * records, adding a valid case as many times as its weight and counting the missing ones. Rows are
 * appended at the shared CaseCount. ReadVariableValues and ReadVariablePairs take blocks of
 * numbers through BlockReader where the field types permit and otherwise go record by record. The
 * CaseRows outlives the pass, so unused rows are filled after an early stop too.
 */
#include "analysis/data_readers.h"

#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "core/shell_services.h"
#include "core/message_table.h"
#include "core/shared_flags.h"
#include "analysis/chooser_model.h"
#include "analysis/page_buffer.h"
#include "platform/xbase/table.h"
#include "core/shared_state.h"

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <limits>
#include <initializer_list>
#include <vector>

// Taken from the Decimal of the variables read. ReadMultipleResponsePairs leaves both as they
// were, and YDecimals is set by ReadVariablePairs alone.
std::uint8_t XDecimals = 2;
std::uint8_t YDecimals = 2;
// Makes ReadVariablePairs drop a record when any chosen variable is missing, not just the two of
// the pair.
bool PairListwise = false;
// Asks the next ReadVariablePairs for a third column with the record number; that call resets it.
bool PairWithRecordNumber = false;
// The last position of the list a multiple response reader used, which is also that list's size;
// set whether or not a group was asked for.
int MultRespLast = 0;
int MultRespLastY = 0;
// Above 0 it replaces the limit worked out from memory, and may be smaller than the 100 rows a
// matrix starts with.
std::int64_t CaseEntryLimitOverride = 0;
// Records fetched at a time; 0 turns block reading off, and the record loops do all the work.
std::uint32_t ReaderBlockSize = 256;

// The most rows CaseData may have: what fits in half of the physical memory at 8 bytes a cell.
// With 8 GiB and 2 columns that is 4294967296 / 16 = 268435456 rows. When the system does not tell
// its memory, the largest 32-bit count applies.
std::int64_t CaseEntryLimit(int columns)
{
    if (CaseEntryLimitOverride > 0)
        return CaseEntryLimitOverride;
    constexpr std::int64_t kMaxRows = 2147483647;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return kMaxRows;
    // Worked out in double so that the product of pages and page size cannot overflow, and
    // compared with the maximum before it is converted back.
    const double rows = double(pages) * double(pageSize) / 2.0 / (8.0 * std::max(columns, 1));
    return rows >= double(kMaxRows) ? kMaxRows : std::max<std::int64_t>(std::int64_t(rows), 100);
}

namespace {

// Makes CaseData and adds rows to it, growing it geometrically. It starts
// with a row for every record of the table (most records enter once), so
// that a pass of a million records neither copies the matrix as it grows
// nor asks for room per record. The rows are written once: as cases by
// the pass, and those left over with SystemMissingValue when it ends.
class CaseRows
{
public:
    explicit CaseRows(int columns) : m_limit(CaseEntryLimit(columns)), m_columns(columns)
    {
        std::int64_t rows = 100;
        if (const xbase::Table *table = AnalysisTable(); table && table->isOpen()) {
            // a filtered order holds its records (counting the others would cost a pass)
            const std::int64_t records = table->orderName().empty() ? table->physicalCount() : table->recordCount();
            // At least 100 rows are made even when the limit is lower, so having rows does not
            // mean being allowed to use them; makeRoom and hasRoom test both.
            rows = std::max<std::int64_t>(std::min<std::int64_t>(records, m_limit), rows);
        }
        NewMatrix(CaseData, rows, columns, kUnfilled);
        m_matrix = CaseData.get();
        m_rows = rows;
        m_cells = CaseData->rowData(1);
    }
    // A copy would carry its own m_written, and its destructor would overwrite rows added since.
    CaseRows(const CaseRows &) = delete;
    CaseRows &operator=(const CaseRows &) = delete;
    ~CaseRows()
    {
        // Skipped when CaseData has meanwhile been given another matrix, since m_cells then no
        // longer belongs to it. With 100 rows of 2 columns and 30 written, cells 60 to 199 are
        // filled.
        if (CaseData.get() == m_matrix)
            std::fill(m_cells + std::size_t(m_written) * std::size_t(m_columns),
                      m_cells + std::size_t(m_rows) * std::size_t(m_columns), SystemMissingValue);
    }

    // Room for `count` more rows; false, after the error is shown, when the
    // entries would pass the limit.
    bool makeRoom(std::int64_t count)
    {
        // A refusal leaves CaseCount and the rows so far as they are, so the caller can end the
        // pass with the cases it has.
        const std::int64_t needed = CaseCount + count;
        if (needed <= m_rows && needed <= m_limit)
            return true;
        if (needed > m_limit) {
            const QString reason = QStringLiteral("the case weights add up to more than %1 case entries ***")
                                       .arg(m_limit);
            PageLines << GetIntlString(14) + reason;
            ReportPassError((GetIntlString(14) + reason).simplified());
            return false;
        }
        // Doubling keeps the number of enlargements small, and the limit caps it: from 100 rows
        // with 101 needed the target is 200, or 150 if that is the limit. At this point needed is
        // within the limit.
        const std::int64_t target = std::min(std::max(needed, m_rows * 2), std::max(m_limit, needed));
        CaseData->AddRows(target - m_rows, kUnfilled);
        m_rows = target;
        // Enlarging may move the cells, so the pointer is fetched again; a row pointer or cursor
        // from before makeRoom must not be used after it.
        m_cells = CaseData->rowData(1);
        return true;
    }
    // `count` more rows stay within the limit.
    bool fits(std::int64_t count) const { return CaseCount + count <= m_limit; }
    // `count` more rows fit in the matrix as it is and within the limit.
    bool hasRoom(std::int64_t count) const { return CaseCount + count <= std::min(m_rows, m_limit); }

    // The cells of the next row, after makeRoom; the caller writes them all.
    double *next()
    {
        // CaseCount before the increment is the zero-based row. Nothing is checked here: room must
        // have been secured with makeRoom or hasRoom.
        double *row = m_cells + static_cast<std::size_t>(CaseCount++) * static_cast<std::size_t>(m_columns);
        m_written = CaseCount;
        return row;
    }
    void add(double x)
    {
        double *row = next();
        row[0] = x;
        std::fill(row + 1, row + m_columns, SystemMissingValue);
    }
    void addPair(double x, double y)
    {
        double *row = next();
        row[0] = x;
        row[1] = y;
        // In a two-column matrix this range is empty.
        std::fill(row + 2, row + m_columns, SystemMissingValue);
    }
    // `count` rows of the pair (x, y), each with the record number in the
    // third cell when asked; the pair readers' matrices have no more cells.
    void addPairRows(double x, double y, bool withRecordNumber, double recno, int count)
    {
        for (int i = 0; i < count; ++i) {
            double *row = next();
            row[0] = x;
            row[1] = y;
            if (withRecordNumber)
                row[2] = recno;
        }
    }
    // The cells from the next row on, for a loop that writes rows ahead
    // (within hasRoom) and then keeps `count` of them with advance().
    double *cursor() const
    {
        return m_cells + static_cast<std::size_t>(CaseCount) * static_cast<std::size_t>(m_columns);
    }
    void advance(std::int64_t count)
    {
        // Rows written past the kept ones need no clearing: the next cases or the destructor
        // overwrite them.
        CaseCount += count;
        m_written = CaseCount;
    }

private:
    std::int64_t m_limit;
    std::int64_t m_rows = 0;
    std::int64_t m_written = 0;  // rows 1..m_written hold cases
    int m_columns;
    const vmatrix *m_matrix = nullptr;
    double *m_cells = nullptr;
};

// The fields of a pass read a block of records at a time, each variable's
// values as ReadPassValue gives them (system-missing for NULL and for what
// is not a finite number; an integer field's missing code too).
class BlockReader
{
public:
    // Whether the block reader can read the variable: a float variable of
    // an N, F or B field, an integer variable of an I field.
    static bool serves(const xbase::Table &table, const PassVariable &v)
    {
        if (ReaderBlockSize == 0 || v.index < 0 || v.index >= table.fieldCount())
            return false;
        const char type = table.field(v.index).type;
        // Both the type the pass uses and the type stored in the table must agree; any other
        // combination is left to ReadPassValue.
        return (v.type == ftFloat && (type == 'N' || type == 'F' || type == 'B'))
               || (v.type == ftInteger && type == 'I');
    }

    // The list is copied but the PassVariables are held by address, so they must outlive the
    // reader. Their order here is the k of values().
    BlockReader(xbase::Table &table, std::initializer_list<const PassVariable *> variables, bool withRecnos = false)
        : m_table(table), m_variables(variables)
    {
        for (const PassVariable *v : m_variables) {
            m_fields.push_back(v->index);
            m_values.emplace_back(ReaderBlockSize);
        }
        // The addresses are taken in a second loop, once no more columns are added.
        for (std::vector<double> &column : m_values)
            m_columns.push_back(column.data());
        if (withRecnos)
            m_recnos.resize(ReaderBlockSize);
    }

    // The next records; 0 at the end of the table.
    std::uint32_t read()
    {
        const std::uint32_t n = m_table.readNumbers(m_fields.data(), int(m_fields.size()), m_columns.data(),
                                                    ReaderBlockSize, SystemMissingValue,
                                                    m_recnos.empty() ? nullptr : m_recnos.data());
        // Translating the integer missing code here lets users of the block test for one kind of
        // system-missing, whatever the field type.
        for (std::size_t k = 0; k < m_variables.size(); ++k)
            if (m_variables[k]->type == ftInteger)
                for (std::uint32_t i = 0; i < n; ++i)
                    if (m_columns[k][i] == double(IntegerMissingValue))
                        m_columns[k][i] = SystemMissingValue;
        return n;
    }
    const double *values(int k) const { return m_columns[std::size_t(k)]; }
    // Valid only when the reader was made with withRecnos; otherwise m_recnos is empty.
    std::uint32_t recno(std::uint32_t i) const { return m_recnos[i]; }

private:
    xbase::Table &m_table;
    std::vector<const PassVariable *> m_variables;
    std::vector<int> m_fields;
    std::vector<std::vector<double>> m_values;
    std::vector<double *> m_columns;
    std::vector<std::uint32_t> m_recnos;
};

// PassVariable::isValid for a block of values, which the block reader
// gives finite or system-missing: the tests become two bounds and five
// inequalities, two values at a time. valid[i] is 1 or 0.
class BlockValidity
{
public:
    // Turns the variable's missing codes into constants for mark(). With range2 set and missing2 =
    // -1, values of -1 and below are missing; without range2 only -1 itself is. An m_other left at
    // SystemMissingValue repeats a test made anyway and so excludes nothing more.
    explicit BlockValidity(const PassVariable &v)
        : m_missing1(v.missing1), m_other2(SystemMissingValue), m_other3(SystemMissingValue)
    {
        // a bound that is no number excludes nothing, as the comparisons with it
        if (v.range2 && !std::isnan(v.missing2))
            m_low = v.missing2;  // at or below it is missing
        else
            m_other2 = v.missing2;
        if (v.range3 && !std::isnan(v.missing3))
            m_high = v.missing3;  // at or above it is missing
        else
            m_other3 = v.missing3;
    }
    void mark(const double *xs, std::uint32_t n, std::uint8_t *valid) const
    {
        std::uint32_t i = 0;
#if defined(__SSE2__)
        const __m128d low = _mm_set1_pd(m_low), high = _mm_set1_pd(m_high);
        const __m128d system = _mm_set1_pd(SystemMissingValue), integer = _mm_set1_pd(IntegerMissingValue);
        const __m128d one = _mm_set1_pd(m_missing1), two = _mm_set1_pd(m_other2), three = _mm_set1_pd(m_other3);
        // Takes whole pairs only; an odd last value falls to the plain loop below. With n = 5 the
        // pairs are 0-1 and 2-3, and value 4 is left. Without SSE2 the plain loop does them all.
        for (; i + 2 <= n; i += 2) {
            const __m128d x = _mm_loadu_pd(xs + i);
            __m128d ok = _mm_and_pd(_mm_cmpgt_pd(x, low), _mm_cmplt_pd(x, high));
            ok = _mm_and_pd(ok, _mm_and_pd(_mm_cmpneq_pd(x, system), _mm_cmpneq_pd(x, integer)));
            // Not-equal is true when one side is no number, just as != is in the plain loop, so
            // both ways treat a missing code that is NaN alike.
            ok = _mm_and_pd(ok, _mm_and_pd(_mm_cmpneq_pd(x, one), _mm_and_pd(_mm_cmpneq_pd(x, two), _mm_cmpneq_pd(x, three))));
            // One bit per value, the lower for the first: bits = 2 means the first is missing and
            // the second valid.
            const int bits = _mm_movemask_pd(ok);
            valid[i] = std::uint8_t(bits & 1);
            valid[i + 1] = std::uint8_t(bits >> 1);
        }
#endif
        for (; i < n; ++i) {
            const double x = xs[i];
            // The single & evaluates all tests without branching. A test added here has to be
            // added to the paired loop as well, or the result would depend on a value's place in
            // the block.
            valid[i] = std::uint8_t((x > m_low) & (x < m_high) & (x != SystemMissingValue) & (x != IntegerMissingValue)
                                    & (x != m_missing1) & (x != m_other2) & (x != m_other3));
        }
    }

private:
    // Infinite bounds let all finite values through unless a range narrows them.
    double m_low = -std::numeric_limits<double>::infinity();
    double m_high = std::numeric_limits<double>::infinity();
    double m_missing1, m_other2, m_other3;
};

const QStringList &chosenList(int list)
{
    return list == 2 ? TheChooser().DepList : TheChooser().IndepList;
}

QString positionName(int list, int position)
{
    const QStringList &names = chosenList(list);
    // Positions count from 1. One outside the list ends the pass with an error instead of reading
    // beyond the names.
    if (position < 1 || position > names.size())
        throw AnalysisError(GetIntlString(744) + QStringLiteral(": ") + QString::number(position));
    return names.at(position - 1);
}

// The variables at positions first..last of a chooser list.
std::vector<PassVariable> groupMembers(int list, int first, int last)
{
    std::vector<PassVariable> members;
    // Needed because the loop does not run when first is past last: position 3 in a list of two
    // would otherwise give an empty group, and the caller takes members.front().
    positionName(list, first);  // the first position must exist
    for (int c = first; c <= last; ++c)
        members.push_back(PreparePassVariable(RequireFieldIndex(positionName(list, c))));
    return members;
}

// Every chosen variable, X then Y, for listwise tests.
std::vector<PassVariable> chosenVariables()
{
    std::vector<PassVariable> all;
    const ChooserModel &c = TheChooser();
    for (const QStringList *list : {&c.IndepList, &c.DepList})
        for (const QString &name : *list)
            all.push_back(PreparePassVariable(RequireFieldIndex(name)));
    return all;
}

} // namespace

// Reads one variable into column 1, with column 2 system-missing. There are four loops, for blocks
// or single records, with or without weights; they must agree on which values count, so a change
// to one usually concerns the others.
void ReadVariableValues(int Index)
{
    CaseRows rows(2);
    RunGuardedPass([&] {
        const PassVariable v = PreparePassVariable(Index);
        XDecimals = v.info->Decimal;
        const PassWeight weight;
        xbase::Table &table = RequireAnalysisTable();
        StartDataPass();
        DataPassProgress progress;
        // The weight is read in the same block as the values, so one unsuitable weight field sends
        // the whole pass to the record loops.
        const bool blocks = BlockReader::serves(table, v)
                            && (!weight.weighted() || BlockReader::serves(table, weight.variable()));
        if (blocks && !weight.weighted()) {
            // the usual pass: every record counts once
            BlockReader block(table, {&v});
            const BlockValidity validity(v);
            std::vector<std::uint8_t> valid(ReaderBlockSize);
            while (!StopRequested) {
                const std::uint32_t n = block.read();
                if (n == 0)
                    break;
                const double *xs = block.values(0);
                validity.mark(xs, n, valid.data());
                // Room for the whole block is asked for in advance, because the loop writes before
                // it knows which values stay.
                if (rows.hasRoom(n)) {
                    // every value is written, only the valid ones are kept
                    double *out = rows.cursor();
                    std::uint32_t kept = 0;
                    for (std::uint32_t i = 0; i < n; ++i) {
                        // The row is written regardless and kept moves on only for a valid value,
                        // so the next value overwrites an invalid one. For 5, missing, 7 the rows
                        // end as 5, 7 and kept is 2.
                        out[2 * kept] = xs[i];
                        out[2 * kept + 1] = SystemMissingValue;
                        kept += valid[i];
                    }
                    rows.advance(kept);
                    // The kinds of missing are sorted out in a second loop, run only for blocks
                    // that have some, so the copying loop stays free of branches.
                    if (kept < n)
                        for (std::uint32_t i = 0; i < n; ++i)
                            if (!valid[i])
                                CountMissing(v.classify(xs[i]), 1);
                } else {
                    // growing, or near the entry limit: row by row, so that the
                    // pass stops at the record that passes the limit
                    bool full = false;
                    // The assignment inside the condition both asks for a row and records a
                    // refusal; full then ends this loop and, below, the reading.
                    for (std::uint32_t i = 0; i < n && !full; ++i) {
                        const double x = xs[i];
                        if (!valid[i])
                            CountMissing(v.classify(x), 1);
                        else if (!(full = !rows.makeRoom(1)))
                            rows.add(x);
                    }
                    if (full)
                        break;
                }
                progress.tick(CaseCount, 2 * std::int64_t(n));
            }
            progress.finish(CaseCount);
            return;
        }
        if (blocks) {
            // Record numbers are fetched because fromValue takes one along with the weight.
            BlockReader block(table, {&v, &weight.variable()}, true);
            for (std::uint32_t n; !StopRequested && (n = block.read()) != 0;) {
                for (std::uint32_t i = 0; i < n && !StopRequested; ++i) {
                    const double x = block.values(0)[i];
                    const int w = weight.fromValue(block.values(1)[i], block.recno(i));
                    const MissingKind kind = v.classify(x);
                    // Missing values are tested before the weight and counted with it. A valid
                    // value with a weight of zero or less adds no row.
                    if (kind != MissingKind::None) {
                        CountMissing(kind, w);
                    } else if (w > 0) {
                        if (!rows.makeRoom(w)) {
                            // Returns from the lambda because a break would leave only the inner
                            // loop; the progress is finished first, as on the other ways out.
                            progress.finish(CaseCount);
                            return;
                        }
                        for (int r = 0; r < w; ++r)
                            rows.add(x);
                    }
                    // Rows added count as work, so heavy weights show as progress; a negative
                    // weight counts as none.
                    progress.tick(CaseCount, 1 + std::max(w, 0));
                }
            }
            progress.finish(CaseCount);
            return;
        }
        // From here on come fields the block reader does not serve, read one record at a time with
        // ReadPassValue.
        if (!weight.weighted()) {
            for (; !table.eof() && !StopRequested; table.next()) {
                const double x = ReadPassValue(table, v);
                if (v.isValid(x)) {
                    if (!rows.makeRoom(1))
                        break;
                    rows.add(x);
                } else {
                    CountMissing(v.classify(x), 1);
                }
                progress.tick(CaseCount, 2);
            }
            progress.finish(CaseCount);
            return;
        }
        for (; !table.eof() && !StopRequested; table.next()) {
            const double x = ReadPassValue(table, v);
            const int w = weight.read(table);
            const MissingKind kind = v.classify(x);
            if (kind != MissingKind::None) {
                CountMissing(kind, w);
            } else if (w > 0) {
                if (!rows.makeRoom(w))
                    break;
                for (int i = 0; i < w; ++i)
                    rows.add(x);
            }
            progress.tick(CaseCount, 1 + std::max(w, 0));
        }
        progress.finish(CaseCount);
    });
}

// Puts all answers of a group into one column. List 2 is Y and any other number X; with multiple,
// the group runs from Position to the end of the list, otherwise it is that one variable. Answers
// 3 and 7 in a record of weight 2 become the rows 3, 7, 3, 7, and RespondingCaseCount grows by 2.
void ReadMultipleResponseValues(int Position, int List, bool multiple)
{
    CaseRows rows(2);
    RunGuardedPass([&] {
        MultRespLast = List == 2 ? NbVarY() : NbVarX();
        const int last = multiple ? MultRespLast : Position;
        const std::vector<PassVariable> members = groupMembers(List, Position, last);
        XDecimals = members.front().info->Decimal;
        const PassWeight weight;
        xbase::Table &table = RequireAnalysisTable();
        StartDataPass();
        DataPassProgress progress;
        std::vector<double> answers;
        answers.reserve(members.size());
        for (; !table.eof() && !StopRequested; table.next()) {
            const int w = weight.read(table);
            std::int64_t work = 1;
            // A record without positive weight is passed over completely: its missing answers are
            // not counted either.
            if (w > 0) {
                answers.clear();
                for (const PassVariable &m : members) {
                    const double v = ReadPassValue(table, m);
                    const MissingKind kind = m.classify(v);
                    if (kind == MissingKind::None)
                        answers.push_back(v);
                    else
                        CountMissing(kind, w);
                }
                if (!answers.empty()) {
                    RespondingCaseCount += w;  // weighted, as the answers are
                    // Widened before multiplying, since weight times answers can exceed an int.
                    // Room is asked for the whole record at once, so a record is never entered in
                    // part.
                    const std::int64_t entries = std::int64_t(w) * std::int64_t(answers.size());
                    if (!rows.makeRoom(entries))
                        break;
                    for (int i = 0; i < w; ++i)
                        for (double v : answers)
                            rows.add(v);
                    work += entries;
                }
            }
            progress.tick(CaseCount, work);
        }
        progress.finish(CaseCount);
    });
}

// Reads X and Y side by side, a record being used when both are valid. MissingCaseCount rises by
// one for a dropped record whatever its weight, unlike the weighted counts in ReadVariableValues.
void ReadVariablePairs(int IndexX, int IndexY)
{
    CaseRows rows(PairWithRecordNumber ? 3 : 2);
    const bool withRecordNumber = PairWithRecordNumber;
    RunGuardedPass([&] {
        const PassVariable vx = PreparePassVariable(IndexX);
        const PassVariable vy = PreparePassVariable(IndexY);
        XDecimals = vx.info->Decimal;
        YDecimals = vy.info->Decimal;
        const std::vector<PassVariable> all = PairListwise ? chosenVariables() : std::vector<PassVariable>();
        const PassWeight weight;
        xbase::Table &table = RequireAnalysisTable();
        StartDataPass();
        DataPassProgress progress;
        // Listwise deletion has to look at all chosen variables, and a block here holds just X, Y
        // and perhaps the weight, so it goes to the record loop at the end.
        const bool blocks = !PairListwise && BlockReader::serves(table, vx) && BlockReader::serves(table, vy)
                            && (!weight.weighted() || BlockReader::serves(table, weight.variable()));
        if (blocks && !weight.weighted() && !withRecordNumber) {
            // the usual pass: two variables, every record counts once
            BlockReader block(table, {&vx, &vy});
            const BlockValidity validityX(vx), validityY(vy);
            std::vector<std::uint8_t> validX(ReaderBlockSize), validY(ReaderBlockSize);
            while (!StopRequested) {
                const std::uint32_t n = block.read();
                if (n == 0)
                    break;
                const double *xs = block.values(0);
                const double *ys = block.values(1);
                validityX.mark(xs, n, validX.data());
                validityY.mark(ys, n, validY.data());
                if (rows.hasRoom(n)) {
                    // every pair is written, only the valid ones are kept
                    double *out = rows.cursor();
                    std::uint32_t kept = 0;
                    for (std::uint32_t i = 0; i < n; ++i) {
                        out[2 * kept] = xs[i];
                        out[2 * kept + 1] = ys[i];
                        // The row is kept only if both marks are 1; otherwise the next pair
                        // overwrites it.
                        kept += validX[i] & validY[i];
                    }
                    rows.advance(kept);
                    // A block of 256 records with 250 valid pairs adds 6.
                    MissingCaseCount += n - kept;
                } else {
                    // growing, or near the entry limit: row by row, so that the
                    // pass stops at the record that passes the limit
                    bool full = false;
                    for (std::uint32_t i = 0; i < n && !full; ++i) {
                        // Asks for one row at a time, so the cases before the one that passes the
                        // limit are still entered.
                        if (!(validX[i] & validY[i]))
                            ++MissingCaseCount;
                        else if (!(full = !rows.makeRoom(1)))
                            rows.addPair(xs[i], ys[i]);
                    }
                    if (full)
                        break;
                }
                progress.tick(CaseCount, 2 * std::int64_t(n));
            }
            progress.finish(CaseCount);
            return;
        }
        if (blocks) {
            // weights, record numbers or both
            const PassVariable &vw = weight.weighted() ? weight.variable() : vx;
            BlockReader block(table, {&vx, &vy, &vw}, true);
            for (std::uint32_t n; !StopRequested && (n = block.read()) != 0;) {
                for (std::uint32_t i = 0; i < n && !StopRequested; ++i) {
                    const double x = block.values(0)[i];
                    const double y = block.values(1)[i];
                    const int w = weight.fromValue(block.values(2)[i], block.recno(i));
                    if (vx.isMissing(x) || vy.isMissing(y)) {
                        ++MissingCaseCount;
                    } else if (w > 0) {
                        if (!rows.makeRoom(w)) {
                            progress.finish(CaseCount);
                            return;
                        }
                        // The w rows of a record share its record number, so a number can occur in
                        // several rows.
                        rows.addPairRows(x, y, withRecordNumber, block.recno(i), w);
                    }
                    progress.tick(CaseCount, 1 + std::max(w, 0));
                }
            }
            progress.finish(CaseCount);
            return;
        }
        if (!weight.weighted() && !PairListwise && !withRecordNumber) {
            for (; !table.eof() && !StopRequested; table.next()) {
                const double x = ReadPassValue(table, vx);
                const double y = ReadPassValue(table, vy);
                if (vx.isValid(x) & vy.isValid(y)) {
                    if (!rows.makeRoom(1))
                        break;
                    rows.addPair(x, y);
                } else {
                    ++MissingCaseCount;
                }
                progress.tick(CaseCount, 2);
            }
            progress.finish(CaseCount);
            return;
        }
        // The general loop: listwise deletion, and weights or record numbers with fields the block
        // reader does not serve.
        for (; !table.eof() && !StopRequested; table.next()) {
            const double x = ReadPassValue(table, vx);
            const double y = ReadPassValue(table, vy);
            const int w = weight.read(table);
            bool valid = true;
            // The chosen variables alone decide here, and the first missing one settles it: with X
            // and Y valid but a third chosen variable missing, the record is dropped.
            if (PairListwise) {
                for (const PassVariable &v : all)
                    if (v.isMissing(ReadPassValue(table, v))) {
                        valid = false;
                        break;
                    }
            } else {
                valid = !vx.isMissing(x) && !vy.isMissing(y);
            }
            if (!valid) {
                ++MissingCaseCount;
            } else if (w > 0) {
                if (!rows.makeRoom(w))
                    break;
                rows.addPairRows(x, y, withRecordNumber, table.recno(), w);
            }
            progress.tick(CaseCount, 1 + std::max(w, 0));
        }
        progress.finish(CaseCount);
    });
    // Cleared after the pass so that the request holds for one call; a caller wanting record
    // numbers sets it each time.
    PairWithRecordNumber = false;
}

// Crosses two groups: a record gives every pair of a valid X answer with a valid Y answer. With 2
// X and 3 Y variables, one X missing and weight 2, 3 of the 6 pairs are rejected: MissingCaseCount
// grows by 6, six rows are added and RespondingCaseCount grows by 2.
void ReadMultipleResponsePairs(int PositionX, int PositionY, bool groupX, bool groupY)
{
    CaseRows rows(2);
    RunGuardedPass([&] {
        MultRespLast = NbVarX();
        MultRespLastY = NbVarY();
        const std::vector<PassVariable> xs = groupMembers(1, PositionX, groupX ? MultRespLast : PositionX);
        const std::vector<PassVariable> ys = groupMembers(2, PositionY, groupY ? MultRespLastY : PositionY);
        const PassWeight weight;
        xbase::Table &table = RequireAnalysisTable();
        StartDataPass();
        DataPassProgress progress;
        std::vector<double> xValues(xs.size()), yValues(ys.size());
        std::vector<std::pair<double, double>> pairs;
        for (; !table.eof() && !StopRequested; table.next()) {
            const int w = weight.read(table);
            std::int64_t work = 1;
            if (w > 0) {
                // Read once per record before the pairs are formed, so that fields are not read
                // again for each combination.
                for (std::size_t g = 0; g < xs.size(); ++g)
                    xValues[g] = ReadPassValue(table, xs[g]);
                for (std::size_t h = 0; h < ys.size(); ++h)
                    yValues[h] = ReadPassValue(table, ys[h]);
                pairs.clear();
                // Counts pairs, not records or answers: one missing X answer rejects as many pairs
                // as there are Y variables.
                std::int64_t rejected = 0;
                for (std::size_t g = 0; g < xs.size(); ++g)
                    for (std::size_t h = 0; h < ys.size(); ++h) {
                        if (xs[g].isMissing(xValues[g]) || ys[h].isMissing(yValues[h]))
                            ++rejected;
                        else
                            pairs.emplace_back(xValues[g], yValues[h]);
                    }
                // each repetition of the record tests its pairs again
                MissingCaseCount += rejected * w;
                if (!pairs.empty()) {
                    RespondingCaseCount += w;  // weighted, as the answers are
                    const std::int64_t entries = std::int64_t(w) * std::int64_t(pairs.size());
                    if (!rows.makeRoom(entries))
                        break;
                    // The whole set of pairs is repeated w times, rather than one pair w times in
                    // a row.
                    for (int i = 0; i < w; ++i)
                        for (const auto &[x, y] : pairs)
                            rows.addPair(x, y);
                    work += entries;
                }
            }
            progress.tick(CaseCount, work);
        }
        progress.finish(CaseCount);
    });
    SetProgressTask(GetIntlString(763));
}
