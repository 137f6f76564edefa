// The nonparametric tests of one variable and of related pairs: whole pages
// from the dialog and from script statements, and the sound forms of the
// cases a naive formula gets wrong (tails above 1, corrections past 0,
// zero variances).
#include "notebook/npar_handlers.h"

#include "core/shared_flags.h"
#include "notebook/notebook_model.h"

#include "handler_test_support.h"
#include "test_data_table.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using Settings = std::function<void(OptionSet &)>;
const QString kRule5 = QStringLiteral("     \u2014\u2014\u2014\u2014\u2014");

class NparHandlerTest : public HandlerTest
{
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        // One column per fixture, each as long as its sample (NULL below).
        const std::map<std::string, std::vector<double>> columns = {
            {"B", {1, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1}},
            {"C", counts({{1, 8}, {2, 12}, {3, 5}, {4, 15}})},
            {"R", {3, 5, 2, 8, 7, 1, 9, 4, 6, 6, 2, 8, 5, 3, 7, 1, 4, 9, 2, 6}},
            {"K", {4.2, 5.1, 3.8, 6.0, 5.5, 4.9, 7.1, 5.0, 4.4, 5.8, 6.3, 3.9}},
            {"X", {12, 15, 11, 18, 14, 16, 13, 17, 15, 14, 19, 12}},
            {"Y", {10, 15, 13, 14, 11, 17, 9, 12, 15, 16, 13, 10}},
            {"Z", {0, 0, 1, 1, 0}},
            {"U", {.45, .95}},
        };
        std::string definition;
        for (const auto &[name, values] : columns)
            definition += name + ",DOUBLE,8," + (name == "K" ? "1" : name == "U" ? "2" : "0") + ",NULL;";
        definition.pop_back();
        data.reset();
    data = std::make_unique<TestDataTable>(definition);
        for (int i = 0; i < 40; ++i) {
            data->table.append();
            for (const auto &[name, values] : columns)
                if (i < int(values.size()))
                    data->table.setValue(data->field(name.c_str()), N(values[std::size_t(i)]));
            data->table.post();
        }
    }

    // The values 1.. with the counts given, mixed (cycling through them).
    static std::vector<double> counts(std::map<int, int> left)
    {
        std::vector<double> v;
        while (!left.empty())
            for (auto it = left.begin(); it != left.end();) {
                v.push_back(it->first);
                it = --it->second == 0 ? left.erase(it) : std::next(it);
            }
        return v;
    }

    // The page's lines after its title.
    static QStringList body(int page = 0)
    {
        QStringList lines = linesOf(pageContents().value(page));
        if (!lines.isEmpty())
            lines.removeFirst();
        return lines;
    }
    static QString lastLine(int page = 0) { return body(page).value(body(page).size() - 1); }

    void run(void (*handler)(), const QStringList &x, const QStringList &y, const Settings &settings)
    {
        TheNotebook().reset();
        TestDataTable::choose(x, y);
        dialogRun(handler, settings);
    }
};

