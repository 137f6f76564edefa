// The breakdown and one-way handlers: whole pages from the dialog and from
// script statements, their chart pages, and what they record.
#include "notebook/frequency_handlers.h"

#include "chartbook/chart_book.h"
#include "core/message_table.h"
#include "core/shell_services.h"
#include "notebook/notebook_model.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"

#include "handler_test_support.h"
#include "recorded_lines.h"
#include "test_data_table.h"

#include <functional>
#include <memory>

namespace {

using Settings = std::function<void(OptionSet &)>;

// Fixture D: Y of three groups G; Z has a text; one case lacks Y.
class FrequencyHandlerTest : public HandlerTest
{
protected:
    // Fifteen complete cases plus one without Y. The page figures follow from these rows: the Y
    // sums are 64.4, 93.2 and 53.9 for groups 1, 2 and 3, so the means are 12.88, 15.53 and
    // 13.475. Changing a row means recomputing the expected pages below.
    void SetUp() override
    {
        HandlerTest::SetUp();
        data = std::make_unique<TestDataTable>("G,INTEGER,NULL;Y,DOUBLE,8,1,NULL;NAME,CHAR,8");
        const double g[] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3};
        const double y[] = {12.1, 13.4, 11.8, 14.2, 12.9, 15.3, 14.8, 16.1, 15.7, 14.9, 16.4, 13.0, 13.9, 12.6, 14.4};
        // The bound is written out, so it has to match the length of both arrays, which are read
        // in parallel: g[i] is the group of y[i].
        for (int i = 0; i < 15; ++i)
            data->append({{"G", N(g[i])}, {"Y", N(y[i])}, {"NAME", T("x")}});
        // This case has a group but no Y, so the analysis pages count it as MISSING CASES: 1 and
        // keep group 2 at 6 cases, while a frequency count of G alone still includes it.
        data->append({{"G", N(2)}, {"NAME", T("x")}});
        // Only the value 2 gets a label, so one page shows both forms: the label where there is
        // one, the plain value for 1 and 3.
        data->var("G").ValueLabel = QStringList({"2 = 'Treated'"});
    }
};

// R: summary(aov(y ~ g)); anova(lm(abs(y - ave(y, g)) ~ g)); t.test per group and
// for all (13.29968 14.90032; mean 14.1, sd 1.445189; group 3's mean 13.475 is
// 13.4749... in binary);
// the post hoc p from pairwise.t.test(..., pool.sd = TRUE, p.adjust.method = "none")
// and the interval D -+ qt(.975, 12) sqrt(MSW (1/ni + 1/nj)).
TEST_F(FrequencyHandlerTest, OnewayPageWithMeansAndLsd)
{
    // The first list holds the grouping variable and the second the analysed one, which gives the
    // title "Y by  G".
    TestDataTable::choose({"G"}, {"Y"});
    dialogRun(Oneway1Click, [](OptionSet &s) {
        s.setChecked("DescriptiveStats", true);
        s.setItem("PostHoc", 1);
    });
    ASSERT_EQ(pages().size(), 1);
    EXPECT_EQ(pages(&NotebookItem::title), QStringList({"ONEWAY ANOVA: Y by  G"}));
    // Degrees of freedom are 3 - 1 = 2 between and 15 - 3 = 12 within, and R-Square is 21.33 /
    // 29.24 = .7295. The comparisons run by rising mean, so group 3 (13.475) comes before Treated
    // (15.53), and each difference is the larger mean minus the smaller: 13.475 - 12.88 = .5950.
    expectPage(pages().value(0),
               {
                   "ONEWAY ANOVA: Y by  G",
                   "",
                   "                                    Sum of          Mean            F      F",
                   "       Source           D.F.       Squares        Squares         Ratio  Prob.",
                   "",
                   " Between Groups           2           21.33          10.67      16.1828  .0004",
                   "",
                   " Within Groups           12            7.91            .66",
                   "",
                   " Total                   14           29.24",
                   "",
                   " Proportion of Variance Explained (R-Square) =  .7295",
                   "",
                   " Levene's test of homogeneity of variance:  F = .474   P = .634",
                   "",
                   "",
                   " Group              Count      Mean   Std Dev   Std Err   95 Pct C.I. for Mean",
                   "",
                   " G = 1                 5     12.88       .97       .44     11.67 to     14.09",
                   " G = Treated           6     15.53       .65       .26     14.85 to     16.21",
                   " G = 3                 4     13.47       .82       .41     12.17 to     14.78",
                   "",
                   " Total                 15     14.10      1.45       .37     13.30 to     14.90",
                   "",
                   " Least Significant Difference Multiple Comparisons",
                   "",
                   "               G               Difference 95% conf interval        Sig.",
                   "",
                   "        1              3            .5950        -.5916 to    1.7816     .2960",
                   "        1           Treated        2.6533        1.5823 to    3.7244     .0002",
                   "        3           Treated        2.0583         .9166 to    3.2001     .0020",
                   "",
                   "VALID CASES: 15     MISSING CASES: 1",
               });
}

