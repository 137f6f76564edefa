/*
 * Converts between text and numbers, and holds small helpers for blanks, flags, cell ranges, HTML
 * and axis scales. The decimal readers turn commas into points and then share readNumber, which
 * knows only the point. ValDecimal reports a position counted from 1, or 0 for success, and a
 * reader that fails leaves the caller's value as it was. In the other direction, scientificText
 * makes a fixed raw form that FormatNumberAuto and CompactNumberText then shorten character by
 * character, so a change to its layout affects both.
 */
#include "core/text_format.h"

#include "core/shell_services.h"
#include "core/file_helpers.h"
#include "core/random_generator.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "core/report_columns.h"
#include "core/shared_state.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// The length, 62, is also the bound RandomRecordKey draws with; the two must change together, or
// the index could run past the end.
const QLatin1String kRecordKeyCharacters("0123456789ABCDEFGHIJKLMNOPQRSTUVQXYZabcdefghijklmnopqrstuvwxyz");

// The ASCII bytes of a text; false when it holds anything else.
bool asciiOf(QStringView text, std::string &out)
{
    out.clear();
    out.reserve(static_cast<std::size_t>(text.size()));
    for (QChar c : text) {
        if (c.unicode() > 127)
            return false;
        out += static_cast<char>(c.unicode());
    }
    return true;
}

// Reads a number from s starting at i: an optional sign, digits with an
// optional ".", an optional exponent. Returns the index after it, or i when
// there is no number there.
std::size_t readNumber(std::string_view s, std::size_t i, double &value)
{
    std::size_t p = i;
    if (p < s.size() && (s[p] == '+' || s[p] == '-'))
        ++p;
    const std::size_t digitsStart = p;
    bool digits = false;
    while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) {
        ++p;
        digits = true;
    }
    // Digits may stand on either side of the point, so "5." and ".5" are numbers, while "." alone
    // has no digit and is refused below.
    if (p < s.size() && s[p] == '.') {
        ++p;
        while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) {
            ++p;
            digits = true;
        }
    }
    if (!digits)
        return i;
    // The exponent is taken only when a digit follows. In "3e" the number ends after the 3, and
    // the caller sees the "e" as unread text.
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
        std::size_t q = p + 1;
        if (q < s.size() && (s[q] == '+' || s[q] == '-'))
            ++q;
        if (q < s.size() && std::isdigit(static_cast<unsigned char>(s[q]))) {
            while (q < s.size() && std::isdigit(static_cast<unsigned char>(s[q])))
                ++q;
            p = q;
        }
    }
    // from_chars takes no "+"; the sign is applied here.
    const bool negative = s[i] == '-';
    // Conversion starts after the sign and must use up exactly the scanned part. A number too
    // large for a double, such as "1e999", counts as no number.
    const auto result = std::from_chars(s.data() + digitsStart, s.data() + p, value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != s.data() + p || !std::isfinite(value))
        return i;
    if (negative)
        value = -value;
    return p;
}

// Decimal number text with the point given; exponent digits at least `expDigits`.
QString scientificText(double x, int decimals, int expDigits, QChar point)
{
    // x must be finite: "inf" and "nan" have no exponent part, and stoi below would throw.
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, decimals);
    std::string text(buffer, r.ptr);
    const auto e = text.find('e');
    std::string mantissa = text.substr(0, e);
    // to_chars writes at least two exponent digits. Going through an integer drops its zeros, so
    // that the loop below can pad to the wanted length: "1.5e-07" with expDigits 4 becomes
    // "1.5E-0007".
    const int exponent = std::stoi(text.substr(e + 1));
    std::string digits = std::to_string(std::abs(exponent));
    while (static_cast<int>(digits.size()) < expDigits)
        digits.insert(digits.begin(), '0');
    QString result = QString::fromLatin1(mantissa) + QLatin1Char('E') + QLatin1Char(exponent < 0 ? '-' : '+')
                     + QString::fromLatin1(digits);
    result.replace(QLatin1Char('.'), point);
    return result;
}