TEST_F(NparHandlerTest, BinomialPages)
{
    // binom.test(15, 20): p = .04139; value 1 comes first, so it is counted first
    run(Binomial1Click, {"B"}, {}, [](OptionSet &s) { s.setItem("Cutoff", 2); });
    EXPECT_EQ(pageTitles().value(0).trimmed(), "BINOMIAL TEST: B");
    expectPage(pageContents().value(0),
               {pageTitles().value(0), "", "      Values =     1.0000 / 0.0000    ", "  Proportion =      .5000",
                "", "     Cases", "", "        15  =  1.0000          Observed proportion =  .7500",
                "         5  =  0.0000    ", kRule5, "        20", "", "         2-tailed P =  .0414"});

    // below the mean .75 lie the 5 zeros: the lower tail, binom.test(5, 20) .04139
    run(Binomial1Click, {"B"}, {}, [](OptionSet &s) { s.setItem("Cutoff", 0); });
    EXPECT_EQ(body().value(1), "        Mean =      .7500");
    EXPECT_EQ(body().value(6), "         5  <  Mean      Observed proportion =  .2500");
    EXPECT_EQ(body().value(7), "        15  >= Mean");
    EXPECT_EQ(lastLine(), "         2-tailed P =  .0414");

    struct Case
    {
        int cutoff;
        const char *proportion;
        const char *line;
    };
    const Case cases[] = {
        {2, "0.6", "         1-tailed P =  .1256"},  // binom.test(15, 20, .6, "greater") .12560
        {0, "0.6", "         1-tailed P =  .0016"},  // binom.test(5, 20, .6, "less") .00161
        {2, "1", "*** Unable to calculate this statistic ***"},  // no variance at a proportion of 1
        {2, "0", "*** Unable to calculate this statistic ***"},
    };
    for (const Case &c : cases) {
        run(Binomial1Click, {"B"}, {}, [&c](OptionSet &s) {
            s.setItem("Cutoff", c.cutoff);
            s.setText("Proportion", c.proportion);
        });
        EXPECT_EQ(lastLine(), c.line) << c.proportion;
    }

    // three distinct values are no dichotomy
    run(Binomial1Click, {"R"}, {}, [](OptionSet &s) { s.setItem("Cutoff", 2); });
    EXPECT_EQ(body(), QStringList({"", "*** Tolvara cannot calculate this statistic",
                                   "    because this variable is not dichotomous ***"}));
}

TEST_F(NparHandlerTest, BinomialNormalApproximation)
{
    // 30 cases, 20 of them 1
    for (int i = 0; i < 10; ++i)
        data->append({{"B", N(i < 5 ? 1 : 0)}});
    // prop.test(20, 30): X-squared 2.7, so Z = 1.6432, p .1003
    run(Binomial1Click, {"B"}, {}, [](OptionSet &s) { s.setItem("Cutoff", 2); });
    EXPECT_EQ(body().value(9), "        30");
    EXPECT_EQ(lastLine(), "         Z =  1.6432         2-tailed P =  .1003");
    // 10 of 30 with P0 .33: 10 - 9.9 is within the correction, so Z = 0
    // (prop.test(10, 30, .33): X-squared 1.6e-31, p one-sided .5)
    run(Binomial1Click, {"B"}, {}, [](OptionSet &s) {
        s.setItem("Cutoff", 2);
        s.setText("Value1", "0");
        s.setText("Value2", "1");
        s.setText("Proportion", "0.33");
    });
    EXPECT_EQ(lastLine(), "         Z =   .0000         1-tailed P =  .5000");
}

TEST_F(NparHandlerTest, ChiSquarePages)
{
    // chisq.test(c(8, 12, 5, 15), p = c(1, 2, 1, 2) / 6): X-squared 1.025, df 3, p .7952
    run(Chisquare1Click, {"C"}, {}, [](OptionSet &s) { s.setText("Freq", "1 2 1 2"); });
    EXPECT_EQ(pageTitles().value(0).trimmed(), "ONE SAMPLE CHI-SQUARE TEST: C");
    EXPECT_EQ(body(), QStringList({"", "       Value    Frequency   Expected", "",
                                   "           1         8         6.67", "           2        12        13.33",
                                   "           3         5         6.67", "           4        15        13.33", "",
                                   "   Chi-Square =  1.0250        D.F. =    3       P =   .7952"}));
    // chisq.test(c(8, 12, 5, 15)): X-squared 5.8, p .1218
    run(Chisquare1Click, {"C"}, {}, [](OptionSet &) {});
    EXPECT_EQ(body().value(3), "           1         8        10.00");
    EXPECT_EQ(lastLine(), "   Chi-Square =  5.8000        D.F. =    3       P =   .1218");

    struct Case
    {
        const char *values, *freq, *line;
    };
    const Case cases[] = {
        // 1, 2.5 and 4 (the x is skipped): 8, 0 and 15 cases; chisq.test(c(8, 0, 15)) 14.696, p .000644
        {"1;2.5;x;4", "", "   Chi-Square =  14.696        D.F. =    2       P =   .0006"},
        // "-3" reads 3: chisq.test(c(8, 12), p = c(3, 2) / 5) X-squared 3.3333, p .0679
        {"1 2", "-3 2", "   Chi-Square =  3.3333        D.F. =    1       P =   .0679"},
        {"1 2 3", "1 2", "*** Numbers of value and expected frequency do not match ***"},
        {"", "1 2 3 4 5", "*** Numbers of value and expected frequency do not match ***"},
        // a category expected to be empty
        {"1 2", "0 1", "*** Unable to calculate this statistic ***"},
        // no case in any listed category
        {"7 8", "", "*** Unable to calculate this statistic ***"},
    };
    for (const Case &c : cases) {
        run(Chisquare1Click, {"C"}, {}, [&c](OptionSet &s) {
            s.setText("Values", c.values);
            s.setText("Freq", c.freq);
        });
        EXPECT_EQ(lastLine(), c.line) << c.values << " / " << c.freq;
    }
}

