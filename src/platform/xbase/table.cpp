/*
 * Works on a table file of fixed-length records: loading maps the file read-only and parses its
 * header, and the changes made here go out as positioned writes to the descriptor. An edit or
 * append is collected in a buffer while the state differs from Browse, and post moves it to the
 * file. Moving, opening, closing and setting an order all post first, so a pending edit is saved,
 * not lost, when the position changes. Moving follows the order if one is set, and otherwise walks
 * the record numbers and skips deleted ones. The list of deleted records is learned lazily and
 * shared by counting and by the conversions between positions and record numbers.
 */
#include "platform/xbase/table.h"

#include "platform/xbase/expression.h"
#include "platform/xbase/io.h"
#include "platform/xbase/order.h"
#include "platform/xbase/table_impl.h"
#include "platform/xbase/text_util.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xbase {

namespace {
// The function-local static is built at its first use, so a table constructed during static
// initialization still finds a valid format.
DateFormat &defaultDateFormat()
{
    static DateFormat format;
    return format;
}
} // namespace

namespace detail {

TableImpl::TableImpl(Table &o) : owner(o), dateFormat(defaultDateFormat()) {}

TableImpl::~TableImpl()
{
    unload();
}

// A non-negative descriptor is the mark of an open table; unload puts it back to -1.
void TableImpl::requireOpen() const
{
    if (fd < 0)
        throw Error("The table is not open");
}

void TableImpl::requireWritable() const
{
    requireOpen();
    if (readOnly)
        throw Error(path + ": the table is open for reading only");
}

// A closed table has no columns, so the open check comes first and reports the real cause instead
// of a missing field.
void TableImpl::noSuchField(int field) const
{
    requireOpen();
    throw Error(path + ": there is no field number " + std::to_string(field));
}

std::string TableImpl::describe(int field) const
{
    return "field " + column(field).info.name + " of record " + std::to_string(recno);
}

// Whatever step fails, the catch block unloads everything acquired so far and rethrows, so the
// table is either fully loaded or fully closed. The cursor is not placed here; open calls first
// for that.
void TableImpl::load(const std::string &tablePath, bool readOnlyOpen)
{
    unload();
    try {
        path = tablePath;
        readOnly = readOnlyOpen;
        fd = openExclusive(path, !readOnly);
        struct stat st{};
        if (::fstat(fd, &st) != 0)
            throw Error(path + ": " + std::strerror(errno));
        fileSize = static_cast<uint64_t>(st.st_size);
        // Checked before mapping and parsing, because the header parser needs at least these 32
        // bytes and an empty file cannot be mapped at all.
        if (fileSize < 32)
            throw Error(path + ": the file is truncated (" + std::to_string(fileSize)
                        + " bytes, too short for a table header)");
        remap();
        layout = parseHeader(map, fileSize, fileSize, path);
        codePage = layout.codePage();
        // A table whose header announces a memo is refused when the memo file is absent. The
        // message shows just the file name: for /data/a.fpt the text after the last slash, a.fpt.
        if (layout.hasMemo) {
            memoPath = memoPathFor(path);
            if (!fileExists(memoPath)) {
                const std::size_t slash = memoPath.rfind('/');
                throw Error(path + ": the memo file " + memoPath.substr(slash == std::string::npos ? 0 : slash + 1)
                            + " is missing");
            }
            memo.attach(openExclusive(memoPath, !readOnly), memoPath);
        }
        deleted.clear();
        deletedKnown = 0;
        blank = blankRecord(layout);
        // The generation changes on each load and unload, so a value remembered from earlier no
        // longer matches.
        ++generation;
        state = Table::State::Browse;
        modified = false;
    } catch (...) {
        unload();
        throw;
    }
}

// Releases everything without writing: a buffered edit, pending memos and unwritten appended
// records are dropped here, so callers that want them kept must post and flush beforehand. It can
// run on a table that is already closed or half loaded, since the map and the descriptor are
// tested before release.
void TableImpl::unload()
{
    order.reset();
    if (map)
        ::munmap(const_cast<uint8_t *>(map), mapSize);
    map = nullptr;
    mapSize = 0;
    memo.close();
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    memoPath.clear();
    pendingMemo.clear();
    buffer.clear();
    bufferAppends = false;
    appendChunk.clear();
    bufferedRecords = 0;
    state = Table::State::Browse;
    deleted.clear();
    deletedKnown = 0;
    layout = Layout();
    // With both flags set, a loop running until eof or bof ends at once on a closed table.
    atBof = atEof = true;
    recno = 0;
    ++generation;
}

// Keeps the invariant that deleted holds, in ascending order and without repeats, exactly the
// deleted records numbered up to deletedKnown. The scan resumes behind that mark: with 100 known
// and upTo 150 it looks at 101 to 150 only. The binary searches elsewhere depend on this order.
// Records newly found are also added to found when it is given.
void TableImpl::learnDeleted(uint32_t upTo, std::vector<uint32_t> *found) const
{
    const uint32_t last = std::min(upTo, count());
    for (uint32_t r = deletedKnown + 1; r <= last; ++r) {
        if (isDeleted(r)) {
            deleted.push_back(r);
            if (found)
                found->push_back(r);
        }
    }
    // The mark never moves back, so asking for a smaller number than is already known changes
    // nothing.
    if (last > deletedKnown)
        deletedKnown = last;
}

// Makes the mapping cover the current file size. It may move the mapping, so pointers into the old
// one must not be kept across a call. The mapping is shared, so bytes written through the
// descriptor become visible in it.
void TableImpl::remap()
{
    if (fileSize <= mapSize && map)
        return;
    // The first mapping is exactly as long as the file. Later ones grow by at least half: a
    // 1000-byte map and a 1001-byte file give a 1500-byte map. Bytes past the end of the file must
    // not be read, so fileSize, not mapSize, bounds reading.
    std::size_t size = static_cast<std::size_t>(fileSize);
    if (map) {
        // grow in steps so that appending does not remap at every record
        size = std::max<std::size_t>(size, mapSize + mapSize / 2);
        ::munmap(const_cast<uint8_t *>(map), mapSize);
        // Cleared before mapping again, so that if mmap fails unload does not unmap the old range
        // a second time.
        map = nullptr;
    }
    void *p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED)
        throw Error(path + ": cannot map the file: " + std::strerror(errno));
    map = static_cast<const uint8_t *>(p);
    mapSize = size;
}

