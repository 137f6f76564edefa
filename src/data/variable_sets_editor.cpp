/*
 * Edits a list of variable sets handed over by value, one current set at a time. The current index
 * is -1 exactly when there are no sets, and the member operations then change nothing. Each member
 * edit takes the list from members(), changes it and writes it back through storeMembers, so
 * members that are not among the known variables drop out of the set at that point.
 */
#include "data/variable_sets_editor.h"

#include <QSet>

#include <algorithm>

namespace {

QString setName(const QString &name)
{
    // Trimming comes before the cut, so leading blanks do not use up the 30 characters.
    return name.trimmed().left(kMaxSetNameLength);
}

QSet<QString> upperSet(const QStringList &names)
{
    QSet<QString> set;
    for (const QString &n : names)
        set.insert(n.toUpper());
    return set;
}

}  // namespace

VariableSetsEditor::VariableSetsEditor(VariableSetList sets, QStringList variables)
    : m_sets(std::move(sets)), m_variables(std::move(variables)), m_current(m_sets.isEmpty() ? -1 : 0)
{
}

QStringList VariableSetsEditor::setNames() const
{
    QStringList names;
    for (const TVariableSet &s : m_sets)
        names << s.Name;
    return names;
}

void VariableSetsEditor::select(int index)
{
    // An index out of range falls back to the first set, or to -1 when there is none.
    m_current = (index >= 0 && index < m_sets.size()) ? index : (m_sets.isEmpty() ? -1 : 0);
}

QStringList VariableSetsEditor::members() const
{
    if (m_current < 0)
        return {};
    const QSet<QString> known = upperSet(m_variables);
    QStringList shown;
    for (const QString &m : m_sets.at(m_current).Members)
        if (known.contains(m.toUpper()))
            shown << m;
    return shown;
}

QStringList VariableSetsEditor::available(const QStringList &candidates) const
{
    const QSet<QString> inSet = upperSet(members());
    QStringList out;
    for (const QString &c : candidates)
        if (!inSet.contains(c.toUpper()))
            out << c;
    return out;
}

void VariableSetsEditor::storeMembers(const QStringList &members)
{
    if (m_current >= 0)
        m_sets[m_current].Members = members;
}

void VariableSetsEditor::addMembers(const QStringList &names)
{
    if (m_current < 0)
        return;
    QStringList shown = members();
    QSet<QString> inSet = upperSet(shown);
    for (const QString &n : names)
        if (!inSet.contains(n.toUpper())) {
            shown << n;
            // Adding the name here as well keeps a repeat within the same call out: "age" and
            // "AGE" give one member.
            inSet.insert(n.toUpper());
        }
    storeMembers(shown);
}

void VariableSetsEditor::removeMembers(const QStringList &names)
{
    if (m_current < 0)
        return;
    const QSet<QString> gone = upperSet(names);
    QStringList shown = members();
    shown.erase(std::remove_if(shown.begin(), shown.end(), [&](const QString &m) { return gone.contains(m.toUpper()); }),
                shown.end());
    storeMembers(shown);
}

QList<int> VariableSetsEditor::moveUp(const QList<int> &rows)
{
    QStringList shown = members();
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    QList<int> moved;
    for (int r : sorted) {
        // Rows are taken from the top down, and a row stays put when the one above it is a
        // selected row that could not move. Rows 1 and 2 of A B C give B C A and return 0 and 1;
        // rows 0 and 1 both stay, where a bare swap would have exchanged them.
        if (r >= 1 && r < shown.size() && !moved.contains(r - 1)) {
            shown.swapItemsAt(r, r - 1);
            moved << r - 1;
        } else if (r >= 0 && r < shown.size()) {
            moved << r;
        }
    }
    storeMembers(shown);
    return moved;
}

QList<int> VariableSetsEditor::moveDown(const QList<int> &rows)
{
    QStringList shown = members();
    QList<int> sorted = rows;
    // The mirror of moveUp has to start from the bottom, so that each row finds the place below it
    // already vacated: rows 0 and 1 of A B C give C A B.
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    QList<int> moved;
    for (int r : sorted) {
        if (r >= 0 && r + 1 < shown.size() && !moved.contains(r + 1)) {
            shown.swapItemsAt(r, r + 1);
            moved << r + 1;
        } else if (r >= 0 && r < shown.size()) {
            moved << r;
        }
    }
    storeMembers(shown);
    // The new positions were collected from the bottom up, here 2 then 1, and are returned in
    // ascending order.
    std::sort(moved.begin(), moved.end());
    return moved;
}

bool VariableSetsEditor::addSet(const QString &name)
{
    const QString n = setName(name);
    if (n.isEmpty())
        return false;
    m_sets.append(TVariableSet{n, {}});
    m_current = int(m_sets.size()) - 1;
    return true;
}

bool VariableSetsEditor::renameSet(const QString &name)
{
    const QString n = setName(name);
    if (n.isEmpty() || m_current < 0)
        return false;
    m_sets[m_current].Name = n;
    return true;
}

void VariableSetsEditor::deleteSet()
{
    if (m_current < 0)
        return;
    m_sets.removeAt(m_current);
    // The first remaining set becomes current, whichever one was deleted.
    m_current = m_sets.isEmpty() ? -1 : 0;
}
