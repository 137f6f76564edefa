/*
 * Drives the GLM and partial correlation handlers over a twelve-case table and checks the pages
 * they write. A test picks variables with TestDataTable::choose, supplies the user's answer
 * through dialogRun or the PartialCorrelationWindow hook, runs the handler, and then reads the
 * notebook pages, the recorded lines or the message boxes. The hooks and StopRequested are
 * globals, so a test that changes them has to put them back before the next run.
 */
#include "notebook/glm_handlers.h"

#include "analysis/option_order_grids.h"
#include "chartbook/chart_book.h"
#include "core/message_table.h"
#include "core/report_columns.h"
#include "core/shell_services.h"
#include "notebook/command_table.h"
#include "notebook/notebook_model.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"
#include "stats/core/partial_correlation.h"

#include "handler_test_support.h"
#include "recorded_lines.h"

#include <memory>

namespace {

class GlmHandlerTest : public HandlerTest
{
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        data = std::make_unique<TestDataTable>("A,DOUBLE,8,2,NULL;B,DOUBLE,8,2,NULL;C,DOUBLE,8,2,NULL;"
                                               "D,DOUBLE,8,2,NULL;T,CHAR,6,NULL;W,DOUBLE,8,0,NULL");
        const double a[] = {4.1, 5.2, 6.3, 5.9, 7.4, 8.1, 6.6, 9.0, 7.7, 8.8, 10.2, 9.5};
        const double b[] = {2.0, 2.9, 3.1, 3.8, 3.5, 4.6, 4.0, 5.2, 4.4, 5.9, 6.1, 5.5};
        const double c[] = {10, 12, 11, 14, 13, 16, 15, 17, 18, 17, 20, 19};
        const double d[] = {20.1, 23.4, 24.0, 25.9, 27.2, 30.5, 27.7, 33.0, 31.2, 33.8, 37.5, 35.1};
        // W repeats 1, 2, 3 down the rows, so the twelve weights add up to 24. T holds the same
        // text in every row.
        for (int i = 0; i < 12; ++i)
            data->append({{"A", N(a[i])}, {"B", N(b[i])}, {"C", N(c[i])}, {"D", N(d[i])}, {"T", T("x")},
                          {"W", N(i % 3 + 1)}});
        // A default hook has no showWindow, and the handler then behaves as if the window had been
        // cancelled. The cancel test starts from this state.
        PartialCorrelationWindow = PartialCorrelationHooks();
    }
    void TearDown() override
    {
        // The window lambdas capture locals of a test body by reference, so the hook must not
        // outlive the test.
        PartialCorrelationWindow = PartialCorrelationHooks();
        HandlerTest::TearDown();
    }
};

TEST_F(GlmHandlerTest, GlmPagePerDependentVariable)
{
    TestDataTable::choose({"A", "B"}, {"D", "C"});
    dialogRun(GLMAnova1Click, [](OptionSet &s) {
        // The second column of the grid decides how a variable enters the model; "Quantitative" is
        // what makes the page say "A (Q)".
        OptionGrid &g = s.grid("OrderGrid");
        for (QStringList &row : g.rows)
            row[1] = "Quantitative";
        s.setChecked("GraphicScatterplot", false);
    });
    const QStringList titles = pageTitles();
    // One page per dependent variable, in the order they were chosen: D first, then C.
    ASSERT_EQ(titles.size(), 2);
    const QStringList contents = pageContents();
    EXPECT_TRUE(contents[0].contains(GetIntlString(418).trimmed())) << qPrintable(contents[0]);
    EXPECT_TRUE(contents[0].contains("Dependent Variable:          D"));
    EXPECT_TRUE(contents[1].contains("Dependent Variable:          C"));
    EXPECT_TRUE(contents[0].contains("A (Q)"));
    EXPECT_TRUE(contents[0].contains("VALID CASES: 12"));
}

