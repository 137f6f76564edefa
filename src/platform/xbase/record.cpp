// Decoding and encoding of field values in records.
#include "platform/xbase/io.h"
#include "platform/xbase/number_text.h"
#include "platform/xbase/table_impl.h"
#include "platform/xbase/text_util.h"

#include <cmath>
#include <cstring>

namespace xbase::detail {

namespace {

// Error messages show at most 60 bytes of a value between the quotes: a longer one keeps its first
// 57 and gets three dots.
std::string quoted(std::string_view s)
{
    std::string out = "\"";
    if (s.size() > 60) {
        out += s.substr(0, 57);
        out += "...";
    } else {
        out += s;
    }
    return out + "\"";
}

// A value shorter than its field keeps its length in the field's own last byte, and fields over
// 255 bytes put the high byte just before it. With size 300 and length 260, p[299] is 4 and p[298]
// is 1. The result is capped at the field size, so a damaged length byte cannot make a reader run
// past the column.
uint32_t varLength(const Column &c, const uint8_t *p)
{
    uint32_t len = p[c.size - 1];
    if (c.size > 255 && c.size >= 2)
        len |= static_cast<uint32_t>(p[c.size - 2]) << 8;
    return std::min(len, c.size);
}

// Counterpart of varLength. It writes the length inside the field, so it must run after the data
// and its padding are in place. A 4-byte value in a 10-byte field leaves 4 in p[9].
void writeVarLength(const Column &c, uint8_t *p, uint32_t len)
{
    p[c.size - 1] = static_cast<uint8_t>(len & 0xFF);
    if (c.size > 255)
        p[c.size - 2] = static_cast<uint8_t>(len >> 8);
}

} // namespace

// ---- decoding ---------------------------------------------------------------

bool TableImpl::isNull(int field, const uint8_t *rec) const
{
    // The null bit decides first. Without it, numeric, date and logical fields still count as null
    // when their bytes decode to nothing, such as a blank date. Text, memo, integer and currency
    // fields are null by the bit alone.
    const Column &c = column(field);
    if (nullBit(c, rec))
        return true;
    switch (c.info.type) {
    case 'N':
    case 'F':
    case 'B':
        return !number(field, rec).has_value();
    case 'D':
    case 'T':
        return !date(field, rec).has_value();
    case 'L':
        return !logical(field, rec).has_value();
    default:
        return false;
    }
}

// The result is a view into rec, so it lasts only as long as the record's bytes stay where they
// are and unchanged.
std::string_view TableImpl::inlineBytes(const Column &c, const uint8_t *rec) const
{
    const uint8_t *p = rec + c.offset;
    uint32_t len = c.size;
    // The bit says which layout the field has: set means the length is stored at its end, clear
    // means that all c.size bytes are data.
    if (c.varBit >= 0 && ((rec[layout.nullFlagsOffset + c.varBit / 8] >> (c.varBit % 8)) & 1))
        len = varLength(c, p);
    return {reinterpret_cast<const char *>(p), len};
}

// A memo pointer is either a 4-byte little-endian number or decimal digits padded with blanks.
// Blanks and zero bytes are skipped, so an empty field yields 0, which callers take as "no memo".
uint32_t TableImpl::memoBlock(const Column &c, const uint8_t *rec) const
{
    const uint8_t *p = rec + c.offset;
    if (c.size == 4)
        return readLe32(p);
    uint32_t block = 0;
    for (uint32_t i = 0; i < c.size; ++i) {
        const uint8_t ch = p[i];
        if (ch == ' ' || ch == 0)
            continue;
        // The limit is tested before multiplying: 429496728 * 10 + 9 = 4294967289 still fits 32
        // bits, while a larger prefix could wrap round to some other block.
        if (ch < '0' || ch > '9' || block > 429496728u)
            throw Error(path + ": the memo pointer of field " + c.info.name + " is damaged");
        block = block * 10 + (ch - '0');
    }
    return block;
}

// Reads both forms that encodeMemoText writes. If the marker is there but what follows is not
// valid UTF-8, the marker is taken as ordinary text and the whole value goes through the code
// page.
std::string TableImpl::decodeMemoText(std::string_view stored) const
{
    if (stored.substr(0, kUtf8Marker.size()) == kUtf8Marker) {
        const std::string_view rest = stored.substr(kUtf8Marker.size());
        if (codepage::isValidUtf8(rest))
            return std::string(rest);
    }
    return codepage::decode(stored, codePage);
}

std::string TableImpl::bytes(int field, const uint8_t *rec) const
{
    const Column &c = column(field);
    if (c.info.isMemo()) {
        // Memo text set during an edit is held in pendingMemo until the record is written. It is
        // returned only when rec is the edit buffer itself; the same field read from the mapped
        // file still gives the stored text.
        if (rec == reinterpret_cast<const uint8_t *>(buffer.data()) && state != Table::State::Browse) {
            const auto it = pendingMemo.find(field);
            if (it != pendingMemo.end())
                return it->second;
        }
        if (nullBit(c, rec))
            return {};
        const uint32_t block = memoBlock(c, rec);
        if (block == 0)
            return {};
        if (!memo.isOpen())
            throw Error(path + ": the memo file is missing");
        // The record number serves the error text only. A pointer into the map gives it by its
        // distance from the header: two record lengths past it is record 3. Any other pointer is
        // taken to belong to the current record.
        const uint32_t r = (rec >= map && rec < map + mapSize)
                               ? static_cast<uint32_t>((rec - map - layout.headerLength) / layout.recordLength + 1)
                               : recno;
        return memo.read(block, "field " + c.info.name + " in record " + std::to_string(r));
    }
    if (c.info.type == 'C' || c.info.type == 'V' || c.info.type == 'Q')
        return std::string(inlineBytes(c, rec));
    return std::string(reinterpret_cast<const char *>(rec + c.offset), c.size);
}

// Gives UTF-8 with trailing blanks kept; value and displayText trim them where needed. The two
// functions call each other, but displayText comes back here only for the types handled directly
// below, so the calls end.
std::string TableImpl::text(int field, const uint8_t *rec) const
{
    const Column &c = column(field);
    if (nullBit(c, rec))
        return {};
    switch (c.info.type) {
    case 'C':
    case 'V':
        if (c.info.unicode)
            return utf16leToUtf8(inlineBytes(c, rec));
        return codepage::decode(inlineBytes(c, rec), codePage);
    case 'Q':
        return std::string(inlineBytes(c, rec));
    case 'M':
    case 'W':
    case 'G':
        return decodeMemoText(bytes(field, rec));
    default:
        return displayText(field, rec);
    }
}

std::optional<double> TableImpl::otherNumber(const Column &c, const uint8_t *rec) const
{
    const uint8_t *p = rec + c.offset;
    // The field number is worked out from the address of c, so c must be an element of
    // layout.columns and not a copy of one.
    const int field = static_cast<int>(&c - layout.columns.data());
    switch (c.info.type) {
    case 'Y': {
        // Currency is a signed 64-bit count of ten-thousandths, low half first: a stored 12345
        // reads as 1.2345.
        const int64_t v = static_cast<int64_t>(readLe32(p)) | (static_cast<int64_t>(readLe32(p + 4)) << 32);
        return static_cast<double>(v) / 10000.0;
    }
    case 'L': {
        const auto b = logical(field, rec);
        if (!b)
            return std::nullopt;
        return *b ? 1.0 : 0.0;
    }
    case 'D':
    case 'T':
        return date(field, rec);
    default:
        return std::nullopt;
    }
}

// Returns a day number whose fraction is the time of day. A field of any other type gives no
// value, as do blank or invalid contents.
std::optional<double> TableImpl::date(int field, const uint8_t *rec) const
{
    const Column &c = column(field);
    if (nullBit(c, rec))
        return std::nullopt;
    const uint8_t *p = rec + c.offset;
    if (c.info.type == 'D') {
        const auto day = parseCompactDate(std::string_view(reinterpret_cast<const char *>(p), 8));
        if (!day)
            return std::nullopt;
        return *day;
    }
    // A date-time is two little-endian 32-bit numbers, the Julian day and the milliseconds since
    // midnight. Both zero means empty. For example, 43200000 ms adds 0.5 to the day number.
    if (c.info.type == 'T') {
        const int32_t jdn = static_cast<int32_t>(readLe32(p));
        const uint32_t ms = readLe32(p + 4);
        if (jdn == 0 && ms == 0)
            return std::nullopt;
        if (jdn < 1721426 || jdn > 5373484 || ms >= 86400000u) // 0001-01-01 ... 9999-12-31
            return std::nullopt;
        return static_cast<double>(jdn - kJulianDayOfDayZero) + ms / 86400000.0;
    }
    return std::nullopt;
}

// A byte other than the eight letters, such as a blank or a question mark, means unknown rather
// than false.
std::optional<bool> TableImpl::logical(int field, const uint8_t *rec) const
{
    const Column &c = column(field);
    if (nullBit(c, rec) || c.info.type != 'L')
        return std::nullopt;
    switch (rec[c.offset]) {
    case 'T':
    case 't':
    case 'Y':
    case 'y':
        return true;
    case 'F':
    case 'f':
    case 'N':
    case 'n':
        return false;
    default:
        return std::nullopt;
    }
}

// The dereferences below rely on the isNull test before them: it has already decoded logical and
// date fields and turned away those without a value. Text loses its trailing blanks, while memo
// contents keep them.
Value TableImpl::value(int field, const uint8_t *rec) const
{
    const Column &c = column(field);
    if (isNull(field, rec))
        return {};
    switch (c.info.kind) {
    case FieldKind::Text:
    case FieldKind::WideText:
        return Value::string(std::string(trimRight(text(field, rec))));
    case FieldKind::Memo:
        return Value::string(text(field, rec));
    case FieldKind::Blob:
        return Value::string(bytes(field, rec));
    case FieldKind::Logical:
        return Value::logical(*logical(field, rec));
    case FieldKind::Date:
    case FieldKind::DateTime:
        return Value::date(*date(field, rec));
    default: {
        const auto x = number(field, rec);
        return x ? Value::number(*x) : Value();
    }
    }
}

std::string TableImpl::displayText(int field, const uint8_t *rec) const
{
    const Column &c = column(field);
    if (isNull(field, rec))
        return {};
    const uint8_t *p = rec + c.offset;
    switch (c.info.type) {
    case 'C':
        return std::string(trimRight(text(field, rec)));
    case 'V':
    case 'Q':
    case 'M':
    case 'W':
    case 'G':
        return text(field, rec);
    case 'N':
    case 'F':
        // The stored digits are shown as they stand, not parsed and formatted again, so a field
        // holding 1.50 keeps its last zero.
        return std::string(trimBlanks(std::string_view(reinterpret_cast<const char *>(p), c.size)));
    case 'I':
        return std::to_string(static_cast<int32_t>(readLe32(p)));
    case 'B':
    case 'Y':
        return formatShortest(*number(field, rec));
    case 'L':
        return *logical(field, rec) ? "T" : "F";
    case 'D':
        return dateFormat.format(static_cast<int>(*date(field, rec)));
    case 'T': {
        const double d = *date(field, rec);
        const int day = static_cast<int>(std::floor(d));
        // The time comes from the stored milliseconds and not from the fraction of d, which avoids
        // rounding. Parts of a second are dropped: 45296999 ms gives 45296 seconds, shown as
        // 12:34:56.
        const uint32_t secs = readLe32(p + 4) / 1000;
        char time[16];
        std::snprintf(time, sizeof time, " %02u:%02u:%02u", secs / 3600, secs / 60 % 60, secs % 60);
        return dateFormat.format(day) + time;
    }
    default:
        return {};
    }
}

// ---- encoding -----------------------------------------------------------------

void TableImpl::beginEdit()
{
    // Copies the current record into the edit buffer on the first change. Later calls return
    // early, so changes to several fields gather in the same buffer.
    requireWritable();
    if (state != Table::State::Browse)
        return;
    if (atEof || recno < 1 || recno > count())
        throw Error(path + ": there is no current record to change");
    buffer.assign(reinterpret_cast<const char *>(recordAt(recno)), layout.recordLength);
    pendingMemo.clear();
    state = Table::State::Edit;
}

// Every put method gets its writable bytes here, after its own checks of the value, so that a
// rejected value does not start an edit. The field is looked up first for the same reason. The
// pointer leads into buffer and must not be kept past the edit.
uint8_t *TableImpl::editable(int field)
{
    column(field);
    beginEdit();
    return reinterpret_cast<uint8_t *>(buffer.data());
}

// New records start from the blank record with every nullable field set to null. A logical field
// also gets a blank byte, as putNull gives it.
std::string TableImpl::appendedRecord()
{
    std::string record = blank;
    auto *rec = reinterpret_cast<uint8_t *>(record.data());
    for (const auto &c : layout.columns) {
        if (!c.info.nullable)
            continue;
        if (c.info.type == 'L')
            rec[c.offset] = ' ';
        setNullBit(c, rec, true);
    }
    return record;
}

// Columns without a null bit are left alone, so callers need not test for one. Bit 10, for
// instance, is mask 4 in the second byte of the flags.
void TableImpl::setNullBit(const Column &c, uint8_t *rec, bool isNullValue)
{
    if (c.nullBit < 0)
        return;
    uint8_t &b = rec[layout.nullFlagsOffset + c.nullBit / 8];
    const uint8_t mask = static_cast<uint8_t>(1 << (c.nullBit % 8));
    b = isNullValue ? (b | mask) : (b & ~mask);
}

void TableImpl::putBlank(int field)
{
    uint8_t *rec = editable(field);
    const Column &c = column(field);
    uint8_t *p = rec + c.offset;
    const std::string &b = blank;
    std::memcpy(p, b.data() + c.offset, c.size);
    setNullBit(c, rec, false);
    // A clear bit would mean that the whole field is data, so an empty value needs the bit set and
    // a stored length of 0.
    if (c.varBit >= 0) {
        rec[layout.nullFlagsOffset + c.varBit / 8] |= static_cast<uint8_t>(1 << (c.varBit % 8));
        writeVarLength(c, p, 0);
    }
    // The empty entry makes flushPendingMemos store block 0; without it, text set earlier in this
    // edit would still be written.
    if (c.info.isMemo())
        pendingMemo[field] = std::string();
}

void TableImpl::putNull(int field)
{
    const Column &c = column(field);
    if (!c.info.nullable) {
        putBlank(field);
        return;
    }
    // The order matters: putBlank clears the null bit, so the bit can only be set after it. A
    // field that cannot be null ends up blank instead.
    putBlank(field);
    uint8_t *rec = editable(field);
    if (c.info.type == 'L')
        rec[c.offset] = ' ';
    setNullBit(c, rec, true);
}

std::string TableImpl::encodeText(int field, std::string_view utf8) const
{
    const codepage::Encoded enc = codepage::encode(utf8, codePage);
    if (!enc.ok()) {
        std::string ch;
        appendCodePoint(ch, enc.firstUnencodable);
        throw Error("The character \"" + ch + "\" cannot be stored in field " + column(field).info.name
                    + " (the table's code page lacks it)");
    }
    return enc.bytes;
}

// Text the code page cannot hold is stored as UTF-8 behind a marker. So is text whose encoded form
// happens to begin with the marker, since decodeMemoText would otherwise strip those bytes on
// reading.
std::string TableImpl::encodeMemoText(std::string_view utf8) const
{
    const codepage::Encoded enc = codepage::encode(utf8, codePage);
    if (enc.ok() && enc.bytes.substr(0, kUtf8Marker.size()) != kUtf8Marker)
        return enc.bytes;
    std::string out(kUtf8Marker);
    out += utf8;
    return out;
}

// Converts typed text to the field's own type and hands it to the matching put method. Empty input
// for a number, date or logical field means null, or blank where the field cannot be null.
void TableImpl::putText(int field, std::string_view utf8)
{
    const Column &c = column(field);
    const std::string &name = c.info.name;
    switch (c.info.type) {
    case 'C':
    case 'V':
    case 'Q': {
        std::string raw;
        if (c.info.unicode)
            raw = utf8ToUtf16le(utf8);
        else if (c.info.type == 'Q')
            raw = std::string(utf8);
        else
            raw = encodeText(field, utf8);
        // In UTF-16 a blank is the byte pair 0x20 0x00, so both bytes are tested and removed
        // together. A 12-byte text ending in two single-byte blanks fits a 10-byte field.
        const uint32_t unit = c.info.unicode ? 2 : 1;
        // Trailing blanks beyond the length are not worth an error.
        while (raw.size() > c.size && raw.size() >= unit && raw[raw.size() - unit] == ' '
               && (unit == 1 || raw[raw.size() - 1] == 0))
            raw.resize(raw.size() - unit);
        if (raw.size() > c.size)
            throw Error("The text " + quoted(utf8) + " is too long for field " + name + " ("
                        + std::to_string(c.info.length) + " characters)");
        putBytes(field, raw);
        return;
    }
    case 'M':
    case 'W':
    case 'G':
        putMemo(field, encodeMemoText(utf8));
        return;
    case 'N':
    case 'F':
    case 'B':
    case 'I':
    case 'Y': {
        if (trimBlanks(utf8).empty()) {
            putNull(field);
            return;
        }
        const auto x = parseNumber(utf8);
        if (!x)
            throw Error(quoted(utf8) + " is not a number (field " + name + ")");
        putNumber(field, *x);
        return;
    }
    case 'D':
    case 'T': {
        const std::string_view t = trimBlanks(utf8);
        if (t.empty()) {
            putNull(field);
            return;
        }
        std::string_view datePart = t, timePart;
        // Only a date-time is split at its first blank. For a plain date the whole text goes to
        // the date parser, so a time after it is not cut off silently.
        if (c.info.type == 'T') {
            const std::size_t sp = t.find(' ');
            if (sp != std::string_view::npos) {
                datePart = t.substr(0, sp);
                timePart = trimBlanks(t.substr(sp + 1));
            }
        }
        const auto day = dateFormat.parse(datePart);
        if (!day)
            throw Error(quoted(utf8) + " is not a valid date (field " + name + ", format " + dateFormat.text() + ")");
        double value = *day;
        if (!timePart.empty()) {
            int h = 0, m = 0, s = 0;
            char extra = 0;
            const std::string tp(timePart);
            // The seconds are optional: "12:30" reads 2 items and "12:30:15" reads 3. The extra
            // character catches what follows the seconds, as "12:30:15x" reads 4 and is refused.
            const int n = std::sscanf(tp.c_str(), "%d:%d:%d%c", &h, &m, &s, &extra);
            if (n < 2 || n > 3 || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59)
                throw Error(quoted(utf8) + " is not a valid time (field " + name + ")");
            value += (h * 3600 + m * 60 + s) / 86400.0;
        }
        putDate(field, value);
        return;
    }
    case 'L': {
        const std::string t = upperAscii(trimBlanks(utf8));
        if (t.empty())
            putNull(field);
        else if (t == "T" || t == "Y" || t == "TRUE" || t == "YES" || t == "1" || t == ".T.")
            putLogical(field, true);
        else if (t == "F" || t == "N" || t == "FALSE" || t == "NO" || t == "0" || t == ".F.")
            putLogical(field, false);
        else
            throw Error(quoted(utf8) + " is not a logical value (field " + name + ")");
        return;
    }
    default:
        throw Error("Field " + name + " cannot take text");
    }
}

// Each case checks the range before it asks for the edit buffer, so a number that does not fit
// leaves the record as it was. Types that hold no number directly pass it on to the logical, date
// or text method.
void TableImpl::putNumber(int field, double x)
{
    const Column &c = column(field);
    const std::string &name = c.info.name;
    if (!std::isfinite(x))
        throw Error("Field " + name + " cannot take an infinite or undefined number");
    switch (c.info.type) {
    case 'N':
    case 'F': {
        const std::string s = formatFixed(x, c.info.decimals);
        if (s.size() > c.size)
            throw Error("The value " + formatShortest(x) + " does not fit field " + name + " ("
                        + std::to_string(c.info.length) + "," + std::to_string(c.info.decimals) + ")");
        // Numbers are stored as right-aligned digits: 12.5 in a field of 8 with 2 decimals becomes
        // three blanks and "12.50". Clearing the field first removes the digits of a longer old
        // value.
        uint8_t *rec = editable(field);
        std::memset(rec + c.offset, ' ', c.size);
        std::memcpy(rec + c.offset + c.size - s.size(), s.data(), s.size());
        setNullBit(c, rec, false);
        return;
    }
    case 'B': {
        uint8_t *rec = editable(field);
        std::memcpy(rec + c.offset, &x, 8);
        setNullBit(c, rec, false);
        return;
    }
    case 'I': {
        // Fractions are rounded, halves away from zero, so 2.5 is stored as 3. The range is tested
        // on the rounded value, before the cast to 32 bits.
        const double r = std::round(x);
        if (r < -2147483648.0 || r > 2147483647.0)
            throw Error("The value " + formatShortest(x) + " is out of range for the integer field " + name);
        uint8_t *rec = editable(field);
        writeLe32(rec + c.offset, static_cast<uint32_t>(static_cast<int32_t>(r)));
        setNullBit(c, rec, false);
        return;
    }
    case 'Y': {
        const double scaled = std::round(x * 10000.0);
        // The limit lies a little below the largest 64-bit integer, about 9.223e18, so the cast
        // that follows cannot overflow.
        if (std::fabs(scaled) >= 9.2e18)
            throw Error("The value " + formatShortest(x) + " is out of range for the currency field " + name);
        const auto v = static_cast<int64_t>(scaled);
        uint8_t *rec = editable(field);
        writeLe32(rec + c.offset, static_cast<uint32_t>(static_cast<uint64_t>(v)));
        writeLe32(rec + c.offset + 4, static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
        setNullBit(c, rec, false);
        return;
    }
    case 'L':
        putLogical(field, x != 0);
        return;
    case 'D':
    case 'T':
        putDate(field, x);
        return;
    case 'C':
    case 'V':
    case 'M':
        putText(field, formatShortest(x));
        return;
    default:
        throw Error("Field " + name + " cannot take a number");
    }
}

void TableImpl::putLogical(int field, bool value)
{
    const Column &c = column(field);
    switch (c.info.kind) {
    case FieldKind::Logical: {
        uint8_t *rec = editable(field);
        rec[c.offset] = value ? 'T' : 'F';
        setNullBit(c, rec, false);
        return;
    }
    case FieldKind::Integer:
    case FieldKind::Float:
    case FieldKind::Currency:
        putNumber(field, value ? 1 : 0);
        return;
    case FieldKind::Text:
    case FieldKind::WideText:
    case FieldKind::Memo:
        putText(field, value ? "T" : "F");
        return;
    default:
        throw Error("Field " + c.info.name + " cannot take a logical value");
    }
}

void TableImpl::putDate(int field, double dayValue)
{
    const Column &c = column(field);
    if (!std::isfinite(dayValue))
        throw Error("Field " + c.info.name + " cannot take an undefined date");
    // floor, not truncation, keeps the time of day positive for days before day zero: -0.25
    // becomes day -1 with a fraction of 0.75.
    const int day = static_cast<int>(std::floor(dayValue));
    const CivilDate cd = civilDate(day);
    switch (c.info.type) {
    case 'D':
    case 'T': {
        if (cd.year < 1 || cd.year > 9999)
            throw Error("The date is out of range for field " + c.info.name);
        uint8_t *rec = editable(field);
        if (c.info.type == 'D') {
            const std::string text = compactDate(day);
            std::memcpy(rec + c.offset, text.data(), 8);
        } else {
            const double fraction = dayValue - day;
            uint32_t ms = static_cast<uint32_t>(std::llround(fraction * 86400000.0));
            int32_t jdn = day + kJulianDayOfDayZero;
            // Rounding can reach a full day: a fraction of 0.9999999999 gives 86400000 ms. That is
            // carried over as midnight of the next day, because date() refuses such a millisecond
            // count.
            if (ms >= 86400000u) {
                ms -= 86400000u;
                ++jdn;
            }
            writeLe32(rec + c.offset, static_cast<uint32_t>(jdn));
            writeLe32(rec + c.offset + 4, ms);
        }
        setNullBit(c, rec, false);
        return;
    }
    case 'C':
    case 'V':
    case 'M':
        // Text fields receive the day only; the time of day is dropped. Numeric fields below get
        // the full value with its fraction.
        putText(field, dateFormat.format(day));
        return;
    case 'N':
    case 'F':
    case 'B':
    case 'I':
    case 'Y':
        putNumber(field, dayValue);
        return;
    default:
        throw Error("Field " + c.info.name + " cannot take a date");
    }
}

// Stores bytes without any conversion; text must already be in the field's encoding, as putText
// prepares it. Unlike putText, it does not trim trailing blanks to make a value fit.
void TableImpl::putBytes(int field, std::string_view raw)
{
    const Column &c = column(field);
    if (c.info.isMemo()) {
        putMemo(field, std::string(raw));
        return;
    }
    if (c.info.type != 'C' && c.info.type != 'V' && c.info.type != 'Q')
        throw Error("Field " + c.info.name + " cannot take raw bytes");
    if (raw.size() > c.size)
        throw Error("The value is too long for field " + c.info.name + " (" + std::to_string(c.size) + " bytes)");
    uint8_t *rec = editable(field);
    uint8_t *p = rec + c.offset;
    if (c.info.type == 'C') {
        // Character fields are padded with blanks and carry no length. The other two types are
        // padded with zero bytes and record how much of the field is used.
        std::memset(p, ' ', c.size);
        std::memcpy(p, raw.data(), raw.size());
    } else {
        std::memset(p, 0, c.size);
        std::memcpy(p, raw.data(), raw.size());
        uint8_t &flags = rec[layout.nullFlagsOffset + c.varBit / 8];
        const uint8_t mask = static_cast<uint8_t>(1 << (c.varBit % 8));
        // In a 10-byte field, 4 bytes of data set the bit and store 4 at the end. Exactly 10 bytes
        // leave no room for a length, so the bit is cleared.
        if (raw.size() < c.size) {
            flags |= mask;
            writeVarLength(c, p, static_cast<uint32_t>(raw.size()));
        } else {
            flags &= static_cast<uint8_t>(~mask);
        }
    }
    setNullBit(c, rec, false);
}

void TableImpl::putMemo(int field, std::string stored)
{
    const Column &c = column(field);
    // This must come before the entry is stored: if it starts a new edit, beginEdit clears
    // pendingMemo. The memo file itself is not touched until flushPendingMemos runs.
    uint8_t *rec = editable(field);
    pendingMemo[field] = std::move(stored);
    setNullBit(c, rec, false);
}

// ---- records ---------------------------------------------------------------------

void TableImpl::flushPendingMemos(std::string &rec)
{
    // Writes the memos held back during the edit and puts their block numbers into rec, so it has
    // to run before rec itself is written.
    auto *r = reinterpret_cast<uint8_t *>(rec.data());
    for (auto &[field, stored] : pendingMemo) {
        const Column &c = column(field);
        uint32_t old = 0;
        try {
            old = memoBlock(c, r);
        } catch (const Error &) {
            old = 0; // a damaged pointer is replaced, never followed
        }
        uint32_t block = 0;
        // An empty memo takes no block and is stored as pointer 0, so clearing one works even when
        // the memo file is not open.
        if (!stored.empty()) {
            if (!memo.isOpen())
                throw Error(path + ": the memo file is missing");
            block = memo.write(old, stored, c.info.isBinaryMemo() ? 0u : 1u);
        }
        if (c.size == 4) {
            writeLe32(r + c.offset, block);
        } else {
            char digits[16];
            // The text form is ten characters wide, enough for the largest 32-bit number. Block
            // 123 is seven blanks and "123", and no block is all blanks, which memoBlock reads
            // back as 0.
            if (block == 0)
                std::memset(digits, ' ', 10);
            else
                std::snprintf(digits, sizeof digits, "%10u", block);
            std::memcpy(r + c.offset, digits, 10);
        }
    }
    // Reached only when every field has its block; if a write throws, the whole set stays pending.
    pendingMemo.clear();
}

void TableImpl::writeRecord(uint32_t r, const std::string &rec)
{
    markModified();
    // Records count from 1. The cast makes the product 64-bit: record 5000001 at 1000 bytes each
    // starts 5000000000 bytes past the header, more than 32 bits can hold.
    pwriteAll(fd, rec.data(), rec.size(), layout.headerLength + static_cast<uint64_t>(r - 1) * layout.recordLength, path);
}

uint32_t TableImpl::appendRecord(std::string &rec)
{
    markModified();
    if (bufferAppends) {
        appendChunk += rec;
        ++bufferedRecords;
        // The number is taken before the flush, which adds the buffered records to the count and
        // resets their tally. With 100 records in the table, the third buffered one is 103. Until
        // the flush, count() does not include it.
        const uint32_t r = count() + bufferedRecords;
        if (appendChunk.size() >= (1u << 20))
            flushAppendChunk();
        return r;
    }
    const uint32_t r = count() + 1;
    const uint64_t offset = layout.headerLength + static_cast<uint64_t>(r - 1) * layout.recordLength;
    // The end-of-file mark is written together with the record, over the previous mark. It is
    // taken off again on both paths below, so the caller gets its record back unchanged.
    rec.push_back('\x1A');
    try {
        pwriteAll(fd, rec.data(), rec.size(), offset, path);
    } catch (...) {
        rec.pop_back();
        throw;
    }
    rec.pop_back();
    // The count changes only after the record's bytes are written, so a failed write does not
    // leave the header counting a record that is not there.
    layout.recordCount = r;
    fileSize = std::max<uint64_t>(fileSize, offset + layout.recordLength + 1);
    writeHeaderCount();
    remap();
    return r;
}

void TableImpl::flushAppendChunk()
{
    if (bufferedRecords == 0)
        return;
    // The same bytes the record-by-record path leaves: the records, then the
    // end-of-file mark that the next chunk overwrites.
    const uint64_t offset = layout.headerLength + static_cast<uint64_t>(count()) * layout.recordLength;
    appendChunk.push_back('\x1A');
    pwriteAll(fd, appendChunk.data(), appendChunk.size(), offset, path);
    const uint32_t total = count() + bufferedRecords;
    appendChunk.clear();
    bufferedRecords = 0;
    // From here on the flushed records belong to the table. The total was worked out above, before
    // the tally was reset.
    layout.recordCount = total;
    fileSize = std::max<uint64_t>(fileSize, layout.headerLength + static_cast<uint64_t>(total) * layout.recordLength + 1);
    writeHeaderCount();
    remap();
}

} // namespace xbase::detail

namespace xbase {

void Table::beginBufferedAppends()
{
    detail::TableImpl &t = *m_impl;
    t.requireWritable();
    // Called before the mode is switched on, so an edit still open is written the ordinary way and
    // does not land in the chunk.
    post();
    t.bufferAppends = true;
}

// Writes out what has gathered so far and leaves buffering on. On a closed table it does nothing.
void Table::flushAppends()
{
    detail::TableImpl &t = *m_impl;
    if (t.isOpen())
        t.flushAppendChunk();
}

void Table::endBufferedAppends()
{
    detail::TableImpl &t = *m_impl;
    if (!t.bufferAppends)
        return;
    // The order matters: an open edit is posted while buffering is still on, so a new record joins
    // the chunk, then the chunk is written, and only then does the mode end.
    post();
    t.flushAppendChunk();
    t.bufferAppends = false;
}

} // namespace xbase
