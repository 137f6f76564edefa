// The filter of a Stata file, on a small file made with ReadStat's writer.
#include "dta_builder.h"
#include "stata_test_support.h"

#include "io/stata_filter.h"

namespace {

// Observations 1-6: age 25, 40, 31, ., 50, 33; agegroup 1, 2, 2, 2, 3, 1;
// town Paris, Lyon, paris, "", Nice, ') or 1=1 or ('.
class FilterTest : public StataTest
{
protected:
    // Writes the six observations to a file and opens it in s. A failed ASSERT here keeps the test
    // body from running.
    void SetUp() override
    {
        StataTest::SetUp();
        DtaBuilder b(118);
        // row counts from 0, so row 3 is observation 4. Its age is written as missing, and the 0
        // in the array just fills the place.
        b.add("age", READSTAT_TYPE_DOUBLE, [](readstat_writer_t *w, const readstat_variable_t *v, int row) {
            const double ages[] = {25, 40, 31, 0, 50, 33};
            return row == 3 ? readstat_insert_missing_value(w, v) : readstat_insert_double_value(w, v, ages[row]);
        });
        b.add("agegroup", READSTAT_TYPE_INT8, values<std::int8_t>({1, 2, 2, 2, 3, 1}));
        b.add("town", READSTAT_TYPE_STRING,
              values<std::string>({"Paris", "Lyon", "paris", "", "Nice", "') or 1=1 or ('"}), nullptr, 20);
        m_path = b.write(m_dir, "towns.dta", 6);
        ASSERT_FALSE(m_path.isEmpty());
        ASSERT_TRUE(s.OpenStataFile(m_path));
    }

    // The outcome of every observation for a filter text.
    std::vector<bool> outcomes(const QString &filter)
    {
        // The text takes effect with ApplyFilter(). isCaseFiltered counts from 1 like the
        // observations, so element 0 is left out and result i belongs to observation i + 1; true
        // means that it passes.
        s.Filter = filter;
        s.ApplyFilter();
        return std::vector<bool>(s.isCaseFiltered.begin() + 1, s.isCaseFiltered.end());
    }

    // Members are destroyed in reverse order, so s goes before the folder that holds its file.
    QTemporaryDir m_dir;
    QString m_path;
    TStataObj s;
};

} // namespace