TEST_F(NparHandlerTest, RunsPages)
{
    // 9 below and 11 at or above the median 5, 16 runs; E = 2*9*11/20 + 1 = 10.9,
    // Var = f(f - N)/((N - 1)N^2) = 198*178/7600, Z = (16 - 10.9 - .5)/sqrt(Var) = 2.1361
    // (R: 2 * pnorm(-2.1361) = .0327)
    run(Runstest1Click, {"R"}, {}, [](OptionSet &s) { s.setItem("Cutoff", 1); });
    EXPECT_EQ(pageTitles().value(0).trimmed(), "RUNS TEST: R");
    EXPECT_EQ(body(), QStringList({"", "           Median =     5.0000", "   Number of runs =    16",
                                   "  Expected number =    10.9000", "", "     Cases", "", "         9  <  5.00",
                                   "        11  >= 5.00", kRule5, "        20", "",
                                   "         Z =  2.1361         2-tailed P =  .0327"}));
    // 0 0 1 1 0 cut at 1: R = 3 against E = 3.4, within the correction
    run(Runstest1Click, {"Z"}, {}, [](OptionSet &s) {
        s.setItem("Cutoff", 2);
        s.setText("Value", "1");
    });
    EXPECT_EQ(body().value(7), "         3  <  1.00");
    EXPECT_EQ(lastLine(), "         Z =   .0000         2-tailed P = 1.0000");
    // two cases, one on each side: the variance of the runs is 0
    run(Runstest1Click, {"U"}, {}, [](OptionSet &s) {
        s.setItem("Cutoff", 2);
        s.setText("Value", "0.5");
    });
    EXPECT_EQ(lastLine(), "*** Unable to calculate this statistic ***");
    // every case on one side
    run(Runstest1Click, {"Z"}, {}, [](OptionSet &s) {
        s.setItem("Cutoff", 2);
        s.setText("Value", "5");
    });
    EXPECT_EQ(lastLine(), "    because there are fewer than two groups ***");
}

