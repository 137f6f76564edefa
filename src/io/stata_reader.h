#pragma once
// The two readers of a Stata file's description, and the bounded cursor
// they share over the mapped bytes. Private to the Stata object.
#include "io/stata_obj.h"

#include <bit>
#include <cstring>
#include <string_view>

// A failure of the description: what is wrong, naming the section. The
// object turns it into "The Stata file NAME is damaged: WHAT".
struct StataDamage
{
    QString what;
};

// Reads numbers and texts from [base, base + size) in the file's byte
// order; every read past the end throws StataDamage naming the section.
class ByteCursor
{
public:
    ByteCursor(const unsigned char *base, std::int64_t size) : m_base(base), m_size(size) {}

    void setSwap(bool swap) { m_swap = swap; }
    bool swap() const { return m_swap; }
    std::int64_t pos() const { return m_pos; }
    std::int64_t size() const { return m_size; }
    std::int64_t remaining() const { return m_size - m_pos; }
    void seek(std::int64_t pos, const char *section)
    {
        if (pos < 0 || pos > m_size)
            throw StataDamage{QStringLiteral("%1 lies beyond the end of the file").arg(QLatin1String(section))};
        m_pos = pos;
    }
    // Makes sure n more bytes are there.
    void need(std::int64_t n, const char *section) const
    {
        if (n < 0 || n > m_size - m_pos)
            throw StataDamage{QStringLiteral("%1 is cut by the end of the file").arg(QLatin1String(section))};
    }
    const unsigned char *take(std::int64_t n, const char *section)
    {
        need(n, section);
        const unsigned char *p = m_base + m_pos;
        m_pos += n;
        return p;
    }
    void skip(std::int64_t n, const char *section) { take(n, section); }

    template <typename T>
    T num(const char *section)
    {
        T v;
        std::memcpy(&v, take(sizeof(T), section), sizeof(T));
        if (m_swap && sizeof(T) > 1)
            v = swapped(v);
        return v;
    }
    std::uint8_t u8(const char *s) { return num<std::uint8_t>(s); }
    std::uint16_t u16(const char *s) { return num<std::uint16_t>(s); }
    std::uint32_t u32(const char *s) { return num<std::uint32_t>(s); }
    std::int32_t i32(const char *s) { return num<std::int32_t>(s); }
    std::uint64_t u64(const char *s) { return num<std::uint64_t>(s); }

    // A fixed-width text field, cut at its first NUL byte.
    std::string_view fixed(std::int64_t width, const char *section)
    {
        const char *p = reinterpret_cast<const char *>(take(width, section));
        const void *nul = std::memchr(p, 0, static_cast<std::size_t>(width));
        return {p, nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - p) : static_cast<std::size_t>(width)};
    }
    // True (and the cursor moved past it) when the bytes here are `text`.
    bool at(std::string_view text)
    {
        if (static_cast<std::int64_t>(text.size()) > m_size - m_pos
            || std::memcmp(m_base + m_pos, text.data(), text.size()) != 0)
            return false;
        m_pos += static_cast<std::int64_t>(text.size());
        return true;
    }
    void expect(std::string_view tag, const char *section)
    {
        if (!at(tag))
            throw StataDamage{QStringLiteral("%1: the tag %2 is missing")
                                  .arg(QLatin1String(section), QString::fromLatin1(tag.data(), static_cast<int>(tag.size())))};
    }

    template <typename T>
    static T swapped(T v)
    {
        unsigned char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        for (std::size_t i = 0; i < sizeof(T) / 2; ++i)
            std::swap(b[i], b[sizeof(T) - 1 - i]);
        std::memcpy(&v, b, sizeof(T));
        return v;
    }

private:
    const unsigned char *m_base;
    std::int64_t m_size;
    std::int64_t m_pos = 0;
    bool m_swap = false;
};

class StataReader
{
public:
    StataReader(TStataObj &obj, ByteCursor &in) : m_obj(obj), m_in(in) {}
    // Release 113, 114 or 115 (stata_reader_113.cpp).
    void readRelease113();
    // Release 117 or 118 (stata_reader_tagged.cpp); the cursor stands after
    // the release tag's three digits.
    void readTagged(int release);

private:
    // Shared by both layouts.
    QString text(std::string_view bytes) const;
    void setTypeFromFormat(TVarInfo &var) const;
    void readLabelTable(std::int64_t length, const QString &name);
    // The data section [start, start + N x recordSize) must fit below `end`.
    void checkDataFits(std::int64_t start, std::int64_t end) const;

    TStataObj &m_obj;
    ByteCursor &m_in;
};

// True when this machine stores numbers least significant byte first.
inline bool machineIsLittleEndian()
{
    return std::endian::native == std::endian::little;
}
