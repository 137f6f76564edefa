/*
 * Checks the readers that pass over a table and fill the global CaseData matrix, with CaseCount
 * and the missing-value counters beside it. A test builds a small table, names the variables and
 * an optional weight through choose, calls a reader, and compares rows and counters with values
 * worked by hand. Settings such as PairListwise, the entry limit and the block size are globals
 * too, so the fixture resets them around each test. Failures and cancellation show up as
 * StopRequested and message boxes, not as exceptions. The last test runs one table through several
 * block sizes and requires identical results.
 */
#include "analysis/data_readers.h"

#include "core/shell_services.h"
#include "analysis/case_matrix.h"
#include "analysis/page_buffer.h"
#include "test_data_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr double kSys = SystemMissingValue;

// Resets the reader state the tests touch.
class ReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PairListwise = false;
        PairWithRecordNumber = false;
        CaseEntryLimitOverride = 0;
        ReaderBlockSize = 256;
        XDecimals = YDecimals = 2;
        // The entry limit test counts the lines on the page, so text left by an earlier test would
        // spoil it.
        PageLines.clear();
    }
    void TearDown() override
    {
        // Runs the defaults again so that a setting changed here does not leak into tests outside
        // this fixture.
        SetUp();
        CaseData.reset();
        CaseCount = 0;
        StopRequested = false;
        // The tests install lambdas that hold a reference to a local list. That list is gone by
        // the time this runs, so the hook must not survive the test.
        ShellHooks.setProgressTask = nullptr;
    }

    // Stops at CaseCount, so spare matrix rows past the cases never appear in the comparison and
    // need a check of their own.
    static std::vector<double> column(int c)
    {
        std::vector<double> v;
        for (std::int64_t i = 1; i <= CaseCount; ++i)
            v.push_back(CaseData->GetValue(i, c));
        return v;
    }
};

TEST_F(ReaderTest, OneVariableWithWeights)
{
    TestDataTable t("X,DOUBLE,8,1,NULL;W,DOUBLE,8,0,NULL");
    t.append({{"X", N(5)}, {"W", N(3)}});    // three identical rows
    t.append({{"X", N(7)}, {"W", N(0)}});    // entered nowhere
    t.append({{"W", N(0)}});                 // missing, but entered nowhere: not counted
    t.append({{"W", N(-1)}});                // likewise
    t.append({{"W", N(2)}});                 // missing twice over
    t.append({{"X", N(9)}});                 // no weight: 0
    t.append({{"X", N(4)}, {"W", N(1.5)}});  // rounds to 2
    TestDataTable::choose({"X"}, {}, "W");

    QStringList tasks;
    ShellHooks.setProgressTask = [&](const QString &text) { tasks << text; };
    ReadVariableValues(t.field("X"));
    EXPECT_EQ(tasks, QStringList({"Reading data"}));
    // Three rows from weight 3 and two from weight 1.5 rounded; the valid values 7 and 9 add none
    // because their weights come to 0.
    EXPECT_EQ(CaseCount, 5);
    EXPECT_EQ(column(1), std::vector<double>({5, 5, 5, 4, 4}));
    EXPECT_EQ(CaseData->GetValue(CaseCount + 1, 1), kSys);  // rows beyond the cases
    // Only the record with weight 2 counts, once per unit of weight. The two missing records with
    // weights 0 and -1 leave both counters alone.
    EXPECT_EQ(SysMisCount, 2);
    EXPECT_EQ(MissingCaseCount, 2);
    // Taken from the field definition (8,1), replacing the 2 that SetUp put there.
    EXPECT_EQ(XDecimals, 1);
    EXPECT_EQ(t.table.recno(), 1u);  // back at the first record
}

