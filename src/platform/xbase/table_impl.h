#pragma once
// The state behind a Table and the field codec. Internal to the engine.
#include "platform/xbase/format.h"
#include "platform/xbase/memo.h"
#include "platform/xbase/number_text.h"
#include "platform/xbase/table.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xbase::detail {

class Order;

// Memo and blob values are written in the table's code page when every
// character fits, else as UTF-8 after this marker.
constexpr std::string_view kUtf8Marker = "\xEF\xBB\xBF";

class TableImpl : public Cursor
{
public:
    explicit TableImpl(Table &owner);
    ~TableImpl();

    Table &owner;
    std::string path;
    std::string memoPath;
    int fd = -1;
    bool readOnly = false;
    bool modified = false;
    codepage::CodePage codePage = codepage::CodePage::Windows1252;
    MemoFile memo;

    // The file is mapped read-only (map, in Cursor); writes go through pwrite
    // and show in the mapping at once (one page cache).
    std::size_t mapSize = 0;
    uint64_t fileSize = 0;

    std::string buffer;                           // the record being edited or appended
    std::map<int, std::string> pendingMemo;       // field -> stored bytes (empty: no value)
    // Sorted numbers of the records marked '*' among records 1..deletedKnown.
    // Opening reads no record: the flags are learned as far as a caller
    // needs them (counts, positions) or by idle-time slices.
    mutable std::vector<uint32_t> deleted;
    mutable uint32_t deletedKnown = 0;
    std::string blank;                            // a blank record, read at EOF
    std::unique_ptr<Order> order;
    DateFormat dateFormat;
    Clock clock = systemClock;
    Table::Progress progress;
    uint64_t generation = 0; // grows whenever the structure is (re)loaded
    bool suspendOrder = false;

    bool isOpen() const { return fd >= 0; }
    void requireOpen() const;
    void requireWritable() const;
    // The field's layout; throws Error for a number that is no field.
    const Column &column(int field) const
    {
        if (static_cast<std::size_t>(field) >= layout.columns.size())
            noSuchField(field);
        return layout.columns[static_cast<std::size_t>(field)];
    }
    [[noreturn]] void noSuchField(int field) const;
    // The bytes the current record reads from: the edit buffer, the record,
    // or a blank record at EOF.
    const uint8_t *current() const
    {
        if (state != Table::State::Browse)
            return reinterpret_cast<const uint8_t *>(buffer.data());
        if (const uint8_t *rec = mappedCurrent())
            return rec;
        return reinterpret_cast<const uint8_t *>(blank.data());
    }
    // RECNO() of the current record: the new record's number while it is edited.
    uint32_t currentRecno() const { return state == Table::State::Append ? count() + bufferedRecords + 1 : recno; }
    bool isDeleted(uint32_t r) const { return recordAt(r)[0] == '*'; }
    // Learns the delete flags of the records up to `upTo` (at most count());
    // appends the newly found deleted records to `found` when given.
    void learnDeleted(uint32_t upTo, std::vector<uint32_t> *found = nullptr) const;
    std::string describe(int field) const; // "field NAME of record N" for messages

    // ---- loading and files
    void load(const std::string &tablePath, bool readOnlyOpen);
    void unload();
    void remap();
    void writeHeaderCount();
    void markModified();
    void flushAndClose(bool writeDate);

