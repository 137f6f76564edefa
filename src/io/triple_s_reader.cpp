/*
 * Turns a Triple-S survey description and its fixed-width data file into a new data table.
 * ReadTripleSFile runs importTripleS, which decodes the description to UTF-8, scans it, checks it,
 * plans the table's fields and then feeds each data line through readLine into the table writer.
 * The order matters: checkVariables also corrects start positions and subfield widths that
 * planTable uses, and readLine numbers the writer's fields by their place in the plan. The scan is
 * a text search that takes found pieces out, not a full XML parse. Refusals, errors and a stop
 * travel back in ImportResult, and messages are shown after the import has ended.
 */
#include "io/triple_s_reader.h"

#include "core/file_helpers.h"
#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "data/side_file_text.h"
#include "data/value_labels_file.h"
#include "io/import_progress.h"
#include "io/variable_names.h"
#include "platform/codepage.h"
#include "platform/xbase/text_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>

namespace triple_s {

namespace {

// A NUL byte within this many bytes marks a file that is no text.
constexpr std::size_t kTextProbeBytes = 64 * 1024;
// Character variables above this size become memos.
constexpr long long kMaxTextSize = 150;
// Upper limit for the decimals of quantities; a double keeps about 15 significant decimal digits.
constexpr int kMaxDecimals = 15;
// The table's header holds about 2,040 field descriptors.
constexpr std::size_t kMaxFields = 2000;

// Everything from NUL up to the space counts, so TAB, CR and LF are trimmed along with spaces. A
// no-break space does not count.
bool isBlank(char32_t c)
{
    return c <= 0x20;
}

// Returns a view into s, so the text behind s has to outlive the result.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

using xbase::detail::equalsNoCase;

// An integer of 32 bits with optional blanks around it and a sign.
std::optional<long long> parseInt32(std::string_view s)
{
    // std::from_chars accepts a minus but no plus, so the plus is removed by hand. The whole rest
    // must be used up: " +7 " gives 7, while "12a", "1.0" and an empty text give nothing.
    s = trimmed(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    long long value = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()
        || value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return value;
}

// Counts the bytes that are no UTF-8 continuation byte (10xxxxxx): "é" is the two bytes C3 A9 and
// counts 1. Counting bytes would make a code look wider than it is.
long long characterCount(std::string_view utf8)
{
    long long n = 0;
    for (char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Invalid UTF-8 turns into U+FFFD here. decodeDescription and readUnits use that to mend broken
// text by going through a QString and back.
QString toQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// ---- The scanner ---------------------------------------------------------------------

struct Range
{
    // Byte offsets into the whole description, b included and e not. They stay comparable between
    // nested scopes, since each scope keeps the full text and only narrows its range.
    std::size_t b = 0, e = 0;
};

// A part of the description from which found pieces are taken out. The text
// itself is never changed: taken pieces are kept as ranges that searches
// step over. Each start text remembers where it was last found, so a loop
// over the fragments of one start text reads the text once.
class Scope
{
public:
    // The cuts have to be sorted and disjoint, because find and text locate them by binary search.
    // The scope holds only a view, so the description must outlive it and every scope made from
    // it.
    Scope(std::string_view text, Range range, std::vector<Range> cuts = {})
        : m_text(text), m_range(range), m_cuts(std::move(cuts))
    {
    }

    // The first fragment from start to end, taken out, as a scope of its
    // own that keeps the pieces taken out of it before.
    std::optional<Scope> fragment(std::string_view start, std::string_view end)
    {
        // Pieces are only ever taken out, so nothing new can turn up before the place last found
        // and the search may resume there. A miss stores the end of the range, and later calls for
        // the same start text give up at once.
        std::size_t &resume = resumeOf(start);
        const auto p = find(start, resume);
        resume = p ? *p : m_range.e;
        if (!p)
            return std::nullopt;
        const auto q = find(end, *p + start.size());
        if (!q)
            return std::nullopt;
        // The range includes the start and end texts. The child has to be made before the cut:
        // afterwards the pieces inside have merged into r, and the child would find its whole
        // range taken out.
        const Range r{*p, *q + end.size()};
        Scope inner = child(r);
        cut(r);
        return inner;
    }

    // The raw text of the first element <tag>...</tag>, taken out.
    std::optional<std::string> elementText(std::string_view tag)
    {
        // Matches the bare opening tag only; a tag with attributes is not found. The search begins
        // at the scope's start each time, so the elements may come in any order.
        const std::string open = "<" + std::string(tag) + ">";
        const std::string close = "</" + std::string(tag) + ">";
        const auto p = find(open, m_range.b);
        if (!p)
            return std::nullopt;
        const auto q = find(close, *p + open.size());
        if (!q)
            return std::nullopt;
        std::string content = text({*p + open.size(), *q});
        cut({*p, *q + close.size()});
        return content;
    }

    // The raw value of the first attribute ` name="..."`, taken out from its
    // name to its closing quote.
    std::optional<std::string> attribute(std::string_view name)
    {
        // The blank in front belongs to the key, so a search for "code" does not stop at a longer
        // name that merely ends in "code".
        const std::string key = " " + std::string(name) + "=\"";
        const auto p = find(key, m_range.b);
        if (!p)
            return std::nullopt;
        const auto q = find("\"", *p + key.size());
        if (!q)
            return std::nullopt;
        std::string value = text({*p + key.size(), *q});
        cut({*p + 1, *q + 1});
        return value;
    }

    // An integer attribute; def when it is missing or no 32-bit integer.
    long long intAttribute(std::string_view name, long long def)
    {
        const auto value = attribute(name);
        if (!value)
            return def;
        return parseInt32(*value).value_or(def);
    }

    // The first occurrence of needle at or after from that lies in the text
    // left, or nothing.
    std::optional<std::size_t> find(std::string_view needle, std::size_t from) const
    {
        // Cutting the view at the range's end keeps a hit from running into the text behind this
        // scope.
        const std::string_view within = m_text.substr(0, m_range.e);
        // The first test makes sure the unsigned subtraction in the second cannot wrap around.
        while (from < m_range.e && m_range.e - from >= needle.size()) {
            const std::size_t p = within.find(needle, from);
            if (p == std::string_view::npos)
                return std::nullopt;
            // The first taken piece that ends after p.
            const auto it = std::upper_bound(m_cuts.begin(), m_cuts.end(), p,
                                             [](std::size_t pos, const Range &c) { return pos < c.e; });
            // A hit that overlaps a taken piece does not count, so a needle is never matched
            // across a gap. For a hit at 10 of length 5 and a piece from 12 to 20, 12 is below 15
            // and the search goes on at 20.
            if (it != m_cuts.end() && it->b < p + needle.size()) {
                from = it->e;
                continue;
            }
            return p;
        }
        return std::nullopt;
    }

    // The text of a range without the pieces taken out of it.
    std::string text(Range r) const
    {
        // Copies the gaps between the taken pieces: the range 0 to 10 with a piece from 3 to 6
        // gives bytes 0 to 2 and 6 to 9.
        std::string out;
        std::size_t pos = r.b;
        auto it = std::upper_bound(m_cuts.begin(), m_cuts.end(), pos,
                                   [](std::size_t p, const Range &c) { return p < c.e; });
        for (; it != m_cuts.end() && it->b < r.e; ++it) {
            if (it->b > pos)
                out.append(m_text.substr(pos, it->b - pos));
            pos = std::max(pos, it->e);
        }
        if (pos < r.e)
            out.append(m_text.substr(pos, r.e - pos));
        return out;
    }

private:
    // A scope over a range of this one (which keeps the pieces taken out
    // inside it).
    Scope child(Range r) const
    {
        // Copies only the pieces that lie wholly inside r. They are neighbours in a sorted list,
        // so the copy is sorted as the constructor demands.
        auto it = std::lower_bound(m_cuts.begin(), m_cuts.end(), r.b,
                                   [](const Range &c, std::size_t pos) { return c.b < pos; });
        std::vector<Range> inner;
        for (; it != m_cuts.end() && it->e <= r.e; ++it)
            inner.push_back(*it);
        return Scope(m_text, r, std::move(inner));
    }

public:
    Range range() const { return m_range; }

private:
    // Takes a range out. A found range never cuts through a piece taken
    // before, so the pieces inside it merge into it.
    void cut(Range r)
    {
        // Keeps the list sorted and disjoint: the pieces inside r form one run, which is erased
        // and replaced by r. Pieces 5 to 8 and 10 to 12 with r from 3 to 20 leave the single piece
        // 3 to 20.
        auto first = std::lower_bound(m_cuts.begin(), m_cuts.end(), r.b,
                                      [](const Range &c, std::size_t pos) { return c.b < pos; });
        auto last = first;
        while (last != m_cuts.end() && last->e <= r.e)
            ++last;
        first = m_cuts.erase(first, last);
        m_cuts.insert(first, r);
    }

    // The key is stored as a view, so start must outlive the scope; the callers pass literals. The
    // reference returned holds only until a call with a new start text, which may move the
    // vector's contents.
    std::size_t &resumeOf(std::string_view start)
    {
        for (auto &[text, pos] : m_resume)
            if (text == start)
                return pos;
        m_resume.emplace_back(start, m_range.b);
        return m_resume.back().second;
    }

    std::string_view m_text;
    Range m_range;
    std::vector<Range> m_cuts;  // sorted, disjoint
    std::vector<std::pair<std::string_view, std::size_t>> m_resume;
};

// The start of a <text> child at or after from, or npos.
std::size_t findTextChild(std::string_view s, std::size_t from)
{
    // The character after the five of the tag's start must end the name, so a longer tag name that
    // begins with "text" is passed over.
    for (std::size_t p = s.find("<text", from); p != std::string_view::npos; p = s.find("<text", p + 1)) {
        const std::size_t after = p + 5;
        if (after < s.size()
            && (s[after] == '>' || s[after] == '/' || s[after] == ' ' || s[after] == '\t' || s[after] == '\r'
                || s[after] == '\n'))
            return p;
    }
    return std::string_view::npos;
}

// The text of a label or value label. Descriptions of later versions hold
// one <text> child per language or mode: then the text outside the
// children counts, or the first child's when there is none outside.
// Without children a value label ends at its first "</".
std::string labelText(std::string_view content, bool endAtClosingTag)
{
    // With an English child "Yes" followed by a French child "Oui" and nothing but blanks between
    // them, the outside text is empty and the result is "Yes".
    std::size_t child = findTextChild(content, 0);
    if (child == std::string_view::npos) {
        if (endAtClosingTag)
            content = content.substr(0, content.find("</"));
        return unescape(content);
    }
    std::string outside;
    std::optional<std::string_view> firstChild;
    std::size_t pos = 0;
    while (child != std::string_view::npos) {
        outside.append(content.substr(pos, child - pos));
        // A child tag that is never closed ends the scan: the text before it is kept, the rest is
        // dropped.
        const std::size_t gt = content.find('>', child);
        if (gt == std::string_view::npos) {
            pos = content.size();
            break;
        }
        std::string_view inner;
        // A self-closing child has no content but still counts as the first child, so a later
        // child cannot supply the label.
        if (content[gt - 1] == '/') {
            pos = gt + 1;
        } else {
            const std::size_t close = content.find("</text>", gt + 1);
            const std::size_t innerEnd = close == std::string_view::npos ? content.size() : close;
            inner = content.substr(gt + 1, innerEnd - gt - 1);
            pos = close == std::string_view::npos ? content.size() : close + 7;
        }
        if (!firstChild)
            firstChild = inner;
        child = findTextChild(content, pos);
    }
    if (pos < content.size())
        outside.append(content.substr(pos));
    // Trimming comes before unescape, so a blank written as a character reference such as &#32; at
    // either end survives.
    const std::string_view out = trimmed(outside);
    return unescape(out.empty() ? firstChild.value_or(std::string_view()) : out);
}

// Returns a view into bytes, empty when the declaration is absent or incomplete. Only the part
// before "?>" is searched, so the word "encoding" further down cannot match, and the closing quote
// must be of the same kind as the opening one.
std::string_view declaredEncoding(std::string_view bytes)
{
    if (bytes.substr(0, 5) != "<?xml")
        return {};
    const std::size_t end = bytes.find("?>");
    if (end == std::string_view::npos)
        return {};
    const std::string_view decl = bytes.substr(0, end);
    std::size_t p = decl.find("encoding");
    if (p == std::string_view::npos)
        return {};
    p += 8;
    while (p < decl.size() && isBlank(static_cast<unsigned char>(decl[p])))
        ++p;
    if (p >= decl.size() || decl[p] != '=')
        return {};
    ++p;
    while (p < decl.size() && isBlank(static_cast<unsigned char>(decl[p])))
        ++p;
    if (p >= decl.size() || (decl[p] != '"' && decl[p] != '\''))
        return {};
    const char quote = decl[p];
    const std::size_t close = decl.find(quote, p + 1);
    if (close == std::string_view::npos)
        return {};
    return decl.substr(p + 1, close - p - 1);
}

// Puts the units together by hand, so the result does not depend on the machine's own byte order:
// 00 41 in big-endian and 41 00 in little-endian both give U+0041. The division drops an odd last
// byte.
std::u16string utf16Units(std::string_view bytes, bool bigEndian)
{
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto hi = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 0 : 1)]);
        const auto lo = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 1 : 0)]);
        units[i] = static_cast<char16_t>(hi << 8 | lo);
    }
    return units;
}

