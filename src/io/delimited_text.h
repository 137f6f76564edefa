#pragma once
// The parser of delimited text files (comma-, semicolon- or tab-separated),
// without files or tables: decoding, the separator, records and cells, and
// the type each column takes. The importer (io/delimited_import.h) runs it
// over a memory-mapped file.
//
//  - Decoding: a byte-order mark (UTF-8, UTF-16LE, UTF-16BE) decides; else
//    the bytes are UTF-8 when they are valid UTF-8, Windows-1252 otherwise.
//    A NUL byte in the first 64 KB of a file without a UTF-16 mark means it
//    is not a text file.
//  - Separator: TAB for tab-separated files. Otherwise "," ; when the first
//    line holds no "," outside quotes but a ";", then ";"; when it holds
//    neither but a TAB, then TAB.
//  - Cells: a cell starting with '"' runs to the next lone '"'; '""' inside
//    is one quote; separators and line breaks inside are kept; text after
//    the closing quote up to the separator is appended. Unquoted cells are
//    trimmed of blanks. Lines end in CR LF, LF or CR. Lines holding nothing
//    but blanks are skipped.
//  - Types, over the non-empty cells of a column: whole numbers from
//    -2,147,483,647 to 2,147,483,647 (but not -214,748,364, the integer
//    missing code) make an integer column; numbers (with "." as the point,
//    or "," where the separator is not ",", and an optional exponent) a
//    double column with the most decimals written (at most 15); dates
//    YYYY-MM-DD that exist (optionally followed by " hh:mm:ss") a date
//    column; anything else text as wide as its longest cell (a memo above
//    254 characters). "NA" and "." are missing in a numeric column. A
//    column without any value is a double column.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace delimited {

// A NUL byte within this many bytes marks a binary file.
inline constexpr std::size_t kTextProbeBytes = 64 * 1024;
// Longer texts become memos.
inline constexpr int kMaxTextWidth = 254;
inline constexpr int kMaxDecimals = 15;

// The error of a damaged file: the line (from 1) where it was found, 0 when
// it concerns no line, and the reason as the user reads it ("line 4: a
// quoted field is not closed").
struct ParseError
{
    std::int64_t line = 0;
    std::string reason;
};

// ---- Decoding -----------------------------------------------------------------

struct DecodedText
{
    std::string owned;      // the converted text, when conversion was needed
    std::string_view text;  // UTF-8 without byte-order mark (owned or the input)
};

// The text of a file's bytes; throws ParseError "it is not a text file".
// `text` may point into `bytes`, which must then outlive it.
DecodedText decodeText(std::string_view bytes);

// ---- Records --------------------------------------------------------------------

char chooseSeparator(std::string_view text, bool tabSeparated);

class RecordReader
{
public:
    RecordReader(std::string_view text, char separator);

    // Reads the next record; false at the end of the text. The cells stay
    // valid until the next call. Throws ParseError for a quoted cell that
    // is not closed.
    bool next();
    const std::vector<std::string_view> &cells() const { return m_cells; }
    // The line on which the record read last begins (from 1).
    std::int64_t line() const { return m_recordLine; }
    // Bytes of the text read so far.
    std::size_t offset() const { return m_pos; }
    char separator() const { return m_sep; }

private:
    bool isBlank(char c) const { return c == ' ' || (c == '\t' && m_sep != '\t'); }
    void readCell();

    std::string_view m_text;
    char m_sep;
    std::size_t m_pos = 0;
    std::int64_t m_line = 1;
    std::int64_t m_recordLine = 1;
    bool m_recordEnd = false;
    std::string m_arena;  // unquoted texts of quoted cells
    struct Span
    {
        std::size_t start;
        std::size_t length;
        bool inArena;
    };
    std::vector<Span> m_spans;
    std::vector<std::string_view> m_cells;
};

// ---- Types ------------------------------------------------------------------------

enum class ColumnType { Integer, Double, Date, Text, Memo };

struct ColumnStats
{
    std::int64_t values = 0;    // non-empty cells
    std::int64_t numbers = 0;   // of them numbers
    std::int64_t missingMarks = 0;  // "NA" and "."
    bool allWhole = true;       // every number an integer in range
    bool allDates = true;
    int decimals = 0;
    int longest = 0;            // characters (UTF-16 units) of the longest cell

    void add(std::string_view cell, char separator);
    ColumnType type() const;
    // Characters of a text column (at least 1); decimals of a double one.
    int width() const { return longest < 1 ? 1 : longest; }
};

// "NA" or ".": missing in a numeric column.
bool isMissingMark(std::string_view cell);
// A number in the syntax above; `commaPoint` lets "," stand for the point.
// `value` receives it. False for anything else and for values that do not
// fit a double.
bool readNumber(std::string_view cell, bool commaPoint, double &value);
// YYYY-MM-DD of a date that exists, optionally followed by " hh:mm:ss";
// `dayNumber` receives the day (days since 30 December 1899).
bool readDate(std::string_view cell, int &dayNumber);

// Characters of UTF-8 text as UTF-16 units.
int utf16Length(std::string_view utf8);

// ---- Values ---------------------------------------------------------------------

struct CellValue
{
    enum class Kind { Null, Number, Date, Text } kind = Kind::Null;
    double number = 0;       // Number, Date (day number)
    std::string_view text;   // Text
};

// The value a cell gives in a column of that type (the cell was typed by
// the column's ColumnStats, so it always fits).
CellValue convertCell(std::string_view cell, ColumnType type, char separator);

} // namespace delimited
