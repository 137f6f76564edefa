#pragma once
// Fields of a table: their kinds, their definitions and the definition
// grammar of table creation and restructuring.
#include <string>
#include <string_view>
#include <vector>

namespace xbase {

// The kind of a field, numbered as the program's variable types.
enum class FieldKind : int {
    Text = 1,      // C, V
    Integer = 3,   // I
    Logical = 5,   // L
    Float = 6,     // N, F, B
    Currency = 7,  // Y
    Date = 9,      // D
    DateTime = 11, // T
    Blob = 15,     // W, G, Q
    Memo = 16,     // M
    WideText = 24, // NVARCHAR: V stored as UTF-16LE
};

// What a new field is made of. `type` is the letter stored in the table:
// C V N F B I Y D T L M W G Q. `length` counts characters for text (also for
// NVARCHAR, which stores two bytes per character) and digits for N and F; it
// is ignored for the fixed-size types. `decimals` counts for N, F and B.
struct FieldDef
{
    std::string name;
    char type = 'C';
    int length = 0;
    int decimals = 0;
    bool nullable = false;
    bool unicode = false; // with type 'V': NVARCHAR
};

// A field of an open table.
struct Field
{
    std::string name; // upper case for fields this engine created
    char type = 'C';
    FieldKind kind = FieldKind::Text;
    // Characters of text fields, digits of N and F, otherwise the stored size
    // (B 8, I 4, D 8, L 1, T 8, Y 8, M and W 4; 10 for FoxPro 2.x memos).
    int length = 0;
    int decimals = 0;
    bool nullable = false;
    bool unicode = false;

    bool isText() const { return kind == FieldKind::Text || kind == FieldKind::WideText; }
    // M, W and G keep their values in the memo file.
    bool isMemo() const { return type == 'M' || type == 'W' || type == 'G'; }
    // W, G and Q hold binary data.
    bool isBinaryMemo() const { return type == 'W' || type == 'G' || type == 'Q'; }
    bool isNumeric() const
    {
        return kind == FieldKind::Integer || kind == FieldKind::Float || kind == FieldKind::Currency;
    }
    FieldDef definition() const { return {name, type, length, decimals, nullable, unicode}; }
};

FieldKind kindOf(char type, bool unicode);

// Names of new fields: 1 to 10 characters of A-Z, 0-9 and "_", starting with
// a letter. Lower-case letters are accepted and upper-cased.
bool isValidFieldName(std::string_view name);
// The upper-cased name; throws Error naming the name when it is not valid.
std::string checkedFieldName(std::string_view name);

// Parses one definition "name,TYPE[,length[,decimals]][,NULL]". Type words
// (any case): C CHAR CHARACTER, VARCHAR, NVARCHAR, N NUMERIC, F, B DOUBLE,
// I INTEGER, L LOGICAL, D DATE, M MEMO, BINARY T G (a blob), TIMESTAMP
// (date-time). Lengths of fixed-size types are ignored. Throws Error.
FieldDef parseDefinition(std::string_view item);
// Parses a list of definitions joined by ";" (empty items are skipped).
std::vector<FieldDef> parseDefinitions(std::string_view list);

// A type word of the definition grammar as a field letter; false when the
// word is unknown.
bool typeFromWord(std::string_view word, char &type, bool &unicode);

// Checks a definition for creation: name (unless told not to, for fields a
// file already has), lengths, decimals. Throws Error.
void checkDefinition(FieldDef &def, bool checkName = true);

// One-letter description of a field as the program's type letters use it:
// N and F "N", D "D", text "C", M "M", W G Q "T", B "B", I "I", L "L", Y "B";
// date-time gives `dateTimeLetter`.
std::string typeLetter(const Field &field, std::string_view dateTimeLetter);

} // namespace xbase