std::string utf16ToUtf8(std::u16string_view units)
{
    // Half a surrogate pair becomes U+FFFD.
    return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toStdString();
}

// The text is judged as a whole: one invalid sequence makes all of it Windows-1252, so no text is
// decoded partly one way and partly the other.
std::string utf8OrWindows1252(std::string_view bytes)
{
    if (codepage::isValidUtf8(bytes))
        return std::string(bytes);
    return codepage::decode(bytes);
}

// The characters XML 1.0 allows, without surrogates and without control characters below the blank
// other than TAB, LF and CR. A reference to any other number becomes "?" in unescape.
bool isXmlChar(long long c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A character reference at s[i] ("&#..."): its length and code point (-1
// for a number that is no character); 0 when it is no reference.
std::size_t characterReference(std::string_view s, std::size_t i, long long &code)
{
    // i has to stand on "&#", which is skipped unread. "&#65;" gives code 65 and length 5,
    // "&#x41;" code 65 and length 6; only the small x starts a hexadecimal number.
    std::size_t p = i + 2;
    const bool hex = p < s.size() && s[p] == 'x';
    if (hex)
        ++p;
    const std::size_t digits = p;
    long long value = 0;
    while (p < s.size()) {
        const int d = hex ? hexDigit(s[p]) : (s[p] >= '0' && s[p] <= '9' ? s[p] - '0' : -1);
        if (d < 0)
            break;
        // The cap also prevents overflow on long runs of digits: even at the cap, times 16 plus 15
        // fits easily into 64 bits.
        value = std::min(value * (hex ? 16 : 10) + d, 0x7FFFFFFFLL);  // large enough to be no character
        ++p;
    }
    // Without a digit or the closing semicolon it is no reference, and unescape then copies the
    // "&" as ordinary text.
    if (p == digits || p >= s.size() || s[p] != ';')
        return 0;
    code = isXmlChar(value) ? value : -1;
    return p + 1 - i;
}

} // namespace

// ---- Decoding ----------------------------------------------------------------------

std::string unescape(std::string_view s)
{
    // The text is decoded in one pass and output is never read again: "&amp;lt;" becomes "&lt;"
    // and stops there. Replacing one entity after another over the whole text could decode it
    // twice.
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&apos;", '\''}, {"&quot;", '"'}, {"&gt;", '>'}, {"&lt;", '<'}, {"&amp;", '&'}};
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t next = s.find_first_of("&<", i);
        if (next == std::string_view::npos) {
            out.append(s.substr(i));
            break;
        }
        out.append(s.substr(i, next - i));
        i = next;
        if (s[i] == '<') {
            // Only this exact spelling becomes a line break; any other "<" is kept as text.
            if (s.substr(i, 5) == "<br/>") {
                out += "\r\n";
                i += 5;
            } else {
                out += '<';
                ++i;
            }
            continue;
        }
        bool done = false;
        for (const auto &[entity, ch] : kEntities)
            if (s.substr(i, entity.size()) == entity) {
                out += ch;
                i += entity.size();
                done = true;
                break;
            }
        if (done)
            continue;
        if (s.substr(i, 2) == "&#") {
            long long code = 0;
            if (const std::size_t n = characterReference(s, i, code)) {
                if (code < 0)
                    out += '?';
                else
                    codepage::appendUtf8(out, static_cast<char32_t>(code));
                i += n;
                continue;
            }
        }
        // An "&" that begins nothing known is kept, so "R&D" comes through unchanged.
        out += '&';
        ++i;
    }
    return out;
}

