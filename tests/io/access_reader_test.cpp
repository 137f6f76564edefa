// The Access reader: the naming rules, the value texts and the refusals,
// then two real databases (tests/fixtures/access/README.md): fruit.mdb
// (Jet 4) and testodbc.mdb (Jet 3), whose expected values are what
// mdbtools' mdb-tables, mdb-schema and mdb-export print for them, and
// fruit_grown.mdb, fruit.mdb with its Fruit table rewritten by
// grow_fruit_table.py, whose formulas give the values.
#include "io/access_reader.h"

#include "access_fuzz_harness.h"
#include "fuzz_replay.h"
#include "gzip_fixture.h"
#include "io_test_support.h"
#include "qstring_print.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// The fixture's bytes ("fruit.mdb", ...).
QByteArray accessBytes(const QString &name)
{
    return gunzipFixture(QStringLiteral("access"), name);
}

// Writes the unpacked fixture ("fruit", ...) into the folder and returns its path.
QString accessFile(const QString &folder, const QString &name)
{
    const QString path = unpackFixture(QStringLiteral("access"), name + QStringLiteral(".mdb"), folder);
    EXPECT_FALSE(path.isEmpty()) << name.toStdString();
    return path;
}

// A row as mdb-export writes it: texts quoted, numbers plain, NULL empty.
std::string exportLine(const std::vector<AccessValue> &row)
{
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0)
            line += ',';
        if (row[i].kind == AccessValue::Kind::Text)
            line += '"' + row[i].text.toStdString() + '"';
        else
            line += AccessValueText(row[i]).toStdString();
    }
    return line;
}

std::vector<std::string> exportLines(AccessDatabase &db, const QString &table)
{
    std::vector<std::string> lines;
    QString reason;
    EXPECT_TRUE(db.readRows(
        table,
        [&lines](const std::vector<AccessValue> &row) {
            lines.push_back(exportLine(row));
            return true;
        },
        reason))
        << table.toStdString() << ": " << reason.toStdString();
    return lines;
}

// Names by hand from the rules: upper case, cut to 10, leading non-letters
// moved to the end, others "_", "VAR" and the position without a letter,
// cut names made unique.
TEST(AccessFieldName, RulesAndCollisions)
{
    QStringList used;
    const struct
    {
        const char *name;
        int position;
        const char *field;
    } cases[] = {
        {"2nd", 1, "ND2"},
        {"123", 2, "VAR2"},
        {"Respondent_Age", 3, "RESPONDENT"},
        {"Respondent_Agegroup", 4, "RESPONDEN2"},
        {"first name", 5, "FIRST_NAME"},
        {"R3C_N0", 6, "R3C_N02"},  // the hidden key is taken: base + 2
        {"Größe", 7, "GROSSE"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AccessFieldName(QString::fromUtf8(c.name), c.position, used), c.field) << c.name;
}

TEST(AccessValueText, PreviewTexts)
{
    AccessValue date;
    date.kind = AccessValue::Kind::Date;
    date.number = 32994.5;  // 1899-12-30 + 32994.5 days (Python's datetime)
    EXPECT_EQ(AccessValueText(date), "1990-05-01 12:00:00");
    date.number = 32994;
    EXPECT_EQ(AccessValueText(date), "1990-05-01");
    AccessValue number;
    number.kind = AccessValue::Kind::Number;
    number.number = 12.3456;
    EXPECT_EQ(AccessValueText(number), "12.3456");
    AccessValue yes;
    yes.kind = AccessValue::Kind::Logical;
    yes.logical = true;
    EXPECT_EQ(AccessValueText(yes), "True");
    EXPECT_EQ(AccessValueText(AccessValue()), "");
}

TEST(ImportAccessTable, OtherFilesAreRefusedAndLeaveNothing)
{
    QTemporaryDir dir;
    QFile text(dir.filePath("survey.mdb"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("id,name\n1,a\n");
    text.close();
    const QString target = dir.filePath("NtrProj");

    AccessImportResult r = ImportAccessTable(text.fileName(), "Survey", target);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "it is not an Access database");

    r = ImportAccessTable(dir.filePath("absent.mdb"), "Survey", target);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());

    AccessDatabase db;
    QString reason;
    EXPECT_FALSE(db.open(text.fileName(), reason));
    EXPECT_TRUE(db.tableNames().isEmpty());
    std::vector<AccessColumn> columns;
    EXPECT_FALSE(db.columns("Survey", columns, reason));
    EXPECT_EQ(reason, "the table cannot be read");

    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"survey.mdb"});
}