TEST_F(NparHandlerTest, KolmogorovSmirnovPages)
{
    // ks.test(k, "pnorm", 5, 1, exact = FALSE): D .12684, D+ .05908, D- .12684, p .9904
    run(KS1Click, {"K"}, {}, [](OptionSet &s) {
        s.setText("Value1", "5");
        s.setText("Value2", "1");
    });
    EXPECT_EQ(pageTitles().value(0).trimmed(), "KOLMOGOROV-SMIRNOV GOODNESS OF FIT TEST: K");
    EXPECT_EQ(body(), QStringList({"", "", "  Type of Distribution: Normal       Mean: 5.000     Std Dev: 1.000", "",
                                   "               Most Extreme Differences",
                                   "        Absolute       Positive       Negative          K-S Z      2-tailed P",
                                   "          .12684         .05908        -.12684           .439           .990"}));
    // estimated: mean 5.1667, sd 1.0147; ks.test(k, "pnorm", mean(k), sd(k), exact = FALSE) p .9987
    run(KS1Click, {"K"}, {}, [](OptionSet &) {});
    EXPECT_EQ(body().value(2), "  Type of Distribution: Normal       Mean: 5.167     Std Dev: 1.015");
    EXPECT_EQ(lastLine(), "          .10952         .10952        -.08902           .379           .999");
    // ks.test(c(.45, .95), "punif", exact = FALSE): D .45 (below the first step), p .8127
    run(KS1Click, {"U"}, {}, [](OptionSet &s) {
        s.setItem("TypeOfDistribution", 1);
        s.setText("Value1", "0");
        s.setText("Value2", "1");
    });
    EXPECT_EQ(lastLine(), "          .45000         .05000        -.45000           .636           .813");
    // a range narrower than the data: F is held within 0 and 1, so D stays at most 1
    run(KS1Click, {"K"}, {}, [](OptionSet &s) {
        s.setItem("TypeOfDistribution", 1);
        s.setText("Value1", "5");
        s.setText("Value2", "5.5");
    });
    // ks.test(k, "punif", 5, 5.5, exact = FALSE): D .5, D+ .5, D- .41667, p .004958
    EXPECT_EQ(lastLine(), "          .50000         .50000        -.41667          1.732           .005");

    // a constant variable cannot be fitted: the run stops, later pages are empty
    data.reset();
    data = std::make_unique<TestDataTable>("CONST,DOUBLE,8,0,NULL;OTHER,DOUBLE,8,0,NULL");
    for (int i = 1; i <= 3; ++i)
        data->append({{"CONST", N(3)}, {"OTHER", N(i)}});
    run(KS1Click, {"CONST"}, {"OTHER"}, [](OptionSet &) {});
    EXPECT_EQ(body(0).value(2), "  Type of Distribution: Normal");
    EXPECT_EQ(body(0).value(3), "*** Unable to calculate this statistic ***there is no variance ***");
    EXPECT_TRUE(StopRequested);
    EXPECT_EQ(lastLine(1), "*** NO VALID CASES ***");
}

TEST_F(NparHandlerTest, SignAndWilcoxonPages)
{
    // X - Y: 7 positive, 3 negative, 2 zero; prop.test(7, 10): X-squared .9, so Z = .9487, p .3428
    run(Signtest1Click, {"X"}, {"Y"}, [](OptionSet &) {});
    EXPECT_EQ(pageTitles().value(0), "SIGN TEST: Y by  X");
    EXPECT_EQ(body(), QStringList({"", "               Cases", "", "                   7  - Diffs (Y < X)",
                                   "                   3  + Diffs (Y > X)", "                   2    Ties",
                                   "                 \u2014\u2014\u2014", "                  12    Total", "",
                                   "          Z =   .9487        2-tailed P =   .3428"}));
    // the signed ranks: negatives 1, 3.5, 3.5 (T = 8), n = 10;
    // Z = (8 - 27.5)/sqrt(96.25) = -1.9876, R: 2 * pnorm(-1.9876) = .04685
    run(Wilcoxon1Click, {"X"}, {"Y"}, [](OptionSet &) {});
    EXPECT_EQ(pageTitles().value(0), "WILCOXON MATCHED-PAIRS SIGNED-RANKS TEST: Y by  X");
    EXPECT_EQ(body(), QStringList({"", "     Mean Rank    Cases", "", "          6.71        7  - Ranks (Y < X)",
                                   "          2.67        3  + Ranks (Y > X)",
                                   "                      2    Ties  (Y = X)",
                                   "                    \u2014\u2014\u2014", "                     12    Total", "",
                                   "         Z =    -1.9876          2-tailed P =  .0469"}));
    // one tail: pnorm(-1.9876) = .02343
    run(Wilcoxon1Click, {"X"}, {"Y"}, [](OptionSet &s) { s.setChecked("Test_OneTail", true); });
    EXPECT_EQ(lastLine(), "         Z =    -1.9876          1-tailed P =  .0234");

    // every pair tied
    run(Signtest1Click, {"X"}, {"X"}, [](OptionSet &) {});
    EXPECT_EQ(body(), QStringList({"", "*** Unable to calculate this statistic ***"}));
    run(Wilcoxon1Click, {"X"}, {"X"}, [](OptionSet &) {});
    EXPECT_EQ(body(), QStringList({"", "*** Unable to calculate this statistic ***"}));
}