TEST_F(FilterTest, OutcomesOfExpressions)
{
    struct Case
    {
        const char *filter;
        std::vector<bool> pass;
    };
    // Unknown is neither true nor false: not (age > 30) leaves out observation 4 with its missing
    // age, while unknown or true lets it pass. In age / (agegroup - 2) observation 1 gives 25 / -1
    // = -25 and observation 5 gives 50 / 1 = 50, so the first fails and the other passes. Small
    // letters sort after capitals, so paris comes after 'L'.
    const Case cases[] = {
        {"age > 30", {false, true, true, false, true, true}},  // the missing age passes nothing
        {"agegroup = 2 and age > 30", {false, true, true, false, false, false}},
        {"not (age > 30)", {true, false, false, false, false, false}},
        {"age > 30 or agegroup = 2", {false, true, true, true, true, true}},  // unknown or true
        {"town = 'Paris'", {true, false, false, false, false, false}},      // exact case
        {"town = \"paris\" or town = 'Nice'", {false, false, true, false, true, false}},
        {"town = ''", {false, false, false, true, false, false}},
        {"age div 10 = 3 and age mod 10 >= 1", {false, false, true, false, false, true}},
        {"-age < -32", {false, true, false, false, true, true}},
        {"age / (agegroup - 2) > 0", {false, false, false, false, true, false}},  // division by 0 is unknown
        {"1 + 2 * 3 = 7", {true, true, true, true, true, true}},
        {"town + 'x' = 'Nicex'", {false, false, false, false, true, false}},
        {"town <> 'Paris' and town >= 'L'", {false, true, true, false, true, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(outcomes(c.filter), c.pass);
        EXPECT_TRUE(s.GetFilterStatus());
        EXPECT_EQ(s.NbRecordFiltered, std::count(c.pass.begin(), c.pass.end(), true));
    }
    EXPECT_TRUE(shownErrors().empty());
}

// A value that looks like expression text stays a value.
TEST_F(FilterTest, ValuesCannotChangeTheExpression)
{
    EXPECT_EQ(outcomes("town = 'Lyon'"), std::vector<bool>({false, true, false, false, false, false}));
    EXPECT_EQ(outcomes("town = 'x'"), std::vector<bool>(6, false));
}

TEST_F(FilterTest, PosCall)
{
    // "par" in town, without regard to case.
    EXPECT_EQ(outcomes("_POS(par\ttown)"), std::vector<bool>({true, false, true, false, false, false}));
    // The first part is sought in the second, so here Nice is found in NICE ROCKS. An empty first
    // part does not count as found, as the last check shows.
    EXPECT_EQ(outcomes("_POS(town\tNICE ROCKS) and age > 40"), std::vector<bool>({false, false, false, false, true, false}));
    EXPECT_EQ(outcomes("_POS(no tab)"), std::vector<bool>(6, false));
    // The whole-word rule: agegroup is not age followed by "group".
    EXPECT_EQ(SubstituteWholeWords("age agegroup _age age1 (age)", {"age", "agegroup"},
                                   [](int v) { return v == 0 ? QString("A") : QString("G"); }),
              "A G _age age1 (A)");
    EXPECT_TRUE(PosCallHolds("AB\txaby"));
    EXPECT_FALSE(PosCallHolds("\tanything"));
}

TEST_F(FilterTest, CursorFollowsTheFilter)
{
    // The call is made for its effect on s; observation 5 is the only one with agegroup 3.
    outcomes("agegroup = 3");
    s.First();
    EXPECT_EQ(s.recordNum, 5);
    s.Prior();  // Prior ignores the filter
    EXPECT_EQ(s.recordNum, 4);
    s.First();
    // No observation after 5 passes, so Next() runs on to the end.
    s.Next();
    EXPECT_TRUE(s.StataEof);

    // An empty filter text switches the filter off, and all six observations are visited again.
    s.Filter.clear();
    s.ApplyFilter();
    EXPECT_FALSE(s.GetFilterStatus());
    int visited = 0;
    for (s.First(); !s.StataEof; s.Next())
        ++visited;
    EXPECT_EQ(visited, 6);
}

TEST_F(FilterTest, UnreadableExpressionShowsOneMessage)
{
    for (const char *filter : {"age >", "_POS(par\ttown", "nosuchvar = 1", "town = 1", "age", "town = 'x",
                               "(age > 1", "age > 1)", "age > 1 and"}) {
        SCOPED_TRACE(filter);
        InteractionService::instance().clearShownBoxes();
        EXPECT_EQ(outcomes(filter), std::vector<bool>(6, false));
        EXPECT_EQ(s.NbRecordFiltered, 0);
        // One message per filter, not one per observation, and it quotes the text as typed.
        EXPECT_EQ(shownErrors(), std::vector<QString>{QStringLiteral("Invalid Expression: \"%1\"").arg(filter)});
        // After an unreadable filter nothing passes, so First() lands at the end at once.
        s.First();
        EXPECT_TRUE(s.StataEof);
    }
}

TEST_F(StataTest, FilterOnAFileWithoutObservations)
{
    QTemporaryDir dir;
    DtaBuilder b(113);
    // With 0 rows no value is asked for, so the empty list is enough.
    b.add("age", READSTAT_TYPE_DOUBLE, values<double>({}));
    const QString path = b.write(dir, "none.dta", 0);
    TStataObj s;
    ASSERT_TRUE(s.OpenStataFile(path));
    s.Filter = "age > 1";
    s.ApplyFilter();
    EXPECT_EQ(s.NbRecordFiltered, 0);
    s.First();
    EXPECT_TRUE(s.StataEof);
}
