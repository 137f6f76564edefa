// The run window "Execute" follows the run protocol through the shell
// services and its Cancel stops the run and the script.
#include "ui/notebook/progress2.h"

#include "core/shared_flags.h"
#include "core/shell_services.h"

#include "qstring_print.h"

#include <QLabel>
#include <gtest/gtest.h>

TEST(RunWindow, FollowsThePagesOfTheRunAndCancelStopsIt)
{
    {
        TProgress2 window;
        RunPageStarted(2, 6);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.ShowNbAnal->text(), "2 of 6");
        EXPECT_EQ(window.ShowNbCases->text(), "0");
        ShowCaseCount(1234);
        EXPECT_EQ(window.ShowNbCases->text(), "1234");
        SetProgressTask("Reading data");
        EXPECT_EQ(window.TaskName->text(), "Reading data...");
        RunPageEnded();
        EXPECT_FALSE(window.isVisible());

        RunPageStarted(1, 1);
        RunEnded();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.ShowNbAnal->text(), "1 of 1");

        RunPageStarted(1, 3);
        ScriptRunning = true;
        StopRequested = false;
        window.BitBtn2Click();
        EXPECT_TRUE(StopRequested);
        EXPECT_FALSE(ScriptRunning);
        EXPECT_FALSE(window.isVisible());
    }
    // gone with the window
    EXPECT_FALSE(ShellHooks.runPageStarted);
    EXPECT_FALSE(ShellHooks.showCaseCount);
    StopRequested = false;
}
