/*
 * Takes raw bytes to typed cell values in four steps: decodeText makes UTF-8, chooseSeparator
 * looks at the first line with content, RecordReader splits the text into records, and ColumnStats
 * and convertCell deal with types. ColumnStats must see a whole column before type() is asked;
 * convertCell then reads single cells by that type. Both go through the same readers of numbers,
 * dates and missing marks, and both need the same separator, because it decides whether a comma
 * may be a decimal point. Text and cells are mostly views, so their sources must outlive them.
 */
#include "io/delimited_text.h"

#include "core/shared_state.h"
#include "core/text_format.h"
#include "platform/codepage.h"
#include "platform/xbase/date.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace delimited {

namespace {

// The limit is used on both sides of zero, so -2147483648 does not count as a whole number for an
// Integer column.
constexpr std::int64_t kMaxWhole = 2147483647;

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    std::string out;
    // One and a half times the input is enough: a 2-byte unit gives at most 3 bytes of UTF-8, and
    // a 4-byte surrogate pair gives 4.
    out.reserve(bytes.size() + bytes.size() / 2);
    const std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t i) -> char16_t {
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    for (std::size_t i = 0; i < units; ++i) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
            const char16_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD; // an unpaired surrogate
        codepage::appendUtf8(out, c);
    }
    // An odd last byte is half a unit; it becomes one replacement character instead of vanishing.
    if (bytes.size() % 2 != 0)
        codepage::appendUtf8(out, 0xFFFD);
    return out;
}

// UTF-8 with every malformed sequence replaced by U+FFFD.
std::string repairedUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The lead byte announces the length; 0 marks a byte that cannot start a character. On
        // failure just one byte is skipped, so a valid character right after a broken one is still
        // found.
        std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len > 0 && i + len <= bytes.size() && codepage::isValidUtf8(bytes.substr(i, len))) {
            out.append(bytes.substr(i, len));
            i += len;
        } else {
            codepage::appendUtf8(out, 0xFFFD);
            ++i;
        }
    }
    return out;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The caller must have checked that both positions exist and hold digits; nothing is tested here.
int twoDigits(std::string_view s, std::size_t at)
{
    return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

} // namespace

// ---- Decoding -----------------------------------------------------------------

DecodedText decodeText(std::string_view bytes)
{
    DecodedText out;
    auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    // Byte order marks are tested before the zero-byte probe, because ordinary UTF-16 text is full
    // of zero bytes and would be refused as not being text. After this mark malformed bytes are
    // repaired as UTF-8, not reread as Windows-1252.
    if (starts("\xEF\xBB\xBF")) {
        const std::string_view rest = bytes.substr(3);
        if (codepage::isValidUtf8(rest)) {
            out.text = rest;
        } else {
            out.owned = repairedUtf8(rest);
            out.text = out.owned;
        }
        return out;
    }
    if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
        out.owned = utf16ToUtf8(bytes.substr(2), bytes[0] == '\xFE');
        out.text = out.owned;
        return out;
    }
    if (!bytes.empty() && std::memchr(bytes.data(), 0, std::min(bytes.size(), kTextProbeBytes)) != nullptr)
        throw ParseError{0, "it is not a text file"};
    // Valid UTF-8, plain ASCII included, is viewed in place without a copy, so the caller's bytes
    // must outlive the result. Anything else is taken as Windows-1252.
    if (codepage::isValidUtf8(bytes)) {
        out.text = bytes;
    } else {
        out.owned = codepage::decode(bytes, codepage::CodePage::Windows1252);
        out.text = out.owned;
    }
    return out;
}

// ---- Records --------------------------------------------------------------------

