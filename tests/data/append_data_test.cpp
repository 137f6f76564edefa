// Appending cases and variables from another data file, and finding
// duplicate cases, against the tables R made from the same fixtures
// (tests/fixtures/append/make_fixtures.R).
#include "core/shared_state.h"
#include "core/startup_state.h"
#include "data/append_data.h"
#include "data/dm.h"
#include "data/find_duplicates.h"
#include "data/picture_cells.h"
#include "data/two_list_model.h"
#include "platform/xbase/date.h"

#include "opening_support.h"

#include <set>

namespace {

const QString kFixtures = QStringLiteral(TOLVARA_FIXTURES) + "/append/";

// A CSV as R's write.csv writes it: a header, quoted texts, NA.
QList<QStringList> readCsv(const QString &name)
{
    QFile f(kFixtures + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    QList<QStringList> rows;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        QStringList cells;
        for (QString cell : QString::fromUtf8(line).trimmed().split(',')) {
            if (cell.startsWith('"'))
                cell = cell.mid(1, cell.size() - 2);
            cells << cell;
        }
        rows << cells;
    }
    return rows.mid(1);
}

class AppendDataTest : public OpenedDataTest
{
protected:
    void SetUp() override
    {
        OpenedDataTest::SetUp();
        for (const QString &f : QDir(kFixtures).entryList({"*.dbf"}, QDir::Files))
            QFile::copy(kFixtures + f, folder + f);
        QDir().mkpath(TempFolder);
    }

    void open(const QString &name)
    {
        ASSERT_TRUE(TheDataSet().OpenDataFile(folder + name));
        DataModified = false;
        InteractionService::instance().clearShownBoxes();
    }

    // A packed project made from a loose table of the fixtures.
    QString packed(const QString &base)
    {
        EXPECT_TRUE(TheDataSet().OpenDataFile(folder + base + ".dbf"));
        DataModified = false;
        TheDataSet().CloseDataFile();
        return folder + base + ".kprj";
    }

    static xbase::Table &table() { return TheDataSet().Table1; }

    // Compares the table, record by record, with an expected CSV whose
    // columns are the named fields: numbers to 1e-9 relative, dates as
    // yyyy-mm-dd, NA against a missing value.
    static void expectTable(const QString &csv, const QStringList &fields)
    {
        const QList<QStringList> rows = readCsv(csv);
        xbase::Table &t = table();
        ASSERT_EQ(t.recordCount(), static_cast<std::uint32_t>(rows.size()));
        int r = 0;
        for (t.first(); !t.eof(); t.next(), ++r) {
            for (int c = 0; c < fields.size(); ++c) {
                const int f = t.fieldIndex(fields[c].toStdString());
                ASSERT_GE(f, 0) << fields[c].toStdString();
                const QString want = rows[r][c];
                const xbase::Field &field = t.field(f);
                SCOPED_TRACE("record " + std::to_string(r + 1) + " field " + fields[c].toStdString());
                if (field.isNumeric()) {
                    double got = 0;
                    const bool has = t.getNumber(f, got) && got > SystemMissingValue && got != IntegerMissingValue;
                    if (want == "NA") {
                        EXPECT_FALSE(has) << got;
                    } else {
                        ASSERT_TRUE(has);
                        EXPECT_NEAR(got, want.toDouble(), 1e-9 * std::max(1.0, std::abs(want.toDouble())));
                    }
                } else if (field.kind == xbase::FieldKind::Date) {
                    const auto day = t.getDate(f);
                    if (want == "NA") {
                        EXPECT_FALSE(day.has_value());
                    } else {
                        ASSERT_TRUE(day.has_value());
                        const QDate d = QDate::fromString(want, Qt::ISODate);
                        EXPECT_EQ(*day, xbase::dayNumber(d.year(), d.month(), d.day()));
                    }
                } else {
                    EXPECT_EQ(QString::fromStdString(t.getText(f)), want == "NA" ? QString() : want);
                }
            }
        }
    }

