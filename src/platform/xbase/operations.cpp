// Whole-table operations: creating files, pack, restructure, copy, bulk
// append, typed field copies and the lookup hash.
#include "platform/xbase/io.h"
#include "platform/xbase/order.h"
#include "platform/xbase/table_impl.h"
#include "platform/xbase/text_util.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <sys/mman.h>
#include <unistd.h>

namespace xbase {

namespace detail {

// Writes an empty table: header, end mark and, when a field needs one, a memo file with 64-byte
// blocks. The result tells whether the memo file was made. On failure the files made so far are
// removed, so a caller that sees an exception has nothing to clean up. Both descriptors are closed
// before the return, which also gives up their locks.
bool writeTableFiles(const std::string &path, const std::string &memoPath, const std::vector<FieldDef> &defs,
                     uint8_t codePageMark)
{
    const LocalDateTime now = systemClock();
    Layout layout;
    std::string header = buildHeader(defs, layout, now.year, now.month, now.day);
    header[29] = static_cast<char>(codePageMark);
    header += '\x1A';
    int fd = createExclusive(path);
    try {
        pwriteAll(fd, header.data(), header.size(), 0, path);
    } catch (...) {
        ::close(fd);
        ::unlink(path.c_str());
        throw;
    }
    ::close(fd);
    if (!layout.hasMemo)
        return false;
    try {
        // A failure in the memo file takes the finished table file with it, since a table with
        // memo fields is of no use without its memo file.
        fd = createExclusive(memoPath);
        const std::string memoHeader = newMemoHeader(64);
        try {
            pwriteAll(fd, memoHeader.data(), memoHeader.size(), 0, memoPath);
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
    } catch (...) {
        ::unlink(path.c_str());
        ::unlink(memoPath.c_str());
        throw;
    }
    return true;
}

// Builds the files under temporary names and renames them into place, so the final names do not
// show a half-written header. The memo file goes first, so that the table appears under its name
// only when its memo file is there.
void createTableFiles(const std::string &path, const std::vector<FieldDef> &defs, uint8_t codePageMark)
{
    const std::string memoPath = memoPathFor(path);
    // A rename replaces a file even while someone has it open, so the lock has to be tested here
    // before any new file is made.
    if (isLockedByOther(path))
        throw Error("Cannot create " + path + ": the file is in use");
    if (isLockedByOther(memoPath))
        throw Error("Cannot create " + memoPath + ": the file is in use");
    const std::string tmp = temporaryPathBeside(path);
    const std::string tmpMemo = memoPathFor(tmp);
    const bool hasMemo = writeTableFiles(tmp, tmpMemo, defs, codePageMark);
    if (hasMemo && ::rename(tmpMemo.c_str(), memoPath.c_str()) != 0) {
        // errno is saved first because the unlink calls may change it.
        const int err = errno;
        ::unlink(tmp.c_str());
        ::unlink(tmpMemo.c_str());
        throw Error("Cannot create " + memoPath + ": " + std::strerror(err));
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        throw Error("Cannot create " + path + ": " + std::strerror(err));
    }
}

namespace {

// A new table written record by record into temporary files and renamed
// into place once complete; removed when the operation fails or stops.
class TableBuilder
{
public:
    // The initialisers depend on the order of the members: m_tmp is declared before m_tmpMemo,
    // whose name is derived from it. The new files are then opened as an ordinary table, so that
    // the table's own field writers can fill the records.
    TableBuilder(const std::string &finalPath, const std::vector<FieldDef> &defs, uint8_t codePageMark)
        : m_tmp(temporaryPathBeside(finalPath)), m_tmpMemo(memoPathFor(m_tmp))
    {
        m_hasMemo = writeTableFiles(m_tmp, m_tmpMemo, defs, codePageMark);
        m_table.open(m_tmp);
        m_impl = &m_table.impl();
    }

    // A builder destroyed before committed() was called, as when an exception passes through its
    // owner, removes its temporary files here.
    ~TableBuilder() { discard(); }

    TableImpl &impl() { return *m_impl; }
    Table &table() { return m_table; }
    bool hasMemo() const { return m_hasMemo; }

    // Starts a record: a blank one; new nullable fields NULL when asked.
    std::string &begin(char deleteFlag)
    {
        TableImpl &t = *m_impl;
        // Copying the whole blank record wipes what the last one left, so fields that are not set
        // come out blank. Byte 0 is then the deletion mark.
        t.buffer = t.blank;
        t.buffer[0] = deleteFlag;
        t.pendingMemo.clear();
        t.state = Table::State::Append;
        return t.buffer;
    }

    void setNull(int field)
    {
        TableImpl &t = *m_impl;
        const Column &c = t.column(field);
        // A field that cannot be NULL keeps the bytes it has, which are blank in a record fresh
        // from begin().
        if (!c.info.nullable)
            return;
        auto *rec = reinterpret_cast<uint8_t *>(t.buffer.data());
        if (c.info.type == 'L')
            rec[c.offset] = ' ';
        t.setNullBit(c, rec, true);
    }

    void finishRecord()
    {
        TableImpl &t = *m_impl;
        // The memo values are stored before the record joins the chunk. The flush is given the
        // buffer, and anything it changed there later would miss the copy that goes to the file.
        t.flushPendingMemos(t.buffer);
        m_chunk += t.buffer;
        t.state = Table::State::Browse;
        ++m_count;
        if (m_chunk.size() >= (1u << 20))
            flushChunk();
    }

    // Completes the files; the caller then renames them with commit().
    void complete()
    {
        TableImpl &t = *m_impl;
        // The end mark travels in the last chunk, so that chunk is never empty, even for a table
        // without records.
        m_chunk += '\x1A';
        flushChunk();
        t.layout.recordCount = m_count;
        // The count goes into the header after the records are written, so the header does not
        // promise records that are not yet in the file.
        t.writeHeaderCount();
        t.modified = true;
        m_table.close();
    }

    const std::string &path() const { return m_tmp; }
    const std::string &memoPath() const { return m_tmpMemo; }
    void committed() { m_done = true; }

    // Closes and deletes the temporary files unless they were committed. The flag is set first, so
    // a second call does nothing. Errors are swallowed because the destructor calls this, possibly
    // while another exception is on its way.
    void discard()
    {
        if (m_done)
            return;
        m_done = true;
        try {
            m_table.cancel();
            m_impl->flushAndClose(false);
        } catch (...) {
        }
        ::unlink(m_tmp.c_str());
        if (m_hasMemo)
            ::unlink(m_tmpMemo.c_str());
    }

private:
    void flushChunk()
    {
        TableImpl &t = *m_impl;
        // The chunk starts after the records already written. With a 296-byte header, 50-byte
        // records and 20000 of them written, it goes to 296 + 1000000 = 1000296.
        const uint64_t offset = t.layout.headerLength + static_cast<uint64_t>(m_written) * t.layout.recordLength;
        pwriteAll(t.fd, m_chunk.data(), m_chunk.size(), offset, t.path);
        m_written = m_count;
        m_chunk.clear();
    }

    std::string m_tmp;
    std::string m_tmpMemo;
    bool m_hasMemo = false;
    bool m_done = false;
    Table m_table;
    TableImpl *m_impl = nullptr;
    std::string m_chunk;
    // Records finished so far; those beyond m_written are still waiting in m_chunk.
    uint32_t m_count = 0;
    uint32_t m_written = 0;
};

// How one field of the new table is filled from the old one.
struct FieldSource
{
    int source = -1; // -1: a new field
    // Set when the field's bytes can be copied as they are, without reading the value.
    bool sameBytes = false;
};

// Memo fields are left out because their bytes hold a block number that means something only in
// the old memo file. Text needs no check of the code page here, since streamInto() gives the new
// table the mark of the old one.
bool byteCompatible(const Column &a, const Column &b)
{
    return a.info.type == b.info.type && a.size == b.size && a.info.unicode == b.info.unicode
           && a.info.decimals == b.info.decimals && !a.info.isMemo();
}

// Fills the record that begin() started, one field at a time, by the cheapest way that keeps the
// value: raw bytes, memo bytes, or a detour through text. An Error gains the record number on its
// way out, so the message tells where the copy stopped.
void copyRecord(const TableImpl &src, const uint8_t *rec, uint32_t recno, TableBuilder &out,
                const std::vector<FieldSource> &sources)
{
    TableImpl &t = out.impl();
    auto *dst = reinterpret_cast<uint8_t *>(t.buffer.data());
    for (std::size_t j = 0; j < sources.size(); ++j) {
        const int field = static_cast<int>(j);
        const FieldSource &fs = sources[j];
        if (fs.source < 0) {
            out.setNull(field);
            continue;
        }
        const Column &from = src.column(fs.source);
        const Column &to = t.column(field);
        try {
            if (fs.sameBytes) {
                std::memcpy(dst + to.offset, rec + from.offset, to.size);
                // A field of variable length keeps a flag among the NULL flags that says whether
                // its value is shorter than the field. The bit may sit elsewhere in the new table,
                // so it is moved one by one: bit 9 is byte 1, mask 2.
                if (to.varBit >= 0) {
                    const bool shorter = (rec[src.layout.nullFlagsOffset + from.varBit / 8] >> (from.varBit % 8)) & 1;
                    uint8_t &b = dst[t.layout.nullFlagsOffset + to.varBit / 8];
                    const uint8_t mask = static_cast<uint8_t>(1 << (to.varBit % 8));
                    b = shorter ? (b | mask) : (b & ~mask);
                }
                // The NULL flag also has its own place in each table and is set apart from the
                // copied bytes. A value that is not NULL must clear it, because the blank record
                // may have it set.
                if (src.nullBit(from, rec))
                    out.setNull(field);
                else
                    t.setNullBit(to, dst, false);
            } else if (src.isNull(fs.source, rec)) {
                out.setNull(field);
            } else if (from.info.isMemo() && to.info.isMemo()) {
                // The value itself is queued, not its block number; finishRecord() stores it in
                // the new memo file.
                t.pendingMemo[field] = src.bytes(fs.source, rec);
            } else {
                std::string text = src.text(fs.source, rec);
                // The blanks that pad a fixed text field are not part of its value and are not
                // handed on to the new field.
                if (from.info.type == 'C')
                    text.resize(trimRight(text).size());
                t.putText(field, text);
            }
        } catch (const Error &e) {
            throw Error(std::string(e.what()) + " (record " + std::to_string(recno) + ")");
        }
    }
}

// One field of the table to be built: its definition and the index of the old column that fills
// it, or -1 for an added field.
struct Planned
{
    FieldDef def;
    int source = -1;
};

// Looks in the plan as it stands now, not in the old table. A field renamed by an earlier item of
// the same request is found under its new name only.
int findPlanned(const std::vector<Planned> &plan, std::string_view name)
{
    const std::string_view wanted = trimBlanks(name);
    for (std::size_t i = 0; i < plan.size(); ++i)
        if (equalsNoCase(plan[i].def.name, wanted))
            return static_cast<int>(i);
    return -1;
}

bool isTextKind(FieldKind k)
{
    return k == FieldKind::Text || k == FieldKind::WideText;
}

// Works out the new field list without touching a file, so that a bad request throws while the
// table is as it was. The steps run in a fixed order: removals, changes, moves, additions, then
// the check of names. Removing first and adding last keeps the plan indexes that the moves record
// valid in between.
std::vector<Planned> planRestructure(const TableImpl &t, std::string_view add, std::string_view remove,
                                     std::string_view change)
{
    std::vector<Planned> plan;
    for (std::size_t i = 0; i < t.layout.columns.size(); ++i)
        plan.push_back({t.layout.columns[i].info.definition(), static_cast<int>(i)});

    for (std::string_view name : split(remove, ';')) {
        if (trimBlanks(name).empty())
            continue;
        const int i = findPlanned(plan, name);
        if (i < 0)
            throw Error("Cannot delete field " + std::string(trimBlanks(name)) + ": the table has no such field");
        plan.erase(plan.begin() + i);
    }

    struct Move
    {
        int planIndex;
        int position;
    };
    std::vector<Move> moves;
    for (std::string_view item : split(change, ';')) {
        if (trimBlanks(item).empty())
            continue;
        // An item reads "name,new name,type,...,(position)" with parts that may be left empty.
        // "PRICE,COST,,(2)" renames the field and moves it, and keeps its type.
        std::vector<std::string_view> parts = split(item, ',');
        for (auto &p : parts)
            p = trimBlanks(p);
        const int i = findPlanned(plan, parts[0]);
        if (i < 0)
            throw Error("Cannot change field " + std::string(parts[0]) + ": the table has no such field");
        std::optional<int> position;
        // The position is recognised by its brackets and taken off the end, so that it is not read
        // as a part of the type below.
        if (parts.size() > 2 && parts.back().size() >= 3 && parts.back().front() == '(' && parts.back().back() == ')') {
            const std::string_view digits = parts.back().substr(1, parts.back().size() - 2);
            int p = 0;
            for (char ch : digits) {
                if (ch < '0' || ch > '9')
                    throw Error("Invalid position \"" + std::string(parts.back()) + "\" for field " + std::string(parts[0]));
                p = p * 10 + (ch - '0');
            }
            position = p;
            parts.pop_back();
        }
        Planned &entry = plan[static_cast<std::size_t>(i)];
        const std::string newName =
            parts.size() > 1 && !parts[1].empty() ? checkedFieldName(parts[1]) : entry.def.name;
        if (parts.size() > 2 && !parts[2].empty()) {
            char type = 0;
            bool unicode = false;
            if (!typeFromWord(parts[2], type, unicode))
                throw Error("Unknown field type \"" + std::string(parts[2]) + "\" for field " + newName);
            const FieldKind oldKind = kindOf(entry.def.type, entry.def.unicode);
            const FieldKind newKind = kindOf(type, unicode);
            // Naming a type of the same kind changes nothing, and a length given with it is not
            // read. Only the two text kinds can turn into each other.
            if (newKind != oldKind) {
                if (!isTextKind(oldKind) || !isTextKind(newKind))
                    throw Error("Field " + entry.def.name + " cannot change its type to " + std::string(parts[2]));
                // The type and what follows it are joined to a definition again, so that
                // parseDefinition() applies the same rules as for a new field.
                std::string definition = newName;
                for (std::size_t k = 2; k < parts.size(); ++k)
                    definition += "," + std::string(parts[k]);
                FieldDef def = parseDefinition(definition);
                // Whatever the request leaves out comes from the old field: its length when none
                // is given, and its permission to be NULL.
                if (def.length == 0)
                    def.length = entry.def.length;
                def.nullable = def.nullable || entry.def.nullable;
                entry.def = def;
            }
        }
        entry.def.name = newName;
        if (position)
            moves.push_back({i, *position});
    }
    if (!moves.empty()) {
        // Moved fields trade places among the slots they already hold, and the others stay where
        // they are. With A, B, C, D and the moves C to 1 and A to 3, the slots are 0 and 2; sorted
        // by position C takes slot 0 and A slot 2, giving C, B, A, D.
        std::vector<int> planSlots;
        for (const Move &m : moves)
            planSlots.push_back(m.planIndex);
        std::sort(planSlots.begin(), planSlots.end());
        planSlots.erase(std::unique(planSlots.begin(), planSlots.end()), planSlots.end());
        // Fewer distinct slots than moves means that one field was named more than once, and then
        // the slots could not be paired with the moves.
        if (planSlots.size() != moves.size())
            throw Error("A field is moved twice in one restructure");
        std::stable_sort(moves.begin(), moves.end(), [](const Move &a, const Move &b) { return a.position < b.position; });
        std::vector<Planned> reordered = plan;
        for (std::size_t k = 0; k < moves.size(); ++k)
            reordered[static_cast<std::size_t>(planSlots[k])] = plan[static_cast<std::size_t>(moves[k].planIndex)];
        plan = std::move(reordered);
    }
    for (FieldDef &def : parseDefinitions(add))
        plan.push_back({def, -1});

    // Names are compared only now, in upper case, so an added field may take a name that a removal
    // or a renaming has set free.
    std::set<std::string> names;
    for (const Planned &p : plan)
        if (!names.insert(upperAscii(p.def.name)).second)
            throw Error("The field name " + p.def.name + " occurs twice");
    if (plan.empty())
        throw Error("A table needs at least one field");
    return plan;
}

std::string fileName(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The target is replaced if it exists, which is how a finished temporary file takes the place of
// the old one.
void renameOrThrow(const std::string &from, const std::string &to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        throw Error("Cannot rename " + from + " to " + fileName(to) + ": " + std::strerror(errno));
}

} // namespace

// Writes the records of `t` (all, the visible ones, or the order's) into a
// new table with fields `plan`, and returns the finished builder.
static std::unique_ptr<TableBuilder> streamInto(TableImpl &t, const std::string &finalPath,
                                                const std::vector<Planned> &plan, bool keepDeleted,
                                                const std::vector<uint32_t> *records)
{
    std::vector<FieldDef> defs;
    for (const Planned &p : plan) {
        FieldDef def = p.def;
        checkDefinition(def, false);
        defs.push_back(def);
    }
    // Temporary files exist from here on. The builder owns them, so an exception below removes
    // them, and the caller has to rename them and call committed() to keep them.
    auto builder = std::make_unique<TableBuilder>(finalPath, defs, t.layout.codePageMark);
    std::vector<FieldSource> sources;
    for (std::size_t j = 0; j < plan.size(); ++j) {
        FieldSource fs;
        fs.source = plan[j].source;
        // The comparison needs the real column of the new table, which exists only once the
        // builder has written and opened the file.
        if (fs.source >= 0)
            fs.sameBytes = byteCompatible(t.column(fs.source), builder->impl().column(static_cast<int>(j)));
        sources.push_back(fs);
    }
    const uint64_t total = records ? records->size() : t.count();
    int lastPercent = -1;
    for (uint64_t k = 0; k < total; ++k) {
        // Stopping leaves through an exception, which destroys the builder and with it the
        // unfinished files.
        if (!t.reportProgress(k, total, lastPercent))
            throw Cancelled();
        // Record numbers start at 1, so step 0 without a list reads record 1.
        const uint32_t r = records ? (*records)[k] : static_cast<uint32_t>(k + 1);
        const uint8_t *rec = t.recordAt(r);
        const bool isDeleted = rec[0] == '*';
        if (isDeleted && !keepDeleted)
            continue;
        builder->begin(isDeleted ? '*' : ' ');
        copyRecord(t, rec, r, *builder, sources);
        builder->finishRecord();
    }
    builder->complete();
    if (t.progress)
        t.progress(100);
    return builder;
}

} // namespace detail

using detail::TableImpl;

namespace {

// Reloads a table after its files were replaced, keeping its order when
// the order still compiles.
void reloadKeepingOrder(Table &table, const std::string &key, const std::string &condition, bool descending,
                        bool hadOrder)
{
    TableImpl &t = table.impl();
    // Path and mode are copied out first, so that load() does not depend on what unload() leaves
    // in the members.
    const std::string path = t.path;
    const bool readOnly = t.readOnly;
    t.unload();
    t.load(path, readOnly);
    t.modified = true;
    // setOrder() answers with an empty text on success. An order may fail here when a restructure
    // removed a field its key uses; the table is then shown from its first record without that
    // order.
    if (!hadOrder || !table.setOrder(key, condition, descending).empty())
        table.first();
}

// Builds the order again after records were added or removed in bulk.
void rebuildOrder(Table &table)
{
    if (!table.orderName().empty()) {
        // Both texts are copied before setOrder() replaces the order they describe.
        const std::string key = table.orderKey(), condition = table.orderCondition();
        if (!table.setOrder(key, condition, table.orderDescending()).empty())
            table.clearOrder();
    }
    table.first();
}

} // namespace

// Writes the records that are not deleted into a new pair of files and swaps them in. The
// remaining records move up and get new numbers. The memo file shrinks as well, because only the
// values of copied records are written to the new one.
void Table::pack()
{
    TableImpl &t = *m_impl;
    t.requireWritable();
    // An edit still in the buffer has to be in the file before the records are read from it.
    post();
    std::vector<detail::Planned> plan;
    for (std::size_t i = 0; i < t.layout.columns.size(); ++i)
        plan.push_back({t.layout.columns[i].info.definition(), static_cast<int>(i)});
    auto builder = detail::streamInto(t, t.path, plan, false, nullptr);
    // The order is described before the reload, since the reload drops it.
    const std::string key = orderKey(), condition = orderCondition();
    const bool descending = orderDescending(), hadOrder = m_impl->order != nullptr;
    const std::string memoPath = t.memoPath.empty() ? detail::memoPathFor(t.path) : t.memoPath;
    if (builder->hasMemo())
        detail::renameOrThrow(builder->memoPath(), memoPath);
    detail::renameOrThrow(builder->path(), t.path);
    // Called only after both renames, so that a failed one still leaves the builder to clean up.
    builder->committed();
    reloadKeepingOrder(*this, key, condition, descending, hadOrder);
}

// Builds a table with the changed fields beside the old one and then swaps the files. Deleted
// records are copied with their mark, so record numbers stay the same. Nothing under the table's
// own name is touched until the new files are complete. Three blank arguments do no more than post
// the current edit.
void Table::restructure(std::string_view add, std::string_view remove, std::string_view change)
{
    TableImpl &t = *m_impl;
    t.requireWritable();
    post();
    if (detail::trimBlanks(add).empty() && detail::trimBlanks(remove).empty() && detail::trimBlanks(change).empty())
        return;
    const std::vector<detail::Planned> plan = detail::planRestructure(t, add, remove, change);
    auto builder = detail::streamInto(t, t.path, plan, true, nullptr);

    const std::string key = orderKey(), condition = orderCondition();
    const bool descending = orderDescending(), hadOrder = t.order != nullptr;
    const std::string path = t.path;
    const std::string oldMemo = t.memoPath;
    const std::string newMemo = oldMemo.empty() ? detail::memoPathFor(path) : oldMemo;
    // The old pair stays beside the new one as ".bak" files.
    detail::renameOrThrow(path, path + ".bak");
    try {
        if (!oldMemo.empty())
            detail::renameOrThrow(oldMemo, oldMemo + ".bak");
        try {
            if (builder->hasMemo())
                detail::renameOrThrow(builder->memoPath(), newMemo);
            detail::renameOrThrow(builder->path(), path);
        } catch (...) {
            // This rename also replaces a new memo file that has already been moved in, so the old
            // table finds its own memo values again.
            if (!oldMemo.empty())
                ::rename((oldMemo + ".bak").c_str(), oldMemo.c_str());
            throw;
        }
    } catch (...) {
        ::rename((path + ".bak").c_str(), path.c_str());
        throw;
    }
    builder->committed();
    reloadKeepingOrder(*this, key, condition, descending, hadOrder);
}

// Writes the visible records to another file: those of the order, in its sequence, when one is
// set, otherwise the ones not deleted in file order. The copy therefore lies on disk in the
// order's sequence.
void Table::copyTo(const std::string &path)
{
    TableImpl &t = *m_impl;
    t.requireOpen();
    post();
    if (path == t.path)
        throw Error("Cannot copy " + path + " onto itself");
    std::vector<detail::Planned> plan;
    for (std::size_t i = 0; i < t.layout.columns.size(); ++i)
        plan.push_back({t.layout.columns[i].info.definition(), static_cast<int>(i)});
    // The numbers are collected ahead, which gives streamInto() a total to measure its progress
    // against.
    std::vector<uint32_t> records;
    records.reserve(recordCount());
    if (t.order) {
        for (std::size_t i = 0; i < t.order->size(); ++i)
            records.push_back(t.order->at(i));
    } else {
        for (uint32_t r = 1; r <= t.count(); ++r)
            if (!t.isDeleted(r))
                records.push_back(r);
    }
    if (detail::isLockedByOther(path))
        throw Error("Cannot create " + path + ": the file is in use");
    auto builder = detail::streamInto(t, path, plan, false, &records);
    if (builder->hasMemo())
        detail::renameOrThrow(builder->memoPath(), detail::memoPathFor(path));
    detail::renameOrThrow(builder->path(), path);
    builder->committed();
}

uint32_t Table::appendFrom(Table &source)
{
    return appendFrom(source, AppendOptions{});
}

namespace {

// How appendFrom fills one field of a new record. The typed kinds write
// exactly the bytes copyField would for the values they take, straight
// from the source record; anything else goes the general way.
enum class AppendCopy {
    General,  // copyField
    Callback, // the caller's copy
    Double,   // B into B
    Integer,  // I into I
    Logical,  // L into L
    Ascii,    // C into C of the same code page, printable ASCII
};

// Field indexes of one matched pair, "from" in the source and "to" in the target, with the way to
// copy it chosen once for the whole run.
struct AppendPair
{
    int from;
    int to;
    AppendCopy how;
};

// Looks only at the types; whether a single value can go the quick way is left to copyTyped().
// Widths of text fields may therefore differ here.
AppendCopy appendCopyOf(const detail::Column &a, const detail::Column &b, bool sameCodePage)
{
    if (a.info.type == 'B' && b.info.type == 'B')
        return AppendCopy::Double;
    if (a.info.type == 'I' && b.info.type == 'I')
        return AppendCopy::Integer;
    if (a.info.type == 'L' && b.info.type == 'L')
        return AppendCopy::Logical;
    if (a.info.type == 'C' && b.info.type == 'C' && !a.info.unicode && !b.info.unicode && sameCodePage)
        return AppendCopy::Ascii;
    return AppendCopy::General;
}

// One value of the source record `rec` into the new record `dst`; false
// when it needs the general way.
bool copyTyped(AppendCopy how, const TableImpl &s, const detail::Column &a, const uint8_t *rec, TableImpl &t,
               const detail::Column &b, uint8_t *dst)
{
    // The target bytes are written only after a value has passed its test, so a false result
    // leaves the new record ready for the general copy.
    if (!rec || s.nullBit(a, rec))
        return false;
    const uint8_t *p = rec + a.offset;
    uint8_t *q = dst + b.offset;
    switch (how) {
    case AppendCopy::Double: {
        double x;
        std::memcpy(&x, p, 8);
        if (!std::isfinite(x))
            return false;
        std::memcpy(q, &x, 8);
        break;
    }
    case AppendCopy::Integer:
        std::memcpy(q, p, 4);
        break;
    case AppendCopy::Logical:
        // The accepted letters are stored as a plain T or F. A blank or other mark is not decided
        // here and goes the general way.
        switch (*p) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            *q = 'T';
            break;
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            *q = 'F';
            break;
        default:
            return false;
        }
        break;
    case AppendCopy::Ascii: {
        // Only the text without its padding has to fit: "Oslo" from a 30-byte field goes into a
        // 10-byte one.
        const std::string_view text = detail::trimRight(std::string_view(reinterpret_cast<const char *>(p), a.size));
        if (text.size() > b.size)
            return false;
        for (const char c : text)
            if (c < 0x20 || c > 0x7E)
                return false;
        std::memset(q, ' ', b.size);
        std::memcpy(q, text.data(), text.size());
        break;
    }
    default:
        return false;
    }
    // The new record may start with the field marked NULL, so storing a value must also clear the
    // flag.
    t.setNullBit(b, dst, false);
    return true;
}

} // namespace

// Matches fields by name, walks the source in its own sequence and adds a record for each one it
// shows. A value that cannot be stored is counted in options.refused and its record is added all
// the same. Any exception, a cancelled run included, takes the table back to its earlier record
// count before it is passed on. The order is built anew at the end in both cases.
uint32_t Table::appendFrom(Table &source, const AppendOptions &options)
{
    TableImpl &t = *m_impl;
    TableImpl &s = *source.m_impl;
    t.requireWritable();
    s.requireOpen();
    if (&source == this)
        throw Error("A table cannot be appended to itself");
    post();
    source.post();
    const bool sameCodePage = s.codePage == t.codePage;
    std::vector<AppendPair> pairs;
    for (int f = 0; f < source.fieldCount(); ++f) {
        const int g = fieldIndex(source.field(f).name);
        if (g < 0)
            continue;
        bool skipped = false;
        for (const std::string &name : options.skip)
            skipped = skipped || fieldIndex(name) == g;
        if (skipped)
            continue;
        const detail::Column &a = s.column(f);
        const detail::Column &b = t.column(g);
        AppendCopy how = appendCopyOf(a, b, sameCodePage);
        // The caller's copy wins over the typed ones; without a copyWanted test it takes all
        // matched fields.
        if (options.copy && (!options.copyWanted || options.copyWanted(a.info, b.info)))
            how = AppendCopy::Callback;
        pairs.push_back({f, g, how});
    }
    if (options.refused)
        options.refused->assign(static_cast<std::size_t>(fieldCount()), 0);

    // The records are gathered in memory and written in large pieces, the
    // header's count with each piece. An autoincrement field numbers each
    // record through its descriptor: such tables take one write a record.
    bool inBulk = true;
    for (const auto &c : t.layout.columns)
        inBulk = inBulk && !c.autoIncrement;
    // The queue is the table's own buffered-append queue; records that
    // already wait in it are written first, so the undo below keeps them.
    std::string newRecord = t.appendedRecord();
    t.flushAppendChunk();
    const auto flush = [&] {
        if (t.bufferedRecords == 0)
            return;
        t.markModified();
        t.flushAppendChunk();
        t.recno = t.count();
    };

    // The undo point: record count and next free memo block as they are now. Values added to the
    // memo file during the run lie past that block, so they can be cut off together.
    const uint32_t oldCount = t.count();
    const uint32_t oldMemoNext = t.memo.isOpen() ? t.memo.nextFree() : 0;
    const uint32_t total = source.recordCount();
    uint32_t appended = 0;
    int lastPercent = -1;
    // Cleared on both ways out before rebuildOrder(), which goes over the whole table and so
    // covers the records added in the meantime.
    t.suspendOrder = true;
    try {
        for (source.first(); !source.eof(); source.next()) {
            if (t.progress && total > 0) {
                // The product is taken in 64 bits, as 50 million records times 100 no longer fits
                // in 32.
                const int percent = static_cast<int>(static_cast<uint64_t>(appended) * 100 / total);
                if (percent != lastPercent) {
                    // What the callback may show is in the file.
                    flush();
                    lastPercent = percent;
                    if (!t.progress(percent))
                        throw Cancelled();
                }
            }
            if (inBulk) {
                // As append() starts a record.
                t.buffer = newRecord;
                t.pendingMemo.clear();
                t.state = State::Append;
                if (onNewRecord)
                    onNewRecord(*this);
            } else {
                append();
            }
            const uint8_t *rec = s.mappedCurrent();
            for (const AppendPair &p : pairs) {
                if (p.how != AppendCopy::General && p.how != AppendCopy::Callback
                    && copyTyped(p.how, s, s.column(p.from), rec, t, t.column(p.to),
                                 reinterpret_cast<uint8_t *>(t.buffer.data())))
                    continue;
                const bool stored = p.how == AppendCopy::Callback ? options.copy(source, p.from, *this, p.to)
                                                                  : copyField(source, p.from, *this, p.to);
                // A refused value leaves the field as the new record had it; only the count tells
                // the caller.
                if (!stored && options.refused)
                    ++(*options.refused)[static_cast<std::size_t>(p.to)];
            }
            if (inBulk) {
                // As post() ends it, the record queued instead of written.
                if (beforePost)
                    beforePost(*this);
                // As in the builder, memo values go first, since the record's bytes are copied
                // into the queue on the next line.
                t.flushPendingMemos(t.buffer);
                t.appendChunk += t.buffer;
                ++t.bufferedRecords;
                t.state = State::Browse;
                t.buffer.clear();
                // Queued records already count for the position: 10 in the file and 3 waiting make
                // the new one number 13.
                t.recno = t.count() + t.bufferedRecords;
                t.atBof = t.atEof = false;
                if (afterPost)
                    afterPost(*this);
                if (t.appendChunk.size() >= (1u << 20))
                    flush();
            } else {
                post();
            }
            ++appended;
        }
        // Writes the last piece, which is usually smaller than the limit.
        flush();
    } catch (...) {
        // The queue is emptied before anything else, so that no later flush can write records of
        // the failed run.
        t.appendChunk.clear();
        t.bufferedRecords = 0;
        cancel();
        // Undo: the header count, the file length and the memo file go back.
        t.layout.recordCount = oldCount;
        // A second failure while undoing is dropped, so that the caller sees the one that started
        // it.
        try {
            t.writeHeaderCount();
            // Where the first added record began: a 296-byte header and 100 old records of 50
            // bytes give 5296. The file is cut there and gets its end mark back, for a size of
            // 5297.
            const uint64_t end = t.layout.headerLength + static_cast<uint64_t>(oldCount) * t.layout.recordLength;
            if (::ftruncate(t.fd, static_cast<off_t>(end)) == 0) {
                const uint8_t eofMark = 0x1A;
                detail::pwriteAll(t.fd, &eofMark, 1, end, t.path);
                t.fileSize = end + 1;
            }
            if (t.memo.isOpen())
                t.memo.truncateTo(oldMemoNext);
        } catch (...) {
        }
        // The list is sorted, so everything after the old count is one tail: {3, 8, 12} with 10
        // old records loses the 12.
        t.deleted.erase(std::upper_bound(t.deleted.begin(), t.deleted.end(), oldCount), t.deleted.end());
        t.deletedKnown = std::min(t.deletedKnown, oldCount);
        t.suspendOrder = false;
        rebuildOrder(*this);
        throw;
    }
    t.suspendOrder = false;
    rebuildOrder(*this);
    if (t.progress)
        t.progress(100);
    return appended;
}

// ---- conversion ------------------------------------------------------------------

namespace {

// How one field of a converted table is filled from the old record.
enum class ConvertPath {
    Generic,      // copyField, then the rules
    // B into a nullable B field: eight bytes copied when the value is finite.
    DoubleToDouble,
    NumberToDouble, // N or F text parsed once into a B field
    IntegerToInteger,
    TextToWide,     // C text into a UTF-16 field, while the value is ASCII
};

// A matched pair of fields with its offsets and flag masks worked out beforehand, so that the loop
// over the records does not look up columns for them.
struct ConvertPair
{
    int from;
    int to;
    ConvertPath path;
    bool isFloat;   // the old field is of the float kind
    bool isInteger; // ... of the integer kind
    bool isBlob;
    uint32_t toOffset = 0;       // the new field's bytes in the record
    uint32_t nullByte = 0;       // its NULL flag
    uint8_t nullMask = 0;
    uint32_t fromOffset = 0;     // the old field's bytes in the old record
    uint32_t fromNullByte = 0;   // its NULL flag; mask 0: not nullable
    uint8_t fromNullMask = 0;
    uint32_t fromSize = 0;
    uint32_t toSize = 0;
};

} // namespace

// Creates a table at the path from the definitions and fills it from the fields of the same name.
// Each value takes its pair's quick path when it qualifies; otherwise copyField() stores it and
// the rules are applied afterwards. A failed value is counted and its record is still written. The
// files take their final names only after the last record.
Table::ConversionResult Table::convertInto(Table &source, const std::string &path, std::string_view definitions,
                                           const ConversionRules &rules)
{
    TableImpl &s = *source.m_impl;
    s.requireOpen();
    // An open edit is stored first, because the pass in file order uses the source's edit buffer
    // for itself and clears it at the end.
    source.post();
    std::vector<FieldDef> defs = parseDefinitions(definitions);
    for (FieldDef &def : defs)
        checkDefinition(def);
    if (detail::isLockedByOther(path) || detail::isLockedByOther(detail::memoPathFor(path)))
        throw Error("Cannot create " + path + ": the file is in use");
    detail::TableBuilder builder(path, defs, 0x03);
    TableImpl &t = builder.impl();
    Table &target = builder.table();

    // ASCII bytes of the old code page read as the same characters, so an
    // ASCII value widens to UTF-16 byte by byte.
    std::string ascii(128, '\0');
    for (int c = 0; c < 128; ++c)
        ascii[static_cast<std::size_t>(c)] = static_cast<char>(c);
    // Tested on all 128 characters at once. If the code page reads a single one differently, the
    // quick widening is not used at all.
    const bool asciiReadsAsItself = codepage::decode(ascii, s.codePage) == ascii;
    std::vector<ConvertPair> pairs;
    for (int i = 0; i < source.fieldCount(); ++i) {
        const int j = target.fieldIndex(source.field(i).name);
        if (j < 0)
            continue;
        const detail::Column &a = s.column(i);
        const detail::Column &b = t.column(j);
        ConvertPair p{i, j, ConvertPath::Generic, a.info.kind == FieldKind::Float, a.info.kind == FieldKind::Integer,
                      a.info.kind == FieldKind::Blob};
        p.toOffset = b.offset;
        p.fromOffset = a.offset;
        p.fromSize = a.size;
        p.toSize = b.size;
        // NULL bit 10 is byte 1, mask 4, counted from the start of the flags. Without such a bit
        // the mask stays 0, so the test on the old record finds no NULL, whatever byte it looks
        // at.
        if (a.nullBit >= 0) {
            p.fromNullByte = s.layout.nullFlagsOffset + static_cast<uint32_t>(a.nullBit / 8);
            p.fromNullMask = static_cast<uint8_t>(1 << (a.nullBit % 8));
        }
        if (b.nullBit >= 0) {
            p.nullByte = t.layout.nullFlagsOffset + static_cast<uint32_t>(b.nullBit / 8);
            p.nullMask = static_cast<uint8_t>(1 << (b.nullBit % 8));
        }
        // The fast paths write what copyField would, for the values they
        // take; anything else (NULL, unparsable, not finite) goes the
        // generic way.
        if (b.info.type == 'B' && b.info.nullable && b.nullBit >= 0 && p.isFloat)
            p.path = a.info.type == 'B' ? ConvertPath::DoubleToDouble : ConvertPath::NumberToDouble;
        else if (a.info.type == 'I' && b.info.type == 'I' && b.info.nullable && b.nullBit >= 0)
            p.path = ConvertPath::IntegerToInteger;
        else if (a.info.type == 'C' && !a.info.unicode && a.varBit < 0 && (b.info.type == 'C' || b.info.type == 'V')
                 && b.info.unicode && asciiReadsAsItself)
            p.path = ConvertPath::TextToWide;
        pairs.push_back(p);
    }

    // The starting image of a record, in which nullable fields are NULL. A quick path that skips a
    // value therefore leaves NULL behind.
    std::string appended = t.appendedRecord();

    ConversionResult result;
    auto fail = [&](const std::string &why) {
        // Failures are all counted, but only the first message is kept.
        if (result.failures++ == 0)
            result.firstFailure = why;
    };
    const uint32_t recordLength = t.layout.recordLength;
    // Gives the buffer its full length once; convertRecord() overwrites it with memcpy and does
    // not resize it.
    t.buffer = appended;
    // Points the source's current record at `rec` for the generic copies
    // when it was read into memory rather than seen through the mapping: the
    // source's readers take the edit buffer then, so they see these bytes.
    const uint8_t *generic = nullptr; // the record s.buffer holds
    bool viaBuffer = false;
    auto sourceRecordFor = [&](const uint8_t *rec) {
        if (!viaBuffer || generic == rec)
            return;
        s.buffer.assign(reinterpret_cast<const char *>(rec), s.layout.recordLength);
        s.state = State::Edit;
        generic = rec;
    };
    std::string wide; // a text value widened to UTF-16
    const bool hasFloatMissing = rules.floatMissing.has_value();
    const double floatMissing = rules.floatMissing.value_or(0);
    // One record of the source, current in `source`; `rec` holds its bytes.
    auto convertRecord = [&](const uint8_t *rec) {
        // The memory for a piece is reused, so the same address can hold a different record later.
        // Without this reset sourceRecordFor() would take the stale copy for the current one.
        generic = nullptr;
        std::memcpy(t.buffer.data(), appended.data(), recordLength);
        t.pendingMemo.clear();
        t.state = State::Append;
        auto *dst = reinterpret_cast<uint8_t *>(t.buffer.data());
        for (const ConvertPair &p : pairs) {
            double value = 0;
            if (p.path == ConvertPath::DoubleToDouble) {
                // As numberInto() reads a B value, without looking the field up.
                if (rec && !(rec[p.fromNullByte] & p.fromNullMask)) {
                    std::memcpy(&value, rec + p.fromOffset, 8);
                    // Infinities and NaN fall out of this branch to copyField() below, which
                    // decides what becomes of them.
                    if (std::isfinite(value)) {
                        if (hasFloatMissing && value == floatMissing)
                            continue; // stays NULL
                        std::memcpy(dst + p.toOffset, &value, 8);
                        // The flag has to be cleared together with the bytes, or the stored value
                        // would still read as NULL.
                        dst[p.nullByte] &= static_cast<uint8_t>(~p.nullMask);
                        continue;
                    }
                }
            } else if (p.path == ConvertPath::NumberToDouble) {
                if (rec && s.numberInto(s.column(p.from), rec, value)) {
                    if (rules.floatMissing && value == *rules.floatMissing)
                        continue; // stays NULL
                    std::memcpy(dst + p.toOffset, &value, 8);
                    dst[p.nullByte] &= static_cast<uint8_t>(~p.nullMask);
                    continue;
                }
            } else if (p.path == ConvertPath::TextToWide) {
                // As copyField() stores it: the text without its trailing
                // blanks, in UTF-16; anything else goes the generic way.
                if (rec && !(rec[p.fromNullByte] & p.fromNullMask)) {
                    const uint8_t *from = rec + p.fromOffset;
                    uint32_t n = p.fromSize;
                    while (n > 0 && from[n - 1] == ' ')
                        --n;
                    // Each character takes two bytes, so 10 characters need a field of 20; a
                    // longer text is left to copyField().
                    if (2 * n <= p.toSize) {
                        wide.resize(2 * n);
                        uint8_t high = 0;
                        for (uint32_t k = 0; k < n; ++k) {
                            // Gathers the bits of all bytes, so one test after the loop tells
                            // whether any was outside ASCII.
                            high |= from[k];
                            // Low byte first, high byte zero: "Ab" becomes 41 00 62 00.
                            wide[2 * k] = static_cast<char>(from[k]);
                            wide[2 * k + 1] = 0;
                        }
                        if (high < 0x80) {
                            t.putBytes(p.to, wide);
                            continue;
                        }
                    }
                }
            } else if (p.path == ConvertPath::IntegerToInteger) {
                const detail::Column &from = s.column(p.from);
                if (rec && !s.nullBit(from, rec)) {
                    const auto v = static_cast<int32_t>(detail::readLe32(rec + from.offset));
                    if (rules.integerMissing && double(v) == *rules.integerMissing)
                        continue;
                    detail::writeLe32(dst + p.toOffset, static_cast<uint32_t>(v));
                    dst[p.nullByte] &= static_cast<uint8_t>(~p.nullMask);
                    continue;
                }
            }
            // Reached by the generic pairs and by values that their quick path did not take. The
            // source must show this record before copyField() reads it.
            sourceRecordFor(rec);
            std::string error;
            if (!copyField(source, p.from, target, p.to, &error)) {
                fail(error);
                continue;
            }
            // A NULL was already copied as NULL, and the rules concern real values only.
            if (source.isNull(p.from))
                continue;
            if (p.isFloat || p.isInteger) {
                const auto number = source.getNumber(p.from);
                const std::optional<double> &missing = p.isFloat ? rules.floatMissing : rules.integerMissing;
                // The copy has stored the number that stands for a missing value, so it is
                // replaced by NULL here, as the quick paths do by not storing it.
                if (number && missing && *number == *missing)
                    target.setNull(p.to);
            } else if (p.isBlob && !rules.blobPrefix.empty()) {
                const std::string bytes = source.getBytes(p.from);
                // Bytes that already contain the prefix anywhere are left as they are, and so are
                // empty ones.
                if (!bytes.empty() && bytes.find(rules.blobPrefix) == std::string::npos)
                    target.setBytes(p.to, rules.blobPrefix + bytes);
            }
        }
        builder.finishRecord();
        ++result.records;
    };
    int lastPercent = -1;
    if (!s.order) {
        // The records in file order, read from start to end in large pieces
        // into one reused buffer: faulting in each page of a mapping costs
        // several times what a read of the same bytes does. The deleted ones
        // are skipped as met (no pass ahead to count them).
        const uint32_t count = s.count();
        // About 1 MiB at a time: records of 300 bytes come 3495 to a piece. A record longer than
        // that still gets a piece of its own.
        const uint32_t perPiece = std::max<uint32_t>(1, (1u << 20) / s.layout.recordLength);
        // A small table gets a buffer of its own size, and an empty one still room for one record.
        std::vector<uint8_t> piece(static_cast<std::size_t>(std::min(perPiece, std::max<uint32_t>(count, 1)))
                                   * s.layout.recordLength);
        viaBuffer = true;
        // Puts the source back into browsing when the block is left, by an exception as well;
        // otherwise it would stay in the edit state with a copied record in its buffer.
        struct SourceBack
        {
            detail::TableImpl &s;
            ~SourceBack()
            {
                s.state = State::Browse;
                s.buffer.clear();
            }
        } back{s};
        // Counted in 64 bits, so that the step past the last piece cannot wrap around near the
        // largest record number.
        for (uint64_t from = 1; from <= count; from += perPiece) {
            const auto first = static_cast<uint32_t>(from);
            const uint32_t n = std::min(perPiece, count - first + 1);
            detail::preadAll(s.fd, piece.data(), static_cast<std::size_t>(n) * s.layout.recordLength,
                             s.layout.headerLength + static_cast<uint64_t>(first - 1) * s.layout.recordLength, s.path);
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t r = first + i;
                if (!s.reportProgress(r - 1, count, lastPercent))
                    throw Cancelled();
                const uint8_t *rec = piece.data() + static_cast<std::size_t>(i) * s.layout.recordLength;
                if (rec[0] == '*')
                    continue;
                // The position is set by hand because this pass does not go through next(), while
                // the generic copies read the source's current record.
                s.recno = r;
                s.atBof = false;
                s.atEof = false;
                convertRecord(rec);
            }
        }
        // Leaves the source where a full walk would have ended, past its last record.
        s.recno = count + 1;
        s.atEof = true;
    } else {
        const uint64_t total = source.recordCount();
        // With an order the records come in its sequence, scattered over the file, so reading in
        // large pieces would not help. viaBuffer stays false here, and the source's own readers
        // find the current record.
        for (source.first(); !source.eof(); source.next()) {
            if (!s.reportProgress(result.records, total, lastPercent))
                throw Cancelled();
            convertRecord(s.mappedCurrent());
        }
    }
    builder.complete();
    if (builder.hasMemo())
        detail::renameOrThrow(builder.memoPath(), detail::memoPathFor(path));
    detail::renameOrThrow(builder.path(), path);
    builder.committed();
    if (s.progress)
        s.progress(100);
    return result;
}

// ---- typed copies ---------------------------------------------------------------

namespace {
// Kinds that hold the same sort of value and can be copied or compared without going through text.
// Lookup keeps these as plain integers and casts them back.
enum class ValueClass { Text, Number, Date, Logical, Binary };

ValueClass classOf(const Field &f)
{
    switch (f.kind) {
    case FieldKind::Text:
    case FieldKind::WideText:
    case FieldKind::Memo:
        return ValueClass::Text;
    case FieldKind::Integer:
    case FieldKind::Float:
    case FieldKind::Currency:
        return ValueClass::Number;
    case FieldKind::Date:
    case FieldKind::DateTime:
        return ValueClass::Date;
    case FieldKind::Logical:
        return ValueClass::Logical;
    case FieldKind::Blob:
        return ValueClass::Binary;
    }
    return ValueClass::Text;
}
} // namespace

// Copies the current value between two tables by its class. NULL is settled first, so the typed
// reads below it meet a value. Different classes meet as text, so a number reaches a text field in
// its written form. Only Error becomes a false result with its message; other exceptions pass
// through.
bool Table::copyField(const Table &src, int srcField, Table &dst, int dstField, std::string *error)
{
    try {
        const ValueClass a = classOf(src.field(srcField));
        const ValueClass b = classOf(dst.field(dstField));
        if (src.isNull(srcField)) {
            dst.setNull(dstField);
            return true;
        }
        if (a == b) {
            switch (a) {
            case ValueClass::Text:
                dst.setText(dstField, src.getValue(srcField).asString());
                break;
            case ValueClass::Number:
                dst.setNumber(dstField, *src.getNumber(srcField));
                break;
            case ValueClass::Date:
                dst.setDate(dstField, *src.getDate(srcField));
                break;
            case ValueClass::Logical:
                dst.setLogical(dstField, *src.getLogical(srcField));
                break;
            case ValueClass::Binary:
                dst.setBytes(dstField, src.getBytes(srcField));
                break;
            }
        } else {
            dst.setText(dstField, src.getText(srcField));
        }
        return true;
    } catch (const Error &e) {
        if (error)
            *error = e.what();
        return false;
    }
}

// ---- lookup -----------------------------------------------------------------------

namespace {
// Adds one value to a byte string that serves as a key in the map. The class byte and the length
// ahead of a text keep neighbouring parts apart, so "ab" with "c" differs from "a" with "bc".
void appendKeyPart(std::string &key, int cls, const Value &v)
{
    key += static_cast<char>(cls);
    switch (static_cast<ValueClass>(cls)) {
    case ValueClass::Text:
    case ValueClass::Binary: {
        // Trailing blanks do not count in text, so a padded field value and a plain search text
        // make the same key. Binary values keep all their bytes.
        const std::string_view s = cls == static_cast<int>(ValueClass::Text) ? detail::trimRight(v.asString())
                                                                              : std::string_view(v.asString());
        const uint32_t n = static_cast<uint32_t>(s.size());
        key.append(reinterpret_cast<const char *>(&n), 4);
        key += s;
        break;
    }
    case ValueClass::Number: {
        double x = v.asNumber();
        if (x == 0)
            x = 0; // -0 and 0 are one value
        key.append(reinterpret_cast<const char *>(&x), 8);
        break;
    }
    case ValueClass::Date: {
        // The time of day is dropped, so 2.25 and 2.75 are both day 2.
        const int64_t day = static_cast<int64_t>(std::floor(v.asDate()));
        key.append(reinterpret_cast<const char *>(&day), 8);
        break;
    }
    case ValueClass::Logical:
        key += v.asLogical() ? 'T' : 'F';
        break;
    }
}

// Guards find() against a value whose type does not match its field, which would otherwise be read
// as something it is not.
bool valueFits(int cls, const Value &v)
{
    switch (static_cast<ValueClass>(cls)) {
    case ValueClass::Text:
    case ValueClass::Binary:
        return v.type() == Value::Type::String;
    case ValueClass::Number:
        return v.type() == Value::Type::Number;
    case ValueClass::Date:
        return v.type() == Value::Type::Date;
    case ValueClass::Logical:
        return v.type() == Value::Type::Logical;
    }
    return false;
}
} // namespace

namespace {

// One part of a key of numbers, dates or logical values as a word; the
// same values give the same word as appendKeyPart gives the same bytes.
uint64_t keyWord(int cls, const Value &v)
{
    double x = 0;
    switch (static_cast<ValueClass>(cls)) {
    case ValueClass::Number:
        x = v.asNumber();
        break;
    case ValueClass::Date:
        x = std::floor(v.asDate());
        break;
    default:
        x = v.asLogical() ? 1 : 0;
        break;
    }
    if (x == 0)
        x = 0; // -0 and 0 are one value
    // The bits of the double are the word, so equality of words stands for equality of values once
    // the zeros are made one.
    uint64_t w;
    std::memcpy(&w, &x, sizeof w);
    return w;
}

// Mixes the words one after another, so the same words in another sequence normally hash
// differently. buildLookup() and findWords() must both use it, as its upper half is stored in the
// buckets and compared there.
uint64_t hashWords(const uint64_t *w, std::size_t k)
{
    uint64_t h = 0x9E3779B97F4A7C15ULL;
    for (std::size_t i = 0; i < k; ++i) {
        h ^= w[i] + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 31;
    }
    return h;
}

} // namespace

// Maps the values of some fields to the first record that has them. Keys made only of numbers,
// dates and logical values become fixed words in a flat hash table; a text or binary field among
// them sends all keys to the map of byte strings. Deleted records and those with a NULL in the key
// are left out, so a search cannot find them.
Lookup Table::buildLookup(const std::vector<int> &fields) const
{
    const TableImpl &t = *m_impl;
    t.requireOpen();
    Lookup lookup;
    lookup.m_fields = fields;
    bool fixed = !fields.empty();
    for (int f : fields) {
        const ValueClass cls = classOf(field(f));
        lookup.m_classes.push_back(static_cast<int>(cls));
        fixed = fixed && cls != ValueClass::Text && cls != ValueClass::Binary;
    }
    const std::size_t k = fields.size();
    if (fixed) {
        // The keys of the records not deleted and without NULL, in record
        // order, then the table over them.
        lookup.m_fixed = true;
        std::vector<uint64_t> &words = lookup.m_words;
        words.reserve(static_cast<std::size_t>(t.count()) * k);
        for (uint32_t r = 1; r <= t.count(); ++r) {
            const uint8_t *rec = t.recordAt(r);
            if (rec[0] == '*')
                continue;
            // Remembers where this key begins, so that a NULL in a later part can take back the
            // words already added.
            const std::size_t at = words.size();
            bool hasNull = false;
            for (std::size_t i = 0; i < k && !hasNull; ++i) {
                const Value v = t.value(fields[i], rec);
                hasNull = v.isNull();
                if (!hasNull)
                    words.push_back(keyWord(lookup.m_classes[i], v));
            }
            if (hasNull)
                words.resize(at);
            else
                lookup.m_records.push_back(r);
        }
        const std::size_t n = lookup.m_records.size();
        // A power of two, so that a mask picks the bucket, and at least twice the number of keys:
        // 100 keys get 256 buckets. At least half therefore stay empty, which is what ends the
        // probing loops here and in findWords().
        std::size_t size = 16;
        while (size < 2 * n)
            size *= 2;
        lookup.m_buckets.assign(size, 0);
        const uint64_t mask = size - 1;
        std::vector<uint8_t> counted(n, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const uint64_t *key = words.data() + i * k;
            const uint64_t h = hashWords(key, k);
            for (uint64_t b = h & mask;; b = (b + 1) & mask) {
                const uint64_t held = lookup.m_buckets[b];
                if (held == 0) {
                    // The upper half keeps part of the hash, the lower half the key's index plus
                    // one, so that 0 can mean an empty bucket even for the first key.
                    lookup.m_buckets[b] = (h & 0xFFFFFFFF00000000ULL) | (i + 1);
                    break;
                }
                const std::size_t j = static_cast<std::size_t>(held & 0xFFFFFFFFu) - 1;
                // The stored half of the hash is compared first, which spares most comparisons of
                // whole keys.
                if ((held >> 32) == (h >> 32) && std::equal(key, key + k, words.data() + j * k)) {
                    // The first record wins.
                    if (!counted[j]) {
                        counted[j] = 1;
                        // Counts keys that occur more than once, not the extra records: a key
                        // found in four records adds one.
                        ++lookup.m_repeated;
                    }
                    break;
                }
            }
        }
        return lookup;
    }
    std::string key;
    std::vector<uint8_t> counted;
    for (uint32_t r = 1; r <= t.count(); ++r) {
        const uint8_t *rec = t.recordAt(r);
        if (rec[0] == '*')
            continue;
        key.clear();
        bool hasNull = false;
        for (std::size_t i = 0; i < k && !hasNull; ++i) {
            const Value v = t.value(fields[i], rec);
            if (v.isNull())
                hasNull = true;
            else
                appendKeyPart(key, lookup.m_classes[i], v);
        }
        if (hasNull)
            continue;
        const auto [it, inserted] = lookup.m_map.emplace(key, r); // the first record wins
        if (!inserted) {
            // The marks are allocated at the first repeated key, so a table of unique keys does
            // without them.
            if (counted.size() < it->second)
                counted.resize(t.count(), 0);
            if (!counted[it->second - 1]) {
                counted[it->second - 1] = 1;
                ++lookup.m_repeated;
            }
        }
    }
    return lookup;
}

// Follows the same probing path as buildLookup(), with the same hash and mask, until it meets the
// key or an empty bucket. Record numbers start at 1, so 0 is free to mean that nothing was found.
uint32_t Lookup::findWords(const uint64_t *key) const
{
    if (m_buckets.empty())
        return 0;
    const std::size_t k = m_classes.size();
    const uint64_t mask = m_buckets.size() - 1;
    const uint64_t h = hashWords(key, k);
    for (uint64_t b = h & mask;; b = (b + 1) & mask) {
        const uint64_t held = m_buckets[b];
        if (held == 0)
            return 0;
        const std::size_t j = static_cast<std::size_t>(held & 0xFFFFFFFFu) - 1;
        if ((held >> 32) == (h >> 32) && std::equal(key, key + k, m_words.data() + j * k))
            return m_records[j];
    }
}

// Returns the first record with these values, or 0. A wrong number of values, a NULL or a type
// that does not fit its field is answered with 0 before any key is built. The key must then be
// made by the same function as in buildLookup().
uint32_t Lookup::find(const std::vector<Value> &values) const
{
    if (values.size() != m_classes.size())
        return 0;
    for (std::size_t k = 0; k < values.size(); ++k)
        if (values[k].isNull() || !valueFits(m_classes[k], values[k]))
            return 0;
    if (m_fixed) {
        // Keys of up to eight parts are built on the stack, so that a usual search allocates no
        // memory.
        uint64_t small[8];
        std::vector<uint64_t> large;
        uint64_t *key = small;
        if (values.size() > 8) {
            large.resize(values.size());
            key = large.data();
        }
        for (std::size_t k = 0; k < values.size(); ++k)
            key[k] = keyWord(m_classes[k], values[k]);
        return findWords(key);
    }
    std::string key;
    for (std::size_t k = 0; k < values.size(); ++k)
        appendKeyPart(key, m_classes[k], values[k]);
    const auto it = m_map.find(key);
    return it == m_map.end() ? 0 : it->second;
}

} // namespace xbase
