#include "core/script_options.h"

#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "core/text_format.h"
#include "core/shared_state.h"

#include <QStringList>

#include <algorithm>
#include <vector>

int FoundOptionItem = 0;
int FoundOptionPos = 0;
QString LastScriptKeyword;
QString PendingListRest;
int UnknownOptionIndex = -1;
bool ScriptShowPanel = false;
std::uint8_t NumberParseStatus = 0;

namespace {

// Characters a keyword may follow, per reader.
const QLatin1String kTestBoundary(" ,/=");
const QLatin1String kRemoveBoundary(" ,/");
const QLatin1String kFindBoundary(" /");
const QLatin1String kValueBoundary(" ,/");
// Characters that may follow a keyword ending in a letter or digit.
const QLatin1String kWordEnd(" =(),/;\"'");

struct Span
{
    qsizetype open = -1;
    qsizetype close = -1;
    bool contains(qsizetype pos) const { return open >= 0 && pos > open && pos < close; }
};

// The quoted spans of a line, left to right: each opening apostrophe or
// double quote runs to the next one of the same kind. Every span is
// shielded, so a keyword inside a second quoted text (a description after a
// search text) is not taken as an option. None when the line itself starts
// with a quote.
struct Spans
{
    std::vector<Span> spans;
    bool contains(qsizetype pos) const
    {
        return std::any_of(spans.begin(), spans.end(), [pos](const Span &s) { return s.contains(pos); });
    }
};

Spans quotedSpans(const QString &line)
{
    Spans result;
    if (line.startsWith(QLatin1Char('"')) || line.startsWith(QLatin1Char('\'')))
        return result;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c != QLatin1Char('"') && c != QLatin1Char('\''))
            continue;
        const qsizetype close = line.indexOf(c, i + 1);
        if (close < 0)
            break;
        result.spans.push_back({i, close});
        i = close;
    }
    return result;
}

// The first occurrence of keyword (without regard to case) that starts the
// line or follows a character of `left` (no test for a null `left`), ends a
// word when the keyword ends in a letter or digit, and, with quoteTest, lies
// outside the quoted span. -1 when there is none.
qsizetype findKeyword(const QString &line, const QString &keyword, QLatin1String left, bool quoteTest,
                      qsizetype from = 0)
{
    if (keyword.isEmpty())
        return -1;
    const bool wordEndTest = keyword.back().isLetterOrNumber();
    const Spans span = quoteTest ? quotedSpans(line) : Spans();
    for (qsizetype pos = line.indexOf(keyword, from, Qt::CaseInsensitive); pos >= 0;
         pos = line.indexOf(keyword, pos + 1, Qt::CaseInsensitive)) {
        if (left.data() && pos > 0 && !left.contains(line[pos - 1]))
            continue;
        const qsizetype end = pos + keyword.size();
        if (wordEndTest && end < line.size() && !kWordEnd.contains(line[end]))
            continue;
        if (span.contains(pos))
            continue;
        return pos;
    }
    return -1;
}

void recordFound(int item, qsizetype pos)
{
    FoundOptionItem = item;
    FoundOptionPos = static_cast<int>(pos) + 1;
}

// Deletes length characters at pos of line item, trims the line and records it.
void consumeAt(int item, qsizetype pos, qsizetype length)
{
    QString &line = ScriptOptions[item];
    LastScriptKeyword = line.mid(pos, length);
    line.remove(pos, length);
    TrimBlanksInPlace(line);
    recordFound(item, pos);
}

QString valueText(const QString &line, qsizetype pos, const QString &keyword)
{
    qsizetype end;
    if (keyword.contains(QLatin1Char('"'))) {
        end = line.indexOf(QLatin1Char('"'), pos + keyword.size());
        end = end < 0 ? line.size() : end + 1;
    } else {
        end = line.indexOf(QLatin1Char(' '), pos);
        if (end < 0)
            end = line.size();
    }
    QString value = TrimBlanks(line.mid(pos, end - pos));
    for (qsizetype i = 0; i < value.size() && value[i].isLetterOrNumber(); ++i)
        value[i] = value[i].toUpper();
    return value;
}