// The record count is a little-endian 32-bit number at byte 4 of the header.
void TableImpl::writeHeaderCount()
{
    uint8_t b[4];
    writeLe32(b, layout.recordCount);
    pwriteAll(fd, b, 4, 4, path);
}

// To be called before the first change to the file; after that it returns at once. It also refuses
// a table opened for reading only.
void TableImpl::markModified()
{
    if (modified)
        return;
    requireWritable();
    modified = true;
    if (layout.tableFlags & 0x01) {
        // The compound index would go stale: no index is maintained here.
        layout.tableFlags &= static_cast<uint8_t>(~0x01);
        pwriteAll(fd, &layout.tableFlags, 1, 28, path);
    }
}

// The change date and the syncs are skipped if nothing was modified, so merely opening and closing
// a table leaves its header as it was. Passing false closes without touching the file.
void TableImpl::flushAndClose(bool writeDate)
{
    if (fd >= 0 && writeDate && modified && !readOnly) {
        const LocalDateTime now = clock();
        // The header keeps the date in bytes 1 to 3, with the year counted from 1900: 2024 is
        // stored as 124.
        const uint8_t date[3] = {static_cast<uint8_t>(now.year - 1900), static_cast<uint8_t>(now.month),
                                 static_cast<uint8_t>(now.day)};
        pwriteAll(fd, date, 3, 1, path);
        ::fsync(fd);
        if (memo.isOpen())
            ::fsync(memo.fd());
    }
    unload();
}

