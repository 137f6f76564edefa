/*
 * Runs the analysis of variance on small tables and compares the printed page with certified NIST
 * values, results from R and numbers worked out by hand. The helpers at the top cut a page into
 * lines, pick one by its prefix and compare its numbers to the digits printed. The fixture holds a
 * table and an option set; its run method writes the method, the interactions and the factor grid
 * into the options and calls the engine, so records and check boxes must be set before it. Later
 * tests compare two runs, and the last one goes through input that the engine refuses.
 */
#include "stats/core/glm_anova.h"

#include "analysis/analysis_data.h"
#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "core/message_table.h"
#include "core/report_columns.h"
#include "math/math_library.h"
#include "core/shared_flags.h"
#include "core/text_format.h"
#include "stats/core/resampling_state.h"
#include "test_data_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// ---- Reading printed pages -------------------------------------------------------------

QStringList pageLines(const QStringList &items)
{
    // An item may hold several lines and carry its own carriage returns. Splitting at the line
    // feed and dropping the returns lets a prefix match wherever a line begins; empty lines are
    // kept.
    QStringList out;
    for (const QString &item : items)
        for (QString line : item.split(u'\n'))
            out << line.remove(u'\r');
    return out;
}

// The last line that starts with `prefix` (the final step of a page).
QString lastLineStarting(const QStringList &items, const QString &prefix)
{
    // A page with steps repeats the same labels in each table, so later matches replace earlier
    // ones. Without a match the result is empty, and expectLine then fails on the number of
    // values.
    QString found;
    for (const QString &line : pageLines(items))
        if (line.startsWith(prefix))
            found = line;
    return found;
}

int countOf(const QStringList &items, const QString &text)
{
    // The lines are joined again before counting, so a searched text may contain line feeds. A
    // text with one at each end matches only a whole line that has a line before and after it.
    return int(pageLines(items).join(u'\n').count(text));
}

bool pageHas(const QStringList &items, const QString &text)
{
    return countOf(items, text) > 0;
}

// The number of decimals is kept beside the value because it decides how far the printed number
// may lie from the exact one.
struct Printed
{
    double value = 0;
    int decimals = 0;
};

// The numbers of a line after its first `skip` characters ("to" dropped).
std::vector<Printed> numbersOf(const QString &line, int skip = 0)
{
    std::vector<Printed> v;
    // The skip cuts off the label, whose own digits could be read as values: "A1 : A = 1" ends in
    // a separate 1. Words that are not numbers are passed over.
    for (QString word : line.mid(skip).split(u' ', Qt::SkipEmptyParts)) {
        word.remove(u',');
        bool ok = false;
        const double x = word.toDouble(&ok);
        // The digits after the point are counted from the text: "0.349" has 5 characters with the
        // point at index 1, which gives 5 - 1 - 1 = 3 decimals. A number without a point gets 0.
        if (ok)
            v.push_back({x, word.contains(u'.') ? int(word.size() - word.indexOf(u'.') - 1) : 0});
    }
    return v;
}

// Each expected value against the printed numbers in order, to the
// printed digits.
void expectLine(const QString &line, const std::vector<double> &expected, int skip = 24)
{
    const std::vector<Printed> got = numbersOf(line, skip);
    // Blank or extra columns change the count, so it is checked before any values are paired. A
    // failed assertion here leaves only this helper, and the calling test goes on to its next
    // line.
    ASSERT_EQ(got.size(), expected.size()) << line.toStdString();
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i].value, expected[i], 0.5 * std::pow(10.0, -got[i].decimals) * 1.0001 + 1e-12)
            << "value " << i << " of " << line.toStdString();
}

// These two words go into the second column of the factor grid, which gives the type of each
// factor.
const QString kNominal = QStringLiteral("Nominal");
const QString kQuantitative = QStringLiteral("Quantitative");

// The 2 x 3 unbalanced design that the R checks below use.
const std::vector<double> kA = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
// The vectors run in parallel, one entry for each of the 21 records. The cells hold 3, 4 and 3
// records for A = 1 and 3, 3 and 5 for A = 2, so the sums of squares depend on which terms are
// adjusted for which.
const std::vector<double> kB = {1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 1, 1, 2, 2, 3, 3, 3, 3, 3, 1, 2};
const std::vector<double> kY = {12.1, 13.4, 11.8, 15.2, 16.1, 14.9, 15.8, 18.3, 17.7, 19.0, 10.2,
                                11.5, 17.9, 18.8, 16.0, 15.1, 16.4, 15.5, 14.8, 10.9, 17.2};
const std::vector<double> kX = {3.1, 4.2, 2.8, 5.0, 5.5, 4.4, 5.1, 6.2, 5.9, 6.8, 2.2,
                                3.0, 5.7, 6.1, 4.9, 4.1, 5.2, 4.6, 4.0, 2.5, 5.3};

// Every test gets its own table and options, but the resampling flag, the replication counts and
// the stop flag are shared by the whole program and have to be put back. Records appended between
// two runs of one test stay in the table, which several tests use to compare the two pages.
class GlmAnovaTest : public ::testing::Test
{
protected:
    TestDataTable data{"A,DOUBLE,8,0,NULL;B,DOUBLE,8,0,NULL;C,DOUBLE,8,0,NULL;D,DOUBLE,8,0,NULL;"
                       "E,DOUBLE,8,0,NULL;X,DOUBLE,8,2,NULL;Y,DOUBLE,12,4,NULL;W,DOUBLE,8,0,NULL"};
    OptionSet opt{*FindDialogTable(QStringLiteral("opGLMAnova"))};