TEST_F(NparHandlerTest, McNemarPages)
{
    const auto table = [this](int n11, int b, int c, int n22) {
        TheNotebook().reset();
        data.reset();
    data = std::make_unique<TestDataTable>("MX,DOUBLE,8,0,NULL;MY,DOUBLE,8,0,NULL");
        const auto add = [this](int count, double x, double y) {
            for (int i = 0; i < count; ++i)
                data->append({{"MX", N(x)}, {"MY", N(y)}});
        };
        add(n11, 1, 1);
        add(b, 1, 2);
        add(c, 2, 1);
        add(n22, 2, 2);
        data->append({{"MX", N(3)}, {"MY", N(1)}});  // neither value: not counted
        TestDataTable::choose({"MX"}, {"MY"});
        dialogRun(McNemar1Click, [](OptionSet &s) {
            s.setText("Value1", "1");
            s.setText("Value2", "2");
        });
    };
    // mcnemar.test(matrix(c(10, 8, 4, 6), 2)): chi-squared .75, p .3865
    table(10, 4, 8, 6);
    EXPECT_EQ(pageTitles().value(0), "McNEMAR TEST: MY by  MX");
    const QString rule = "+" + QString(9, QChar(0x2014)) + "+" + QString(9, QChar(0x2014)) + "+";
    const QStringList lines = body();
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines.value(1), "                             MY");
    EXPECT_EQ(lines.value(4), QString(17, u' ') + rule);
    EXPECT_EQ(lines.value(5), "              1  |       4 |      10 |");
    EXPECT_EQ(lines.value(6), " MX              " + rule);
    EXPECT_EQ(lines.value(7), "              2  |       6 |       8 |");
    EXPECT_EQ(lines.value(10), "       Chi =   .750       2 tailed probability =  .3865");

    struct Case
    {
        int b, c;
        const char *line;
    };
    const Case cases[] = {
        {3, 4, "  2 tailed binomial probability = 1.0000"},  // binom.test(3, 7) 1
        {3, 3, "  2 tailed binomial probability = 1.0000"},  // binom.test(3, 6) 1, not 1.3125
        {0, 7, "  2 tailed binomial probability =  .0156"},  // binom.test(0, 7) .015625
        {0, 0, "*** Unable to calculate this statistic ***"},
    };
    for (const Case &c : cases) {
        table(5, c.b, c.c, 5);
        EXPECT_EQ(lastLine(), c.line) << c.b << " " << c.c;
    }
}

TEST_F(NparHandlerTest, ScriptRunsTakeOneTailUnlessTold)
{
    TestDataTable::choose({"X"}, {"Y"});
    scriptRun(Signtest1Click, "");
    EXPECT_TRUE(lastLine().endsWith("1-tailed P =   .1714")) << lastLine().toStdString();  // pnorm(-.9487)
    TheNotebook().reset();
    scriptRun(Wilcoxon1Click, "2TAIL");
    EXPECT_TRUE(lastLine().endsWith("2-tailed P =  .0469"));
    TheNotebook().reset();
    scriptRun(Wilcoxon1Click, "1TAIL 2TAIL");
    EXPECT_TRUE(pageContents().isEmpty());
    EXPECT_TRUE(boxTexts().join('|').contains("Conflicting options: 1TAIL and 2TAIL")) << boxTexts().join('|').toStdString();
}

