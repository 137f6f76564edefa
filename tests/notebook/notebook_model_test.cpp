/*
 * Checks the notebook tree, a flat list in which a page belongs to the nearest tab above it. A
 * typical case builds a tree from a short layout string, selects an item by title, makes one
 * change and compares the one-line outline, which also shows the selection. Titles act as keys and
 * positions shift with inserts, deletes and moves, so items are looked up again by title after a
 * change. The later tests cover the page counter, page walking, the change signal and day numbers.
 */
#include "notebook/notebook_model.h"

#include "qstring_print.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The tree in one line: "[tab]" for a tab, a page's title for a page inside
// a tab, "^title" for a top-level page; the selected item carries "*".
QString outline(const NotebookModel &m)
{
    QStringList parts;
    for (int i = 0; i < m.count(); ++i) {
        const NotebookItem &it = m.item(i);
        // isTab is asked first, so the level only tells a top-level page from one inside a tab.
        QString s = it.isTab ? QStringLiteral("[%1]").arg(it.title) : (it.level == 0 ? u'^' + it.title : it.title);
        if (i == m.selected())
            s += u'*';
        parts << s;
    }
    return parts.join(u' ');
}

// Finds the first match among tabs and pages alike, so a title a test looks up should occur once
// in its layout. A miss gives -1, which select takes as "nothing selected".
int indexOf(const NotebookModel &m, const QString &title)
{
    for (int i = 0; i < m.count(); ++i)
        if (m.item(i).title == title)
            return i;
    return -1;
}

// [A] a b c [B] d
void build(NotebookModel &m, const QString &layout)
{
    // Leaves no items at all, not even the Analysis tab of a new model; otherwise the pages of "^x
    // ^y" would land in that tab.
    m.clear();
    for (const QString &part : layout.split(u' ', Qt::SkipEmptyParts)) {
        if (part.startsWith(u'['))
            m.appendTab(part.mid(1, part.size() - 2));
        else
        {
            // The caret is only stripped here. The page is top-level because no tab was appended
            // before it, so carets belong at the start of a layout.
            const QString title = part.startsWith(u'^') ? part.mid(1) : part;
            // The content repeats the title, which lets the drag test check that the text moved
            // with its page.
            m.appendPage(MakePage(title, QStringLiteral("d.DBF"), title + QStringLiteral("\r\n"), 1.0));
        }
    }
    // Cleared last, so a test that expects true sees the effect of its own operation and not of
    // the building.
    m.ModifiedBN = false;
}

} // namespace

TEST(NotebookModel, NewNotebookHoldsOneAnalysisTabAndAddsPagesUnderIt)
{
    NotebookModel m;
    EXPECT_EQ(outline(m), "[Analysis]");
    EXPECT_EQ(m.pageCounterText(), "empty");
    EXPECT_FALSE(m.ModifiedBN);

    // nothing selected: the first tab takes the page
    const int p = m.addPage("T1", "trial.DBF", "x\r\n", 45321.5);
    EXPECT_EQ(outline(m), "[Analysis] T1*");
    EXPECT_EQ(m.CurrentPageNo, p);
    EXPECT_TRUE(m.ModifiedBN);
    EXPECT_EQ(m.item(p).dataFile, "trial.DBF");
    EXPECT_EQ(m.item(p).content, "x\r\n");
    EXPECT_DOUBLE_EQ(m.item(p).time, 45321.5);

    // a selected page: its tab; a selected tab: that tab
    build(m, "[A] a b [B] c [C]");
    m.select(indexOf(m, "a"));
    // The page goes to the end of the tab, not next to the selection: with "a" at 1 and "b" at 2,
    // n1 lands at 3.
    m.addPage("n1", "", "", 0);
    EXPECT_EQ(outline(m), "[A] a b n1* [B] c [C]");
    m.select(indexOf(m, "B"));
    m.addPage("n2", "", "", 0);
    EXPECT_EQ(outline(m), "[A] a b n1 [B] c n2* [C]");
    m.select(indexOf(m, "C"));
    m.addPage("n3", "", "", 0);
    EXPECT_EQ(outline(m), "[A] a b n1 [B] c n2 [C] n3*");
}