// Byte-order marks are tested first and outrank a declared encoding. UTF-16 has to be recognised
// before the NUL probe, because its ASCII characters each contain a NUL byte. On false, text is
// left as it was.
bool decodeDescription(std::string_view bytes, std::string &text)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        const std::string_view rest = bytes.substr(3);
        // The mark settles the encoding, so invalid bytes become U+FFFD here and do not turn the
        // whole text into Windows-1252.
        text = codepage::isValidUtf8(rest) ? std::string(rest) : toQString(rest).toStdString();
        return true;
    }
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
        text = utf16ToUtf8(utf16Units(bytes.substr(2), bytes[0] == '\xFE'));
        return true;
    }
    if (std::memchr(bytes.data(), 0, std::min(bytes.size(), kTextProbeBytes)))
        return false;
    const std::string_view encoding = trimmed(declaredEncoding(bytes));
    if (equalsNoCase(encoding, "ISO-8859-1") || equalsNoCase(encoding, "latin1")) {
        // In ISO-8859-1 each byte is the code point of the same number: E9 becomes U+00E9. Bytes
        // 80 to 9F thus become control characters, unlike in Windows-1252.
        text.clear();
        for (char c : bytes)
            codepage::appendUtf8(text, static_cast<unsigned char>(c));
    } else if (equalsNoCase(encoding, "windows-1252") || equalsNoCase(encoding, "cp1252")) {
        text = codepage::decode(bytes);
    } else {
        // UTF-8 and US-ASCII as declared, and a description that declares
        // nothing: bytes that are no UTF-8 are taken as Windows-1252.
        text = utf8OrWindows1252(bytes);
    }
    return true;
}

// ---- Scanning ------------------------------------------------------------------------

