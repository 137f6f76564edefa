// The crosstab and inter-rater handlers: whole pages from the dialog and
// from script statements, and what they record.
#include "notebook/crosstab_handlers.h"

#include "chartbook/chart_book.h"
#include "core/message_table.h"
#include "core/shell_services.h"
#include "notebook/multiple_response_frame.h"
#include "notebook/notebook_model.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"

#include "handler_test_support.h"
#include "recorded_lines.h"
#include "test_data_table.h"

#include <QRegularExpression>

#include <functional>
#include <memory>

namespace {

using Settings = std::function<void(OptionSet &)>;

class CrosstabHandlerTest : public HandlerTest
{
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        // Y, X, W: fixture A as weighted records; A and B: fixture B, one
        // record per case; R1 and R2: fixture C; NAME and KIND texts.
        data = std::make_unique<TestDataTable>("Y,DOUBLE,8,0,NULL;X,DOUBLE,8,0,NULL;W,DOUBLE,8,0,NULL;"
                                               "A,DOUBLE,8,0,NULL;B,DOUBLE,8,0,NULL;R1,DOUBLE,8,0,NULL;"
                                               "R2,DOUBLE,8,0,NULL;NAME,CHAR,8;KIND,CHAR,8;P,DOUBLE,8,0,NULL;"
                                               "Q,DOUBLE,8,0,NULL;SEX,DOUBLE,8,0,NULL;Q1,DOUBLE,8,0,NULL;"
                                               "Q2,DOUBLE,8,0,NULL;U,DOUBLE,8,0,NULL;V,DOUBLE,8,0,NULL");
        const int a[3][4] = {{8, 5, 3, 1}, {4, 7, 6, 3}, {1, 3, 6, 9}};
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                data->append({{"Y", N(y + 1)}, {"X", N(x + 1)}, {"W", N(a[y][x])}});
        const int c[3][3] = {{10, 4, 1}, {1, 8, 2}, {0, 3, 6}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < c[i][j]; ++k)
                    data->append({{"R1", N(i + 1)}, {"R2", N(j + 1)}});
        // Fixture B: (Y=1, X=1) 2, (1, 2) 9, (2, 1) 7, (2, 2) 3 as B by A.
        const int b[2][2] = {{2, 9}, {7, 3}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                for (int k = 0; k < b[y][x]; ++k)
                    data->append({{"B", N(y + 1)}, {"A", N(x + 1)}});
        // KIND by NAME: texts ("beta" twice, "Alpha", "gamma") against one
        // text; P, Q: raters who never agree; U, V: two cases.
        for (const char *kind : {"beta", "Alpha", "gamma", "beta"})
            data->append({{"KIND", T(kind)}, {"NAME", T("x")}});
        data->append({{"P", N(1)}, {"Q", N(2)}});
        data->append({{"P", N(2)}, {"Q", N(1)}});
        data->append({{"P", N(2)}, {"Q", N(1)}});
        data->append({{"U", N(1)}, {"V", N(1)}});
        data->append({{"U", N(2)}, {"V", N(2)}});
        // SEX by the group Q1, Q2 (multiple responses)
        // (weight W 1; a record of weight -1 is entered nowhere)
        data->append({{"SEX", N(1)}, {"Q1", N(1)}, {"Q2", N(2)}, {"W", N(1)}});
        data->append({{"SEX", N(1)}, {"Q1", N(2)}, {"W", N(1)}});
        data->append({{"SEX", N(2)}, {"Q1", N(1)}, {"Q2", N(3)}, {"W", N(1)}});
        data->append({{"SEX", N(2)}, {"Q1", N(3)}, {"Q2", N(1)}, {"W", N(1)}});
        data->append({{"SEX", N(1)}, {"Q1", N(1)}, {"Q2", N(3)}, {"W", N(-1)}});
    }
    static bool hasLine(const QString &content, const QString &line) { return linesOf(content).contains(line); }
};

QString rule(int cells)
{
    QString line;
    for (int i = 0; i < cells; ++i)
        line += "+" + QString(9, QChar(0x2014));
    return line;
}
const QString kDash9(9, QChar(0x2014));

// Fixture A with value labels, every cell content. Values from R:
//   chisq.test(tab, correct = FALSE): $expected, $residuals (Std Res), $stdres (Adj Res)
//   X-squared 16.62174, p .01077872; min(expected) 3.946429, 8 of 12 below 5
// Percentages and n - E by hand.
TEST_F(CrosstabHandlerTest, GoldenPageOfEveryCellContent)
{
    data->var("X").ValueLabel = QStringList({"1 = 'Very much less'", "4 = 'More'"});
    data->var("Y").ValueLabel = QStringList({"3 = 'A long label of Y three'"});
    TestDataTable::choose({"X"}, {"Y"}, "W");
    scriptRun(Contigency1Click, "TABLE VALUE ROWPCT COLPCT TOTPCT EXPECTED RESID SRESID ARESID CHI2");
    ASSERT_EQ(pages().size(), 1);
    EXPECT_EQ(pages(&NotebookItem::title).value(0), "CROSSTAB: Y by  X");
    const QString e = "         |";
    const QString blank = "                   |";
    QStringList expected = {
        "CROSSTAB: Y by  X",
        "",
        "  X->",
        "             Count | Very muc|" + e + e + " More    |",
        "           Row Pct | h less  |" + e + e + e,
        "           Col Pct |" + e + e + e + e,
        "           Tot Pct |" + e + e + e + e,
        "           Exp Val |" + e + e + e + e,
        "          Residual |" + e + e + e + e,
        "           Std Res |" + e + e + e + e,
        "           Adj Res |" + e + e + e + e,
        blank + "       1 |       2 |       3 |       4 |   Total",
        "Y         " + kDash9 + rule(4) + "+" + QString(8, QChar(0x2014)),
        "                 1 |       8 |       5 |       3 |       1 |      17",
        blank + "    47.1 |    29.4 |    17.6 |     5.9 |    30.4",
        blank + "    61.5 |    33.3 |    20.0 |     7.7 |",
        blank + "    14.3 |     8.9 |     5.4 |     1.8 |",
        blank + "     3.9 |     4.6 |     4.6 |     3.9 |",
        blank + "     4.1 |      .4 |    -1.6 |    -2.9 |",
        blank + "    2.04 |     .21 |    -.73 |   -1.48 |",
        blank + "    2.79 |     .29 |   -1.02 |   -2.03 |",
        QString(19, ' ') + rule(4) + "+",
        "                 2 |       4 |       7 |       6 |       3 |      20",
        blank + "    20.0 |    35.0 |    30.0 |    15.0 |    35.7",
        blank + "    30.8 |    46.7 |    40.0 |    23.1 |",
        blank + "     7.1 |    12.5 |    10.7 |     5.4 |",
        blank + "     4.6 |     5.4 |     5.4 |     4.6 |",
        blank + "     -.6 |     1.6 |      .6 |    -1.6 |",
        blank + "    -.30 |     .71 |     .28 |    -.76 |",
        blank + "    -.42 |    1.03 |     .40 |   -1.09 |",
        QString(19, ' ') + rule(4) + "+",
        "                 3 |       1 |       3 |       6 |       9 |      19",
        "  A long label of  |     5.3 |    15.8 |    31.6 |    47.4 |    33.9",
        blank + "     7.7 |    20.0 |    40.0 |    69.2 |",
        blank + "     1.8 |     5.4 |    10.7 |    16.1 |",
        blank + "     4.4 |     5.1 |     5.1 |     4.4 |",
        blank + "    -3.4 |    -2.1 |      .9 |     4.6 |",
        blank + "   -1.62 |    -.93 |     .40 |    2.19 |",
        blank + "   -2.28 |   -1.33 |     .58 |    3.07 |",
        "          " + kDash9 + rule(4) + "+",
        "            Column        13        15        15        13        56",
        "             Total      23.2      26.8      26.8      23.2     100.0",
        "",
        " Chi-Square            Value     D.F.    Significance",
        " ——————————            —————     ————    ————————————",
        "",
        " Pearson             16.6217       6          .0108",
        "",
        " Smallest expected frequency = 3.946",
        " Cells with expected frequency less than 5 =   8 of 12 (66.7%)",
        "",
        "",
    };
    const QStringList lines = linesOf(pages().value(0));
    expected << lines.value(expected.size());
    EXPECT_TRUE(expected.last().startsWith("VALID CASES: 56     MISSING CASES: ")) << qPrintable(expected.last());
    expectPage(pages().value(0), expected);
}

// The statistics of fixture A, from R (weights expanded with rep):
//   cor(x, y) .5133908, cor.test p 5.2e-05; cor.test(method = "spearman", exact = FALSE) .5137668;
//   cor(method = "kendall") .4527532, cor.test(exact = FALSE, continuity = FALSE) p 9.7e-05;
//   G2 16.95762 (p .00944); V .385238; C .4784151; tau-a .3253247, tau-c .479273, gamma .6132191,
//   Somers' d .4519621, X dependent .4803452, Y dependent .4267462 (P 659, Q 158 by hand)
TEST_F(CrosstabHandlerTest, StatisticsOfFixtureAFromScriptAndDialog)
{
    TestDataTable::choose({"X"}, {"Y"}, "W");
    scriptRun(Contigency1Click, "TABLE VALUE ROWPCT COLPCT CHI2 LRATIO PHI CONTINGENCY PEARSON RHO TAU-A TAU-B "
                                "TAU-C GAMMA SOMERS");
    ASSERT_EQ(pages().size(), 1);
    const QString page = pages().value(0);
    for (const char *line : {
             " Pearson             16.6217       6          .0108",
             " Likelihood ratio    16.9576       6          .0094",
             " Smallest expected frequency = 3.946",
             " Cells with expected frequency less than 5 =   8 of 12 (66.7%)",
             " Cramer's V                       .38524",
             " Contingency Coefficient          .47842",
             " Pearson's correlation            .51339               .0001",
             " Spearman's Rho                   .51377               .0001",
             " Kendall's Tau-a                  .32532               .0001",
             " Kendall's Tau-b                  .45275               .0001",
             " Kendall's Tau-c                  .47927               .0001",
             " Gamma                            .61322",
             " Somers' D :",
             "    Symmetric                     .45196",
             "    With X dependent              .48035",
             "    With Y dependent              .42675",
         })
        EXPECT_TRUE(hasLine(page, QString::fromUtf8(line))) << line;

    // the same boxes ticked in the dialog give the same page
    TheNotebook().reset();
    dialogRun(Contigency1Click, [](OptionSet &s) {
        s.setChecked("PrintTable", true);
        for (const char *name : {"ChiSquare", "LikelihoodRatio", "Phi", "Contingency", "Pearson", "Rho", "Taua",
                                 "Taub", "TauC", "Gamma", "SomersD"})
            s.setChecked(name, true);
    });
    EXPECT_EQ(pages().value(0), page);

    // sorting by frequency, descending, changes the printed order only
    TheNotebook().reset();
    dialogRun(Contigency1Click, [](OptionSet &s) {
        s.setItem("SortBy", 1);
        s.setItem("TypeOfSort", 1);
        for (const char *name : {"ChiSquare", "LikelihoodRatio", "Phi", "Contingency", "Pearson", "Rho", "Taua",
                                 "Taub", "TauC", "Gamma", "SomersD"})
            s.setChecked(name, true);
    });
    const QStringList sorted = linesOf(pages().value(0));
    const QStringList original = linesOf(page);
    const auto fromChiSquare = [](const QStringList &l) {
        return l.mid(l.indexOf(" Chi-Square            Value     D.F.    Significance"));
    };
    EXPECT_EQ(fromChiSquare(sorted), fromChiSquare(original));
    EXPECT_NE(sorted, original);
    // By hand, the selection sort with exchanges, then reversed: Y totals 17, 20, 19 give
    // 2, 3, 1; X totals 13, 15, 15, 13 give 1, 4, 3, 2 ascending, so 2, 3, 4, 1
    EXPECT_EQ(sorted.value(6), "                   |       2 |       3 |       4 |       1 |   Total");
    EXPECT_EQ(sorted.value(8), "                 2 |       7 |       6 |       3 |       4 |      20");
}

TEST_F(CrosstabHandlerTest, FisherAndPhiOfATwoByTwoTable)
{
    // R: fisher.test(tab)$p.value .02997312; alternative = "less" (a d < b c) .02417242;
    //    sqrt(chisq.test(tab, correct = FALSE)$statistic / 21) .5229578
    TestDataTable::choose({"A"}, {"B"});
    scriptRun(Contigency1Click, "CHI2 PHI");
    const QStringList lines = linesOf(pages().value(0));
    const int fisher = int(lines.indexOf(" Fisher exact test (1 tail)                   .0242"));
    ASSERT_GT(fisher, 0);
    EXPECT_EQ(lines.value(fisher + 1), "                   (2 tails)                  .0300");
    EXPECT_TRUE(hasLine(pages().value(0), " Phi                              .52296"));
}

TEST_F(CrosstabHandlerTest, InterRaterMeasures)
{
    // By hand from the formulas: pct 24/35, kappa .527027, pi .5223325, nominal
    // free .5285714, r bar .676781, R .6750663, ordinal free .7
    TestDataTable::choose({"R1"}, {"R2"});
    scriptRun(Interraters1Click, "PCTAGREE KAPPA SCOTT NFREE KRBAR KR OFREE");
    EXPECT_EQ(pages(&NotebookItem::title).value(0), "INTER-RATERS: R2 by  R1");
    const QStringList lines = linesOf(pages().value(0));
    const int at = int(lines.indexOf("  INTER-RATER AGREEMENT MEASURES"));
    ASSERT_GT(at, 0);
    EXPECT_EQ(lines.mid(at + 2, 13), QStringList({"  Nominal level",
                                                 "",
                                                 "             Pct agreement =  68.6%",
                                                 "",
                                                 "             Cohen's Kappa = .527",
                                                 "                Scott's pi =  .522",
                                                 "            Free marginals =  .529",
                                                 "",
                                                 "  Ordinal level",
                                                 "",
                                                 "      Krippendorff's r bar = .677",
                                                 "          Krippendorff's R = .675",
                                                 "            Free marginals =  .700"}));
}

TEST_F(CrosstabHandlerTest, NoticesOfTablesWithoutStatistics)
{
    // one column: the table, then the notices and no statistic
    TestDataTable::choose({"NAME"}, {"KIND"});
    scriptRun(Contigency1Click, "TABLE CHI2 PHI TAU-B");
    QStringList lines = linesOf(pages().value(0));
    int at = int(lines.indexOf("*** Statistics cannot be computed when # of non-empty rows or colums is 1 ***"));
    ASSERT_GT(at, 0);
    EXPECT_EQ(lines.value(at + 1), "CANNOT BE COMPUTED - NO VALID CASE");
    EXPECT_FALSE(pages().value(0).contains("Chi-Square"));
    // text categories print their texts, sorted alphabetically without case
    const auto startingWith = [&lines](const QString &start) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines.at(i).startsWith(start))
                return i;
        return -1;
    };
    EXPECT_TRUE(lines.contains("  Alpha            |         |    25.0")) << qPrintable(pages().value(0));
    EXPECT_GT(startingWith("  Alpha "), 0);
    EXPECT_GT(startingWith("  beta "), startingWith("  Alpha "));
    EXPECT_GT(startingWith("  gamma "), startingWith("  beta "));
    // the page's categories are gone after it
    EXPECT_FALSE(StringsAsCategories);
    EXPECT_TRUE(StringCategoryList.isEmpty());

    // raters who never agree
    TheNotebook().reset();
    TestDataTable::choose({"P"}, {"Q"});
    scriptRun(Interraters1Click, "PCTAGREE KAPPA KR");
    lines = linesOf(pages().value(0));
    EXPECT_TRUE(lines.contains("*** No agreement - Unable to compute agreement statistics ***"));
    EXPECT_FALSE(pages().value(0).contains("INTER-RATER AGREEMENT"));

    // one category used by both raters: 100 per cent, the rest blank
    TheNotebook().reset();
    TestDataTable::choose({"NAME"}, {"NAME"});
    scriptRun(Interraters1Click, "PCTAGREE KAPPA SCOTT NFREE KR");
    lines = linesOf(pages().value(0));
    // 100.0 fills the column of 5: its decimals give way
    EXPECT_TRUE(lines.contains("             Pct agreement =   100%")) << qPrintable(pages().value(0));
    EXPECT_TRUE(lines.contains("             Cohen's Kappa =     "));
    EXPECT_TRUE(lines.contains("                Scott's pi =      "));
    EXPECT_TRUE(lines.contains("          Krippendorff's R =     "));

    // two cases: tau-b 1 with a blank probability, r and rho without one
    // (no degree of freedom)
    TheNotebook().reset();
    TestDataTable::choose({"U"}, {"V"});
    scriptRun(Contigency1Click, "PEARSON RHO TAU-B");
    lines = linesOf(pages().value(0));
    const QString none(20, ' ');
    EXPECT_TRUE(lines.contains(" Kendall's Tau-b                  1.0000" + none)) << qPrintable(pages().value(0));
    EXPECT_TRUE(lines.contains(" Pearson's correlation            1.0000" + none));
    EXPECT_TRUE(lines.contains(" Spearman's Rho                   1.0000" + none));
}