// New pages find their tab after every kind of change to the tree, and a
// long run of pages keeps them in the one tab.
TEST(NotebookModel, NewPagesFindTheirTabAfterEveryChange)
{
    struct Case
    {
        const char *tree;
        std::function<void(NotebookModel &)> change;
        const char *select;  // then a page "n" is added
        const char *expected;
    } cases[] = {
        {"[A] a b", [](NotebookModel &m) { m.select(indexOf(m, "b")); m.splitTab("N", true); }, "b",
         "[A] a b n* [N]"},
        {"[A] a [B] b", [](NotebookModel &m) { m.select(indexOf(m, "B")); m.deleteSelected(); }, "a", "[A] a n*"},
        {"[A] a [B] b", [](NotebookModel &m) { m.dropPage(indexOf(m, "b"), indexOf(m, "A")); }, "b",
         "[A] a b n* [B]"},
        {"[A] a [B] b", [](NotebookModel &m) { m.appendTab("C"); }, "b", "[A] a [B] b n* [C]"},
        {"[A] a [B] b", [](NotebookModel &m) { m.appendTab("C"); }, "C", "[A] a [B] b [C] n*"},
        {"^x ^y", [](NotebookModel &) {}, "y", "^x ^y ^n*"},
        {"^x", [](NotebookModel &m) { m.appendTab("T"); m.appendPage(MakePage("t", "", "", 0)); }, "t",
         "^x [T] t n*"},
        {"[A] a", [](NotebookModel &m) { m.clear(); m.appendPage(MakePage("z", "", "", 0)); }, "z", "^z ^n*"},
    };
    for (const Case &c : cases) {
        NotebookModel m;
        build(m, c.tree);
        c.change(m);
        // Selects after the change, since the change may move items or leave another one selected.
        m.select(indexOf(m, c.select));
        m.addPage("n", "", "", 0);
        EXPECT_EQ(outline(m), c.expected) << c.tree << " / " << c.select;
    }

    NotebookModel m;
    build(m, "[A] a [B]");
    m.select(indexOf(m, "B"));
    for (int i = 0; i < 1000; ++i)
        m.addPage(QString::number(i), "", "", 0);
    // A is 0, a is 1 and B is 2, so the new pages fill 3 to 1002. endOfChildren gives the position
    // just past a tab's last page: 2 for A, and count() for B as the last tab.
    EXPECT_EQ(m.parentOf(m.count() - 1), indexOf(m, "B"));
    EXPECT_EQ(m.parentOf(indexOf(m, "a")), 0);
    EXPECT_EQ(m.endOfChildren(0), indexOf(m, "B"));
    EXPECT_EQ(m.endOfChildren(indexOf(m, "B")), m.count());
    EXPECT_EQ(m.pageCount(), 1001);
}

// A split keeps the pages in their order. The new tab goes in beside the selected page and takes
// over the pages below it up to the next tab, so either half may end up empty.
TEST(NotebookModel, SplitsTheSelectedPagesTab)
{
    struct Case
    {
        const char *select;
        bool after;
        const char *expected;
    } cases[] = {
        {"b", false, "[A] a [N] b* c [B] d"},
        {"b", true, "[A] a b* [N] c [B] d"},
        {"a", false, "[A] [N] a* b c [B] d"},
        {"c", true, "[A] a b c* [N] [B] d"},
        {"B", false, "[N] [A] a b c [B]* d"},  // a tab: new first item, no pages
        {"B", true, "[N] [A] a b c [B]* d"},
    };
    for (const Case &c : cases) {
        NotebookModel m;
        build(m, "[A] a b c [B] d");
        m.select(indexOf(m, c.select));
        const int tab = m.splitTab("N", c.after);
        EXPECT_EQ(outline(m), c.expected) << c.select << " after=" << c.after;
        EXPECT_TRUE(m.isTab(tab));
        EXPECT_TRUE(m.ModifiedBN);
    }
}

