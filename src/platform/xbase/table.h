#pragma once
// The table engine: Visual FoxPro tables (.dbf with a .fpt memo file), and
// the FoxPro 2.x tables of older projects, for one user at a time.
//
// A Table is opened exclusively (an advisory lock that a second open, also in
// this process, runs into). It walks its records in the current order: the
// physical order, or the in-memory order "MAIN" built by setOrder() from a
// key expression, a condition and a direction and kept current across
// edits. Deleted records are always hidden. No index file is ever written.
//
// Reading: position with first()/next()/..., then read fields by index with
// getText()/getNumber()/getValue()... Writing: append() or just set a field
// (which puts the current record in edit state), then post(). Moving to
// another record posts a pending edit. Every failure throws xbase::Error with
// a text naming the file, field and record; setOrder() and setDateFormat()
// return their error text instead.
//
// Typical pass:
//     xbase::Table t;
//     t.open("/path/data.dbf");
//     const int age = t.fieldIndex("AGE");
//     for (t.first(); !t.eof(); t.next())
//         if (auto v = t.getNumber(age)) sum += *v;
#include "platform/codepage.h"
#include "platform/xbase/date.h"
#include "platform/xbase/error.h"
#include "platform/xbase/field.h"
#include "platform/xbase/format.h"
#include "platform/xbase/number_window.h"
#include "platform/xbase/value.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace xbase {

namespace detail {
class TableImpl;
struct Cursor;
}

class Table;

// A hash of the values of some key fields, built once over a table; find()
// gives the first record (in physical order) holding given values. Texts
// compare exactly with trailing blanks ignored, numbers by value, dates by
// day; a NULL never matches.
class Lookup
{
public:
    // The record number, or 0 when no record holds these values (also when
    // a value is NULL or of another type than its field).
    uint32_t find(const std::vector<Value> &values) const;
    std::size_t size() const { return m_fixed ? m_records.size() : m_map.size(); }
    // How many of the keys more than one record holds.
    std::size_t repeatedKeys() const { return m_repeated; }

private:
    friend class Table;
    uint32_t findWords(const uint64_t *key) const;

    std::vector<int> m_fields;
    std::vector<int> m_classes;
    std::size_t m_repeated = 0;
    // Texts and blobs: a key string per value.
    std::unordered_map<std::string, uint32_t> m_map;
    // Numbers, dates and logical values: one word a part, an open-
    // addressing table of (hash's upper half, index + 1).
    bool m_fixed = false;
    std::vector<uint64_t> m_words;
    std::vector<uint32_t> m_records;
    std::vector<uint64_t> m_buckets;
};

class Table
{
public:
    enum class State { Browse, Edit, Append };
    // Receives the percentage done; returns true to go on, false to stop.
    using Progress = std::function<bool(int percent)>;
    using Hook = std::function<void(Table &)>;

    Table();
    ~Table();
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    // ---- Creating and opening -------------------------------------------

    // Creates a Visual FoxPro table (version 0x32 when it has a V, Q or W
    // field, else 0x30; code page mark 0x03) and, when it has memo or blob
    // fields, its .fpt with block size 64. An existing table of that name is
    // replaced. `definitions` uses the grammar of parseDefinitions() in
    // field.h: "NAME,CHAR,20;AGE,DOUBLE,8,2,NULL;BORN,DATE,NULL".
    static void create(const std::string &path, std::string_view definitions);
    static void create(const std::string &path, std::vector<FieldDef> fields);

    // True when another open (of this or another process) holds the file, or
    // it cannot be opened for reading and writing; false when it is missing.
    static bool isFileInUse(const std::string &path);

    // Opens a table exclusively and goes to its first record. readOnly opens
    // files that cannot be written (every change then throws).
    void open(const std::string &path, bool readOnly = false);
    // Posts a pending edit; when the table was changed, writes the date of
    // the last update into the header and flushes both files to disk.
    void close();
    bool isOpen() const;
    const std::string &path() const;
    const std::string &memoPath() const; // empty without memo file

    // ---- Structure --------------------------------------------------------

    int version() const; // the header's version byte
    codepage::CodePage codePage() const;
    int fieldCount() const;
    const Field &field(int index) const;
    // Index of a field, its name compared without regard to case; -1 if none.
    int fieldIndex(std::string_view name) const;
    std::vector<Field> fields() const;

    // ---- Counting and moving ---------------------------------------------

    // Records in the file, deleted ones included (the header's count).
    uint32_t physicalCount() const;
    // Records in the current order: with "MAIN" those its condition admits,
    // else the records not deleted.
    uint32_t recordCount() const;