TEST_F(CrosstabHandlerTest, BlocksFollowTheLineWidth)
{
    // W as X has the 8 values 1, 3, 4, 5, 6, 7, 8, 9
    TestDataTable::choose({"W"}, {"Y"});
    for (const int width : {90, 80}) {
        SCOPED_TRACE(width);
        TheNotebook().reset();
        ShellHooks.outputLineWidth = [width] { return width; };
        scriptRun(Contigency1Click, "TABLE");
        const QStringList lines = linesOf(pages().value(0));
        const int perBlock = width == 90 ? 6 : 5;
        EXPECT_EQ(lines.count("Table 1 of 2"), 1);
        EXPECT_EQ(lines.count("Table 2 of 2"), 1);
        const int header = int(lines.indexOf(QRegularExpression("^ +\\| +1 \\| +3 \\|.*")));
        ASSERT_GT(header, 0);
        EXPECT_EQ(lines.value(header).count('|'), perBlock + 1) << qPrintable(lines.value(header));
        // an empty cell: a blank count, its percentages printed
        if (width == 90) {
            EXPECT_TRUE(lines.contains("                 1 |       1 |       1 |         |       1 |         |         |"
                                       "       4"));
        }
    }
}

TEST_F(CrosstabHandlerTest, MultipleResponsesOnCasesAndOnResponses)
{
    // Counted by hand. Pairs (SEX, answer): (1,1) (1,2) (1,2) (2,1) (2,3) (2,3) (2,1):
    // SEX 1: 1, 2, 0 (total 3); SEX 2: 2, 0, 2 (total 4); N 7, 4 responding cases.
    // Responding cases of answers 1, 2, 3: 3, 2, 2; of SEX 1 and 2: 2 and 2.
    TestDataTable::choose({"SEX"}, {"Q1", "Q2"}, "W");
    OptionApplication.showDialog = [](OptionSet &s) {
        if (s.instance() == "opMultResp")
            s.setChecked("IsMultY", true);
        else
            s.setChecked("TotalPercentage", true);
        return true;
    };
    MultContingency1Click();
    ASSERT_EQ(pages().size(), 1);
    QStringList lines = linesOf(pages().value(0));
    EXPECT_EQ(lines.value(0), "MULTIPLE RESPONSES CROSSTAB: SEX   ");
    EXPECT_EQ(lines.value(1), QString(31, ' ') + "Q2   ");
    const QString blank = "                   |";
    // subject row, column and total percentages: 100 n / cases of the answer,
    // of the SEX, of all
    const int one = int(lines.indexOf("                 1 |       1 |       2 |       3"));
    ASSERT_GT(one, 0) << qPrintable(pages().value(0));
    EXPECT_EQ(lines.mid(one + 1, 3), QStringList({blank + "    33.3 |    66.7 |    42.9", blank + "    50.0 |   100.0 |",
                                                  blank + "    25.0 |    50.0 |"}));
    EXPECT_TRUE(lines.contains("   Subject Row Pct |         |         |"));

    // based on responses: the plain percentages of the pairs
    TheNotebook().reset();
    OptionApplication.showDialog = [](OptionSet &s) {
        if (s.instance() == "opMultResp")
            s.setChecked("IsMultY", true);
        else
            s.setChecked("MultipleResponse_responses", true);
        return true;
    };
    MultContingency1Click();
    lines = linesOf(pages().value(0));
    const int first = int(lines.indexOf("                 1 |       1 |       2 |       3"));
    ASSERT_GT(first, 0) << qPrintable(pages().value(0));
    EXPECT_EQ(lines.mid(first + 1, 2), QStringList({blank + "    33.3 |    66.7 |    42.9", blank + "    33.3 |    50.0 |"}));
    OptionApplication.showDialog = nullptr;
}