    static std::set<std::string> keys()
    {
        std::set<std::string> out;
        xbase::Table &t = table();
        const int k = t.fieldIndex("R3C_N0");
        for (t.first(); !t.eof(); t.next())
            out.insert(t.getText(k));
        return out;
    }

    static bool tempFolderEmpty() { return QDir(TempFolder).entryList(QDir::Files | QDir::Hidden).isEmpty(); }
};

// ---- Appending cases ------------------------------------------------------------------

TEST_F(AppendDataTest, AppendedCasesEqualRsBindAndRefusalsAreCounted)
{
    open("append_target.dbf");
    const AppendCasesResult r = AppendCasesFromFile(folder + "append_source.dbf");
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.appended, 4u);
    expectTable("append_expected.csv", {"ID", "NAME", "SCORE", "WAVE"});
    // No variable is created: EXTRA is dropped.
    EXPECT_EQ(table().fieldIndex("EXTRA"), -1);
    // The counts of R's coercion NAs (append_refused.csv): NAME 1, SCORE 1.
    EXPECT_EQ(r.warning, "2 values could not be stored and were left empty: NAME (1), SCORE (1)");
    EXPECT_TRUE(DataModified);
}

TEST_F(AppendDataTest, PackedSourceAppendedTwiceGetsFreshKeysAndLeavesTempFolderEmpty)
{
    // The survey appended to itself, from a copy: every case's hidden key
    // stands twice in the source, yet each new case gets its own.
    QFile::copy(survey, folder + "again.kprj");
    openSurvey();
    const std::uint32_t cases = table().recordCount();
    for (int i = 1; i <= 2; ++i) {
        const AppendCasesResult r = AppendCasesFromFile(folder + "again.kprj");
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(r.appended, cases);
        EXPECT_TRUE(tempFolderEmpty());
    }
    EXPECT_EQ(table().recordCount(), 3 * cases);
    EXPECT_EQ(keys().size(), 3 * cases);
}

TEST_F(AppendDataTest, PicturesComeAlongIntoTheOpenFilesSideDatabase)
{
    TDM dm;
    dm.ShiftDown = [] { return false; };
    DM = &dm;
    // The source: a copy of the survey whose first case shows a picture
    // kept in its own side database.
    const QString source = folder + "again.kprj";
    QFile::copy(survey, source);
    ASSERT_TRUE(TheDataSet().OpenDataFile(source));
    sidedb::Picture picture;
    picture.info = "777\t2\t1";
    picture.content = QByteArray("BM-picture-bytes");
    picture.randomKey = 777;
    dm.StorePicture(picture);
    const int pic = table().fieldIndex("PIC");
    table().goToRecno(1);
    table().setText(pic, "IMG=777");
    table().post();
    table().goToRecno(2);
    table().setText(pic, "IMG=999");  // no such picture
    table().post();
    ASSERT_TRUE(TheDataSet().SaveNpkFile(source, false));
    DataModified = false;
    TheDataSet().CloseDataFile();

    openSurvey();
    const std::uint32_t records = table().physicalCount();  // a deleted one among them
    const AppendCasesResult r = AppendCasesFromFile(source);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    table().goToRecno(records + 1);
    const PictureReference ref = ParsePictureReference(QString::fromStdString(table().getText(pic)));
    ASSERT_EQ(ref.kind, PictureReferenceKind::Valid) << table().getText(pic);
    const auto copied = dm.LoadPicture(ref.key);
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->content, picture.content);
    // The second case's reference finds nothing: its cell stays empty and
    // the warning counts it.
    table().goToRecno(records + 2);
    EXPECT_EQ(table().getText(pic), "");
    EXPECT_TRUE(r.warning.contains("1 picture(s) not found")) << r.warning.toStdString();
    DataModified = false;
    TheDataSet().CloseDataFile();
    DM = nullptr;
}

