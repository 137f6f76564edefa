// Banner tables on a small example: stub S (1, 2, 3), banner B1 (1, 2)
// and B2 (1, 2), weight W:
//     S B1 B2 W
//     1  1  1 1
//     2  1  2 3
//     3  2  1 1
//     1  2  2 2
//     2  1  1 1
//     3  2  2 1
// Cells by hand and from GNU PSPP: WEIGHT BY w. CROSSTABS /TABLES=s BY b1
// b2 /CELLS=COUNT ROW COLUMN TOTAL. Column statistics from PSPP MEANS s BY
// b1 (and b2) with the weight, medians from R median() on the
// weight-expanded values. Layout by the table's rules, counted by hand.
#include "stats/more/banner_table.h"

#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "core/shared_state.h"
#include "matrix_fixtures.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace {

// Builds a rule of n em dashes. One dash is one QChar, so n is also the width in columns that the
// layout arithmetic counts.
const QString D(int n)
{
    return QString(n, QChar(0x2014));
}
QString sp(int n)
{
    return QString(n, QChar(' '));
}

// Every test gets its own fixture, so options ticked on opt and tables swapped into data do not
// carry over to the next test. The usual path is table(), which calls count() to fill a
// BannerInput and get a BannerResult, then prints that result to lines that holdsRun() searches.
// Tests that check raw numbers call count() directly.
class BannerTableTest : public ::testing::Test
{
protected:
    OptionSet opt{*FindDialogTable(QStringLiteral("zkBannerOptions"))};
    // The inner lists are columns, not cases: the third case is read downwards as S 3, B1 2, B2 1,
    // W 1.
    std::unique_ptr<TestDataTable> data = makeColumns({"S", "B1", "B2", "W"}, {{1, 2, 3, 1, 2, 3},
                                                                               {1, 1, 2, 2, 1, 2},
                                                                               {1, 2, 1, 2, 1, 2},
                                                                               {1, 3, 1, 2, 1, 1}});

    void SetUp() override { wholeNumbers(); }
    // StopRequested is global and outlives the fixture. BadInput sets it, and without this reset
    // the tests that run afterwards would start with a stop already requested.
    void TearDown() override { StopRequested = false; }
    // Another table in place of the example (the old one goes first: one
    // table is registered at a time).
    void replaceData(const std::vector<const char *> &names, const std::vector<std::vector<double>> &columns)
    {
        // Assigning alone would not do: makeColumns would build the new table while the old one
        // still existed, and the old one would be destroyed only afterwards.
        data.reset();
        data = makeColumns(names, columns);
        wholeNumbers();
    }
    // whole numbers print without decimals
    void wholeNumbers()
    {
        // VarInfoList is global, so this must run after a table has been made; replaceData
        // therefore calls it again for the new columns. The expected lines depend on it, for
        // example "4" as a count and "1" as a column heading.
        for (int i = 0; i < VarInfoList.count(); ++i)
            VarInfoList.at(i).Decimal = 0;
    }

    // Plays the part of the dialog: registers the chosen variables, reads the layout from the
    // options and resolves names to fields. A null options pointer means the fixture's own opt, so
    // a test can either change opt beforehand or pass a separate set.
    BannerResult count(const QStringList &stubs, const QStringList &banners, const QString &weight = "W",
                       int width = 90, const OptionSet *options = nullptr)
    {
        // The banners come before the stubs here, the reverse of this method's own parameter
        // order.
        TestDataTable::choose(banners, stubs, weight);
        BannerInput in;
        in.layout = ReadBannerLayout(options ? *options : opt);
        in.stubNames = stubs;
        // Names and fields are filled in the same order, so index i means the same variable in
        // stubNames and stubFields, and likewise for the banners below.
        for (const QString &s : stubs)
            in.stubFields.push_back(data->field(s.toLatin1().constData()));
        in.bannerNames = banners;
        for (const QString &b : banners)
            in.bannerFields.push_back(data->field(b.toLatin1().constData()));
        in.lineWidth = width;
        // The number of stub variables, 2 in the multiple response test and 1 elsewhere.
        in.chosenY = int(stubs.size());
        return CountBannerTable(in);
    }
    // Counts and prints in one step. The defaults are the weighted example at width 90, so a test
    // without arguments varies only what it has set on opt.
    QStringList table(const QStringList &stubs = {"S"}, const QStringList &banners = {"B1", "B2"},
                      const QString &weight = "W", int width = 90, const OptionSet *options = nullptr)
    {
        QStringList lines;
        PrintBannerTable(count(stubs, banners, weight, width, options), lines);
        return lines;
    }
};