TEST_F(ReaderTest, PairsListwiseAndRecordNumbers)
{
    TestDataTable t("A,DOUBLE,8,0,NULL;B,DOUBLE,8,3,NULL;C,DOUBLE,8,0,NULL");
    t.append({{"A", N(1)}, {"B", N(2)}, {"C", N(3)}});
    t.append({{"A", N(4)}, {"B", N(5)}});  // missing only in the third variable
    t.append({{"B", N(6)}, {"C", N(3)}});  // missing in the pair
    // C belongs to neither side of the pair read below. It is chosen only so that the listwise
    // pass has a further variable to check.
    TestDataTable::choose({"A", "C"}, {"B"});
    const int a = t.field("A"), b = t.field("B");

    ReadVariablePairs(a, b);
    EXPECT_EQ(CaseCount, 2);
    EXPECT_EQ(column(1), std::vector<double>({1, 4}));
    EXPECT_EQ(column(2), std::vector<double>({2, 5}));
    EXPECT_EQ(MissingCaseCount, 1);
    EXPECT_EQ(CaseData->Cols(), 2);
    EXPECT_EQ(XDecimals, 0);
    EXPECT_EQ(YDecimals, 3);

    // Record 2 now drops out because C is missing, though its A and B are valid: one case stays
    // and the missing count goes from 1 to 2.
    PairListwise = true;
    ReadVariablePairs(a, b);
    EXPECT_EQ(CaseCount, 1);
    EXPECT_EQ(MissingCaseCount, 2);
    PairListwise = false;

    // The request holds for one read. The reader adds a third column with the record numbers and
    // clears the flag, so the next call is back to two columns.
    PairWithRecordNumber = true;
    ReadVariablePairs(a, b);
    ASSERT_EQ(CaseData->Cols(), 3);
    EXPECT_EQ(column(3), std::vector<double>({1, 2}));
    EXPECT_FALSE(PairWithRecordNumber);
    ReadVariablePairs(a, b);
    EXPECT_EQ(CaseData->Cols(), 2);
}

TEST_F(ReaderTest, MultipleResponses)
{
    TestDataTable t("Q1,INTEGER,NULL;Q2,INTEGER,NULL;Q3,INTEGER,NULL;Q4,INTEGER,NULL;Q5,INTEGER,NULL;"
                    "R1,INTEGER,NULL;R2,INTEGER,NULL;W,INTEGER,NULL");
    t.append({{"Q1", N(1)}, {"Q3", N(3)}, {"Q5", N(5)}, {"R1", N(7)}, {"R2", N(8)}, {"W", N(1)}});
    t.append({{"W", N(1)}});  // no answer at all
    TestDataTable::choose({"Q1", "Q2", "Q3", "Q4", "Q5"}, {"R1", "R2"}, "W");

    // Starts at position 1 of the chosen list and, with true, runs to its last variable, which
    // MultRespLast then reports as 5.
    ReadMultipleResponseValues(1, 1, true);
    EXPECT_EQ(CaseCount, 3);
    // Counts records with at least one answer, not answers: record 1 gives three values but is one
    // responding case, and record 2 gives none.
    EXPECT_EQ(RespondingCaseCount, 1);
    EXPECT_EQ(column(1), std::vector<double>({1, 3, 5}));
    // Record 1 lacks Q2 and Q4; record 2 lacks all five.
    EXPECT_EQ(SysMisCount, 2 + 5);
    EXPECT_EQ(MultRespLast, 5);

    ReadMultipleResponseValues(3, 1, false);  // one variable only
    EXPECT_EQ(column(1), std::vector<double>({3}));

    // A weight of 2 doubles the answers and the responding cases alike.
    t.table.first();
    t.table.setNumber(t.field("W"), 2);
    t.table.post();
    ReadMultipleResponseValues(2, 1, true);
    // The weight repeats the record's whole set of answers, giving 3, 5, 3, 5 and not 3, 3, 5, 5.
    // Starting at position 2 leaves out the answer to Q1.
    EXPECT_EQ(column(1), std::vector<double>({3, 5, 3, 5}));
    EXPECT_EQ(RespondingCaseCount, 2);
    EXPECT_EQ(SysMisCount, 2 * 2 + 4);  // each missing answer once per record, with its weight

    // Groups of X and Y: every valid pair, X outer.
    QStringList tasks;
    ShellHooks.setProgressTask = [&](const QString &text) { tasks << text; };
    ReadMultipleResponsePairs(1, 1, true, true);
    // Record 1 has three valid X answers and two valid Y answers, so six pairs, and its weight of
    // 2 writes the whole block of six twice.
    EXPECT_EQ(column(1), std::vector<double>({1, 1, 3, 3, 5, 5, 1, 1, 3, 3, 5, 5}));
    EXPECT_EQ(column(2), std::vector<double>({7, 8, 7, 8, 7, 8, 7, 8, 7, 8, 7, 8}));
    EXPECT_EQ(RespondingCaseCount, 2);
    // record 1: Q2 and Q4 miss with both R, twice (weight 2); record 2: all ten pairs
    EXPECT_EQ(MissingCaseCount, 4 * 2 + 10);
    EXPECT_EQ(tasks.last(), "Computing");
}