    void SetUp() override
    {
        // The plots, the steps and the equation are switched off so that a page holds little more
        // than its tables. A test switches on what it wants to read.
        opt.setChecked(QStringLiteral("GraphicScatterplot"), false);
        opt.setChecked(QStringLiteral("Caseplot"), false);
        opt.setChecked(QStringLiteral("ShowStep"), false);
        opt.setChecked(QStringLiteral("Equation"), false);
        FullResamplingActive = false;
    }
    void TearDown() override
    {
        FullResamplingActive = false;
        ClearCaseReplicationCounts();
        StopRequested = false;
    }

    void fillDesign(double yScale = 1)
    {
        // Only Y is scaled. W is 1 in every record, so a run weighted by W counts the same cases
        // as one without a weight until a test changes a weight.
        for (std::size_t i = 0; i < kY.size(); ++i)
            data.append({{"A", N(kA[i])}, {"B", N(kB[i])}, {"X", N(kX[i])}, {"Y", N(kY[i] * yScale)}, {"W", N(1)}});
    }

    // method 0 Regression, 1 Non-experimental, 2 Hierarchical; types by
    // factor; orders used by the hierarchical method.
    GlmResult run(const QStringList &x, const QString &interactions = {}, int method = 0,
                  const QStringList &types = {}, const QStringList &orders = {}, const QString &weight = {})
    {
        // Method, interactions and grid are written on every call, so nothing of them is left from
        // an earlier run in the same test. Check boxes are not touched and do carry over.
        opt.setItem(QStringLiteral("Method"), method);
        opt.setText(QStringLiteral("Interaction"), interactions);
        OptionGrid &g = opt.grid(QStringLiteral("OrderGrid"));
        // Without this a second run would add its factors below those of the first, and the grid
        // would no longer match xNames and xFields.
        g.rows.clear();
        // The letter comes from the position and not from the name: with the factors X and B the
        // rows are "A-X" and "B-B", and an interaction AB would mean X by B. A missing type counts
        // as nominal, a missing order as empty.
        for (int i = 0; i < x.size(); ++i)
            g.rows << QStringList{QChar(u'A' + i) + QStringLiteral("-") + x[i], types.value(i, kNominal),
                                  orders.value(i)};
        GlmInput in;
        in.options = &opt;
        in.xNames = x;
        for (const QString &name : x)
            in.xFields.push_back(data.field(name.toLatin1().constData()));
        in.yName = QStringLiteral("Y");
        in.yField = data.field("Y");
        in.yCaption = QStringLiteral("Y");
        // Without a weight name the two weight members of the input are left as they were
        // constructed.
        if (!weight.isEmpty()) {
            in.weightField = data.field(weight.toLatin1().constData());
            in.weightName = weight;
        }
        in.resampling = FullResamplingActive;
        return RunGLMAnova(in);
    }
};

TEST(GlmInteractionText, TermsAsParsed)
{
    // Each case gives the text, the number of factors that exist, and the names of the terms
    // expected from it. An empty list means that the text yields no interaction, as with a single
    // factor or a factor crossed with itself.
    struct Case
    {
        const char *text;
        int factors;
        QStringList names;
    } cases[] = {
        {"AB", 2, {"AB"}},
        {"AB,BC ABC", 3, {"AB", "BC", "ABC"}},
        {"A", 3, {}},
        {"AA", 3, {}},
        {"AB BA", 2, {"AB"}},            // a repeated term adds nothing
        {"BA CAB", 3, {"AB", "ABC"}},    // members in factor order
        {"ab AE", 3, {}},                // lower case ignored; E beyond the factors
        {"AXB", 2, {"AB"}},              // other characters ignored
        {"ABCDE", 5, {"ABCDE"}},
    };
    for (const Case &c : cases) {
        QStringList got;
        for (const GlmTermSpec &t : ParseGlmInteractions(QLatin1String(c.text), c.factors))
            got << t.name;
        EXPECT_EQ(got, c.names) << c.text;
    }
    // The members are zero-based factor positions in ascending order, whatever the order typed, so
    // "CA" gives 0 and 2.
    const std::vector<GlmTermSpec> t = ParseGlmInteractions(QStringLiteral("CA"), 3);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].members, (std::vector<int>{0, 2}));
}