    void first();
    void last();
    void next();
    void prior();
    bool bof() const; // a prior() went before the first record, or no record
    bool eof() const; // a next() went past the last record, or no record
    // Physical number of the current record (physicalCount() + 1 at EOF).
    // Bookmarks are record numbers.
    uint32_t recno() const;
    // Goes to a record by its number, whether or not the order holds it.
    void goToRecno(uint32_t recno);
    // 1-based position of the current record in the current order; 0 when
    // the order does not hold it or at EOF.
    uint32_t keyPosition() const;
    // The record at a 1-based position of the current order; 0 when there
    // is none.
    uint32_t recnoAtPosition(uint32_t position) const;
    // The 1-based position of a record in the current order; 0 when the
    // order does not hold it (or it is deleted).
    uint32_t positionOf(uint32_t recno) const;

    // ---- Deleted records ----------------------------------------------------
    // Opening reads no record, so a large table opens at once. The delete
    // flags are learned as far as a caller needs them: recordCount() of the
    // natural order learns them all, keyPosition() and recnoAtPosition() up
    // to their record; views learn the rest in slices while idle.

    // The flag of a record (throws Error for a number that is no record).
    bool isDeleted(uint32_t recno) const;
    // Learns the flags of up to `records` more records; the deleted ones
    // found are appended to `found` when given. True when every record's
    // flag is known.
    bool learnDeletedRecords(uint32_t records, std::vector<uint32_t> *found = nullptr);
    bool deletedRecordsKnown() const;
    // The flags of records 1 to this number are known; knownDeletedCount()
    // of them are deleted.
    uint32_t deletedRecordsKnownUpTo() const;
    uint32_t knownDeletedCount() const;
    // The deleted records learned so far, in ascending order.
    const std::vector<uint32_t> &knownDeletedRecords() const;

    // ---- Reading the current record ---------------------------------------
    // At EOF every field reads as in a blank record.

    bool isNull(int field) const;
    // Display text: text without trailing blanks, numbers with ".", dates in
    // the date format, logical "T"/"F", date-times with " hh:mm:ss", memo
    // texts, blob contents; "" for NULL.
    std::string getText(int field) const;
    // Numbers of N F B I Y; 1/0 for L; the day number of D and T. Nothing
    // for NULL and for other kinds.
    std::optional<double> getNumber(int field) const;
    // The same for long passes: false for NULL, else the value in `value`.
    // Inline: B fields and plain N and F texts of a record in the file are
    // read here, everything else out of line.
    bool getNumber(int field, double &value) const;
    std::optional<bool> getLogical(int field) const;
    std::optional<double> getDate(int field) const;
    // Raw bytes of memo, blob and Q fields (others: the bytes in the record).
    std::string getBytes(int field) const;
    Value getValue(int field) const;

    // ---- Reading any record without moving to it ---------------------------
    // For views that show many records: the current record and a pending
    // edit stay as they are. The record being edited reads from its edit
    // buffer, like the current-record readers. Throws Error for a number
    // that is no record.

    bool isNullAt(uint32_t recno, int field) const;
    std::string getTextAt(uint32_t recno, int field) const;
    std::optional<double> getNumberAt(uint32_t recno, int field) const;
    std::string getBytesAt(uint32_t recno, int field) const;
    // A memo or blob field holds no value (no need to read the memo file).
    bool isMemoEmptyAt(uint32_t recno, int field) const;

    // ---- Reading many records at once ---------------------------------------
    // For long passes over one or a few numeric fields. Reads the records
    // that next() would visit, from the current one on (a pending edit is
    // posted first, as next() posts it), at most `count` of them: the value
    // of fields[k] of the i-th record goes to columns[k][i], `missing` where
    // the field is NULL or its number is not finite; recnos[i], when given,
    // gets the record's number. The current record becomes the one after the
    // last read (EOF after the last record). Returns how many were read, 0
    // only at EOF. Values are exactly those of getNumber().
    uint32_t readNumbers(const int *fields, int fieldCount, double *const *columns, uint32_t count, double missing,
                         uint32_t *recnos = nullptr);

    // ---- Changing the current record --------------------------------------
    // A setter puts the current record in edit state; post() writes it. A
    // value a field cannot take throws Error naming the field and the value,
    // and leaves the field unchanged: a text too long, a character the
    // table's code page cannot hold (in C, V and N-less fields; NVARCHAR,
    // memo and blob keep every character), a number too wide for N or F,
    // an integer out of range.