// G: three groups of Y; A, B, C: three measures on eight cases (W their weight).
class NparGroupHandlerTest : public NparHandlerTest
{
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        data.reset();
    data = std::make_unique<TestDataTable>("G,DOUBLE,8,0,NULL;GY,DOUBLE,8,0,NULL;A,DOUBLE,8,0,NULL;"
                                               "B,DOUBLE,8,0,NULL;C,DOUBLE,8,0,NULL;W,DOUBLE,8,0,NULL");
        const double g[] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3};
        const double y[] = {12, 15, 11, 18, 15, 20, 15, 22, 17, 19, 25, 21, 14, 16, 15, 13};
        const double a[] = {7, 5, 8, 6, 9, 4, 7, 6}, b[] = {5, 6, 6, 4, 7, 5, 4, 5}, c[] = {9, 8, 7, 8, 8, 7, 9, 9};
        for (int i = 0; i < 16; ++i) {
            data->table.append();
            data->table.setValue(data->field("G"), N(g[i]));
            data->table.setValue(data->field("GY"), N(y[i]));
            if (i < 8) {
                data->table.setValue(data->field("A"), N(a[i]));
                data->table.setValue(data->field("B"), N(b[i]));
                data->table.setValue(data->field("C"), N(c[i]));
            }
            data->table.setValue(data->field("W"), N(1));
            data->table.post();
        }
    }

    static Settings groups(const char *v1, const char *v2)
    {
        return [v1, v2](OptionSet &s) {
            s.setText("Value1", v1);
            s.setText("Value2", v2);
        };
    }
};

TEST_F(NparGroupHandlerTest, MannWhitneyPage)
{
    // wilcox.test(y ~ g, exact = FALSE, correct = FALSE): W 3, p .01772 (tie-corrected Z -2.3714);
    // ranks by hand: 3.6 and 8.57 (60/7), U = min(32, 3), W = 18 (the smaller group's sum);
    // uncorrected Z = (3 - 17.5)/sqrt(13*35/12) = -2.3548, R: 2 * pnorm(-2.3548) = .0185
    run(MannWhithney1Click, {"G"}, {"GY"}, groups("1", "2"));
    EXPECT_EQ(pageTitles().value(0), "MANN-WHITNEY U - WILCOXON RANK SUM W TEST: GY by  G");
    EXPECT_EQ(body(), QStringList({"", "     Mean Rank    Cases", "", "          3.60        5  G = 1",
                                   "          8.57        7  G = 2", "                    \u2014\u2014\u2014",
                                   "                     12  Total", "",
                                   "                                  EXACT           Corrected for ties",
                                   "           U             W      2-tailed P         Z      2-tailed P",
                                   "           3.0          18.0       .0185       -2.3714       .0177"}));
    // the codes in either order: G = 3 (4 cases) is printed first
    run(MannWhithney1Click, {"G"}, {"GY"}, groups("3", "1"));
    // ranks of 11 12 13 14 15 15 15 16 18: group 3 (13 14 15 16) 3 + 4 + 6 + 8 = 21, group 1 24;
    // U = min(20 + 10 - 21, 20 + 15 - 24) = 9 (wilcox.test(g3, g1) W 11, so U 9); W = 21, the smaller group's
    EXPECT_EQ(body().value(3), "          5.25        4  G = 3");
    EXPECT_TRUE(lastLine().startsWith("           9.0          21.0")) << lastLine().toStdString();

    // every value tied: U = n1 n2 / 2, Z 0, P 1
    data.reset();
    data = std::make_unique<TestDataTable>("G,DOUBLE,8,0,NULL;GY,DOUBLE,8,0,NULL");
    for (int i = 0; i < 6; ++i)
        data->append({{"G", N(i % 2 + 1)}, {"GY", N(4)}});
    run(MannWhithney1Click, {"G"}, {"GY"}, groups("1", "2"));
    EXPECT_EQ(lastLine(), "           4.5          10.5      1.0000         .0000      1.0000");
}

