/*
 * Decodes, converts and cuts text held as bytes, mostly UTF-8. nextCodePoint is the one decoder:
 * charCount, byteOffset and utf8ToUtf16le step through the text with it, so they agree on where a
 * character begins even in malformed input. Nothing is kept between calls. The split and trim
 * functions return views into the caller's text, which must outlive them, while the conversions
 * and upperAscii return new strings.
 */
#include "platform/xbase/text_util.h"

#include "platform/codepage.h"

namespace xbase::detail {

// Precondition: pos < s.size(), as the first byte is read without a test. The lead byte gives the
// length, its payload bits and the smallest value that length may encode. E2 82 AC starts with 2,
// becomes 0x82, then 0x20AC, and pos moves by 3.
char32_t nextCodePoint(std::string_view s, std::size_t &pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int extra = 0;
    char32_t ch = 0;
    char32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        ch = b0 & 0x1F;
        minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        ch = b0 & 0x0F;
        minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        ch = b0 & 0x07;
        minimum = 0x10000;
    } else {
        ++pos;
        return 0xFFFD;
    }
    // The last continuation byte sits at pos + extra and must exist. A sequence cut off by the end
    // of the text costs one byte, so the caller's loop still moves on.
    if (pos + extra >= s.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        ch = (ch << 6) | (b & 0x3F);
    }
    // Refuses overlong forms: C0 80 decodes to 0, below the minimum 0x80. Surrogates pass this
    // test, so utf8ToUtf16le replaces them itself.
    if (ch < minimum || ch > 0x10FFFF) {
        ++pos;
        return 0xFFFD;
    }
    pos += extra + 1;
    return ch;
}

void appendCodePoint(std::string &out, char32_t ch)
{
    codepage::appendUtf8(out, ch);
}

bool isAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

std::size_t charCount(std::string_view s)
{
    // In pure ASCII one byte is one character, so nothing needs decoding.
    if (isAscii(s))
        return s.size();
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < s.size(); ++n)
        nextCodePoint(s, pos);
    return n;
}

std::size_t byteOffset(std::string_view s, std::size_t charIndex)
{
    std::size_t pos = 0;
    for (std::size_t i = 0; i < charIndex && pos < s.size(); ++i)
        nextCodePoint(s, pos);
    return pos;
}

std::string utf8ToUtf16le(std::string_view utf8)
{
    std::string out;
    // Two output bytes per input byte is the upper bound: ASCII doubles, longer sequences need
    // less.
    out.reserve(utf8.size() * 2);
    auto put = [&](char32_t unit) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>((unit >> 8) & 0xFF);
    };
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t ch = nextCodePoint(utf8, pos);
        if (ch >= 0xD800 && ch <= 0xDFFF)
            ch = 0xFFFD;
        if (ch >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600, whose upper ten bits give D83D and lower ten DE00.
            ch -= 0x10000;
            put(0xD800 + (ch >> 10));
            put(0xDC00 + (ch & 0x3FF));
        } else {
            put(ch);
        }
    }
    return out;
}

std::string utf16leToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    const std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * i]))
               | (static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * i + 1])) << 8);
    };
    for (std::size_t i = 0; i < units; ++i) {
        char32_t u = unit(i);
        // A high surrogate is joined only with a low one right after it. Otherwise it alone
        // becomes U+FFFD, and the next unit is read on its own.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char32_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendCodePoint(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF)
            u = 0xFFFD;
        appendCodePoint(out, u);
    }
    // An odd last byte is half a unit and adds one U+FFFD.
    if (bytes.size() % 2 != 0)
        appendCodePoint(out, 0xFFFD);
    return out;
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t p = text.find(separator);
        // With no separator left, p is npos and substr takes the whole rest. "a,,b" gives "a", ""
        // and "b"; "a," ends with an empty piece.
        parts.push_back(text.substr(0, p));
        if (p == std::string_view::npos)
            break;
        text.remove_prefix(p + 1);
    }
    return parts;
}

std::string_view trimRight(std::string_view s)
{
    // Only the blank character counts; tabs and line ends stay.
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

std::string_view trimLeft(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    return s;
}

std::string_view trimBlanks(std::string_view s)
{
    return trimLeft(trimRight(s));
}

std::string upperAscii(std::string_view s)
{
    std::string out(s);
    // Bytes from 0x80 up are left alone, so multi-byte characters survive and the length stays the
    // same.
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace xbase::detail