TEST_F(FrequencyHandlerTest, OnewayChartsAndTheScriptStatement)
{
    TestDataTable::choose({"G"}, {"Y"});
    dialogRun(Oneway1Click, [](OptionSet &s) {
        s.setChecked("OnewayError", true);
        // Item 3 selects the confidence interval for the error bars, as the label of the first
        // chart page shows; the statement below asks for the same with CIBAR.
        s.setItem("Ebar1", 3);
        s.setChecked("OnewayDeviation", true);
    });
    // Chart pages are numbered from 1, the error chart before the deviation chart. The assertion
    // ends the test if a page is absent, before page(1) and page(2) are read.
    ASSERT_EQ(TheChartBook().NbGPages(), 2);
    EXPECT_EQ(TheChartBook().page(1)->GraphType, 9);
    EXPECT_EQ(TheChartBook().page(1)->label(2), "Mean and 95% C.I. of Y");
    EXPECT_EQ(TheChartBook().page(2)->GraphType, 11);
    // Kept before the script run, because outcome() is read again afterwards and the two results
    // must be equal.
    const QStringList dialog = outcome();
    scriptRun(Oneway1Click, "ERRORCHART BARCHART CIBAR DEVCHART");
    EXPECT_EQ(outcome(), dialog);
}

TEST_F(FrequencyHandlerTest, OnewayOfTextAsksAndStops)
{
    TestDataTable::choose({"G"}, {"NAME"});
    // The answer has to be queued before the run, since the question comes up while the handler is
    // working.
    InteractionService::instance().queueAnswer(mrNo);
    dialogRun(Oneway1Click, [](OptionSet &) {});
    // Even the stopped run leaves its page, which closes with the notice instead of a table.
    ASSERT_EQ(pages().size(), 1);
    EXPECT_TRUE(pages().value(0).endsWith("\r\n\r\n*** NO VALID CASES ***\r\n")) << pages().value(0).toStdString();
    EXPECT_TRUE(StopRequested);
}

// R: tapply(y, g, mean), sd, min, max, sum, length
TEST_F(FrequencyHandlerTest, BreakdownBriefPage)
{
    TestDataTable::choose({"G"}, {"Y"});
    dialogRun(Breakdown2Click, [](OptionSet &s) { s.setChecked("GraphicBoxPlot", true); });
    ASSERT_EQ(pages().size(), 1);
    EXPECT_EQ(pages(&NotebookItem::title), QStringList({"BREAKDOWN: Y by  G"}));
    // The groups add up to the first row: 64.40 + 93.20 + 53.90 = 211.50 and 5 + 6 + 4 = 15.
    // Unlike the one-way page, this one prints the value together with its label, "2 (Treated)".
    expectPage(pages().value(0),
               {
                   "BREAKDOWN: Y by  G",
                   "",
                   "Variable                            Mean    Std Dev   Minimum   Maximum       Total  Cases",
                   "",
                   "Entire Population                  14.10       1.45     11.80     16.40      211.50     15",
                   "",
                   " G = 1                             12.88        .97     11.80     14.20       64.40      5",
                   " G = 2 (Treated)                   15.53        .65     14.80     16.40       93.20      6",
                   " G = 3                             13.47        .82     12.60     14.40       53.90      4",
                   "",
                   "VALID CASES: 15     MISSING CASES: 1",
               });
    ASSERT_EQ(TheChartBook().NbGPages(), 1);
    EXPECT_EQ(TheChartBook().page(1)->GraphType, 17);
    // The group names of the box plot start at label 4, in order of group value; a group without a
    // label is named by its value.
    EXPECT_EQ(TheChartBook().page(1)->label(4), "1");
    EXPECT_EQ(TheChartBook().page(1)->label(5), "Treated");

    const QStringList dialog = outcome();
    scriptRun(Breakdown2Click, "BRIEF BOXPLOT");
    EXPECT_EQ(outcome(), dialog);
}

