// The case list: blocks of columns, line numbers, weights, missing codes,
// memos, the number of cases, the filter and sort order, and a stop.
#include "stats/core/case_list.h"

#include "analysis/analysis_data.h"
#include "analysis/chooser_model.h"
#include "core/shell_services.h"
#include "test_data_table.h"

#include <gtest/gtest.h>

namespace {

// The rule is as long as the width of 80 set in inputFor, so the two must change together.
const QString kRule = QString(80, QChar(0x2014));

// Names and fields run in parallel: entry i of one belongs to entry i of the other. The default of
// 100 cases is above what the small tables here hold.
ListCasesInput inputFor(const TestDataTable &data, const QStringList &names, std::int64_t nbCases = 100)
{
    ListCasesInput input;
    input.names = names;
    for (const QString &name : names)
        input.fields.push_back(data.field(name.toLatin1().constData()));
    input.width = 80;
    input.nbCases = nbCases;
    return input;
}

TEST(CaseListTest, ExamplePageLineByLine)
{
    TestDataTable data("AGE,DOUBLE,8,1,NULL;NAME,CHAR,10");
    data.append({{"AGE", N(34.5)}, {"NAME", T("Ann")}});
    QStringList lines;
    RunListCases(inputFor(data, {"AGE", "NAME"}), lines);
    // By hand: "CASE", then each name and value right-justified in 11; the
    // number in 4; a text column is a blank and the text.
    const QStringList expected = {
        "",
        "CASE        AGE       NAME",
        "",
        "   1       34.5        Ann",
        kRule,
    };
    EXPECT_EQ(lines, expected);
}

TEST(CaseListTest, FourteenVariablesMakeThreeBlocksEachListingTheCases)
{
    QStringList names;
    std::string definitions;
    for (int i = 1; i <= 14; ++i) {
        names << QString("V%1").arg(i);
        definitions += "V" + std::to_string(i) + ",INTEGER,4,NULL;";
    }
    TestDataTable data(definitions);
    // Columns not named in a record stay empty and print as 11 blanks, so the middle block has
    // case lines without values.
    data.append({{"V1", N(1)}, {"V14", N(14)}});
    data.append({{"V1", N(2)}});
    QStringList lines;
    RunListCases(inputFor(data, names), lines);
    // (80 - 4) div 11 = 6 per block: 6, 6 and 2; 3 heading lines, 2 cases
    // and the rule each.
    ASSERT_EQ(lines.size(), 3 * 6);
    EXPECT_EQ(lines[1], "CASE" + QString("V1").rightJustified(11) + QString("V2").rightJustified(11)
                            + QString("V3").rightJustified(11) + QString("V4").rightJustified(11)
                            + QString("V5").rightJustified(11) + QString("V6").rightJustified(11));
    // With six lines to a block, the third starts at index 12: its heading is at 13 and its cases
    // at 15 and 16.
    EXPECT_EQ(lines[13], "CASE" + QString("V13").rightJustified(11) + QString("V14").rightJustified(11));
    EXPECT_EQ(lines[15], "   1" + QString(11, ' ') + QString("14").rightJustified(11));
    EXPECT_EQ(lines[16], "   2" + QString(22, ' '));
    EXPECT_EQ(lines[9], "   1" + QString(66, ' '));  // V7..V12 empty
}

TEST(CaseListTest, WeightsNumberOfCasesAndMissingCodes)
{
    TestDataTable data("X,DOUBLE,8,2,NULL;I,INTEGER,4,NULL;W,DOUBLE,8,0,NULL");
    // The weights of the four records are 2, 1, 0 and 1, which gives 2 + 1 + 0 + 1 = 4 case lines.
    data.append({{"X", N(1.5)}, {"I", N(7)}, {"W", N(2)}});
    data.append({{"X", N(SystemMissingValue)}, {"I", N(IntegerMissingValue)}, {"W", N(1)}});
    data.append({{"X", N(9)}, {"W", N(0)}});
    data.append({{"W", N(1)}});  // NULL cells
    TestDataTable::choose({}, {}, "W");
    // The line counts below depend on the weight, so the test ends here if W was not taken as the
    // weight variable.
    ASSERT_EQ(WeightVarIndex, data.field("W"));

    QStringList lines;
    RunListCases(inputFor(data, {"X", "I"}), lines);
    const QStringList expected = {
        "",
        "CASE          X          I",
        "",
        "   1       1.50          7",  // weight 2: two lines, consecutive numbers
        "   2       1.50          7",
        "   3" + QString(22, ' '),   // -1.66e308 and -214748364
        "   4" + QString(22, ' '),   // weight 0 gave none; NULL cells
        kRule,
    };
    EXPECT_EQ(lines, expected);

    lines.clear();
    // With a limit of 0 the heading and the rule still come, with no case between them.
    RunListCases(inputFor(data, {"X"}, 0), lines);
    EXPECT_EQ(lines, (QStringList{"", "CASE          X", "", kRule}));

    lines.clear();
    RunListCases(inputFor(data, {"X"}, 1), lines);
    // The limit counts printed lines and not records: the first record has weight 2 but gives one
    // line here, so 3 heading lines + 1 case + 1 rule = 5.
    EXPECT_EQ(lines.size(), 5);

    lines.clear();
    ListCasesInput all = inputFor(data, {"X"}, 0);
    // This flag overrides the limit of 0, so the 4 fixed lines are joined by the 4 weighted case
    // lines.
    all.all = true;
    RunListCases(all, lines);
    EXPECT_EQ(lines.size(), 4 + 4);
}

TEST(CaseListTest, MemosPrintTheirFirstLineAndTheFilterAndSortAreFollowed)
{
    TestDataTable data("NAME,CHAR,10;NOTE,MEMO;K,INTEGER,4,NULL");
    data.append({{"NAME", T("Bob")}, {"NOTE", T("first line\r\nsecond")}, {"K", N(2)}});
    data.append({{"NAME", T("Ann")}, {"K", N(1)}});
    data.append({{"NAME", T("Cid")}, {"K", N(9)}});
    // The filter drops Cid with K = 9, and the sort puts Ann before Bob although Bob was added
    // first. An empty return text means the order was accepted.
    ASSERT_EQ(data.table.setOrder("NAME", "K < 5"), "");
    QStringList lines;
    RunListCases(inputFor(data, {"NAME", "NOTE"}), lines);
    ASSERT_EQ(lines.size(), 6);
    // Ann has no memo, so the column is 11 blanks. In the next line the text ends before the line
    // break.
    EXPECT_EQ(lines[3], "   1        Ann" + QString(11, ' '));
    EXPECT_EQ(lines[4], "   2        Bob first line");
}

TEST(CaseListTest, AStopEndsTheListingAndAGoneVariableIsNamed)
{
    TestDataTable data("X,INTEGER,4,NULL");
    for (int i = 0; i < 200; ++i)
        data.append({{"X", N(i)}});
    std::int64_t clock = 0;
    // The clock jumps a second at each reading, so that the case count is shown early in the run.
    // That call then sets the stop flag, as a user would do in the middle of a listing.
    DataAccessHooks.clockMs = [&clock] { return clock += 1000; };
    ShellHooks.showCaseCount = [](std::int64_t) { StopRequested = true; };
    QStringList lines;
    const ListCasesResult result = RunListCases(inputFor(data, {"X"}, 1000), lines);
    ShellHooks.showCaseCount = nullptr;
    EXPECT_TRUE(result.stopped);
    // The exact number depends on how often the clock is read, so the test just asks for fewer
    // than the 200 records.
    EXPECT_LT(result.records, 200);
    // A stopped listing is still closed by its rule: 3 heading lines, one line for each record
    // counted, and the rule.
    EXPECT_EQ(lines.size(), 3 + result.records + 1);
    // The flag is global and would also stop later runs.
    StopRequested = false;

    ListCasesInput gone = inputFor(data, {"X"});
    // A name and a field index are added together to keep the lists parallel. Index 7 is outside
    // the one-column table, which stands for a variable that has gone.
    gone.names << "OLD";
    gone.fields.push_back(7);
    try {
        RunListCases(gone, lines);
        // Reaching this means that no exception came, which is a failure too.
        ADD_FAILURE();
    } catch (const AnalysisError &e) {
        EXPECT_EQ(e.text(), "Variable not found: OLD");
    }
}

} // namespace