TEST_F(NparGroupHandlerTest, MannWhitneyGroupErrors)
{
    // a group code that is no number stops the run before anything is printed
    run(MannWhithney1Click, {"G"}, {"GY"}, groups("1", ""));
    EXPECT_TRUE(boxTexts().join('|').contains("Illegal value: ")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(body(), QStringList());
    EXPECT_TRUE(StopRequested);
    // equal codes: one empty group
    run(MannWhithney1Click, {"G"}, {"GY"}, groups("1", "1"));
    EXPECT_EQ(lastLine(), "*** Unable to calculate this statistic ***");
}

TEST_F(NparGroupHandlerTest, KolmogorovSmirnovTwoSamplesPage)
{
    // ks.test(y1, y2, exact = FALSE): D .71429, p .102; "greater" D+ .71429, "less" 0
    run(KS2Click, {"G"}, {"GY"}, groups("1", "2"));
    EXPECT_EQ(pageTitles().value(0), "KOLMOGOROV-SMIRNOV TWO SAMPLES TEST: GY by  G");
    EXPECT_EQ(body(), QStringList({"", "          Cases", "", "              5  G = 1", "              7  G = 2",
                                   "           \u2014\u2014\u2014\u2014\u2014", "             12  Total", "",
                                   "               Most Extreme Differences",
                                   "        Absolute       Positive       Negative          K-S Z      2-tailed P",
                                   "          .71429         .71429         .00000          1.220           .102"}));
    run(KS2Click, {"G"}, {"GY"}, groups("1", "9"));
    EXPECT_EQ(lastLine(), "*** One empty group ***");
}

TEST_F(NparGroupHandlerTest, MedianTestPage)
{
    // chisq.test(table(g, y > 17.5), correct = FALSE): X-squared 3.0857, df 1, p .07898
    run(Mediantest1Click, {"G"}, {"GY"}, groups("1", "2"));
    EXPECT_EQ(pageTitles().value(0), "MEDIAN TEST: GY by  G");
    EXPECT_EQ(body(), QStringList({"", "                     Gt Median    Le Median", "",
                                   "G = 1                     1            4", "G = 2                     5            2",
                                   "", "          Cases       Median     Chi-square    D.F.  Significance",
                                   "            12        17.500        3.0857       1       .0790"}));
    // extended over every code: 16 cases, median 15.5; above it 1, 6, 1 of 5, 7, 4:
    // chisq.test(matrix(c(1, 6, 1, 4, 1, 3), 3), correct = FALSE) X-squared 6.3714, df 2, p .04135
    run(Mediantest1Click, {"G"}, {"GY"}, [](OptionSet &s) {
        s.setChecked("Type_Extended", true);
        s.setText("Value1", "-32760");
        s.setText("Value2", "32760");
    });
    EXPECT_EQ(lastLine(), "            16        15.500        6.3714       2       .0413");
    // an empty upper bound drops every case
    run(Mediantest1Click, {"G"}, {"GY"}, [](OptionSet &s) {
        s.setChecked("Type_Extended", true);
        s.setText("Value1", "1");
        s.setText("Value2", "");
    });
    EXPECT_EQ(lastLine(), "*** Unable to calculate statistic ***");
}

TEST_F(NparGroupHandlerTest, KruskalWallisPage)
{
    // kruskal.test: 8.295, df 2, p .0158; without the tie correction H = 8.1730, p .0168;
    // mean ranks 5.40 12.36 5.625
    run(KruskallWallis1Click, {"G"}, {"GY"}, groups("1", "3"));
    EXPECT_EQ(pageTitles().value(0), "KRUSKAL-WALLIS 1-WAY ANOVA: GY by  G");
    const QStringList lines = body();
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines.mid(1, 4), QStringList({"     Mean Rank    Cases", "", "          5.40        5  G = 1",
                                             "         12.36        7  G = 2"}));
    EXPECT_TRUE(lines.value(5).startsWith("          5.6")) << lines.value(5).toStdString();
    EXPECT_EQ(lines.value(5).mid(14), "        4  G = 3");
    EXPECT_EQ(lines.value(7), "                     16    Total");
    EXPECT_EQ(lines.value(11), "            16        8.1730         .0168        8.2950         .0158");
    // an empty upper bound drops every case
    run(KruskallWallis1Click, {"G"}, {"GY"}, groups("1", ""));
    EXPECT_EQ(lastLine(), "    because there are fewer than two groups ***");
}

