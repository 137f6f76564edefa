/*
 * Finds and replaces literal text within one cell's string, and walks a grid to the next cell that
 * a callback accepts. ReplaceInCellText gets each position from FindInCellText, so both follow the
 * same case and word rules. FindNextCell knows nothing of text and leaves the test to its
 * callback. No state is kept between calls.
 */
#include "data/data_search.h"

bool IsWordDelimiter(QChar c)
{
    switch (c.unicode()) {
    case ' ':
    case '(':
    case ')':
    case ',':
    case '.':
    case ':':
    case ';':
    case '\\':
        return true;
    default:
        return false;
    }
}

qsizetype FindInCellText(QStringView text, QStringView search, const TextMatchOptions &options,
                         qsizetype from)
{
    // An empty search must end here: it would match without moving ReplaceInCellText forward, and
    // that loop would never finish.
    if (search.isEmpty())
        return -1;
    const Qt::CaseSensitivity cs = options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Positions come from the text itself, never from an upper-cased copy,
    // whose length can differ ("ß" becomes "SS").
    for (qsizetype at = text.indexOf(search, from, cs); at >= 0; at = text.indexOf(search, at + 1, cs)) {
        if (!options.wholeWord)
            return at;
        const qsizetype end = at + search.size();
        // Whole word "cat" in "concat cat": position 3 follows "n" and fails, the search resumes
        // at 4, and 7 passes at the text's end.
        const bool before = at == 0 || IsWordDelimiter(text.at(at - 1));
        const bool after = end >= text.size() || IsWordDelimiter(text.at(end));
        if (before && after)
            return at;
    }
    return -1;
}

bool NumberTextCanContain(QStringView search, const TextMatchOptions &options)
{
    const auto numeric = [](char16_t c) {
        return (c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u'.' || c == u'E';
    };
    for (const QChar c : search) {
        if (numeric(c.unicode()))
            continue;
        // Without case, a character matches whatever folds to its own fold.
        const char16_t folded = c.toCaseFolded().unicode();
        // "1e5" passes without case but fails with it, since only "E" is in the numeric set.
        if (options.caseSensitive || (folded != u'e' && !numeric(folded)))
            return false;
    }
    return true;
}

QString ReplaceInCellText(const QString &text, const QString &search, const QString &replacement,
                          const TextMatchOptions &options, int *count)
{
    QString result;
    int replaced = 0;
    qsizetype done = 0;
    // Searching the original text keeps word boundaries independent of the replacements. "aa" to
    // "b" in "aaa" gives "ba", count 1.
    for (qsizetype at = FindInCellText(text, search, options, 0); at >= 0;
         at = FindInCellText(text, search, options, done)) {
        result += QStringView(text).mid(done, at - done);
        result += replacement;
        done = at + search.size();
        ++replaced;
    }
    result += QStringView(text).mid(done);
    if (count)
        *count = replaced;
    return replaced ? result : text;
}

GridCursor FindNextCell(int rowCount, int columnCount, GridCursor current, SearchScope scope, bool fromTop,
                        const std::function<bool(int row, int column)> &matches)
{
    if (rowCount <= 0 || columnCount <= 0)
        return {};
    if (current.row < 0 || current.row >= rowCount || current.column < 0 || current.column >= columnCount) {
        fromTop = true;
        // Column 0 is then the one searched in Variable scope.
        current = {0, 0};
    }
    if (scope == SearchScope::Variable) {
        for (int row = fromTop ? 0 : current.row + 1; row < rowCount; ++row)
            if (matches(row, current.column))
                return {row, current.column};
        return {};
    }
    int row = fromTop ? 0 : current.row;
    // From {1, 2} in three columns this starts at 3, so the inner loop is skipped and {2, 0} comes
    // next.
    int column = fromTop ? 0 : current.column + 1;
    for (; row < rowCount; ++row, column = 0)
        for (; column < columnCount; ++column)
            if (matches(row, column))
                return {row, column};
    return {};
}