TEST_F(AppendDataTest, EmptyOrDamagedSourceChangesNothing)
{
    xbase::Table::create((folder + "empty.dbf").toStdString(), "ID,NUMERIC,5");
    QFile::copy(QStringLiteral(TOLVARA_FIXTURES) + "/data/opening/damaged_bad_crc.kprj", folder + "bad.kprj");
    QFile::copy(QStringLiteral(TOLVARA_FIXTURES) + "/data/opening/damaged_parent_member.kprj", folder + "evil.kprj");
    QFile(folder + "short.dbf").open(QIODevice::WriteOnly);
    open("append_target.dbf");
    const struct
    {
        const char *file;
        bool error;
    } cases[] = {{"empty.dbf", false}, {"bad.kprj", true}, {"evil.kprj", true}, {"short.dbf", true},
                 {"missing.dbf", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const AppendCasesResult r = AppendCasesFromFile(folder + c.file);
        EXPECT_EQ(!r.error.isEmpty(), c.error) << r.error.toStdString();
        if (c.error) {
            EXPECT_TRUE(r.error.contains(c.file)) << r.error.toStdString();
        }
        EXPECT_EQ(r.appended, 0u);
        EXPECT_EQ(table().recordCount(), 2u);
        EXPECT_FALSE(DataModified);
        EXPECT_TRUE(tempFolderEmpty());
    }
}

// ---- Matching ------------------------------------------------------------------------------

TEST_F(AppendDataTest, MatchEqualsRsMergeOfFirstRecordsPerKey)
{
    const QString source = packed("match_using");
    open("match_master.dbf");
    AppendSource src;
    ASSERT_EQ(src.open(source), QString());
    EXPECT_EQ(CommonVariables(src.table), QStringList({"ID", "WAVE"}));
    const QStringList add = VariablesToAdd(src.table);
    EXPECT_EQ(add, QStringList({"Y", "Z", "BORN"}));
    const MatchResult r = MatchVariables(src, {"ID", "WAVE"}, add);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.added, 3);
    expectTable("match_expected.csv", {"ID", "WAVE", "X", "Y", "Z", "BORN"});
    // (1, 1) stands twice in match_using.
    EXPECT_EQ(r.warning, source + ": 1 key values occur more than once; the first record of each was used");
    EXPECT_TRUE(DataModified);
    src.close();
    EXPECT_TRUE(tempFolderEmpty());
}