TEST_F(CrosstabHandlerTest, BarChartPage)
{
    TestDataTable::choose({"A"}, {"B"});
    dialogRun(Contigency1Click, [](OptionSet &s) {
        s.setChecked("BarChart", true);
        s.setItem("GraphType", 4);
    });
    ASSERT_EQ(TheChartBook().NbGPages(), 1);
    const GraphPage &g = *TheChartBook().page(1);
    EXPECT_EQ(g.GraphType, 7);
    EXPECT_EQ(g.Option1, 4);
    EXPECT_EQ(g.GNbX, 2);
    EXPECT_EQ(g.DataNbY, 2);
    // rows are A's values, columns B's: (A=1: B=1 2, B=2 7), (A=2: 9, 3)
    EXPECT_EQ(g.data(1, 1), 2);
    EXPECT_EQ(g.data(1, 2), 7);
    EXPECT_EQ(g.data(2, 1), 9);
    EXPECT_EQ(g.GYmin, 0);
    EXPECT_EQ(g.label(2), "Bar chart of B by A");
    EXPECT_EQ(g.GLabels.size(), 8);
}

TEST_F(CrosstabHandlerTest, PagesOfThreeXAndTwoYVariables)
{
    TestDataTable::choose({"A", "R1", "U"}, {"B", "R2"});
    scriptRun(Contigency1Click, "CHI2");
    EXPECT_EQ(pages(&NotebookItem::title),
              QStringList({"CROSSTAB: B by  A", "CROSSTAB: R2 by  A", "CROSSTAB: B by  R1", "CROSSTAB: R2 by  R1",
                           "CROSSTAB: B by  U", "CROSSTAB: R2 by  U"}));
    // pairs without a common case make a page that says so
    EXPECT_TRUE(pages().value(1).contains("*** NO VALID CASES ***"));
}

} // namespace
