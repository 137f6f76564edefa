// PRINT NOTEBOOK: the range that reaches the notebook window's printing, and
// the message while no notebook window fills the request.
#include "script_test_support.h"

#include "core/shared_flags.h"

namespace {

class NotebookPrintCommandTest : public ScriptTest
{
protected:
    void TearDown() override
    {
        ScriptRunHooks.printNotebook = nullptr;
        ScriptTest::TearDown();
    }
};

TEST_F(NotebookPrintCommandTest, TheRangeReachesTheNotebookWindow)
{
    EXPECT_EQ(run({"PRINT NOTEBOOK;"}), QStringList{"This version cannot run the command PRINT NOTEBOOK"});
    std::vector<std::pair<int, int>> printed;
    ScriptRunHooks.printNotebook = [&] {
        EXPECT_TRUE(ScriptRunning);
        printed.emplace_back(PrintFromPage, PrintToPage);
    };
    EXPECT_TRUE(run({"PRINT NOTEBOOK FROM=2 TO=3;", "PRINT NOTEBOOK TO=5;", "PRINT NOTEBOOK;"}).isEmpty());
    EXPECT_EQ(printed, (std::vector<std::pair<int, int>>{{2, 3}, {-1, 5}, {-1, -1}}));
}

} // namespace