QString lastComma(const QString &hint)
{
    const qsizetype comma = hint.lastIndexOf(QLatin1Char(','));
    return comma < 0 ? hint : hint.mid(comma + 1);
}

// The keyword of a value hint: the text after its last comma, or for "="
// the group keyword before the first comma ("@VALUE,=" gives VALUE).
QString hintKeyword(const QString &hint)
{
    QString keyword = lastComma(hint);
    if (keyword == QLatin1String("=")) {
        keyword = hint.left(hint.indexOf(QLatin1Char(',')));
        if (keyword.startsWith(QLatin1Char('@')))
            keyword.remove(0, 1);
    }
    return keyword;
}

void cutLeading(QString &text, QLatin1String chars)
{
    if (!text.isEmpty() && chars.contains(text.front()))
        text.remove(0, 1);
}

void removeFirst(QString &text, QChar c)
{
    const qsizetype i = text.indexOf(c);
    if (i >= 0)
        text.remove(i, 1);
}

// The number text after a keyword: KEY=5, KEY 5, KEY = 5, KEY(5).
// Empty when the keyword is absent (found is then false).
QString numberTextAfter(const QString &hint, bool firstLineOnly, bool &found)
{
    const QString keyword = hintKeyword(hint);
    const QString value = firstLineOnly ? FindKeywordValueFirstItem(keyword) : FindKeywordValue(keyword);
    found = !value.isEmpty();
    if (!found)
        return {};
    HasScriptKeyword(value, firstLineOnly);
    QString text = value.mid(keyword.size());
    cutLeading(text, QLatin1String("(="));
    if (text.isEmpty()) {
        text = TakeNextScriptWord();
        if (text == QLatin1String("=") || text == QLatin1String("("))
            text = TakeNextScriptWord();
        cutLeading(text, QLatin1String("(="));
    }
    removeFirst(text, QLatin1Char(')'));
    removeFirst(text, QLatin1Char(';'));
    return text;
}

// The keywords the dialog being set reads a value after ("@CI,=" reads
// CI=95). Filled by SetFormFromScriptOptions for the time it runs.
QStringList valueKeywords;
// A "KEY(" edit has read its keyword: the ")" edit after it takes the
// second value (PendingListRest); otherwise the ")" edit keeps its text.
bool pendingListOpen = false;

// Where a switch-like keyword (check box, radio button, list word) is given,
// or item -1. "K=..." counts only when the dialog reads a value after K
// (the value control then consumes it all); otherwise it belongs to the
// control that reads a value under K and is passed over. consume tells
// whether the occurrence is the bare word (or one with "(", ")" ... after
// it, which later controls read), which the caller then deletes.
struct GivenKeyword
{
    int item = -1;
    qsizetype pos = -1;
    bool valued = false;  // written "K=...": left for the value control
};