Description scanDescription(std::string_view text)
{
    // Expects UTF-8, as decodeDescription delivers it. The result holds copies, so the text is
    // needed only during the call. Without an opening sss tag followed by a blank, valid stays
    // false and no variables are read.
    Description d;
    Scope top(text, {0, text.size()});
    if (!top.fragment("<sss ", ">"))
        return d;
    d.valid = true;
    if (auto r = top.fragment("<record ", ">")) {
        if (const auto href = r->attribute("href"))
            d.href = toQString(*href);
        if (const auto format = r->attribute("format"))
            d.csvData = equalsNoCase(trimmed(*format), "csv");
    }

    // Each variable is taken out of the top scope, so the loop moves forward and ends at the first
    // miss. Pieces inside a variable are searched for by name and may stand in any order.
    while (auto fragment = top.fragment("<variable", "</variable>")) {
        Scope &v = *fragment;
        VarInfo var;
        var.VarName = toQString(unescape(v.elementText("name").value_or(std::string()))).trimmed();
        const std::string type = v.attribute("type").value_or(std::string());
        // Only the first letter counts, as a capital: "single" becomes S, "quantity" becomes Q. A
        // missing type becomes a blank, which planTable lists as not imported.
        var.VarType = type.empty() ? ' ' : type[0];
        if (var.VarType >= 'a' && var.VarType <= 'z')
            var.VarType = static_cast<char>(var.VarType - 32);
        if (const auto label = v.elementText("label"))
            var.VarDesc = toQString(labelText(*label, false));
        if (auto p = v.fragment("<position", "/>")) {
            // A missing start gives 0, which checkVariables refuses. A missing finish takes the
            // start's value, so a start of 5 alone describes a field of one character.
            var.StartP = p->intAttribute("start", 0);
            var.EndP = p->intAttribute("finish", var.StartP);
        }

        if (var.VarType == 'S' || var.VarType == 'M' || var.VarType == 'Q') {
            while (auto f = v.fragment("<value code", "</value>")) {
                const Range value = f->range();
                const std::string code = f->attribute("code").value_or(std::string());
                std::string label;
                // Finds the end of the opening tag. The code attribute has already been taken out,
                // so a ">" inside its value is stepped over. An empty label makes *gt + 1 equal to
                // contentEnd and gives an empty text.
                if (const auto gt = f->find(">", value.b)) {
                    const std::size_t contentEnd = value.e - 8;  // before "</value>"
                    if (*gt + 1 <= contentEnd)
                        label = labelText(f->text({*gt + 1, contentEnd}), true);
                }
                QString labelQ = toQString(label);
                labelQ.replace(QLatin1String("\r\n"), QLatin1String(" "));
                const QString codeQ = toQString(code);
                // codes and ValueLabels grow together and share their index. An entry is the code,
                // a TAB and the label, and planTable takes the label as everything after the first
                // TAB.
                var.codes.push_back(codeQ);
                var.ValueLabels << codeQ + QLatin1Char('\t') + labelQ;
                // Ends as the length of the longest code: codes "1" and "10" give 2. For S,
                // checkVariables later uses it to narrow the field.
                var.VarSize = std::max(var.VarSize, characterCount(code));
            }
        }
        switch (var.VarType) {
        case 'C':
            // A missing or unreadable size gives 0, which checkVariables refuses for this type.
            var.VarSize = parseInt32(v.elementText("size").value_or(std::string())).value_or(0);
            break;
        case 'L':
            var.VarSize = 1;
            break;
        case 'M':
            // Without a spread, a multiple has one character for each code; with one, it has
            // subfields side by side that each hold a code. The letter X tells the two apart from
            // here on. A width of 0 means not given and is worked out in checkVariables.
            if (auto s = v.fragment("<spread", "/>")) {
                var.VarType = 'X';
                var.Subfields = s->intAttribute("subfields", 0);
                var.SWidth = s->intAttribute("width", 0);
            }
            break;
        case 'Q':
            if (auto r = v.fragment("<range", "/>")) {
                const std::string from = r->attribute("from").value_or(std::string());
                const std::string to = r->attribute("to").value_or(std::string());
                var.MinVal = toQString(from);
                var.MaxVal = toQString(to);
                // The bounds can be longer than the codes: a range from "0" to "99.5" raises the
                // size to 4.
                var.VarSize = std::max({var.VarSize, characterCount(from), characterCount(to)});
            }
            break;
        default:
            break;
        }
        d.variables.push_back(std::move(var));
    }
    return d;
}

// ---- Checks ----------------------------------------------------------------------------

QStringList checkVariables(std::vector<VarInfo> &variables)
{
    // Gathers all complaints instead of stopping at the first; an empty list lets the import go
    // on. The variables are changed as well: S may get a later start and X its subfield width, so
    // this has to run before planTable.
    QStringList lines;
    int position = 0;
    for (VarInfo &v : variables) {
        ++position;
        const QString n = v.VarName.toUpper();
        // Both ends belong to the field: positions 5 to 7 are 3 characters wide.
        const long long w = v.EndP - v.StartP + 1;
        // A start before the line is as unusable as none.
        if (v.StartP < 1)
            lines << n + QStringLiteral(" has no valid starting position.");
        if (v.EndP < v.StartP)
            lines << n + QStringLiteral(" end position is lower than start position.");
        if (v.VarName.isEmpty())
            lines << QStringLiteral("Variable %1 without a name.").arg(position);
        if ((v.VarType == 'S' || v.VarType == 'M' || v.VarType == 'X') && v.codes.empty())
            lines << n + QStringLiteral(" has no value codes.");
        // For M this compares only the length of the longest code; its largest code is held
        // against the width further down.
        if (v.VarSize > w)
            lines << n + QStringLiteral(" size is too small to hold all values.");
        switch (v.VarType) {
        case 'M': {
            // Each code is the number of a character in the field, so codes up to 12 need a field
            // of at least 12 characters.
            long long largest = 0;
            for (const QString &code : v.codes) {
                const auto c = parseInt32(code.toStdString());
                if (!c) {
                    lines << n + QStringLiteral(" contains a non-numeric value");
                    continue;
                }
                // A code names the character it is read from: below 1 that
                // would lie before the field.
                if (*c < 1)
                    lines << n + QStringLiteral(" has a code out of range.");
                largest = std::max(largest, *c);
            }
            if (largest > w)
                lines << n + QStringLiteral(" size is too small to hold all values.");
            break;
        }
        case 'S':
            // A field wider than its longest code is read from its right end: positions 5 to 8
            // with codes of 2 characters become 7 to 8.
            if (v.VarSize >= 1 && w > v.VarSize)
                v.StartP = v.EndP - v.VarSize + 1;
            break;
        case 'X':
            if (v.Subfields < 1) {
                lines << n + QStringLiteral(" has no subfield values.");
            } else {
                // Three subfields in 6 characters get a width of 2. In 7 characters the division
                // also gives 2, but 2 x 3 is not 7, so the variable is refused.
                if (v.SWidth == 0)
                    v.SWidth = w / v.Subfields;
                if (v.SWidth * v.Subfields != w)
                    lines << n + QStringLiteral(" size is invalid.");
            }
            break;
        case 'C':
            if (v.VarSize < 1)
                lines << n + QStringLiteral(" has no variable size defined");
            break;
        default:
            break;
        }
    }
    return lines;
}

// ---- The new table --------------------------------------------------------------------

namespace {

// Counts the digits after the first point up to the first other character, trailing zeros
// included: "1.250" gives 3, and "7" gives 0.
int decimalsOf(const QString &number)
{
    const qsizetype dot = number.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    int digits = 0;
    for (qsizetype i = dot + 1; i < number.size() && number[i].isDigit(); ++i)
        ++digits;
    return digits;
}

QString labelLine(const QString &code, const QString &label)
{
    return ValueLabelFileLine(code + QLatin1Char('\t') + label);
}

// The names given so far in one import, "R3C_N0" among them.
class NameBook
{
public:
    NameBook() { m_given.append(NewVariableInfo(QStringLiteral("R3C_N0"), ftString, 12, 0)); }