// NIST StRD SiRstv: certified between SS 5.11462616E-02 (4 df, MS
// 1.27865654E-02, F 1.18046237440255), within 2.16636560E-01 (20 df, MS
// 1.08318280E-02), R^2 .190999039051129; the same from R's
// anova(lm(y ~ factor(g))).
TEST_F(GlmAnovaTest, NistSiRstvOneNominalFactor)
{
    const double y[5][5] = {{196.3052, 196.1240, 196.1890, 196.2569, 196.3403},
                            {196.3042, 196.3825, 196.1669, 196.3257, 196.0422},
                            {196.1303, 196.2005, 196.2889, 196.0343, 196.1811},
                            {196.2795, 196.1748, 196.1494, 196.1485, 195.9885},
                            {196.2119, 196.1051, 196.1850, 196.0052, 196.2090}};
    for (int g = 0; g < 5; ++g)
        for (int i = 0; i < 5; ++i)
            data.append({{"A", N(g + 1)}, {"Y", N(y[g][i])}});
    const GlmResult r = run({QStringLiteral("A")});
    // The numbers of a table line are the sum of squares, the degrees of freedom, the mean square,
    // F and P. They begin after 24 characters, 3 blanks and a label of 21. The residual and total
    // lines need a smaller skip, because their own label is shorter.
    expectLine(lastLineStarting(r.lines, QStringLiteral("     A  ")), {0.0511462616, 4, 0.0127865654, 1.18046237, 0.349});
    expectLine(lastLineStarting(r.lines, QStringLiteral("   Residual")), {0.216636560, 20, 0.0108318280}, 11);
    expectLine(lastLineStarting(r.lines, QStringLiteral("   Total")), {0.2677828216, 24, 0.2677828216 / 24}, 8);
    expectLine(lastLineStarting(r.lines, QStringLiteral("       Multiple R Square")), {0.190999039}, 27);
    // The message is the heading of the table, so its count is the number of tables on the page.
    EXPECT_EQ(countOf(r.lines, GetIntlString(269).trimmed()), 1);
    // No weight field is given, so each of the 25 records counts once.
    EXPECT_EQ(r.weightedCount, 25);
}

// The whole SiRstv page, every number from the certified values and R:
// pf(1.18046237440255, 4, 20, lower.tail = FALSE) = .349447493402, R =
// sqrt(R^2) = .437034368272, adjusted R^2 = 1 - (1 - R^2) 24 / 20 =
// .0291988468614.
TEST_F(GlmAnovaTest, NistSiRstvPageAsPrinted)
{
    const double y[25] = {196.3052, 196.1240, 196.1890, 196.2569, 196.3403, 196.3042, 196.3825,
                          196.1669, 196.3257, 196.0422, 196.1303, 196.2005, 196.2889, 196.0343,
                          196.1811, 196.2795, 196.1748, 196.1494, 196.1485, 195.9885, 196.2119,
                          196.1051, 196.1850, 196.0052, 196.2090};
    // The integer division puts five records in a row into one group: 0 to 4 give group 1, 5 to 9
    // give group 2, and so on up to 5.
    for (int i = 0; i < 25; ++i)
        data.append({{"A", N(i / 5 + 1)}, {"Y", N(y[i])}});
    const GlmResult r = run({QStringLiteral("A")});
    const double between = 0.0511462616, within = 0.21663656, msB = 0.0127865654, f = 1.18046237440255;
    const double p = 0.349447493402;
    // Builds one table line from the exact values. With one factor and no interaction, the block,
    // the factor and the explained part share the same sum of squares and 4 degrees of freedom, so
    // one builder serves all three lines.
    const auto line = [&](const char *label) {
        return QStringLiteral("   ") + PadLeftJustify(QLatin1String(label), 21) + FormatNumberColumn(15, 3, between)
               + IntToStrWidth(4, 7) + FormatNumberColumn(15, 3, msB) + FormatNumberColumn(10, 3, f)
               + FormatNumberColumn(7, 3, p);
    };
    // The items are compared as they come, without pageLines, so the line breaks inside an item
    // and the empty items between the parts are checked too.
    QStringList expected = {
        GetIntlString(293) + PadRightJustify(QStringLiteral("Y"), 11),
        GetIntlString(294) + QStringLiteral("Regression"),
        GetIntlString(300),
        GetIntlString(301) + FormatNumberColumn(6, 4, 0.437034368272) + GetIntlString(303)
            + FormatNumberColumn(6, 4, p),
        GetIntlString(302) + FormatNumberColumn(6, 4, 0.190999039051129),
        GetIntlString(304) + FormatNumberColumn(6, 4, 0.0291988468614),
        QStringLiteral("\r\n") + GetIntlString(269) + QStringLiteral("\r\n"),
        GetIntlString(270),
        line("Variables block #6"),
        line("  A"),
        QString(),
        line("Explained"),
        QStringLiteral("\r\n") + GetIntlString(277) + FormatNumberColumn(28, 3, within) + IntToStrWidth(20, 7)
            + FormatNumberColumn(15, 3, within / 20) + QStringLiteral("\r\n"),
        PadLeftJustify(GetIntlString(278), 10) + FormatNumberColumn(29, 3, between + within) + IntToStrWidth(24, 7)
            + FormatNumberColumn(15, 3, (between + within) / 24),
        QString(),
    };
    AddCaseCountLine(expected, 25, 0);
    EXPECT_EQ(r.lines, expected);
}

