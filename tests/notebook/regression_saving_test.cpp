// Saving predicted values and residuals into the open data file.
#include "notebook/regression_handlers.h"

#include "analysis/analysis_data.h"
#include "analysis/apply_script_options.h"
#include "analysis/chooser_model.h"
#include "analysis/option_set.h"
#include "chartbook/chart_book.h"
#include "core/message_table.h"
#include "core/script_options.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "data/structure_file.h"
#include "notebook/notebook_model.h"
#include "notebook/run_protocol.h"

#include "compute_support.h"

#include <QFile>

#include <cmath>

namespace {

// Works on a real data file and on global state: the chosen variables, the option hooks, the
// access rights and the stop flag. SetUp and TearDown both clear what a run leaves behind, so the
// tests do not depend on their order.
class RegressionSavingTest : public ComputeDataTest
{
protected:
    void SetUp() override
    {
        ComputeDataTest::SetUp();
        TheNotebook().reset();
        TheChartBook().DeleteAllCharts();
        StopRequested = false;
        ScriptRunning = false;
        // Options kept from an earlier run would otherwise take part in this one.
        for (const DialogTable *t : AllDialogTables())
            FreeOptions(t->instance);
    }
    void TearDown() override
    {
        // run() leaves its dialog hook installed and one test takes away the right to modify data.
        // Both are global and go back to their defaults here.
        OptionApplication = OptionApplicationHooks();
        DataAccessRights = AccessRights();
        TheChooser() = ChooserModel();
        TheNotebook().reset();
        TheChartBook().DeleteAllCharts();
        ComputeDataTest::TearDown();
    }

    // X 1..6, Y with record 4 missing, Y2 = Y; PRED00001 as given.
    void open(const std::string &predDefinition = {})
    {
        std::string defs = "X,DOUBLE,8,2,NULL;Y,DOUBLE,8,2,NULL;Y2,DOUBLE,8,2,NULL";
        if (!predDefinition.empty())
            defs += ";" + predDefinition;
        openTable(defs, [](xbase::Table &t) {
            // The 0 for the fourth record is never stored. That record gets X alone, so its Y and
            // Y2 are missing.
            const double y[] = {1.9, 4.2, 5.8, 0, 9.9, 12.2};
            for (int i = 0; i < 6; ++i) {
                if (i == 3)
                    appendRow(t, {{"X", xbase::Value::number(i + 1)}});
                else
                    appendRow(t, {{"X", xbase::Value::number(i + 1)}, {"Y", xbase::Value::number(y[i])},
                                  {"Y2", xbase::Value::number(y[i])}});
            }
        });
    }

    static void run(const QStringList &y)
    {
        // The lists are assigned directly instead of through a dialog, so the counts have to be
        // updated before the handler starts.
        ChooserModel &c = TheChooser();
        c.IndepList = {"X"};
        c.DepList = y;
        UpdateSelectionCounts();
        // Stands in for the dialog: it turns off the case plot and the scatterplots, asks for
        // saving, and returns true as if the user had confirmed.
        OptionApplication.showDialog = [](OptionSet &s) {
            s.setItem("TypeRegression", 0);
            s.setChecked("Caseplot", false);
            s.setChecked("ResidualScatterGraph", false);
            s.setChecked("GraphicScatterplot", false);
            s.setChecked("TextScatterplot", false);
            s.setChecked("SaveRes", true);
            return true;
        };
        Regression1Click();
    }