// Returns false when the callback asks to stop. The callback runs only when the whole percentage
// changes: with a total of 1000, done values 250 to 259 all give 25 and cause one call.
bool TableImpl::reportProgress(uint64_t done, uint64_t total, int &lastPercent) const
{
    if (!progress || total == 0)
        return true;
    const int percent = static_cast<int>(done * 100 / total);
    if (percent == lastPercent)
        return true;
    lastPercent = percent;
    return progress(percent);
}

void TableImpl::resetToFirst()
{
    owner.first();
}

// Goes through the owner so that the post callbacks run and the order is updated as for a direct
// call.
void TableImpl::postCurrent()
{
    owner.post();
}

} // namespace detail

using detail::Order;
using detail::TableImpl;

// ---- life cycle ----------------------------------------------------------------

Table::Table() : m_impl(std::make_unique<TableImpl>(*this)), m_cursor(m_impl.get()) {}

// A destructor must not throw, so if the normal close fails the pending edit is abandoned and the
// files are closed without the date. The state is reset first so that nothing takes the edit as
// still active.
Table::~Table()
{
    try {
        close();
    } catch (...) {
        m_impl->state = State::Browse;
        m_impl->flushAndClose(false);
    }
}

void Table::create(const std::string &path, std::string_view definitions)
{
    create(path, parseDefinitions(definitions));
}

void Table::create(const std::string &path, std::vector<FieldDef> fields)
{
    for (FieldDef &def : fields)
        checkDefinition(def);
    detail::createTableFiles(path, fields, 0x03);
}

bool Table::isFileInUse(const std::string &path)
{
    return detail::isLockedByOther(path);
}

// Closing first posts a pending edit to the previous table. If loading then fails, the previous
// table is already closed and no table is open.
void Table::open(const std::string &path, bool readOnly)
{
    close();
    m_impl->load(path, readOnly);
    first();
}

void Table::close()
{
    if (!m_impl->isOpen())
        return;
    // The order matters: posting may itself add a buffered record, so buffered appends end after
    // it, and the descriptors are closed last.
    post();
    endBufferedAppends();
    m_impl->flushAndClose(true);
}

bool Table::isOpen() const
{
    return m_impl->isOpen();
}

const std::string &Table::path() const
{
    return m_impl->path;
}

const std::string &Table::memoPath() const
{
    return m_impl->memoPath;
}

// ---- structure -------------------------------------------------------------------

int Table::version() const
{
    m_impl->requireOpen();
    return m_impl->layout.version;
}

codepage::CodePage Table::codePage() const
{
    return m_impl->codePage;
}

int Table::fieldCount() const
{
    return static_cast<int>(m_impl->layout.columns.size());
}

const Field &Table::field(int index) const
{
    return m_impl->column(index).info;
}

// Surrounding blanks and letter case are ignored, and the first matching column wins. Returns -1
// if there is none, also on a closed table.
int Table::fieldIndex(std::string_view name) const
{
    const std::string_view wanted = detail::trimBlanks(name);
    const auto &cols = m_impl->layout.columns;
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (detail::equalsNoCase(cols[i].info.name, wanted))
            return static_cast<int>(i);
    return -1;
}

std::vector<Field> Table::fields() const
{
    std::vector<Field> out;
    for (const auto &c : m_impl->layout.columns)
        out.push_back(c.info);
    return out;
}

// ---- counting and moving -----------------------------------------------------------

uint32_t Table::physicalCount() const
{
    return m_impl->layout.recordCount;
}

// With an order, counts the records in it, which a condition may have narrowed. Without one, the
// first call reads the deletion flag of every record; later calls read only those not yet learned.
uint32_t Table::recordCount() const
{
    const TableImpl &t = *m_impl;
    if (t.order)
        return static_cast<uint32_t>(t.order->size());
    t.learnDeleted(t.count());
    return t.count() - static_cast<uint32_t>(t.deleted.size());
}

bool Table::isDeleted(uint32_t r) const
{
    const TableImpl &t = *m_impl;
    t.requireOpen();
    if (r < 1 || r > t.count())
        throw Error(t.path + ": there is no record " + std::to_string(r));
    return t.isDeleted(r);
}

