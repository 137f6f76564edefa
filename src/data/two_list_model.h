#pragma once
// The two lists of the choosing dialogs (find duplicates, append variables,
// select variables): names move between a left list, kept sorted or in file
// order, and a right list in the order chosen, through one move button
// whose direction follows the list last clicked.
#include <QList>
#include <QString>
#include <QStringList>

class TwoListModel
{
public:
    // The left list's names when it is not sorted come from `fileOrder`
    // (every name that may stand in the left list, in file order).
    void setLists(const QStringList &left, const QStringList &right);
    void setFileOrder(const QStringList &fileOrder);
    void setLeftSorted(bool sorted);
    bool leftSorted() const { return m_sorted; }

    const QStringList &left() const { return m_left; }
    const QStringList &right() const { return m_right; }

    // ">" after a click on the left list, "<" after one on the right.
    void clickLeft() { m_include = true; }
    void clickRight() { m_include = false; }
    bool including() const { return m_include; }
    QString buttonCaption() const { return m_include ? QStringLiteral(">") : QStringLiteral("<"); }

    // Moves the names at the selected rows of the list the button points
    // from: ">" appends them to the right list (names it holds already
    // stay where they are), "<" puts them back into the left list in their
    // place. Returns the row of that list to select afterwards: the row of
    // the last name moved, or the last row when the list got shorter; -1
    // when the list is empty or nothing moved.
    int move(const QList<int> &selectedRows);

    // OK needs at least one name in the right list.
    bool acceptable() const { return !m_right.isEmpty(); }

private:
    void refillLeft();

    QStringList m_left;
    QStringList m_right;
    QStringList m_fileOrder;
    bool m_hasFileOrder = false;
    bool m_sorted = true;
    bool m_include = true;
};