    bool isFree(const QString &name) const { return IsValidNewVarName(name, m_given); }

    // name when it is free, else a unique name made from it.
    QString give(const QString &name, int position)
    {
        // The name returned is entered in both lists, so one call is needed for each field made.
        // isFree alone reserves nothing.
        const QString n = isFree(name) ? name : FixStataImportName(name, position, m_inUse);
        if (!m_inUse.contains(n))
            m_inUse << n;
        m_given.append(NewVariableInfo(n, ftInteger, 4, 0));
        return n;
    }

private:
    VariableInfoList m_given;
    QStringList m_inUse;
};

NewVariable integerField(const QString &name, const QString &description)
{
    NewVariable f;
    f.name = name;
    f.kind = NewFieldKind::Integer;
    f.description = description;
    f.alignment = 1;
    return f;
}

} // namespace

TablePlan planTable(const std::vector<VarInfo> &variables)
{
    TablePlan plan;
    NameBook names;
    int j = 0;
    // The only place where the two lists grow, so entry k of plan.fields always tells where the
    // value of plan.variables[k] is read. The exception for too many fields ends the import as an
    // error in importTripleS.
    auto add = [&plan](NewVariable f, FieldPlan::Kind kind, long long start, long long width) {
        if (plan.variables.size() >= kMaxFields)
            throw std::runtime_error("the description makes more than " + std::to_string(kMaxFields) + " fields");
        plan.variables.push_back(std::move(f));
        plan.fields.push_back({kind, start, width});
    };
    for (const VarInfo &v : variables) {
        // Counts skipped variables too, so the fallback name VAR7 belongs to the seventh variable
        // of the description.
        ++j;
        const char kind = v.VarType;
        if (std::string_view("SMXQCL").find(kind) == std::string_view::npos) {
            plan.notImported << v.VarName;
            continue;
        }
        const long long w = v.EndP - v.StartP + 1;
        const QString fallback = QStringLiteral("VAR") + QString::number(j);

        if (kind == 'M' || kind == 'X') {
            // Room for "_" and the longest code (or subfield number) in ten.
            long long suffix = v.VarSize;
            if (kind == 'X')
                suffix = std::max<long long>(suffix, QString::number(v.Subfields).size());
            // With codes of up to 2 characters 9 - 2 = 7 characters of the name are left:
            // AGEGROUPS becomes AGEGROU, and code 12 gives the ten characters AGEGROU_12.
            const QString fixed = FixTripleSName(v.VarName.left(static_cast<int>(std::max(0LL, 9 - suffix))));
            // Falls back to VAR and the number when the shortened name cannot be used. The base
            // itself is not reserved; only the names made from it are entered.
            const QString base = names.isFree(fixed) ? fixed : fallback;
            if (kind == 'M') {
                for (std::size_t k = 0; k < v.codes.size(); ++k) {
                    // checkVariables has refused codes that are no number, so the fallback of 1
                    // does not come into play after a passed check.
                    const long long c = parseInt32(v.codes[k].toStdString()).value_or(1);
                    const QString label = v.ValueLabels[static_cast<qsizetype>(k)].section(QLatin1Char('\t'), 1);
                    NewVariable f = integerField(names.give(base + QLatin1Char('_') + QString::number(c), j),
                                                 v.VarDesc + QStringLiteral(" - ") + label);
                    f.valueLabels = {QStringLiteral("0 = 'NO'"), QStringLiteral("1 = 'YES'")};
                    // Code c is character c of the field: with a start of 20, code 3 is read at
                    // position 22.
                    add(std::move(f), FieldPlan::Kind::Flag, v.StartP + c - 1, 1);
                }
            } else {
                // Taken before the first add, so it is the index that subfield 1 will have in
                // plan.variables. Only that subfield carries the value labels; the others link to
                // it.
                const int first = static_cast<int>(plan.variables.size());
                for (long long k = 1; k <= v.Subfields; ++k) {
                    // Subfield k takes the label of the k-th code.
                    const QString label = k <= static_cast<long long>(v.codes.size())
                                              ? v.ValueLabels[static_cast<qsizetype>(k - 1)].section(QLatin1Char('\t'), 1)
                                              : QString::number(k);
                    NewVariable f = integerField(names.give(base + QLatin1Char('_') + QString::number(k), j),
                                                 v.VarDesc + QLatin1Char(' ') + label);
                    if (k == 1)
                        for (std::size_t i = 0; i < v.codes.size(); ++i)
                            f.valueLabels << labelLine(v.codes[i],
                                                       v.ValueLabels[static_cast<qsizetype>(i)].section(QLatin1Char('\t'), 1));
                    else
                        f.linkTo = first;
                    // Subfields lie side by side: with a start of 10 and a width of 2, the third
                    // begins at 10 + 2 x 2 = 14.
                    add(std::move(f), FieldPlan::Kind::Subfield, v.StartP + (k - 1) * v.SWidth, v.SWidth);
                }
            }
            continue;
        }

        const QString fixed = FixTripleSName(v.VarName);
        NewVariable f;
        f.name = names.give(names.isFree(fixed) ? fixed : fallback, j);
        f.description = v.VarDesc;
        f.alignment = 1;
        switch (kind) {
        case 'C':
            // The declared size, not the position range, sets how much is read. checkVariables has
            // made sure that it does not exceed the range.
            if (v.VarSize > kMaxTextSize) {
                f.kind = NewFieldKind::Blob;
                f.decimals = 1;  // the content mark of a text blob
                add(std::move(f), FieldPlan::Kind::Blob, v.StartP, v.VarSize);
            } else {
                f.kind = NewFieldKind::Text;
                f.width = static_cast<int>(v.VarSize);
                add(std::move(f), FieldPlan::Kind::Text, v.StartP, v.VarSize);
            }
            break;
        case 'L':
            f.kind = NewFieldKind::Logical;
            add(std::move(f), FieldPlan::Kind::Logical, v.StartP, 1);
            break;
        case 'S':
            f.kind = NewFieldKind::Integer;
            for (std::size_t i = 0; i < v.codes.size(); ++i)
                f.valueLabels << labelLine(v.codes[i], v.ValueLabels[static_cast<qsizetype>(i)].section(QLatin1Char('\t'), 1));
            add(std::move(f), FieldPlan::Kind::Single, v.StartP, w);
            break;
        case 'Q': {
            f.kind = NewFieldKind::Double;
            // At least 2 decimals, more when a bound or a code shows more: a range from 0 to
            // 99.125 gives 3.
            int decimals = std::max({2, decimalsOf(v.MinVal), decimalsOf(v.MaxVal)});
            for (const QString &code : v.codes)
                decimals = std::max(decimals, decimalsOf(code));
            f.decimals = std::min(decimals, kMaxDecimals);
            for (std::size_t i = 0; i < v.codes.size(); ++i)
                f.valueLabels << labelLine(v.codes[i], v.ValueLabels[static_cast<qsizetype>(i)].section(QLatin1Char('\t'), 1));
            add(std::move(f), FieldPlan::Kind::Quantity, v.StartP, w);
            break;
        }
        default:
            break;
        }
    }
    return plan;
}

