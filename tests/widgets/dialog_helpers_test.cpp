/*
 * Checks the helpers for group boxes, grids, combo boxes and placement on bare Qt widgets, reading
 * the widgets' state back after each call. The tests share no state. UnhideGridColumns and
 * RehideGridColumns belong together, as the second restores what the first changed.
 */
#include "widgets/dialog_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QSpinBox>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

TEST(DialogHelpers, ToggleGroupCheckBoxes)
{
    QGroupBox group;
    auto *a = new QCheckBox(&group);
    auto *b = new QCheckBox(&group);
    QWidget inner(&group);
    auto *nested = new QCheckBox(&inner);  // not directly inside: left alone
    a->setChecked(true);
    // In a mixed state the first call checks both boxes; only when all are checked does the next
    // call clear them.
    ToggleGroupCheckBoxes(&group);
    EXPECT_TRUE(a->isChecked() && b->isChecked());
    ToggleGroupCheckBoxes(&group);
    EXPECT_FALSE(a->isChecked() || b->isChecked());
    EXPECT_FALSE(nested->isChecked());
}

TEST(DialogHelpers, GridColumnsHiddenAroundACopy)
{
    QTableWidget grid(2, 5);
    grid.setColumnHidden(1, true);
    grid.setColumnHidden(3, true);
    UnhideGridColumns(&grid);
    for (int c = 0; c < 5; ++c)
        EXPECT_FALSE(grid.isColumnHidden(c)) << c;
    RehideGridColumns(&grid);
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(grid.isColumnHidden(c), c == 1 || c == 3) << c;
}

TEST(DialogHelpers, ComboHistoryAndPlacement)
{
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({"a", "b", "c"});
    // The limit is 2 and "c" is already listed: it moves to the front, "a" follows and "b" falls
    // out.
    AddToComboHistory(&combo, "c", 2);
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), "c");
    EXPECT_EQ(combo.itemText(1), "a");
    EXPECT_EQ(combo.currentText(), "c");

    QWidget form;
    QSpinBox spin(&form);
    spin.setGeometry(10, 5, 60, 20);
    QCheckBox box("&Listwise", &form);
    box.move(100, 5);
    // 10 + 60 is the spin box's own edge, and 4 more pixels give 74; PlaceRightOf then puts the
    // check box at 75.
    EXPECT_EQ(ControlRightEdge(&spin), 74);
    EXPECT_EQ(ControlRightEdge(&box), 100 + QFontMetrics(QApplication::font()).horizontalAdvance("Listwise") + 22);
    PlaceRightOf(&spin, &box);
    EXPECT_EQ(box.pos(), QPoint(75, 5));
}

} // namespace