// Learns the flags in portions, so that a caller can spread the scan of a big table over several
// calls. Returns true once all are known.
bool Table::learnDeletedRecords(uint32_t records, std::vector<uint32_t> *found)
{
    const TableImpl &t = *m_impl;
    t.requireOpen();
    // Added in 64 bits, since deletedKnown plus a large request could wrap around in 32 bits and
    // shrink the range.
    const uint64_t upTo = static_cast<uint64_t>(t.deletedKnown) + records;
    t.learnDeleted(static_cast<uint32_t>(std::min<uint64_t>(upTo, t.count())), found);
    return t.deletedKnown >= t.count();
}

bool Table::deletedRecordsKnown() const
{
    const TableImpl &t = *m_impl;
    return !t.isOpen() || t.deletedKnown >= t.count();
}

uint32_t Table::deletedRecordsKnownUpTo() const
{
    return m_impl->deletedKnown;
}

uint32_t Table::knownDeletedCount() const
{
    return static_cast<uint32_t>(m_impl->deleted.size());
}

// Complete only up to deletedRecordsKnownUpTo. The reference is to the live list, which later
// learning, deleting or closing changes.
const std::vector<uint32_t> &Table::knownDeletedRecords() const
{
    return m_impl->deleted;
}

uint32_t Table::recnoAtPosition(uint32_t position) const
{
    const TableImpl &t = *m_impl;
    if (!t.isOpen() || position < 1)
        return 0;
    if (t.order)
        return position <= t.order->size() ? t.order->at(position - 1) : 0;
    // The position-th record not deleted is the least r with
    // r = position + (deleted records up to r); from below, the guess climbs
    // to it and learns only the flags up to it.
    uint32_t guess = position;
    // With records 2 and 3 deleted, position 2 starts at guess 2: one deleted record up to there
    // gives 3, two up to 3 give 4, and 4 gives 4 again, so record 4 is the answer. A guess beyond
    // the last record means there is no such position.
    for (;;) {
        if (guess > t.count())
            return 0;
        t.learnDeleted(guess);
        const auto before = static_cast<uint32_t>(
            std::upper_bound(t.deleted.begin(), t.deleted.end(), guess) - t.deleted.begin());
        const uint32_t wanted = position + before;
        if (wanted == guess)
            return guess;
        guess = wanted;
    }
}

namespace {
// The end position is one past the last physical record, so the current number then points at no
// existing record.
void toEof(TableImpl &t)
{
    t.recno = t.count() + 1;
    t.atEof = true;
}

uint32_t nextVisible(const TableImpl &t, uint32_t from)
{
    for (uint32_t r = from; r <= t.count(); ++r)
        if (!t.isDeleted(r))
            return r;
    return 0;
}

// Record numbers start at 1, which leaves 0 free to mean that nothing was found and ends the
// unsigned countdown.
uint32_t priorVisible(const TableImpl &t, uint32_t from)
{
    for (uint32_t r = std::min(from, t.count()); r >= 1; --r)
        if (!t.isDeleted(r))
            return r;
    return 0;
}
} // namespace

void Table::first()
{
    TableImpl &t = *m_impl;
    t.requireOpen();
    // Posted before the target is looked up, because posting can add a record or move the edited
    // one within the order.
    post();
    t.atBof = t.atEof = false;
    const uint32_t r = t.order ? (t.order->size() ? t.order->at(0) : 0) : nextVisible(t, 1);
    if (r == 0) {
        // With no visible record, both bof and eof are true.
        toEof(t);
        t.atBof = true;
    } else {
        t.recno = r;
    }
}

void Table::last()
{
    TableImpl &t = *m_impl;
    t.requireOpen();
    post();
    t.atBof = t.atEof = false;
    // Without an order this scans backwards from the end, so it reads only the flags of deleted
    // records at the tail.
    const uint32_t r = t.order ? (t.order->size() ? t.order->at(t.order->size() - 1) : 0) : priorVisible(t, t.count());
    if (r == 0) {
        toEof(t);
        t.atBof = true;
    } else {
        t.recno = r;
    }
}

