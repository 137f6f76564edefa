// Whole FREQUENCY and MRESPONSE FREQUENCY pages as the menu items make
// them: value labels, user- and system-missing values, weights, text
// categories, multiple-response groups, the order of the pages and what a
// Cancel leaves.
#include "notebook/frequency_handlers.h"

#include "chartbook/chart_book.h"
#include "core/message_table.h"
#include "core/shell_services.h"
#include "notebook/notebook_model.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"

#include "handler_test_support.h"
#include "run_window_probe.h"
#include "test_data_table.h"

#include <functional>
#include <memory>

namespace {

// S: scores with labels, user-missing 9, two empty cells; W: weights.
// A, B, C: three answers to one question; FRUIT: a text; E: always empty.
class FrequencyPagesTest : public HandlerTest
{
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        data = std::make_unique<TestDataTable>(
            "S,DOUBLE,8,0,NULL;W,DOUBLE,8,0,NULL;A,DOUBLE,8,0,NULL;B,DOUBLE,8,0,NULL;C,DOUBLE,8,0,NULL;"
            "FRUIT,CHAR,8;E,DOUBLE,8,0,NULL");
        data->append({{"S", N(1)}, {"W", N(1)}, {"A", N(1)}, {"B", N(2)}, {"C", N(3)}, {"FRUIT", T("pear")}});
        data->append({{"S", N(1)}, {"W", N(1)}, {"A", N(1)}, {"B", N(1)}, {"FRUIT", T("apple")}});
        data->append({{"S", N(2)}, {"W", N(2)}, {"A", N(2)}, {"FRUIT", T("pear")}});
        data->append({{"S", N(3)}, {"W", N(1)}, {"FRUIT", T("fig")}});
        for (const char *fruit : {"pear", "apple", "fig"})
            data->append({{"S", N(9)}, {"W", N(1)}, {"FRUIT", T(fruit)}});
        data->append({{"W", N(1)}, {"FRUIT", T("fig")}});
        data->append({{"W", N(1)}, {"FRUIT", T("apple")}});
        data->var("S").Missing1 = "9";
        data->var("S").Description = "Test score";
        data->var("S").ValueLabel = QStringList({"1 = 'Low'", "2 = 'High'"});
        data->var("A").ValueLabel = QStringList({"1 = 'Bus'", "2 = 'Train'", "3 = 'Bike'"});
    }

    static QStringList titles() { return pageTitles(); }
    static QString line(const QString &page, const QString &start)
    {
        for (const QString &l : page.split(QStringLiteral("\r\n")))
            if (l.startsWith(start))
                return l;
        return QStringLiteral("<none>");
    }
    // Only the table and the statistics asked for.
    static void tableOnly(OptionSet &s)
    {
        s.setChecked("FrequencyTable", true);
        s.setChecked("Descriptive", false);
        s.setChecked("GraphicHistogram", false);
        s.setChecked("GraphicBoxPlot", false);
    }
};

// R: x <- c(1, 1, 2, 3); w <- c(1, 1, 2, 1); v <- rep(x, w)
//    table(v) 2 2 1; 100 * prop.table(table(v)) 40 40 20; cumsum 40 80 100;
//    of all 10 cases (3 user-missing, 2 empty) 20 20 10, 30 and 20;
//    mean 1.8, sd 0.83666, sd/sqrt(5) 0.3741657, var 0.7, median 2;
//    skewness n m3 / ((n-1)(n-2) s^3) 0.5122408, kurtosis m4/s2^2 - 3 -1.153061,
//    sqrt(24/5) 2.19089, sqrt(6/5) 1.095445; modes 1 and 2 (the lower shown);
//    t.test(v)$conf.int 0.76114937 2.83885063;
//    quantile(v, c(.25, .5, .75), type = 6) 1.0 2.0 2.5, shown with the
//    variable's 0 decimals
TEST_F(FrequencyPagesTest, WeightedPageWithLabelsMissingValuesAndStatistics)
{
    TestDataTable::choose({"S"}, {}, "W");
    dialogRun(Frequency1click, [](OptionSet &s) {
        tableOnly(s);
        s.setChecked("Descriptive", true);
        s.setChecked("Percentiles", true);
    });
    ASSERT_EQ(pages().size(), 1);
    EXPECT_EQ(pages(&NotebookItem::title).value(0), "FREQUENCIES: S   Test score");
    expectPage(pages().value(0),
               {
                   "FREQUENCIES: S   Test score",
                   "",
                   "                                                          Valid     Cum",
                   "                             Value  Frequency  Percent  Percent  Percent",
                   "",
                   "Low                              1         2     20.0     40.0     40.0",
                   "High                             2         2     20.0     40.0     80.0",
                   "                                 3         1     10.0     20.0    100.0",
                   "                                 9         3     30.0   MISSING",
                   "                                           2     20.0   MISSING",
                   GetIntlString(63),
                   "                             TOTAL        10    100.0    100.0",
                   "",
                   "   Mean          1.800       Std Err        .374       Kurtosis     -1.153",
                   "   Median        2.000       Std Dev        .837       S.E. Kurt.    2.191",
                   "   Mode          1.000*      Variance       .700       Skewness       .512",
                   "   Minimum       1.000       Sum           9.000       S.E. Skew.    1.095",
                   "   Maximum       3.000       Range         2.000       Valid         5.000",
                   "",
                   "  * Lowest of several modal values",
                   "",
                   "95% Confidence Interval for the mean = [  .7611  to 2.8389]",
                   "",
                   "Percentile    Value        Percentile    Value        Percentile    Value",
                   "  25.00           1          50.00           2          75.00           3",
               });
}