// Whether `run` stands in `lines` as consecutive lines.
::testing::AssertionResult holdsRun(const QStringList &lines, const QStringList &run)
{
    // A window of run.size() lines slides down the output, and whole lines must match exactly,
    // trailing blanks included. A run longer than the output never enters the loop and fails; an
    // empty run would match at once.
    for (qsizetype i = 0; i + run.size() <= lines.size(); ++i)
        if (lines.mid(i, run.size()) == run)
            return ::testing::AssertionSuccess();
    // Both the wanted run and the full table go into the message, since a one-character shift in a
    // layout can only be found by seeing the two together.
    return ::testing::AssertionFailure() << "not found:\n  " << run.join("\n  ").toStdString() << "\nin:\n  "
                                         << lines.join("\n  ").toStdString();
}

// Stub area of 23, then one span per banner variable. A cell takes 8 columns including its
// separator, so two values give 2 x 8 - 1 = 15. The whole line is 25 + 4 x 8 = 57 wide, the length
// of the plain rules in the variant without cell lines. This and kBlankRow must stay above
// kVariants, which copies them during static initialisation.
const QString kBorder = "+" + D(23) + "+" + D(15) + "+" + D(15) + "+";
const QString kBlankRow = "|" + sp(23) + "|" + sp(15) + "|" + sp(15) + "|";

// The whole page with untouched options; the later tests compare only the lines that differ from
// it.
TEST_F(BannerTableTest, DefaultTableOfTheExample)
{
    // B1 = 1 holds S = 1 with weight 1 and S = 2 with weights 3 and 1, a total of 5: hence 1 and
    // 4, 20.0 and 80.0, and a mean of (1 + 8) / 5 = 1.800. The squared deviations sum to .64 + 4 x
    // .04 = .8, and .8 / (5 - 1) = .2 gives the deviation .447. An empty cell shows "." on the
    // count line and blanks on the percentage line.
    const QStringList expected = {
        kBorder,
        "|" + sp(23) + "|       B1      |       B2      |",
        kBorder,
        "|" + sp(18) + "Freq |               |               |",
        "|" + sp(15) + "Col Pct |      1       2|      1       2|",
        kBorder,
        "| 1" + sp(21) + "|     1       2 |     1       2 |",
        "|" + sp(23) + "|  20.0    50.0 |  33.3    33.3 |",
        kBlankRow,
        "| 2" + sp(21) + "|     4       . |     1       3 |",
        "|" + sp(23) + "|  80.0" + sp(9) + "|  33.3    50.0 |",
        kBlankRow,
        "| 3" + sp(21) + "|     .       2 |     1       1 |",
        "|" + sp(23) + "|" + sp(10) + "50.0 |  33.3    16.7 |",
        kBlankRow,
        "| Mean" + sp(18) + "| 1.800   2.000 | 2.000   1.833 |",
        "| Std Dev" + sp(15) + "|  .447   1.155 | 1.000    .753 |",
        "| Valid N" + sp(15) + "| 5.000   4.000 | 3.000   6.000 |",
        kBorder,
    };
    EXPECT_EQ(table(), expected);
}

