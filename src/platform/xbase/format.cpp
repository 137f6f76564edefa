/*
 * Converts between the bytes of a table header and a Layout, and produces the starting bytes of
 * new records and memo files. parseHeader walks the descriptors of an existing file, adds up the
 * field offsets and compares the sum with the record length in the header; buildHeader goes the
 * other way, filling the Layout from definitions before it writes any byte. Both number the
 * varlength and null bits in the same order, and the two must be changed together or files will be
 * misread. blankRecord relies on the offsets and bits that one of them has filled in.
 */
#include "platform/xbase/format.h"

#include "platform/xbase/error.h"
#include "platform/xbase/text_util.h"

#include <cstring>
#include <set>

namespace xbase::detail {

// Marks that are not listed give Windows-1252, among them the 0x03 that buildHeader writes, so an
// unknown mark is not an error.
codepage::CodePage Layout::codePage() const
{
    switch (codePageMark) {
    case 0x01:
        return codepage::CodePage::Dos437;
    case 0x02:
        return codepage::CodePage::Dos850;
    case 0xC8:
        return codepage::CodePage::Windows1250;
    default:
        return codepage::CodePage::Windows1252;
    }
}

// The low byte comes first: 0x34 0x12 gives 0x1234. Reading single bytes means that p needs no
// alignment.
uint16_t readLe16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void writeLe16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void writeLe32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t readBe32(const uint8_t *p)
{
    // The bytes are widened to unsigned before the shift; as a plain int, a first byte of 0x80 or
    // more would be shifted into the sign bit.
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) | (static_cast<uint32_t>(p[2]) << 8)
           | static_cast<uint32_t>(p[3]);
}

void writeBe32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
}

namespace {

std::string hexByte(uint8_t b)
{
    static const char *digits = "0123456789ABCDEF";
    return std::string("0x") + digits[b >> 4] + digits[b & 15];
}

// The stored size a type must have, or 0 when it varies.
uint32_t fixedSize(char type)
{
    switch (type) {
    case 'B':
    case 'Y':
    case 'T':
    case 'D':
        return 8;
    case 'I':
        return 4;
    case 'L':
        return 1;
    default:
        return 0;
    }
}

} // namespace