TEST_F(AppendDataTest, MatchRefusalsChangeNothing)
{
    open("match_master.dbf");
    xbase::Table::create((folder + "other.dbf").toStdString(), "A,NUMERIC,5;B,CHAR,3");
    xbase::Table::create((folder + "texts.dbf").toStdString(), "ID,CHAR,5;WAVE,NUMERIC,3;Q,NUMERIC,3");
    const struct
    {
        const char *file;
        QStringList keys;
        QString error;
    } cases[] = {
        {"other.dbf", {"A"}, "No variable with identical names"},
        {"match_using.dbf", {"ID", "X"}, "Invalid variable name: X"},
        {"texts.dbf", {"ID"}, "Key variable ID has another type in " + folder + "texts.dbf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        AppendSource src;
        ASSERT_EQ(src.open(folder + c.file), QString());
        const MatchResult r = MatchVariables(src, c.keys, VariablesToAdd(src.table));
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(table().fieldCount(), 3);  // ID, WAVE and X
        EXPECT_FALSE(DataModified);
    }
    // 2000 variables in all may be; the 2001st is refused.
    AppendSource src;
    ASSERT_EQ(src.open(folder + "match_using.dbf"), QString());
    while (VarInfoList.count() < 1997)
        VarInfoList.append(NewVariableInfo(QString("V%1").arg(VarInfoList.count()), ftFloat, 8, 2));
    EXPECT_EQ(MatchRefusal(src, {"ID"}, {"Y", "Z", "BORN"}), QString());
    VarInfoList.append(NewVariableInfo("V1997", ftFloat, 8, 2));
    EXPECT_EQ(MatchRefusal(src, {"ID"}, {"Y", "Z", "BORN"}), "Too many variables");
}

TEST(MatchRecording, LinesCutAsTheCommandReadsThem)
{
    QStringList thirty;
    for (int i = 1; i <= 30; ++i)
        thirty << QString("VAR%1").arg(i, 2, 10, QChar('0'));
    // By hand: "/KEEP " and twelve names with their blanks make 78 > 74
    // characters; then thirteen names make 78; five are left.
    const QStringList narrowed = MatchRecordLines("/d/b.kprj", {"ID", "WAVE"}, thirty, true);
    const QStringList expected = {
        "MATCH FILE=\"/d/b.kprj\" KEY=\"ID WAVE\"",
        " /KEEP VAR01 VAR02 VAR03 VAR04 VAR05 VAR06 VAR07 VAR08 VAR09 VAR10 VAR11 VAR12",
        " VAR13 VAR14 VAR15 VAR16 VAR17 VAR18 VAR19 VAR20 VAR21 VAR22 VAR23 VAR24 VAR25",
        " VAR26 VAR27 VAR28 VAR29 VAR30;",
    };
    EXPECT_EQ(narrowed, expected);
    EXPECT_EQ(MatchRecordLines("/d/b.kprj", {"ID", "WAVE"}, thirty, false),
              QStringList({"MATCH FILE=\"/d/b.kprj\" KEY=\"ID WAVE\";"}));
}

// ---- Find duplicates ---------------------------------------------------------------------

TEST_F(AppendDataTest, DuplicatesEqualRsDuplicatedInFirstKeyOrder)
{
    open("dups.dbf");
    const FindDuplicatesResult r = FindDuplicates({"K1", "T1", "T2"});
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    QList<std::uint32_t> expected;
    for (const QStringList &row : readCsv("dups_expected.csv"))
        expected << row[0].toUInt();
    QList<std::uint32_t> shown;
    for (table().first(); !table().eof(); table().next())
        shown << table().recno();
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(r.count, 5u);
    EXPECT_EQ(DuplicatesSummaryText(r.count), "Duplicate cases: 5");

    // The order lasts until the next filter or sort.
    TheDataSet().SetQueryAndSort();
    EXPECT_EQ(table().recordCount(), 10u);

    // The keys in another order find the same cases.
    const FindDuplicatesResult reordered = FindDuplicates({"T2", "T1", "K1"});
    EXPECT_EQ(reordered.count, 5u);

    // No repeated value: no case is shown.
    open("append_target.dbf");
    const FindDuplicatesResult unique = FindDuplicates({"ID"});
    EXPECT_EQ(unique.count, 0u);
    EXPECT_EQ(table().recordCount(), 0u);
    EXPECT_EQ(DuplicatesSummaryText(0), "No duplicate cases");
}

TEST(DuplicateRecords, KeysAAndBCompareAsTuples)
{
    // Cases (1, 2), (1, 3), (1, 2): the first and the third.
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/ab.dbf").toStdString();
    xbase::Table::create(path, "A,INTEGER,4;B,INTEGER,4");
    xbase::Table t;
    t.open(path);
    for (auto [a, b] : {std::pair{1, 2}, {1, 3}, {1, 2}}) {
        t.append();
        t.setNumber(0, a);
        t.setNumber(1, b);
        t.post();
    }
    EXPECT_EQ(DuplicateRecords(t, {0, 1}), (std::vector<std::uint32_t>{1, 3}));
}

TEST(DuplicateRecords, NumberAndDateKeysTreatEveryMissingFormAsOneValue)
{
    // By hand, as R's duplicated() treats NA: NULL, -1.66e308 and
    // -214748364 are one missing value, -0 equals 0, dates compare by day.
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/keys.dbf").toStdString();
    xbase::Table::create(path, "A,DOUBLE,8,2,NULL;B,INTEGER,NULL;D,DATE,NULL");
    xbase::Table t;
    t.open(path);
    const std::optional<double> none;
    const double day1 = xbase::dayNumber(2020, 1, 1), day2 = xbase::dayNumber(2020, 1, 2);
    const struct
    {
        std::optional<double> a, b, d;
    } rows[] = {
        {1.5, none, day1},                // 1 \ the same: NULL and the integer code
        {1.5, IntegerMissingValue, day1}, // 2 /
        {-0.0, 3, none},                  // 3 \ -0 and 0
        {0.0, 3, none},                   // 4 /
        {SystemMissingValue, 3, none},    // 5 \ three forms of a missing A
        {none, 3, none},                  // 6 |
        {IntegerMissingValue, 3, none},   // 7 /
        {1.5, none, day2},                // 8   another day
        {2.0, 4, day1},                   // 9
    };
    for (const auto &row : rows) {
        t.append();
        if (row.a)
            t.setNumber(0, *row.a);
        if (row.b)
            t.setNumber(1, *row.b);
        if (row.d)
            t.setDate(2, *row.d);
        t.post();
    }
    EXPECT_EQ(DuplicateRecords(t, {0, 1, 2}), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(DuplicateRecords(t, {2}), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 9}));
    // Under an order, the records of its cases only, in record order.
    ASSERT_EQ(t.setOrder("A", "B = 3"), "");
    EXPECT_EQ(DuplicateRecords(t, {1}), (std::vector<std::uint32_t>{3, 4, 5, 6, 7}));
}