TEST_F(BannerTableTest, StatisticsOfTheColumns)
{
    // the median of b1 = 2 (s 1, 1, 3, 3) averages 1 and 3, past the empty row s = 2
    for (const char *box : {"Median", "Variance", "StdError"})
        opt.setChecked(box, true);
    const QStringList lines = table();
    // The statistics keep this fixed order, whatever order the boxes were ticked in; Mean and Std
    // Dev are already on by default. The standard error divides by the root of the weighted count:
    // .447 / sqrt(5) = .200 for B1 = 1.
    EXPECT_TRUE(holdsRun(lines, {
                                    "| Mean" + sp(18) + "| 1.800   2.000 | 2.000   1.833 |",
                                    "| Median" + sp(16) + "| 2.000   2.000 | 2.000   2.000 |",
                                    "| Variance" + sp(14) + "|  .200   1.333 | 1.000    .567 |",
                                    "| Std Dev" + sp(15) + "|  .447   1.155 | 1.000    .753 |",
                                    "| Std Err" + sp(15) + "|  .200    .577 |  .577    .307 |",
                                }));
}

// Values far from zero keep their spread: 1e9 + 1, 2, 3 (sd 1 by hand).
TEST_F(BannerTableTest, StatisticsFarFromZero)
{
    // The raw squares add up to about 3e18, where neighbouring doubles lie 512 apart, so a sum of
    // squares minus n times the squared mean could not yield 2. The spread has to be gathered from
    // deviations around the mean.
    replaceData({"S", "B"}, {{1e9 + 1, 1e9 + 2, 1e9 + 3}, {1, 1, 1}});
    const BannerResult r = count({"S"}, {"B"}, QString());
    ASSERT_EQ(r.columns.size(), 1u);
    EXPECT_EQ(r.columns[0].n, 3);
    EXPECT_EQ(r.columns[0].mean, 1e9 + 2);
    // The sum of squared deviations, 1 + 0 + 1, not yet divided by n - 1. With n = 3 it gives a
    // variance of 1.
    EXPECT_EQ(r.columns[0].squares, 2);
}

// One layout case: settings is applied to a fresh option set, and run must then appear somewhere
// in the printed table. The title is shown only when the check fails.
struct Variant
{
    const char *title;
    std::function<void(OptionSet &)> settings;
    QStringList run;  // consecutive lines of the table
};

