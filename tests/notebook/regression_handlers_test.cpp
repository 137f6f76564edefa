/*
 * Runs the simple and the multiple regression handlers on an eight-case table and compares their
 * printed pages with figures worked out in R. Each test chooses the variables, runs the handler
 * once with options set as in the dialog and keeps the page texts. It then empties the notebook
 * and runs the same analysis from a script command, whose pages must be equal to the kept ones.
 * Notebook and chart book are global, so what is left in them counts in the next comparison.
 */
#include "notebook/regression_handlers.h"

#include "analysis/option_order_grids.h"
#include "chartbook/chart_book.h"
#include "core/message_table.h"
#include "core/shell_services.h"
#include "notebook/command_table.h"
#include "notebook/notebook_model.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"
#include "stats/core/regression.h"

#include "handler_test_support.h"
#include "test_data_table.h"

#include <memory>

namespace {

// X 1..8 and Y, Y2 a falling copy of Y missing on the last case.
class RegressionHandlerTest : public HandlerTest
{
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        data = std::make_unique<TestDataTable>("X,DOUBLE,8,1,NULL;Z,DOUBLE,8,1,NULL;Y,DOUBLE,8,1,NULL;"
                                               "Y2,DOUBLE,8,1,NULL");
        const double y[] = {2.1, 3.9, 6.2, 7.8, 10.1, 12.2, 13.8, 16.1};
        const double z[] = {3, 1, 4, 1, 5, 9, 2, 6};
        for (int i = 0; i < 8; ++i) {
            data->append({{"X", N(i + 1)}, {"Z", N(z[i])}, {"Y", N(y[i])}});
            // The row has just been appended as record i + 1, since record numbers start at 1. Y2
            // is written in a second step, and the eighth record is skipped so that its Y2 stays
            // missing.
            if (i < 7) {
                data->table.goToRecno(std::uint32_t(i + 1));
                data->table.edit();
                data->table.setNumber(data->field("Y2"), -y[i]);
                data->table.post();
            }
        }
    }
};

TEST_F(RegressionHandlerTest, RegressionPagesFromTheDialogAndTheCommand)
{
    TestDataTable::choose({"X"}, {"Y", "Y2"});
    dialogRun(Regression1Click, [](OptionSet &s) {
        s.setItem("TypeRegression", 0);
        s.setChecked("Caseplot", true);
        s.setChecked("Durbin", false);
        s.setChecked("ResidualScatterGraph", true);
        s.setChecked("GraphicScatterplot", true);
        s.setChecked("TextScatterplot", false);
        s.setChecked("SaveRes", false);
        s.setValue("ConfidenceWidth", 95);
    });
    const QStringList dialogPages = pageContents();
    // One page for each dependent variable. The test stops here if the count is wrong, because the
    // checks below index both pages.
    ASSERT_EQ(dialogPages.size(), 2);
    EXPECT_EQ(pageTitles().at(0), QStringLiteral("REGRESSION: Y by  X"));
    // R: lm(y ~ x) on the 8 cases: 1.9976 (SE .02780), limits 1.9296 2.0656.
    EXPECT_TRUE(dialogPages[0].contains(QStringLiteral(" Equation: Y = .03571 + (1.9976 * X)")));
    EXPECT_TRUE(dialogPages[0].contains(
        QStringLiteral("          X      1.9976      .02780       1.9296 to      2.0656   71.856  .0000")));
    EXPECT_TRUE(dialogPages[0].contains(QStringLiteral("VALID CASES: 8     MISSING CASES: 0")));
    // The falling copy: R's cor(x, -y) on the first 7 cases is negative.
    EXPECT_TRUE(dialogPages[1].contains(QStringLiteral("       R =  -.999")));
    // Each dependent variable drops only its own missing cases here: Y keeps all 8 on the first
    // page while Y2 has 7 on the second.
    EXPECT_TRUE(dialogPages[1].contains(QStringLiteral("VALID CASES: 7     MISSING CASES: 1")));
    // A fitted scatterplot and a residual plot per page.
    EXPECT_EQ(TheChartBook().NbGPages(), 4);

    // Both stores are emptied, so that the counts after the script run are its own and not added
    // to those of the dialog run.
    TheNotebook().reset();
    TheChartBook().DeleteAllCharts();
    // The words stand for the dialog settings above: CASEPLOT for Caseplot, RPLOT for the residual
    // plot, XYPLOT=G for the graphic scatterplot and CI=95 for the confidence width. Equal pages
    // and an equal chart count show that both routes set the same options.
    scriptRun(Regression1Click, QStringLiteral("LINEAR CASEPLOT RPLOT XYPLOT=G CI=95"));
    EXPECT_EQ(pageContents(), dialogPages);
    EXPECT_EQ(TheChartBook().NbGPages(), 4);
}

TEST_F(RegressionHandlerTest, MultipleRegressionPages)
{
    TestDataTable::choose({"X", "Z"}, {"Y", "Y2"});
    const auto forward = [](OptionSet &s) {
        s.setItem("Method", MethodForward);
        // X (P 3.8e-8) and Z (P .006789) both pass the .05 limit to enter, and with only two
        // candidates there can be no third step.
        s.setText("PtoEnter", ".05");
        s.setText("PtoRemove", ".1");
        s.setChecked("ShowStep", true);
        s.setChecked("CasePlot", false);
        s.setChecked("ResScatGraphic", false);
        s.setChecked("ResidualPplot", false);
        s.setChecked("SaveRes", false);
    };
    dialogRun(Multipleregression1Click, forward);
    const QStringList pages = pageContents();
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pageTitles().at(0).startsWith(GetIntlString(406) + QStringLiteral("Y")));
    // Y2 is Y with its sign turned, which changes neither F nor P. Both pages must therefore show
    // the same steps in the same order.
    for (const QString &page : pages) {
        EXPECT_FALSE(page.contains(GetIntlString(552).trimmed()));
        EXPECT_TRUE(page.contains(QStringLiteral(" Method: Forward selection")));
        // R, on the 7 complete cases: X enters first (P 3.8e-8), then Z:
        //   anova(lm(y ~ x), lm(y ~ x + z)): F 26.425, P .006789
        EXPECT_TRUE(page.contains(u' ' + QString(35, u'*') + QStringLiteral(" STEP 1 ") + QString(35, u'*')));
        EXPECT_TRUE(page.contains(QStringLiteral(" Variable(s) entered on Step 1          X")));
        EXPECT_TRUE(page.contains(QStringLiteral(" Variable(s) entered on Step 2          Z")));
        EXPECT_FALSE(page.contains(QStringLiteral(" STEP 3 ")));
    }
    EXPECT_TRUE(pages[0].contains(QStringLiteral("     2  + Z") + QString(27, u' ')));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("   26.4")));
    // Listwise over both Y: 7 cases on each page.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("VALID CASES: 7     MISSING CASES: 1")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("VALID CASES: 7     MISSING CASES: 1")));

    // The script command gives the same pages.
    TheNotebook().reset();
    // PIN and POUT carry the limits that the dialog sets as PtoEnter and PtoRemove. Only page
    // texts are compared here, so the chart book is not emptied first.
    scriptRun(Multipleregression1Click, QStringLiteral("FORMARD STEP ANOVA CHANGE EQUATION OUT HISTORY SUMMARY "
                                                       "CI=95 PIN=.05 POUT=.1"));
    EXPECT_EQ(pageContents(), pages);
}

} // namespace