// R, options(contrasts = c("contr.sum", "contr.poly")); f <- lm(Y ~ A*B):
//   drop1(f, . ~ ., test = "F"): A 1.96787539 (F 4.20566, P .058184),
//   B 114.35514035 (122.19750), A:B 26.36580702 (28.17395); RSS 7.01866667
//   on 15 df (MS .46791111); SST 139.7229 (20 df); main effects over the
//   interaction alone 115.5841; R^2 .9497672263, adj .9330229684.
TEST_F(GlmAnovaTest, TwoFactorsWithInteractionAgainstR)
{
    fillDesign();
    const GlmResult r = run({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("AB"));
    // The residual mean square, about 0.46791, is the divisor of every F below. The interaction,
    // for example, has 13.1829 / 0.46791 = 28.174.
    const double ms = 7.01866667 / 15;
    // The block of main effects has 1 + 2 = 3 degrees of freedom. Its 115.5841 is not the sum of
    // the A and B lines, 116.3230, because each of those is adjusted for the other and the cells
    // are unequal.
    expectLine(lastLineStarting(r.lines, QStringLiteral("   Variables block #6")),
               {115.5841, 3, 115.5841 / 3, 115.5841 / 3 / ms, FProb(115.5841 / 3 / ms, 3, 15)});
    expectLine(lastLineStarting(r.lines, QStringLiteral("     A  ")), {1.96787539, 1, 1.96787539, 4.20566, 0.058});
    expectLine(lastLineStarting(r.lines, QStringLiteral("     B  ")), {114.35514035, 2, 57.177570, 122.19750, 0});
    expectLine(lastLineStarting(r.lines, QStringLiteral("     2-way")), {26.36580702, 2, 13.1829035, 28.17395, 0});
    expectLine(lastLineStarting(r.lines, QStringLiteral("     A B")), {26.36580702, 2, 13.1829035, 28.17395, 0});
    // The explained part is the total less the residual, on 3 degrees of freedom for the main
    // effects and 2 for the interaction.
    expectLine(lastLineStarting(r.lines, QStringLiteral("   Explained")),
               {139.7229 - 7.01866667, 5, (139.7229 - 7.01866667) / 5, (139.7229 - 7.01866667) / 5 / ms, 0});
    expectLine(lastLineStarting(r.lines, QStringLiteral("   Residual")), {7.01866667, 15, ms}, 11);
    // The interactions' parameters cost degrees of freedom too.
    expectLine(lastLineStarting(r.lines, QStringLiteral("       Multiple R Square")), {0.9497672263}, 27);
    expectLine(lastLineStarting(r.lines, QStringLiteral("       Adjusted R square")), {0.9330229684}, 27);
    // Every table line in its columns.
    EXPECT_EQ(lastLineStarting(r.lines, QStringLiteral("     A  ")).size(), 3 + 21 + 15 + 7 + 15 + 10 + 7);
}

// The same fit: coef(summary(f)), confint(f), Beta = b sd(column) / sd(Y),
// Correl = cor(column, Y), S-Part and Partial from the fits without each
// column:
//   A1     .3122222222 SE .1522462809 t 2.050770767 P .05818 [-.0122830, .6367275]
//          Beta .1209057 r .0955785 part .1186766 partial .4679533
//   B1   -3.46         SE .2217520953 t 15.603 [-3.9326534, -2.9873466]
//          Beta -1.0877566 r -.7411792 part .9029346 partial .9705476
//   B2    1.6233333333 SE .2143002778 t 7.575 [1.1665631, 2.0801036]
//          Beta .5310423 r -.0378180 part .438362 partial .8903729
//   A1:B1  .4711111111 SE .2217520953 t 2.1245 P .05066 [-.0015423, .9437645]
//          Beta .1481082 r -.0647190 part .1229429 partial .4809371
//   A1:B2 -1.5455555556 SE .2143002778 t 7.2121 [-2.0023258, -1.0887853]
//          Beta -.4991165 r -.3238865 part .4173591 partial .8810037
//   intercept 15.11; the cell means are the observed ones (saturated):
//   12.4333 15.5 18.3333 / 10.8667 17.9667 15.56.
TEST_F(GlmAnovaTest, EquationAndCellMeansAgainstR)
{
    fillDesign();
    opt.setChecked(QStringLiteral("Equation"), true);
    opt.setChecked(QStringLiteral("AdjustedMean"), true);
    const GlmResult r = run({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("AB"));
    const QStringList lines = pageLines(r.lines);
    // With the last category coded as minus the sum of the others, the coefficients add up to the
    // cell means: for A = 1, B = 1 it is 15.11 + 0.3122 - 3.46 + 0.4711 = 12.4333.
    expectLine(lastLineStarting(r.lines, QStringLiteral("     Intercept")), {15.11}, 14);
    struct Row
    {
        // Each coefficient is printed on two lines with the same label. The first has the
        // coefficient, its standard error and the interval; the second has Beta, the three
        // correlations, t and P. The skip passes the label, which is longer for a main effect
        // because it names the category.
        const char *label;
        int skip;
        std::vector<double> first, second;
    } rows[] = {
        {"     A1 : A = 1", 32, {0.3122222222, 0.1522462809, -0.0122830, 0.6367275},
         {0.1209057, 0.0955785, 0.1186766, 0.4679533, 2.050770767, 0.05818}},
        {"     B1 : B = 1", 32, {-3.46, 0.2217520953, -3.9326534, -2.9873466},
         {-1.0877566, -0.7411792, -0.9029346, -0.9705476, 15.603009, 0}},
        {"     B2 : B = 2", 32, {1.6233333333, 0.2143002778, 1.1665631, 2.0801036},
         {0.5310423, -0.0378180, 0.438362, 0.8903729, 7.575040734, 0}},
        {"     A1*B1", 28, {0.4711111111, 0.2217520953, -0.0015423, 0.9437645},
         {0.1481082, -0.0647190, 0.1229429, 0.4809371, 2.124494519, 0.0507}},
        {"     A1*B2", 28, {-1.5455555556, 0.2143002778, -2.0023258, -1.0887853},
         {-0.4991165, -0.3238865, -0.4173591, -0.8810037, 7.212102437, 0}},
    };
    for (const Row &row : rows) {
        QStringList found;
        for (const QString &line : lines)
            if (line.startsWith(QLatin1String(row.label)))
                found << line;
        // Both lines must be there before they are indexed. The t on the second is printed without
        // a sign: B1 has -3.46 / 0.22175, and 15.603 is expected, while its part and partial
        // correlations stay negative.
        ASSERT_EQ(found.size(), 2) << row.label;
        expectLine(found[0], row.first, row.skip);
        expectLine(found[1], row.second, row.skip);
    }
    EXPECT_TRUE(pageHas(r.lines, QStringLiteral(" Cell adjusted means  (adjusted for Interactions)")));
    EXPECT_TRUE(pageHas(r.lines, QStringLiteral("           Adj. mean")));
    EXPECT_TRUE(pageHas(r.lines, QStringLiteral("     ") + PadCenter(QStringLiteral("A"), 10) + PadCenter(QStringLiteral("B"), 10)));
    const double means[2][3] = {{12.4333333, 15.5, 18.3333333}, {10.8666667, 17.9666667, 15.56}};
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 3; ++b) {
            const QString head = QStringLiteral("     ") + PadCenter(QString::number(a + 1), 10)
                                 + PadCenter(QString::number(b + 1), 10);
            // Nothing is skipped here, so the two category codes are read as numbers too and come
            // first among the expected values.
            expectLine(lastLineStarting(r.lines, head), {double(a + 1), double(b + 1), means[a][b]}, 0);
        }
}

// One nominal factor, no covariate: the final step's cell means are the
// groups' means (R: tapply(Y, B, mean) = 11.65 16.5571429 16.6).
TEST_F(GlmAnovaTest, CellMeansWithoutAdjustment)
{
    fillDesign();
    opt.setChecked(QStringLiteral("AdjustedMean"), true);
    const GlmResult r = run({QStringLiteral("B")});
    // The line feeds at both ends require the title to be a full line of its own. With nothing to
    // adjust for, both the title and the column heading differ from those of the adjusted means.
    EXPECT_TRUE(pageHas(r.lines, QStringLiteral("\n Cell means (no adjustment)\n")));
    EXPECT_TRUE(pageHas(r.lines, QStringLiteral("           cell mean")));
    const double means[3] = {11.65, 16.5571429, 16.6};
    for (int b = 0; b < 3; ++b)
        expectLine(lastLineStarting(r.lines, QStringLiteral("     ") + PadCenter(QString::number(b + 1), 10)),
                   {double(b + 1), means[b]}, 0);
}

// NONEXP with steps: X (covariate) on level 1, B on level 2, then the
// final step. R: anova(lm(Y ~ 1), lm(Y ~ X), lm(Y ~ X + B)): X 133.84232365
// (RSS 5.88053349 on 19 df), B 1.93406805 (F 4.16565, P .033708; RSS
// 3.94646544 on 17 df); predict(lm(Y ~ X + B)) at mean(X): 14.38135484
// 15.38656221 15.57574194.
TEST_F(GlmAnovaTest, AncovaNonExperimentalSteps)
{
    fillDesign();
    opt.setChecked(QStringLiteral("ShowStep"), true);
    opt.setChecked(QStringLiteral("AdjustedMean"), true);
    // X is listed first and takes the first grid row as a quantitative factor, and B follows as a
    // nominal one.
    const GlmResult r = run({QStringLiteral("X"), QStringLiteral("B")}, {}, 1, {kQuantitative, kNominal});
    EXPECT_EQ(countOf(r.lines, GetIntlString(269).trimmed()), 3);
    EXPECT_EQ(countOf(r.lines, QStringLiteral(" STEP ")), 3);
    const QStringList lines = pageLines(r.lines);
    // Step 1 holds X alone.
    QString firstX;
    // The search stops at the first match, because lastLineStarting would go on to lines of later
    // steps. With X alone, F is 133.8423 divided by 5.88053349 / 19, about 432.4.
    for (const QString &line : lines)
        if (line.startsWith(QLatin1String("     X (Q)"))) {
            firstX = line;
            break;
        }
    expectLine(firstX, {133.84232365, 1, 133.84232365, 133.84232365 / (5.88053349 / 19), 0});
    // After X and the two columns of B, 21 - 1 - 1 - 2 = 17 degrees of freedom are left for the
    // residual.
    const double ms = 3.94646544 / 17;
    expectLine(lastLineStarting(r.lines, QStringLiteral("   Variables block #2")),
               {1.93406805, 2, 0.967034025, 4.16565, 0.034});
    expectLine(lastLineStarting(r.lines, QStringLiteral("   Residual")), {3.94646544, 17, ms}, 11);
    EXPECT_TRUE(pageHas(r.lines, QStringLiteral(" Cell adjusted means  (adjusted for X)\n")));
    // The observed means of B are 11.65, 16.557 and 16.6. They move closer together here because
    // the records with B = 1 also have the lowest X, and the adjusted means compare the groups at
    // one common X.
    const double means[3] = {14.38135484, 15.38656221, 15.57574194};
    for (int b = 0; b < 3; ++b)
        expectLine(lastLineStarting(r.lines, QStringLiteral("     ") + PadCenter(QString::number(b + 1), 10)),
                   {double(b + 1), means[b]}, 0);
}

// REGRESSION without steps: one table only.
TEST_F(GlmAnovaTest, RegressionMethodPrintsTheFinalTableOnly)
{
    fillDesign();
    const GlmResult r = run({QStringLiteral("X"), QStringLiteral("B")}, {}, 0, {kQuantitative, kNominal});
    EXPECT_EQ(countOf(r.lines, GetIntlString(269).trimmed()), 1);
    // X adjusted for B and B for X (R: drop1(lm(Y ~ X + B)): 31.605677419, 1.934068054).
    expectLine(lastLineStarting(r.lines, QStringLiteral("       X (Q)")), {31.605677419, 1, 31.605677419, 136.14626, 0});
    expectLine(lastLineStarting(r.lines, QStringLiteral("       B ")), {1.934068054, 2, 0.967034027, 4.16565, 0.034});
    EXPECT_TRUE(pageHas(r.lines, QStringLiteral("  Quantitative")));
    EXPECT_TRUE(pageHas(r.lines, QStringLiteral("  Categorical")));
}

// Y in thousandths of its units: the same degrees of freedom and F.
TEST_F(GlmAnovaTest, ScaleOfYChangesNothingButSums)
{
    // The factor reaches the sums of squares as its square, 1e-12, so these are not compared. The
    // degrees of freedom and F do not depend on the unit, and a fixed threshold in the fit would
    // show here as a lost column.
    fillDesign(1e-6);
    const GlmResult r = run({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("AB"));
    const std::vector<Printed> line = numbersOf(lastLineStarting(r.lines, QStringLiteral("     A B")), 24);
    ASSERT_EQ(line.size(), 5u);
    EXPECT_EQ(line[1].value, 2);
    EXPECT_NEAR(line[3].value, 28.174, 0.001);  // R: 28.17395
}

// A balanced 2 x 2 whose interaction contrast with Y is exactly 0 keeps the
// interaction's degree of freedom (R: anova(lm(y ~ a*b)) gives a:b 1 df, SS 0).
TEST_F(GlmAnovaTest, ZeroInteractionContrastKeepsItsDf)
{
    // The cell means 10, 12, 14 and 16 give the contrast 10 - 12 - 14 + 16 = 0. The noise adds up
    // to zero in each cell and leaves these means as they are.
    const double cells[4][3] = {{1, 1, 10}, {1, 2, 12}, {2, 1, 14}, {2, 2, 16}};
    const double noise[3] = {-1, 0, 1};
    for (const auto &c : cells)
        for (double e : noise)
            data.append({{"A", N(c[0])}, {"B", N(c[1])}, {"Y", N(c[2] + e)}});
    const GlmResult r = run({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("AB"));
    const std::vector<Printed> line = numbersOf(lastLineStarting(r.lines, QStringLiteral("     A B")), 24);
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line[0].value, 0);
    // A sum of squares of 0 must not be taken for a column that adds nothing: the contrast is
    // estimable and keeps its 1 degree of freedom.
    EXPECT_EQ(line[1].value, 1);
    // Each of the four cells adds 1 + 0 + 1 = 2 to the residual, 8 in all, on 12 - 4 = 8 degrees
    // of freedom.
    expectLine(lastLineStarting(r.lines, QStringLiteral("   Residual")), {8, 8, 1}, 11);
}

// Without the cell A = 1, B = 1: R aliases one interaction coefficient;
// anova(lm(Y ~ A*B)) gives A:B 1 df, 24.58889552, residual 5.572 on 13 df.
TEST_F(GlmAnovaTest, EmptyCellLowersTheInteractionDf)
{
    // Leaving out the three records of that cell keeps 18 records in 5 filled cells. The residual
    // has 18 - 5 = 13 degrees of freedom, and the interaction 1 in place of 2.
    for (std::size_t i = 0; i < kY.size(); ++i)
        if (!(kA[i] == 1 && kB[i] == 1))
            data.append({{"A", N(kA[i])}, {"B", N(kB[i])}, {"Y", N(kY[i])}});
    opt.setChecked(QStringLiteral("Equation"), true);
    const GlmResult r = run({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("AB"));
    expectLine(lastLineStarting(r.lines, QStringLiteral("     A B")),
               {24.58889552, 1, 24.58889552, 24.58889552 / (5.572 / 13), 0});
    expectLine(lastLineStarting(r.lines, QStringLiteral("   Residual")), {5.572, 13, 5.572 / 13}, 11);
    // The column without a coefficient: zeros and blanks.
    const QString unusable = lastLineStarting(r.lines, QStringLiteral("     A1*B2"));
    // Blank columns yield no number, so the four zeros are all that may be read from this line.
    expectLine(unusable, {0, 0, 0, 0}, 28);
}

// "AB BA" is the model "AB".
TEST_F(GlmAnovaTest, RepeatedTermIsOneTerm)
{
    fillDesign();
    const GlmResult once = run({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("AB"));
    const GlmResult twice = run({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("AB BA"));
    // The whole pages are compared, so a repeated term may not leave a trace in any label or count
    // either.
    EXPECT_EQ(twice.lines, once.lines);
}

// A category met only in records that never enter (weight 0) makes no
// column.
TEST_F(GlmAnovaTest, CategoryOfAWeightZeroRecordMakesNoColumn)
{
    // The first run is weighted too, with all weights 1, so that the added record is the only
    // difference between the two pages.
    fillDesign();
    const GlmResult plain = run({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("AB"), 0, {}, {},
                                QStringLiteral("W"));
    // This record holds the only A of 3. If it made a category, the interaction would have (3 - 1)
    // * (3 - 1) = 4 columns in place of 2 and its line would change.
    data.append({{"A", N(3)}, {"B", N(1)}, {"Y", N(99)}, {"W", N(0)}});
    const GlmResult withZero = run({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("AB"), 0, {}, {},
                                   QStringLiteral("W"));
    EXPECT_EQ(lastLineStarting(withZero.lines, QStringLiteral("     A B")),
              lastLineStarting(plain.lines, QStringLiteral("     A B")));
    EXPECT_TRUE(withZero.fitted);
}

// A weight of 2 is the record twice.
TEST_F(GlmAnovaTest, WeightsReplayRecords)
{
    fillDesign();
    // Records are numbered from 1, so this is the one that came from index 3 of the vectors, the
    // same that is copied below.
    data.table.goToRecno(4);
    data.table.edit();
    data.table.setNumber(data.field("W"), 2);
    data.table.post();
    const GlmResult weighted = run({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("AB"), 0, {}, {},
                                   QStringLiteral("W"));
    // The weight goes back to 1 before the copy is added. Otherwise the record would count three
    // times in the second run.
    data.table.goToRecno(4);
    data.table.edit();
    data.table.setNumber(data.field("W"), 1);
    data.table.post();
    data.append({{"A", N(kA[3])}, {"B", N(kB[3])}, {"X", N(kX[3])}, {"Y", N(kY[3])}, {"W", N(1)}});
    const GlmResult copied = run({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("AB"), 0, {}, {},
                                 QStringLiteral("W"));
    // Twenty records of weight 1 and one of weight 2 make 22 cases.
    EXPECT_EQ(weighted.weightedCount, 22);
    EXPECT_EQ(pageLines(weighted.lines).filter(QStringLiteral("   Residual")),
              pageLines(copied.lines).filter(QStringLiteral("   Residual")));
}

// Five quantitative factors with every interaction: 26 terms fit in the
// model's 80 columns.
TEST_F(GlmAnovaTest, FiveCovariatesWithAllTwentySixTerms)
{
    // Sines and cosines of different frequencies give five factors, none a multiple of another,
    // without random numbers.
    for (int i = 0; i < 60; ++i)
        data.append({{"A", N(std::sin(i + 1.0) * 10)}, {"B", N(std::cos(i * 1.7) * 10)},
                     {"C", N(std::sin(i * 0.37 + 2) * 10)}, {"D", N(std::cos(i * 2.9 + 1) * 10)},
                     {"E", N(std::sin(i * 5.3) * 10)}, {"Y", N(std::sin(i * 0.11) * 50 + i)}});
    const QStringList x = {"A", "B", "C", "D", "E"};
    const GlmResult r = run(x, QStringLiteral("AB AC AD AE BC BD BE CD CE DE ABC ABD ABE ACD ACE ADE BCD BCE BDE "
                                              "CDE ABCD ABCE ABDE ACDE BCDE ABCDE"),
                            0, QStringList(5, kQuantitative));
    // The number of ways to choose 2, 3, 4 or 5 of five factors. A product of quantitative factors
    // takes one column, so these are also the degrees of freedom, and they add up to the 26 terms.
    const int kway[] = {10, 10, 5, 1};
    for (int k = 2; k <= 5; ++k) {
        const std::vector<Printed> v = numbersOf(
            lastLineStarting(r.lines, QStringLiteral("     %1-way interactions").arg(k)), 24);
        ASSERT_GE(v.size(), 2u) << k;
        EXPECT_EQ(v[1].value, kway[k - 2]);
    }
    const std::vector<Printed> residual = numbersOf(lastLineStarting(r.lines, QStringLiteral("   Residual")), 11);
    ASSERT_GE(residual.size(), 2u);
    // The 5 factors and 26 interactions take 31 degrees of freedom and the intercept one more,
    // which leaves 28 of the 60.
    EXPECT_EQ(residual[1].value, 60 - 31 - 1);
}

// The refusals, each with the only message of its page.
TEST_F(GlmAnovaTest, Refusals)
{
    // A case fills its own table, names its factors with their types and interactions, and lists
    // the texts the page must consist of. The flag caseLine says whether the line with the number
    // of cases follows them.
    struct Case
    {
        const char *name;
        std::function<void(TestDataTable &)> fill;
        QStringList x;
        QStringList types;
        QString interactions;
        QStringList texts;
        bool caseLine;
    };
    // Turns a list of A, B, Y rows into a function that appends them. The inner function keeps its
    // own copy of the list, because it is called after the argument has gone.
    const auto rows = [](std::vector<std::array<double, 3>> v) {
        return [v](TestDataTable &d) {
            for (const auto &r : v)
                d.append({{"A", N(r[0])}, {"B", N(r[1])}, {"Y", N(r[2])}});
        };
    };
    std::vector<Case> cases = {
        {"26 categories",
         [](TestDataTable &d) {
             // A takes 26 different values, one per record, while Y repeats 0 to 6 and so is not
             // constant.
             for (int i = 0; i < 26; ++i)
                 d.append({{"A", N(i)}, {"Y", N(i % 7)}});
         },
         {"A"}, {}, {}, {GetIntlString(308)}, false},
        {"one valid case", rows({{1, 1, 5}}), {"A"}, {}, {}, {QStringLiteral("\r\n") + GetIntlString(875)}, false},
        {"81 columns",
         [](TestDataTable &d) {
             // A and B have ten categories each and every cell has one record. The interaction
             // alone needs 9 * 9 = 81 columns, more than the 80 allowed.
             for (int i = 0; i < 100; ++i)
                 d.append({{"A", N(i % 10)}, {"B", N(i / 10)}, {"Y", N(i % 13)}});
         },
         {"A", "B"}, {}, QStringLiteral("AB"), {QStringLiteral("\r\nToo many cells.  Maximum allowed 80")}, true},
        // B = -A: a perfect negative correlation.
        {"perfect negative correlation", rows({{1, -1, 3}, {2, -2, 1}, {3, -3, 4}, {4, -4, 1}, {5, -5, 5}, {6, -6, 9}}),
         {"A", "B"}, {kQuantitative, kQuantitative}, {}, {GetIntlString(266)}, true},
        {"constant Y", rows({{1, 0, 3}, {2, 0, 3}, {3, 0, 3}, {4, 0, 3}, {5, 0, 3}, {6, 0, 3}}), {"A"},
         {kQuantitative}, {}, {GetIntlString(295), GetIntlString(296)}, true},
        {"one category", rows({{1, 0, 3}, {1, 0, 4}, {1, 0, 5}, {1, 0, 3}, {1, 0, 2}, {1, 0, 1}}), {"A"}, {}, {},
         {GetIntlString(295), GetIntlString(296)}, true},
        {"5 cases, 3 categories", rows({{1, 0, 3}, {2, 0, 4}, {3, 0, 6}, {1, 0, 2}, {2, 0, 7}}), {"A"}, {}, {},
         {GetIntlString(295), GetIntlString(297)}, true},
        // B is fixed by A: its column adds nothing.
        {"nested factor",
         rows({{1, 1, 3}, {1, 1, 4}, {2, 1, 6}, {2, 1, 5}, {3, 2, 8}, {3, 2, 7}, {4, 2, 9}, {4, 2, 12}, {1, 1, 2},
               {3, 2, 6}}),
         {"A", "B"}, {}, {}, {GetIntlString(266)}, true},
    };
    for (const Case &c : cases) {
        // Each case gets its own table and options in place of those of the fixture, so neither
        // records nor grid rows of one case reach the next.
        TestDataTable d{"A,DOUBLE,8,0,NULL;B,DOUBLE,8,0,NULL;Y,DOUBLE,8,2,NULL"};
        c.fill(d);
        OptionSet o{*FindDialogTable(QStringLiteral("opGLMAnova"))};
        o.setText(QStringLiteral("Interaction"), c.interactions);
        OptionGrid &g = o.grid(QStringLiteral("OrderGrid"));
        GlmInput in;
        in.options = &o;
        for (int i = 0; i < c.x.size(); ++i) {
            // Types left out of a case count as nominal here too, as in the run method of the
            // fixture.
            g.rows << QStringList{QChar(u'A' + i) + QStringLiteral("-") + c.x[i], c.types.value(i, kNominal), {}};
            in.xFields.push_back(d.field(c.x[i].toLatin1().constData()));
        }
        in.xNames = c.x;
        in.yName = QStringLiteral("Y");
        in.yField = d.field("Y");
        const GlmResult r = RunGLMAnova(in);
        QStringList body = r.lines;
        // The heading's two lines come first once the columns are known.
        if (body.size() >= 2 && body[0].startsWith(GetIntlString(293)))
            body = body.mid(2);
        // Pages that were refused later still end with the number of cases. That line is
        // recognised by its message and taken off with the empty line above it, so that only the
        // refusal itself is left to compare.
        if (c.caseLine) {
            ASSERT_FALSE(body.isEmpty()) << c.name;
            EXPECT_TRUE(body.last().contains(GetIntlString(812))) << c.name;
            body.removeLast();
            body.removeLast();  // the empty line before it
        }
        // The comparison is exact, so a table or a second message printed beside the expected one
        // fails the case.
        EXPECT_EQ(body, c.texts) << c.name;
        EXPECT_FALSE(r.fitted) << c.name;
    }
    // One quantitative factor passes the same 5 cases.
    TestDataTable d{"A,DOUBLE,8,0,NULL;Y,DOUBLE,8,2,NULL"};
    // These are the A and Y values of the refused case with three categories. As a quantitative
    // factor A needs one column and not two, which leaves 5 - 1 - 1 = 3 degrees of freedom in
    // place of 2.
    const double five[5][2] = {{1, 3}, {2, 4}, {3, 6}, {1, 2}, {2, 7}};
    for (const auto &row : five)
        d.append({{"A", N(row[0])}, {"Y", N(row[1])}});
    OptionSet o{*FindDialogTable(QStringLiteral("opGLMAnova"))};
    o.grid(QStringLiteral("OrderGrid")).rows << QStringList{QStringLiteral("A-A"), kQuantitative, {}};
    GlmInput in;
    in.options = &o;
    in.xFields = {d.field("A")};
    in.xNames = {QStringLiteral("A")};
    in.yName = QStringLiteral("Y");
    in.yField = d.field("Y");
    EXPECT_TRUE(RunGLMAnova(in).fitted);
}

} // namespace