TEST_F(FrequencyHandlerTest, RecordedCommands)
{
    // Created ahead of both runs so that it collects both statements. BREAKDOWN must therefore
    // open the text, and ONEWAY is looked for after a line break.
    RecordedLines recorder;
    TestDataTable::choose({"G"}, {"Y"});
    dialogRun(Breakdown2Click, [](OptionSet &s) {
        // The range limits the groups, not Y: 1 to 2 keeps groups 1 and 2 and drops group 3.
        s.setText("RangeFrom", "1");
        s.setText("RangeTo", "2");
        s.setItem("Statistics", 1);
    });
    dialogRun(Oneway1Click, [](OptionSet &s) {
        s.setItem("PostHoc", 4);
        s.setChecked("DescriptiveStats", true);
    });
    const QString recorded = recorder.Lines().join('\n');
    EXPECT_TRUE(recorded.startsWith("BREAKDOWN Y by G\n  /RANGE(1,2)")) << recorded.toStdString();
    EXPECT_TRUE(recorded.contains("DETAIL")) << recorded.toStdString();
    EXPECT_TRUE(recorded.contains("\nONEWAY Y by G\n  /")) << recorded.toStdString();
    EXPECT_TRUE(recorded.contains("SCHEFFE")) << recorded.toStdString();
    // only groups 1 and 2 on the breakdown page
    EXPECT_FALSE(pages().value(0).contains("G = 3"));
    EXPECT_TRUE(pages().value(1).contains(GetIntlString(196)));
}

// Counts by hand: G holds 1 five times, 2 seven times, 3 four times.
TEST_F(FrequencyHandlerTest, FrequencyPagesOfNumbersAndTexts)
{
    TestDataTable::choose({"G"}, {"NAME"});
    // Descriptive is not set here, so the check for message 765 relies on the dialog's own
    // default; with that option cleared the message does not appear on a text variable's page.
    dialogRun(Frequency1click, [](OptionSet &s) { s.setChecked("FrequencyTable", true); });
    ASSERT_EQ(pages().size(), 2);
    EXPECT_TRUE(pages(&NotebookItem::title).value(0).startsWith("FREQUENCIES: G"));
    EXPECT_TRUE(pages(&NotebookItem::title).value(1).startsWith("FREQUENCIES: NAME"));
    // a text variable is a category: no descriptive block
    EXPECT_TRUE(pages().value(1).contains(GetIntlString(765)));
    // The numeric page must lack the message, which shows that it depends on the variable's type
    // and is not printed on every page.
    EXPECT_FALSE(pages().value(0).contains(GetIntlString(765)));
}

TEST_F(FrequencyHandlerTest, MultipleResponseFrequencyGroupPageAndRecording)
{
    RecordedLines recorder;
    TestDataTable::choose({"G", "Y"}, {});
    ScriptRunning = false;
    // The hook may be called for more than one option set, so it changes only the one that has
    // IsMultX; returning true accepts the dialog. With IsMultX checked, G and Y share one page
    // instead of getting one each.
    OptionApplication.showDialog = [](OptionSet &s) {
        if (s.has("IsMultX"))
            s.setChecked("IsMultX", true);
        return true;
    };
    MultFreq1Click();
    // OptionApplication outlives this test, so the hook is removed to keep it from answering
    // dialogs in later ones.
    OptionApplication.showDialog = nullptr;
    // one page for the group, its second member on a line of its own
    ASSERT_EQ(pages().size(), 1);
    EXPECT_TRUE(pages().value(0).startsWith(GetIntlString(548) + " G"));
    // The 31 blanks are the width of the heading "MULTIPLE RESPONSE FREQUENCIES: ", which puts Y
    // directly below G.
    EXPECT_TRUE(pages().value(0).contains(QString(31, ' ') + "Y"));
    const QString recorded = recorder.Lines().join('\n');
    EXPECT_TRUE(recorded.startsWith("MRESPONSE FREQUENCY by G Y")) << recorded.toStdString();
}

} // namespace