    void setNull(int field); // NULL when nullable, else empty
    void clear(int field);   // empty (blank, zero, false), never NULL
    // Parses text by the field's kind; "" empties the field (NULL when it is
    // nullable). Numbers take ".", dates the date format.
    void setText(int field, std::string_view text);
    void setNumber(int field, double value);
    void setLogical(int field, bool value);
    void setDate(int field, double dayNumber); // D keeps the day, T the time too
    void setBytes(int field, std::string_view bytes);
    void setValue(int field, const Value &value);

    void append(); // a new blank record (nullable fields NULL); onNewRecord runs
    void edit();
    void post();   // beforePost, write, order kept current, afterPost
    void cancel();
    State state() const;
    // Marks the current record deleted ('*'), takes it out of the order, runs
    // afterDelete and moves to the next record (or the new last one).
    void deleteRecord();

    Hook onNewRecord;
    Hook beforePost;
    Hook afterPost;
    Hook afterDelete;

    // ---- Appending many records ---------------------------------------------
    // For a writer that fills a new table and reads nothing back: after
    // beginBufferedAppends(), append() and post() work and run the events as
    // always, but the posted records (their memos are written at once) wait
    // in memory and reach the file in large writes, with the header's count
    // written at each of them. Until then they are not in the table: no
    // count or reader sees them, so none sees half a record; the order
    // "MAIN" takes none of them in. The files end byte for byte as
    // record-by-record appending leaves them.
    // flushAppends() writes what waits; endBufferedAppends() and close() do
    // so and end the mode. A write error throws Error from post() or those.
    void beginBufferedAppends();
    void flushAppends();
    void endBufferedAppends();

    // ---- The order "MAIN" -------------------------------------------------

    // Builds the in-memory order from a key expression ("RECNO()" for the
    // record order) and an optional condition; equal keys keep record order
    // in both directions and NULL keys sort lowest. Returns "" on success,
    // else the reason, and then keeps the previous order. Goes to the first
    // record of the new order.
    std::string setOrder(std::string_view key, std::string_view condition = {}, bool descending = false);
    // The same order over an explicit list of records (no condition): equal
    // keys in record order, NULL keys lowest. Records appended later stay
    // out of it.
    std::string setOrderOfRecords(std::string_view key, const std::vector<uint32_t> &records);
    void clearOrder();
    std::string orderName() const; // "MAIN" or ""
    std::string orderKey() const;
    std::string orderCondition() const;
    bool orderDescending() const;

    // ---- Whole-table operations --------------------------------------------

    // Removes deleted records and compacts the memo file.
    void pack();
    // Adds fields (definitions as for create), deletes fields (names joined
    // by ";") and changes fields (items "old,new,TYPE[,len[,dec]][,NULL][,(p)]"
    // joined by ";"). A change retypes only when its type word names another
    // kind, and only between CHAR and NVARCHAR; otherwise it renames and/or
    // moves and keeps the field as it is. Items with "(p)" fill the places
    // those fields held, in ascending p; other fields keep their places. New
    // fields are NULL (or empty) in existing records. The old files stay as
    // ".dbf.bak"/".fpt.bak". An error leaves the table as it was.
    void restructure(std::string_view add, std::string_view remove, std::string_view change);
    // Writes the records of the current order (so the condition holds) with
    // their memos into a new table of the same structure.
    void copyTo(const std::string &path);
    // Appends every record of another table in its current order; fields are
    // matched by name regardless of case and copied typed (copyField), a
    // value the target cannot take leaves that field empty. Returns the
    // number of records appended.
    uint32_t appendFrom(Table &source);
    // The same with a say in each field: `skip` names target fields left to
    // the table's events (any letter case); `copy`, when set, replaces
    // copyField, for every pair of fields or, with `copyWanted`, for the
    // pairs it accepts (the others are copied as copyField copies them);
    // `refused` receives, per target field, how many values it could not
    // take. The records reach the file in large writes; the table's events
    // run for each record as append() and post() run them.
    struct AppendOptions
    {
        std::vector<std::string> skip;
        std::function<bool(const Table &src, int srcField, Table &dst, int dstField)> copy;
        std::function<bool(const Field &srcField, const Field &dstField)> copyWanted;
        std::vector<uint64_t> *refused = nullptr;
    };
    uint32_t appendFrom(Table &source, const AppendOptions &options);