    // ---- decoding (rec is any record of this table; nullBit() is in Cursor)
    bool isNull(int field, const uint8_t *rec) const;
    // Bytes of a C, V or Q value (V and Q without the unused part).
    std::string_view inlineBytes(const Column &c, const uint8_t *rec) const;
    // Text of C, V (also NVARCHAR), memo and blob fields, as UTF-8. C values
    // keep their trailing blanks.
    std::string text(int field, const uint8_t *rec) const;
    std::optional<double> number(int field, const uint8_t *rec) const { return number(column(field), rec); }
    std::optional<double> number(const Column &c, const uint8_t *rec) const
    {
        double x;
        if (numberInto(c, rec, x))
            return x;
        return std::nullopt;
    }
    // The common numeric types are decoded here, inline, for data passes
    // (an optional built in a hot loop costs a store-forwarding stall).
    bool numberInto(const Column &c, const uint8_t *rec, double &out) const
    {
        if (nullBit(c, rec))
            return false;
        const uint8_t *p = rec + c.offset;
        switch (c.info.type) {
        case 'B':
            std::memcpy(&out, p, 8);
            return std::isfinite(out);
        case 'N':
        case 'F':
            if (c.offset + c.size >= 16 || isMappedRecord(rec))
                return parseFieldNumberInRecord(reinterpret_cast<const char *>(p), c.size, out);
            return parseFieldNumber(std::string_view(reinterpret_cast<const char *>(p), c.size), out);
        case 'I':
            out = static_cast<double>(static_cast<int32_t>(readLe32(p)));
            return true;
        default: {
            const auto v = otherNumber(c, rec);
            if (v)
                out = *v;
            return v.has_value();
        }
        }
    }
    // True for a record of the mapped file: at least 16 bytes of the header
    // or of the records before it precede it.
    bool isMappedRecord(const uint8_t *rec) const
    {
        const auto at = reinterpret_cast<uintptr_t>(rec) - reinterpret_cast<uintptr_t>(map);
        return at >= 16 && at < mapSize;
    }
    std::optional<double> otherNumber(const Column &c, const uint8_t *rec) const;
    std::optional<double> date(int field, const uint8_t *rec) const;
    std::optional<bool> logical(int field, const uint8_t *rec) const;
    std::string bytes(int field, const uint8_t *rec) const;
    uint32_t memoBlock(const Column &c, const uint8_t *rec) const;
    Value value(int field, const uint8_t *rec) const;
    std::string displayText(int field, const uint8_t *rec) const;
    std::string decodeMemoText(std::string_view stored) const;

    // ---- encoding into the edit buffer
    void beginEdit();               // Browse -> Edit on the current record
    uint8_t *editable(int field);   // the buffer, the record put in edit state
    void setNullBit(const Column &c, uint8_t *rec, bool isNull);
    // A new record as append() makes it: blank, nullable fields NULL.
    std::string appendedRecord();
    void putNull(int field);
    void putBlank(int field);
    void putText(int field, std::string_view utf8);
    void putNumber(int field, double value);
    void putLogical(int field, bool value);
    void putDate(int field, double dayNumber);
    void putBytes(int field, std::string_view raw);
    void putMemo(int field, std::string stored);
    std::string encodeText(int field, std::string_view utf8) const; // code page bytes or Error
    std::string encodeMemoText(std::string_view utf8) const;

    // ---- records
    void writeRecord(uint32_t r, const std::string &rec);
    void flushPendingMemos(std::string &rec);
    uint32_t appendRecord(std::string &rec); // returns its number
    // Buffered appending: posted new records wait in appendChunk (with
    // their memos already in the memo file) and reach the table file in
    // large writes; count() and the header count only the written ones.
    bool bufferAppends = false;
    std::string appendChunk;
    uint32_t bufferedRecords = 0;
    void flushAppendChunk();
    void postCurrent();

    // ---- order and navigation helpers
    void resetToFirst();
    bool reportProgress(uint64_t done, uint64_t total, int &lastPercent) const;
};

// Writes the files of a new empty table: directly (for files that are
// temporary themselves), or through temporary files renamed into place.
// Definitions must have been checked. Returns whether a memo file was made.
bool writeTableFiles(const std::string &path, const std::string &memoPath, const std::vector<FieldDef> &defs,
                     uint8_t codePageMark);
void createTableFiles(const std::string &path, const std::vector<FieldDef> &defs, uint8_t codePageMark);

// Day number of a Visual FoxPro date-time's Julian day.
constexpr int kJulianDayOfDayZero = 2415019;

// Table::setOrderOfRecords for a caller that has read the key already,
// sparing a second pass over the records: none of `records` is deleted,
// and for each of them keys[r - 1] and nulls[r - 1] are what the key (a
// plain field of numbers, dates or logical values, as 1 or 0) gives for
// record r as it stands. Keys that cannot be those are not used and the
// records are read.
std::string setOrderOfRecords(Table &table, std::string_view key, const std::vector<uint32_t> &records,
                              std::vector<double> keys, std::vector<uint8_t> nulls);

} // namespace xbase::detail
