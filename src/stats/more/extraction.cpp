/*
 * Collects one number from each page in a run and reports on the collected set. RunExtraction
 * splits a page into lines, ExtractWord locates the search text through FindSearchLine and picks a
 * word near it, and ParseExtractedNumber turns that word into a value. The values are then sorted
 * and copied into column 1 of the shared CaseData, with CaseCount, XDecimals and VarSummary set
 * before the shared printers run. Report text goes to the global PageLines, while the values and
 * the histogram come back in the result.
 */
#include "stats/more/extraction.h"

#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "analysis/data_readers.h"
#include "analysis/page_buffer.h"
#include "core/message_table.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "stats/core/descriptives.h"
#include "stats/more/bootstrap.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

bool blank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The first blank-separated word of s from index `from`.
QString wordFrom(const QString &s, qsizetype from)
{
    qsizetype i = from;
    while (i < s.size() && blank(s[i]))
        ++i;
    qsizetype j = i;
    while (j < s.size() && !blank(s[j]))
        ++j;
    return s.mid(i, j - i);
}

// Counts the digits after the decimal point as printed, with the exponent cut off first:
// "1.235E+04" leaves "1.235" and gives 3, while "12" gives 0.
int decimalsOf(const QString &word, const QLocale &locale)
{
    QString mantissa = word;
    const qsizetype e = mantissa.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    if (e >= 0)
        mantissa.truncate(e);
    const qsizetype dot = mantissa.lastIndexOf(locale.decimalPoint());
    return dot < 0 ? 0 : int(mantissa.size() - dot - 1);
}

} // namespace

// The line index never moves back, but each text starts on the line where the previous one was
// found, so two texts may match on one line, in either order. The position belongs to the last
// text alone.
SearchHit FindSearchLine(const QStringList &lines, const QString &expression)
{
    SearchHit hit;
    if (lines.isEmpty())
        return hit;
    const QStringList texts = expression.split(QLatin1Char('|'));
    qsizetype position = -1;
    for (const QString &text : texts) {
        position = -1;
        // indexOf finds an empty text at index 0 of any line, so it is turned into "not found"
        // here.
        if (text.isEmpty())
            return SearchHit{hit.line, 0};
        while (true) {
            position = lines[hit.line].indexOf(text);
            if (position >= 0 || hit.line == lines.size() - 1)
                break;
            ++hit.line;
        }
    }
    hit.position = position + 1;  // 0 when the last line reached lacks it
    return hit;
}

// No value means the page is skipped without a message. An empty word is different: it goes on to
// the number parser, fails there and is counted as not numeric.
std::optional<QString> ExtractWord(const QStringList &lines, const QString &expression, int moves,
                                   ExtractionMove unit)
{
    const SearchHit hit = FindSearchLine(lines, expression);
    if (hit.position == 0)
        return std::nullopt;
    const QString last = expression.split(QLatin1Char('|')).last();
    moves = std::max(1, moves);
    if (unit == ExtractionMove::WordsRight) {
        // the candidate starts right after the match, so a value glued to the
        // search text keeps its first character
        const QString &s = lines[hit.line];
        // position is 1-based, so this is the 0-based index just behind the match. With "Mean 12.5
        // 3.1" and the search "Mean", i is 4; one move returns "12.5", and two moves step over
        // that word and return "3.1".
        qsizetype i = hit.position - 1 + last.size();
        for (int k = 1; k < moves; ++k) {
            while (i < s.size() && blank(s[i]))
                ++i;
            while (i < s.size() && !blank(s[i]))
                ++i;
        }
        return wordFrom(s, i);
    }
    const qsizetype line = hit.line + (unit == ExtractionMove::LinesUp ? -moves : moves);
    if (line < 0 || line >= lines.size())
        return std::nullopt;  // off the page: skipped like a failed search
    const QString &s = lines[line];
    // back from the matched column to the blank before the word covering it
    qsizetype c = hit.position;  // 1-based
    if (c > s.size())
        return QString();
    // In "ab 12.5" with matched column 5, c walks back to 3, which is also the 0-based index of
    // the "1", so the whole "12.5" is read. If the matched column holds a blank, c stays and the
    // next word to the right is taken.
    while (c > 0 && !blank(s[c - 1]))
        --c;
    return wordFrom(s, c);
}

