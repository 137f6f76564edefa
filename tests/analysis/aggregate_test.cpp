// Aggregation into a new packed project, read back from its archive.
// Expected values by hand, as R's aggregate(x ~ g, FUN = ...) gives them.
#include "analysis/aggregate.h"
#include "analysis/recodings.h"
#include "compute_support.h"
#include "core/message_table.h"
#include "core/project_state.h"
#include "core/startup_state.h"
#include "data/packed_project.h"
#include "data/project_archive.h"
#include "data/structure_file.h"
#include "data/variable_info.h"

#include <QDir>

#include <cmath>

namespace {

// column() puts this NaN where a cell is NULL, so the expected lists can name NULL cells.
const double NUL = std::nan("");

AggregateRequest request(const QStringList &variables, const QStringList &breaks,
                         std::initializer_list<AggregateStat> stats, const QString &file, bool legacy = false)
{
    AggregateRequest r;
    r.variables = variables;
    r.breaks = breaks;
    // The flags are indexed by the enum value, so the order in which a test lists the statistics
    // has no effect.
    for (AggregateStat s : stats)
        r.stats[std::size_t(s)] = true;
    r.fileName = file;
    r.legacy = legacy;
    return r;
}

// Holds the result table of the latest run: each aggregate() replaces it, and column() and names()
// read whatever is open then.
class AggregateTest : public ComputeDataTest
{
protected:
    // Runs, then unpacks the archive into a fresh folder and opens its table.
    void aggregate(const AggregateRequest &r)
    {
        QString error;
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
        // the table of the run before.
        ASSERT_TRUE(RunAggregate(r, error)) << qPrintable(error);
        // A successful run must also have removed its working files from the temporary folder.
        EXPECT_TRUE(QDir(TempFolder).entryList(QDir::Files).isEmpty());
        // The counter gives each run its own folder, unpacked1/, unpacked2/ and so on, so members
        // of an earlier archive cannot be taken for new ones.
        const QString unpacked = folder + QString("unpacked%1/").arg(++m_reads);
        QDir().mkpath(unpacked);
        ASSERT_TRUE(ExtractNpk(AggregateArchiveName(r), unpacked));
        // The table may still be open on the previous run's file.
        out.close();
        out.open(project::FindMemberFile(unpacked, "NtrProj.dbf").toStdString());
    }
    std::vector<double> column(const char *name)
    {
        std::vector<double> values;
        const int f = out.fieldIndex(name);
        EXPECT_GE(f, 0) << name;
        // The walk starts at the first record whatever was read before, so columns can be asked
        // for in any order.
        for (out.first(); !out.eof(); out.next()) {
            const auto v = out.getNumber(f);
            values.push_back(v ? *v : NUL);
        }
        return values;
    }
    QStringList names()
    {
        QStringList n;
        for (int i = 0; i < out.fieldCount(); ++i)
            n << QString::fromStdString(out.field(i).name);
        return n;
    }
    void TearDown() override
    {
        // The result file lies under the fixture's folder, so it is closed before the base class
        // tears down.
        out.close();
        ComputeDataTest::TearDown();
    }

    xbase::Table out;
    int m_reads = 0;
};

} // namespace

