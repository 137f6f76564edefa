/*
 * Keeps a notebook as one flat list in tree order, where an item's level and place decide which
 * tab a page belongs to. Edits go through insertItem and removeItems, which shift the selection
 * and CurrentPageNo along; dropPage does its own shifting so that a moved page stays selected.
 * Changes are announced by signals, and between beginUpdate and endUpdate the structure and
 * selection signals are held back and sent once at the end. The index of the last level-0 item is
 * cached to make appending cheap, so any change of order or level must update or forget it.
 */
#include "notebook/notebook_model.h"

#include "core/message_table.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

// Day 0 of the day numbers; the fraction is the time of day, so 1.25 is 31 December 1899, 06:00.
const QDate kDayZero(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

NotebookItem makeTab(const QString &name)
{
    NotebookItem tab;
    tab.isTab = true;
    tab.level = 0;
    tab.title = name;
    return tab;
}

} // namespace

// Uses local clock time: 1 January 1900, 12:00 gives 2 + 0.5 = 2.5. Before day zero the fraction
// still counts forward, so 29 December 1899, 18:00 is -1 + 0.75 = -0.25.
double DateTimeToDayNumber(const QDateTime &moment)
{
    const QDateTime local = moment.toLocalTime();
    const double days = double(kDayZero.daysTo(local.date()));
    return days + local.time().msecsSinceStartOfDay() / kMsPerDay;
}

