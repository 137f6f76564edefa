// The functions of the expression language.
#include "platform/xbase/expr_node.h"
#include "platform/xbase/number_text.h"
#include "platform/xbase/order.h"
#include "platform/xbase/table_impl.h"
#include "platform/xbase/text_util.h"

#include <clocale>
#include <cmath>
#include <cwctype>
#include <locale.h>
#include <unordered_map>

namespace xbase::detail {

namespace {

// The locale is created on the first call and kept for the life of the process, since it is never
// freed. newlocale gives a null handle when the system has no C.UTF-8 locale; the null is
// remembered as well, and mapCase tests for it.
locale_t unicodeLocale()
{
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

// Maps one code point to one code point, so a text keeps its number of characters in either
// direction, although its length in bytes may change. ASCII is settled first and does not need the
// locale.
char32_t mapCase(char32_t c, bool upper)
{
    if (c < 0x80) {
        if (upper && c >= 'a' && c <= 'z')
            return c - 'a' + 'A';
        if (!upper && c >= 'A' && c <= 'Z')
            return c - 'A' + 'a';
        return c;
    }
    // The _l variants take the locale as an argument, so the result does not depend on what
    // setlocale has set for the process.
    if (const locale_t loc = unicodeLocale())
        return static_cast<char32_t>(upper ? towupper_l(static_cast<wint_t>(c), loc)
                                           : towlower_l(static_cast<wint_t>(c), loc));
    // Without the C library's Unicode tables: Latin-1 letters.
    if (upper && c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    // In Latin-1 the capitals lie 0x20 below their small letters, so 0xC9 becomes 0xE9. The
    // multiplication sign 0xD7 and the division sign 0xF7 sit inside these ranges without being
    // letters and must stay as they are.
    if (!upper && c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    return c;
}

// Shared by UPPER, LOWER, the "@!" picture and the exported lowerText and upperText. Pure ASCII
// text takes a byte loop; other text is decoded, mapped and encoded again one code point at a
// time.
std::string mapText(std::string_view s, bool upper)
{
    if (isAscii(s))
        return upper ? upperAscii(s) : [&] {
            std::string out(s);
            for (char &ch : out)
                if (ch >= 'A' && ch <= 'Z')
                    ch = static_cast<char>(ch - 'A' + 'a');
            return out;
        }();
    std::string out;
    // This is a first guess at the size, as a mapped character may need more or fewer bytes than
    // its source.
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();)
        appendCodePoint(out, mapCase(nextCodePoint(s, pos), upper));
    return out;
}

// The first `count` characters from character `start` (0-based), clamped.
std::string_view chars(std::string_view s, std::size_t start, std::size_t count)
{
    // In ASCII text a character is a byte, so the offsets can be used directly. The test on start
    // is needed because substr throws when the start lies beyond the end.
    if (isAscii(s)) {
        if (start >= s.size())
            return {};
        return s.substr(start, count);
    }
    // Both cuts go through byteOffset, so they fall between characters and not inside a multi-byte
    // sequence. The result is a view into s: callers here copy it into a std::string before s goes
    // away.
    const std::size_t b = byteOffset(s, start);
    const std::string_view rest = s.substr(b);
    return rest.substr(0, byteOffset(rest, count));
}

// A numeric argument as a character count, clamped to [0, limit].
std::size_t clampCount(double x, std::size_t limit)
{
    // Written as a negated comparison so that NaN also ends here, along with zero and negative
    // numbers.
    if (!(x > 0))
        return 0;
    // The limit is tested before the cast, because converting a double that the integer type
    // cannot hold is undefined behaviour. Fractions are cut off: 2.9 becomes 2.
    if (x >= static_cast<double>(limit))
        return limit;
    return static_cast<std::size_t>(x);
}

using Args = std::vector<FunctionArg>;
using Builder = NodeP (*)(Args &, int, const TableImpl &, CompileError &, const std::string &);

// Fills the compile error and returns a null node, so a builder can report and leave in one return
// statement. The builders below use null to mean that err has been filled.
NodeP fail(CompileError &err, CompileError::Code code, int pos, std::string message)
{
    err.code = code;
    err.position = pos;
    err.message = std::move(message);
    return nullptr;
}

// The bounds are inclusive. With min 2 and max 3, a call of SUBSTR with one argument reads "SUBSTR
// takes 2 to 3 arguments, not 1". The error points at the call, as there may be no argument to
// point at.
bool checkCount(Args &a, std::size_t min, std::size_t max, int pos, CompileError &err, const std::string &name)
{
    if (a.size() < min || a.size() > max) {
        std::string expected = min == max ? std::to_string(min) : std::to_string(min) + " to " + std::to_string(max);
        fail(err, CompileError::ArgumentCount, pos,
             name + " takes " + expected + " argument" + (max == 1 ? "" : "s") + ", not " + std::to_string(a.size()));
        return false;
    }
    return true;
}

// The index i must be below a.size(), so the count has to be checked first. It counts from 0 here
// and from 1 in the message, and the error points at the argument itself.
bool checkType(Args &a, std::size_t i, ExprType t, CompileError &err, const std::string &name)
{
    if (a[i].node->type != t) {
        fail(err, CompileError::ArgumentType, a[i].position,
             "Argument " + std::to_string(i + 1) + " of " + name + " must be " + typeName(t) + ", not "
                 + typeName(a[i].node->type));
        return false;
    }
    return true;
}

// Checks count and types together. The list names the type of each possible argument and its
// length is the maximum; arguments after the first `required` ones are optional, so optional ones
// can only stand at the end.
bool signature(Args &a, std::initializer_list<ExprType> types, std::size_t required, int pos, CompileError &err,
               const std::string &name)
{
    if (!checkCount(a, required, types.size(), pos, err, name))
        return false;
    std::size_t i = 0;
    for (ExprType t : types) {
        // Optional arguments that were left out have no node to check.
        if (i >= a.size())
            break;
        if (!checkType(a, i, t, err, name))
            return false;
        ++i;
    }
    return true;
}

// ---- string functions ------------------------------------------------------------

template <typename F>
NodeP stringOfString(Args &a, int pos, CompileError &err, const std::string &name, F f)
{
    if (!signature(a, {ExprType::String}, 1, pos, err, name))
        return nullptr;
    // The lambda holds a shared pointer to the operand, which keeps that node alive as long as the
    // new one. The same pattern is used by the builders below, and a false result from the
    // operand, meaning NULL, is passed on as NULL.
    return makeString([s = a[0].node, f](const EvalContext &c, std::string &out) {
        std::string x;
        if (!s->str(c, x))
            return false;
        out = f(x);
        return true;
    });
}

// The numeric counterpart of stringOfString: checks for a single string argument and applies f to
// its value on evaluation.
template <typename F>
NodeP numberOfString(Args &a, int pos, CompileError &err, const std::string &name, F f)
{
    if (!signature(a, {ExprType::String}, 1, pos, err, name))
        return nullptr;
    return makeNumeric([s = a[0].node, f](const EvalContext &c, double &out) {
        std::string x;
        if (!s->str(c, x))
            return false;
        out = f(x);
        // An infinite or NaN result becomes NULL and does not travel further into comparisons or
        // keys.
        return std::isfinite(out);
    });
}

NodeP fnAlltrim(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    return stringOfString(a, pos, err, name, [](const std::string &x) { return std::string(trimBlanks(x)); });
}

NodeP fnLtrim(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    return stringOfString(a, pos, err, name, [](const std::string &x) { return std::string(trimLeft(x)); });
}

NodeP fnRtrim(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    return stringOfString(a, pos, err, name, [](const std::string &x) { return std::string(trimRight(x)); });
}

NodeP fnUpper(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    return stringOfString(a, pos, err, name, [](const std::string &x) { return mapText(x, true); });
}

NodeP fnLower(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    return stringOfString(a, pos, err, name, [](const std::string &x) { return mapText(x, false); });
}

// Serves AT and RAT, which differ in searching from the front or from the back. The text to look
// for is the first argument, the text to search is the second, and the result is a position
// counted from 1, or 0 when nothing is found.
NodeP fnAt(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    if (!signature(a, {ExprType::String, ExprType::String}, 2, pos, err, name))
        return nullptr;
    // The name is compared once while compiling, so evaluation carries just a flag.
    const bool last = name == "RAT";
    return makeNumeric([x = a[0].node, y = a[1].node, last](const EvalContext &c, double &out) {
        std::string needle, hay;
        if (!x->str(c, needle) || !y->str(c, hay))
            return false;
        std::size_t p = std::string::npos;
        // find and rfind would both report a match for an empty text, so it is kept out and gives
        // 0.
        if (!needle.empty())
            p = last ? hay.rfind(needle) : hay.find(needle);
        // The search works on bytes but the answer is in characters, so the characters before the
        // match are counted. In "Éll" the first "l" is at byte 2, one character precedes it, and
        // the result is 2.
        out = p == std::string::npos ? 0.0 : static_cast<double>(charCount(std::string_view(hay).substr(0, p)) + 1);
        return true;
    });
}

NodeP fnChr(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    if (!signature(a, {ExprType::Numeric}, 1, pos, err, name))
        return nullptr;
    return makeString([n = a[0].node](const EvalContext &c, std::string &out) {
        double x;
        // Codes from 0 up to but not including 256 are accepted, which makes the cast to one byte
        // fit; 65.9 gives character 65. Anything below or above is NULL and not an error.
        if (!n->num(c, x) || x < 0 || x >= 256)
            return false;
        // The code is read in the code page of the table being evaluated, so the same number may
        // give different characters in different tables. The character is appended, which relies
        // on out arriving empty.
        appendCodePoint(out, codepage::toUnicode(static_cast<unsigned char>(x), c.table.codePage));
        return true;
    });
}

NodeP fnLeftRight(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    if (!signature(a, {ExprType::String, ExprType::Numeric}, 2, pos, err, name))
        return nullptr;
    const bool right = name == "RIGHT";
    return makeString([s = a[0].node, n = a[1].node, right](const EvalContext &c, std::string &out) {
        std::string x;
        double k;
        if (!s->str(c, x) || !n->num(c, k))
            return false;
        const std::size_t len = charCount(x);
        // Clamping to len is what keeps len - count from wrapping around for RIGHT. A count of
        // zero or less gives an empty text, and one that is too large gives the whole text.
        const std::size_t count = clampCount(k, len);
        out = std::string(right ? chars(x, len - count, count) : chars(x, 0, count));
        return true;
    });
}

NodeP fnSubstr(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    if (!signature(a, {ExprType::String, ExprType::Numeric, ExprType::Numeric}, 2, pos, err, name))
        return nullptr;
    // A null lenNode stands for a missing third argument, which means up to the end of the text.
    NodeP lenNode = a.size() > 2 ? a[2].node : nullptr;
    return makeString([s = a[0].node, st = a[1].node, lenNode](const EvalContext &c, std::string &out) {
        std::string x;
        double start;
        if (!s->str(c, x) || !st->num(c, start))
            return false;
        const std::size_t len = charCount(x);
        // Positions count from 1, and a start of 1 or less means the first character. A start
        // beyond the end is clamped to len, which leaves a count of 0 and an empty result.
        const std::size_t first = start <= 1 ? 0 : clampCount(start - 1, len);
        std::size_t count = len - first;
        if (lenNode) {
            double k;
            if (!lenNode->num(c, k))
                return false;
            // The length is clamped to what remains after the start. SUBSTR("ABCDE", 4, 10) has
            // first 3 and 2 characters remaining, so it gives "DE". A length that evaluates to
            // NULL makes the whole result NULL, unlike one that was left out.
            count = clampCount(k, count);
        }
        out = std::string(chars(x, first, count));
        return true;
    });
}

NodeP fnLen(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    return numberOfString(a, pos, err, name, [](const std::string &x) { return static_cast<double>(charCount(x)); });
}

NodeP fnSpace(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    if (!signature(a, {ExprType::Numeric}, 1, pos, err, name))
        return nullptr;
    return makeString([n = a[0].node](const EvalContext &c, std::string &out) {
        double k;
        if (!n->num(c, k))
            return false;
        // The clamp stops a huge argument from allocating memory without bound; a negative or zero
        // count gives an empty text.
        out.assign(clampCount(k, kMaxStringLength), ' ');
        return true;
    });
}

// Serves PADL, PADR and PADC. Widths are counted in characters, not bytes, and the result has
// exactly the clamped width in characters.
NodeP fnPad(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    if (!signature(a, {ExprType::String, ExprType::Numeric, ExprType::String}, 2, pos, err, name))
        return nullptr;
    NodeP fillNode = a.size() > 2 ? a[2].node : nullptr;
    // The fourth letter of the name selects the side, so a name that is mapped to this builder
    // must have at least four letters with L, R or another letter for centring in that place.
    const char side = name[3]; // PADL, PADR, PADC
    return makeString([s = a[0].node, n = a[1].node, fillNode, side](const EvalContext &c, std::string &out) {
        std::string x;
        double k;
        if (!s->str(c, x) || !n->num(c, k))
            return false;
        std::string fill = " ";
        std::string f;
        // A fill that is NULL or empty falls back to the blank and does not make the result NULL.
        // Of a longer fill just the first character counts, since the loops below add one
        // character per missing place.
        if (fillNode && fillNode->str(c, f) && !f.empty())
            fill = std::string(chars(f, 0, 1));
        const std::size_t width = clampCount(k, kMaxStringLength);
        const std::size_t len = charCount(x);
        // A text that is too long loses its end whichever side is padded, so PADL also keeps the
        // leading characters.
        if (len >= width) {
            out = std::string(chars(x, 0, width));
            return true;
        }
        const std::size_t missing = width - len;
        // When centring, an odd number of missing places leaves the extra one on the right:
        // PADC("ab", 5, "*") misses 3, puts 1 on the left and 2 on the right, and gives "*ab**".
        const std::size_t left = side == 'L' ? missing : side == 'R' ? 0 : missing / 2;
        for (std::size_t i = 0; i < left; ++i)
            out += fill;
        out += x;
        for (std::size_t i = left; i < missing; ++i)
            out += fill;
        return true;
    });
}

NodeP fnVal(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    return numberOfString(a, pos, err, name, [](const std::string &x) { return parseLeadingNumber(x); });
}

// STR and STRZERO: right-aligned in `len` (10), `dec` decimals (0), rounded
// half away from zero; a number that does not fit gives asterisks.
NodeP fnStr(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    if (!signature(a, {ExprType::Numeric, ExprType::Numeric, ExprType::Numeric}, 1, pos, err, name))
        return nullptr;
    NodeP lenNode = a.size() > 1 ? a[1].node : nullptr;
    NodeP decNode = a.size() > 2 ? a[2].node : nullptr;
    const bool zeros = name == "STRZERO";
    return makeString([n = a[0].node, lenNode, decNode, zeros](const EvalContext &c, std::string &out) {
        double x, l = 10, d = 0;
        if (!n->num(c, x))
            return false;
        if (lenNode && !lenNode->num(c, l))
            return false;
        if (decNode && !decNode->num(c, d))
            return false;
        // The length ends up between 1 and 255 and the decimals between 0 and 18, whatever the
        // arguments are. At least one place is kept so that a number that does not fit still shows
        // an asterisk.
        const std::size_t len = std::max<std::size_t>(1, clampCount(l, 255));
        const int dec = static_cast<int>(clampCount(d, 18));
        std::string text = formatFixed(x, dec);
        // The sign and the decimal point count towards the length. STR(12345, 3) needs 5 places
        // and gives "***", not a shortened number that could be taken for a real one.
        if (text.size() > len) {
            out.assign(len, '*');
            return true;
        }
        const std::size_t pad = len - text.size();
        if (zeros) {
            // The minus sign has to come before the zeros. STRZERO(-5, 4) starts from "-5" with 2
            // places to fill and gives "-005".
            const bool negative = !text.empty() && text[0] == '-';
            out = negative ? "-" : "";
            out.append(pad, '0');
            out += negative ? text.substr(1) : text;
        } else {
            out.assign(pad, ' ');
            out += text;
        }
        return true;
    });
}

// ---- dates ------------------------------------------------------------------------

int today(const EvalContext &c)
{
    // The clock is read on each evaluation and not while compiling, so an expression that stays in
    // use follows the change of day. The clock comes from the table, not directly from the system.
    const LocalDateTime now = c.table.clock();
    return dayNumber(now.year, now.month, now.day);
}

NodeP fnDate(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    if (!checkCount(a, 0, 0, pos, err, name))
        return nullptr;
    return makeDate([](const EvalContext &c, double &out) {
        out = today(c);
        return true;
    });
}

NodeP fnTime(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    if (!checkCount(a, 0, 0, pos, err, name))
        return nullptr;
    return makeString([](const EvalContext &c, std::string &out) {
        const LocalDateTime now = c.table.clock();
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", now.hour, now.minute, now.second);
        out = buf;
        return true;
    });
}

NodeP fnDatePart(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    if (!signature(a, {ExprType::Date}, 1, pos, err, name))
        return nullptr;
    // The first letters of the three names differ, so one character is enough to tell them apart;
    // anything but D and M is taken as the year.
    const char which = name[0]; // DAY, MONTH, YEAR
    return makeNumeric([d = a[0].node, which](const EvalContext &c, double &out) {
        double day;
        if (!d->date(c, day))
            return false;
        // A date is a double, and floor brings it down to a whole day. A plain cast would round
        // negative values towards zero, so -0.5 would become day 0 and not day -1; DESCEND does
        // produce negative dates.
        const CivilDate cd = civilDate(static_cast<int>(std::floor(day)));
        out = which == 'D' ? cd.day : which == 'M' ? cd.month : cd.year;
        return true;
    });
}

NodeP fnDtoc(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    if (!signature(a, {ExprType::Date}, 1, pos, err, name))
        return nullptr;
    const bool sortable = name == "DTOS";
    return makeString([d = a[0].node, sortable](const EvalContext &c, std::string &out) {
        double day;
        if (!d->date(c, day))
            return false;
        const int dn = static_cast<int>(std::floor(day));
        // DTOC follows the date format set on the table, so its text can change with that setting.
        // DTOS uses the compact form, which does not depend on it.
        if (!sortable) {
            out = c.table.dateFormat.format(dn);
        } else {
            out = compactDate(dn);
        }
        return true;
    });
}

NodeP fnCtod(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    if (!signature(a, {ExprType::String}, 1, pos, err, name))
        return nullptr;
    const bool sortable = name == "STOD";
    return makeDate([s = a[0].node, sortable](const EvalContext &c, double &out) {
        std::string x;
        if (!s->str(c, x))
            return false;
        if (!sortable) {
            // The format is looked up on evaluation, so the text must match the one the table has
            // at that moment. A text that cannot be read as a date gives NULL, not an error.
            const auto d = c.table.dateFormat.parse(x);
            if (!d)
                return false;
            out = *d;
            return true;
        }
        // Blanks around the text are removed first, so a value from a padded field can be read.
        const auto d = parseCompactDate(trimBlanks(x));
        if (!d)
            return false;
        out = *d;
        return true;
    });
}

// ---- logic and tests ------------------------------------------------------------

NodeP fnIif(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    if (!checkCount(a, 3, 3, pos, err, name) || !checkType(a, 0, ExprType::Logical, err, name))
        return nullptr;
    NodeP cond = a[0].node, x = a[1].node, y = a[2].node;
    // The node gets its type while compiling, before the condition is known, so both branches must
    // agree. The error points at the second branch.
    if (x->type != y->type)
        return fail(err, CompileError::TypeMismatch, a[2].position,
                    "The branches of " + name + " must have one type, not " + typeName(x->type) + " and "
                        + typeName(y->type));
    // A NULL condition selects the second branch, just as False does. Only the selected branch is
    // evaluated, so the other one cannot influence the result or cost time.
    const auto pick = [cond, x, y](const EvalContext &c) { return cond->log(c) == Tri::True ? x : y; };
    switch (x->type) {
    case ExprType::Numeric:
        return makeNumeric([pick](const EvalContext &c, double &out) { return pick(c)->num(c, out); });
    case ExprType::Date:
        return makeDate([pick](const EvalContext &c, double &out) { return pick(c)->date(c, out); });
    case ExprType::String:
        return makeString([pick](const EvalContext &c, std::string &out) { return pick(c)->str(c, out); });
    case ExprType::Logical:
        return makeLogical([pick](const EvalContext &c) { return pick(c)->log(c); });
    default:
        return fail(err, CompileError::ArgumentType, a[1].position, name + " cannot choose between binary values");
    }
}

// Takes a value of any type and answers True or False, never NULL. NULL counts as empty in each of
// the types, and so do zero, blank text, False and a binary value without bytes.
NodeP fnEmpty(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    if (!checkCount(a, 1, 1, pos, err, name))
        return nullptr;
    return makeLogical([x = a[0].node](const EvalContext &c) {
        double d;
        std::string s;
        bool empty = false;
        switch (x->type) {
        case ExprType::Numeric:
            empty = !x->num(c, d) || d == 0;
            break;
        case ExprType::Date:
            // A date has no empty value besides NULL, so day number 0 is not tested as zero is for
            // numbers.
            empty = !x->date(c, d);
            break;
        case ExprType::String:
            empty = !x->str(c, s) || trimBlanks(s).empty();
            break;
        case ExprType::Logical:
            empty = x->log(c) != Tri::True;
            break;
        case ExprType::Other:
            empty = !x->raw(c, s) || s.empty();
            break;
        }
        return empty ? Tri::True : Tri::False;
    });
}

NodeP fnIsnull(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    if (!checkCount(a, 1, 1, pos, err, name))
        return nullptr;
    return makeLogical([x = a[0].node](const EvalContext &c) { return x->isNull(c) ? Tri::True : Tri::False; });
}

// The program's missing-value test: NULL, the system-missing double
// (-1.66e308, tested as <= -1.6e308), the integer missing code -214748364,
// or an empty text.
NodeP fnMissing(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    if (!checkCount(a, 1, 1, pos, err, name))
        return nullptr;
    NodeP x = a[0].node;
    // The integer code is an ordinary number outside integer fields, so the limit depends on the
    // operand: -214748364 is missing in an integer field but a valid value for other numeric
    // nodes. It is chosen once, while compiling.
    const double limit = x->isIntegerField ? -214748364.0 : -1.6e308;
    return makeLogical([x, limit](const EvalContext &c) {
        double d;
        std::string s;
        bool missing = false;
        switch (x->type) {
        case ExprType::Numeric:
            // The comparison is "at most" rather than "equal", so values below the code count as
            // missing too.
            missing = !x->num(c, d) || d <= limit;
            break;
        case ExprType::String:
            missing = !x->str(c, s) || trimBlanks(s).empty();
            break;
        case ExprType::Other:
            missing = !x->raw(c, s) || s.empty();
            break;
        default:
            // Dates and logical values have no code of their own for missing, so just NULL counts.
            // Unlike in EMPTY, False is a real answer here.
            missing = x->isNull(c);
            break;
        }
        return missing ? Tri::True : Tri::False;
    });
}

NodeP fnDeleted(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    if (!checkCount(a, 0, 0, pos, err, name))
        return nullptr;
    // Deleted records are always hidden, so no visible record is deleted.
    return makeLogical([](const EvalContext &) { return Tri::False; });
}

NodeP fnRecno(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    if (!checkCount(a, 0, 0, pos, err, name))
        return nullptr;
    return makeNumeric([](const EvalContext &c, double &out) {
        out = c.recno;
        return true;
    });
}

NodeP fnOrder(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    if (!checkCount(a, 0, 0, pos, err, name))
        return nullptr;
    return makeString([](const EvalContext &c, std::string &out) {
        // The text reports whether the table has an order at the time of evaluation; without one
        // the result is an empty text, not NULL.
        out = c.table.order ? "MAIN" : "";
        return true;
    });
}

// DESCEND turns a key component around: numbers and dates are negated,
// logical values inverted, and texts mapped character by character onto
// falling code points with a terminator that sorts after every mapped
// character, so that a text sorts before its own extensions no more.
NodeP fnDescend(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    if (!checkCount(a, 1, 1, pos, err, name))
        return nullptr;
    NodeP x = a[0].node;
    switch (x->type) {
    case ExprType::Numeric:
        return makeNumeric([x](const EvalContext &c, double &out) {
            if (!x->num(c, out))
                return false;
            // Of two numbers the larger one becomes the smaller: 3 and 7 turn into -3 and -7, and
            // -7 sorts first. NULL stays NULL here and in the other types.
            out = -out;
            return true;
        });
    case ExprType::Date:
        return makeDate([x](const EvalContext &c, double &out) {
            if (!x->date(c, out))
                return false;
            out = -out;
            return true;
        });
    case ExprType::Logical:
        return makeLogical([x](const EvalContext &c) {
            const Tri t = x->log(c);
            return t == Tri::Null ? t : (t == Tri::True ? Tri::False : Tri::True);
        });
    case ExprType::String:
        return makeString([x](const EvalContext &c, std::string &out) {
            std::string s;
            if (!x->str(c, s))
                return false;
            // 'A' (0x41) becomes 0x10FFBD and 'B' (0x42) becomes 0x10FFBC, so "B" now sorts before
            // "A".
            for (std::size_t p = 0; p < s.size();)
                appendCodePoint(out, 0x10FFFE - nextCodePoint(s, p));
            // The terminator lies above even the image of code point 0, which is 0x10FFFE. "AB"
            // and "A" share their first mapped character; then "AB" goes on with 0x10FFBC and "A"
            // with 0x10FFFF, so the longer text comes first.
            appendCodePoint(out, 0x10FFFF);
            return true;
        });
    default:
        return fail(err, CompileError::ArgumentType, a[0].position, "DESCEND cannot take a binary value");
    }
}

// ---- TRANSFORM --------------------------------------------------------------------

struct Picture
{
    bool upper = false;
    std::string templ;
};

// Splits a picture into the "@!" flag and the template: "@! XXX" sets upper and leaves "XXX". A
// false result means that the picture is not supported, and p is then not to be used. An empty
// picture is accepted and leaves the template empty.
bool parsePicture(std::string_view text, Picture &p)
{
    if (!text.empty() && text[0] == '@') {
        if (text.substr(0, 2) != "@!")
            return false;
        p.upper = true;
        text.remove_prefix(2);
        // One blank may separate the flag from the template. A second one would fail the character
        // check below.
        if (!text.empty() && text[0] == ' ')
            text.remove_prefix(1);
    }
    for (char ch : text)
        if (std::string_view("9#X!.,").find(ch) == std::string_view::npos)
            return false;
    p.templ = std::string(text);
    return true;
}

bool isDigitSlot(char ch)
{
    return ch == '9' || ch == '#';
}

// Lays a number into a template with digit slots. With "9,999.99", 1234.5 is first rounded to
// "1234.50", then its whole part is filled in from the right and its decimals from the left, which
// gives "1,234.50". A number that does not fit gives asterisks over the full width.
std::string pictureNumber(double x, const std::string &templ)
{
    const std::size_t point = templ.find('.');
    const std::string intT = templ.substr(0, point);
    const std::string fracT = point == std::string::npos ? std::string() : templ.substr(point + 1);
    int decimals = 0;
    for (char ch : fracT)
        decimals += isDigitSlot(ch);
    // The sign is taken off here and placed separately, since it has to occupy a free digit slot.
    const std::string s = formatFixed(std::fabs(x), decimals);
    const std::size_t sp = s.find('.');
    std::string intDigits = s.substr(0, sp);
    const std::string fracDigits = sp == std::string::npos ? std::string() : s.substr(sp + 1);
    // A negative number that rounds to zero loses its sign: -0.004 with two decimals becomes
    // "0.00" and not "-0.00".
    const bool negative = x < 0 && s.find_first_not_of("0.") != std::string::npos;
    bool hasIntSlot = false;
    for (char ch : intT)
        hasIntSlot = hasIntSlot || isDigitSlot(ch);
    // A template such as ".99" has no place for the leading zero, so 0.5 must drop it to come out
    // as ".50" and not as asterisks.
    if (intDigits == "0" && !fracT.empty())
        intDigits = hasIntSlot ? "0" : "";
    std::string out(intT.size(), ' ');
    // k is the next digit to place, from the right, and -1 when none are left. It must be signed,
    // because the whole part can be empty from the start.
    long k = static_cast<long>(intDigits.size()) - 1;
    bool signPlaced = !negative;
    for (long i = static_cast<long>(intT.size()) - 1; i >= 0; --i) {
        const char ch = intT[static_cast<std::size_t>(i)];
        if (isDigitSlot(ch)) {
            if (k >= 0)
                out[static_cast<std::size_t>(i)] = intDigits[static_cast<std::size_t>(k--)];
            else if (!signPlaced) {
                // The sign takes the first free slot to the left of the digits: -12.3 in "999.9"
                // gives "-12.3".
                out[static_cast<std::size_t>(i)] = '-';
                signPlaced = true;
            }
        } else if (ch == ',' && k >= 0) {
            // A comma appears only while there are digits left to place before it, so 5 in "9,999"
            // gives four blanks and "5" without a stray comma.
            out[static_cast<std::size_t>(i)] = ',';
        }
    }
    // Either digits are left over or the sign found no slot. -123.4 in "999.9" fills all three
    // slots with digits and so gives "*****".
    if (k >= 0 || !signPlaced)
        return std::string(templ.size(), '*');
    if (point != std::string::npos) {
        out += '.';
        std::size_t j = 0;
        // decimals was counted from these same slots, so j takes one digit for each of them.
        for (char ch : fracT)
            out += isDigitSlot(ch) ? fracDigits[j++] : (ch == ',' ? ',' : ' ');
    }
    return out;
}

// Lays a text into a template. Points and commas are inserted without using up a character; the
// other signs take one character each, and "!" also turns it to upper case. "ab12" in "!X,99"
// gives "Ab,12".
std::string pictureText(const std::string &s, const std::string &templ)
{
    std::string out;
    std::size_t pos = 0;
    for (char ch : templ) {
        if (ch == '.' || ch == ',') {
            out += ch;
            continue;
        }
        // A text that is too short is filled up with blanks, and what goes beyond the template is
        // dropped, so the result has as many characters as the template.
        if (pos < s.size()) {
            const char32_t c = nextCodePoint(s, pos);
            appendCodePoint(out, ch == '!' ? mapCase(c, true) : c);
        } else {
            out += ' ';
        }
    }
    return out;
}

NodeP fnTransform(Args &a, int pos, const TableImpl &, CompileError &err, const std::string &name)
{
    if (!checkCount(a, 2, 2, pos, err, name) || !checkType(a, 1, ExprType::String, err, name))
        return nullptr;
    Picture picture;
    // The picture has to be a string literal so that it can be parsed once, while compiling, and a
    // bad one is reported before any record is read.
    if (!a[1].node->constantText || !parsePicture(*a[1].node->constantText, picture))
        return fail(err, CompileError::InvalidPicture, a[1].position,
                    "TRANSFORM takes a quoted picture made of \"@!\" and 9 # X ! . ,");
    NodeP x = a[0].node;
    if (x->type == ExprType::Other)
        return fail(err, CompileError::ArgumentType, a[0].position, "TRANSFORM cannot take a binary value");
    // One digit slot is enough to make the template numeric. Without any, a number is turned into
    // its shortest text and treated like a string.
    bool numericTemplate = false;
    for (char ch : picture.templ)
        numericTemplate = numericTemplate || isDigitSlot(ch);
    return makeString([x, picture, numericTemplate](const EvalContext &c, std::string &out) {
        double d;
        std::string s;
        switch (x->type) {
        case ExprType::Numeric:
            if (!x->num(c, d))
                return false;
            if (numericTemplate) {
                out = pictureNumber(d, picture.templ);
                return true; // a numeric picture needs no case change
            }
            s = formatShortest(d);
            break;
        case ExprType::Date:
            if (!x->date(c, d))
                return false;
            s = c.table.dateFormat.format(static_cast<int>(std::floor(d)));
            break;
        case ExprType::Logical: {
            const Tri t = x->log(c);
            if (t == Tri::Null)
                return false;
            s = t == Tri::True ? "T" : "F";
            break;
        }
        default:
            if (!x->str(c, s))
                return false;
            break;
        }
        // An empty template, as left by "@!" alone, passes the text through at its full length;
        // pictureText would give an empty result for it. The case change comes last and so covers
        // both ways.
        out = picture.templ.empty() ? s : pictureText(s, picture.templ);
        if (picture.upper)
            out = mapText(out, true);
        return true;
    });
}

// Maps upper-case names to builders and is filled on the first call. Several names share a builder
// that tells them apart by the name it is given, so a new alias must also suit those tests: fnPad
// looks at the fourth letter, fnDatePart at the first, and others compare the whole name.
const std::unordered_map<std::string, Builder> &functions()
{
    static const std::unordered_map<std::string, Builder> table = {
        {"ALLTRIM", fnAlltrim}, {"AT", fnAt},         {"CHR", fnChr},         {"CTOD", fnCtod},
        {"DATE", fnDate},       {"DAY", fnDatePart},  {"DELETED", fnDeleted}, {"DESCEND", fnDescend},
        {"DTOC", fnDtoc},       {"DTOS", fnDtoc},     {"EMPTY", fnEmpty},     {"IF", fnIif},
        {"IIF", fnIif},         {"ISNULL", fnIsnull}, {"LEFT", fnLeftRight},  {"LEN", fnLen},
        {"LOWER", fnLower},     {"LOWERW", fnLower},  {"LTRIM", fnLtrim},     {"MISSING", fnMissing},
        {"MONTH", fnDatePart},  {"ORDER", fnOrder},   {"PADC", fnPad},        {"PADL", fnPad},
        {"PADR", fnPad},        {"RAT", fnAt},        {"RECNO", fnRecno},     {"RIGHT", fnLeftRight},
        {"RTRIM", fnRtrim},     {"SPACE", fnSpace},   {"STOD", fnCtod},       {"STR", fnStr},
        {"STRZERO", fnStr},     {"SUBSTR", fnSubstr}, {"TIME", fnTime},       {"TRANSFORM", fnTransform},
        {"TRIM", fnRtrim},      {"UPPER", fnUpper},   {"VAL", fnVal},         {"YEAR", fnDatePart},
    };
    return table;
}

} // namespace

std::string lowerText(std::string_view s)
{
    return mapText(s, false);
}

std::string upperText(std::string_view s)
{
    return mapText(s, true);
}

// Entry point for a function call found in an expression. The name must already be in upper case,
// because the lookup is exact. The result is the finished node, or null with `error` filled,
// either here for an unknown name or by the builder.
NodeP buildFunction(const std::string &upperName, std::vector<FunctionArg> &args, int position,
                    const TableImpl &table, CompileError &error)
{
    const auto &fns = functions();
    const auto it = fns.find(upperName);
    if (it == fns.end()) {
        error.code = CompileError::UnknownFunction;
        error.position = position;
        error.message = "Unknown function " + upperName;
        return nullptr;
    }
    return it->second(args, position, table, error, upperName);
}

} // namespace xbase::detail