TEST_F(AggregateTest, GroupsStatisticsAndTheirFields)
{
    // G 1 1 2 3; X 10 20 5 NULL; Y 1 NULL 4 2.
    openTable("G,INTEGER,NULL;X,DOUBLE,8,2,NULL;Y,DOUBLE,8,1,NULL", [](xbase::Table &t) {
        appendRow(t, {{"G", xbase::Value::number(1)}, {"X", xbase::Value::number(10)}, {"Y", xbase::Value::number(1)}});
        // A field left out of a row stays NULL: Y here and X in the row of group 3.
        appendRow(t, {{"G", xbase::Value::number(1)}, {"X", xbase::Value::number(20)}});
        appendRow(t, {{"G", xbase::Value::number(2)}, {"X", xbase::Value::number(5)}, {"Y", xbase::Value::number(4)}});
        appendRow(t, {{"G", xbase::Value::number(3)}, {"Y", xbase::Value::number(2)}});
    });
    aggregate(request({"X"}, {"G"}, {AggSum, AggMean, AggCount}, folder + "agg.kprj"));
    // The break variable comes first, then one field per statistic, named from the variable and a
    // suffix.
    EXPECT_EQ(names(), (QStringList{"G", "X_SUM", "X_MEA", "X_N"}));
    EXPECT_EQ(out.field(3).kind, xbase::FieldKind::Integer);
    EXPECT_TRUE(sameValues(column("G"), {1, 2, 3}));
    // Group 1 has 10 + 20 = 30, mean 30 / 2 = 15 and N 2. Group 3 holds a single NULL, so its sum
    // and count are 0 while its mean is NULL.
    EXPECT_TRUE(sameValues(column("X_SUM"), {30, 5, 0}));
    EXPECT_TRUE(sameValues(column("X_MEA"), {15, 5, NUL}));
    EXPECT_TRUE(sameValues(column("X_N"), {2, 1, 0}));

    // Every statistic; a group of one valid value has SD 0, a group without
    // one has SUM and N 0 and the rest empty. sd(c(10, 20)) = 7.0710678...
    aggregate(request({"X"}, {"G"}, {AggSum, AggMean, AggSD, AggCount, AggMin, AggMax, AggFirst, AggLast},
                      folder + "all"));
    // The name was given without an extension, and the archive gets .kprj.
    EXPECT_TRUE(QFileInfo::exists(folder + "all.kprj"));
    EXPECT_EQ(names(), (QStringList{"G", "X_SUM", "X_MEA", "X_SD", "X_N", "X_MIN", "X_MAX", "X_1ST", "X_LST"}));
    const std::vector<double> sd = column("X_SD");
    // The mean is 15 and the squared deviations add up to 25 + 25 = 50; divided by n - 1 = 1 the
    // root is 7.071. The tolerance allows for rounding.
    EXPECT_NEAR(sd[0], 7.0710678118654755, 1e-12);
    EXPECT_EQ(sd[1], 0);
    EXPECT_TRUE(std::isnan(sd[2]));
    EXPECT_TRUE(sameValues(column("X_MIN"), {10, 5, NUL}));
    EXPECT_TRUE(sameValues(column("X_MAX"), {20, 5, NUL}));
    EXPECT_TRUE(sameValues(column("X_1ST"), {10, 5, NUL}));
    EXPECT_TRUE(sameValues(column("X_LST"), {20, 5, NUL}));
    // A minimum is a value of the source, so its field keeps the source field's type.
    EXPECT_EQ(out.field(out.fieldIndex("X_MIN")).type, table().field(field("X")).type);

    // The request recorded as command text, compared exactly, including the blanks that open the
    // continuation lines.
    EXPECT_EQ(AggregateRecordedLines(request({"X", "Y"}, {"G"}, {AggSum, AggMean, AggCount}, "agg.kprj")),
              (QStringList{"AGGREGATE X Y", "  /FILE=\"agg.kprj\"", "  /BREAK=\"G\"", "  / SUM MEAN COUNT;"}));
    QStringList many;
    // Padding the number to two digits makes each name ten characters long, which keeps the
    // wrapping below easy to count.
    for (int i = 0; i < 20; ++i)
        many << QString("VARIABLE%1").arg(i, 2, 10, QChar('0'));
    const QStringList lines = AggregateRecordedLines(request(many, {"G"}, {AggSum}, "f"));
    for (const QString &line : lines)
        EXPECT_LE(line.size(), 79);
    // AGGREGATE takes 9 characters and each name 11 with its blank: six names make 75, a seventh
    // would make 86 and pass the limit of 79.
    EXPECT_EQ(lines[0], "AGGREGATE VARIABLE00 VARIABLE01 VARIABLE02 VARIABLE03 VARIABLE04 VARIABLE05");
    // A continuation line has no keyword, so seven names fit in 77 characters.
    EXPECT_EQ(lines[1], " VARIABLE06 VARIABLE07 VARIABLE08 VARIABLE09 VARIABLE10 VARIABLE11 VARIABLE12");
}

