#pragma once
// What the writer, the record editing and the grid export of the Stata
// object share. Private to the Stata object.
#include "io/stata_obj.h"
#include "io/stata_reader.h"

#include "platform/xbase/date.h"

#include <QIODevice>

#include <cstring>

#include <cstdint>

// The program's date format with four-digit years: the form the reads give
// dates in and the grid export reads them back from.
xbase::DateFormat StataDateFormat();

namespace stata {

// Day 0 of Stata's dates, 1 January 1960, as a day number of the program.
inline double epochDay()
{
    return xbase::dayNumber(1960, 1, 1);
}
constexpr double kMillisecondsPerDay = 86400000.0;

// The missing value "." of each storage, as its type code gives it.
constexpr std::int8_t kByteMissing = 101;
constexpr std::int16_t kIntMissing = 32741;
constexpr std::int32_t kLongMissing = 2147483621;

// Type codes of releases 117 and 118 for a storage of releases 113-115.
std::uint16_t taggedCode(std::uint8_t code113);

// A long-string reference (v, o) in the layout of its release (118: v in 2
// bytes and o in 6; before: 4 and 4), in the given byte order.
void putReference(unsigned char *p, std::uint64_t v, std::uint64_t o, bool release118, bool bigEndian);

} // namespace stata

// Writes numbers least significant byte first, and tags, to the file being
// written. A write or seek that fails is latched in `error` (the device's
// own state is cleared by the next seek that works).
class StataOutput
{
public:
    StataOutput(QIODevice &out, QString &error) : m_out(out), m_error(error) {}
    std::int64_t pos() const { return m_out.pos(); }
    void bytes(const char *p, qint64 n);
    void bytes(const QByteArray &b) { bytes(b.constData(), b.size()); }
    void tag(const char *text) { bytes(text, static_cast<qint64>(std::strlen(text))); }
    void zeros(qint64 n);
    void u8(std::uint8_t v) { le(v, 1); }
    void u16(std::uint16_t v) { le(v, 2); }
    void u32(std::uint32_t v) { le(v, 4); }
    void u64(std::uint64_t v) { le(v, 8); }
    // The low `size` bytes of v.
    void le(std::uint64_t v, int size);
    // Writes v at pos and comes back to the end.
    void patch(std::int64_t pos, std::uint64_t v, int size);

private:
    void failed();
    QIODevice &m_out;
    QString &m_error;
};

// A number into a record buffer, in the byte order of the file it belongs to.
template <typename T>
void TStataObj::store(unsigned char *p, T value) const
{
    if (m_swap && sizeof(T) > 1)
        value = ByteCursor::swapped(value);
    std::memcpy(p, &value, sizeof(T));
}