char chooseSeparator(std::string_view text, bool tabSeparated)
{
    if (tabSeparated)
        return '\t';
    // A comma outside quotes wins at once, even after semicolons: "a;b,c" gives ','. Semicolon and
    // tab are only noted and weighed at the end of the line, semicolon first. With none of them
    // the answer is a comma, which suits a file of one column.
    bool quoted = false, content = false, semicolon = false, tab = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted; // "" inside toggles twice: still inside
            content = true;
            continue;
        }
        if (quoted)
            continue;
        if (c == '\r' || c == '\n') {
            // Blank lines before the names are skipped like any blank line.
            if (content)
                break;
            continue;
        }
        if (c == ',')
            return ',';
        content = content || c != ' ';
        semicolon = semicolon || c == ';';
        tab = tab || c == '\t';
    }
    return semicolon ? ';' : tab ? '\t' : ',';
}

RecordReader::RecordReader(std::string_view text, char separator) : m_text(text), m_sep(separator) {}

// Reads one cell from m_pos and leaves m_pos at the start of the next cell or record. Unquoted
// cells are recorded as spans of the text, quoted ones as spans of m_arena, where doubled quotes
// are already reduced. Offsets are stored instead of views because m_arena may move while it
// grows.
void RecordReader::readCell()
{
    const std::string_view t = m_text;
    const std::size_t n = t.size();
    std::size_t p = m_pos;
    while (p < n && isBlank(t[p]))
        ++p;

    if (p < n && t[p] == '"') {
        // Remembered because m_line moves on inside a quoted cell, and the error should name the
        // line where the quote opened.
        const std::int64_t quoteLine = m_line;
        const std::size_t start = m_arena.size();
        ++p;
        for (;;) {
            if (p >= n)
                throw ParseError{quoteLine, "line " + std::to_string(quoteLine) + ": a quoted field is not closed"};
            const char c = t[p];
            if (c == '"') {
                if (p + 1 < n && t[p + 1] == '"') {
                    m_arena += '"';
                    p += 2;
                    continue;
                }
                ++p;
                break;
            }
            // CR LF counts once, at its LF; a lone CR counts by itself. The line break itself
            // stays in the cell.
            if (c == '\n' || (c == '\r' && (p + 1 >= n || t[p + 1] != '\n')))
                ++m_line;
            m_arena += c;
            ++p;
        }
        // Text after the closing quote up to the separator belongs to the cell.
        const std::size_t tail = p;
        while (p < n && t[p] != m_sep && t[p] != '\r' && t[p] != '\n')
            ++p;
        std::size_t tailEnd = p;
        while (tailEnd > tail && isBlank(t[tailEnd - 1]))
            --tailEnd;
        // Only the end of this tail is trimmed, so "ab" followed by a space and c gives: ab c.
        m_arena.append(t.substr(tail, tailEnd - tail));
        m_spans.push_back({start, m_arena.size() - start, true});
    } else {
        const std::size_t start = p;
        while (p < n && t[p] != m_sep && t[p] != '\r' && t[p] != '\n')
            ++p;
        std::size_t end = p;
        while (end > start && isBlank(t[end - 1]))
            --end;
        m_spans.push_back({start, end - start, false});
    }

    // The record stays open after a separator, even at the end of the text, so "a," yields two
    // cells, the second empty.
    if (p < n && t[p] == m_sep) {
        m_pos = p + 1;
        return;
    }
    // A line end or the end of the text closes the record.
    if (p < n) {
        if (t[p] == '\r' && p + 1 < n && t[p + 1] == '\n')
            ++p;
        ++p;
        ++m_line;
    }
    m_pos = p;
    m_recordEnd = true;
}

bool RecordReader::next()
{
    while (m_pos < m_text.size()) {
        // Taken before the cells are read, so line() can report where the record starts even when
        // quoted cells span lines.
        m_recordLine = m_line;
        m_arena.clear();
        m_spans.clear();
        m_recordEnd = false;
        while (!m_recordEnd)
            readCell();
        // A line of blanks is no record; a quoted empty cell is.
        if (m_spans.size() == 1 && m_spans[0].length == 0 && !m_spans[0].inArena)
            continue;
        m_cells.clear();
        // Views are made once all cells are read and m_arena no longer grows. They hold until the
        // next call, which clears it.
        for (const Span &s : m_spans)
            m_cells.push_back(s.inArena ? std::string_view(m_arena).substr(s.start, s.length)
                                        : m_text.substr(s.start, s.length));
        return true;
    }
    m_cells.clear();
    return false;
}