// The buffer may hold just the start of the file, but it must cover the whole header. The file
// size is passed separately because the record count is checked against it at the end.
Layout parseHeader(const uint8_t *data, std::size_t available, uint64_t fileSize, const std::string &fileName)
{
    const std::string where = fileName + ": ";
    if (fileSize < 32 || available < 32)
        throw Error(where + "the file is truncated (" + std::to_string(fileSize) + " bytes, too short for a table header)");
    Layout layout;
    layout.version = data[0];
    switch (layout.version) {
    case 0x30:
    case 0x31:
    case 0x32:
    case 0xF5:
    case 0x03:
        break;
    default:
        throw Error(where + "unsupported table version " + hexByte(layout.version));
    }
    layout.recordCount = readLe32(data + 4);
    layout.headerLength = readLe16(data + 8);
    layout.recordLength = readLe16(data + 10);
    layout.tableFlags = data[28];
    layout.codePageMark = data[29];

    // From here on headerLength bounds the reads from data, so both the file and the buffer must
    // reach that far.
    if (layout.headerLength > fileSize || layout.headerLength > available)
        throw Error(where + "the header length " + std::to_string(layout.headerLength) + " is past the end of the file ("
                    + std::to_string(fileSize) + " bytes)");
    const auto tooShort = [&] {
        return Error(where + "the header length " + std::to_string(layout.headerLength)
                     + " is shorter than the field descriptors");
    };

    std::size_t pos = 32;
    bool terminated = false;
    bool nullFlagsSeen = false;
    std::set<std::string> names;
    uint32_t offset = 1;
    while (pos < layout.headerLength) {
        if (data[pos] == 0x0D) {
            terminated = true;
            break;
        }
        // A descriptor must lie wholly inside the header, which also keeps the reads at fixed
        // positions below within data.
        if (pos + 32 > layout.headerLength)
            throw tooShort();
        const uint8_t *d = data + pos;
        std::size_t nameLen = 0;
        // A name that fills all 11 bytes has no NUL, so the count has to stop by itself.
        while (nameLen < 11 && d[nameLen] != 0)
            ++nameLen;
        std::string name(reinterpret_cast<const char *>(d), nameLen);
        const std::string trimmedName(trimBlanks(name));
        const char type = static_cast<char>(d[11]);
        const uint8_t len = d[16];
        const uint8_t dec = d[17];
        const uint8_t flags = d[18];
        const std::size_t index = (pos - 32) / 32 + 1;
        if (trimmedName.empty())
            throw Error(where + "field descriptor " + std::to_string(index) + " has an empty name");
        if (type == '0') {
            // The hidden null-flags field; its name is "_NullFlags" in files VFP writes.
            if (nullFlagsSeen)
                throw Error(where + "the table has more than one _NullFlags field");
            // This field takes up bytes in the record and so moves the offset on, but it is not
            // entered in columns and its name is not compared with the others.
            nullFlagsSeen = true;
            layout.nullFlagsOffset = static_cast<int>(offset);
            layout.nullFlagsSize = len + (static_cast<uint32_t>(dec) << 8);
            offset += layout.nullFlagsSize;
            pos += 32;
            continue;
        }
        // Names are compared in upper case, so "Name" and "NAME" clash, while the column keeps the
        // case found in the file.
        const std::string upperName = upperAscii(trimmedName);
        if (!names.insert(upperName).second)
            throw Error(where + "the field name " + trimmedName + " occurs twice");
        Column col;
        col.descriptorPos = static_cast<uint32_t>(pos);
        col.flags = flags;
        col.info.name = trimmedName;
        col.info.type = type;
        switch (type) {
        case 'C':
            // For text the decimals byte serves as the high byte of the length: 0x2C with 0x01 is
            // 300.
            col.size = len + (static_cast<uint32_t>(dec) << 8);
            col.info.length = static_cast<int>(col.size);
            break;
        case 'V':
        case 'Q':
            col.size = len + (static_cast<uint32_t>(dec) << 8);
            col.info.unicode = type == 'V' && (flags & 0x04) != 0;
            // The descriptor counts bytes and the length counts characters: 40 bytes of UTF-16
            // give a length of 20.
            col.info.length = static_cast<int>(col.info.unicode ? col.size / 2 : col.size);
            break;
        case 'N':
        case 'F':
            col.size = len;
            col.info.length = len;
            col.info.decimals = dec;
            break;
        case 'B':
        case 'Y':
        case 'I':
        case 'D':
        case 'T':
        case 'L':
            col.size = len;
            col.info.length = len;
            col.info.decimals = (type == 'B' || type == 'Y') ? dec : 0;
            if (len != fixedSize(type))
                throw Error(where + "field " + trimmedName + " of type " + type + " has the invalid length "
                            + std::to_string(len));
            break;
        case 'M':
        case 'W':
        case 'G':
            col.size = len;
            col.info.length = len;
            if (len != 4 && len != 10)
                throw Error(where + "memo field " + trimmedName + " has the invalid length " + std::to_string(len));
            // This follows from the columns alone; the memo bit of the table flags is not
            // consulted.
            layout.hasMemo = true;
            break;
        default:
            throw Error(where + "field " + trimmedName + " has the unknown type letter \""
                        + (type >= 0x20 && type < 0x7F ? std::string(1, type) : hexByte(static_cast<uint8_t>(type)))
                        + "\"");
        }
        // Fixed-size and memo types have been checked above, so this catches text, N and F with a
        // length of 0.
        if (col.size == 0)
            throw Error(where + "field " + trimmedName + " has the length 0");
        col.info.kind = kindOf(type, col.info.unicode);
        // In tables of other versions the nullable bit is ignored, so their columns get no null
        // bit below.
        col.info.nullable = layout.isVisualFoxPro() && (flags & 0x02) != 0;
        // Both bits of the mask must be set, since 0x04 alone marks binary data.
        col.autoIncrement = type == 'I' && (flags & 0x0C) == 0x0C;
        col.offset = offset;
        offset += col.size;
        layout.columns.push_back(std::move(col));
        pos += 32;
    }
    if (!terminated)
        throw tooShort();
    if (layout.columns.empty())
        throw Error(where + "the table has no fields");
    // The offset began at 1 for the delete flag, so fields of 10 and 8 bytes need a record length
    // of 19. Passing this test also means that the record length is at least 1, which the division
    // below needs.
    if (offset != layout.recordLength)
        throw Error(where + "the record length " + std::to_string(layout.recordLength)
                    + " is not the sum of the field lengths (" + std::to_string(offset) + ")");

    // Bits are numbered in column order: a nullable V in first place gets varBit 0 and nullBit 1,
    // and a nullable C after it gets nullBit 2.
    int bits = 0;
    for (Column &col : layout.columns) {
        if (col.info.type == 'V' || col.info.type == 'Q')
            col.varBit = bits++;
        if (col.info.nullable)
            col.nullBit = bits++;
    }
    // Passing this also ensures that nullFlagsOffset is set whenever a column has a bit, which
    // blankRecord depends on.
    if (bits > 0 && layout.nullFlagsSize * 8 < static_cast<uint32_t>(bits))
        throw Error(where + "the _NullFlags field holds " + std::to_string(layout.nullFlagsSize * 8)
                    + " bits, but the fields need " + std::to_string(bits));

    // The division drops an incomplete last record and the end mark. With a header of 360 bytes,
    // records of 19 and a file of 400, 40 / 19 gives 2, so a count of 3 is refused. A count below
    // the room is accepted.
    const uint64_t room = (fileSize - layout.headerLength) / layout.recordLength;
    if (room < layout.recordCount)
        throw Error(where + "the header counts " + std::to_string(layout.recordCount) + " records but the file holds "
                    + std::to_string(room));
    return layout;
}

