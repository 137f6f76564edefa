/*
 * Walks a dialog's entries in order and appends what they contribute to one growing list of items.
 * For each entry counted() first decides, against the items recorded so far, whether it takes part
 * and under which keyword; ExtractOptions then picks the Add function or extractEdit by control
 * kind. The list is both the output and the state: conditions, closers and "=" values look at or
 * change what earlier entries left, so the order of the form decides the result.
 */
#include "core/option_extraction.h"

#include <optional>

namespace {

// The same three kinds that ExtractOptions sends to extractEdit. The two lists must agree, or
// partnerHoldsText would overlook the closing half of a pair.
bool isEditKind(ControlKind kind)
{
    return kind == ControlKind::Edit || kind == ControlKind::NumericEdit || kind == ControlKind::MaskEdit;
}

// The last item opened a list ("MAVG(", "RANGE(1", "(1") and did not close it.
bool lastItemOpen(const QStringList &recorded)
{
    if (recorded.isEmpty())
        return false;
    const QString &last = recorded.back();
    // Parentheses are not paired up: a single ")" anywhere in the item makes it closed. "MAVG(3"
    // is open, "MAVG(3)" is not.
    return last.contains(QLatin1Char('(')) && !last.contains(QLatin1Char(')'));
}

struct Counted
{
    QString keyword;  // the hint, or its part after the condition
    QString sub;      // the condition keyword of "@SUB,..." (empty without one)
};

// What an entry records under, or nothing when it does not count.
std::optional<Counted> counted(const SettingsEntry &entry, const QStringList &recorded)
{
    const QString hint = entry.hint();
    if (hint.isEmpty() || !entry.isVisible() || !entry.isEnabled())
        return std::nullopt;
    if (!hint.startsWith(QLatin1Char('@')))
        return Counted{hint, {}};
    const qsizetype comma = hint.indexOf(QLatin1Char(','));
    if (comma < 0)
        return std::nullopt;
    // "@MAVG,=" has its comma at 5, so the condition is the 4 characters "MAVG" and the keyword is
    // "=". Only the first comma splits, so "@SUB,A,B" leaves the list "A,B" whole for AddList.
    const QString sub = hint.mid(1, comma - 1);
    // contains() compares whole items, case included. Once SUB has become "SUB=5", a later
    // "@SUB,..." entry no longer counts, so entries that add a value to SUB belong after the
    // others that depend on it.
    const bool holds = sub == QLatin1String("(") ? lastItemOpen(recorded) : recorded.contains(sub);
    if (!holds)
        return std::nullopt;
    return Counted{hint.mid(comma + 1), sub};
}

QString recordedText(const SettingsEntry &entry)
{
    // Commas become points in numeric edits alone ("1,5" gives "1.5"); in other edits a comma may
    // be part of the text and stays.
    QString text = entry.text().trimmed();
    if (entry.kind() == ControlKind::NumericEdit)
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

// "=value" after the item SUB, wherever it stands among the items.
void appendValueTo(QStringList &recorded, const QString &sub, const QString &value)
{
    // Looks for an item equal to SUB, the latest one if it occurs twice. An item that already
    // carries a value does not match.
    const qsizetype at = recorded.lastIndexOf(sub);
    if (at >= 0 && !value.isEmpty())
        recorded[at] += QLatin1Char('=') + value;
}

// The partner of a "KEY(" edit: the ")" edit right after it, when it
// counts and holds a text.
bool partnerHoldsText(const SettingsEntryList &form, std::size_t index, const QStringList &recorded)
{
    if (index + 1 >= form.size())
        return false;
    const SettingsEntry &next = form[index + 1];
    // Judged before the opener itself is appended, so a partner whose condition depends on that
    // opener does not count yet.
    const auto c = counted(next, recorded);
    return c && isEditKind(next.kind()) && c->keyword == QLatin1String(")") && !recordedText(next).isEmpty();
}

// True when the edit recorded something.
bool extractEdit(const SettingsEntryList &form, std::size_t index, const Counted &c, QStringList &recorded)
{
    // The whole list is compared afterwards, not its length, because a closer or "=" changes an
    // existing item in place.
    const QStringList before = recorded;
    const QString text = recordedText(form[index]);
    const QString &keyword = c.keyword;
    if (keyword == QLatin1String("=")) {
        appendValueTo(recorded, c.sub, text);
    } else if (keyword == QLatin1String(")") || keyword == QLatin1String("()")) {
        // Closers act on the list opened just before them, also when empty.
        if (lastItemOpen(recorded))
            AddString(recorded, keyword, text);
    } else if (!text.isEmpty()
               || (keyword.endsWith(QLatin1Char('(')) && partnerHoldsText(form, index, recorded))) {
        // An empty opener goes in when its partner has a text, so that the ")" edit finds an open
        // item: an empty text and "5" give "RANGE(" and then "RANGE(,5)".
        AddString(recorded, keyword, text);
    }
    return recorded != before;
}

} // namespace

void AddBoolean(QStringList &recorded, bool flag, const QString &keyword)
{
    if (flag && !keyword.isEmpty())
        recorded << keyword;
}

void AddBetween(QStringList &recorded, bool flag, const QString &keyword1, const QString &keyword2)
{
    // Unlike AddBoolean, this appends an empty keyword too, as an empty item.
    recorded << (flag ? keyword1 : keyword2);
}

void AddInteger(QStringList &recorded, const QString &keyword, int value)
{
    if (keyword == QLatin1String("=")) {
        // With no item to attach to, the value is dropped.
        if (!recorded.isEmpty())
            recorded.back() += QLatin1Char('=') + QString::number(value);
        return;
    }
    recorded << keyword + QLatin1Char('=') + QString::number(value);
}

void AddReal(QStringList &recorded, const QString &keyword, double value)
{
    // 15 significant digits keep 0.1 as "0.1" instead of showing the binary remainder, and
    // QString::number writes "." in any locale.
    const QString number = QString::number(value, 'g', 15);
    if (keyword == QLatin1String("=")) {
        if (!recorded.isEmpty())
            recorded.back() += QLatin1Char('=') + number;
        return;
    }
    recorded << keyword + QLatin1Char('=') + number;
}

void AddString(QStringList &recorded, const QString &keyword, const QString &value)
{
    if (keyword == QLatin1String("=")) {
        // An empty value leaves the option without one: a checked box
        // still replays checked.
        if (!value.isEmpty() && !recorded.isEmpty())
            recorded.back() += QLatin1Char('=') + value;
    } else if (keyword.contains(QLatin1String("=\""))) {
        recorded << keyword + value + QLatin1Char('"');
    } else if (keyword == QLatin1String("()")) {
        // The exact keywords "()" and ")" are tested before the general forms below; otherwise
        // "()" would open a new item and ")" would be recorded as ")=value".
        if (!recorded.isEmpty() && recorded.back().contains(QLatin1Char('(')))
            recorded.back() += value + QLatin1Char(')');
    } else if (keyword == QLatin1String(")")) {
        if (recorded.isEmpty())
            return;
        // Does not check that the item is open; extractEdit does so before it calls.
        recorded.back() += QLatin1Char(',') + value + QLatin1Char(')');
        // Two empty halves: "RANGE(" becomes "RANGE(,)", which says nothing, and the item goes.
        if (recorded.back().contains(QLatin1String("(,)")))
            recorded.removeLast();
    } else if (keyword.contains(QLatin1Char('('))) {
        recorded << keyword + value + (keyword.contains(QLatin1String("()")) ? QStringLiteral(")") : QString());
    } else {
        recorded << keyword + QLatin1Char('=') + value;
    }
}

void AddList(QStringList &recorded, const QString &keywordList, int position)
{
    const QStringList elements = keywordList.split(QLatin1Char(','));
    // Covers -1 for no selection. An empty element lets a choice record nothing: in "A,,C"
    // position 1 does.
    if (position < 0 || position >= elements.size() || elements[position].isEmpty())
        return;
    recorded << elements[position];
}

void AddGraphics(QStringList &recorded, bool table, bool graphics, const QString &keyword)
{
    if (table && graphics)
        recorded << keyword;
    else if (table)
        recorded << keyword + QLatin1String("=T");
    else if (graphics)
        recorded << keyword + QLatin1String("=G");
}

void ReplaceOption(QStringList &recorded, const QString &oldText, const QString &newText)
{
    for (QString &item : recorded) {
        // Matches parts of words as well: replacing "LOG" also changes "LOGIT".
        const qsizetype at = item.indexOf(oldText);
        if (at >= 0)
            item.replace(at, oldText.size(), newText);
    }
}

void ExtractOptions(const SettingsEntryList &form, QStringList &recorded, QStringList *participants)
{
    for (std::size_t i = 0; i < form.size(); ++i) {
        const SettingsEntry &entry = form[i];
        // Evaluated anew for each entry, since the items just appended may fulfil or end a
        // condition.
        const auto c = counted(entry, recorded);
        if (!c)
            continue;
        // Stays true for an unchecked box or an empty list element: the entry counted, though it
        // added no item.
        bool tookPart = true;
        switch (entry.kind()) {
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
            AddBoolean(recorded, entry.checked(), c->keyword);
            break;
        case ControlKind::RadioGroup:
        case ControlKind::DropDownList:
            AddList(recorded, c->keyword, entry.itemIndex());
            break;
        case ControlKind::Edit:
        case ControlKind::NumericEdit:
        case ControlKind::MaskEdit:
            tookPart = extractEdit(form, i, *c, recorded);
            break;
        case ControlKind::SpinEdit:
            // AddInteger would attach "=value" to the last item, but SUB may stand further up the
            // list.
            if (c->keyword == QLatin1String("="))
                appendValueTo(recorded, c->sub, QString::number(entry.value()));
            else
                AddInteger(recorded, c->keyword, entry.value());
            break;
        case ControlKind::EditableCombo: {
            const QString text = entry.text();
            // A combo has no partner edit to close its list, so the ")" travels with the text. An
            // empty text is still recorded, as "KEY()" or "KEY=".
            AddString(recorded, c->keyword, c->keyword.endsWith(QLatin1Char('(')) ? text + QLatin1Char(')') : text);
            break;
        }
        default:
            tookPart = false;
            break;
        }
        if (participants && tookPart)
            participants->push_back(entry.name());
    }
}
