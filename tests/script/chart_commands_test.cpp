// OPEN of a chart book, SAVE CHART and PRINT CHART: what reaches the chart
// window's requests, and the message while no chart window fills them.
#include "script_test_support.h"

#include "core/shared_flags.h"

#include <QFile>

namespace {

// Runs the three chart statements first with empty hooks, where each gives a message, and then
// with hooks that note what they are called with.
class ChartCommandsTest : public ScriptTest
{
protected:
    void TearDown() override
    {
        // These hooks are global and hold references to the test's local lists, so they must not
        // outlive it.
        ScriptRunHooks.openChart = nullptr;
        ScriptRunHooks.saveChart = nullptr;
        ScriptRunHooks.printChart = nullptr;
        ScriptTest::TearDown();
    }
};

TEST_F(ChartCommandsTest, ChartBookCommandsReachTheChartWindow)
{
    const QString book = home.root() + "Book.chx";
    QFile file(book);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An empty file is enough, since OPEN here only hands its path to the hook.
    file.close();
    EXPECT_EQ(run({"OPEN \"" + book + "\";"}), QStringList{"This version cannot run the command OPEN Book.chx"});
    EXPECT_EQ(run({"SAVE CHART;"}), QStringList{"This version cannot run the command SAVE CHART"});
    EXPECT_EQ(run({"PRINT CHART;"}), QStringList{"This version cannot run the command PRINT CHART"});

    QStringList opened, saved;
    std::vector<std::pair<int, int>> printed;
    ScriptRunHooks.openChart = [&](const QString &f) { opened << f; };
    ScriptRunHooks.saveChart = [&](const QString &f) { saved << f; };
    // The page range is read from globals during the call. -1 stands for an end that was not
    // given, so FROM=3 must not linger into the next PRINT.
    ScriptRunHooks.printChart = [&] { printed.emplace_back(PrintFromPage, PrintToPage); };
    EXPECT_TRUE(run({"OPEN \"" + book + "\";", "SAVE CHART FILE=\"out.txt\";", "SAVE CHART;", "PRINT CHART FROM=3;",
                     "PRINT CHART TO=2;", "PRINT CHART;", "PRINT DATA;"})
                    .isEmpty());
    EXPECT_EQ(opened, QStringList{book});
    // The extension .txt is replaced by .CHX, and a SAVE CHART without FILE passes an empty name.
    EXPECT_EQ(saved, (QStringList{"out.CHX", ""}));
    // Three entries for four PRINT statements: PRINT DATA does not reach this hook.
    EXPECT_EQ(printed, (std::vector<std::pair<int, int>>{{3, -1}, {-1, 2}, {-1, -1}}));
}

} // namespace