TEST(NotebookModel, InsertsNotePagesBeforeOrAfterTheSelection)
{
    struct Case
    {
        const char *tree;
        const char *select;
        bool after;
        const char *expected;
    } cases[] = {
        {"[A] a b c [B] d", "b", false, "[A] a NOTE* b c [B] d"},
        {"[A] a b c [B] d", "b", true, "[A] a b NOTE* c [B] d"},
        {"[A] a b c [B] d", "B", false, "[A] a b c NOTE* [B] d"},  // end of the preceding tab
        {"[A] [B] d", "B", false, "[A] NOTE* [B] d"},              // also when it is empty
        {"[A] a b c [B] d", "B", true, "[A] a b c [B] NOTE* d"},   // first page of the tab
        {"[A] a b c [B] d", "d", true, "[A] a b c [B] d NOTE*"},
        {"^x [A] a", "A", false, "^x ^NOTE* [A] a"},
    };
    for (const Case &c : cases) {
        NotebookModel m;
        build(m, c.tree);
        m.select(indexOf(m, c.select));
        const int p = m.insertNote(c.after, "file.DBF", 2.5);
        EXPECT_EQ(outline(m), c.expected) << c.tree << " / " << c.select;
        // ASSERT ends the test here on failure, so item(p) is not read with a position that holds
        // no page.
        ASSERT_TRUE(m.isPage(p));
        EXPECT_EQ(m.item(p).content, "");
        EXPECT_EQ(m.item(p).dataFile, "file.DBF");
        EXPECT_DOUBLE_EQ(m.item(p).time, 2.5);
        EXPECT_EQ(m.CurrentPageNo, p);
    }

    NotebookModel m;
    build(m, "[A] a");
    // Nothing stands above the first tab that could hold the note, so the insertion is refused and
    // the tree stays as it was. In "^x [A] a" the page x gives it a place.
    m.select(0);
    EXPECT_FALSE(m.canInsertBefore());
    EXPECT_EQ(m.insertNote(false, "", 0), -1);
    EXPECT_EQ(outline(m), "[A]* a");
    m.select(-1);
    EXPECT_EQ(m.insertNote(true, "", 0), -1);
}

TEST(NotebookModel, DeletesPagesAndTabsAndNeverLeavesItEmpty)
{
    NotebookModel m;
    build(m, "[A] a b [B] c d [C]");
    m.select(indexOf(m, "a"));
    // The selection stays at the same position, now held by the next item. When the last item
    // goes, it falls back to the new last one, as with C below.
    EXPECT_TRUE(m.deleteSelected());
    EXPECT_EQ(outline(m), "[A] b* [B] c d [C]");
    m.select(indexOf(m, "B"));
    m.deleteSelected();  // with its pages
    EXPECT_EQ(outline(m), "[A] b [C]*");
    m.select(indexOf(m, "C"));
    m.deleteSelected();
    EXPECT_EQ(outline(m), "[A] b*");

    build(m, "[Only]");
    m.select(0);
    m.deleteSelected();
    // Removing the last tab brings back an unselected Analysis tab, but unlike a new notebook this
    // one counts as modified.
    EXPECT_EQ(outline(m), "[Analysis]");
    EXPECT_TRUE(m.ModifiedBN);
    m.select(-1);
    EXPECT_FALSE(m.deleteSelected());
}

TEST(NotebookModel, DragsPagesByTheDropRules)
{
    struct Case
    {
        const char *drag;
        const char *onto;
        const char *expected;
    } cases[] = {
        {"c", "a", "[A] c a b [B] d"},     // a page above: just before it
        {"b", "b", "[A] a b [B] c d"},     // onto itself: stays
        {"a", "b", "[A] b a [B] c d"},     // a page below: just after it
        {"a", "c", "[A] b [B] c a d"},     // ... in that page's tab
        {"a", "d", "[A] b [B] c d a"},     // after a tab's last page
        {"d", "A", "[A] a b d [B] c"},     // a tab: its last page
        {"a", "B", "[A] b [B] c d a"},
    };
    for (const Case &c : cases) {
        NotebookModel m;
        build(m, "[A] a b [B] c d");
        const int from = indexOf(m, c.drag);
        m.select(from);
        // A page dropped onto itself also returns a valid position; -1 is kept for a refused drop.
        EXPECT_GE(m.dropPage(from, indexOf(m, c.onto)), 0) << c.drag << " onto " << c.onto;
        QString expected = QString::fromLatin1(c.expected);
        // The dragged page stays selected, so its title gets the star: "[A] c a b [B] d" becomes
        // "[A] c* a b [B] d". The match is case-sensitive, so "a" leaves "[A]" alone.
        expected.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(c.drag)), QString::fromLatin1(c.drag) + u'*');
        EXPECT_EQ(outline(m), expected) << c.drag << " onto " << c.onto;
        // the moved page keeps its content
        EXPECT_EQ(m.item(indexOf(m, c.drag)).content, QString::fromLatin1(c.drag) + "\r\n");
    }

    NotebookModel m;
    build(m, "[A] a [B] b");
    EXPECT_EQ(m.dropAction(0, 3), DropAction::Refused);  // tabs are not dragged
    EXPECT_EQ(m.dropPage(0, 3), -1);
    EXPECT_EQ(outline(m), "[A] a [B] b");
}

