#pragma once
// The byte layout of Visual FoxPro and FoxPro 2.x tables. Internal.
//
// Header (little-endian): 0 version; 1-3 date of last update (YY = year -
// 1900, MM, DD); 4-7 record count; 8-9 header length (position of the first
// record); 10-11 record length; 28 table flags (0x01 compound index,
// 0x02 memo file, 0x04 database container); 29 code page mark. From byte 32
// one 32-byte descriptor per field: 0-10 name (NUL-padded), 11 type letter,
// 12-15 field offset in the record, 16 length, 17 decimals, 18 flags
// (0x01 system, 0x02 nullable, 0x04 binary, 0x0C autoincrement), 19-22 next
// autoincrement value, 23 autoincrement step. The descriptors end with 0x0D;
// Visual FoxPro tables follow it with a 263-byte backlink. Records start
// with a delete flag (' ' or '*'); the file ends with 0x1A.
//
// The hidden field _NullFlags (type '0') holds one bit per nullable field
// and one "varlength" bit per V or Q field, allocated in field order, the
// varlength bit before the null bit of the same field, from bit 0 of its
// first byte on. A set varlength bit means the value is shorter than the
// field and its byte length is in the field's last byte (for fields of more
// than 255 bytes, the byte before the last holds the high byte).
#include "platform/codepage.h"
#include "platform/xbase/field.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xbase::detail {

constexpr uint32_t kMaxRecordLength = 65500;
constexpr uint32_t kBacklinkSize = 263;

struct Column
{
    Field info;
    uint32_t offset = 0; // from the start of the record (the delete flag is byte 0)
    uint32_t size = 0;   // bytes in the record
    int nullBit = -1;
    int varBit = -1;
    uint8_t flags = 0;
    bool autoIncrement = false;
    uint32_t descriptorPos = 0; // byte offset of the descriptor in the file
};

struct Layout
{
    uint8_t version = 0x30;
    uint8_t codePageMark = 0x03;
    uint8_t tableFlags = 0;
    uint32_t headerLength = 0;
    uint32_t recordLength = 0;
    uint32_t recordCount = 0;
    std::vector<Column> columns;
    int nullFlagsOffset = -1;
    uint32_t nullFlagsSize = 0;
    bool hasMemo = false; // the table has M, W or G fields

    bool isVisualFoxPro() const { return version == 0x30 || version == 0x31 || version == 0x32; }
    codepage::CodePage codePage() const;
};

uint16_t readLe16(const uint8_t *p);
inline uint32_t readLe32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
           | (static_cast<uint32_t>(p[3]) << 24);
}
void writeLe16(uint8_t *p, uint16_t v);
void writeLe32(uint8_t *p, uint32_t v);
uint32_t readBe32(const uint8_t *p);
void writeBe32(uint8_t *p, uint32_t v);

// Reads and checks the header of a table file of `fileSize` bytes, of which
// `data` holds the first `available`. Throws Error naming `fileName`.
Layout parseHeader(const uint8_t *data, std::size_t available, uint64_t fileSize, const std::string &fileName);

// Lays out new fields (checked definitions) as a Visual FoxPro table and
// returns the header bytes. Throws Error when the table would be too large.
std::string buildHeader(const std::vector<FieldDef> &defs, Layout &layout, int year, int month, int day);

// A record in which every field is empty (blank or zero, never NULL).
std::string blankRecord(const Layout &layout);

// Bytes of the memo file header for a new memo file.
std::string newMemoHeader(uint32_t blockSize);

} // namespace xbase::detail