TEST_F(GlmHandlerTest, PartialCorrelationOkWritesThePageAndTheComments)
{
    RecordedLines editor;
    TestDataTable::choose({"A", "B", "C"}, {"D"});
    PartialCorrelationWindow.showWindow = [](PartialCorrelationModel &m, OptionSet &s) {
        // The count is already known inside the window callback, so the data pass has to run
        // before the window opens.
        EXPECT_EQ(m.caseCount(), 12);
        EXPECT_TRUE(m.controlFor("C"));
        s.setChecked("Probability", true);
        s.setChecked("Prob_2tails", true);
        return true;
    };
    RoveRozoelation();
    const QStringList contents = pageContents();
    ASSERT_EQ(contents.size(), 1);
    EXPECT_TRUE(contents[0].contains("PARTIAL CORRELATION"));
    EXPECT_TRUE(contents[0].contains(" Controling for  C"));
    // R: cor(resid(lm(A ~ C)), resid(lm(D ~ C))) = .9504076
    EXPECT_TRUE(contents[0].contains(FormatNumberColumn(11, 4, 0.9504076)));
    EXPECT_TRUE(contents[0].contains("(valid cases: 12 / 2-tail prob.)"));
    EXPECT_FALSE(contents[0].contains("NO VALID CASES"));
    // C was chosen with A and B, so it appears in the BY list as well as in CONTROL. Both recorded
    // lines begin with an asterisk.
    EXPECT_EQ(editor.Lines(),
              QStringList({"*ROVEROZO D by A B C", "*  /CONTROL=\"C\" PVALUE 2TAIL EMPTYLINE PRECISION=4;"}));
}

TEST_F(GlmHandlerTest, PartialCorrelationCancelAndStopsAddNoPage)
{
    RecordedLines editor;
    TestDataTable::choose({"A", "B"}, {"D"});
    // No window (no screen): cancelled.
    RoveRozoelation();
    EXPECT_TRUE(pageTitles().isEmpty());
    EXPECT_TRUE(editor.Lines().isEmpty());

    // Cancel in the window.
    bool shown = false;
    PartialCorrelationWindow.showWindow = [&shown](PartialCorrelationModel &, OptionSet &) {
        shown = true;
        return false;
    };
    RoveRozoelation();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(pageTitles().isEmpty());

    // A pass stopped by the user opens no window. Many variables make
    // each record heavy, so that the progress looks at the clock at once.
    shown = false;
    QStringList wide;
    for (int i = 0; i < 60; ++i)
        wide << (i % 2 ? "A" : "B");
    TestDataTable::choose(wide, {"D"});
    std::int64_t clock = 0;
    // Every look at the clock moves it on by 1000 ms, so a progress display paced by time falls
    // due without any real waiting. The display callback below then plays the user who presses
    // stop.
    DataAccessHooks.clockMs = [&clock] { return clock += 1000; };
    ShellHooks.showCaseCount = [](std::int64_t) { StopRequested = true; };
    RoveRozoelation();
    // The hooks and the stop flag are restored ahead of the checks, because the next run in this
    // test needs a normal pass.
    ShellHooks.showCaseCount = nullptr;
    DataAccessHooks = DataAccessServices();
    StopRequested = false;
    EXPECT_FALSE(shown);
    EXPECT_TRUE(pageTitles().isEmpty());

    // More than 500 variables: said, and nothing read.
    shown = false;
    QStringList many;
    for (int i = 0; i < 251; ++i)
        many << (i % 2 ? "A" : "B");
    // The same 251 names go into both lists, which makes 502 variables, just over the limit of
    // 500.
    TestDataTable::choose(many, many);
    InteractionService::instance().clearShownBoxes();
    RoveRozoelation();
    EXPECT_FALSE(shown);
    EXPECT_TRUE(boxTexts().contains("Too many variables - Maximum 500")) << qPrintable(boxTexts().join('|'));
    EXPECT_TRUE(pageTitles().isEmpty());
}

TEST_F(GlmHandlerTest, PartialCorrelationCountsWeightUnits)
{
    // The third argument names the weight variable, so the valid cases are counted in weight units
    // instead of records.
    TestDataTable::choose({"A"}, {"D"}, "W");
    std::int64_t n = 0;
    PartialCorrelationWindow.showWindow = [&n](PartialCorrelationModel &m, OptionSet &) {
        n = m.caseCount();
        return true;
    };
    RoveRozoelation();
    EXPECT_EQ(n, 24);  // weights 1, 2, 3 four times each
    ASSERT_EQ(pageContents().size(), 1);
    EXPECT_TRUE(pageContents()[0].contains("(valid cases: 24)"));
}

} // namespace