TEST_F(ReaderTest, ProgressIsThrottledAndAStopKeepsTheRowsRead)
{
    TestDataTable t("X,DOUBLE,8,0,NULL");
    for (int i = 1; i <= 10000; ++i)
        t.append({{"X", N(i)}});

    // One millisecond per record.
    DataAccessHooks.clockMs = [&] { return std::int64_t(t.table.recno()); };
    std::vector<std::int64_t> shown;
    ShellHooks.showCaseCount = [&](std::int64_t n) { shown.push_back(n); };
    ReadVariableValues(0);
    EXPECT_EQ(CaseCount, 10000);
    // The pass lasts 10000 ms on this clock, so 10 to 21 refreshes mean one about every half
    // second to second. The last one has to show the final count.
    EXPECT_LE(shown.size(), 21u);
    EXPECT_GE(shown.size(), 10u);
    EXPECT_EQ(shown.back(), 10000);

    // Cancel seen at the first refresh: the pass ends at the next record.
    shown.clear();
    ShellHooks.showCaseCount = [&](std::int64_t n) {
        shown.push_back(n);
        StopRequested = true;
    };
    ReadVariableValues(0);
    ASSERT_FALSE(shown.empty());
    EXPECT_GT(CaseCount, 0);
    EXPECT_LT(CaseCount, 10000);
    // The count shown when the stop was requested is also the final one, so no further row is
    // entered after the request, and the rows already read stay usable.
    EXPECT_EQ(CaseCount, shown.front());
    EXPECT_EQ(CaseData->GetValue(CaseCount, 1), double(CaseCount));
    // A cancel by the user is not an error and brings up no message.
    EXPECT_TRUE(TestDataTable::boxes().empty());
}

TEST_F(ReaderTest, WeightsBeyondTheEntryLimitStopThePass)
{
    TestDataTable t("X,DOUBLE,8,0,NULL;W,DOUBLE,8,0,NULL");
    t.append({{"X", N(1)}, {"W", N(3)}});
    t.append({{"X", N(2)}, {"W", N(3)}});
    t.append({{"X", N(3)}, {"W", N(1)}});
    TestDataTable::choose({"X"}, {}, "W");
    CaseEntryLimitOverride = 5;

    ReadVariableValues(0);
    EXPECT_TRUE(StopRequested);
    // Record 2 would raise the total from 3 to 6, over the limit of 5. None of its copies are
    // entered, not even the two that would fit, and record 3 is not read although its single entry
    // would fit.
    EXPECT_EQ(CaseCount, 3);
    ASSERT_EQ(TestDataTable::boxes().size(), 1u);
    EXPECT_TRUE(TestDataTable::boxes()[0].text.contains("more than 5 case entries"));
    // The message goes to the page as well as to a box, so the output itself says why the
    // statistic is absent.
    ASSERT_EQ(PageLines.size(), 1);
    EXPECT_EQ(PageLines[0], "\r\n*** Tolvara cannot calculate this statistic\r\n    because the case weights add up "
                            "to more than 5 case entries ***");
}