TEST_F(AggregateTest, NamesAndChecks)
{
    openTable("G,INTEGER,NULL;INCOME1,DOUBLE,8,2,NULL;INCOME2,DOUBLE,8,2,NULL;S,CHAR,5;L,LOGICAL,NULL;D,DATE,NULL",
              [](xbase::Table &t) { appendRow(t, {{"G", xbase::Value::number(1)}}); });
    // INCOME1_SUM would have eleven characters, so the name is cut to INCOME_SUM with ten. Cutting
    // INCOME2 the same way would repeat that name, so it becomes INCOM2_SUM.
    EXPECT_EQ(AggregateFieldNames(request({"INCOME1", "INCOME2", "G"}, {"G"}, {AggSum}, "")),
              (QStringList{"INCOME_SUM", "INCOM2_SUM", "G_SUM"}));
    // Requests that must be refused, with the exact message. Text, logical and date variables all
    // count as not numeric, and the open data file may not be the target.
    const struct
    {
        AggregateRequest r;
        QString error;
    } cases[] = {
        {request({"G"}, {}, {AggSum}, ""), "At least one break variable is required"},
        {request({}, {"G"}, {AggSum}, ""), "At least one new variable is required"},
        {request({"G"}, {"G"}, {}, ""), "No statistics selected"},
        {request(QStringList(1000, "G"), {"G"}, {AggSum}, ""), "Too many variables"},
        {request({"G", "S"}, {"G"}, {AggSum}, ""), "S is not a numeric variable"},
        {request({"L"}, {"G"}, {AggSum}, ""), "L is not a numeric variable"},
        {request({"D"}, {"G"}, {AggSum}, ""), "D is not a numeric variable"},
        {request({"G"}, {"G"}, {AggSum}, ProjectFileName), "people.kprj is the open data file"},
    };
    for (const auto &c : cases) {
        QString error;
        EXPECT_FALSE(RunAggregate(c.r, error));
        EXPECT_EQ(error, c.error);
    }
    // The right is a global that outlives this test, so it is set back at the end.
    DataAccessRights.ExportData = false;
    QString error;
    EXPECT_FALSE(RunAggregate(request({"G"}, {"G"}, {AggSum}, folder + "x"), error));
    EXPECT_EQ(error, "Not allowed by the access rights of this file: Print or export data base");
    DataAccessRights.ExportData = true;
}