// Pads on the left (right) with blanks to width; never cuts.
QString padLeft(const QString &text, int width)
{
    return text.size() >= width ? text : QString(width - text.size(), QLatin1Char(' ')) + text;
}

QString padRight(const QString &text, int width)
{
    return text.size() >= width ? text : text + QString(width - text.size(), QLatin1Char(' '));
}

// Column letters of a cell reference, 1-based; 0 when they are not 1 to 3 letters.
int columnNumber(const QString &letters)
{
    if (letters.isEmpty() || letters.size() > 3)
        return 0;
    int n = 0;
    // Expects capital letters, where "A" is 65 and so counts as 1: "AB" gives 1 * 26 + 2 = 28.
    for (QChar c : letters)
        n = n * 26 + (c.unicode() - 64);
    return n;
}

bool parseCell(const QString &side, int &row, int &col)
{
    int i = 0;
    while (i < side.size() && side[i] >= QLatin1Char('A') && side[i] <= QLatin1Char('Z'))
        ++i;
    col = columnNumber(side.left(i));
    // The row is only read as an integer here, so "A0" passes; ParseCellRange refuses it when the
    // first row comes out as -1.
    return col > 0 && ReadInteger(QStringView(side).mid(i), row);
}

} // namespace

// ---- Text -----------------------------------------------------------------