    // What a conversion does to a value besides copying it.
    struct ConversionRules
    {
        // A number of a float field (N F B) or of an integer field (I) of
        // the old table equal to these becomes NULL.
        std::optional<double> floatMissing;
        std::optional<double> integerMissing;
        // Blob contents that do not hold this text get it in front.
        std::string blobPrefix;
    };
    struct ConversionResult
    {
        uint32_t records = 0;
        uint32_t failures = 0;    // values the new table could not take (left empty)
        std::string firstFailure; // the reason of the first of them
    };
    // Writes the records of `source` in its current order into a new table
    // at `path` (replaced when it exists) with the fields `definitions`
    // (grammar of create). Fields are paired by name and each value is
    // copied typed as copyField does, then the rules apply. Records go out in
    // large sequential writes and the header's count once at the end; the
    // table appears under `path` only when complete. Reports progress
    // through source's callback; a stop throws Cancelled, and a stop or an
    // error leaves nothing written.
    static ConversionResult convertInto(Table &source, const std::string &path, std::string_view definitions,
                                        const ConversionRules &rules);

    // Serves pack, restructure, copyTo, appendFrom and setOrder. A stop
    // throws Cancelled (setOrder returns its text) and leaves everything as
    // it was.
    void setProgressCallback(Progress progress);
    void clearProgressCallback();

    // ---- Values, dates, clock ---------------------------------------------

    // Copies one field of src's current record into a field of dst's current
    // record without passing through text where both are of one class
    // (numbers, dates, texts, logical, binary); otherwise through text.
    // Returns false (with the reason) when dst cannot take the value.
    static bool copyField(const Table &src, int srcField, Table &dst, int dstField, std::string *error = nullptr);

    // Hashes the values of key fields once over the records not deleted.
    Lookup buildLookup(const std::vector<int> &fields) const;

    // Returns "" or "<fmt> is not a valid format" (and keeps the old one).
    std::string setDateFormat(std::string_view format);
    const DateFormat &dateFormat() const;
    // The date format new tables start with (set at start-up from the
    // system's short date format).
    static std::string setDefaultDateFormat(std::string_view format);

    // The clock DATE() and TIME() read (tests inject a fixed one).
    void setClock(Clock clock);
    const Clock &clock() const;

    // Internal: the expression compiler and the order reach the record here.
    detail::TableImpl &impl() const { return *m_impl; }

private:
    bool numberOutOfLine(int field, double &value) const;

    std::unique_ptr<detail::TableImpl> m_impl;
    const detail::Cursor *m_cursor; // m_impl's position, for the inline readers
};

namespace detail {

// The position in the mapped file and its layout: the part of the table's
// state that the inline readers see. TableImpl holds it as its base.
struct Cursor
{
    const uint8_t *map = nullptr;
    Layout layout;
    uint32_t recno = 0; // current record; count + 1 at EOF
    bool atBof = true;
    bool atEof = true;
    Table::State state = Table::State::Browse;

    uint32_t count() const { return layout.recordCount; }
    const uint8_t *recordAt(uint32_t r) const
    {
        return map + layout.headerLength + static_cast<std::size_t>(r - 1) * layout.recordLength;
    }
    // The current record when it is one of the file, not edited; else null.
    const uint8_t *mappedCurrent() const
    {
        if (state != Table::State::Browse || atEof || recno - 1u >= count()) // recno 0 wraps round
            return nullptr;
        return recordAt(recno);
    }
    bool nullBit(const Column &c, const uint8_t *rec) const
    {
        return c.nullBit >= 0 && ((rec[layout.nullFlagsOffset + c.nullBit / 8] >> (c.nullBit % 8)) & 1);
    }
};

} // namespace detail

[[gnu::always_inline]] inline bool Table::getNumber(int field, double &value) const
{
    const detail::Cursor &c = *m_cursor;
    const uint8_t *rec = c.mappedCurrent();
    if (rec && static_cast<std::size_t>(field) < c.layout.columns.size()) {
        const detail::Column &col = c.layout.columns[static_cast<std::size_t>(field)];
        const char type = col.info.type;
        if (type == 'B') {
            if (c.nullBit(col, rec))
                return false;
            std::memcpy(&value, rec + col.offset, 8);
            return std::isfinite(value);
        }
#if defined(__SSE2__)
        // A record of the file has the header or the record before it ahead
        // of it, so the 16-byte window never reads before the mapping.
        if ((type == 'N' || type == 'F') && col.size <= 16 && !c.nullBit(col, rec)) {
            const auto *end = reinterpret_cast<const char *>(rec + col.offset + col.size);
            if (detail::parseWindow(end - col.size, end, value))
                return true;
        }
#endif
    }
    return numberOutOfLine(field, value);
}

} // namespace xbase