    // Content of page k, counted from 0 over the whole notebook. Tab items are passed over before
    // the counter moves, so they take no number. An index past the last page gives an empty
    // string.
    static QString page(int k)
    {
        int seen = 0;
        const NotebookModel &m = TheNotebook();
        for (int i = 0; i < m.count(); ++i)
            if (!m.item(i).isTab && seen++ == k)
                return m.item(i).content;
        return {};
    }
};

// R: x <- c(1,2,3,5,6); y <- c(1.9,4.2,5.8,9.9,12.2); fitted(lm(y ~ x)):
//   1.94418604651 3.96744186047 5.99069767442 10.03720930233 12.06046511628
TEST_F(RegressionSavingTest, SavesOneValuePerRecordAndNumbersThePages)
{
    open();
    run({"Y", "Y2"});
    ASSERT_GE(field("PRED00001"), 0);
    ASSERT_GE(field("RESID0001"), 0);
    ASSERT_GE(field("PRED00002"), 0);
    // The values come back by record, with NaN where a field is empty, so index 3 is the record
    // without Y. The NAN in the expected list only holds that place and is not compared.
    const std::vector<double> pred = numbers("PRED00001");
    const double fitted[] = {1.94418604651, 3.96744186047, 5.99069767442, NAN, 10.03720930233, 12.06046511628};
    for (int i = 0; i < 6; ++i) {
        if (i == 3)
            EXPECT_TRUE(std::isnan(pred[std::size_t(i)]));
        else
            EXPECT_NEAR(pred[std::size_t(i)], fitted[i], 1e-9);
    }
    // Observed minus fitted for the second record: 4.2 - 3.96744186047 = 0.23255813953.
    EXPECT_NEAR(numbers("RESID0001")[1], 0.2325581395349, 1e-9);
    EXPECT_TRUE(std::isnan(numbers("RESID0002")[3]));
    EXPECT_TRUE(page(0).contains(QStringLiteral(" Predicted values saved in PRED00001")));
    EXPECT_TRUE(page(0).contains(QStringLiteral(" Residual values saved in RESID0001")));
    EXPECT_TRUE(page(1).contains(QStringLiteral(" Predicted values saved in PRED00002")));
    EXPECT_TRUE(DataModified);

    // A later run starts at 1 again and overwrites the values.
    run({"Y"});
    // The notebook is not emptied between the runs. The first run made pages 0 and 1, so the
    // second run's page is number 2.
    EXPECT_TRUE(page(2).contains(QStringLiteral(" Predicted values saved in PRED00001")));
    EXPECT_EQ(field("PRED00003"), -1);
}

// R: x2 <- c(3,5,6); fitted(lm(c(5.8,9.9,12.2) ~ x2)): 5.76428571429 10.00714285714 12.12857142857
TEST_F(RegressionSavingTest, RecordsOutsideTheFilterAreEmptied)
{
    open();
    // Starts from the current state and changes only the filter. X > 2 leaves the records 3 to 6,
    // and record 4 has no Y, so the line is fitted to X = 3, 5 and 6.
    QueryState q = TheDataSet().queryState();
    q.IsFilterActive = true;
    q.FilterStr = QStringLiteral("X > 2");
    ASSERT_TRUE(TheDataSet().ApplyQueryState(q));
    run({"Y"});
    // Values are read for all six records, also those outside the filter, which is why indexes 0
    // and 1 can be checked for NaN.
    const std::vector<double> pred = numbers("PRED00001");
    EXPECT_TRUE(std::isnan(pred[0]));
    EXPECT_TRUE(std::isnan(pred[1]));
    EXPECT_NEAR(pred[2], 5.76428571429, 1e-9);
    EXPECT_NEAR(pred[5], 12.12857142857, 1e-9);
}

TEST_F(RegressionSavingTest, RefusalsSaveNothingAndKeepThePage)
{
    // The name the run needs is already taken by a text field, which cannot hold the predicted
    // numbers.
    open("PRED00001,CHAR,10");
    run({"Y"});
    // RESID0001 was free, yet it must not appear: one refused field stops the saving of both.
    EXPECT_EQ(field("RESID0001"), -1);  // nothing added
    EXPECT_FALSE(page(0).contains(GetIntlString(426).trimmed()));
    // The analysis itself goes on: the page still reports its 5 valid cases.
    EXPECT_TRUE(page(0).contains(QStringLiteral("VALID CASES: 5")));
    bool shown = false;
    // The user must be told which field is in the way. Any of the boxes shown may name it.
    for (const BoxRecord &b : InteractionService::instance().shownBoxes())
        shown = shown || b.text.contains(QStringLiteral("PRED00001"));
    EXPECT_TRUE(shown);
}

// A Cancel during the saving pass: the table as it was, byte for byte, and
// the page says the run was interrupted.
TEST_F(RegressionSavingTest, ACancelInTheResidualPassLeavesTheTableAsItWas)
{
    open();
    QFile file(DataFileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    // Closed before the run, which works on the same file.
    file.close();
    // Cancel pressed as the residual pass begins.
    ShellHooks.setProgressTask = [](const QString &text) {
        // Asking to stop only when this task is announced lets the steps before it run to their
        // end, so the cancel falls within the saving.
        if (text == GetIntlString(871))
            StopRequested = true;
    };
    run({"Y"});
    // The hook is global and this fixture's TearDown does not reset it. Left in place, it would
    // cancel the saving of later tests too.
    ShellHooks.setProgressTask = nullptr;
    EXPECT_EQ(field("PRED00001"), -1);
    // Opening the file again starts at its beginning, so the whole content is compared with the
    // earlier bytes.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_TRUE(page(0).contains(GetIntlString(18).trimmed()));
    EXPECT_FALSE(page(0).contains(GetIntlString(426).trimmed()));
}

TEST_F(RegressionSavingTest, NoRightToModifyTheData)
{
    open();
    // Only the saving is refused. The page is still made, and it carries the reason as message
    // 330.
    DataAccessRights.ModifyData = false;
    run({"Y"});
    EXPECT_EQ(field("PRED00001"), -1);
    EXPECT_FALSE(page(0).contains(GetIntlString(426).trimmed()));
    EXPECT_TRUE(page(0).contains(GetIntlString(330).trimmed()));
}

} // namespace