// All cases print the same counts, so only the layout changes. Widths follow from the cell of 8: a
// row total column is 8 - 1 = 7 wide, and horizontal cells put count and percentage side by side,
// so two values take 2 x 16 - 1 = 31. Row total percentages are shares of all 9 weighted cases: 3
// / 9 = 33.3 and 4 / 9 = 44.4.
const Variant kVariants[] = {
    {"horizontal cells: one header line of centred values, the content line",
     [](OptionSet &o) { o.setChecked("Cell_Horizontal", true); },
     {"|" + sp(23) + "|" + sp(15) + "B1" + sp(14) + "|" + sp(15) + "B2" + sp(14) + "|",
      "+" + D(23) + "+" + D(31) + "+" + D(31) + "+",
      "|" + sp(23) + "|       1" + sp(15) + "2       |       1" + sp(15) + "2       |",
      "|" + D(23) + "+" + D(31) + "+" + D(31) + "+",
      "|" + sp(23) + "|  Freq   Col %    Freq   Col % |  Freq   Col %    Freq   Col % |",
      "+" + D(23) + "+" + D(31) + "+" + D(31) + "+",
      "| 1" + sp(21) + "|     1    20.0       2    50.0 |     1    33.3       2    33.3 |"}},
    {"the % symbol",
     [](OptionSet &o) { o.setChecked("PctSymbol", true); },
     {"| 1" + sp(21) + "|     1       2 |     1       2 |", "|" + sp(23) + "| 20.0%   50.0% | 33.3%   33.3% |"}},
    {"row totals on the left: 3, 4 and 2 cases",
     [](OptionSet &o) { o.setChecked("RowTotal", true); },
     {"|" + sp(23) + "|  Total|       B1      |       B2      |", "+" + D(23) + "+" + D(7) + "+" + D(15) + "+" + D(15) + "+",
      "|" + sp(18) + "Freq |       |               |               |",
      "|" + sp(15) + "Col Pct |       |      1       2|      1       2|",
      "+" + D(23) + "+" + D(7) + "+" + D(15) + "+" + D(15) + "+",
      "| 1" + sp(21) + "|     3 |     1       2 |     1       2 |",
      "|" + sp(23) + "|  33.3 |  20.0    50.0 |  33.3    33.3 |"}},
    {"row totals on the right",
     [](OptionSet &o) {
         // Both boxes are needed: RowTotal brings the column in, on the left as in the case
         // before, and RTotal_Right only moves it.
         o.setChecked("RowTotal", true);
         o.setChecked("RTotal_Right", true);
     },
     {"|" + sp(23) + "|       B1      |       B2      |  Total|",
      "+" + D(23) + "+" + D(15) + "+" + D(15) + "+" + D(7) + "+",
      "|" + sp(18) + "Freq |               |               |       |",
      "|" + sp(15) + "Col Pct |      1       2|      1       2|       |",
      "+" + D(23) + "+" + D(15) + "+" + D(15) + "+" + D(7) + "+",
      "| 1" + sp(21) + "|     1       2 |     1       2 |     3 |",
      "|" + sp(23) + "|  20.0    50.0 |  33.3    33.3 |  33.3 |",
      "|" + sp(23) + "|" + sp(15) + "|" + sp(15) + "|       |",
      "| 2" + sp(21) + "|     4       . |     1       3 |     4 |",
      "|" + sp(23) + "|  80.0" + sp(9) + "|  33.3    50.0 |  44.4 |"}},
    {"column totals on top, with every percentage",
     [](OptionSet &o) {
         // Four lines per cell, in the order count, column, row, total percentage. For S = 2 under
         // B1 = 1 that is 4, then 4 / 5 = 80.0, 4 / 4 = 100.0 and 4 / 9 = 44.4. The row base is
         // taken within one banner variable, so B2 in the same row gives 1 / 4 = 25.0 and 3 / 4 =
         // 75.0.
         o.setChecked("ColumnTotal", true);
         o.setChecked("RowPct", true);
         o.setChecked("TotalPct", true);
     },
     {"|" + sp(18) + "Freq |               |               |",
      "|" + sp(15) + "Col Pct |               |               |",
      "|" + sp(15) + "Row Pct |               |               |",
      "|" + sp(15) + "Tot Pct |      1       2|      1       2|", kBorder,
      "| Total" + sp(17) + "|     5       4 |     3       6 |",
      "|" + sp(23) + "| 100.0   100.0 | 100.0   100.0 |",
      "|" + sp(23) + "|  55.6    44.4 |  33.3    66.7 |",
      "|" + sp(23) + "|  55.6    44.4 |  33.3    66.7 |", kBorder,
      "| 1" + sp(21) + "|     1       2 |     1       2 |",
      "|" + sp(23) + "|  20.0    50.0 |  33.3    33.3 |",
      "|" + sp(23) + "|  33.3    66.7 |  33.3    66.7 |",
      "|" + sp(23) + "|  11.1    22.2 |  11.1    22.2 |", kBlankRow,
      "| 2" + sp(21) + "|     4       . |     1       3 |",
      "|" + sp(23) + "|  80.0" + sp(9) + "|  33.3    50.0 |",
      "|" + sp(23) + "| 100.0" + sp(9) + "|  25.0    75.0 |",
      "|" + sp(23) + "|  44.4" + sp(9) + "|  11.1    33.3 |"}},
    {"column totals at the bottom: a border before and after them",
     [](OptionSet &o) {
         // RowPct and TotalPct stay off here, so the total block has just the count and the column
         // percentage, where the case above has four lines.
         o.setChecked("ColumnTotal", true);
         o.setChecked("Total_Bottom", true);
     },
     {"|" + sp(23) + "|" + sp(10) + "50.0 |  33.3    16.7 |", kBorder,
      "| Total" + sp(17) + "|     5       4 |     3       6 |",
      "|" + sp(23) + "| 100.0   100.0 | 100.0   100.0 |", kBorder,
      "| Mean" + sp(18) + "| 1.800   2.000 | 2.000   1.833 |"}},
    {"a line between stub rows",
     [](OptionSet &o) { o.setChecked("Separator_Line", true); },
     {"|" + sp(23) + "|  20.0    50.0 |  33.3    33.3 |", kBorder, "| 2" + sp(21) + "|     4       . |     1       3 |"}},
    {"nothing between stub rows; a blank line before the statistics",
     [](OptionSet &o) { o.setChecked("Separator_None", true); },
     {"|" + sp(23) + "|  20.0    50.0 |  33.3    33.3 |", "| 2" + sp(21) + "|     4       . |     1       3 |",
      "|" + sp(23) + "|  80.0" + sp(9) + "|  33.3    50.0 |", "| 3" + sp(21) + "|     .       2 |     1       1 |",
      "|" + sp(23) + "|" + sp(10) + "50.0 |  33.3    16.7 |", kBlankRow}},
    {"lines between cells, not in the banner line",
     [](OptionSet &o) { o.setChecked("Vline_Cells", true); },
     {"+" + D(23) + "+" + D(7) + "+" + D(7) + "+" + D(7) + "+" + D(7) + "+",
      "|" + sp(23) + "|       B1      |       B2      |",
      "+" + D(23) + "+" + D(7) + "+" + D(7) + "+" + D(7) + "+" + D(7) + "+",
      "|" + sp(18) + "Freq |       |       |       |       |",
      "|" + sp(15) + "Col Pct |      1|      2|      1|      2|"}},
    {"no cell lines: plain rules, the variables' spans underlined",
     [](OptionSet &o) { o.setChecked("Vline_none", true); },
     {D(57), sp(25) + "       B1" + sp(14) + "B2", sp(25) + " " + D(15) + " " + D(15),
      sp(19) + "Freq", sp(16) + "Col Pct" + sp(8) + "1" + sp(7) + "2" + sp(7) + "1" + sp(7) + "2", D(57),
      "  1" + sp(20) + "       1       2       1       2"}},
};

