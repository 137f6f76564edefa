/*
 * Tests names proposed for new variables and makes unique field names from foreign ones. An import
 * name has its accents folded and its letters raised, then loses unfit characters, gains a prefix
 * if needed, is cut, and is numbered until free. Each result joins the caller's list, so one list
 * has to be carried through a whole import.
 */
#include "io/variable_names.h"

namespace {

constexpr int kMaxNameLength = 10;

bool isCapital(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

bool isNameCharacter(QChar c)
{
    return isCapital(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

QString collapseUnderscores(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c != QLatin1Char('_') || !out.endsWith(QLatin1Char('_')))
            out += c;
    return out;
}

bool isTaken(const QString &name, const QStringList &namesInUse)
{
    return IsKeyFieldName(name) || namesInUse.contains(name, Qt::CaseInsensitive);
}

} // namespace

bool IsValidNewVarName(const QString &name, const VariableInfoList &variables)
{
    if (name.isEmpty() || name.size() > kMaxNameLength || !isCapital(name.front()))
        return false;
    for (QChar c : name)
        if (!isNameCharacter(c) && !(c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            return false;
    return variables.indexOf(name) < 0;
}

bool IsValidNewVarName(const QString &name)
{
    return IsValidNewVarName(name, VarInfoList);
}

QString FoldAccents(const QString &text)
{
    // Indexed by code point - 0xC0, from À to ÿ; 0 keeps the character.
    static constexpr char kFold[64] = {
        'A', 'A', 'A', 'A', 'A', 'A', 'A', 'C', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I', // C0-CF
        'D', 'N', 'O', 'O', 'O', 'O', 'O', 0,   'O', 'U', 'U', 'U', 'U', 'Y', 0,   0,   // D0-DF
        'a', 'a', 'a', 'a', 'a', 'a', 'a', 'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i', // E0-EF
        'o', 'n', 'o', 'o', 'o', 'o', 'o', 0,   'o', 'u', 'u', 'u', 'u', 'y', 0,   'y', // F0-FF
    };
    // Letters written as a base letter and a combining accent fold too.
    QString out = text.normalized(QString::NormalizationForm_C);
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        // "é" is 0xE9, so index 41, which holds "e". The range test comes first because it keeps
        // the index within the 64 entries.
        if (u >= 0xC0 && u <= 0xFF && kFold[u - 0xC0] != 0)
            c = QLatin1Char(kFold[u - 0xC0]);
        else if (u == 0x178) // Ÿ
            c = QLatin1Char('Y');
    }
    return out;
}

QString FixStataImportName(const QString &name, int position, QStringList &namesInUse)
{
    QString n = name.isEmpty() ? QStringLiteral("VAR") + QString::number(position) : name;
    for (QChar &c : n)
        if (!isNameCharacter(c))
            c = QLatin1Char('_');
    n = collapseUnderscores(n);
    // front() needs a non-empty name, which the "VAR" fallback provides. "2ND" becomes "V_2ND";
    // "_X" would become "V__X", hence the second collapse to "V_X".
    if (!isCapital(n.front()))
        n = collapseUnderscores(QStringLiteral("V_") + n);
    // The cut follows the prefix, which counts towards the 10 characters, and precedes the search,
    // as two long names may become equal only once cut.
    n.truncate(kMaxNameLength);

    if (isTaken(n, namesInUse)) {
        // The counter replaces the end of a long base rather than pushing
        // the name past 10 characters.
        for (int counter = 2;; ++counter) {
            const QString digits = QString::number(counter);
            // "AGE" gives "AGE2"; "RESPONDENT" gives "RESPONDEN2" and, from counter 10 on,
            // "RESPONDE10".
            const QString candidate = n.left(kMaxNameLength - digits.size()) + digits;
            if (!isTaken(candidate, namesInUse)) {
                n = candidate;
                break;
            }
        }
    }
    namesInUse << n;
    return n;
}

QString MakeImportName(const QString &name, int position, QStringList &namesInUse)
{
    QString n = FoldAccents(name.trimmed());
    // Only a to z move up here; a letter such as "ß" stays and becomes "_" in the next step.
    for (QChar &c : n)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return FixStataImportName(n, position, namesInUse);
}

QString ImportNameDescription(const QString &original, const QString &fieldName)
{
    // "age" imported as "AGE" needs no description, while "my age" imported as "MY_AGE" keeps its
    // original name.
    if (original.isEmpty() || original.toUpper() == fieldName)
        return {};
    return original;
}
