/*
 * Checks how a subwindow's state and rectangle travel to and from a text value in the DESKTOP
 * section. Saving is tested by reading the stored text, restoring by writing text and looking at
 * the resulting geometry. The fixture gives each test a temporary home and a subwindow at a known
 * position.
 */
#include "core/startup_state.h"
#include "widgets/window_placement.h"
#include "platform/ini_file.h"
#include "temp_home.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

#include <memory>

namespace {

class WindowPlacementTest : public ::testing::Test
{
protected:
    ScopedTempHome home;
    std::unique_ptr<QMdiArea> area;
    QWidget *child = nullptr;
    QMdiSubWindow *sub = nullptr;

    void SetUp() override
    {
        InitialiseStartupState(home.root() + "program", home.root() + "etc");
        area = std::make_unique<QMdiArea>();
        area->resize(900, 700);
        child = new QWidget;
        sub = area->addSubWindow(child);
        // Tracking starts before the window is shown and sized, so the rectangle set below is seen
        // as its normal one.
        TrackNormalGeometry(sub);
        area->show();
        sub->showNormal();
        sub->setGeometry(66, 66, 546, 257);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse. The area owns sub and child, so both pointers dangle from here
        // on.
        area.reset();
        FinaliseStartupState();
    }
    QByteArray stored(const char *key) const { return MainIni->readBytes("DESKTOP", key); }
    void store(const char *key, const char *value) { MainIni->writeBytes("DESKTOP", key, value); }
};

TEST_F(WindowPlacementTest, SavesTheSubWindowRectangle)
{
    SaveWindowPlacement("Data", child);
    // The last four numbers are left, top, right and bottom: 66 + 546 = 612 and 66 + 257 = 323.
    // The second number is 1 here, 3 when maximised and 2 when minimised.
    EXPECT_EQ(stored("Data"), "0,1,-1,-1,-1,-1,66,66,612,323");

    // Maximised, the normal rectangle is still the one written.
    sub->showMaximized();
    SaveWindowPlacement("Data", child);
    EXPECT_EQ(stored("Data"), "0,3,-1,-1,-1,-1,66,66,612,323");
    sub->showMinimized();
    SaveWindowPlacement("Data", child);
    EXPECT_EQ(stored("Data"), "0,2,-1,-1,-1,-1,66,66,612,323");
}

TEST_F(WindowPlacementTest, RestoresAValidPlacement)
{
    store("Data", "2,1,-1,-1,-1,-1,10,10,500,400");
    RestoreWindowPlacement("Data", child);
    // A QRect built from two points includes the second one, hence 499 and 399 for a size of 490
    // by 390.
    EXPECT_EQ(sub->geometry(), QRect(QPoint(10, 10), QPoint(499, 399)));  // right 500, bottom 400

    store("Notebook", "0,3,-1,-1,-1,-1,20,30,320,230");
    RestoreWindowPlacement("Notebook", child);
    EXPECT_TRUE(sub->isMaximized());
    // Leaving the maximised state reveals the restored rectangle, 300 wide (320 - 20) and 200 high
    // (230 - 30).
    sub->showNormal();
    EXPECT_EQ(sub->geometry(), QRect(20, 30, 300, 200));
}

TEST_F(WindowPlacementTest, IgnoresAnEmptyRectangleAndReportsMalformedValues)
{
    const QRect before = sub->geometry();
    // Left and right are both 50, so the width is zero; this is skipped without an exception.
    store("Data", "0,1,-1,-1,-1,-1,50,50,50,400");
    RestoreWindowPlacement("Data", child);
    EXPECT_EQ(sub->geometry(), before);

    // Too few fields, a last field that is no number, and eleven fields where ten are expected.
    for (const char *bad : {"1,2,3", "0,1,-1,-1,-1,-1,10,10,500,x", "0,1,-1,-1,-1,-1,10,10,500,400,7"}) {
        store("Data", bad);
        EXPECT_THROW(RestoreWindowPlacement("Data", child), std::invalid_argument) << bad;
        // A rejected value must leave the window where it was, with no partly applied rectangle.
        EXPECT_EQ(sub->geometry(), before) << bad;
    }
    // An absent key falls back to the default; an empty default is malformed too.
    EXPECT_THROW(RestoreWindowPlacement("Chart", child), std::invalid_argument);
    RestoreWindowPlacement("Chart", child, "0,1,-1,-1,-1,-1,1,2,101,202");
    EXPECT_EQ(sub->geometry(), QRect(1, 2, 100, 200));
}

} // namespace