TEST_F(BannerTableTest, LayoutVariants)
{
    for (const Variant &v : kVariants) {
        SCOPED_TRACE(v.title);
        // A new set for each case, passed on in place of opt; with a shared one, the boxes of
        // earlier cases would stay ticked and mix their layouts into later ones.
        OptionSet o{*FindDialogTable(QStringLiteral("zkBannerOptions"))};
        v.settings(o);
        EXPECT_TRUE(holdsRun(table({"S"}, {"B1", "B2"}, "W", 90, &o), v.run));
    }
}

// Width 80 leaves (80 - 25 - 1) div 8 = 6 columns a block: B1, B2 and S
// (7 columns) take two blocks, each with the whole header.
TEST_F(BannerTableTest, WideTablesInBlocks)
{
    // The banners give 2 + 2 + 3 = 7 columns, so the first block takes B1, B2 and the values 1 and
    // 2 of S, and the value 3 is left for the second block. The variable name S is therefore
    // centred anew over each part.
    const QStringList lines = table({"S"}, {"B1", "B2", "S"}, "W", 80);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), "Table1 of 2)");
    EXPECT_TRUE(holdsRun(lines, {"|" + sp(23) + "|       B1      |       B2      |        S      |"}));
    const QString border2 = "+" + D(23) + "+" + D(7) + "+";
    // A block closes with its border and one empty line before the next title. In the S = 3 column
    // the row S = 1 is empty and prints ".".
    EXPECT_TRUE(holdsRun(lines, {"+" + D(23) + "+" + D(15) + "+" + D(15) + "+" + D(15) + "+", "", "Table2 of 2)",
                                 border2, "|" + sp(23) + "|    S  |", border2, "|" + sp(18) + "Freq |       |",
                                 "|" + sp(15) + "Col Pct |      3|", border2, "| 1" + sp(21) + "|     . |"}));
    // The two cases with S = 3 have weight 1 each, so the only filled cell of this column is 2, or
    // 100.0 percent.
    EXPECT_TRUE(holdsRun(lines, {"| 3" + sp(21) + "|     2 |", "|" + sp(23) + "| 100.0 |"}));

    // one column wider than the line: one column a block, the line runs past it
    OptionSet wide{*FindDialogTable(QStringLiteral("zkBannerOptions"))};
    // Count and three percentages side by side make one column 4 x 15 = 60 wide. (90 - 40 - 1) div
    // 60 is 0, so this checks that a block still gets one column rather than none.
    wide.setValue("WidthOfStub", 40);
    wide.setValue("WidthOfCell", 15);
    wide.setChecked("Cell_Horizontal", true);
    wide.setChecked("RowPct", true);
    wide.setChecked("TotalPct", true);
    const QStringList narrow = table({"S"}, {"B1", "B2"}, "W", 90, &wide);
    // B1 and B2 have four values together, hence exactly four blocks. The second check makes sure
    // no empty block follows the last one.
    EXPECT_EQ(narrow.count("Table4 of 4)"), 1);
    EXPECT_EQ(narrow.count("Table5 of 4)"), 0);
    const auto longest = std::max_element(narrow.begin(), narrow.end(),
                                          [](const QString &a, const QString &b) { return a.size() < b.size(); });
    EXPECT_EQ(longest->size(), 100);  // 40 + 4 x 15
}