void Table::next()
{
    TableImpl &t = *m_impl;
    t.requireOpen();
    post();
    if (t.atEof)
        return;
    t.atBof = false;
    uint32_t r = 0;
    if (t.order) {
        // The current record may be missing from the order, for instance after its removal or a
        // jump by number. Then lowerBound already gives its successor, and adding 1 would skip a
        // record. If it is present at index 4, the next one is at 5; if it is absent with
        // lowerBound 4, the next one is at 4.
        const std::size_t pos = t.order->lowerBound(t.recno) + (t.order->contains(t.recno) ? 1 : 0);
        r = pos < t.order->size() ? t.order->at(pos) : 0;
    } else {
        r = nextVisible(t, t.recno + 1);
    }
    if (r == 0)
        toEof(t);
    else
        t.recno = r;
}

void Table::prior()
{
    TableImpl &t = *m_impl;
    t.requireOpen();
    post();
    // Past the end there is no current record to step back from, so the step back leads to the
    // last one.
    if (t.atEof) {
        last();
        t.atBof = recordCount() == 0;
        return;
    }
    uint32_t r = 0;
    if (t.order) {
        const std::size_t pos = t.order->lowerBound(t.recno);
        r = pos > 0 ? t.order->at(pos - 1) : 0;
    } else {
        r = t.recno > 1 ? priorVisible(t, t.recno - 1) : 0;
    }
    // At the first record the position stays where it is and only bof is set.
    if (r == 0)
        t.atBof = true;
    else
        t.recno = r;
}

bool Table::bof() const
{
    return m_impl->atBof;
}

bool Table::eof() const
{
    return m_impl->atEof;
}

uint32_t Table::recno() const
{
    return m_impl->currentRecno();
}

// Takes a physical number and ignores both deletion and the order, so the cursor can land on a
// record that next and prior would skip. A pending edit is posted even when the number then proves
// invalid.
void Table::goToRecno(uint32_t r)
{
    TableImpl &t = *m_impl;
    t.requireOpen();
    post();
    if (r < 1 || r > t.count())
        throw Error(t.path + ": there is no record " + std::to_string(r));
    t.recno = r;
    t.atBof = t.atEof = false;
}

uint32_t Table::keyPosition() const
{
    const TableImpl &t = *m_impl;
    if (!t.isOpen() || t.atEof)
        return 0;
    return positionOf(t.recno);
}

// The inverse of recnoAtPosition, counted from 1, with 0 for a record that is deleted, outside the
// order or nonexistent.
uint32_t Table::positionOf(uint32_t recno) const
{
    const TableImpl &t = *m_impl;
    if (!t.isOpen() || recno < 1 || recno > t.count())
        return 0;
    if (t.order) {
        const std::size_t pos = t.order->positionOf(recno);
        return pos == Order::npos ? 0 : static_cast<uint32_t>(pos + 1);
    }
    if (t.isDeleted(recno))
        return 0;
    t.learnDeleted(recno);
    // Subtracts the deleted records in front: with 2 and 3 deleted, record 4 has position 2. The
    // flags up to this record must be learned first, or the count would be too low.
    const auto before = std::lower_bound(t.deleted.begin(), t.deleted.end(), recno) - t.deleted.begin();
    return recno - static_cast<uint32_t>(before);
}

// ---- reading -------------------------------------------------------------------------

bool Table::isNull(int f) const
{
    return m_impl->isNull(f, m_impl->current());
}

std::string Table::getText(int f) const
{
    return m_impl->displayText(f, m_impl->current());
}

std::optional<double> Table::getNumber(int f) const
{
    return m_impl->number(f, m_impl->current());
}

bool Table::numberOutOfLine(int f, double &value) const
{
    const TableImpl &t = *m_impl;
    return t.numberInto(t.column(f), t.current(), value);
}

std::optional<bool> Table::getLogical(int f) const
{
    return m_impl->logical(f, m_impl->current());
}

std::optional<double> Table::getDate(int f) const
{
    return m_impl->date(f, m_impl->current());
}

