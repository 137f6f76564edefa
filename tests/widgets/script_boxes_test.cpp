// The sizes and places of a script's boxes, as pure functions of the font
// metrics and the screen.
#include "widgets/script_boxes.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptBoxes, MessageBoxSizeFollowsTheText)
{
    // a text narrower than 100 pixels: 100 + 31 wide
    EXPECT_EQ(ScriptMessageBoxSize(40, 18, 1, true), QSize(131, 18 + 68));
    EXPECT_EQ(ScriptMessageBoxSize(250, 18, 3, true), QSize(281, 3 * 18 + 68));
    EXPECT_EQ(ScriptMessageBoxSize(250, 18, 3, false), QSize(281, 3 * 18 + 20));
}

TEST(ScriptBoxes, PercentPlacesOrCentres)
{
    const QSize screen(1000, 800);
    const QSize box(200, 100);
    EXPECT_EQ(ScriptBoxPosition(screen, box, -1, -1), QPoint(400, 350));
    EXPECT_EQ(ScriptBoxPosition(screen, box, 10, 50), QPoint(100, 400));
    EXPECT_EQ(ScriptBoxPosition(screen, box, 101, 0), QPoint(400, 0));
    // 1002 * 0.25 = 250.5 rounds to the even 250
    EXPECT_EQ(ScriptBoxPosition(QSize(1002, 800), box, 25, -1).x(), 250);
}

} // namespace