// ---- The data file --------------------------------------------------------------------

namespace {

// Unit is char for byte files and char16_t for UTF-16 files. The cast to unsigned comes first, so
// the byte E9 reads as 233 even where char is signed.
template <typename Unit>
bool isAscii(std::basic_string_view<Unit> s)
{
    for (Unit c : s)
        if (static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Unit>>(c)) >= 0x80)
            return false;
    return true;
}

template <typename Unit>
std::basic_string_view<Unit> trimUnits(std::basic_string_view<Unit> s)
{
    auto blank = [](Unit c) { return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Unit>>(c)) <= 0x20; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The units as ASCII bytes in buffer; false when one is no ASCII character.
template <typename Unit>
bool asciiText(std::basic_string_view<Unit> s, std::string &buffer)
{
    // Lets both kinds of file share the number parsers, which take bytes. The buffer belongs to
    // the caller and is reused from field to field.
    buffer.clear();
    for (Unit c : s) {
        const auto u = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Unit>>(c));
        if (u >= 0x80)
            return false;
        buffer += static_cast<char>(u);
    }
    return true;
}

std::optional<double> parseNumber(std::string_view s)
{
    // from_chars ignores the locale: "3.5" is read, while "3,5" is refused because the comma is
    // left over. It would also accept "inf" and "nan", which the test for a finite value turns
    // down.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty() || (s.front() == '-' && s.size() > 1 && s[1] == '+'))
        return std::nullopt;
    double value = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

DataText::DataText(std::string_view bytes)
{
    // For a marked UTF-16 file the units are copied; otherwise m_bytes is only a view, and the
    // caller's bytes must outlive this object. The coding is settled once for the whole file.
    // Columns are counted in the file's own units: UTF-16 units or bytes.
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
        m_wide = utf16Units(bytes.substr(2), bytes[0] == '\xFE');
        m_coding = Coding::Wide;
        m_size = m_wide.size();
        return;
    }
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    m_bytes = bytes;
    m_size = bytes.size();
    m_coding = codepage::isValidUtf8(bytes) ? Coding::Utf8 : Coding::Windows1252;
}

bool DataText::nextLine()
{
    // A break at the very end opens no further line, whereas an empty line in the middle counts
    // and becomes a record of its own in the import.
    if (m_pos >= m_size)
        return false;
    std::size_t end = m_size;
    if (m_coding == Coding::Wide) {
        const std::size_t p = std::u16string_view(m_wide).find_first_of(u"\r\n", m_pos);
        end = p == std::u16string_view::npos ? m_size : p;
        m_lineStart = m_pos;
        m_lineEnd = end;
        // The comparison adds 1 when an LF follows the CR, so the pair ends one line and not two.
        m_pos = end < m_size ? end + 1 + (m_wide[end] == u'\r' && end + 1 < m_size && m_wide[end + 1] == u'\n') : m_size;
        return true;
    }
    // The next LF and CR are looked up once each and kept until passed, so
    // a file of one kind of line end is scanned once.
    if (!m_started || (m_nextLf < m_pos && m_nextLf < m_size)) {
        const void *lf = std::memchr(m_bytes.data() + m_pos, '\n', m_size - m_pos);
        // m_size stands for "none left". The second half of the condition above keeps a search
        // that found nothing from being repeated for every line.
        m_nextLf = lf ? static_cast<std::size_t>(static_cast<const char *>(lf) - m_bytes.data()) : m_size;
    }
    if (!m_started || (m_nextCr < m_pos && m_nextCr < m_size)) {
        const void *cr = std::memchr(m_bytes.data() + m_pos, '\r', m_size - m_pos);
        m_nextCr = cr ? static_cast<std::size_t>(static_cast<const char *>(cr) - m_bytes.data()) : m_size;
    }
    m_started = true;
    end = std::min(m_nextLf, m_nextCr);
    m_lineStart = m_pos;
    m_lineEnd = end;
    if (end < m_size)
        m_pos = end + 1 + (m_bytes[end] == '\r' && end + 1 < m_size && m_bytes[end + 1] == '\n');
    else
        m_pos = m_size;
    return true;
}

double DataText::progress() const
{
    return m_size == 0 ? 1.0 : static_cast<double>(m_pos) / static_cast<double>(m_size);
}

void DataText::readLine(const std::vector<FieldPlan> &plan, ValueSink &sink) const
{
    // Reads the line set by the last successful nextLine and does not move on.
    if (m_coding == Coding::Wide)
        readUnits(std::u16string_view(m_wide).substr(m_lineStart, m_lineEnd - m_lineStart), plan, sink);
    else
        readUnits(m_bytes.substr(m_lineStart, m_lineEnd - m_lineStart), plan, sink);
}