void TrimBlanksInPlace(QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only the blank itself is trimmed; tabs and line ends stay.
    while (begin < end && text[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char(' '))
        --end;
    if (begin > 0 || end < text.size())
        text = text.mid(begin, end - begin);
}

QString TrimBlanks(const QString &text)
{
    QString t = text;
    TrimBlanksInPlace(t);
    return t;
}

QString RepeatChar(QChar ch, int count)
{
    return count > 0 ? QString(count, ch) : QString();
}

QString IntToStrWidth(std::int64_t value, int width)
{
    return padLeft(QString::number(value), width);
}

void ConcatText(QString &text, const QString &tail)
{
    text += tail;
}

QString IfThenText(bool flag, const QString &a, const QString &b)
{
    return flag ? a : b;
}

void ReplaceAllIn(QString &text, const QString &oldText, const QString &newText)
{
    // Qt finds an empty search text at every position, so without this test newText would be
    // inserted between all characters.
    if (!oldText.isEmpty())
        text.replace(oldText, newText, Qt::CaseSensitive);
}

QString GetTabField(const QString &line, int n)
{
    const QStringList fields = line.split(QLatin1Char('\t'));
    // Fields count from 1. An empty field and a field number out of range both give an empty text,
    // so the caller cannot tell them apart.
    return n >= 1 && n <= fields.size() ? fields[n - 1] : QString();
}

void SetFlagBit(std::uint16_t &flags, int bit, bool on)
{
    // A bit number outside 0..15 leaves the flags unchanged, and IsFlagBitSet answers false for
    // it.
    if (bit < 0 || bit > 15)
        return;
    const auto mask = static_cast<std::uint16_t>(1u << bit);
    flags = static_cast<std::uint16_t>(on ? flags | mask : flags & ~mask);
}

bool IsFlagBitSet(std::uint16_t flags, int bit)
{
    return bit >= 0 && bit <= 15 && (flags >> bit) & 1u;
}

QString MakeRuleLine()
{
    return RepeatChar(QChar(0x2014), OutputLineWidth());
}

QString HtmlEscape(const QString &text)
{
    QString t = text;
    // The ampersand must be first; later it would escape the "&" of the entities the other
    // replacements put in.
    t.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    t.replace(QLatin1Char('\''), QStringLiteral("&apos;"));
    t.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    t.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    t.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    // Follows the replacement of "<" and ">", which would otherwise escape this tag too. A line
    // feed without a carriage return stays a line feed.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("<br/>"));
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t u = t[i].unicode();
        char32_t code = u;
        if (QChar::isHighSurrogate(u) && i + 1 < t.size() && QChar::isLowSurrogate(t[i + 1].unicode())) {
            // Two surrogates form one character and must give one reference: the pair for U+1F600
            // is written as "&#128512;", not as two numbers.
            code = QChar::surrogateToUcs4(u, t[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(u)) {
            continue;  // half a character: not representable in XML
        }
        // XML 1.0 allows no control characters below 32 except tab, line feed and carriage return,
        // so the others are dropped.
        if (code < 32 && code != '\t' && code != '\n' && code != '\r')
            continue;
        if (code > 128)
            out += QStringLiteral("&#") + QString::number(static_cast<quint32>(code)) + QLatin1Char(';');
        else
            out += QChar(static_cast<char16_t>(code));
    }
    return out;
}

QString RandomRecordKey()
{
    QString key;
    for (int i = 0; i < 10; ++i)
        key += kRecordKeyCharacters[static_cast<qsizetype>(RandomBelow(62))];
    return key;
}

void CountWordsWithoutLinks(const QString &text, int &count, QString &cleaned)
{
    QString t = text;
    // "LK>" is found in the opening and in the closing tag, so the loop also runs for a tag
    // without its partner. Each pass removes at least one tag or the whole rest, so it ends.
    while (t.contains(QLatin1String("LK>"))) {
        qsizetype start = t.indexOf(QLatin1String("<LK>"));
        const qsizetype close = t.indexOf(QLatin1String("</LK>"));
        // A closing tag with no opening tag before it takes away everything from the start of the
        // text.
        if (start < 0 || (close >= 0 && close < start))
            start = 0;
        // The 5 is the length of "</LK>"; without a closing tag the cut goes to the end. In "see
        // <LK>x.htm</LK> now" start is 4, close is 13 and end is 18, which leaves two words.
        const qsizetype end = close >= 0 && close >= start ? close + 5 : t.size();
        t.remove(start, end - start);
    }
    for (QChar &c : t)
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    count = 0;
    bool inWord = false;
    for (QChar c : t) {
        // A word is a run of letters, digits and "$"; any other character ends it, so "3.5" counts
        // as two.
        const bool wordChar = c.isLetter() || c.isDigit() || c == QLatin1Char('$');
        if (wordChar && !inWord)
            ++count;
        inWord = wordChar;
    }
    cleaned = TrimBlanks(t);
}

bool ParseCellRange(const QString &range, int &firstRow, int &firstCol, int &lastRow, int &lastCol)
{
    const QStringList sides = range.toUpper().split(QLatin1Char(':'));
    if (sides.size() != 2)
        return false;
    const QString a = TrimBlanks(sides[0]);
    const QString b = TrimBlanks(sides[1]);
    if (a.isEmpty() || b.isEmpty())
        return false;
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (!parseCell(a, r1, c1) || !parseCell(b, r2, c2))
        return false;
    // From here on positions count from 0: "b2:d10" gives rows 1 to 9 and columns 1 to 3.
    firstRow = r1 - 1;
    firstCol = c1 - 1;
    lastRow = r2 - 1;
    lastCol = c2 - 1;
    // The results are already written when this test fails, so they count only if true is
    // returned. The last column accepted is "IV": 9 * 26 + 22 = 256, which is 255 from 0.
    return firstRow >= 0 && firstCol >= 0 && lastCol < 256;
}

QString ShellDisplayName(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return path;
    const QString name = info.fileName();
    // A path that ends in "/" has no file name; the whole path is returned then.
    return name.isEmpty() ? path : name;
}

QString GetDisplayPath(const QString &path)
{
    const bool absolute = path.startsWith(QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString sofar = absolute ? QStringLiteral("/") : QString();
    QStringList shown;
    for (const QString &part : parts) {
        sofar += (sofar.isEmpty() || sofar.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + part;
        const QString name = ShellDisplayName(sofar);
        // ShellDisplayName returns its argument when the path does not exist. The plain part is
        // shown then, as the whole path so far would repeat the folders before it.
        shown << (name == sofar ? part : name);
    }
    return (absolute ? QStringLiteral("/") : QString()) + shown.join(QLatin1Char('/'));
}

QString ReadInfoLink()
{
    QFile file(FindFileNoCase(ExeFolder + QStringLiteral("info.lnk")));
    // With an empty ExeFolder the name would be relative and could match a file in the current
    // folder.
    if (ExeFolder.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// ---- Numbers to text ----------------------------------------------------------

QString FormatNumberNoZeroStrip(int width, int decimals, double x)
{
    return FormatNumberKeepZero(width, decimals, x);
}

QString FormatNumberLeft(int width, int decimals, double x)
{
    return padRight(TrimBlanks(FormatNumberKeepZero(width, decimals, x)), width);
}

QString FormatPrefixedNumberRight(int width, int decimals, const QString &prefix, double x)
{
    // The prefix counts towards the width. padLeft does not cut, so a long prefix makes the result
    // wider than asked.
    return padLeft(prefix + TrimBlanks(FormatNumberNoZeroStrip(width, decimals, x)), width);
}

QString FormatNumberAuto(int width, int minDecimals, double x)
{
    const double a = std::fabs(x);
    int d = minDecimals;
    // Adds one decimal for each leading zero after the point, up to width - 2. With width 8 and
    // minDecimals 2, 0.003 ends at d = 4, because 0.01 is above it and 0.001 is not.
    while (std::pow(0.1, d - minDecimals + 1) > a && d < width - 2)
        ++d;
    // Numbers that now show enough digits, the missing value and infinities go to the column
    // formatter. Only numbers too small for the width continue.
    if (a >= std::pow(0.1, d - minDecimals + 1) || x == SystemMissingValue || !std::isfinite(x))
        return FormatNumberColumn(width, d, x);

    // Scientific notation in width + 2 characters ("-d.dddE-dddd"), then
    // three characters taken out: zeros of the exponent first, else digits
    // of the mantissa.
    const int decimals = std::max(1, width + 2 - 9);
    QString text = padLeft(scientificText(x, decimals, 4, QLocale().decimalPoint().front()), width + 2);
    // Taking out three characters and adding one blank turns width + 2 into width. For 0.000002
    // and width 8, " 2.0E-0006" loses three zeros and becomes " 2.0E-6", and the blank makes it 8
    // long. A longer exponent has fewer zeros, so mantissa digits go instead.
    for (int k = 0; k < 3; ++k) {
        const qsizetype e = text.indexOf(QLatin1Char('E'));
        if (e < 0)
            break;
        if (text.mid(e, 3) == QLatin1String("E-0"))
            text.remove(e + 2, 1);
        else if (e > 0)
            text.remove(e - 1, 1);
    }
    return QLatin1Char(' ') + text;
}

QString CompactNumberText(double x)
{
    QString t = TrimBlanks(scientificText(x, 14, 2, QLatin1Char('.')));
    const bool negative = t.startsWith(QLatin1Char('-'));
    // The sign is put aside because the point is placed below by counting digits from the left.
    if (negative)
        t.remove(0, 1);
    // Removes the zeros at the end of the mantissa, one per pass; the next two loops do the same
    // for the zeros leading the exponent.
    while (t.contains(QLatin1String("0E")))
        t.replace(QLatin1String("0E"), QLatin1String("E"));
    while (t.contains(QLatin1String("+0")))
        t.replace(QLatin1String("+0"), QLatin1String("+"));
    while (t.contains(QLatin1String("-0")))
        t.replace(QLatin1String("-0"), QLatin1String("-"));
    t.replace(QLatin1String(".E"), QLatin1String("E"));
    // An exponent of zero has lost all its digits by now: 1 has become "1E+" and ends as "1".
    if (t.endsWith(QLatin1String("E+")) || t.endsWith(QLatin1String("E-")))
        t.chop(2);

    const qsizetype e = t.indexOf(QLatin1String("E+"));
    if (e >= 0) {
        bool ok = false;
        const int n = t.mid(e + 2).toInt(&ok);
        // A large exponent with few digits stays scientific: "1E+10" is 5 characters long, and 10
        // is not below 5.
        if (ok && n < t.size()) {
            QString digits = t.left(e);
            digits.remove(QLatin1Char('.'));
            for (int k = 0; k < 3 && digits.size() < n + 1; ++k)
                digits += QLatin1Char('0');
            // The point goes behind n + 1 digits: 12.5 arrives as "1.25E+1", its digits are "125",
            // and the point after the second gives "12.5".
            if (digits.size() > n + 1)
                digits.insert(n + 1, QLatin1Char('.'));
            t = digits;
        }
    }
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return negative ? QLatin1Char('-') + t : t;
}

// ---- Text to numbers ----------------------------------------------------------

QString NormalizeDecimalPoint(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t;
}

void ValDecimal(const QString &text, double &value, int &errorPos)
{
    std::string s;
    if (!asciiOf(text, s)) {
        // Point at the first character that is not ASCII.
        errorPos = 1;
        while (errorPos <= text.size() && text[errorPos - 1].unicode() <= 127)
            ++errorPos;
        return;
    }
    for (char &c : s)
        if (c == ',')
            c = '.';
    std::size_t i = 0;
    // Blanks are accepted before the number but not after it: "12 " stops at position 3.
    while (i < s.size() && s[i] == ' ')
        ++i;
    double v = 0;
    const std::size_t end = readNumber(s, i, v);
    // No number at all: the position is that of the first character that is not a blank, so an
    // empty text gives 1.
    if (end == i) {
        errorPos = static_cast<int>(i) + 1;
        return;
    }
    if (end != s.size()) {
        errorPos = static_cast<int>(end) + 1;
        return;
    }
    value = v;
    errorPos = 0;
}

bool ReadDecimal(QStringView text, double &value)
{
    int errorPos = 0;
    double v = 0;
    ValDecimal(text.toString(), v, errorPos);
    if (errorPos != 0)
        return false;
    value = v;
    return true;
}

bool ReadDecimal(std::string_view text, double &value)
{
    // Cells of a text file reach here by the million: no allocation for
    // the usual short number.
    char small[64];
    std::string large;
    char *s = small;
    if (text.size() > sizeof small) {
        large.resize(text.size());
        s = large.data();
    }
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (static_cast<unsigned char>(c) > 127)
            return false;
        // Commas become points during the copy, which saves a second pass.
        s[k] = c == ',' ? '.' : c;
    }
    const std::string_view t(s, text.size());
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ')
        ++i;
    double v = 0;
    const std::size_t end = readNumber(t, i, v);
    // Accepts the same texts as ValDecimal but reports no position. A change to the rules in one
    // must be made in the other, or cells and typed numbers would be read differently.
    if (end == i || end != t.size())
        return false;
    value = v;
    return true;
}

bool ReadInteger(QStringView text, int &value)
{
    std::string s;
    if (!asciiOf(text, s))
        return false;
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    // from_chars takes a "-" but no "+", so the plus is skipped here. The test after it refuses
    // "+-5", which would otherwise read as -5.
    if (i < s.size() && s[i] == '+') {
        ++i;
        if (i < s.size() && s[i] == '-')
            return false;
    }
    if (i >= s.size())
        return false;
    int v = 0;
    const auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
    // Fails on trailing characters, as in "12a", and on values that do not fit an int.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return false;
    value = v;
    return true;
}

double ParseNumberOrMissing(const QString &text)
{
    double value = 0;
    int errorPos = 0;
    ValDecimal(text, value, errorPos);
    return errorPos == 0 ? value : SystemMissingValue;
}

// ---- Numbers ------------------------------------------------------------------

double AbsPower(double p, double x)
{
    // Zero is handled first because its logarithm is minus infinity; the result is then 0 whatever
    // p is. The sign of x is lost here, and IntegerPower puts it back.
    return x == 0 ? 0.0 : std::exp(p * std::log(std::fabs(x)));
}

double IntegerPower(int n, double x)
{
    const double r = AbsPower(n, x);
    // Only an odd power of a negative number is negative: -2 to the power 3 gives about -8.
    // Testing for "not 0" also covers negative odd n, whose remainder is -1.
    return x < 0 && n % 2 != 0 ? -r : r;
}

int CeilDiv(double x, double y)
{
    const double q = std::ceil(x / y);
    // Division by zero gives an infinity or NaN and is caught here too. Converting a double
    // outside the int range is undefined, so the test must come before the cast.
    if (!std::isfinite(q) || q < static_cast<double>(INT_MIN) || q > static_cast<double>(INT_MAX))
        throw std::range_error("CeilDiv: the quotient does not fit an integer");
    return static_cast<int>(q);
}

int DecimalExponent(double x)
{
    const double a = std::fabs(x);
    // Dividing zero never reaches 1, so the second loop would not end.
    if (a == 0)
        return 1;
    int k = 0;
    // Above 1 the exponent is rounded up, otherwise down: 250 gives 3, 100 gives 2, 1 gives 0 and
    // 0.03 gives -2.
    if (a > 1) {
        while (a / std::pow(10.0, k) > 1)
            ++k;
    } else {
        while (a / std::pow(10.0, k) < 1)
            --k;
    }
    return k;
}

double AxisGap(double min, double max)
{
    // The fraction of the range is dropped before the division: 3 to 48.7 gives 45 / 10 = 4.5, and
    // a range below 1 gives 0.
    return std::trunc(max - min) / 10;
}

void NiceAxisRange(double &min, double &max, int steps)
{
    if (steps < 1)
        return;
    // A single value has no extent, so it gets one unit of room on each side.
    if (min == max) {
        min -= 1;
        max += 1;
    }
    const double e = (max - min) / steps;
    // Tries units from coarse to fine and takes the first that fits. For 3 to 48 in 5 steps e is 9
    // and g starts at 1; the units 50 and 20 leave empty steps at the top, and 10 gives the axis 0
    // to 50.
    for (int g = DecimalExponent(e); g >= -8; --g) {
        for (double factor : {5.0, 2.0, 1.0}) {
            const double unit = factor * std::pow(10.0, g);
            double step = std::ceil(e / unit) * unit;
            // Also skips each unit when max lies below min, since e is negative then.
            if (!(step > 0) || !std::isfinite(step))
                continue;
            double newMin = step * std::trunc(min / step);
            // trunc rounds towards zero, which puts a negative start above min. With min -7 and
            // step 5 it gives -5, and one more step down gives -10.
            if (min < 0 && newMin != min)
                newMin -= step;
            // Moving the start down has lengthened the span, so the step may now be too small to
            // reach max.
            const double need = (max - newMin) / steps;
            if (step < need) {
                // Whole units at once, then single ones for what rounding left.
                step += std::floor((need - step) / unit) * unit;
                while (step < need)
                    step += unit;
            }
            // max must lie within the last step. With step 10 from 0 and max 48, the mark 40 is
            // not above it and 50 is not below it.
            if (newMin + (steps - 1) * step <= max && newMin + steps * step >= max) {
                min = newMin;
                max = newMin + steps * step;
                if (max == min)
                    max = min + 1;
                return;
            }
        }
    }
    // No step fitted: keep the minimum and widen the maximum by one step.
    max = min + (steps + 1) * (max - min) / steps;
}