// A table of key fields of every fixed-width kind with many ties and every
// form of a missing value, some records deleted. H and G take many values
// and are now and then missing, so that in (H, G) a case is often alone
// unless the forms of a missing value (or -0 and 0) count as one.
void fillKeyTable(const std::string &path, std::uint32_t records)
{
    xbase::Table::create(path, "I1,INTEGER,NULL;B1,DOUBLE,8,2,NULL;N1,N,6,1,NULL;D1,DATE,NULL;T1,TIMESTAMP,NULL;"
                               "L1,LOGICAL,NULL;H,INTEGER,NULL;G,DOUBLE,8,2,NULL");
    xbase::Table t;
    t.open(path);
    const double day = xbase::dayNumber(2020, 1, 1);
    const std::optional<double> none;
    const std::optional<double> ints[] = {1, 2, 3, -7, IntegerMissingValue, none};
    const std::optional<double> doubles[] = {0.5, 1.5, -0.0, 0.0, -2e9, SystemMissingValue, IntegerMissingValue, none};
    const std::optional<double> texts[] = {1.5, 2, -0.0, 0, -3.5, none};
    const std::optional<double> days[] = {day, day + 1, none};
    const std::optional<double> times[] = {day + 0.25, day + 0.5, day + 1.25, none};
    std::uint32_t seed = 2024;
    const auto pick = [&seed](std::size_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 12) % n;
    };
    const auto put = [&t](int f, const std::optional<double> &v, bool date) {
        if (v && date)
            t.setDate(f, *v);
        else if (v)
            t.setNumber(f, *v);
    };
    for (std::uint32_t r = 1; r <= records; ++r) {
        t.append();
        put(0, ints[pick(std::size(ints))], false);
        put(1, doubles[pick(std::size(doubles))], false);
        put(2, texts[pick(std::size(texts))], false);
        put(3, days[pick(std::size(days))], true);
        put(4, times[pick(std::size(times))], true);
        if (const std::size_t l = pick(3); l < 2)
            t.setLogical(5, l == 0);
        const std::optional<double> hMissing[] = {none, IntegerMissingValue};
        put(6, pick(20) == 0 ? hMissing[pick(2)] : std::optional<double>(double(pick(5000))), false);
        const std::optional<double> gMissing[] = {none, SystemMissingValue, IntegerMissingValue, -0.0};
        put(7, pick(20) == 0 ? gMissing[pick(4)] : std::optional<double>(double(pick(100))), false);
        t.post();
    }
    for (std::uint32_t r = 29; r <= records; r += 29) {
        t.goToRecno(r);
        t.deleteRecord();
    }
}

const std::vector<std::vector<int>> kKeySets = {{0},    {1},    {2},    {3},       {4},      {5},   {0, 1}, {1, 2},
                                                 {3, 4}, {5, 0}, {6, 7}, {7, 6, 3}, {2, 3, 5}, {6, 4}};