std::string Table::getBytes(int f) const
{
    return m_impl->bytes(f, m_impl->current());
}

Value Table::getValue(int f) const
{
    return m_impl->value(f, m_impl->current());
}

namespace {
// For the record being edited, returns the buffer, so reads by number see the unsaved values; for
// others, the stored record. The caller gets a borrowed pointer, to be used at once and not kept
// across edits or moves.
const uint8_t *recordToRead(const TableImpl &t, uint32_t r)
{
    t.requireOpen();
    if (t.state != Table::State::Browse && r == t.currentRecno())
        return reinterpret_cast<const uint8_t *>(t.buffer.data());
    if (r < 1 || r > t.count())
        throw Error(t.path + ": there is no record " + std::to_string(r));
    return t.recordAt(r);
}
} // namespace

bool Table::isNullAt(uint32_t r, int f) const
{
    return m_impl->isNull(f, recordToRead(*m_impl, r));
}

std::string Table::getTextAt(uint32_t r, int f) const
{
    return m_impl->displayText(f, recordToRead(*m_impl, r));
}

std::optional<double> Table::getNumberAt(uint32_t r, int f) const
{
    return m_impl->number(f, recordToRead(*m_impl, r));
}

std::string Table::getBytesAt(uint32_t r, int f) const
{
    return m_impl->bytes(f, recordToRead(*m_impl, r));
}

// Answers from the block number alone, without loading the memo content, since block 0 means no
// content was stored.
bool Table::isMemoEmptyAt(uint32_t r, int f) const
{
    const TableImpl &t = *m_impl;
    const uint8_t *rec = recordToRead(t, r);
    const detail::Column &c = t.column(f);
    if (!c.info.isMemo())
        return t.bytes(f, rec).empty();
    // A memo changed during the edit waits in pendingMemo, and the block number in the record does
    // not reflect it yet. The pointer comparison tells whether the edited record is the one asked
    // about.
    if (rec == reinterpret_cast<const uint8_t *>(t.buffer.data())) {
        const auto it = t.pendingMemo.find(f);
        if (it != t.pendingMemo.end())
            return it->second.empty();
    }
    return t.nullBit(c, rec) || t.memoBlock(c, rec) == 0;
}

// ---- writing -------------------------------------------------------------------------

void Table::setNull(int f)
{
    m_impl->putNull(f);
}

void Table::clear(int f)
{
    m_impl->putBlank(f);
}

void Table::setText(int f, std::string_view text)
{
    m_impl->putText(f, text);
}

void Table::setNumber(int f, double value)
{
    m_impl->putNumber(f, value);
}

void Table::setLogical(int f, bool value)
{
    m_impl->putLogical(f, value);
}

void Table::setDate(int f, double dayNumber)
{
    m_impl->putDate(f, dayNumber);
}

void Table::setBytes(int f, std::string_view bytes)
{
    m_impl->putBytes(f, bytes);
}

// The type of the value, not of the field, picks the setter. Only strings look at the field: a
// binary memo takes them as raw bytes, the rest as text.
void Table::setValue(int f, const Value &value)
{
    switch (value.type()) {
    case Value::Type::Null:
        setNull(f);
        break;
    case Value::Type::Logical:
        setLogical(f, value.asLogical());
        break;
    case Value::Type::Number:
        setNumber(f, value.asNumber());
        break;
    case Value::Type::Date:
        setDate(f, value.asDate());
        break;
    case Value::Type::String:
        if (field(f).isBinaryMemo())
            setBytes(f, value.asString());
        else
            setText(f, value.asString());
        break;
    }
}

// Nothing reaches the file until post. The state is set before onNewRecord runs, so the callback
// can fill in fields of the new record.
void Table::append()
{
    TableImpl &t = *m_impl;
    t.requireWritable();
    post();
    t.buffer = t.appendedRecord();
    t.pendingMemo.clear();
    t.state = State::Append;
    if (onNewRecord)
        onNewRecord(*this);
}

void Table::edit()
{
    m_impl->beginEdit();
}