// mdb-tables -1 lists the tables in this order; every one of them reads
// (mdb-export prints as many rows as the counts here).
TEST(AccessRealFiles, TablesAndRowCounts)
{
    QTemporaryDir dir;
    const struct
    {
        const char *file;
        std::vector<std::pair<const char *, std::int64_t>> tables;
    } cases[] = {
        {"fruit", {{"Fruit", 37}, {"Fruit Salad", 18}, {"Veggie Salad", 4}, {"Muffin/Bread", 13}, {"Dried", 12}}},
        {"testodbc", {{"FPdev", 8}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        AccessDatabase db;
        QString reason;
        ASSERT_TRUE(db.open(accessFile(dir.path(), QString::fromUtf8(c.file)), reason)) << reason.toStdString();
        QStringList names;
        for (const auto &[name, rows] : c.tables)
            names.append(QString::fromUtf8(name));
        EXPECT_EQ(db.tableNames(), names);
        for (const auto &[name, rows] : c.tables) {
            EXPECT_EQ(db.rowCount(QString::fromUtf8(name)), rows) << name;
            EXPECT_EQ(static_cast<std::int64_t>(exportLines(db, QString::fromUtf8(name)).size()), rows) << name;
        }
    }
}

// Names, type codes and sizes as mdb-schema gives them: Text(50) in a Jet 4
// file is stored as 100 bytes and reads as 50 characters; Jet 3 counts
// characters already. A Long Integer is 4 bytes.
TEST(AccessRealFiles, Columns)
{
    QTemporaryDir dir;
    const struct
    {
        const char *file;
        const char *table;
        std::vector<AccessColumn> columns;
    } cases[] = {
        {"fruit",
         "Fruit",
         {{"Fruit", 10, 50},
          {"Fiber", 4, 4},
          {"Fat", 4, 4},
          {"Protien", 4, 4},
          {"Sugar", 4, 4},
          {"Vit A", 4, 4},
          {"Vit C", 4, 4},
          {"Vit B1", 4, 4},
          {"Vit B2", 4, 4},
          {"Vit B6", 4, 4},
          {"Vit E", 4, 4}}},
        {"fruit", "Muffin/Bread", {{"fruit", 10, 50}}},
        {"testodbc", "FPdev", {{"id", 4, 4}, {"UserName", 10, 255}, {"InstEmail", 10, 255}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.table);
        AccessDatabase db;
        QString reason;
        ASSERT_TRUE(db.open(accessFile(dir.path(), QString::fromUtf8(c.file)), reason));
        std::vector<AccessColumn> columns;
        ASSERT_TRUE(db.columns(QString::fromUtf8(c.table), columns, reason)) << reason.toStdString();
        ASSERT_EQ(columns.size(), c.columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            EXPECT_EQ(columns[i].name, c.columns[i].name) << i;
            EXPECT_EQ(columns[i].typeCode, c.columns[i].typeCode) << i;
            EXPECT_EQ(columns[i].size, c.columns[i].size) << i;
        }
    }
}

// Rows against mdb-export's lines: all of FPdev (stored out of id order),
// and Fruit's first rows, rows with NULL cells (Fig, Kumquat, Passion
// Fruit), texts with a comma or a slash, and the last row.
TEST(AccessRealFiles, RowsMatchMdbExport)
{
    QTemporaryDir dir;
    AccessDatabase odbc;
    QString reason;
    ASSERT_TRUE(odbc.open(accessFile(dir.path(), "testodbc"), reason));
    // mdb-export testodbc.mdb FPdev
    const std::vector<std::string> fpdev = {
        R"(1,"Michael Van Canneyt","Michael@tfdec1.fys.kuleuven.ac.be")",
        R"(2,"Florian Klaempfl","ba2395@fen.baynet.de")",
        R"(3,"Carl-Eric Codere","codc01@gel.usherb.ca")",
        R"(4,"Daniel Mantione","d.s.p.mantione@twi.tudelft.nl")",
        R"(5,"Pierre Muller","muller@europe.u-strasbg.fr")",
        R"(7,"Peter Vreman","pfv@worldonline.nl")",
        R"(8,"Gerry Dubois","gerry@webworks.ml.org")",
        R"(6,"Jonas Maebe","jmaebe@mail.dma.be")",
    };
    EXPECT_EQ(exportLines(odbc, "FPdev"), fpdev);

    AccessDatabase fruit;
    ASSERT_TRUE(fruit.open(accessFile(dir.path(), "fruit"), reason));
    const std::vector<std::string> lines = exportLines(fruit, "Fruit");
    ASSERT_EQ(lines.size(), 37u);
    // mdb-export fruit.mdb Fruit, by row number (from 0)
    const struct
    {
        std::size_t row;
        const char *line;
    } fruitRows[] = {
        {0, R"("Apple",2,0,0,12,2,15,0,0,0,0)"},
        {1, R"("Apricot",2,0,1,8,420,5,0,0,0,0)"},
        {10, R"("Fig",2,0,1,19,10,3,0,0,0,)"},
        {12, R"("Grapefruit, Red",1,0,1,7,0,40,0,0,0,0)"},
        {16, R"("Kumquat",2,0,1,16,160,55,0,0,,)"},
        {20, R"("Mandarin/Tangerine",2,0,1,10,12,30,0,0,0,0)"},
        {27, R"("Passion Fruit",3,0,3,6,125,23,0,0,,0)"},
        {36, R"("Tomato",1,0,1,2,140,15,0,0,0,1)"},
    };
    for (const auto &r : fruitRows)
        EXPECT_EQ(lines[r.row], r.line) << r.row;

    // mdb-export fruit.mdb Muffin/Bread, first and last rows
    const std::vector<std::string> muffin = exportLines(fruit, "Muffin/Bread");
    ASSERT_EQ(muffin.size(), 13u);
    EXPECT_EQ(muffin.front(), R"("Banana")");
    EXPECT_EQ(muffin.back(), R"("Tomato")");

    // A limited read stops where it was told.
    std::int64_t seen = 0;
    EXPECT_TRUE(fruit.readRows("Fruit", [&seen](const std::vector<AccessValue> &) { return ++seen, true; }, reason, 5));
    EXPECT_EQ(seen, 5);
}

// fruit_grown.mdb: the Fruit table grown by grow_fruit_table.py (this
// folder's README) to 300 rows on several data pages, listed by a usage
// map of pointers to a bitmap page, with Double and Date/Time columns. The
// script checked every value it wrote against mdb-export; these are its
// formulas, in Python:
//   text  FRUITS[r % 20] + " " + r
//   longs (r * (7 + 3k) + k) % (1000 if k < 4 else 100000) - (50 if k == 1), k = 0..9; NULL k = 9 when r % 7 == 0
//   doubles ((r * (13 + k)) % 100003) / 64 - 700, k = 0..7; NULL k = 2 when r % 11 == 0
//   Picked 36526 + r % 9000 days from 1899-12-30, + 0.75 when r % 5 == 4
struct GrownRow
{
    std::string text;
    std::vector<std::optional<double>> numbers;  // 10 longs, 8 doubles, the date
};

GrownRow grownRow(int r)
{
    static const char *const fruits[] = {"Apple",         "Apricot",          "Avocado",    "Banana",
                                         "Blackberry",    "Blueberry",        "Carrots",    "Cherry",
                                         "Cranberry",     "Date",             "Fig",        "Gooseberry",
                                         "Grapefruit, Red", "Grapes",         "Guava",      "Kiwi",
                                         "Mandarin/Tangerine", "Melon, cantaloupe", "Passion Fruit", "Pomegranate"};
    GrownRow row;
    row.text = std::string(fruits[r % 20]) + " " + std::to_string(r);
    for (int k = 0; k < 10; ++k)
        row.numbers.emplace_back((r * (7 + 3 * k) + k) % (k < 4 ? 1000 : 100000) - (k == 1 ? 50 : 0));
    if (r % 7 == 0)
        row.numbers[9].reset();
    for (int k = 0; k < 8; ++k)
        row.numbers.emplace_back(((r * (13 + k)) % 100003) / 64.0 - 700.0);
    if (r % 11 == 0)
        row.numbers[12].reset();
    row.numbers.emplace_back(36526.0 + r % 9000 + (r % 5 == 4 ? 0.75 : 0.0));
    return row;
}

TEST(AccessRealFiles, GrownTableEveryValue)
{
    AccessDatabase db;
    QString reason;
    ASSERT_TRUE(db.openMemory(accessBytes("fruit_grown.mdb"), reason)) << reason.toStdString();
    std::vector<AccessColumn> columns;
    ASSERT_TRUE(db.columns("Fruit", columns, reason));
    ASSERT_EQ(columns.size(), 20u);
    EXPECT_EQ(columns[0].size, 50);
    for (std::size_t i = 1; i < 20; ++i) {
        EXPECT_EQ(columns[i].typeCode, i <= 10 ? AccessLong : i <= 18 ? AccessDouble : AccessDate) << i;
        EXPECT_EQ(columns[i].size, i <= 10 ? 4 : 8) << i;
    }
    EXPECT_EQ(columns[11].name, "Score 1");
    EXPECT_EQ(columns[19].name, "Picked");
    EXPECT_EQ(db.rowCount("Fruit"), 300);

    int r = 0;
    ASSERT_TRUE(db.readRows(
        "Fruit",
        [&r](const std::vector<AccessValue> &row) {
            const GrownRow want = grownRow(r);
            EXPECT_EQ(row[0].kind, AccessValue::Kind::Text);
            EXPECT_EQ(row[0].text.toStdString(), want.text);
            for (std::size_t i = 1; i < 20; ++i) {
                const std::optional<double> &w = want.numbers[i - 1];
                if (!w) {
                    EXPECT_EQ(row[i].kind, AccessValue::Kind::Null) << r << " " << i;
                    continue;
                }
                EXPECT_EQ(row[i].kind, i == 19 ? AccessValue::Kind::Date : AccessValue::Kind::Number) << r << " " << i;
                EXPECT_EQ(row[i].number, *w) << r << " " << i;
            }
            ++r;
            return true;
        },
        reason));
    EXPECT_EQ(r, 300);

    // Only the columns asked for: the others read as NULL.
    const std::vector<std::size_t> only = {0, 19};
    r = 0;
    ASSERT_TRUE(db.readRows(
        "Fruit",
        [&r](const std::vector<AccessValue> &row) {
            const GrownRow want = grownRow(r++);
            EXPECT_EQ(row[0].text.toStdString(), want.text);
            EXPECT_EQ(row[19].number, want.numbers[18]);
            for (std::size_t i = 1; i < 19; ++i)
                EXPECT_EQ(row[i].kind, AccessValue::Kind::Null) << i;
            return true;
        },
        reason, 20, &only));
    EXPECT_EQ(r, 20);

    // Preview texts against mdb-export -T "%Y-%m-%d %H:%M:%S" fruit_grown.mdb Fruit.
    const std::vector<std::string> lines = exportLines(db, "Fruit");
    ASSERT_EQ(lines.size(), 300u);
    EXPECT_EQ(lines[4], R"("Blackberry 4",28,-9,54,67,80,93,106,119,132,145,-699.1875,-699.125,-699.0625,-699,)"
                        R"(-698.9375,-698.875,-698.8125,-698.75,2000-01-05 18:00:00)");
    EXPECT_EQ(lines[77], R"("Melon, cantaloupe 77",539,721,3,235,1467,1699,1931,2163,2395,,-684.359375,-683.15625,,)"
                         R"(-680.75,-679.546875,-678.34375,-677.140625,-675.9375,2000-03-18)");
}

// The same bytes opened from memory (the fuzz target's way in) give the
// same tables and rows as the file.
TEST(AccessRealFiles, MemoryMatchesFile)
{
    QTemporaryDir dir;
    AccessDatabase fromFile;
    AccessDatabase fromMemory;
    QString reason;
    ASSERT_TRUE(fromFile.open(accessFile(dir.path(), "fruit"), reason));
    ASSERT_TRUE(fromMemory.openMemory(accessBytes("fruit.mdb"), reason));
    EXPECT_EQ(fromMemory.tableNames(), fromFile.tableNames());
    for (const QString &table : fromFile.tableNames())
        EXPECT_EQ(exportLines(fromMemory, table), exportLines(fromFile, table)) << table.toStdString();
}

class AccessImport : public IoTest
{
};

// The import the dialog's Import button runs, into a new data file: field
// names by the naming rule ("Vit A" -> VIT_A, described "Vit A"), widths
// from the halved Jet 4 sizes and the Jet 3 sizes, integers for Long
// Integer, NULL cells empty, rows in stored order.
TEST_F(AccessImport, RealTablesBecomeDataFiles)
{
    const struct
    {
        const char *file;
        const char *table;
        std::vector<std::pair<const char *, const char *>> fields;  // name, description
        std::vector<int> widths;                                    // text fields, in order
        std::size_t records;
        std::vector<std::pair<std::size_t, std::vector<std::string>>> rows;
    } cases[] = {
        {"fruit",
         "Fruit",
         {{"FRUIT", ""},
          {"FIBER", ""},
          {"FAT", ""},
          {"PROTIEN", ""},
          {"SUGAR", ""},
          {"VIT_A", "Vit A"},
          {"VIT_C", "Vit C"},
          {"VIT_B1", "Vit B1"},
          {"VIT_B2", "Vit B2"},
          {"VIT_B6", "Vit B6"},
          {"VIT_E", "Vit E"}},
         {50},
         37,
         // mdb-export fruit.mdb Fruit
         {{0, {"Apple", "2", "0", "0", "12", "2", "15", "0", "0", "0", "0"}},
          {16, {"Kumquat", "2", "0", "1", "16", "160", "55", "0", "0", "", ""}},
          {36, {"Tomato", "1", "0", "1", "2", "140", "15", "0", "0", "0", "1"}}}},
        {"fruit",
         "Muffin/Bread",
         {{"FRUIT", ""}},
         {50},
         13,
         // mdb-export fruit.mdb Muffin/Bread
         {{0, {"Banana"}}, {12, {"Tomato"}}}},
        {"testodbc",
         "FPdev",
         {{"ID", ""}, {"USERNAME", ""}, {"INSTEMAIL", ""}},  // the same names upper-cased: no description
         {255, 255},
         8,
         // mdb-export testodbc.mdb FPdev
         {{0, {"1", "Michael Van Canneyt", "Michael@tfdec1.fys.kuleuven.ac.be"}},
          {7, {"6", "Jonas Maebe", "jmaebe@mail.dma.be"}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.table);
        QTemporaryDir dir;
        const QString database = accessFile(dir.path(), QString::fromUtf8(c.file));
        const AccessImportResult r = ImportAccessTable(database, QString::fromUtf8(c.table), target());
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_TRUE(r.skipped.isEmpty());
        EXPECT_EQ(r.records, static_cast<std::int64_t>(c.records));

        const VariableInfoList dict = dictionary(target());
        ASSERT_EQ(dict.count(), static_cast<int>(c.fields.size()) + 1);
        EXPECT_EQ(dict[0].Name, "R3C_N0");
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            EXPECT_EQ(dict[static_cast<int>(i) + 1].Name, c.fields[i].first);
            EXPECT_EQ(dict[static_cast<int>(i) + 1].Description, QString::fromUtf8(c.fields[i].second));
        }
        std::vector<int> widths;
        for (const xbase::Field &f : fields(target()))
            if (f.isText() && f.name != "R3C_N0")
                widths.push_back(f.length);
        EXPECT_EQ(widths, c.widths);

        const auto rows = cells(target());
        ASSERT_EQ(rows.size(), c.records);
        for (const auto &[index, values] : c.rows)
            EXPECT_EQ(rows[index], values) << index;

        for (const QString &f : QDir(work).entryList(QDir::Files))
            QFile::remove(work + f);
    }
}

// The grown table through the import: doubles arrive exactly, the date
// column holding times of day becomes a date-time field, NULL stays NULL.
TEST_F(AccessImport, GrownTableValuesAndKinds)
{
    QTemporaryDir dir;
    const AccessImportResult r = ImportAccessTable(accessFile(dir.path(), "fruit_grown"), "Fruit", target());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.records, 300);

    const VariableInfoList dict = dictionary(target());
    ASSERT_EQ(dict.count(), 21);
    EXPECT_EQ(dict[12].Name, "SCORE_1");
    EXPECT_EQ(dict[12].Description, "Score 1");
    EXPECT_EQ(dict[12].VarType, ftFloat);
    EXPECT_EQ(dict[2].VarType, ftInteger);
    EXPECT_EQ(dict[20].Name, "PICKED");
    EXPECT_EQ(dict[20].VarType, ftDateTime);

    xbase::Table t;
    t.open(target().toStdString() + ".dbf", true);
    const double epoch = xbase::dayNumber(1899, 12, 30);
    int row = 0;
    for (t.first(); !t.eof(); t.next(), ++row) {
        const GrownRow want = grownRow(row);
        EXPECT_EQ(t.getText(1), want.text);
        for (int i = 2; i <= 20; ++i) {
            const std::optional<double> &w = want.numbers[static_cast<std::size_t>(i - 2)];
            const std::optional<double> got = i == 20 ? t.getDate(i) : t.getNumber(i);
            if (!w)
                EXPECT_FALSE(got.has_value()) << row << " " << i;
            else
                EXPECT_EQ(got, i == 20 ? *w + epoch : *w) << row << " " << i;
        }
    }
    EXPECT_EQ(row, 300);
}

// fruit.mdb damaged in two places. Page 57 holds the definition of Dried
// (12 rows, 1 column); page 27 is the only data page of Fruit (type 1,
// owned by the definition on page 24). mdb-export reads neither table of
// such a file fully: "Table Dried does not exist", and no rows of Fruit.
TEST_F(AccessImport, DamagedPagesFailTheirTableOnly)
{
    QByteArray bytes = accessBytes("fruit.mdb");
    auto int32At = [&bytes](qsizetype at) {
        return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(bytes.constData()) + at);
    };
    ASSERT_EQ(bytes.at(57 * 4096), 2);
    ASSERT_EQ(int32At(57 * 4096 + 16), 12u);
    ASSERT_EQ(bytes.at(27 * 4096), 1);
    ASSERT_EQ(int32At(27 * 4096 + 4), 24u);
    bytes[57 * 4096] = 0;                             // no longer a table definition
    std::memset(bytes.data() + 27 * 4096 + 4, 0, 4);  // a data page of no table
    QTemporaryDir dir;
    QFile file(dir.filePath("fruit.mdb"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    AccessDatabase db;
    QString reason;
    ASSERT_TRUE(db.open(file.fileName(), reason));
    EXPECT_EQ(db.tableNames(), QStringList({"Fruit", "Fruit Salad", "Veggie Salad", "Muffin/Bread", "Dried"}));
    std::vector<AccessColumn> columns;
    EXPECT_FALSE(db.columns("Dried", columns, reason));
    EXPECT_EQ(reason, "the table cannot be read");
    EXPECT_EQ(exportLines(db, "Veggie Salad").size(), 4u);

    const struct
    {
        const char *table;
        const char *error;
    } cases[] = {
        {"Dried", "the table cannot be read"},
        {"Fruit", "the table cannot be read (0 of its 37 rows were found)"},
    };
    for (const auto &c : cases) {
        const AccessImportResult r = ImportAccessTable(file.fileName(), c.table, target());
        EXPECT_FALSE(r.ok) << c.table;
        EXPECT_EQ(r.error, QString::fromUtf8(c.error));
        EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(' ').toStdString();
    }
}

TEST(AccessFuzzCorpus, EverySeedRunsCleanly)
{
    int seeds = 0;
    ReplayFuzzCorpus(QStringLiteral("access"), [&seeds](const std::uint8_t *data, std::size_t size) {
        access_fuzz::runInput(data, size);
        ++seeds;
    });
    EXPECT_GE(seeds, 4);
}

} // namespace
