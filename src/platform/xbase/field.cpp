/*
 * Turns the text of field definitions into checked FieldDef values and answers questions about
 * type letters and numeric ranges. A list is split at ";" and each item at ","; the name is read
 * first so that later errors can mention the field, and checkDefinition runs last because it also
 * rewrites lengths and flags to what the type demands. Bad definitions are reported by throwing
 * Error, while the yes-or-no functions return false. Nothing is kept between calls.
 */
#include "platform/xbase/field.h"

#include "platform/xbase/error.h"
#include "platform/xbase/number_fit.h"
#include "platform/xbase/number_text.h"
#include "platform/xbase/text_util.h"

#include <charconv>
#include <cmath>

namespace xbase {

using detail::split;
using detail::trimBlanks;
using detail::upperAscii;

// The unicode flag matters for V alone. An unknown letter gives Blob instead of an error, so a
// caller that must reject such letters has to do it itself, as parseHeader does.
FieldKind kindOf(char type, bool unicode)
{
    switch (type) {
    case 'C':
        return FieldKind::Text;
    case 'V':
        return unicode ? FieldKind::WideText : FieldKind::Text;
    case 'I':
        return FieldKind::Integer;
    case 'L':
        return FieldKind::Logical;
    case 'N':
    case 'F':
    case 'B':
        return FieldKind::Float;
    case 'Y':
        return FieldKind::Currency;
    case 'D':
        return FieldKind::Date;
    case 'T':
        return FieldKind::DateTime;
    case 'M':
        return FieldKind::Memo;
    default: // W G Q
        return FieldKind::Blob;
    }
}

bool isValidFieldName(std::string_view name)
{
    // Ten characters leave room for a closing NUL in the 11-byte name of a descriptor. The empty
    // test also has to come before upper[0] is read.
    if (name.empty() || name.size() > 10)
        return false;
    const std::string upper = upperAscii(name);
    if (upper[0] < 'A' || upper[0] > 'Z')
        return false;
    for (char c : upper)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

std::string checkedFieldName(std::string_view name)
{
    const std::string_view trimmed = trimBlanks(name);
    if (!isValidFieldName(trimmed))
        throw Error("Invalid field name \"" + std::string(trimmed) + "\"");
    return upperAscii(trimmed);
}

// The word T gives the blob letter W, not a date-time. On an unknown word, type is left as it was,
// but unicode has already been reset to false.
bool typeFromWord(std::string_view word, char &type, bool &unicode)
{
    const std::string w = upperAscii(trimBlanks(word));
    unicode = false;
    if (w == "C" || w == "CHAR" || w == "CHARACTER")
        type = 'C';
    else if (w == "VARCHAR")
        type = 'V';
    else if (w == "NVARCHAR")
        type = 'V', unicode = true;
    else if (w == "N" || w == "NUMERIC")
        type = 'N';
    else if (w == "F")
        type = 'F';
    else if (w == "B" || w == "DOUBLE")
        type = 'B';
    else if (w == "I" || w == "INTEGER")
        type = 'I';
    else if (w == "L" || w == "LOGICAL")
        type = 'L';
    else if (w == "D" || w == "DATE")
        type = 'D';
    else if (w == "M" || w == "MEMO")
        type = 'M';
    else if (w == "BINARY" || w == "T" || w == "G")
        type = 'W';
    else if (w == "TIMESTAMP")
        type = 'T';
    else
        return false;
    return true;
}

namespace {
int readCount(std::string_view text, const std::string &field, const char *what)
{
    text = trimBlanks(text);
    int value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end pointer is compared too:
    // "10x" would otherwise read as 10. It accepts a minus sign, hence the test for negative
    // values.
    if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size() || value < 0)
        throw Error("Invalid " + std::string(what) + " \"" + std::string(text) + "\" for field " + field);
    return value;
}
} // namespace

FieldDef parseDefinition(std::string_view item)
{
    std::vector<std::string_view> parts = split(item, ',');
    FieldDef def;
    def.name = checkedFieldName(parts[0]);
    if (parts.size() < 2 || trimBlanks(parts[1]).empty())
        throw Error("Field " + def.name + " has no type");
    if (!typeFromWord(parts[1], def.type, def.unicode))
        throw Error("Unknown field type \"" + std::string(trimBlanks(parts[1])) + "\" for field " + def.name);
    std::size_t end = parts.size();
    // NULL is looked for from the third part on, so it can follow the type directly or come after
    // the counts. For "price,N,10,2,NULL" end drops from 5 to 4, which leaves 10 as the length and
    // 2 as the decimals.
    if (end > 2 && upperAscii(trimBlanks(parts[end - 1])) == "NULL") {
        def.nullable = true;
        --end;
    }
    if (end > 4)
        throw Error("Too many parts in the definition of field " + def.name);
    // An omitted length stays 0, which checkDefinition then rejects for text, N and F and replaces
    // for the fixed-size types.
    if (end > 2)
        def.length = readCount(parts[2], def.name, "length");
    if (end > 3)
        def.decimals = readCount(parts[3], def.name, "decimals");
    checkDefinition(def);
    return def;
}

std::vector<FieldDef> parseDefinitions(std::string_view list)
{
    std::vector<FieldDef> defs;
    for (std::string_view item : split(list, ';'))
        if (!trimBlanks(item).empty())
            defs.push_back(parseDefinition(item));
    return defs;
}

// Changes def as well as checking it, so lengths and decimals should be read after the call. With
// checkName false the name keeps its case and blanks.
void checkDefinition(FieldDef &def, bool checkName)
{
    if (checkName)
        def.name = checkedFieldName(def.name);
    const std::string &n = def.name;
    switch (def.type) {
    case 'C':
    case 'V':
    case 'Q':
        if (def.length < 1)
            throw Error("Field " + n + " needs a length of at least 1");
        if (def.length > 32767)
            throw Error("Field " + n + " is too long (" + std::to_string(def.length) + " characters)");
        def.decimals = 0;
        break;
    case 'N':
    case 'F':
        if (def.length < 1 || def.length > 20)
            throw Error("Field " + n + " needs a length from 1 to 20");
        // The leading digit and the point take two places: length 5 allows at most 3 decimals, as
        // in "0.123". Without the test for decimals above 0, length 1 would give a limit of -1 and
        // whole-number fields would be refused.
        if (def.decimals > 15 || (def.decimals > 0 && def.decimals > def.length - 2))
            throw Error("Invalid decimals " + std::to_string(def.decimals) + " for field " + n);
        break;
    case 'B':
        if (def.decimals > 18)
            throw Error("Invalid decimals " + std::to_string(def.decimals) + " for field " + n);
        def.length = 8;
        break;
    case 'I':
    case 'L':
    case 'D':
    case 'T':
    case 'Y':
    case 'M':
    case 'W':
    case 'G':
        def.length = def.type == 'I' || def.type == 'M' || def.type == 'W' || def.type == 'G' ? 4
                     : def.type == 'L'                                                       ? 1
                                                                                             : 8;
        def.decimals = def.type == 'Y' ? 4 : 0;
        break;
    default:
        throw Error(std::string("Unknown field type \"") + def.type + "\" for field " + n);
    }
    // A flag left on another type would still set the binary bit when buildHeader makes the
    // descriptor.
    if (def.type != 'V')
        def.unicode = false;
}

std::string typeLetter(const Field &field, std::string_view dateTimeLetter)
{
    switch (field.type) {
    case 'N':
    case 'F':
        return "N";
    case 'D':
        return "D";
    case 'C':
    case 'V':
        return "C";
    case 'M':
        return "M";
    case 'W':
    case 'G':
    case 'Q':
        return "T";
    case 'B':
    case 'Y':
        return "B";
    case 'I':
        return "I";
    case 'L':
        return "L";
    default:
        return std::string(dateTimeLetter);
    }
}

bool numberFits(const Field &field, double x)
{
    // NaN and the infinities are refused for B as well, which otherwise takes any double.
    if (!std::isfinite(x))
        return false;
    switch (field.type) {
    case 'N':
    case 'F':
        // Stored as text: the digits with the field's decimals.
        return detail::formatFixed(x, field.decimals).size() <= static_cast<std::size_t>(field.length);
    case 'I': {
        const double r = std::round(x);
        // The rounded value is tested: 2147483647.4 fits, but 2147483647.5 rounds up to 2147483648
        // and does not.
        return r >= -2147483648.0 && r <= 2147483647.0;
    }
    case 'Y':
        // Currency counts ten-thousandths in a 64-bit integer. The limit lies a little under 2^63,
        // so amounts up to about 920 trillion pass.
        return std::fabs(std::round(x * 10000.0)) < 9.2e18;
    default:
        return true;
    }
}

} // namespace xbase
