#pragma once
// The editing state of the "Define set of variables" dialog, without
// widgets: a working copy of the variable sets, the chosen set and the
// members it shows. The dialog mirrors it; OK writes the copy back.
#include "data/variable_sets.h"

#include <QList>
#include <QString>
#include <QStringList>

class VariableSetsEditor
{
public:
    // sets: the sets as stored; variables: the names of the file's variables
    // (members that are no longer among them are not shown).
    VariableSetsEditor(VariableSetList sets, QStringList variables);

    const VariableSetList &sets() const { return m_sets; }
    QStringList setNames() const;
    int current() const { return m_current; }  // -1 without any set
    void select(int index);

    // The chosen set's members that are still variables, in member order.
    QStringList members() const;
    // The names of candidates (one type group, already in display order)
    // less those shown as members.
    QStringList available(const QStringList &candidates) const;

    // ">": the names go to the end of the member list.
    void addMembers(const QStringList &names);
    // "<": the names leave the member list.
    void removeMembers(const QStringList &names);
    // Up / DN: the rows (of members()) change place with their neighbour;
    // returns the rows where the moved members now are.
    QList<int> moveUp(const QList<int> &rows);
    QList<int> moveDown(const QList<int> &rows);

    // A blank name is refused (a set with an empty name line is lost when
    // the file is read again); longer names are cut to 30 characters.
    // Duplicate names are allowed.
    bool addSet(const QString &name);
    bool renameSet(const QString &name);
    // Removes the chosen set and selects the first one; asks nothing.
    void deleteSet();

private:
    // Every edit stores the shown members, so vanished variables leave.
    void storeMembers(const QStringList &members);
    VariableSetList m_sets;
    QStringList m_variables;
    int m_current = -1;
};