TEST_F(AggregateTest, BreakValuesByTypeAndTheOpenFileUntouched)
{
    // Integers of five digits and below zero, a date, a double and a Greek
    // text; NULL breaks make the first group.
    openTable("N,INTEGER,NULL;D,DATE,NULL;R,DOUBLE,8,3,NULL;T,NVARCHAR,8;X,DOUBLE,8,2,NULL", [](xbase::Table &t) {
        const double ns[] = {12346, 12345, -1000, 12345, -1};
        const char *ts[] = {"Ωμέγα", "alpha", "Ωμέγα", "alpha", ""};
        for (int i = 0; i < 5; ++i) {
            // -1 is no data here but marks the row whose break fields all stay NULL; it carries
            // only X = 100.
            if (ns[i] == -1) {
                appendRow(t, {{"X", xbase::Value::number(100)}});
                continue;
            }
            appendRow(t, {{"N", xbase::Value::number(ns[i])},
                          {"D", xbase::Value::date(45000 + (ns[i] > 0 ? 1 : 0))},
                          {"R", xbase::Value::number(ns[i] / 1000)},
                          {"T", xbase::Value::string(ts[i])},
                          {"X", xbase::Value::number(i + 1)}});
        }
    });
    DataSet &data = TheDataSet();
    // The condition holds for all five records, so it removes none. It gives the runs a state to
    // disturb, which is compared afterwards together with record 3 and the legacy mode.
    const QueryState state{true, "RECNO() <> 99", true, "X", false};
    ASSERT_TRUE(data.ApplyQueryState(state));
    table().goToRecno(3);
    const bool legacyMode = LegacyAnsiMode;

    aggregate(request({"X"}, {"N"}, {AggSum, AggCount}, folder + "n.kprj"));
    // Groups come in numeric order with NULL first, so -1000 stands before 12345. The latter
    // collects X from two rows, 2 + 4 = 6.
    EXPECT_TRUE(sameValues(column("N"), {NUL, -1000, 12345, 12346}));
    EXPECT_TRUE(sameValues(column("X_SUM"), {100, 3, 6, 1}));
    aggregate(request({"X"}, {"D"}, {AggSum}, folder + "d.kprj"));
    // The later date gathers the three positive rows, 1 + 2 + 4 = 7; the earlier one has only the
    // row with 3.
    EXPECT_TRUE(sameValues(column("X_SUM"), {100, 3, 7}));
    EXPECT_EQ(out.field(0).kind, xbase::FieldKind::Date);
    aggregate(request({"X"}, {"R"}, {AggSum}, folder + "r.kprj"));
    // The break values keep their three decimals, so 12.345 and 12.346 stay separate groups.
    EXPECT_TRUE(sameValues(column("R"), {NUL, -1, 12.345, 12.346}));

    aggregate(request({"X"}, {"T"}, {AggSum}, folder + "t.kprj"));
    // The break field of the result takes over the Unicode kind and the width of its source.
    EXPECT_TRUE(out.field(0).unicode);
    EXPECT_EQ(out.field(0).length, 8);
    QStringList texts;
    for (out.first(); !out.eof(); out.next())
        texts << QString::fromStdString(out.getText(0));
    // The NULL group comes first and reads back as empty text.
    EXPECT_EQ(texts, (QStringList{"", "alpha", "Ωμέγα"}));
    // alpha collects rows two and four, 2 + 4 = 6, and the Greek text rows one and three, 1 + 3 =
    // 4.
    EXPECT_TRUE(sameValues(column("X_SUM"), {100, 6, 4}));
    // The legacy kind: VARCHAR, and the Greek text as the code page holds it.
    aggregate(request({"X"}, {"T"}, {AggSum}, folder + "t.kpj", true));
    EXPECT_TRUE(QFileInfo::exists(folder + "t.kpj"));
    EXPECT_EQ(out.field(0).type, 'V');
    EXPECT_FALSE(out.field(0).unicode);
    // The Greek group sorts last; its five letters come back as five question marks.
    out.last();
    EXPECT_EQ(out.getText(0), "?????");

    // After all these runs the open file must be as before: query state, current record, legacy
    // mode and project name.
    EXPECT_EQ(data.queryState(), state);
    EXPECT_EQ(table().recno(), 3u);
    EXPECT_EQ(LegacyAnsiMode, legacyMode);
    EXPECT_EQ(ProjectFileName, folder + "people.kprj");

    // Only the filtered cases take part; a failure midway leaves no file.
    ASSERT_TRUE(data.ApplyQueryState({true, "X > 2", false, {}, true}));
    aggregate(request({"X"}, {"N"}, {AggSum}, folder + "f.kprj"));
    EXPECT_TRUE(sameValues(column("N"), {NUL, -1000, 12345}));
    // X > 2 drops the rows with 1 and 2. Group 12346 vanishes with its only row, and 12345 keeps 4
    // instead of 6.
    EXPECT_TRUE(sameValues(column("X_SUM"), {100, 3, 4}));
    // Forces a failure partway through the next run, after two records.
    RecodeFaultAfterRecords = 2;
    QString error;
    EXPECT_FALSE(RunAggregate(request({"X"}, {"N"}, {AggSum}, folder + "broken.kprj"), error));
    EXPECT_FALSE(error.isEmpty());
    // Neither a partial archive nor working files may remain, and the filter stays active.
    EXPECT_FALSE(QFileInfo::exists(folder + "broken.kprj"));
    EXPECT_TRUE(QDir(TempFolder).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(data.IsFilterActive);
    EXPECT_EQ(data.FilterStr, "X > 2");
}