// ---- Types ------------------------------------------------------------------------

bool isMissingMark(std::string_view cell)
{
    // The match is exact: "na" or "N/A" is ordinary text.
    return cell == "NA" || cell == ".";
}

bool readNumber(std::string_view cell, bool commaPoint, double &value)
{
    if (cell.empty())
        return false;
    // In comma-separated text a cell can hold a comma only through quotes, and "1,5" is then not a
    // number. With another separator the comma may be the decimal point.
    if (!commaPoint && cell.find(',') != std::string_view::npos)
        return false;
    return ReadDecimal(cell, value);
}

bool readDate(std::string_view cell, int &dayNumber)
{
    // Accepts "2024-03-05" or "2024-03-05 14:30:00" and nothing else. The time is checked but
    // dropped, so both give the same day number.
    if (cell.size() != 10 && cell.size() != 19)
        return false;
    for (std::size_t i = 0; i < 10; ++i)
        if (i == 4 || i == 7 ? cell[i] != '-' : !isDigit(cell[i]))
            return false;
    if (cell.size() == 19) {
        for (std::size_t i = 10; i < 19; ++i)
            if (i == 10 ? cell[i] != ' ' : i == 13 || i == 16 ? cell[i] != ':' : !isDigit(cell[i]))
                return false;
        // Reached only after the loop has proved these positions to be digits, as twoDigits
        // requires.
        if (twoDigits(cell, 11) > 23 || twoDigits(cell, 14) > 59 || twoDigits(cell, 17) > 59)
            return false;
    }
    const int year = twoDigits(cell, 0) * 100 + twoDigits(cell, 2);
    const int month = twoDigits(cell, 5);
    const int day = twoDigits(cell, 8);
    if (year < 1 || !xbase::isValidDate(year, month, day))
        return false;
    dayNumber = xbase::dayNumber(year, month, day);
    return true;
}

int utf16Length(std::string_view utf8)
{
    // Continuation bytes add nothing and a four-byte lead adds two: "é" counts 1, an emoji such as
    // U+1F600 counts 2. The input must be valid UTF-8.
    int units = 0;
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80)
            ++units;
        if ((b & 0xF8) == 0xF0)
            ++units; // outside the BMP: a surrogate pair
    }
    return units;
}