TEST_F(ReaderTest, ErrorsEndThePassWithAMessage)
{
    TestDataTable t("X,DOUBLE,8,0,NULL;Y,DOUBLE,8,0,NULL;W,DOUBLE,8,0,NULL");
    t.append({{"X", N(1)}, {"Y", N(2)}, {"W", N(1)}});
    t.append({{"X", N(1)}, {"Y", N(2)}, {"W", N(5e9)}});

    struct Case
    {
        const char *what;
        std::function<void()> prepare;
        std::function<void()> read;
        const char *message;
    };
    // Each entry breaks one thing in prepare and then calls a reader that runs into it. The first
    // needs listwise mode, because the pair itself exists and only the check of all chosen
    // variables meets GONE. The last asks for position 2 in a list of one, so the message can give
    // only the position.
    const Case cases[] = {
        {"deleted variable", [] { TestDataTable::choose({"X", "GONE"}, {"Y"}); PairListwise = true; },
         [&] { ReadVariablePairs(0, 1); }, "Variable not found: GONE"},
        {"bad missing text", [&] { t.var("X").Missing1 = "n/a"; }, [] { ReadVariableValues(0); },
         "The missing value \"n/a\" of variable X is not a number"},
        {"huge weight", [] { TestDataTable::choose({"X"}, {}, "W"); }, [] { ReadVariableValues(0); },
         "record 2 in the weight variable W"},
        {"deleted weight variable", [] { TestDataTable::choose({"X"}, {}, "OLDW"); }, [] { ReadVariableValues(0); },
         "Variable not found: OLDW"},
        {"position outside the list", [] { TestDataTable::choose({"X"}); },
         [] { ReadMultipleResponseValues(2, 1, true); }, "Variable not found: 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        InteractionService::instance().clearShownBoxes();
        // Undo what the previous entry left behind before prepare runs. Without this the bad
        // missing text of X, for example, would still be there in the later entries and could end
        // them with the wrong message.
        StopRequested = false;
        PairListwise = false;
        t.var("X").Missing1.clear();
        TestDataTable::choose({"X"}, {"Y"});
        c.prepare();
        c.read();
        EXPECT_TRUE(StopRequested);
        // Exactly one box: a failure is reported once, not once per record or per variable.
        ASSERT_EQ(TestDataTable::boxes().size(), 1u);
        EXPECT_EQ(TestDataTable::boxes()[0].kind, BoxKind::Error);
        EXPECT_TRUE(TestDataTable::boxes()[0].text.contains(c.message)) << TestDataTable::boxes()[0].text.toStdString();
        // Even a failed pass puts the table back at its first record.
        EXPECT_EQ(t.table.recno(), 1u);
    }
}

TEST_F(ReaderTest, TheMatrixGrowsPastItsFirstRows)
{
    TestDataTable t("X,DOUBLE,8,0,NULL");
    for (int i = 1; i <= 250; ++i)
        t.append({{"X", N(i)}});
    ReadVariableValues(0);
    ASSERT_EQ(CaseCount, 250);
    // The matrix may hold spare rows, so only a lower bound is checked. Each value equals its
    // record number, which makes a row lost or shifted during growth visible.
    EXPECT_GE(CaseData->RowCount(), 250);
    EXPECT_EQ(CaseData->GetValue(100, 1), 100);
    EXPECT_EQ(CaseData->GetValue(101, 1), 101);
    EXPECT_EQ(CaseData->GetValue(250, 1), 250);
}

// A filtered, sorted order: the readers take its records in its order, and
// weights that make more rows than the order has records grow the matrix.
TEST_F(ReaderTest, AFilteredOrderAndWeightsBeyondItsRecords)
{
    TestDataTable t("X,DOUBLE,8,0,NULL;Y,DOUBLE,8,0,NULL;W,DOUBLE,8,0,NULL");
    for (int i = 1; i <= 300; ++i)
        t.append({{"X", N(i)}, {"Y", N(1000 + i)}, {"W", N(3)}});
    // Leaves the 200 records with X from 101 to 300, in descending order, so the first case is 300
    // and the last 101.
    ASSERT_EQ(t.table.setOrder("X", "X > 100", true), "");
    TestDataTable::choose({"X"}, {"Y"});

    ReadVariableValues(t.field("X"));
    ASSERT_EQ(CaseCount, 200);
    EXPECT_EQ(CaseData->GetValue(1, 1), 300);
    EXPECT_EQ(CaseData->GetValue(200, 1), 101);
    ReadVariablePairs(t.field("X"), t.field("Y"));
    ASSERT_EQ(CaseCount, 200);
    EXPECT_EQ(CaseData->GetValue(200, 1), 101);
    EXPECT_EQ(CaseData->GetValue(200, 2), 1101);

    TestDataTable::choose({"X"}, {"Y"}, "W");
    ReadVariablePairs(t.field("X"), t.field("Y"));
    // 200 records with weight 3 give 600 rows: rows 1 to 3 hold X = 300, row 4 starts 299, and row
    // 600 is the last copy of 101.
    ASSERT_EQ(CaseCount, 600);
    EXPECT_EQ(CaseData->GetValue(1, 1), 300);
    EXPECT_EQ(CaseData->GetValue(3, 2), 1300);
    EXPECT_EQ(CaseData->GetValue(4, 1), 299);
    EXPECT_EQ(CaseData->GetValue(600, 1), 101);
    EXPECT_EQ(CaseData->GetValue(600, 2), 1101);
    // With exactly 600 rows there is no row 601 to look at.
    if (CaseData->RowCount() > 600)
        EXPECT_EQ(CaseData->GetValue(601, 1), kSys);  // rows beyond the cases
}

// The block reader against reading record by record (block size 0): the
// same rows, in the same order, the same counters, and every row beyond
// the cases system-missing, over double, numeric-text and integer fields
// with NULLs, user-missing values, deleted records, weights of every kind
// and a sorted, filtered order; blocks of 1 and 3 cross every boundary.
TEST_F(ReaderTest, BlocksReadWhatRecordByRecordReads)
{
    TestDataTable t("X,DOUBLE,8,1,NULL;Y,N,8,2,NULL;K,INTEGER,NULL;W,DOUBLE,8,1,NULL;V,INTEGER,NULL");
    // The gaps and special values recur at different intervals (7, 10, 11, 17, 19, 23, 31), so
    // missing values, weights and block edges meet in many combinations.
    for (int r = 1; r <= 600; ++r) {
        t.table.append();
        if (r % 7 != 0)
            t.table.setNumber(t.field("X"), r % 10 == 0 ? 99 : (r % 23) - 5.5);
        if (r % 11 != 0)
            t.table.setNumber(t.field("Y"), (r % 13) * 0.25);
        if (r % 17 != 0)
            t.table.setNumber(t.field("K"), r % 19 == 0 ? -214748364 : r % 6);
        if (r % 5 != 0)  // weights 0 .. 3.5, some negative, 2.5 and 3.5 rounding to even
            t.table.setNumber(t.field("W"), r % 31 == 0 ? -2 : (r % 8) * 0.5);
        // Runs through 0 to 3 without gaps, so every fourth record has a weight of 0.
        t.table.setNumber(t.field("V"), r % 4);
        t.table.post();
    }
    // Deleted records at the start, on both sides of the 256-record boundary and at the very end,
    // where a block reader could miscount or stop early.
    for (std::uint32_t r : {1u, 2u, 3u, 255u, 256u, 257u, 600u}) {
        t.table.goToRecno(r);
        t.table.deleteRecord();
    }
    t.var("X").Missing1 = "99";
    t.var("X").Missing2 = "-3.5";  // -3.5 only
    t.var("X").Range2 = false;
    // Y takes multiples of 0.25 up to 3, so this catches 2.75 and 3.
    t.var("Y").Missing3 = "2.75";  // 2.75 and above
    // Together with the next two lines this leaves 1, 2, 3 and 5 as the valid values of K: 5 stays
    // valid because the 4 is a single value and not a range.
    t.var("K").Missing2 = "0";     // 0 and below
    t.var("K").Missing3 = "4";     // 4 only
    t.var("K").Range3 = false;

    struct Snapshot
    {
        std::int64_t cases, sys, m1, m2, m3, missing, responding;
        std::vector<std::vector<double>> rows;  // every row of the matrix
        // Compares every counter and cell exactly, without tolerance. Since rows covers the whole
        // matrix, two reads also differ when they end with a different number of rows.
        bool operator==(const Snapshot &) const = default;
    };
    const auto snapshot = [] {
        // The values are matched to the members by position and all counters have one type, so a
        // swapped pair would still compile; keep this order the same as the declaration.
        Snapshot s{CaseCount, SysMisCount, Missing1Count, Missing2Count, Missing3Count, MissingCaseCount,
                   RespondingCaseCount, {}};
        for (std::int64_t r = 1; r <= CaseData->RowCount(); ++r) {
            std::vector<double> row;
            for (int c = 1; c <= CaseData->Cols(); ++c)
                row.push_back(CaseData->GetValue(r, c));
            // what lies beyond the cases is system-missing whatever the path
            if (r > CaseCount)
                for (double v : row)
                    EXPECT_EQ(v, kSys) << "row " << r;
            s.rows.push_back(row);
        }
        return s;
    };
    struct Read
    {
        const char *what;
        std::function<void()> run;
    };
    const int x = t.field("X"), y = t.field("Y"), k = t.field("K");
    const Read reads[] = {
        {"values of a double", [&] { ReadVariableValues(x); }},
        {"values of a numeric text", [&] { ReadVariableValues(y); }},
        {"values of an integer", [&] { ReadVariableValues(k); }},
        {"pairs", [&] { ReadVariablePairs(x, y); }},
        {"pairs with an integer", [&] { ReadVariablePairs(k, x); }},
        {"pairs with record numbers", [&] {
             // Set inside the lambda because each read clears it; set once outside, only the first
             // block size would read record numbers.
             PairWithRecordNumber = true;
             ReadVariablePairs(y, k);
         }},
    };
    struct Setting
    {
        const char *what;
        const char *weight;
        const char *order, *condition;
        std::int64_t limit;
    };
    const Setting settings[] = {
        {"natural order", "", "", "", 0},
        {"double weights", "W", "", "", 0},
        {"integer weights", "V", "", "", 0},
        {"sorted and filtered", "", "Y", "K <> 3", 0},
        {"sorted, filtered and weighted", "W", "X", "RECNO() > 100", 0},
        {"entry limit reached", "", "", "", 250},
        {"entry limit reached with weights", "W", "", "", 250},
    };
    for (const Setting &setting : settings) {
        SCOPED_TRACE(setting.what);
        // The order stays on the table from one setting to the next, so a setting without one has
        // to clear it.
        if (*setting.order)
            ASSERT_EQ(t.table.setOrder(setting.order, setting.condition), "");
        else
            t.table.clearOrder();
        TestDataTable::choose({"X", "K"}, {"Y"}, setting.weight);
        for (const Read &read : reads) {
            SCOPED_TRACE(read.what);
            // Fresh for each reader and setting, so results are compared only across block sizes.
            std::optional<Snapshot> expected;
            // Size 0 must come first: its record-by-record result becomes the expected one for the
            // other sizes.
            for (std::uint32_t block : {0u, 1u, 3u, 256u}) {
                SCOPED_TRACE(block);
                ReaderBlockSize = block;
                CaseEntryLimitOverride = setting.limit;
                // A run that reaches the entry limit leaves this set, so it is cleared before
                // every read.
                StopRequested = false;
                InteractionService::instance().clearShownBoxes();
                read.run();
                // The limited settings really have to reach their 250 entries and the others must
                // finish, or the comparison would not cover a pass cut short.
                EXPECT_EQ(StopRequested, setting.limit > 0);
                const Snapshot s = snapshot();
                // Keeps two empty results from passing as equal.
                EXPECT_GT(s.cases, 0);
                if (!expected)
                    expected = s;
                else
                    EXPECT_TRUE(s == *expected) << "cases " << s.cases << " against " << expected->cases;
            }
        }
    }
}

} // namespace