// Stub rows and columns in numeric order (-2 before -1 before 3 before 5),
// and the median walking them: R median(c(5, -1, 3, -2)) = 1.
TEST_F(BannerTableTest, NegativeValuesInNumericOrder)
{
    // The values arrive unsorted, and sorting them as text would put -1 before -2, so the expected
    // order can only come from comparing numbers.
    replaceData({"S", "B"}, {{5, -1, 3, -2}, {1, 1, 1, 1}});
    opt.setChecked("Median", true);
    const QStringList lines = table({"S"}, {"B", "S"}, QString());
    // S also serves as a banner, so one table checks the order of columns here and the order of
    // rows below.
    EXPECT_TRUE(holdsRun(lines, {"|" + sp(15) + "Col Pct |      1|     -2      -1       3       5|"}));
    // Finds the first line whose stub label is exactly this value: the blank after the label keeps
    // longer numbers from matching, and the anchor keeps cell contents out.
    const auto at = [&lines](const QString &label) { return lines.indexOf(QRegularExpression("^\\| " + label + " .*")); };
    EXPECT_LT(at("-2"), at("-1"));
    EXPECT_LT(at("-1"), at("3"));
    EXPECT_LT(at("3"), at("5"));
    // The mean is 5 / 4 = 1.250 and the median (-1 + 3) / 2 = 1.000. Each S column holds a single
    // value, which is then its own mean and median.
    EXPECT_TRUE(holdsRun(lines, {"| Mean" + sp(18) + "| 1.250 |-2.000  -1.000   3.000   5.000 |",
                                 "| Median" + sp(16) + "| 1.000 |-2.000  -1.000   3.000   5.000 |"}));
}