std::optional<double> ParseExtractedNumber(const QString &word, const QLocale &locale)
{
    if (word.isEmpty())
        return std::nullopt;
    QLocale reader = locale;
    // The default options accept group separators even if the caller's locale was set to reject
    // them.
    reader.setNumberOptions(QLocale::DefaultNumberOptions);
    bool ok = false;
    double v = reader.toDouble(word, &ok);
    if (!ok) {
        // ".25" and "-.5", which the report columns print without a zero
        QString padded = word;
        const QString dot = locale.decimalPoint();
        if (padded.startsWith(dot))
            padded.prepend(QLatin1Char('0'));
        else if (padded.startsWith(QLatin1Char('-') + dot))
            padded.insert(1, QLatin1Char('0'));
        v = reader.toDouble(padded, &ok);
    }
    // QLocale also reads "inf" and "nan" as numbers; they would spoil the statistics, so they
    // count as not numeric.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString ExtractionTitle(const ExtractionInput &input)
{
    return GetIntlString(1011) + input.description;
}

// A stop request ends only the collecting; the values found so far are still summarised. With no
// values at all, the function returns before CaseData is touched, and CaseCount stays 0.
ExtractionResult RunExtraction(const ExtractionInput &input)
{
    // Indexed by the numeric value of ExtractionMove, so the order here must follow the enum.
    static const char *const units[] = {"word(s) to the right", "line(s) above", "line(s) below"};
    PageLines << QStringLiteral("\r\n") + GetIntlString(1012) + input.search + GetIntlString(1013)
                     + QString::number(input.moves) + QLatin1Char(' ')
                     + QString::fromLatin1(units[int(input.unit)]);
    ExtractionResult r;
    MissingCaseCount = 0;
    CaseCount = 0;
    // First page 3 with repeat 5 gives pages 3 to 7, or 3 to 6 when only 6 pages exist.
    const qsizetype lastPage =
        std::min<qsizetype>(qsizetype(input.firstPage) + input.repeat - 1, input.pageTexts.size());
    int decimals = 3;
    for (qsizetype p = std::max(1, input.firstPage); p <= lastPage; ++p) {
        if (StopRequested)
            break;
        // "\r\n" must come first in the pattern, or a CRLF would count as two line ends and line
        // moves would land on the empty lines between.
        const QStringList lines = input.pageTexts[p - 1].split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        const auto word = ExtractWord(lines, input.search, input.moves, input.unit);
        if (!word)
            continue;
        const auto value = ParseExtractedNumber(*word, input.locale);
        if (!value) {
            if (r.notNumeric == 0)
                PageLines << QString();
            PageLines << GetIntlString(1015) + *word + GetIntlString(1016) + QString::number(p) + GetIntlString(1014);
            ++r.notNumeric;
            continue;
        }
        decimals = std::max(decimals, decimalsOf(*word, input.locale));
        r.values.push_back(*value);
    }
    // Pages where the search failed are not included in this count.
    MissingCaseCount = r.notNumeric;
    r.decimals = decimals;
    if (r.values.empty())
        return r;
    std::sort(r.values.begin(), r.values.end());
    const std::int64_t n = std::int64_t(r.values.size());
    NewMatrix(CaseData, std::max<std::int64_t>(n, 100), 2, SystemMissingValue);
    for (std::int64_t i = 1; i <= n; ++i)
        CaseData->SetValue(i, 1, r.values[std::size_t(i - 1)]);
    CaseCount = n;
    XDecimals = std::uint8_t(std::min(decimals, 15));
    // An existing summary matrix is reused if it is large enough; only row 1 is needed here.
    if (!VarSummary || VarSummary->RowCount() < 1 || VarSummary->Cols() < kSummaryColumns)
        NewMatrix(VarSummary, 1, kSummaryColumns, 0.0);
    ComputeColumnStats(1);
    if (input.descriptive)
        PrintDescriptiveStatistics(1, n, 1);
    if (input.confidence)
        PageLines << ConfidenceIntervalLines(r.values, input.confidenceWidth, decimals, std::nullopt);
    if (input.percentiles)
        PrintPercentiles(input.tiles);
    // The values are sorted, so equal ends mean that all values are the same and there is no range
    // to divide into bars.
    if (input.histogram && r.values.front() != r.values.back())
        r.histogram = SamplingHistogramPage(r.values, input.bars, input.normalCurve,
                                            input.description.isEmpty() ? input.search : input.description);
    return r;
}