void Table::post()
{
    TableImpl &t = *m_impl;
    if (t.state == State::Browse)
        return;
    // Runs before the buffer is copied, so field changes made by the callback are still written.
    // It must not move the cursor, because moving calls post again while the edit is active.
    if (beforePost)
        beforePost(*this);
    // Memos are flushed into a copy. If a write throws, the buffer and the state remain, and the
    // edit can be posted again or cancelled.
    std::string rec = t.buffer;
    t.flushPendingMemos(rec);
    if (t.state == State::Append) {
        auto *r = reinterpret_cast<uint8_t *>(rec.data());
        for (const auto &c : t.layout.columns) {
            if (!c.autoIncrement)
                continue;
            // Visual FoxPro's autoincrement: next value and step in the descriptor.
            const uint8_t *d = t.map + c.descriptorPos;
            // The new record takes the stored value and the descriptor advances by the step: with
            // 7 stored and step 2, the record gets 7 and the descriptor 9. The descriptor is
            // written before the record, so a failed append leaves a gap in the numbers instead of
            // a duplicate.
            const uint32_t value = detail::readLe32(d + 19);
            const uint8_t step = d[23];
            detail::writeLe32(r + c.offset, value);
            uint8_t nextValue[4];
            detail::writeLe32(nextValue, value + step);
            t.markModified();
            detail::pwriteAll(t.fd, nextValue, 4, c.descriptorPos + 19, t.path);
        }
        t.recno = t.appendRecord(rec);
    } else {
        t.writeRecord(t.recno, rec);
    }
    // Back to Browse before the order update and afterPost, so code called from there that posts
    // returns immediately.
    t.state = State::Browse;
    t.buffer.clear();
    t.atBof = t.atEof = false;
    if (t.order && !t.suspendOrder && t.recno <= t.count()) // a buffered record is not in the file yet
        t.order->update(t.recno);
    if (afterPost)
        afterPost(*this);
}

// Leaves recno alone; since append does not change it before post, cancelling a new record returns
// to the earlier one.
void Table::cancel()
{
    TableImpl &t = *m_impl;
    t.state = State::Browse;
    t.buffer.clear();
    t.pendingMemo.clear();
}

Table::State Table::state() const
{
    return m_impl->state;
}

// Only marks the record; its bytes stay in the file and the physical count is unchanged. An
// unsaved new record is merely cancelled, and unsaved edits are discarded, not posted.
void Table::deleteRecord()
{
    TableImpl &t = *m_impl;
    t.requireWritable();
    if (t.state == State::Append) {
        cancel();
        return;
    }
    cancel();
    if (t.atEof || t.recno < 1 || t.recno > t.count())
        throw Error(t.path + ": there is no current record to delete");
    const uint32_t r = t.recno;
    if (t.isDeleted(r))
        return;
    t.markModified();
    const uint8_t star = '*';
    // The deletion mark is the first byte of the record. With a header of 296 bytes and records of
    // 50, record 3 is marked at 296 + 2 * 50 = 396. The cast keeps the product from overflowing 32
    // bits in large files.
    detail::pwriteAll(t.fd, &star, 1, t.layout.headerLength + static_cast<uint64_t>(r - 1) * t.layout.recordLength, t.path);
    // Inserted in place to keep the list sorted. A record beyond deletedKnown is left out, because
    // the later scan finds its mark and would otherwise list it twice.
    if (r <= t.deletedKnown)
        t.deleted.insert(std::lower_bound(t.deleted.begin(), t.deleted.end(), r), r);
    if (t.order)
        t.order->remove(r);
    // The callback still sees the deleted record as current, as the cursor moves only afterwards.
    if (afterDelete)
        afterDelete(*this);
    // Go on with the record that followed, or with the new last one.
    next();
    if (t.atEof) {
        last();
    }
}

// ---- order -----------------------------------------------------------------------------