QDateTime DayNumberToDateTime(double dayNumber)
{
    // Values that are not finite or lie more than 3 million days (about 8200 years) away give day
    // zero, which keeps the integer conversions below in range.
    if (!std::isfinite(dayNumber) || std::fabs(dayNumber) > 3.0e6)
        return QDateTime(kDayZero, QTime(0, 0));
    // floor, not truncation, matches the forward fraction of negative values: -0.25 splits into
    // day -1 and 0.75.
    const double whole = std::floor(dayNumber);
    qint64 ms = qint64(std::llround((dayNumber - whole) * kMsPerDay));
    qint64 days = qint64(whole);
    // Rounding can reach a full day, which is no valid time: 2.999999999999 rounds to 86400000 ms
    // and becomes day 3, 00:00.
    if (ms >= qint64(kMsPerDay)) {
        ms -= qint64(kMsPerDay);
        ++days;
    }
    return QDateTime(kDayZero.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

double CurrentDayNumber()
{
    return DateTimeToDayNumber(QDateTime::currentDateTime());
}

NotebookItem MakePage(const QString &title, const QString &dataFile, const QString &content, double time)
{
    NotebookItem page;
    page.isTab = false;
    page.level = 1;
    page.title = title;
    page.dataFile = dataFile;
    page.content = content;
    page.time = time;
    return page;
}

NotebookModel::NotebookModel(QObject *parent) : QObject(parent)
{
    reset();
}

// The parent is the nearest level-0 item before the page, if that is a tab. -1 stands for a tab,
// an invalid index or a page without a tab.
int NotebookModel::parentOf(int index) const
{
    if (!isPage(index) || item(index).level == 0)
        return -1;
    const int top = lastTopLevel();
    // Behind the last level-0 item the cached index answers without a search.
    if (index > top)
        return top >= 0 && item(top).isTab ? top : -1;
    for (int i = index - 1; i >= 0; --i)
        if (item(i).level == 0)
            return item(i).isTab ? i : -1;
    return -1;
}

// Gives the index just past the tab's last page, which is also where a new last page goes. With a
// tab at 0, pages at 1 and 2 and a tab at 3, the result for 0 is 3.
int NotebookModel::endOfChildren(int tab) const
{
    // The test for tab >= 0 keeps -1 from matching lastTopLevel()'s "none".
    if (tab >= 0 && tab == lastTopLevel())
        return count();
    int i = tab + 1;
    while (i < count() && item(i).level > 0)
        ++i;
    return i;
}

int NotebookModel::pageCount() const
{
    return int(std::count_if(m_items.begin(), m_items.end(), [](const NotebookItem &it) { return !it.isTab; }));
}

// Counts pages up to and including index; for a tab this is the number of pages before it.
int NotebookModel::pageNumberOf(int index) const
{
    int n = 0;
    for (int i = 0; i <= index && i < count(); ++i)
        if (!item(i).isTab)
            ++n;
    return n;
}

// An invalid index clears the selection. CurrentPageNo is not changed here.
void NotebookModel::select(int index)
{
    const int target = isValidIndex(index) ? index : -1;
    if (target == m_selected)
        return;
    m_selected = target;
    selectionDidChange();
}

QString NotebookModel::pageCounterText() const
{
    if (m_selected < 0 || CurrentPageNo < 0)
        return GetIntlString(981);
    return GetIntlString(561) + QString::number(pageNumberOf(m_selected)) + GetIntlString(559)
           + QString::number(pageCount());
}

// Leaves one tab, nothing selected, and ModifiedBN and CurrentPageNo as they were; callers set
// those themselves.
void NotebookModel::reset()
{
    clear();
    appendTab(firstTabName());
}

void NotebookModel::clear()
{
    m_items.clear();
    // The cached index would otherwise point into the emptied list.
    forgetLastTopLevel();
    m_selected = -1;
    structureDidChange();
    selectionDidChange();
}

int NotebookModel::appendTab(const QString &name)
{
    insertItem(count(), makeTab(name));
    return count() - 1;
}

// The level of the given page is ignored: it becomes 1 if the last level-0 item is a tab, else 0.
// ModifiedBN stays as it is, so loading does not count as an edit.
int NotebookModel::appendPage(const NotebookItem &page)
{
    NotebookItem p = page;
    p.isTab = false;
    const int top = lastTopLevel();
    p.level = top >= 0 && item(top).isTab ? 1 : 0;
    insertItem(count(), p);
    return count() - 1;
}

int NotebookModel::addPage(const QString &title, const QString &dataFile, const QString &content, double time)
{
    // Sent before the selection is read, so a selection changed by a directly connected listener
    // decides where the page goes.
    emit pageAboutToBeAdded();
    ModifiedBN = true;
    // The page joins the selected tab or the selected page's tab; with no selection, the first
    // item if that is a tab. Otherwise it goes to the end at level 0.
    int tab = -1;
    if (isPage(m_selected))
        tab = parentOf(m_selected);
    else if (isTab(m_selected))
        tab = m_selected;
    else if (m_selected < 0)
        tab = isTab(0) ? 0 : -1;

    NotebookItem page = MakePage(title, dataFile, content, time);
    int position;
    if (tab >= 0) {
        position = endOfChildren(tab);
        page.level = 1;
        m_items[std::size_t(tab)].expanded = true;
    } else {
        position = count();
        page.level = 0;
    }
    insertItem(position, page);
    // Outside an update, insertItem has already sent structureChanged with the old selection; the
    // new one is announced separately here.
    m_selected = position;
    CurrentPageNo = position;
    selectionDidChange();
    return position;
}

int NotebookModel::splitTab(const QString &name, bool after)
{
    // Without a selected page inside a tab, the new tab goes to the front. With a tab at 0, pages
    // at 1 to 3 and page 2 selected, "after" gives position 3 and moves page 3 to the new tab;
    // "before" gives 2 and moves pages 2 and 3.
    int position = 0;
    if (isPage(m_selected) && parentOf(m_selected) >= 0)
        position = m_selected + (after ? 1 : 0);
    // The pages from the position to the end of the old tab now follow the
    // new tab, so they become its pages.
    insertItem(position, makeTab(name));
    ModifiedBN = true;
    return position;
}

// Returns -1 and changes nothing when no item is selected or a note may not go before the selected
// one.
int NotebookModel::insertNote(bool after, const QString &dataFile, double time)
{
    if (m_selected < 0 || (!after && !canInsertBefore()))
        return -1;
    NotebookItem page = MakePage(QStringLiteral("NOTE"), dataFile, QString(), time);
    const NotebookItem &target = item(m_selected);
    int position;
    if (!target.isTab) {
        page.level = target.level;
        position = m_selected + (after ? 1 : 0);
    } else if (after) {
        // Behind a selected tab means its first page, not its last.
        page.level = 1;
        position = m_selected + 1;
        m_items[std::size_t(m_selected)].expanded = true;
    } else {
        // the end of the preceding tab (a top-level page there: just before
        // the selected tab, at top level)
        int previous = m_selected - 1;
        // Finds the level-0 item before the selected tab. With a tab at 0, a page at 1 and the
        // selected tab at 2, the note takes position 2 at level 1, so it ends the first tab and
        // the selected one moves to 3.
        while (previous >= 0 && item(previous).level > 0)
            --previous;
        page.level = previous >= 0 && item(previous).isTab ? 1 : 0;
        position = m_selected;
    }
    insertItem(position, page);
    ModifiedBN = true;
    m_selected = position;
    CurrentPageNo = position;
    selectionDidChange();
    return position;
}

bool NotebookModel::deleteSelected()
{
    if (m_selected < 0)
        return false;
    const int first = m_selected;
    // Deleting a tab takes its pages with it.
    const int last = isTab(first) ? endOfChildren(first) - 1 : first;
    removeItems(first, last);
    ModifiedBN = true;
    if (isEmpty()) {
        reset();
        CurrentPageNo = 0;
        return true;
    }
    // removeItems has cleared the selection. The item that moved into the gap is selected, or the
    // last one if the gap was at the end.
    m_selected = std::min(first, count() - 1);
    CurrentPageNo = m_selected;
    selectionDidChange();
    return true;
}

void NotebookModel::rename(int index, const QString &text)
{
    // An unchanged title neither sets ModifiedBN nor sends a signal.
    if (!isValidIndex(index) || item(index).title == text)
        return;
    m_items[std::size_t(index)].title = text;
    ModifiedBN = true;
    if (!isUpdating())
        emit itemChanged(index);
}

void NotebookModel::setContent(int index, const QString &content)
{
    if (!isPage(index))
        return;
    m_items[std::size_t(index)].content = content;
    ModifiedBN = true;
    // During an update itemChanged is dropped, not postponed like the other two signals.
    if (!isUpdating())
        emit itemChanged(index);
}

void NotebookModel::setExpanded(int index, bool expanded)
{
    if (isValidIndex(index))
        m_items[std::size_t(index)].expanded = expanded;
}

// For a page as target, the dragged page ends up at the target's index in both directions: from 4
// to 2 it goes before the target, from 2 to 4 behind it.
DropAction NotebookModel::dropAction(int from, int target) const
{
    if (!isPage(from) || !isValidIndex(target))
        return DropAction::Refused;
    if (isTab(target))
        return DropAction::EndOfTab;
    return target <= from ? DropAction::BeforeTarget : DropAction::AfterTarget;
}

int NotebookModel::dropPage(int from, int target)
{
    const DropAction action = dropAction(from, target);
    if (action == DropAction::Refused)
        return -1;
    NotebookItem page = item(from);
    int position;
    int level;
    switch (action) {
    case DropAction::EndOfTab:
        position = endOfChildren(target);
        level = 1;
        m_items[std::size_t(target)].expanded = true;
        break;
    case DropAction::BeforeTarget:
        position = target;
        level = item(target).level;
        break;
    default:
        position = target + 1;
        level = item(target).level;
        break;
    }
    // Both positions mean the same place, since taking the page out closes the gap. The level can
    // still change: a level-0 page right behind a tab, dropped on that tab, stays put and becomes
    // its page.
    if (position == from || position == from + 1) {
        // already there: only the level may change
        if (page.level == level)
            return from;
        m_items[std::size_t(from)].level = level;
        forgetLastTopLevel();
        structureDidChange();
        ModifiedBN = true;
        return from;
    }
    page.level = level;
    const int selectedBefore = m_selected;
    // removeItems would clear the selection if the moved page holds it, so the list is edited
    // directly.
    m_items.erase(m_items.begin() + from);
    forgetLastTopLevel();
    // position was counted with the page still in the list.
    if (position > from)
        --position;
    m_items.insert(m_items.begin() + position, page);
    ModifiedBN = true;
    // the selection and the shown page keep their items
    auto follow = [&](int index) {
        // Repeats the removal, then the insertion, on an index. Moving 1 to 3 turns 2 into 1 and 3
        // into 2, while 4 drops to 3 and returns to 4.
        if (index == from)
            return position;
        if (index > from)
            --index;
        if (index >= position)
            ++index;
        return index;
    };
    if (selectedBefore >= 0)
        m_selected = follow(selectedBefore);
    if (CurrentPageNo >= 0 && CurrentPageNo < count())
        CurrentPageNo = follow(CurrentPageNo);
    structureDidChange();
    if (m_selected != selectedBefore)
        selectionDidChange();
    return position;
}

int NotebookModel::previousPage(int index) const
{
    // An index beyond the end starts the search at the last item.
    for (int i = std::min(index, count()) - 1; i >= 1; --i)
        if (isPage(i))
            return i;
    return -1;
}

int NotebookModel::nextPage(int index) const
{
    // An index of -1 starts the search at the first item.
    for (int i = index + 1; i < count(); ++i)
        if (isPage(i))
            return i;
    return -1;
}

void NotebookModel::beginUpdate()
{
    ++m_updateDepth;
}

void NotebookModel::endUpdate()
{
    // A call without a matching beginUpdate is ignored; in nested updates the outermost end sends
    // the signals.
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth > 0)
        return;
    if (m_pendingStructure) {
        // Cleared before the signal, so a change made by a listener in an update of its own is not
        // lost. The structure goes first, so listeners know the items before the selection refers
        // to them.
        m_pendingStructure = false;
        emit structureChanged();
    }
    if (m_pendingSelection) {
        m_pendingSelection = false;
        emit selectionChanged(m_selected);
    }
}

// The selection and the shown page keep pointing at the same items while
// others are inserted or removed around them.
void NotebookModel::insertItem(int position, const NotebookItem &item)
{
    // Taken before the insertion changes count(). An append can only make the new item the last
    // level-0 one, so a known cache is adjusted instead of searched again.
    const bool atEnd = position == count();
    m_items.insert(m_items.begin() + position, item);
    if (atEnd && m_lastTopLevelKnown) {
        if (item.level == 0)
            m_lastTopLevel = position;
    } else {
        forgetLastTopLevel();
    }
    if (CurrentPageNo >= position && CurrentPageNo > 0)
        ++CurrentPageNo;
    structureDidChange();
    if (m_selected >= position) {
        ++m_selected;
        selectionDidChange();
    }
}

// Both ends are included: removing 2 to 4 turns a CurrentPageNo of 6 into 3, and one inside the
// range into -1.
void NotebookModel::removeItems(int first, int last)
{
    m_items.erase(m_items.begin() + first, m_items.begin() + last + 1);
    forgetLastTopLevel();
    const int n = last - first + 1;
    if (CurrentPageNo > last)
        CurrentPageNo -= n;
    else if (CurrentPageNo >= first)
        CurrentPageNo = -1;
    structureDidChange();
    if (m_selected > last) {
        m_selected -= n;
        selectionDidChange();
    } else if (m_selected >= first) {
        m_selected = -1;
        selectionDidChange();
    }
}

int NotebookModel::lastTopLevel() const
{
    // The separate flag is needed because -1 is itself a valid result, meaning that no level-0
    // item exists.
    if (!m_lastTopLevelKnown) {
        m_lastTopLevel = -1;
        for (int i = count() - 1; i >= 0; --i)
            if (item(i).level == 0) {
                m_lastTopLevel = i;
                break;
            }
        m_lastTopLevelKnown = true;
    }
    return m_lastTopLevel;
}

void NotebookModel::structureDidChange()
{
    if (isUpdating())
        m_pendingStructure = true;
    else
        emit structureChanged();
}

void NotebookModel::selectionDidChange()
{
    if (isUpdating())
        m_pendingSelection = true;
    else
        emit selectionChanged(m_selected);
}