// By hand: records (A, B, C; weight) (1, 2, 3; 1), (1, 1, -; 1), (2, -, -; 2)
// and six without an answer: answers 1 x 3, 2 x 3, 3 x 1, N = 7 responses
// from R = 4 responding cases (the weight-2 record counts twice); missing
// values 1 + 2 x 2 + 6 x 3 = 23 (each at its record's weight). Per cent of
// N + 23 = 30, of R + 23 = 27, of 7 and of 4; the group of three answers
// 300 per cent of the cases.
TEST_F(FrequencyPagesTest, GroupOfThreeAnswers)
{
    TestDataTable::choose({"A", "B", "C"}, {}, "W");
    dialogRun(MultFreq1Click, [](OptionSet &s) {
        if (s.has("IsMultX"))
            s.setChecked("IsMultX", true);
        else
            tableOnly(s);
    });
    ASSERT_EQ(pages().size(), 1);
    expectPage(pages().value(0),
               {
                   // the group's members under its first, each with its (empty) description
                   "MULTIPLE RESPONSE FREQUENCIES: A   ",
                   "                               C   ",
                   "                               B   ",
                   "",
                   "                                                               Valid    Valid",
                   "                                          Pct of   Pct of     Pct of   Pct of",
                   "                      Value  Frequency  Responses   Cases  Responses    Cases",
                   "",
                   "Bus                       1         3      10.0      11.1      42.9      75.0",
                   "Train                     2         3      10.0      11.1      42.9      75.0",
                   "Bike                      3         1       3.3       3.7      14.3      25.0",
                   "                          .        23      76.7      85.2   MISSING   MISSING",
                   GetIntlString(64),
                   "                      TOTAL        30     100.0     300.0     100.0     175.0",
               });
}

// By hand, weighted: FRUIT pear 4, apple 3, fig 3 (of 10); A single: 1 x 2,
// 2 x 2 (of R = 4 cases, each one answer) and 6 empty: 10 in all.
TEST_F(FrequencyPagesTest, SingleVariablePagesInListOrder)
{
    TestDataTable::choose({"A", "B"}, {"FRUIT", "E"}, "W");
    dialogRun(MultFreq1Click, [](OptionSet &s) {
        if (!s.has("IsMultX"))
            tableOnly(s);
    });
    const QStringList p = pages();
    EXPECT_EQ(titles(), QStringList({"MULTIPLE RESPONSE FREQUENCIES: A   ", "MULTIPLE RESPONSE FREQUENCIES: B   ",
                                     "MULTIPLE RESPONSE FREQUENCIES: FRUIT   ", "MULTIPLE RESPONSE FREQUENCIES: E   "}));
    ASSERT_EQ(p.size(), 4);
    // a page of one variable is 100 per cent of its cases, whatever the list holds
    EXPECT_EQ(line(p[0], "                      TOTAL"),
              "                      TOTAL        10     100.0     100.0     100.0     100.0");
    // the texts of a Y variable are its categories, alphabetically
    EXPECT_EQ(line(p[2], "apple"), "apple                     0         3      30.0      30.0      30.0      30.0");
    EXPECT_EQ(line(p[2], "fig"), "fig                       1         3      30.0      30.0      30.0      30.0");
    EXPECT_EQ(line(p[2], "pear"), "pear                      2         4      40.0      40.0      40.0      40.0");
    // no answer at all: the page says so, and nothing is divided by zero
    EXPECT_FALSE(p[3].contains(GetIntlString(60)));
    EXPECT_TRUE(p[3].endsWith("\r\n\r\n" + GetIntlString(552) + "\r\n")) << p[3].toStdString();

    TheNotebook().reset();
    TestDataTable::choose({"S"}, {"FRUIT", "E"}, "W");
    dialogRun(Frequency1click, tableOnly);
    EXPECT_EQ(titles(), QStringList({"FREQUENCIES: S   Test score", "FREQUENCIES: FRUIT   ", "FREQUENCIES: E   "}));
    EXPECT_EQ(line(pages().value(1), "pear"), "pear                             2         4     40.0     40.0    100.0");
    EXPECT_FALSE(pages().value(1).contains(GetIntlString(765)));  // not asked for
}

// Cancel while the second page is read: that page is empty and no page
// follows it; of multiple responses only the X pages stop, the Y pages
// still come (empty).
TEST_F(FrequencyPagesTest, NoFurtherPageAfterCancel)
{
    RunWindowProbe probe;
    const auto cancelAtPage = [](int page) {
        ShellHooks.runPageStarted = [page](int index, int) {
            if (index == page)
                RunWindowProbe::cancel();
        };
    };
    TestDataTable::choose({"S", "A"}, {"FRUIT"});
    cancelAtPage(2);
    dialogRun(Frequency1click, tableOnly);
    EXPECT_EQ(titles(), QStringList({"FREQUENCIES: S   Test score", "FREQUENCIES: A   "}));
    EXPECT_TRUE(pages().value(1).endsWith(GetIntlString(552) + "\r\n"));
    EXPECT_TRUE(StopRequested);

    TheNotebook().reset();
    StopRequested = false;
    TestDataTable::choose({"A", "B"}, {"FRUIT"});
    cancelAtPage(1);
    dialogRun(MultFreq1Click, [](OptionSet &s) {
        if (!s.has("IsMultX"))
            tableOnly(s);
    });
    EXPECT_EQ(titles(),
              QStringList({"MULTIPLE RESPONSE FREQUENCIES: A   ", "MULTIPLE RESPONSE FREQUENCIES: FRUIT   "}));
    for (const QString &page : pages())
        EXPECT_TRUE(page.endsWith(GetIntlString(552) + "\r\n")) << page.toStdString();
}

} // namespace
