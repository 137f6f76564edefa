#pragma once
// Import of a Triple-S survey: an XML description of the variables and a
// fixed-width data file, read into a new data file (table, ".str", ".vlb")
// through the writer of new data files.
//
// The description is read by a text scanner, not an XML parser: it finds
// elements and attributes by plain search, which is how files of other
// survey programs have always been accepted here.
//  - The root is the text from "<sss " (with the blank) to the next ">".
//  - A fragment from a start text to an end text runs from the first
//    occurrence of the start text to the first occurrence of the end text
//    after it; once taken it is out of the text, so the next search for the
//    same start text finds the next one.
//  - An element's text lies between "<tag>" (no attributes) and the next
//    "</tag>"; an attribute between ` name="` (a blank first) and the next
//    quote. Both are taken out of the text too.
// Only the five predefined entities and character references are decoded;
// a DOCTYPE or ENTITY declaration is plain text, nothing is fetched, and no
// file but the data file is read.
//
// Description encoding: a byte-order mark (UTF-8, UTF-16LE/BE); else the
// encoding of the XML declaration (UTF-8, ISO-8859-1, windows-1252,
// US-ASCII); else UTF-8 when the bytes are valid UTF-8; else Windows-1252.
//
// The data file is the record's `href` (only a name inside the
// description's folder), else the description's name with ".ASC", else with
// ".DAT"; every look-up takes the exact spelling first, then the name
// without regard to case. Positions count bytes of a line (UTF-16 units in
// a file with a UTF-16 mark); character fields are UTF-8 when the whole file
// is, else Windows-1252. Lines end in CR LF, LF or CR.
#include "io/new_data_file.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Imports the description and its data into targetName + ".dbf" with its
// side files. Shows its own messages: a refusal ("This is not a valid
// Triple-s file", the lines of the failed checks), "Cannot import <file>:
// <reason>", a warning about a data file name it did not use and the list of
// variables of kinds it cannot import. True when the data file was made
// (with or without cases); on false nothing is left under the target name.
bool ReadTripleSFile(const QString &sourceFile, const QString &targetName);

// An element text with its references decoded in one pass: "&apos;",
// "&quot;", "&gt;", "&lt;", "&amp;", "&#N;" and "&#xH;" (a reference to no
// character XML allows gives "?"); "<br/>" becomes CR LF. Anything else,
// an unknown entity or an unclosed reference included, stays as written.
QString XmlUnescape(const QString &text);

// A Triple-S name made into a field name: accents folded, a to z
// upper-cased, leading characters other than A to Z dropped while at least
// two remain, every later character other than 0-9, A-Z and "_" made "_",
// cut to 10 characters. The result may still be no valid name ("1", "").
QString FixTripleSName(const QString &name);

namespace triple_s {

// One variable of the description while an import runs.
struct VarInfo
{
    QString VarName;
    QString VarDesc;
    char VarType = ' ';  // S single, M multiple, X spread multiple, Q quantity, C character, L logical
    long long StartP = 0;
    long long EndP = 0;
    long long VarSize = 0;
    long long Subfields = 0;
    long long SWidth = 0;
    QString MinVal, MaxVal;
    QStringList ValueLabels;  // "code<TAB>label"
    std::vector<QString> codes;  // the codes of ValueLabels, in order
};

struct Description
{
    bool valid = false;     // it has the root "<sss "
    bool csvData = false;   // its record keeps the data comma-separated
    QString href;           // the record's data file name, as written
    std::vector<VarInfo> variables;
};

// The text of the description's bytes (UTF-8). False when they are no text
// (a NUL byte in the first 64 KB without a UTF-16 mark).
bool decodeDescription(std::string_view bytes, std::string &text);

// XmlUnescape on UTF-8.
std::string unescape(std::string_view text);

// Scans a decoded description.
Description scanDescription(std::string_view text);

// Runs the checks over the variables (and moves a single's start so that its
// last VarSize characters are read, and fills a spread's subfield width).
// Every failure is one line; none means the description may be imported.
QStringList checkVariables(std::vector<VarInfo> &variables);

// How one field of the new table is read from a data line.
struct FieldPlan
{
    enum class Kind { Text, Blob, Logical, Flag, Quantity, Single, Subfield };
    Kind kind = Kind::Text;
    long long start = 0;  // 1-based position of its first character
    long long width = 0;  // characters
};

// The fields the variables make (checked variables; kinds other than
// S, M, X, Q, C and L make none), in table order, with their reading plans.
struct TablePlan
{
    std::vector<NewVariable> variables;
    std::vector<FieldPlan> fields;
    QStringList notImported;  // names of the variables of other kinds
};
TablePlan planTable(const std::vector<VarInfo> &variables);

// Receives the values of one data line.
class ValueSink
{
public:
    virtual ~ValueSink() = default;
    virtual void setNumber(int field, double value) = 0;
    virtual void setText(int field, std::string_view utf8) = 0;
    virtual void setLogical(int field, bool value) = 0;
};

// The data file's text: its lines and how character fields are decoded.
class DataText
{
public:
    // bytes must outlive the object (it may point into them).
    explicit DataText(std::string_view bytes);

    // The next line; false at the end. The line stays valid until the next
    // call.
    bool nextLine();
    // The values of the current line.
    void readLine(const std::vector<FieldPlan> &plan, ValueSink &sink) const;
    // Share of the text read, 0 to 1.
    double progress() const;

private:
    enum class Coding { Utf8, Windows1252, Wide };
    template <typename Unit>
    void readUnits(std::basic_string_view<Unit> line, const std::vector<FieldPlan> &plan, ValueSink &sink) const;

    Coding m_coding = Coding::Utf8;
    std::string_view m_bytes;
    std::u16string m_wide;  // a UTF-16 file, in host order
    std::size_t m_pos = 0;
    std::size_t m_size = 0;
    std::size_t m_lineStart = 0, m_lineEnd = 0;
    std::size_t m_nextLf = 0, m_nextCr = 0;  // cached look-ahead of the byte scan
    bool m_started = false;
};

} // namespace triple_s