// 256 distinct values: "Too many values" once, the 255 keys met first kept.
TEST_F(BannerTableTest, TooManyValues)
{
    // The values 1 to 256 come in ascending order, so the one that no longer fits is 256, the last
    // case.
    std::vector<double> many, one;
    for (int i = 1; i <= 256; ++i) {
        many.push_back(i);
        one.push_back(1);
    }
    replaceData({"MANY", "ONE"}, {many, one});
    const BannerResult stub = count({"MANY"}, {"ONE"}, QString());
    EXPECT_TRUE(stub.tooManyValues);
    ASSERT_EQ(stub.rows.size(), 255u);
    EXPECT_EQ(stub.rows.back().value, 255);
    // The case with the value 256 is left out of the column total as well, not just out of the
    // rows.
    EXPECT_EQ(stub.columns.at(0).total, 255);

    opt.setChecked("RowTotal", true);  // the total column is one of the 255
    const BannerResult banner = count({"ONE"}, {"MANY"}, QString());
    EXPECT_EQ(banner.columns.size(), 255u);
    // The total column stands first because RTotal_Right is off. It leaves 254 places for values,
    // and the cases whose value found no place are missing from the total too.
    EXPECT_EQ(banner.columns.front().total, 254);
    const auto &boxes = TestDataTable::boxes();
    // One message for each of the two count() calls, although the second call turned away two
    // values.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Too many values");
}