GivenKeyword findGivenKeyword(const QString &keyword, QLatin1String left, bool quoteTest)
{
    GivenKeyword given;
    for (int i = 0; i < ScriptOptions.size(); ++i) {
        const QString &line = ScriptOptions[i];
        for (qsizetype pos = findKeyword(line, keyword, left, quoteTest); pos >= 0;
             pos = findKeyword(line, keyword, left, quoteTest, pos + 1)) {
            const qsizetype end = pos + keyword.size();
            const bool valued = end < line.size() && line[end] == QLatin1Char('=');
            if (valued && !valueKeywords.contains(keyword, Qt::CaseInsensitive))
                continue;
            given.item = i;
            given.pos = pos;
            given.valued = valued;
            return given;
        }
    }
    return given;
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

// ---- Keyword tests ----------------------------------------------------------

bool HasScriptKeyword(const QString &keyword, bool firstLineOnly)
{
    for (int i = 0; i < ScriptOptions.size(); ++i) {
        TrimBlanksInPlace(ScriptOptions[i]);
        const qsizetype pos = findKeyword(ScriptOptions[i], keyword, kTestBoundary, true);
        if (pos >= 0) {
            consumeAt(i, pos, keyword.size());
            return true;
        }
        if (firstLineOnly)
            break;
    }
    return false;
}

int RemoveScriptKeyword(const QString &keyword)
{
    int changed = 0;
    for (int i = 0; i < ScriptOptions.size(); ++i) {
        const qsizetype pos = findKeyword(ScriptOptions[i], keyword, kRemoveBoundary, false);
        if (pos >= 0) {
            consumeAt(i, pos, keyword.size());
            ++changed;
        }
    }
    return changed;
}

bool FindScriptKeyword(const QString &keyword)
{
    bool found = false;
    for (int i = 0; i < ScriptOptions.size(); ++i) {
        const qsizetype pos = findKeyword(ScriptOptions[i], keyword, kFindBoundary, false);
        if (pos >= 0) {
            recordFound(i, pos);
            found = true;
        }
    }
    return found;
}

void DeleteScriptText(const QString &text)
{
    if (text.isEmpty())
        return;
    for (QString &line : ScriptOptions) {
        const qsizetype pos = line.indexOf(text, 0, Qt::CaseInsensitive);
        if (pos >= 0)
            line.remove(pos, text.size());
    }
}

void AddScriptOption(const QString &text)
{
    ScriptOptions << text;
}

void ChooseExclusiveOption(const QString &a, const QString &b)
{
    if (!ScriptRunning)
        return;
    const bool hasA = HasScriptKeyword(a, false);
    const bool hasB = HasScriptKeyword(b, false);
    if (hasA && hasB) {
        ShowErrorMessage(GetIntlString(799) + a + GetIntlString(800) + b);
        StopRequested = true;
    } else {
        AddScriptOption(hasB ? b : a);
    }
}

QString FindKeywordValue(const QString &keyword)
{
    for (int i = 0; i < ScriptOptions.size(); ++i) {
        const qsizetype pos = findKeyword(ScriptOptions[i], keyword, kValueBoundary, false);
        if (pos >= 0) {
            recordFound(i, pos);
            return valueText(ScriptOptions[i], pos, keyword);
        }
    }
    return {};
}

QString FindKeywordValueFirstItem(const QString &keyword)
{
    if (ScriptOptions.isEmpty())
        return {};
    const qsizetype pos = findKeyword(ScriptOptions[0], keyword, QLatin1String(), false);
    if (pos < 0)
        return {};
    recordFound(0, pos);
    return valueText(ScriptOptions[0], pos, keyword);
}

// ---- Values -----------------------------------------------------------------

QString TakeNextScriptWord()
{
    if (FoundOptionItem < 0 || FoundOptionItem >= ScriptOptions.size())
        return {};
    const QString &line = ScriptOptions[FoundOptionItem];
    qsizetype start = std::max<qsizetype>(FoundOptionPos - 1, 0);
    while (start < line.size() && line[start] == QLatin1Char(' '))
        ++start;
    qsizetype end = start;
    while (end < line.size() && line[end] != QLatin1Char(' '))
        ++end;
    if (end == start)
        return {};
    const QString word = line.mid(start, end - start);
    // Consumed where it stands: the same word earlier in the statement is
    // another option.
    consumeAt(FoundOptionItem, start, end - start);
    return word;
}

int GetScriptIntOption(const QString &hint, int def, bool firstLineOnly)
{
    bool found = false;
    const QString text = numberTextAfter(hint, firstLineOnly, found);
    if (!found)
        return def;
    int value = 0;
    if (ReadInteger(text, value))
        return value;
    ShowErrorMessage(GetIntlString(801));
    return def;
}

double GetScriptRealOption(const QString &hint, bool firstLineOnly, double def)
{
    bool found = false;
    const QString text = numberTextAfter(hint, firstLineOnly, found);
    if (!found)
        return def;
    double value = 0;
    if (ReadDecimal(text, value))
        return value;
    ShowErrorMessage(GetIntlString(805));
    return def;
}

bool GetScriptSwitch(const QString &keyword, bool def)
{
    if (StopRequested || !HasScriptKeyword(keyword, false))
        return def;
    QString word = TakeNextScriptWord();
    if (word == QLatin1String("=") || word == QLatin1String("("))
        word = TakeNextScriptWord();
    removeFirst(word, QLatin1Char(')'));
    removeFirst(word, QLatin1Char('='));
    const QString upper = word.toUpper();
    if (upper == QLatin1String("ON"))
        return true;
    if (upper == QLatin1String("OFF"))
        return false;
    ScriptError(GetIntlString(803));
    return def;
}

void GetScriptRange(const QString &keyword, double &low, double &high)
{
    if (!HasScriptKeyword(keyword, false))
        return;
    QString &line = ScriptOptions[FoundOptionItem];
    const qsizetype at = FoundOptionPos - 1;
    qsizetype q = at;
    const auto skip = [&](QLatin1String chars) {
        while (q < line.size() && chars.contains(line[q]))
            ++q;
    };
    const auto until = [&](QLatin1String stops) {
        const qsizetype start = q;
        while (q < line.size() && !stops.contains(line[q]))
            ++q;
        return line.mid(start, q - start);
    };
    skip(QLatin1String(" (="));
    const QString first = until(QLatin1String(" ,"));
    skip(QLatin1String(" ,"));
    const QString second = until(QLatin1String(" );"));
    if (q < line.size())
        ++q;  // the closing parenthesis
    line = TrimBlanks(line.left(at) + line.mid(q));

    double value = 0;
    if (ReadDecimal(first, value))
        low = value;
    else
        ScriptError(GetIntlString(804) + first);
    if (ReadDecimal(second, value))
        high = value;
    else
        ScriptError(GetIntlString(804) + second);
}

QString GetScriptParenText(const QString &keyword, const QString &def, bool putBack)
{
    QString text = def;
    QString key = keyword;
    if (key.endsWith(QLatin1Char(')')))
        key.chop(1);
    if (key.endsWith(QLatin1Char('(')))
        key.chop(1);
    if (key.isEmpty() || !HasScriptKeyword(key, false))
        return text;
    QString &line = ScriptOptions[FoundOptionItem];
    const qsizetype at = FoundOptionPos - 1;
    qsizetype q = at;
    while (q < line.size() && line[q] == QLatin1Char(' '))
        ++q;
    if (q < line.size() && line[q] == QLatin1Char('(')) {
        const qsizetype close = line.indexOf(QLatin1Char(')'), q);
        if (close < 0) {
            ScriptError(GetIntlString(806));
        } else {
            text = line.mid(q + 1, close - q - 1);
            line.remove(at, close + 1 - at);
        }
    }
    if (putBack)
        line.insert(at, QLatin1Char(' ') + key + QLatin1Char(' '));
    TrimBlanksInPlace(line);
    return text;
}

QString TakeScriptTextBetween(const QString &keyword1, const QString &keyword2)
{
    if (ScriptOptions.isEmpty() || !FindScriptKeyword(keyword1))
        return {};
    const int firstItem = FoundOptionItem;
    const qsizetype start = FoundOptionPos - 1 + keyword1.size();
    int lastItem = static_cast<int>(ScriptOptions.size()) - 1;
    qsizetype end = ScriptOptions[lastItem].size();
    if (!keyword2.isEmpty()) {
        if (!FindScriptKeyword(keyword2))
            return {};
        lastItem = FoundOptionItem;
        end = FoundOptionPos - 2;  // the separator before the second keyword stays
    }
    if (lastItem < firstItem || (lastItem == firstItem && end < start))
        return {};
    QStringList pieces;
    for (int i = firstItem; i <= lastItem; ++i) {
        QString &line = ScriptOptions[i];
        const qsizetype from = i == firstItem ? std::min(start, line.size()) : 0;
        const qsizetype to = i == lastItem ? std::clamp(end, from, line.size()) : line.size();
        const QString piece = TrimBlanks(line.mid(from, to - from));
        if (!piece.isEmpty())
            pieces << piece;
        line.remove(from, to - from);
        TrimBlanksInPlace(line);
    }
    return pieces.join(QLatin1Char(' '));
}

double ParseScriptNumber(const QString &text)
{
    NumberParseStatus = 0;
    const QString t = TrimBlanks(text);
    if (t.isEmpty()) {
        NumberParseStatus = 1;
        return SystemMissingValue;
    }
    double value = 0;
    if (ReadDecimal(t, value))
        return value;
    NumberParseStatus = 2;
    ScriptError(GetIntlString(798) + t);
    return SystemMissingValue;
}

// ---- Dialogs and the run start -------------------------------------------

int GetScriptListIndex(const QString &hint, int current)
{
    QString list = hint;
    if (list.startsWith(QLatin1Char('@')))
        list = list.mid(list.indexOf(QLatin1Char(',')) + 1);
    const QStringList words = list.split(QLatin1Char(','));
    for (int i = 0; i < words.size(); ++i) {
        QString word = words[i];
        if (word.endsWith(QLatin1Char('(')))
            word.chop(1);
        if (word.isEmpty())
            continue;
        for (QString &line : ScriptOptions)
            TrimBlanksInPlace(line);
        const GivenKeyword given = findGivenKeyword(word, kTestBoundary, true);
        if (given.item < 0)
            continue;
        if (!given.valued)
            consumeAt(given.item, given.pos, word.size());
        return i;
    }
    return current;
}

QString GetScriptEditText(const QString &hint, const QString &current)
{
    if (lastComma(hint) == QLatin1String(")")) {
        if (!pendingListOpen)
            return current;
        pendingListOpen = false;
        return PendingListRest;
    }
    const QString keyword = hintKeyword(hint);
    QString value = FindKeywordValue(keyword);
    if (value.isEmpty())
        return current;
    HasScriptKeyword(value, false);
    value = value.mid(keyword.size());
    cutLeading(value, QLatin1String("\"'="));
    if (!value.isEmpty() && QLatin1String("\"'=").contains(value.back()))
        value.chop(1);
    if (!hint.contains(QLatin1Char('(')))
        return value;
    removeFirst(value, QLatin1Char(')'));
    const qsizetype comma = value.indexOf(QLatin1Char(','));
    PendingListRest = comma < 0 ? QString() : value.mid(comma + 1);
    pendingListOpen = true;
    return comma < 0 ? value : value.left(comma);
}

void SetControlFromScriptOptions(SettingsEntry &entry)
{
    const QString hint = entry.hint();
    switch (entry.kind()) {
    case ControlKind::SpinEdit:
        entry.setValue(GetScriptIntOption(hint, entry.value(), false));
        break;
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: {
        const QString keyword = lastComma(hint);
        if (keyword.isEmpty()) {
            // In a script a box without a keyword is off. A radio button
            // without one is left to the group rule of SetFormFromScriptOptions.
            if (entry.kind() == ControlKind::CheckBox || !entry.radioKey().isEmpty())
                entry.setChecked(false);
            break;
        }
        const GivenKeyword given = findGivenKeyword(keyword, kValueBoundary, true);
        entry.setChecked(given.item >= 0);
        if (given.item < 0)
            break;
        // Only the bare word is consumed: a value written after it
        // ("K(...)", "K=...") is still read by a later control.
        const QString &line = ScriptOptions[given.item];
        const qsizetype end = given.pos + keyword.size();
        if (end == line.size() || line[end] == QLatin1Char(' '))
            consumeAt(given.item, given.pos, keyword.size());
        else
            recordFound(given.item, given.pos);
        break;
    }
    case ControlKind::RadioGroup:
    case ControlKind::DropDownList:
        // Without a keyword a list shows its first item in a script.
        entry.setItemIndex(hint.isEmpty() ? 0 : std::max(GetScriptListIndex(hint, entry.itemIndex()), 0));
        break;
    case ControlKind::EditableCombo:
        entry.setText(GetScriptParenText(hint, entry.text(), false));
        break;
    case ControlKind::NumericEdit: {
        // The control takes only numbers, from the user as from a script: a
        // word that is none is refused and the control keeps its value.
        const QString text = GetScriptEditText(hint, entry.text());
        double value = 0;
        if (text.trimmed().isEmpty() || ReadDecimal(QStringView(text).trimmed(), value))
            entry.setText(text);
        else
            ShowErrorMessage(GetIntlString(805));
        break;
    }
    case ControlKind::Edit:
    case ControlKind::MaskEdit:
        entry.setText(GetScriptEditText(hint, entry.text()));
        break;
    default:
        break;
    }
}

void SetFormFromScriptOptions(const SettingsEntryList &form)
{
    PendingListRest.clear();
    pendingListOpen = false;
    valueKeywords.clear();
    for (const SettingsEntry &entry : form) {
        const QString hint = entry.hint();
        if (hint.startsWith(QLatin1Char('@')) && hint.endsWith(QLatin1String(",=")))
            valueKeywords << hintKeyword(hint);
    }
    for (SettingsEntry &entry : form)
        SetControlFromScriptOptions(entry);
    valueKeywords.clear();
    pendingListOpen = false;

    // A radio group none of whose buttons with a keyword was given checks
    // its one button without a keyword, as the dialog would show it.
    for (SettingsEntry &entry : form) {
        if (entry.kind() != ControlKind::RadioButton || !entry.hint().isEmpty() || entry.radioKey().isEmpty())
            continue;
        const QString key = entry.radioKey();
        int unhinted = 0;
        bool given = false;
        for (const SettingsEntry &other : form) {
            if (other.kind() != ControlKind::RadioButton || other.radioKey().compare(key, Qt::CaseInsensitive) != 0)
                continue;
            if (other.hint().isEmpty())
                ++unhinted;
            else
                given = given || other.checked();
        }
        if (unhinted == 1 && !given)
            entry.setChecked(true);
    }
    ScriptShowPanel = HasScriptKeyword(QStringLiteral("PANEL"), false);
}

bool ScriptRunsWithoutDialog()
{
    if (StopRequested)
        return false;
    if (ScriptRunning) {
        UnknownOptionIndex = -1;
        RemoveScriptKeyword(QStringLiteral("/"));
        RemoveScriptKeyword(QStringLiteral(";"));
        for (int i = 0; i < ScriptOptions.size(); ++i) {
            const QString rest = TrimBlanks(ScriptOptions[i]);
            if (!rest.isEmpty()) {
                UnknownOptionIndex = i;
                ShowErrorMessage(GetIntlString(807) + rest);
                ScriptShowPanel = false;
                StopRequested = true;
                break;
            }
        }
    }
    return ScriptRunning && !ScriptShowPanel && UnknownOptionIndex < 0;
}

// ---- Checks of typed values ------------------------------------------------

bool CheckRecodeSyntax(const QString &rules)
{
    QString s = rules;
    for (const char *word : {"ELSE", "SYSMIS", "MISSING"})
        s.remove(QLatin1String(word), Qt::CaseSensitive);
    const QLatin1String allowed(" ,-.=Ee");
    int depth = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            depth += c == QLatin1Char('(') ? 1 : -1;
            if (depth < 0 || depth > 1) {
                ShowErrorMessage(GetIntlString(796));
                return false;
            }
        } else if (!isAsciiDigit(c) && !allowed.contains(c)) {
            ShowErrorMessage(GetIntlString(795) + QString::number(i + 1));
            return false;
        }
    }
    if (depth != 0) {
        ShowErrorMessage(GetIntlString(797));
        return false;
    }
    return true;
}

bool CheckVariableName(const QString &name)
{
    if (name.size() >= 1 && name.size() <= 10 && name[0] >= QLatin1Char('A') && name[0] <= QLatin1Char('Z'))
        return true;
    ShowErrorMessage(GetIntlString(808) + name);
    return false;
}

QChar FilterIntegerKey(QChar key, const QString &text)
{
    if (key == QChar(8) || isAsciiDigit(key))
        return key;
    if (key == QLatin1Char('-') && !text.contains(QLatin1Char('-')))
        return key;
    return {};
}

QChar FilterVarNameKey(QChar key, const QString & /*text*/, bool allowDigits)
{
    if (key >= QLatin1Char('a') && key <= QLatin1Char('z'))
        key = key.toUpper();
    if (key == QChar(8) || (key >= QLatin1Char('A') && key <= QLatin1Char('Z')))
        return key;
    if (allowDigits && (isAsciiDigit(key) || key == QLatin1Char('_')))
        return key;
    return {};
}
