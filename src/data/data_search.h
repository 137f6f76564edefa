#pragma once
// Matching of Find and Replace Text in cell texts. The search text is
// literal (no pattern characters), compared exactly or without case; with
// whole words an occurrence counts only between word delimiters: space,
// "(", ")", ",", ".", ":", ";" and "\" (any other character, TAB included,
// joins the occurrence to a word). Every occurrence is tested, not only the
// first.
#include <QString>

#include <functional>

struct TextMatchOptions
{
    bool caseSensitive = false;
    bool wholeWord = false;
};

bool IsWordDelimiter(QChar c);
// Position of the first occurrence at or after `from` that counts; -1 none.
qsizetype FindInCellText(QStringView text, QStringView search, const TextMatchOptions &options,
                         qsizetype from = 0);
// False when no text written from a number (digits, "-", "+", "." and an
// exponent's "E") can contain `search`: a walk then need not write the
// numbers of a cell at all.
bool NumberTextCanContain(QStringView search, const TextMatchOptions &options);
// Every counting occurrence replaced, left to right; text inserted is never
// searched again. `count` receives the number replaced.
QString ReplaceInCellText(const QString &text, const QString &search, const QString &replacement,
                          const TextMatchOptions &options, int *count = nullptr);

// ---- Walking the grid -----------------------------------------------------------
// A cell of the grid: a row and an index into the searched columns.
struct GridCursor
{
    int row = -1;
    int column = -1;
};
enum class SearchScope { Database, Variable };
// The next cell for which matches(row, column) holds, in row order and, in
// a row, column order. From the top: row 0 (with the Variable scope only
// the current column). Otherwise the walk continues right after the current
// cell, so Find Again neither repeats nor skips a cell. Without a current
// cell the walk starts at the top. {-1, -1} when nothing matches.
GridCursor FindNextCell(int rowCount, int columnCount, GridCursor current, SearchScope scope, bool fromTop,
                        const std::function<bool(int row, int column)> &matches);