namespace {

// The shape of a number as ReadDecimal reads it: a sign, digits with one
// point ("," too where allowed), an exponent. Counts the digits after the
// point; `whole` when there is neither point nor exponent. False when the
// text has another shape.
bool numberShape(std::string_view cell, bool commaPoint, int &decimals, bool &whole, bool &needsCheck)
{
    // Traced: "-12.50" gives decimals 2 and whole false; "007" gives decimals 0 and whole true.
    decimals = 0;
    whole = true;
    needsCheck = false;
    std::size_t i = 0;
    const std::size_t n = cell.size();
    if (i < n && (cell[i] == '+' || cell[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < n && isDigit(cell[i])) {
        ++i;
        ++digits;
    }
    if (i < n && (cell[i] == '.' || (commaPoint && cell[i] == ','))) {
        whole = false;
        ++i;
        while (i < n && isDigit(cell[i])) {
            ++i;
            ++decimals;
        }
    }
    // At least one digit is needed on either side of the point: ".5" and "5." pass, "-" and "." do
    // not.
    if (digits + static_cast<std::size_t>(decimals) == 0)
        return false;
    if (i < n && (cell[i] == 'e' || cell[i] == 'E')) {
        whole = false;
        needsCheck = true; // the exponent may take it beyond a double
        ++i;
        if (i < n && (cell[i] == '+' || cell[i] == '-'))
            ++i;
        if (i >= n || !isDigit(cell[i]))
            return false;
        while (i < n && isDigit(cell[i]))
            ++i;
    }
    // So many digits may be more (or less) than a double holds.
    needsCheck = needsCheck || digits > 300 || decimals > 300;
    // Anything left over, as in "12 kg", means the cell is no number.
    return i == n;
}

} // namespace

void ColumnStats::add(std::string_view cell, char separator)
{
    // Empty cells leave no trace, so they cannot change the type of a column.
    if (cell.empty())
        return;
    ++values;
    if (isMissingMark(cell)) {
        // The length still counts, since the column may end up as Text and then stores the mark
        // itself. A mark also rules out Date: dates mixed with "NA" become Text.
        longest = std::max(longest, 2 - static_cast<int>(cell == "."));
        ++missingMarks;
        allDates = false;
        return;
    }
    int places = 0;
    bool whole = false, check = false;
    double x = 0;
    const bool commaPoint = separator != ',';
    // The costlier readNumber runs only when the shape alone cannot tell whether the value fits a
    // double.
    if (numberShape(cell, commaPoint, places, whole, check) && (!check || readNumber(cell, commaPoint, x))) {
        // A number is ASCII: its characters are its bytes.
        longest = std::max(longest, static_cast<int>(std::min<std::size_t>(cell.size(), 1u << 30)));
        ++numbers;
        allDates = false;
        decimals = std::max(decimals, std::min(places, kMaxDecimals));
        if (allWhole) {
            std::string_view digits = cell;
            const bool negative = digits[0] == '-';
            if (digits[0] == '+' || digits[0] == '-')
                digits.remove_prefix(1);
            // Leading zeros go first so that they do not count against the length limit:
            // "00000000012" is still the whole number 12.
            while (digits.size() > 1 && digits[0] == '0')
                digits.remove_prefix(1);
            std::int64_t value = 0;
            // Ten digits fit easily in 64 bits, so the loop below cannot overflow; 2147483648 gets
            // through here and is refused by the range test.
            if (!whole || digits.size() > 10) {
                allWhole = false;
            } else {
                for (char c : digits)
                    value = value * 10 + (c - '0');
                if (negative)
                    value = -value;
                // The value that stands for missing is excluded too, as a real cell holding it
                // would read as missing. One refusal settles the column, since allWhole is not set
                // again.
                allWhole = value >= -kMaxWhole && value <= kMaxWhole && value != IntegerMissingValue;
            }
        }
        return;
    }
    longest = std::max(longest, utf16Length(cell));
    int day = 0;
    if (allDates && !readDate(cell, day))
        allDates = false;
}

ColumnType ColumnStats::type() const
{
    if (values == 0)
        return ColumnType::Double;
    // Numbers and marks alone make a numeric column; marks without any number give Double. A
    // single other cell moves the column on to Date, Text or Memo.
    if (numbers + missingMarks == values)
        return numbers > 0 && allWhole ? ColumnType::Integer : ColumnType::Double;
    if (allDates)
        return ColumnType::Date;
    return longest > kMaxTextWidth ? ColumnType::Memo : ColumnType::Text;
}

// ---- Values ---------------------------------------------------------------------

CellValue convertCell(std::string_view cell, ColumnType type, char separator)
{
    CellValue v;
    if (cell.empty())
        return v;
    switch (type) {
    case ColumnType::Integer:
    case ColumnType::Double: {
        double x = 0;
        // Missing marks and unreadable cells leave `v` as constructed. The comma rule must be the
        // one ColumnStats::add used, or cells typed as numbers would be lost here.
        if (!isMissingMark(cell) && readNumber(cell, separator != ',', x)) {
            v.kind = CellValue::Kind::Number;
            v.number = x;
        }
        return v;
    }
    case ColumnType::Date: {
        int day = 0;
        if (readDate(cell, day)) {
            v.kind = CellValue::Kind::Date;
            v.number = day;
        }
        return v;
    }
    case ColumnType::Text:
    case ColumnType::Memo:
        v.kind = CellValue::Kind::Text;
        // Missing marks get no special treatment in these columns: "NA" is stored as the text NA.
        v.text = cell;
        return v;
    }
    return v;
}

} // namespace delimited
