/*
 * Holds two name lists and moves names between them, taking the source list from m_include. The
 * left list is either sorted ignoring case or rebuilt from m_fileOrder without the names on the
 * right, so file order takes effect only once setFileOrder has been called.
 */
#include "data/two_list_model.h"

#include <algorithm>

void TwoListModel::setLists(const QStringList &left, const QStringList &right)
{
    m_left = left;
    m_right = right;
    if (m_sorted)
        m_left.sort(Qt::CaseInsensitive);
}

void TwoListModel::setFileOrder(const QStringList &fileOrder)
{
    m_fileOrder = fileOrder;
    m_hasFileOrder = true;
    refillLeft();
}

void TwoListModel::setLeftSorted(bool sorted)
{
    m_sorted = sorted;
    if (sorted)
        m_left.sort(Qt::CaseInsensitive);
    else
        refillLeft();
}

void TwoListModel::refillLeft()
{
    if (!m_hasFileOrder)
        return;
    m_left.clear();
    for (const QString &name : m_fileOrder)
        if (!m_right.contains(name, Qt::CaseInsensitive))
            m_left << name;
    if (m_sorted)
        m_left.sort(Qt::CaseInsensitive);
}

int TwoListModel::move(const QList<int> &selectedRows)
{
    QStringList &from = m_include ? m_left : m_right;
    QList<int> rows;
    for (int r : selectedRows)
        if (r >= 0 && r < from.size() && !rows.contains(r))
            rows << r;
    if (rows.isEmpty())
        return -1;
    std::sort(rows.begin(), rows.end());
    QStringList moved;
    for (int r : rows)
        moved << from[r];
    // Removing from the highest row down keeps the remaining row numbers valid.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        from.removeAt(*it);
    if (m_include) {
        for (const QString &name : moved)
            if (!m_right.contains(name, Qt::CaseInsensitive))
                m_right << name;
    } else {
        for (const QString &name : moved)
            if (!m_left.contains(name, Qt::CaseInsensitive))
                m_left << name;
        if (m_sorted)
            m_left.sort(Qt::CaseInsensitive);
        else
            refillLeft();
    }
    if (from.isEmpty())
        return -1;
    // Moving rows 2 and 4 out of five leaves three names, so min(4, 2) selects row 2.
    return std::min(rows.last(), static_cast<int>(from.size()) - 1);
}