// Two answer variables pooled: responses (S1, S2) by B.
//     S1  S2  B
//      1   2  1
//      1   .  1
//      2   2  2
//      .   .  2    no response: no respondent
//      1   2  2
// B = 1: responses 1, 1, 2 of 2 respondents; B = 2: 2, 2, 1, 2 of 2.
TEST_F(BannerTableTest, MultipleResponsesOnEitherBase)
{
    // NAN marks a missing answer. In the third case both variables hold 2, and it counts as two
    // responses from one respondent.
    replaceData({"S1", "S2", "B"}, {{1, 1, 2, NAN, 1}, {2, NAN, 2, NAN, 2}, {1, 1, 2, 2, 2}});
    opt.setChecked("MultipleResponses", true);
    opt.setChecked("TotalPct", true);
    opt.setChecked("ColumnTotal", true);
    opt.setChecked("Separator_None", true);
    const QString blank = "|" + sp(23) + "|";
    // The counts are the same for both buttons; only the divisor of the percentages differs. B = 1
    // has 3 responses from 2 respondents, so its total is 3 / 3 = 100.0 on one base and 3 / 2 =
    // 150.0 on the other.
    struct Case
    {
        const char *button;
        QStringList run;
    } cases[] = {
        // responses: 2/3, 1/4; 2/7, 1/7 ...
        {"MR_Response",
         {"| Total" + sp(17) + "|     3       4 |", blank + " 100.0   100.0 |", blank + "  42.9    57.1 |",
          "+" + D(23) + "+" + D(15) + "+", "| 1" + sp(21) + "|     2       1 |", blank + "  66.7    25.0 |",
          blank + "  28.6    14.3 |", "| 2" + sp(21) + "|     1       3 |", blank + "  33.3    75.0 |",
          blank + "  14.3    42.9 |"}},
        // respondents: 2/2, 1/2; 2/4, 1/4 ...; the responses pass 100 %
        {"MR_Respondent",
         {"| Total" + sp(17) + "|     3       4 |", blank + " 150.0   200.0 |", blank + "  75.0   100.0 |",
          "+" + D(23) + "+" + D(15) + "+", "| 1" + sp(21) + "|     2       1 |", blank + " 100.0    50.0 |",
          blank + "  50.0    25.0 |", "| 2" + sp(21) + "|     1       3 |", blank + "  50.0   150.0 |",
          blank + "  25.0    75.0 |"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        // Both rounds share opt, and MR_Response is not unticked before the second one, so ticking
        // MR_Respondent has to be enough to change the base.
        opt.setChecked(c.button, true);
        const QStringList lines = table({"S1", "S2"}, {"B"}, QString());
        EXPECT_TRUE(holdsRun(lines, c.run));
        // The note naming the base is the very last line, after the closing border.
        EXPECT_EQ(lines.last(), QString("NOTE: Percentage based on the number of ")
                                    + (QString(c.button) == "MR_Respondent" ? "respondents" : "responses"));
    }
}

// Long value labels wrap upwards over the header lines; past ten lines
// their beginnings are left out.
TEST_F(BannerTableTest, LongLabelsWrapUpwards)
{
    // Labels are written as value = 'text'. The second label is twelve words that wrap to one word
    // a line, two lines more than the header keeps.
    data->var("B1").ValueLabel = QStringList{"1 = 'Not at all'",
                                             "2 = 'w01 w02 w03 w04 w05 w06 w07 w08 w09 w10 w11 w12'"};
    const QStringList lines = table({"S"}, {"B1"});
    const QString rule = "+" + D(23) + "+" + D(15) + "+";
    QStringList header = {rule};
    // The last ten lines survive, w03 to w12: eight stand above the caption lines, and w11 and w12
    // share theirs with "Freq" and "Col Pct". The shorter label of value 1 is aligned to the
    // bottom, so it fills only those last two lines.
    for (int w = 3; w <= 10; ++w)
        header << "|" + sp(23) + "|" + sp(12) + QString("w%1|").arg(w, 2, 10, QChar('0'));
    header << "|" + sp(18) + "Freq | Not at     w11|";
    header << "|" + sp(15) + "Col Pct |    all     w12|" << rule;
    EXPECT_TRUE(holdsRun(lines, header));
    // Searches the whole output, so the dropped words may not turn up elsewhere either, for
    // instance in an extra header line.
    EXPECT_FALSE(lines.join("\n").contains("w02"));
}

// Bad input: a text stub (its cells read as system-missing), a stub
// without a valid value, weights of 0 or less, a stop request.
TEST_F(BannerTableTest, BadInput)
{
    data.reset();  // one table registered at a time
    // Built directly because makeColumns takes numbers only, and this table needs a text column. E
    // is given no value in any of the cases appended below.
    data = std::make_unique<TestDataTable>("T,CHAR,5;B,DOUBLE,8,0,NULL;W,DOUBLE,8,1,NULL;E,DOUBLE,8,0,NULL");
    data->append({{"T", T("abc")}, {"B", N(1)}, {"W", N(1)}});
    data->append({{"T", T("xyz")}, {"B", N(1)}, {"W", N(0)}});
    data->append({{"T", T("abc")}, {"B", N(1)}, {"W", N(-1)}});
    data->append({{"T", T("abc")}, {"B", N(1)}, {"W", N(2.4)}});
    opt.setChecked("SystemMissing", true);
    const QStringList text = table({"T"}, {"B"}, "W");
    // The weights 0 and -1 drop their cases, while 1 and 2.4 remain and print as a count of 3.
    // Both remaining cases fall into the Sysmis row, which therefore holds 100.0 percent.
    EXPECT_TRUE(holdsRun(text, {"| Sysmis" + sp(16) + "|     3 |", "|" + sp(23) + "| 100.0 |"}));
    // System-missing cases appear in the table but do not enter the statistics, so even Valid N is
    // blank rather than 0.
    EXPECT_TRUE(holdsRun(text, {"| Mean" + sp(18) + "|       |", "| Std Dev" + sp(15) + "|       |",
                                "| Valid N" + sp(15) + "|       |"}));

    // Without the Sysmis row, a stub that has no valid value yields neither rows nor columns.
    opt.setChecked("SystemMissing", false);
    const BannerResult empty = count({"E"}, {"B"}, QString());
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_TRUE(empty.columns.empty());
    QStringList lines;
    PrintBannerTable(empty, lines);
    // Printing an empty result must still work: the statistics labels appear, with no cells after
    // the stub area.
    EXPECT_TRUE(holdsRun(lines, {"| Mean" + sp(18) + "|", "| Std Dev" + sp(15) + "|", "| Valid N" + sp(15) + "|"}));

    // Set before counting starts, so the result must come back marked as stopped and without a
    // single row. TearDown clears the flag again.
    StopRequested = true;
    const BannerResult stopped = count({"T"}, {"B"}, QString());
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(stopped.rows.empty());
}

} // namespace