std::string Table::setOrder(std::string_view key, std::string_view condition, bool descending)
{
    TableImpl &t = *m_impl;
    if (!t.isOpen())
        return "The table is not open";
    // Problems with the key, the condition or the build come back as text, and an empty string
    // means success.
    post();
    const auto describeError = [](const CompileError &e) {
        return e.message + " (position " + std::to_string(e.position) + ")";
    };
    CompileResult k = compile(key, *this);
    if (!k.ok())
        return describeError(k.error);
    if (k.expression->type() == ExprType::Other)
        return "Cannot order by a binary value";
    std::optional<Expression> cond;
    // A condition of blanks alone counts as none, so all records qualify.
    if (!detail::trimBlanks(condition).empty()) {
        CompileResult c = compile(condition, *this);
        if (!c.ok())
            return describeError(c.error);
        if (c.expression->type() != ExprType::Logical)
            return "The condition is not a logical expression";
        cond = std::move(*c.expression);
    }
    auto order = std::make_unique<Order>(t, std::move(*k.expression), std::move(cond), descending);
    try {
        if (!order->build())
            return Cancelled().what();
    } catch (const Error &e) {
        return e.what();
    }
    // Installed only after a complete build, so an invalid key or a cancelled build leaves the
    // previous order and position in force.
    t.order = std::move(order);
    first();
    return {};
}

std::string Table::setOrderOfRecords(std::string_view key, const std::vector<uint32_t> &records)
{
    return detail::setOrderOfRecords(*this, key, records, {}, {});
}

std::string detail::setOrderOfRecords(Table &table, std::string_view key, const std::vector<uint32_t> &records,
                                      std::vector<double> keys, std::vector<uint8_t> nulls)
{
    TableImpl &t = table.impl();
    if (!t.isOpen())
        return "The table is not open";
    table.post();
    CompileResult k = compile(key, table);
    if (!k.ok())
        return k.error.message + " (position " + std::to_string(k.error.position) + ")";
    if (k.expression->type() == ExprType::Other)
        return "Cannot order by a binary value";
    // Without ready keys the order gets just the expression and the records; otherwise the keys
    // and their null marks are handed over along with them.
    auto order = keys.empty() ? std::make_unique<Order>(t, std::move(*k.expression), records)
                              : std::make_unique<Order>(t, std::move(*k.expression), records, std::move(keys),
                                                        std::move(nulls));
    try {
        if (!order->build())
            return Cancelled().what();
    } catch (const Error &e) {
        return e.what();
    }
    t.order = std::move(order);
    table.first();
    return {};
}

// Keeps the current record; from here on moving follows the physical record numbers.
void Table::clearOrder()
{
    m_impl->order.reset();
}

std::string Table::orderName() const
{
    return m_impl->order ? "MAIN" : "";
}

std::string Table::orderKey() const
{
    return m_impl->order ? m_impl->order->keyText() : std::string();
}

std::string Table::orderCondition() const
{
    return m_impl->order ? m_impl->order->conditionText() : std::string();
}

bool Table::orderDescending() const
{
    return m_impl->order && m_impl->order->descending();
}

// ---- settings ----------------------------------------------------------------------------

void Table::setProgressCallback(Progress progress)
{
    m_impl->progress = std::move(progress);
}

void Table::clearProgressCallback()
{
    m_impl->progress = nullptr;
}

std::string Table::setDateFormat(std::string_view format)
{
    // Parsed before anything is assigned, so a rejected format leaves the current one in place.
    const auto f = DateFormat::fromText(format);
    if (!f)
        return std::string(format) + " is not a valid format";
    m_impl->dateFormat = *f;
    return {};
}

const DateFormat &Table::dateFormat() const
{
    return m_impl->dateFormat;
}

// Sets the format that a newly constructed table starts with.
std::string Table::setDefaultDateFormat(std::string_view format)
{
    const auto f = DateFormat::fromText(format);
    if (!f)
        return std::string(format) + " is not a valid format";
    defaultDateFormat() = *f;
    return {};
}

const Clock &Table::clock() const
{
    return m_impl->clock;
}

void Table::setClock(Clock clock)
{
    // An empty clock is replaced by the system clock, because closing a modified table calls it
    // without a check.
    m_impl->clock = clock ? std::move(clock) : Clock(systemClock);
}

} // namespace xbase