template <typename Unit>
void DataText::readUnits(std::basic_string_view<Unit> line, const std::vector<FieldPlan> &plan, ValueSink &sink) const
{
    using View = std::basic_string_view<Unit>;
    const auto size = static_cast<long long>(line.size());
    // start counts from 1. A field behind the end of a short line is empty, and one that runs over
    // the end is cut: in a line of 10, start 9 with width 5 gives min(5, 10 - 9 + 1) = 2 units.
    auto slice = [&](long long start, long long width) -> View {
        if (start < 1 || width < 1 || start > size)
            return {};
        return line.substr(static_cast<std::size_t>(start - 1),
                           static_cast<std::size_t>(std::min(width, size - start + 1)));
    };
    // A position outside the line gives 0, which is not the character '1', so flags become 0 and
    // logicals false on short lines.
    auto charAt = [&](long long start) -> std::uint32_t {
        return start >= 1 && start <= size
                   ? static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Unit>>(line[static_cast<std::size_t>(start - 1)]))
                   : 0;
    };
    std::string buffer;
    std::string text;
    int field = 0;
    for (const FieldPlan &f : plan) {
        switch (f.kind) {
        case FieldPlan::Kind::Text:
        case FieldPlan::Kind::Blob: {
            const View s = trimUnits(slice(f.start, f.width));
            if (s.empty())
                break;
            text.clear();
            if constexpr (std::is_same_v<Unit, char>) {
                if (m_coding == Coding::Windows1252 && !isAscii(s))
                    text = codepage::decode(s);
                else if (codepage::isValidUtf8(s))
                    text.assign(s);
                else  // a field boundary inside a character
                    text = toQString(s).toStdString();
            } else {
                text = utf16ToUtf8(s);
            }
            // Only long texts get real line breaks; a Text field keeps the marker as written. The
            // search goes on two characters further, behind the CR LF just put in.
            if (f.kind == FieldPlan::Kind::Blob)
                for (std::size_t p = text.find("<br/>"); p != std::string::npos; p = text.find("<br/>", p + 2))
                    text.replace(p, 5, "\r\n");
            sink.setText(field, text);
            break;
        }
        case FieldPlan::Kind::Logical:
            sink.setLogical(field, charAt(f.start) == '1');
            break;
        case FieldPlan::Kind::Flag:
            sink.setNumber(field, charAt(f.start) == '1' ? 1 : 0);
            break;
        case FieldPlan::Kind::Quantity: {
            // Empty, non-ASCII and unreadable contents all end as the system-missing value.
            const View s = trimUnits(slice(f.start, f.width));
            std::optional<double> x;
            if (!s.empty() && asciiText(s, buffer))
                x = parseNumber(buffer);
            sink.setNumber(field, x.value_or(SystemMissingValue));
            break;
        }
        case FieldPlan::Kind::Single: {
            const View s = trimUnits(slice(f.start, f.width));
            if (s.empty()) {
                sink.setNumber(field, IntegerMissingValue);
                break;
            }
            // Text that is no integer the field can hold leaves it empty.
            if (asciiText(s, buffer))
                if (const auto x = parseInt32(buffer))
                    sink.setNumber(field, static_cast<double>(*x));
            break;
        }
        case FieldPlan::Kind::Subfield: {
            const View s = trimUnits(slice(f.start, f.width));
            std::optional<long long> x;
            if (!s.empty() && asciiText(s, buffer))
                x = parseInt32(buffer);
            // A 0 counts as no answer here and becomes missing, like an empty or unreadable
            // subfield.
            sink.setNumber(field, x && *x != 0 ? static_cast<double>(*x) : IntegerMissingValue);
            break;
        }
        }
        // The breaks above leave only the switch, so every entry gets here and field keeps step
        // with the plan even when nothing was set.
        ++field;
    }
}

} // namespace triple_s

// ---- The import -------------------------------------------------------------------------

QString XmlUnescape(const QString &text)
{
    return QString::fromStdString(triple_s::unescape(text.toStdString()));
}

QString FixTripleSName(const QString &name)
{
    // Yields capitals, digits and "_", at most 10 characters: "1a-b" becomes "A_B". Characters
    // before the first letter are dropped, but the last one always stays, so "12" gives "2". The
    // result may therefore be unusable as a name, and planTable tests it with isFree.
    QString n = FoldAccents(name);
    for (QChar &c : n)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    auto capital = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); };
    qsizetype lead = 0;
    while (n.size() - lead >= 2 && !capital(n[lead]))
        ++lead;
    n.remove(0, lead);
    for (qsizetype i = 1; i < n.size(); ++i)
        if (!capital(n[i]) && !(n[i] >= QLatin1Char('0') && n[i] <= QLatin1Char('9')) && n[i] != QLatin1Char('_'))
            n[i] = QLatin1Char('_');
    n.truncate(10);
    return n;
}

