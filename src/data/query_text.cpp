/*
 * Checks filter and sort expressions by compiling them against the table, and rewrites their text
 * for recorded lines and renamed variables. The text work shares one scanner that hands out code
 * stretches and literals in their original order. Recording changes just the literals, while
 * searching and replacing look just at the code. Pieces that need no change are copied through, so
 * order and spacing survive.
 */
#include "data/query_text.h"

#include "platform/xbase/expression.h"
#include "platform/xbase/table.h"

#include <functional>

namespace {

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Calls `code` for every stretch of the text outside literals and `literal`
// for every literal (with its delimiters); an unterminated literal runs to
// the end of the text.
void walkText(const QString &text, const std::function<void(qsizetype, qsizetype)> &code,
              const std::function<void(qsizetype, qsizetype)> &literal)
{
    // `start` is where the pending code stretch begins and `i` is the scan position. For A='x'+B
    // the calls are code(0,2), literal(2,3) and code(5,2).
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        QChar close;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            close = c;
        else if (c == QLatin1Char('['))
            close = QLatin1Char(']');
        if (close.isNull()) {
            ++i;
            continue;
        }
        if (i > start)
            code(start, i - start);
        qsizetype end = text.indexOf(close, i + 1);
        // A doubled delimiter is no escape here: 'a''b' comes out as two adjacent literals with no
        // code call between them.
        end = end < 0 ? text.size() : end + 1;
        literal(i, end - i);
        i = start = end;
    }
    if (i > start)
        code(start, i - start);
}

// Positions of the identifier in a stretch of code.
void findIdentifier(const QString &text, qsizetype from, qsizetype length, const QString &name,
                    const std::function<void(qsizetype)> &found)
{
    // The name must not be empty, or the search would never advance; both callers return early for
    // an empty one. Neighbouring characters are read from the whole text, not just from the
    // stretch.
    const qsizetype end = from + length;
    qsizetype at = from;
    while ((at = text.indexOf(name, at, Qt::CaseInsensitive)) >= 0 && at + name.size() <= end) {
        const bool startsWord = at == 0 || !isIdentifierChar(text.at(at - 1));
        const qsizetype after = at + name.size();
        const bool endsWord = after >= text.size() || !isIdentifierChar(text.at(after));
        if (startsWord && endsWord)
            found(at);
        // With a name made of identifier characters, no whole-word match can begin inside a
        // rejected hit, so the full name is skipped.
        at = after;
    }
}

} // namespace

bool IsValidFilterExpression(const xbase::Table &table, const QString &text)
{
    if (text.trimmed().isEmpty())
        return true;
    const xbase::CompileResult r = xbase::compile(text.toStdString(), table);
    // ok() is tested first because the expression is dereferenced after it.
    return r.ok() && r.expression->type() == xbase::ExprType::Logical;
}

bool IsValidSortExpression(const xbase::Table &table, const QString &text)
{
    if (text.trimmed().isEmpty())
        return true;
    const xbase::CompileResult r = xbase::compile(text.toStdString(), table);
    if (!r.ok())
        return false;
    const xbase::ExprType type = r.expression->type();
    return type == xbase::ExprType::Logical || type == xbase::ExprType::Numeric || type == xbase::ExprType::String;
}

QString RecordedExpressionText(const QString &text)
{
    QString out;
    walkText(
        text, [&](qsizetype from, qsizetype length) { out += text.mid(from, length); },
        [&](qsizetype from, qsizetype length) {
            const QString literal = text.mid(from, length);
            const QChar open = literal.at(0);
            // The length test keeps a lone quote at the end of the text from counting as its own
            // closing delimiter.
            const bool closed = length >= 2 && literal.back() == (open == QLatin1Char('[') ? QLatin1Char(']') : open);
            const QString inner = closed ? literal.mid(1, length - 2) : QString();
            if (!closed || open == QLatin1Char('[') || (open == QLatin1Char('\'') && !inner.contains(QLatin1Char('"')))) {
                // By the way literals are scanned, a '...' one holds no apostrophe and a "..." one
                // no double quote, so one test decides for each kind. "abc" becomes 'abc', "it's"
                // becomes [it's], and 'say "x"' becomes [say "x"].
                out += literal;
            } else if (!inner.contains(QLatin1Char('\'')) && !inner.contains(QLatin1Char('"'))) {
                out += QLatin1Char('\'') + inner + QLatin1Char('\'');
            } else if (!inner.contains(QLatin1Char(']'))) {
                out += QLatin1Char('[') + inner + QLatin1Char(']');
            } else {
                out += literal;
            }
        });
    return out;
}

QString FilterRecordedLine(const QString &text)
{
    return QStringLiteral("FILTER \"") + RecordedExpressionText(text) + QStringLiteral("\";");
}

QString FilterIgnoredLine()
{
    return QStringLiteral("FILTER ;");
}

QString SortRecordedLine(const QString &text, bool ascending)
{
    if (text.trimmed().isEmpty())
        return SortIgnoredLine();
    return QStringLiteral("SORT ") + RecordedExpressionText(text) + (ascending ? QString() : QStringLiteral(" (D)"))
           + QLatin1Char(';');
}

QString SortIgnoredLine()
{
    return QStringLiteral("SORT ;");
}

bool ExpressionNamesIdentifier(const QString &text, const QString &name)
{
    if (name.isEmpty())
        return false;
    bool named = false;
    walkText(
        text, [&](qsizetype from, qsizetype length) { findIdentifier(text, from, length, name, [&](qsizetype) { named = true; }); },
        [](qsizetype, qsizetype) {});
    return named;
}

QString ReplaceIdentifier(const QString &text, const QString &oldName, const QString &newName)
{
    if (oldName.isEmpty())
        return text;
    QString out;
    walkText(
        text,
        [&](qsizetype from, qsizetype length) {
            // `copied` is the first position not yet written out. Matches are found in the
            // original text, so a new name that contains the old one is not replaced again.
            qsizetype copied = from;
            findIdentifier(text, from, length, oldName, [&](qsizetype at) {
                out += text.mid(copied, at - copied) + newName;
                copied = at + oldName.size();
            });
            out += text.mid(copied, from + length - copied);
        },
        [&](qsizetype from, qsizetype length) { out += text.mid(from, length); });
    return out;
}

QString ColumnSortKey(const xbase::Field &field)
{
    const QString name = QString::fromStdString(field.name);
    if (field.isMemo() || field.isBinaryMemo())
        return {};
    if (!field.isText())
        return name;
    // The length of a unicode field counts characters of two bytes: 120 gives 240 and keeps the
    // plain key, 121 gives 242 and takes the shortened one.
    const int bytes = field.unicode ? field.length * 2 : field.length;
    if (bytes > 240)
        return QStringLiteral("LOWERW(SUBSTR(") + name + QStringLiteral(",1,40))");
    return QStringLiteral("LOWERW(") + name + QLatin1Char(')');
}