// Works in two stages: sizes, offsets and bits are settled in layout first, because the header
// states its own length and the record length ahead of the descriptors. Old content of layout is
// discarded, and after a throw it may be partly filled.
std::string buildHeader(const std::vector<FieldDef> &defs, Layout &layout, int year, int month, int day)
{
    layout = Layout();
    bool varying = false;
    int bits = 0;
    uint32_t offset = 1;
    std::set<std::string> names;
    for (const FieldDef &def : defs) {
        if (!names.insert(upperAscii(def.name)).second)
            throw Error("The field name " + def.name + " occurs twice");
        Column col;
        col.info.name = def.name;
        col.info.type = def.type;
        col.info.unicode = def.unicode;
        col.info.kind = kindOf(def.type, def.unicode);
        col.info.nullable = def.nullable;
        col.info.decimals = def.decimals;
        switch (def.type) {
        case 'C':
        case 'Q':
            col.size = static_cast<uint32_t>(def.length);
            col.info.length = def.length;
            break;
        case 'V':
            col.size = static_cast<uint32_t>(def.unicode ? 2 * def.length : def.length);
            col.info.length = def.length;
            break;
        case 'N':
        case 'F':
            col.size = static_cast<uint32_t>(def.length);
            col.info.length = def.length;
            break;
        case 'M':
        case 'W':
        case 'G':
            col.size = 4;
            col.info.length = 4;
            layout.hasMemo = true;
            break;
        default:
            // The length in the definition is not used for these types.
            col.size = fixedSize(def.type);
            col.info.length = static_cast<int>(col.size);
            break;
        }
        if (def.type == 'V' || def.type == 'Q') {
            varying = true;
            col.varBit = bits++;
        }
        // A W field gets no varlength bit but still calls for version 0x32.
        if (def.type == 'W')
            varying = true;
        if (def.nullable)
            col.nullBit = bits++;
        col.flags = static_cast<uint8_t>((def.nullable ? 0x02 : 0)
                                         | ((def.unicode || def.type == 'W' || def.type == 'G' || def.type == 'Q') ? 0x04 : 0));
        col.offset = offset;
        offset += col.size;
        layout.columns.push_back(std::move(col));
    }
    if (layout.columns.empty())
        throw Error("A table needs at least one field");
    // The null flags go after all columns, so their size, known only now, shifts none of them. The
    // division rounds up: 9 bits take 2 bytes.
    if (bits > 0) {
        layout.nullFlagsOffset = static_cast<int>(offset);
        layout.nullFlagsSize = static_cast<uint32_t>((bits + 7) / 8);
        offset += layout.nullFlagsSize;
    }
    // The sum includes the delete flag and the null flags. The limit is below 0xFFFF, so the cast
    // to 16 bits further down loses nothing.
    if (offset > kMaxRecordLength)
        throw Error("The record length " + std::to_string(offset) + " exceeds 65,500 bytes");
    const std::size_t descriptors = layout.columns.size() + (bits > 0 ? 1 : 0);
    // Two fields without any bits give 32 + 64 + 1 + 263 = 360.
    const std::size_t headerLength = 32 + 32 * descriptors + 1 + kBacklinkSize;
    // The header length is stored in two bytes, which allows at most 2038 descriptors, the hidden
    // one included.
    if (headerLength > 0xFFFF)
        throw Error("Too many fields (" + std::to_string(layout.columns.size()) + ") for one table");

    layout.version = varying ? 0x32 : 0x30;
    layout.codePageMark = 0x03;
    layout.tableFlags = layout.hasMemo ? 0x02 : 0x00;
    layout.headerLength = static_cast<uint32_t>(headerLength);
    layout.recordLength = offset;
    layout.recordCount = 0;

    // The zeros already supply the NUL padding of the names, the unused header bytes and an empty
    // backlink.
    std::string header(headerLength, '\0');
    auto *h = reinterpret_cast<uint8_t *>(header.data());
    h[0] = layout.version;
    h[1] = static_cast<uint8_t>(year - 1900);
    h[2] = static_cast<uint8_t>(month);
    h[3] = static_cast<uint8_t>(day);
    writeLe32(h + 4, 0);
    writeLe16(h + 8, static_cast<uint16_t>(layout.headerLength));
    writeLe16(h + 10, static_cast<uint16_t>(layout.recordLength));
    h[28] = layout.tableFlags;
    h[29] = layout.codePageMark;
    std::size_t pos = 32;
    // Writes at pos and then moves pos on, so the order of the calls is the order of the fields in
    // the file.
    const auto putDescriptor = [&](const std::string &name, char type, uint32_t off, uint32_t size, uint8_t dec,
                                   uint8_t flags) {
        uint8_t *d = h + pos;
        // At most 10 bytes are copied, so the eleventh stays NUL.
        std::memcpy(d, name.data(), std::min<std::size_t>(name.size(), 10));
        d[11] = static_cast<uint8_t>(type);
        writeLe32(d + 12, off);
        d[16] = static_cast<uint8_t>(size & 0xFF);
        d[17] = dec;
        d[18] = flags;
        pos += 32;
    };
    for (Column &col : layout.columns) {
        col.descriptorPos = static_cast<uint32_t>(pos);
        uint8_t dec = static_cast<uint8_t>(col.info.decimals);
        // The counterpart of the text lengths in parseHeader: for 300 bytes, 0x2C goes into the
        // length byte and 0x01 into the decimals byte.
        if (col.info.type == 'C' || col.info.type == 'V' || col.info.type == 'Q')
            dec = static_cast<uint8_t>(col.size >> 8);
        putDescriptor(col.info.name, col.info.type, col.offset, col.size, dec, col.flags);
    }
    // This descriptor must come last, as its bytes do in the record: parseHeader works out offsets
    // from the order of the descriptors and does not read the stored ones.
    if (bits > 0)
        putDescriptor("_NullFlags", '0', static_cast<uint32_t>(layout.nullFlagsOffset), layout.nullFlagsSize,
                      static_cast<uint8_t>(layout.nullFlagsSize >> 8), 0x05);
    h[pos] = 0x0D;
    return header;
}