TEST(DuplicateRecords, WordKeysAgreeWithTextKeys)
{
    // The pass that reads numbers, dates and logical values as words from
    // the record bytes against the text key of each case, which handles
    // every kind alike: on their own, in tuples, and under an order with a
    // condition.
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/keys.dbf").toStdString();
    fillKeyTable(path, 3000);
    xbase::Table t;
    t.open(path);
    for (bool ordered : {false, true}) {
        if (ordered) {
            ASSERT_EQ(t.setOrder("B1", "I1 <> 2"), "");
        }
        for (const std::vector<int> &keys : kKeySets) {
            const std::vector<std::uint32_t> byText = DuplicateRecordsByText(t, keys);
            EXPECT_FALSE(byText.empty());
            EXPECT_EQ(DuplicateRecords(t, keys), byText) << "keys " << keys.front() << ", " << keys.size();
        }
    }
}

TEST_F(AppendDataTest, DuplicatesShowInTheOrderTheFirstKeyGives)
{
    // Enough cases for the linear-time sort: the order FindDuplicates
    // leaves equals the one the table builds by reading the first key.
    fillKeyTable((folder + "keys.dbf").toStdString(), 6000);
    open("keys.dbf");
    xbase::Table &t = table();
    const auto walk = [&t] {
        std::vector<std::uint32_t> got;
        for (t.first(); !t.eof(); t.next())
            got.push_back(t.recno());
        return got;
    };
    for (const std::vector<int> &keys : kKeySets) {
        QStringList names;
        for (int f : keys)
            names << QString::fromStdString(t.field(f).name);
        t.clearOrder();
        ASSERT_EQ(t.setOrderOfRecords(t.field(keys.front()).name, DuplicateRecordsByText(t, keys)), "");
        const std::vector<std::uint32_t> expected = walk();
        t.clearOrder();
        const FindDuplicatesResult r = FindDuplicates(names);
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(walk(), expected) << names.join(' ').toStdString();
        EXPECT_EQ(r.count, expected.size());
    }
}

// ---- The two lists of the choosing dialogs -------------------------------------------------

TEST(TwoListModel, MovesSortingAndSelection)
{
    TwoListModel m;
    m.setLists({"WAVE", "AGE", "ID", "SEX"}, {});
    EXPECT_EQ(m.left(), QStringList({"AGE", "ID", "SEX", "WAVE"}));
    EXPECT_FALSE(m.acceptable());  // OK beeps

    m.clickLeft();
    EXPECT_EQ(m.buttonCaption(), ">");
    // Rows 1 and 3 (ID, WAVE) go right in list order; the row of the last
    // moved one is past the end, so the new last row is selected.
    EXPECT_EQ(m.move({3, 1}), 1);
    EXPECT_EQ(m.left(), QStringList({"AGE", "SEX"}));
    EXPECT_EQ(m.right(), QStringList({"ID", "WAVE"}));
    EXPECT_TRUE(m.acceptable());

    // Moved back, a name lands in its sorted place.
    m.clickRight();
    EXPECT_EQ(m.buttonCaption(), "<");
    EXPECT_EQ(m.move({1}), 0);
    EXPECT_EQ(m.left(), QStringList({"AGE", "SEX", "WAVE"}));
    EXPECT_EQ(m.right(), QStringList({"ID"}));
    EXPECT_EQ(m.move({0}), -1);  // the right list is empty now
    EXPECT_FALSE(m.acceptable());

    // Unsorted, the left list follows the file order.
    m.setFileOrder({"WAVE", "AGE", "ID", "SEX"});
    m.setLeftSorted(false);
    EXPECT_EQ(m.left(), QStringList({"WAVE", "AGE", "ID", "SEX"}));
    m.clickLeft();
    EXPECT_EQ(m.move({0}), 0);
    m.clickRight();
    m.move({0});
    EXPECT_EQ(m.left(), QStringList({"WAVE", "AGE", "ID", "SEX"}));
}

} // namespace