TEST(NotebookModel, CountsAndWalksPages)
{
    NotebookModel m;
    build(m, "[A] p1 p2 [B] p3 [C] [D] p4 p5 p6 p7");
    // Position 0 is a tab, yet the counter reads 3: the number comes from the selection and counts
    // pages only. CurrentPageNo matters when it is -1, which gives "empty" even with pages
    // present.
    m.CurrentPageNo = 0;
    m.select(indexOf(m, "p3"));
    EXPECT_EQ(m.pageCounterText(), "Page 3 of 7");
    m.CurrentPageNo = -1;
    EXPECT_EQ(m.pageCounterText(), "empty");

    EXPECT_EQ(m.nextPage(indexOf(m, "p3")), indexOf(m, "p4"));  // over two tabs
    EXPECT_EQ(m.previousPage(indexOf(m, "p3")), indexOf(m, "p2"));
    EXPECT_EQ(m.previousPage(indexOf(m, "p1")), -1);
    EXPECT_EQ(m.nextPage(indexOf(m, "p7")), -1);
    build(m, "[A] p1 [B] [C]");
    EXPECT_EQ(m.nextPage(1), -1);  // only tabs follow
}

// Both are kept as positions, so each insert or move has to shift them. They point at different
// items here, so that one cannot pass for the other.
TEST(NotebookModel, SelectionAndShownPageFollowTheirItems)
{
    NotebookModel m;
    build(m, "[A] a b c");
    m.select(indexOf(m, "c"));
    m.CurrentPageNo = indexOf(m, "c");
    m.select(indexOf(m, "b"));
    m.splitTab("N", false);  // inserted before b and c
    EXPECT_EQ(m.item(m.CurrentPageNo).title, "c");
    EXPECT_EQ(m.item(m.selected()).title, "b");

    m.select(indexOf(m, "a"));
    // From "[A] a [N] b c", a leaves position 1 and c slides from 4 to 3, so a ends at 4 and both
    // positions must change.
    m.dropPage(indexOf(m, "a"), indexOf(m, "c"));
    EXPECT_EQ(m.item(m.CurrentPageNo).title, "c");
    EXPECT_EQ(m.item(m.selected()).title, "a");
}

TEST(NotebookModel, UpdatesSendOneChangeAtTheEnd)
{
    NotebookModel m;
    QSignalSpy structure(&m, &NotebookModel::structureChanged);
    m.beginUpdate();
    for (int i = 0; i < 100; ++i)
        m.addPage(QString::number(i), "", "", 0);
    // Signals are held back while the update is open, and endUpdate sends a single one for all
    // hundred pages.
    EXPECT_EQ(structure.count(), 0);
    m.endUpdate();
    EXPECT_EQ(structure.count(), 1);
    EXPECT_EQ(m.pageCount(), 100);
}

TEST(NotebookModel, DayNumbersOfMoments)
{
    // 30 January 2024 is day 45321 after 30 December 1899 (Python:
    // date(2024,1,30) - date(1899,12,30) = 45321 days); 12:30 is 0.5208333.. of a day.
    const QDateTime moment(QDate(2024, 1, 30), QTime(12, 30));
    // A double near 45321 has steps of about 7e-12, so 1e-10 of a day, roughly 9 microseconds,
    // leaves room for rounding.
    EXPECT_NEAR(DateTimeToDayNumber(moment), 45321.0 + 12.5 / 24.0, 1e-10);
    // 12.5 / 24 has no exact binary form, yet the moment must come back equal to the millisecond.
    EXPECT_EQ(DayNumberToDateTime(45321.0 + 12.5 / 24.0), moment);
    EXPECT_EQ(DayNumberToDateTime(0.0), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}