namespace {

// Progress is reported, and a cancel noticed, once in this many records.
constexpr std::int64_t kLinesBetweenChecks = 1024;

// refusal is a complete message, while error is a reason that is shown together with errorFile.
// ignoredHref and notImported are notes that may accompany a successful import.
struct ImportResult
{
    bool ok = false;
    bool stopped = false;
    QString refusal;      // shown as it stands
    QString error;        // "Cannot import <errorFile>: <error>"
    QString errorFile;
    QString ignoredHref;  // a data file name that was not used
    QStringList notImported;
};

// Hands the plan's field numbers to the writer unchanged. That works because the writer was
// created from plan.variables, which has the same order as plan.fields.
class WriterSink : public triple_s::ValueSink
{
public:
    explicit WriterSink(NewDataFileWriter &writer) : m_writer(writer) {}
    void setNumber(int field, double value) override { m_writer.setNumber(field, value); }
    void setText(int field, std::string_view utf8) override { m_writer.setText(field, utf8); }
    void setLogical(int field, bool value) override { m_writer.setLogical(field, value); }

private:
    NewDataFileWriter &m_writer;
};

// A folder entry of that name: the exact spelling, else one that differs
// only in case; empty when there is none.
QString entryNoCase(const QString &folder, const QString &name, bool wantFolder)
{
    const QString exact = QDir(folder).filePath(name);
    const QFileInfo info(exact);
    // When the exact name exists but is of the wrong kind, the answer is empty and no other
    // spelling is tried.
    if (info.exists())
        return (wantFolder ? info.isDir() : info.isFile()) ? exact : QString();
    if (!wantFolder) {
        const QString found = FindFileNoCase(exact);
        return QFileInfo(found).isFile() ? found : QString();
    }
    for (const QString &entry : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(entry);
    return {};
}

// The data file a record's href names, looked up inside the description's
// folder only. refused: the name points elsewhere (an absolute path, a URL,
// a drive, a ".." step), so a description cannot pull in any file it likes.
QString hrefFile(const QString &folder, const QString &href, bool &refused)
{
    // An empty result with refused false means that no name was given or no such file was found;
    // importTripleS then looks for a file named like the description. Backslashes are turned
    // first, so both kinds of path meet the same tests.
    refused = false;
    QString h = href.trimmed();
    h.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (h.isEmpty())
        return {};
    // Letters, digits, "+", "." and "-" before the first colon are read as a drive or URL scheme:
    // "C:data.asc" is refused, while "my data: 1.asc" has a blank there and passes this test.
    const qsizetype colon = h.indexOf(QLatin1Char(':'));
    bool scheme = colon > 0;
    for (qsizetype i = 0; i < colon && scheme; ++i)
        scheme = h[i].isLetterOrNumber() || h[i] == QLatin1Char('+') || h[i] == QLatin1Char('.')
                 || h[i] == QLatin1Char('-');
    if (h.startsWith(QLatin1Char('/')) || scheme) {
        refused = true;
        return {};
    }
    // Empty parts and "." steps drop out, so "./data//x.asc" leaves "data" and "x.asc". A ".."
    // anywhere refuses the whole name, even if the path would lead back into the folder.
    QStringList parts = h.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    if (parts.contains(QStringLiteral("..")) || parts.isEmpty()) {
        refused = !parts.isEmpty();
        return {};
    }
    QString path = folder;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Each step is looked up on its own, so the case may differ at every level. All parts but
        // the last must be folders, the last a file.
        path = entryNoCase(path, parts[i], i + 1 < parts.size());
        if (path.isEmpty())
            return {};
    }
    return path;
}

// The bytes of a file: mapped when possible.
class FileBytes
{
public:
    // The view handed out by bytes points into the mapping or into m_copy, so it is good only
    // while this object lives. The QFile is a member because its mapping ends with it.
    bool open(const QString &name)
    {
        if (QFileInfo(name).isDir()) {
            m_error = QStringLiteral("it is a folder");
            return false;
        }
        m_file.setFileName(name);
        if (!m_file.open(QIODevice::ReadOnly)) {
            m_error = m_file.errorString();
            return false;
        }
        const qint64 size = m_file.size();
        if (size <= 0) {
            // Files that report no size (pipes, some special files) are read.
            m_copy = m_file.readAll();
        } else if (const uchar *map = m_file.map(0, size)) {
            m_bytes = std::string_view(reinterpret_cast<const char *>(map), static_cast<std::size_t>(size));
            return true;
        } else {
            m_copy = m_file.readAll();
        }
        // readAll has no failure result of its own, so the file's error state is the only sign
        // that the bytes are incomplete.
        if (m_file.error() != QFileDevice::NoError) {
            m_error = m_file.errorString();
            return false;
        }
        m_bytes = std::string_view(m_copy.constData(), static_cast<std::size_t>(m_copy.size()));
        return true;
    }
    std::string_view bytes() const { return m_bytes; }
    QString error() const { return m_error; }

private:
    QFile m_file;
    QByteArray m_copy;
    std::string_view m_bytes;
    QString m_error;
};

// The description is decoded, checked and planned and the data file opened before the writer
// exists, so a refused description creates no table. Without any data file the table is still
// created, with no records.
ImportResult importTripleS(const QString &sourceFile, const QString &targetName, ImportProgress &progress)
{
    ImportResult result;
    result.errorFile = sourceFile;
    const QString notTripleS = QStringLiteral("This is not a valid Triple-s file");

    FileBytes source;
    if (!source.open(sourceFile)) {
        result.error = source.error();
        return result;
    }
    std::string text;
    if (!triple_s::decodeDescription(source.bytes(), text)) {
        result.refusal = notTripleS;
        return result;
    }
    triple_s::Description d = triple_s::scanDescription(text);
    if (!d.valid) {
        result.refusal = notTripleS;
        return result;
    }
    // Version 2.0 and later may keep the data comma-separated; read as fixed
    // width it would give wrong values without a word.
    if (d.csvData) {
        result.refusal = QStringLiteral("This Triple-S file keeps its data in comma-separated form, which cannot be "
                                        "imported");
        return result;
    }
    const QStringList failures = triple_s::checkVariables(d.variables);
    if (!failures.isEmpty()) {
        result.refusal = failures.join(QLatin1Char('\n'));
        return result;
    }

    try {
        const triple_s::TablePlan plan = triple_s::planTable(d.variables);
        result.notImported = plan.notImported;

        const QFileInfo info(sourceFile);
        bool refused = false;
        QString dataFile = hrefFile(info.absolutePath(), d.href, refused);
        // A refused name does not end the import: it is kept for a message, and the search by the
        // description's own name follows.
        if (refused)
            result.ignoredHref = d.href;
        // For SURVEY.SSS this looks for SURVEY.ASC and then SURVEY.DAT in the same folder, in any
        // case. Only the last extension is dropped, so A.B.SSS leads to A.B.ASC.
        const QString base = info.dir().filePath(info.completeBaseName());
        for (const char *ext : {".ASC", ".DAT"})
            if (dataFile.isEmpty())
                dataFile = entryNoCase(info.absolutePath(), QFileInfo(base + QLatin1String(ext)).fileName(), false);

        FileBytes data;
        if (!dataFile.isEmpty() && !data.open(dataFile)) {
            result.errorFile = dataFile;
            result.error = data.error();
            return result;
        }

        NewDataFileWriter writer(targetName);
        writer.create(plan.variables);
        if (!dataFile.isEmpty()) {
            // lines may hold only a view of the bytes in data, and sink refers to writer, so both
            // have to live until the loop has ended.
            triple_s::DataText lines(data.bytes());
            WriterSink sink(writer);
            std::int64_t count = 0;
            while (lines.nextLine()) {
                writer.beginRecord();
                lines.readLine(plan.fields, sink);
                writer.postRecord();
                // The exception skips finish and is turned into stopped below; ReadTripleSFile
                // then deletes the unfinished table.
                if (++count % kLinesBetweenChecks == 0 && !progress.update(100.0 * lines.progress()))
                    throw ImportStopped{};
            }
        }
        // ok is set only after this, so an exception while finishing still counts as a failure.
        writer.finish();
        result.ok = true;
    } catch (const ImportStopped &) {
        result.stopped = true;
    } catch (const SideFileError &e) {
        result.error = e.message();
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
    }
    return result;
}

} // namespace

bool ReadTripleSFile(const QString &sourceFile, const QString &targetName)
{
    ImportResult r;
    {
        // The inner block ends the busy indicator and the progress before any message is shown.
        ScopedBusyIndicator busy;
        ImportProgress progress;
        r = importTripleS(sourceFile, targetName, progress);
        // Nothing an earlier import left under this name may pass for the
        // result of this one.
        if (!r.ok)
            DeleteDataFileSet(targetName + QStringLiteral(".dbf"));
    }
    if (!r.refusal.isEmpty()) {
        ShowMessageText(r.refusal);
        return false;
    }
    // Told after a failed or stopped import too, since the ignored name may explain why data are
    // missing.
    if (!r.ignoredHref.isEmpty())
        ShowInfoMessage(QStringLiteral("The data file \"%1\" named in %2 lies outside the folder of the description "
                                       "and was not read.")
                            .arg(r.ignoredHref, QFileInfo(sourceFile).fileName()));
    if (!r.ok) {
        // A stop was the user's own choice and gets no error message, but the result is still
        // false.
        if (!r.stopped)
            ShowImportError(r.errorFile, r.error);
        return false;
    }
    if (!r.notImported.isEmpty())
        ShowInfoMessage(QStringLiteral("These variables were not imported: ") + r.notImported.join(QStringLiteral(", ")));
    return true;
}