TEST_F(NparGroupHandlerTest, MosesPage)
{
    // control G = 1 ranks 1 2 4 4 7 of 12: span 7, p = (8 + 28 + 60)/792 = .1212;
    // trimmed by one: span 4 - 2 + 1 = 3, p = C(10, 7)/792 = .1515 (sums as in the
    // enumeration of combn(12, 5) in R)
    run(Mosestest1Click, {"G"}, {"GY"}, [](OptionSet &s) {
        s.setText("Value1", "1");
        s.setText("Value2", "2");
        s.setValue("OutliersToRemove", 5);
    });
    EXPECT_EQ(pageTitles().value(0), "MOSES TEST OF EXTREME REACTIONS: GY by  G");
    EXPECT_EQ(body(), QStringList({"", "                Cases", "", "   (CONTROL)         5  G = 1",
                                   "  (EXPERIMENTAL)     7  G = 2", "                 \u2014\u2014\u2014\u2014\u2014",
                                   "                    12  Total", "", " 1-tailed P     Span of Control Group",
                                   "    .1212           7   Observed",
                                   "    .1515           3   After removing 1 Outlier(s) from each end", "",
                                   "Control group too small.  Could not remove as MANY OUTLIERS AS REQUESTED"}));
    // one control case has no span
    data->append({{"G", N(7)}, {"GY", N(3)}});
    run(Mosestest1Click, {"G"}, {"GY"}, groups("7", "2"));
    EXPECT_EQ(body().value(6), "                     8  Total");
    EXPECT_EQ(lastLine(), "*** Unable to calculate this statistic ***");
}

TEST_F(NparGroupHandlerTest, FriedmanPages)
{
    // friedman.test(cbind(A, B, C)): 9, df 2, p .01111; mean ranks 2, 1.25, 2.75
    TestDataTable::choose({"A", "B", "C"}, {"C", "B"});
    dialogRun(Friedman1Click, [](OptionSet &) {});
    ASSERT_EQ(pageTitles().size(), 2);
    EXPECT_EQ(pageTitles().value(0).trimmed(), "FRIEDMAN ANOVA:");
    QStringList lines = body(0);
    ASSERT_EQ(lines.size(), 9);
    EXPECT_TRUE(lines.value(3).startsWith("       2.000    A          ")) << lines.value(3).toStdString();
    EXPECT_TRUE(lines.value(4).startsWith("       1.250    B          "));
    EXPECT_TRUE(lines.value(5).startsWith("       2.750    C          "));
    EXPECT_EQ(lines.value(8), "        8          9.0000           2           .0111");
    // the Y list alone, C above B in every case: friedman.test(cbind(C, B)) 8, df 1, p .004678
    EXPECT_EQ(body(1).value(7), "        8          8.0000           1           .0047");

    // a weight of 2 counts a case twice: friedman.test(rbind(f, f[1, ])) 10.8889, p .004320
    data->table.first();
    data->table.setValue(data->field("W"), N(2));
    data->table.post();
    TheNotebook().reset();
    TestDataTable::choose({"A", "B", "C"}, {}, "W");
    dialogRun(Friedman1Click, [](OptionSet &) {});
    EXPECT_EQ(body(0).value(8), "        9         10.8889           2           .0043");
}

TEST_F(NparGroupHandlerTest, FriedmanChoices)
{
    // case 2's A = 6 ties B: ranks by hand 2.5 2.5 ... chi-square by the formula 9.8125, p .0074
    data->table.first();
    data->table.next();
    data->table.setValue(data->field("A"), N(6));
    data->table.post();
    TestDataTable::choose({"A", "B", "C"}, {});
    dialogRun(Friedman1Click, [](OptionSet &) {});
    EXPECT_EQ(body(0).value(8), "        8          9.8125           2           .0074");

    // neither list has two variables: without a screen the chooser comes back unchanged
    TheNotebook().reset();
    TestDataTable::choose({"A"}, {"B"});
    dialogRun(Friedman1Click, [](OptionSet &) {});
    EXPECT_TRUE(pageContents().isEmpty());
    // a script cannot ask: an error
    scriptRun(Friedman1Click, "");
    EXPECT_TRUE(boxTexts().join('|').contains("Variable(s) definition missing"));
    EXPECT_TRUE(pageContents().isEmpty());
}

} // namespace
