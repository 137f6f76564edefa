#include "core/number_rounding.h"

#include "core/report_columns.h"

#include <QLocale>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <charconv>
#include <string>

namespace {

struct Separators
{
    QChar point = u'.';
    QChar group;  // null when the locale has none
};

Separators localeSeparators()
{
    const QLocale locale;
    Separators s;
    const QString point = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    if (point.size() == 1)
        s.point = point.front();
    if (group.size() == 1 && group.front() != s.point)
        s.group = group.front();
    return s;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A group separator at `at` that belongs to the number: in its integer part
// (no decimal separator yet), after a digit, before exactly three digits.
bool groupInsideNumber(QStringView text, qsizetype at, qsizetype start, const Separators &s)
{
    if (s.group.isNull() || text[at] != s.group || at == start || !isDigit(text[at - 1]))
        return false;
    if (text.sliced(start, at - start).contains(s.point))
        return false;
    if (at + 3 >= text.size())
        return false;
    for (qsizetype k = at + 1; k <= at + 3; ++k)
        if (!isDigit(text[k]))
            return false;
    return at + 4 >= text.size() || !isDigit(text[at + 4]);
}

// A run as plain ASCII: an optional "-" first, digits and one "."; group
// separators dropped. False when the run is no such number.
bool asciiNumber(QStringView run, const Separators &s, std::string &ascii)
{
    ascii.clear();
    ascii.reserve(std::size_t(run.size()));
    bool point = false, digit = false;
    for (qsizetype i = 0; i < run.size(); ++i) {
        const QChar c = run[i];
        if (c == u'-' && i == 0) {
            ascii += '-';
        } else if (isDigit(c)) {
            ascii += char(c.unicode());
            digit = true;
        } else if (c == s.point && !point) {
            ascii += '.';
            point = true;
        } else if (!s.group.isNull() && c == s.group) {
            continue;
        } else {
            return false;
        }
    }
    return digit;
}

bool readAscii(const std::string &ascii, double &value)
{
    const char *first = ascii.data();
    const char *last = first + ascii.size();
    const auto result = std::from_chars(first, last, value, std::chars_format::fixed);
    return result.ec == std::errc() && result.ptr == last;
}

bool readRun(QStringView run, const Separators &s, double &value)
{
    std::string ascii;
    return asciiNumber(run, s, ascii) && readAscii(ascii, value);
}

// The number rounded half away from zero on its decimal digits as they are
// written: 12.35 at one decimal is 12.4, although the double nearest 12.35
// lies just below it.
bool roundWrittenNumber(std::string ascii, int decimals, double &value)
{
    const bool negative = !ascii.empty() && ascii.front() == '-';
    if (negative)
        ascii.erase(0, 1);
    const auto point = ascii.find('.');
    const std::string whole = point == std::string::npos ? ascii : ascii.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : ascii.substr(point + 1);
    // only called with more decimals than asked
    std::string digits = whole + fraction.substr(0, std::size_t(decimals));
    if (fraction[std::size_t(decimals)] >= '5') {
        auto i = digits.size();
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }
    // A double holds 15 significant digits for sure; the column would
    // print made-up digits beyond them.
    if (digits.size() - std::min(digits.size(), digits.find_first_not_of('0')) > 15)
        return false;
    std::string integer = digits.substr(0, digits.size() - std::size_t(decimals));
    if (integer.empty())
        integer = "0";
    std::string text = (negative ? "-" : "") + integer;
    if (decimals > 0)
        text += "." + digits.substr(digits.size() - std::size_t(decimals));
    return readAscii(text, value);
}

// The rounded form of one run, or empty when it stays as it is.
QString roundedRun(QStringView run, int decimals, const Separators &s)
{
    if (run == QStringView(u"-") || (run.size() == 1 && run[0] == s.point) || run.contains(QStringView(u"--")))
        return {};
    const qsizetype point = run.indexOf(s.point);
    if (point < 0 || point + 1 + decimals >= run.size())
        return {};
    std::string ascii;
    double value = 0;
    if (!asciiNumber(run, s, ascii) || !readAscii(ascii, value) || !roundWrittenNumber(ascii, decimals, value))
        return {};
    const int width = int(run.size());
    const bool keepZero = run.size() > 1 && run[0] == u'0' && run[1] == s.point;
    const QString fitted =
        keepZero ? FormatNumberKeepZero(width, decimals, value) : FormatNumberColumn(width, decimals, value);
    if (fitted.size() != width)
        return {};
    // The column gives up decimals from the right to keep its leading blank;
    // that is only harmless when the value stays the same.
    const QString whole = keepZero ? FormatNumberKeepZero(width + 16, decimals, value)
                                   : FormatNumberColumn(width + 16, decimals, value);
    if (fitted.trimmed() != whole.trimmed()) {
        double shown = 0, exact = 0;
        if (!readRun(fitted.trimmed(), s, shown) || !readRun(whole.trimmed(), s, exact) || shown != exact)
            return {};
    }
    return fitted == run ? QString() : fitted;
}

bool numberChar(QChar c, const Separators &s)
{
    return c == u'-' || isDigit(c) || c == s.point;
}

std::vector<NumberRewrite> findRewrites(QStringView text, int decimals, const Separators &s)
{
    std::vector<NumberRewrite> out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (!numberChar(text[i], s)) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && (numberChar(text[i], s) || groupInsideNumber(text, i, start, s)))
            ++i;
        const QString rounded = roundedRun(text.sliced(start, i - start), decimals, s);
        if (!rounded.isEmpty())
            out.push_back({int(start), rounded});
    }
    return out;
}

} // namespace

std::vector<NumberRewrite> FindNumberRewrites(QStringView text, int decimals)
{
    return findRewrites(text, std::max(0, decimals), localeSeparators());
}

QString RoundNumbersInText(const QString &text, int decimals)
{
    QString out = text;
    for (const NumberRewrite &r : FindNumberRewrites(text, decimals))
        out.replace(r.position, r.text.size(), r.text);
    return out;
}

int RoundNumbersInDocument(QTextDocument &document, int from, int to, int decimals)
{
    const int end = to < 0 ? document.characterCount() : std::min(to, document.characterCount());
    from = std::max(0, from);
    if (from >= end)
        return 0;
    const Separators separators = localeSeparators();
    int rewritten = 0;
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() < end;
         block = block.next()) {
        const int blockStart = block.position();
        const QString line = block.text();
        const int first = std::max(from, blockStart) - blockStart;
        const int last = std::min<int>(end - blockStart, int(line.size()));
        if (last <= first)
            continue;
        const QStringView part = QStringView(line).sliced(first, last - first);
        for (const NumberRewrite &r : findRewrites(part, std::max(0, decimals), separators)) {
            ++rewritten;
            const int at = blockStart + first + r.position;
            for (int k = 0; k < r.text.size(); ++k) {
                if (line[first + r.position + k] == r.text[k])
                    continue;
                cursor.setPosition(at + k);
                cursor.setPosition(at + k + 1, QTextCursor::KeepAnchor);
                // the format of the character replaced, not of its neighbour
                const QTextCharFormat format = cursor.charFormat();
                cursor.insertText(QString(r.text[k]), format);
            }
        }
    }
    cursor.endEditBlock();
    return rewritten;
}