std::string blankRecord(const Layout &layout)
{
    // Zeros leave the null bits clear, so no field starts out as NULL.
    std::string rec(layout.recordLength, '\0');
    rec[0] = ' ';
    for (const Column &col : layout.columns) {
        char *p = rec.data() + col.offset;
        switch (col.info.type) {
        case 'C':
        case 'N':
        case 'F':
        case 'D':
            std::memset(p, ' ', col.size);
            break;
        case 'L':
            *p = 'F';
            break;
        case 'M':
        case 'W':
        case 'G':
            // A 10-byte memo reference is text and is blank when there is no memo; a 4-byte one is
            // binary and stays 0.
            if (col.size == 10)
                std::memset(p, ' ', col.size);
            break;
        default:
            break; // V Q B I Y T: zeros
        }
        // With the bit clear, the zeros would count as a value of full length. A varBit of 9 is
        // bit 1 of the second flag byte.
        if (col.varBit >= 0) {
            // an empty value: shorter than the field, length 0 in the last byte
            rec[static_cast<std::size_t>(layout.nullFlagsOffset) + static_cast<std::size_t>(col.varBit / 8)] |=
                static_cast<char>(1 << (col.varBit % 8));
        }
    }
    return rec;
}

std::string newMemoHeader(uint32_t blockSize)
{
    std::string header(512, '\0');
    auto *h = reinterpret_cast<uint8_t *>(header.data());
    // The number of the first free block: the 512 header bytes counted in blocks, rounded up.
    // Blocks of 64 bytes give 575 / 64 = 8, blocks of 1024 give 1. The block size must not be 0.
    writeBe32(h, (512 + blockSize - 1) / blockSize);
    // Two bytes hold the block size, high byte first, so it must be below 65536.
    h[6] = static_cast<uint8_t>(blockSize >> 8);
    h[7] = static_cast<uint8_t>(blockSize);
    return header;
}

} // namespace xbase::detail
