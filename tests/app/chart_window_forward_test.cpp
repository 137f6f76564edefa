// The main window's Window menu brings the chart window forward.
#include "app/main_window.h"
#include "chart_test_support.h"
#include "ui/charts/test_gr.h"

#include <QMdiArea>
#include <QMdiSubWindow>

// Minimizes the chart window and checks that the Window menu command restores, shows and activates
// it.
TEST(MainWindowCharts, ShowGraphWindowBringsTheChartWindowForward)
{
    ScopedSettingsFile settings;
    InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
    {
        TMain main;
        Main = &main;
        auto *chart = new TTestGr;
        TestGr = chart;
        // The chart sits inside an MDI subwindow, and it is this parent that is minimized and
        // activated.
        auto *sub = qobject_cast<QMdiSubWindow *>(chart->parentWidget());
        ASSERT_TRUE(sub);
        main.show();
        sub->showMinimized();
        main.ShowGraphWindowClick();
        EXPECT_FALSE(sub->isMinimized());
        EXPECT_TRUE(chart->isVisible());
        EXPECT_EQ(main.mdiArea()->activeSubWindow(), sub);
        // Deleted before main goes out of scope; the globals are cleared because both objects end
        // here.
        delete chart;
        Main = nullptr;
        TestGr = nullptr;
    }
    InteractionService::instance().setMode(InteractionService::Mode::Automatic);
}
