// Pack, restructure, copy, bulk append and the memo file's reuse of space.
#include "platform/xbase/table.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace xbase;
namespace fs = std::filesystem;

namespace {


// Gives each test an open table of six records whose values follow from the record number i, so
// that expected results can be worked out by hand: key "K" and i, score 1.25 * i, N i / 8 and a
// note of 100 * i bytes. The tests depend on these formulas, so changing one changes sizes, orders
// and dates further down.
class OperationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.file("data.dbf");
        memo = dir.file("data.fpt");
        Table::create(path, "R3C_N0,C,10,0,NULL;NAME,VARCHAR,12,0,NULL;SCORE,DOUBLE,8,2,NULL;"
                            "N,N,6,3;WHEN,TIMESTAMP;NOTE,MEMO;TXT,C,6");
        table.open(path);
        for (int i = 1; i <= 6; ++i) {
            table.append();
            table.setText(0, "K" + std::to_string(i));
            table.setText(1, "name " + std::to_string(i));
            table.setNumber(2, i * 1.25);
            // Eighths need at most three decimals, so N,6,3 holds them without rounding: record 3
            // stores 0.375.
            table.setNumber(3, i / 8.0);
            table.setDate(4, 40000.5 + i);
            // The letter follows the record as the length does: record 1 has 100 times 'b', record
            // 6 has 600 times 'g'. A note that ends up with the wrong record is noticed at once.
            table.setText(5, std::string(static_cast<std::size_t>(100 * i), static_cast<char>('a' + i)));
            table.setText(6, "t" + std::to_string(i));
            table.post();
        }
    }

    // Collects a field in the current order, skipping deleted records, and leaves the table at its
    // end. A test that then needs a certain record must move there first.
    std::vector<std::string> column(int field)
    {
        std::vector<std::string> out;
        for (table.first(); !table.eof(); table.next())
            out.push_back(table.getText(field));
        return out;
    }

    // Members are destroyed in reverse order, so the table goes before the directory object that
    // its files lie in.
    xbase_test::TempDir dir;
    std::string path, memo;
    Table table;
};

} // namespace

TEST_F(OperationsTest, PackRemovesDeletedRecordsAndCompactsTheMemoFile)
{
    // An empty string means that the order was accepted. The last argument asks for descending
    // order, which is why K6 comes first after the pack.
    ASSERT_EQ(table.setOrder("SCORE", "", true), "");
    table.goToRecno(2);
    table.deleteRecord();
    table.goToRecno(5);
    table.deleteRecord();
    const auto memoBefore = fs::file_size(memo);
    table.pack();
    EXPECT_EQ(table.physicalCount(), 4u);
    EXPECT_EQ(table.recordCount(), 4u);
    EXPECT_EQ(table.orderKey(), "SCORE"); // the order is built again
    EXPECT_EQ(column(0), (std::vector<std::string>{"K6", "K4", "K3", "K1"}));
    EXPECT_EQ(column(5)[0], std::string(600, 'g'));
    EXPECT_LT(fs::file_size(memo), memoBefore);
    // Unlike restructure, a finished pack leaves no backup of the table behind.
    EXPECT_FALSE(fs::exists(path + ".bak"));
    table.close();
    // 512 header bytes + values of 8 + 600, 400, 300 and 100 bytes in blocks of 64:
    // 10 + 7 + 5 + 2 blocks.
    EXPECT_EQ(fs::file_size(memo), 512u + 24 * 64);
    // Seven fields take eight descriptors of 32 bytes, because the NULL flags are stored as a
    // field of their own. A record is the deletion mark, the seven fields and one byte of flags,
    // 56 bytes in all; the last 1 is the byte that ends the file. That makes 552 + 4 * 56 + 1 =
    // 777.
    EXPECT_EQ(fs::file_size(path), 32u + 8 * 32 + 1 + 263 + 4 * (1 + 10 + 12 + 8 + 6 + 8 + 4 + 6 + 1) + 1);
}

TEST_F(OperationsTest, MemoValuesAreRewrittenInPlaceWhenTheyFit)
{
    const auto size = fs::file_size(memo);
    table.goToRecno(3); // 300 bytes in 5 blocks (8 + 300 <= 320)
    // 8 + 312 = 320 bytes fill the five blocks exactly, so the file must not grow. One byte more
    // needs a sixth block: the value then goes to new blocks at the end and the file grows by 6 *
    // 64 = 384 bytes.
    table.setText(5, std::string(312, 'x'));
    table.post();
    EXPECT_EQ(fs::file_size(memo), size);
    table.setText(5, std::string(313, 'y'));
    table.post();
    EXPECT_EQ(fs::file_size(memo), size + 6 * 64);
    EXPECT_EQ(table.getText(5), std::string(313, 'y'));
}

TEST_F(OperationsTest, AddedFieldsAreNullOrEmptyInExistingRecords)
{
    // The three arguments are the fields to add, to remove and to change. Seven fields and four
    // new ones make 11; the stored NULL flags are not counted as a field.
    table.restructure("X,DOUBLE,10,2,NULL;Y,INTEGER,4,NULL;Z,C,3;P,BINARY,4", "", "");
    ASSERT_EQ(table.fieldCount(), 11);
    table.first();
    EXPECT_TRUE(table.isNull(table.fieldIndex("X")));
    EXPECT_TRUE(table.isNull(table.fieldIndex("Y")));
    // Z was added without NULL, so existing records get a blank text in it instead of NULL.
    EXPECT_FALSE(table.isNull(table.fieldIndex("Z")));
    EXPECT_EQ(table.getText(table.fieldIndex("Z")), "");
    EXPECT_EQ(table.getBytes(table.fieldIndex("P")), "");
    EXPECT_EQ(column(5)[1], std::string(200, 'c')); // memos came along
    EXPECT_TRUE(fs::exists(path + ".bak"));
    EXPECT_TRUE(fs::exists(memo + ".bak"));
    EXPECT_EQ(table.version(), 0x32);
}

// An entry is the old name, the new name and a type part. A type part of the same kind does not
// redefine the field: N is asked for as DOUBLE,10,0 and stays N,6,3, and SCORE keeps its 2
// decimals. WHEN shows that the type part may be empty.
TEST_F(OperationsTest, RenameKeepsTypeLengthDecimalsAndNull)
{
    // What the program passes: the type part rebuilt from the field's kind.
    table.restructure("", "", "NAME,LABEL,CHAR,12;SCORE,POINTS,DOUBLE,10,0,NULL;N,NUM,DOUBLE,10,0,NULL;"
                              "WHEN,AT,");
    const Field label = table.field(table.fieldIndex("LABEL"));
    EXPECT_EQ(label.type, 'V'); // still VARCHAR
    EXPECT_TRUE(label.nullable);
    const Field points = table.field(table.fieldIndex("POINTS"));
    EXPECT_EQ(points.type, 'B');
    EXPECT_EQ(points.decimals, 2);
    const Field num = table.field(table.fieldIndex("NUM"));
    EXPECT_EQ(num.type, 'N');
    EXPECT_EQ(num.length, 6);
    EXPECT_EQ(num.decimals, 3);
    EXPECT_EQ(table.field(table.fieldIndex("AT")).type, 'T');
    EXPECT_EQ(column(table.fieldIndex("NUM"))[2], "0.375");
    EXPECT_EQ(column(table.fieldIndex("AT"))[0], "07/07/2009 12:00:00"); // day 40001.5; day 40000 is 2009-07-06
}

// The positions count from 1 after the key field, which stays first: SCORE (1), N (2), NAME (3),
// TXT (4), NOTE (5), WHEN (6).
TEST_F(OperationsTest, PositionsFillTheSlotsOfTheMovedFields)
{
    // The order dialog numbers every field but the key field.
    table.restructure("", "", "NAME,NAME,CHAR,12,(3);SCORE,SCORE,DOUBLE,10,0,NULL,(1);N,N,DOUBLE,10,0,NULL,(2);"
                              "WHEN,WHEN,,(6);NOTE,NOTE,MEMO,10,(5);TXT,TXT,CHAR,6,(4)");
    std::vector<std::string> names;
    for (const Field &f : table.fields())
        names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"R3C_N0", "SCORE", "N", "NAME", "TXT", "NOTE", "WHEN"}));
    table.first();
    EXPECT_EQ(table.getText(0), "K1");
    EXPECT_EQ(table.getText(3), "name 1");
    // A partial list moves only the fields it names.
    table.restructure("", "", "TXT,TXT,CHAR,6,(2);SCORE,SCORE,DOUBLE,10,0,NULL,(1)");
    names.clear();
    for (const Field &f : table.fields())
        names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"R3C_N0", "SCORE", "N", "NAME", "TXT", "NOTE", "WHEN"}));
}

TEST_F(OperationsTest, CharAndNvarcharConvertBothWays)
{
    table.restructure("", "", "TXT,TXT,NVARCHAR,6");
    EXPECT_EQ(table.field(table.fieldIndex("TXT")).kind, FieldKind::WideText);
    table.goToRecno(1);
    table.setText(table.fieldIndex("TXT"), "Łódź");
    table.post();
    table.goToRecno(2);
    table.setText(table.fieldIndex("TXT"), "Zoë");
    table.post();

    // To CHAR: "Ł" has no place in Windows-1252, so nothing changes.
    const std::string dbf = xbase_test::readFile(path), fpt = xbase_test::readFile(memo);
    // The refusal has to name both the character and the record, so that a user can find the value
    // to correct.
    const std::string what = xbase_test::errorText<Error>([&] { table.restructure("", "", "TXT,TXT,CHAR,6"); });
    EXPECT_NE(what.find("\"Ł\""), std::string::npos) << what;
    EXPECT_NE(what.find("record 1"), std::string::npos) << what;
    EXPECT_EQ(xbase_test::readFile(path), dbf);
    EXPECT_EQ(xbase_test::readFile(memo), fpt);
    // The table, its memo and the backups of the first restructure; no temporary files.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4);
    EXPECT_EQ(table.field(table.fieldIndex("TXT")).kind, FieldKind::WideText); // still open and usable

    // Once the one letter without a place is gone, the same change goes through. The "ë" of record
    // 2 does exist in Windows-1252 and must survive the way back.
    table.goToRecno(1);
    table.setText(table.fieldIndex("TXT"), "Lodz");
    table.post();
    table.restructure("", "", "TXT,TXT,CHAR,6");
    EXPECT_EQ(table.field(table.fieldIndex("TXT")).type, 'C');
    EXPECT_EQ(column(table.fieldIndex("TXT"))[1], "Zoë");
}

// Each bad definition must be refused with its own message and without a trace on disk. All cases
// run on the same open table, so a failed restructure must also leave it usable for the next one.
TEST_F(OperationsTest, RestructureErrorsLeaveTheFilesAsTheyWere)
{
    const std::string dbf = xbase_test::readFile(path), fpt = xbase_test::readFile(memo);
    // The change "NAME,TXT,CHAR,12" collides with a field that stays, and the added "name,C,3"
    // collides although its case differs: field names are compared without regard to case.
    const struct
    {
        const char *add, *remove, *change, *message;
    } cases[] = {
        {"", "NOPE", "", "Cannot delete field NOPE"},
        {"", "", "NOPE,X,CHAR,3", "Cannot change field NOPE"},
        {"", "", "NAME,9LIVES,CHAR,12", "Invalid field name \"9LIVES\""},
        {"", "", "SCORE,SCORE,CHAR,10", "Field SCORE cannot change its type to CHAR"},
        {"", "", "NAME,TXT,CHAR,12", "The field name TXT occurs twice"},
        {"name,C,3", "", "", "The field name NAME occurs twice"},
        {"A,WHAT,3", "", "", "Unknown field type \"WHAT\" for field A"},
        {"", "", "NAME,NAME,CHAR,12,(x)", "Invalid position \"(x)\" for field NAME"},
    };
    for (const auto &c : cases) {
        const std::string what = xbase_test::errorText<Error>([&] { table.restructure(c.add, c.remove, c.change); });
        EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
    // A stop from the progress callback.
    int calls = 0;
    // Returning false stops the operation. The counter is not set back, so restructure is stopped
    // at its third call and pack already at its first.
    table.setProgressCallback([&](int) { return ++calls < 3; });
    EXPECT_THROW(table.restructure("X,INTEGER", "", ""), Cancelled);
    EXPECT_THROW(table.pack(), Cancelled);
    table.clearProgressCallback();
    table.close();
    EXPECT_EQ(xbase_test::readFile(path), dbf);
    EXPECT_EQ(xbase_test::readFile(memo), fpt);
    // Just the table and its memo file: a stopped operation leaves neither backups nor temporary
    // files.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST_F(OperationsTest, CopyTakesTheCurrentOrderWithItsCondition)
{
    // The scores are 1.25, 2.5, 3.75, 5, 6.25 and 7.5, so the condition keeps records 3 to 6.
    // Record 6 is then deleted, and the copy gets 5, 4 and 3, physically in that order.
    ASSERT_EQ(table.setOrder("SCORE", "SCORE > 3", true), "");
    table.goToRecno(6);
    table.deleteRecord();
    // Starts below 0 so that a first report of 0 percent passes; after that the percentage may
    // repeat but not fall, and it must end at 100.
    int last = -1;
    table.setProgressCallback([&](int p) {
        EXPECT_GE(p, last);
        last = p;
        return true;
    });
    const std::string copy = dir.file("copy.dbf");
    table.copyTo(copy);
    EXPECT_EQ(last, 100);
    Table c;
    c.open(copy);
    EXPECT_EQ(c.physicalCount(), 3u);
    std::vector<std::string> keys;
    for (c.first(); !c.eof(); c.next())
        keys.push_back(c.getText(0));
    EXPECT_EQ(keys, (std::vector<std::string>{"K5", "K4", "K3"}));
    c.first();
    EXPECT_EQ(c.getText(5), std::string(500, 'f'));
    EXPECT_EQ(c.getText(4), "07/11/2009 12:00:00"); // day 40005.5
    EXPECT_EQ(c.field(1).type, 'V');
    EXPECT_EQ(c.fields().size(), table.fields().size());
    // The target would be the source itself, so the copy is refused.
    EXPECT_THROW(table.copyTo(path), Error);
}

TEST_F(OperationsTest, AppendFromMatchesNamesAndRollsBackOnStop)
{
    const std::string other = dir.file("other.dbf");
    // The names match in any case, the order of the fields differs, and EXTRA has no counterpart
    // in the target. The types differ too: NVARCHAR goes to VARCHAR, INTEGER to DOUBLE, and DATE
    // to TIMESTAMP, where it becomes midnight.
    Table::create(other, "name,NVARCHAR,12;score,INTEGER;EXTRA,C,3;NOTE,MEMO;WHEN,DATE");
    Table src;
    src.open(other);
    for (int i = 1; i <= 3; ++i) {
        src.append();
        src.setText(0, "Ω " + std::to_string(i)); // not in Windows-1252: the VARCHAR refuses it
        src.setNumber(1, i * 10);
        src.setText(2, "x");
        src.setText(3, "memo " + std::to_string(i));
        src.setDate(4, dayNumber(2015, 1, i));
        src.post();
    }
    int keys = 0;
    // The source has no key field, so the key is still NULL when this runs. It numbers the new
    // records N1 to N3, which shows that the event runs once for each appended record before it is
    // written.
    table.beforePost = [&](Table &t) {
        if (t.isNull(0))
            t.setText(0, "N" + std::to_string(++keys));
    };
    ASSERT_EQ(table.setOrder("SCORE", "", true), "");
    EXPECT_EQ(table.appendFrom(src), 3u);
    EXPECT_EQ(table.physicalCount(), 9u);
    EXPECT_EQ(keys, 3);
    table.first(); // the order is current: the new scores are the highest
    EXPECT_EQ(table.getText(0), "N3");
    EXPECT_EQ(*table.getNumber(2), 30);
    EXPECT_TRUE(table.isNull(1)); // the refused text left the field empty
    EXPECT_EQ(table.getText(5), "memo 3");
    EXPECT_EQ(table.getText(4), "01/03/2015 00:00:00");

    const std::string dbf = xbase_test::readFile(path), fpt = xbase_test::readFile(memo);
    int calls = 0;
    // Stops at the third report. The records appended by then must be taken back from both files,
    // so the bytes are compared and not just the counts.
    table.setProgressCallback([&](int) { return ++calls < 3; });
    EXPECT_THROW(table.appendFrom(src), Cancelled);
    EXPECT_EQ(table.physicalCount(), 9u);
    EXPECT_EQ(table.recordCount(), 9u);
    EXPECT_EQ(xbase_test::readFile(path), dbf);
    EXPECT_EQ(xbase_test::readFile(memo), fpt);
    // A table cannot be appended to itself.
    EXPECT_THROW(table.appendFrom(table), Error);
}

TEST(AppendFromInBulk, CopiesTypedValuesAndRunsTheEventsOfEachRecord)
{
    // 50,000 records of about 30 bytes: more than one large write.
    constexpr int n = 50000;
    xbase_test::TempDir dir;
    const std::string from = dir.file("from.dbf"), to = dir.file("to.dbf");
    Table::create(from, "FLAG,LOGICAL,NULL;ID,INTEGER,NULL;X,DOUBLE,8,2,NULL;NAME,C,8,0,NULL;LONGER,C,6");
    {
        Table src;
        src.open(from);
        // The remainders by 3, 7, 5, 11 and 13 give each field a pattern of its own, so that a
        // value moved to another field or record shows up. A field that is not set stays NULL; the
        // check at the end works the same patterns out again from r.
        for (int r = 1; r <= n; ++r) {
            src.append();
            if (r % 3 != 0)
                src.setLogical(0, r % 2 == 0);
            if (r % 7 != 0)
                src.setNumber(1, r);
            if (r % 5 != 0)
                src.setNumber(2, r * 0.5);
            src.setText(3, r % 11 == 0 ? "café" : "n" + std::to_string(r));
            src.setText(4, r % 13 == 0 ? "abcdef" : "ab");
            src.post();
        }
    }
    // The first record's flag as another writer stores true: "y".
    std::string bytes = xbase_test::readFile(from);
    // Bytes 8 and 9 hold the header length, low byte first. The first record starts there with its
    // deletion mark, so FLAG, its first field, is one byte further on. Record 1 is odd and was
    // stored as 'F'; after the patch it must read as true.
    const std::size_t header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
    ASSERT_EQ(bytes[header + 1], 'F');
    bytes[header + 1] = 'y';
    xbase_test::writeFile(from, bytes);

    // The same names in another order, with LONGER cut from 6 characters to 4, so "ab" fits and
    // "abcdef" does not.
    Table::create(to, "ID,INTEGER,NULL;X,DOUBLE,8,2,NULL;NAME,C,8,0,NULL;LONGER,C,4;FLAG,LOGICAL,NULL");
    Table src, dst;
    src.open(from, true);
    dst.open(to);
    int created = 0, before = 0, after = 0, progressCalls = 0, copied = 0;
    dst.onNewRecord = [&](Table &) { ++created; };
    dst.beforePost = [&](Table &) { ++before; };
    dst.afterPost = [&](Table &) { ++after; };
    const std::string empty = xbase_test::readFile(to);
    // Reads a two-byte number, low byte first, from the target's header as it was before the
    // append. The casts to unsigned char keep bytes above 127 from turning negative.
    const auto le16 = [&empty](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(empty[at]) | static_cast<unsigned char>(empty[at + 1]) << 8);
    };
    const std::size_t headerLength = le16(8), recordLength = le16(10);
    EXPECT_EQ(recordLength, 1u + 4 + 8 + 8 + 4 + 1 + 1); // the fields and the NULL flags
    // At each report the file must be as long as the counted records demand, with one byte after
    // them. Records held back for a large write therefore have to be written before the callback
    // runs.
    dst.setProgressCallback([&](int) {
        // What a window could show meanwhile is in the file, counted.
        ++progressCalls;
        EXPECT_EQ(fs::file_size(to), headerLength + dst.physicalCount() * recordLength + 1);
        return true;
    });
    // Gets one count for each target field, in the target's order. LONGER is the fourth, so its
    // refusals stand at index 3.
    std::vector<uint64_t> refused;
    Table::AppendOptions options;
    options.refused = &refused;
    // Runs in place of the built-in copying, but just for the fields that copyWanted picks. With
    // NAME alone wanted, it is called once per record and copied ends at n.
    options.copy = [&](const Table &s, int sf, Table &d, int df) {
        ++copied;
        return Table::copyField(s, sf, d, df);
    };
    options.copyWanted = [](const Field &, const Field &target) { return target.name == "NAME"; };
    EXPECT_EQ(dst.appendFrom(src, options), static_cast<uint32_t>(n));
    EXPECT_EQ(created, n);
    EXPECT_EQ(before, n);
    EXPECT_EQ(after, n);
    EXPECT_EQ(copied, n);
    EXPECT_GT(progressCalls, 50);
    // Every 13th text is too long for LONGER: 50,000 / 13 = 3846.
    EXPECT_EQ(refused, (std::vector<uint64_t>{0, 0, 0, 3846, 0}));
    dst.close();

    dst.open(to, true);
    ASSERT_EQ(dst.physicalCount(), static_cast<uint32_t>(n));
    int r = 0;
    for (dst.first(); !dst.eof(); dst.next()) {
        ++r;
        SCOPED_TRACE("record " + std::to_string(r));
        ASSERT_EQ(dst.recno(), static_cast<uint32_t>(r));
        EXPECT_EQ(dst.isNull(0), r % 7 == 0);
        if (r % 7 != 0)
            EXPECT_EQ(*dst.getNumber(0), r);
        EXPECT_EQ(dst.isNull(1), r % 5 == 0);
        if (r % 5 != 0)
            EXPECT_EQ(*dst.getNumber(1), r * 0.5);
        EXPECT_EQ(dst.getText(2), r % 11 == 0 ? "café" : "n" + std::to_string(r));
        // A refused text is not cut to fit: the field stays blank, and since LONGER allows no NULL
        // it reads as "".
        EXPECT_EQ(dst.getText(3), r % 13 == 0 ? "" : "ab");
        EXPECT_EQ(dst.isNull(4), r % 3 == 0);
        // Record 1 reads as true although it is odd, because its stored flag was patched to 'y'.
        if (r % 3 != 0)
            EXPECT_EQ(dst.getText(4), r == 1 || r % 2 == 0 ? "T" : "F");
        // Stops at the first bad record, as one fault could otherwise print thousands of failures.
        // The count after the loop still fails if the walk ended early.
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_EQ(r, n);
}

namespace {

// A loose table of every kind the conversion pairs, with the old missing
// codes in it; the last record is deleted.
class ConvertIntoTest : public ::testing::Test
{
protected:
    // These stand for "no value" in the old table. They are passed in through the rules, so the
    // conversion does not have to know them.
    static constexpr double kFloatMissing = -1.66e308;
    static constexpr double kIntegerMissing = -214748364;

    void SetUp() override
    {
        source = dir.file("old.dbf");
        target = dir.file("new.dbf");
        Table::create(source, "ID,C,6;D,DOUBLE,8,2,NULL;N,N,10,2;I,INTEGER,4,NULL;P,BINARY,10;NOTE,MEMO;GONE,C,3");
        Table t;
        t.open(source);
        // An empty optional leaves its field unset and so NULL. N is given as text, because a
        // blank N field is one of the cases and cannot be written as a number.
        auto add = [&](const char *id, std::optional<double> d, const char *n, std::optional<double> i,
                       const char *picture, const char *note) {
            t.append();
            t.setText(0, id);
            if (d)
                t.setNumber(1, *d);
            t.setText(2, n);
            if (i)
                t.setNumber(3, *i);
            t.setBytes(4, picture);
            t.setText(5, note);
            t.setText(6, "x");
            t.post();
        };
        add("a", 1.5, "12.25", 7, "k1", "first");
        // Record b joins the special cases: both missing codes, a blank N and a picture that
        // already has the prefix.
        add("b", kFloatMissing, "", kIntegerMissing, "IMG=k2", "");
        add("c", std::nullopt, "-3.5", std::nullopt, "", "third");
        add("gone", 9, "9", 9, "k9", "deleted");
        t.goToRecno(4);
        t.deleteRecord();
        t.close();
    }

    Table::ConversionRules rules() const
    {
        Table::ConversionRules r;
        r.floatMissing = kFloatMissing;
        r.integerMissing = kIntegerMissing;
        r.blobPrefix = "IMG=";
        return r;
    }

    // GONE is left out and NEW is added, ID widens to UTF-16 and N changes from text digits to a
    // binary double, so one conversion covers dropped, added, retyped and plainly copied fields.
    static constexpr const char *kDefinitions =
        "ID,NVARCHAR,6;D,DOUBLE,8,2,NULL;N,DOUBLE,8,2,NULL;I,INTEGER,4,NULL;P,BINARY,10;NOTE,MEMO;NEW,LOGICAL,1,NULL";

    xbase_test::TempDir dir;
    std::string source, target;
};

} // namespace

TEST_F(ConvertIntoTest, CopiesTypedValuesAndTurnsTheOldMissingCodesIntoNull)
{
    Table old;
    old.open(source, true);
    const Table::ConversionResult result = Table::convertInto(old, target, kDefinitions, rules());
    // Four records were stored, but the deleted one is neither copied nor counted as a failure.
    EXPECT_EQ(result.records, 3u);
    EXPECT_EQ(result.failures, 0u);

    Table t;
    t.open(target);
    ASSERT_EQ(t.physicalCount(), 3u);
    EXPECT_TRUE(t.field(0).unicode);
    struct Row
    {
        std::string id;
        std::optional<double> d, n, i;
        std::string picture, note;
    };
    // The prefix is added where it lacks, so k1 becomes IMG=k1; IMG=k2 does not get it twice.
    const Row expected[] = {
        {"a", 1.5, 12.25, 7.0, "IMG=k1", "first"},
        {"b", std::nullopt, std::nullopt, std::nullopt, "IMG=k2", ""},  // both missing codes and a blank N
        {"c", std::nullopt, -3.5, std::nullopt, "", "third"},           // an empty picture stays empty
    };
    t.first();
    for (const Row &row : expected) {
        ASSERT_FALSE(t.eof());
        SCOPED_TRACE(row.id);
        EXPECT_EQ(t.getText(0), row.id);
        EXPECT_EQ(t.getNumber(1), row.d);
        EXPECT_EQ(t.getNumber(2), row.n);
        EXPECT_EQ(t.getNumber(3), row.i);
        EXPECT_EQ(t.getBytes(4), row.picture);
        EXPECT_EQ(t.getText(5), row.note);
        EXPECT_TRUE(t.isNull(6));  // a field the old table lacks
        t.next();
    }
    EXPECT_TRUE(t.eof());
}

TEST_F(ConvertIntoTest, AStopAtAnyPointLeavesNothingWrittenAndTheOldFilesAsTheyWere)
{
    {
        Table t;
        t.open(source);
        // With some 300 records the progress passes through many percentages, so the stops fall at
        // different points of the work.
        for (int r = 0; r < 300; ++r) {
            t.append();
            t.setNumber(1, r);
            t.setText(5, "memo " + std::to_string(r));
            t.post();
        }
    }
    // A file already stands at the target. It may be replaced only when the conversion has
    // succeeded, so its text must survive each stop.
    xbase_test::writeFile(target, "an older table");
    const std::string oldBytes = xbase_test::readFile(source);
    for (int stopAt : {0, 1, 50, 99}) {
        SCOPED_TRACE(stopAt);
        Table old;
        old.open(source, true);
        // 0 stops at the first report. 99 stops near the end, which also requires such a late
        // report to come before the target is replaced.
        old.setProgressCallback([stopAt](int percent) { return percent < stopAt; });
        EXPECT_THROW(Table::convertInto(old, target, kDefinitions, rules()), Cancelled);
        old.close();
        EXPECT_EQ(xbase_test::readFile(target), "an older table");
        EXPECT_EQ(xbase_test::readFile(source), oldBytes);
        std::vector<std::string> files;
        for (const auto &e : fs::directory_iterator(dir.path()))
            files.push_back(e.path().filename().string());
        // A directory is listed in no fixed order. The three names also rule out a new.fpt and
        // leftover temporary files.
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"new.dbf", "old.dbf", "old.fpt"}));
    }
}

// Past a million records the copy goes out in many large writes: every
// value must come back, the last ones too.
TEST(ConvertIntoLarge, AMillionAndOneRecordsReadBackEqual)
{
    xbase_test::TempDir dir;
    const std::string source = dir.file("big.dbf"), target = dir.file("new.dbf");
    constexpr std::uint32_t n = 1000001;
    Table::create(source, "V,DOUBLE,8,2,NULL;N,N,10,2;I,INTEGER,4,NULL");
    {
        Table t;
        t.open(source);
        for (std::uint32_t r = 1; r <= n; ++r) {
            t.append();
            t.setNumber(0, r * 0.25);
            // The remainder keeps the value at 9999.99 or less, which fits N,10,2. Record
            // 1,000,000 stores 0 and the last one 0.01.
            t.setNumber(1, (r % 1000000) / 100.0);
            // The cast comes first because r is unsigned: r - 500000 would wrap around for the
            // first half of the records.
            t.setNumber(2, double(r) - 500000);
            t.post();
        }
    }
    Table old;
    old.open(source, true);
    const auto result =
        Table::convertInto(old, target, "V,DOUBLE,8,2,NULL;N,DOUBLE,8,2,NULL;I,INTEGER,4,NULL", Table::ConversionRules{});
    EXPECT_EQ(result.records, n);
    Table t;
    t.open(target);
    ASSERT_EQ(t.physicalCount(), n);
    // Mismatches are counted and checked once, which avoids a million separate expectations.
    std::uint32_t wrong = 0, r = 0;
    for (t.first(); !t.eof(); t.next()) {
        ++r;
        double v = 0, m = 0, i = 0;
        // getNumber returns false for NULL, so a lost value counts as wrong. Exact comparison
        // works for the N field too: the quotient and the parsed decimal text both round to the
        // nearest double.
        if (!t.getNumber(0, v) || !t.getNumber(1, m) || !t.getNumber(2, i) || v != r * 0.25
            || m != (r % 1000000) / 100.0 || i != double(r) - 500000)
            ++wrong;
    }
    EXPECT_EQ(r, n);
    EXPECT_EQ(wrong, 0u);
}

// The old records are read in large pieces: text copied field by field,
// numbers parsed, and deleted records skipped must agree on either side of
// each piece's end, and the old missing code still becomes NULL there.
TEST(ConvertIntoLarge, DeletedRecordsAndTextAcrossReadPieces)
{
    xbase_test::TempDir dir;
    const std::string source = dir.file("big.dbf"), target = dir.file("new.dbf");
    constexpr std::uint32_t n = 150001; // about 4.5 MiB of 31-byte records
    constexpr double missing = -99;
    Table::create(source, "ID,C,10;N,N,10,2;D,DOUBLE,8,2,NULL");
    {
        Table t;
        t.open(source);
        for (std::uint32_t r = 1; r <= n; ++r) {
            t.append();
            t.setText(0, "R" + std::to_string(r));
            t.setNumber(1, (r % 100000) / 100.0);
            // The code is negative and r * 0.5 is not, so no real value can be taken for a missing
            // one.
            t.setNumber(2, r % 11 == 0 ? missing : r * 0.5);
            t.post();
            if (r % 7 == 0)
                t.deleteRecord();
        }
    }
    Table old;
    old.open(source, true);
    Table::ConversionRules rules;
    rules.floatMissing = missing;
    const auto result = Table::convertInto(old, target, "ID,NVARCHAR,10;N,DOUBLE,8,2,NULL;D,DOUBLE,8,2,NULL", rules);
    // n / 7 rounds down to 21,428 deleted records, which leaves 128,573.
    EXPECT_EQ(result.records, n - n / 7);
    EXPECT_EQ(result.failures, 0u);
    Table t;
    t.open(target);
    ASSERT_EQ(t.physicalCount(), n - n / 7);
    std::uint32_t wrong = 0, r = 0, seen = 0;
    for (t.first(); !t.eof(); t.next()) {
        ++seen;
        ++r;
        // r follows the old record number while seen counts the new ones. After record 6, r
        // becomes 7, which was deleted, and moves on to 8. One step is enough, as two multiples of
        // 7 are never neighbours.
        if (r % 7 == 0)
            ++r; // the deleted ones are not copied
        double v = 0;
        const bool isMissing = r % 11 == 0;
        if (t.getText(0) != "R" + std::to_string(r) || !t.getNumber(1, v) || v != (r % 100000) / 100.0
            || t.isNull(2) != isMissing || (!isMissing && *t.getNumber(2) != r * 0.5))
            ++wrong;
    }
    EXPECT_EQ(seen, n - n / 7);
    EXPECT_EQ(wrong, 0u);
}

// Text into a UTF-16 field: plain ASCII, letters beyond it in the old code
// page, trailing blanks, a blank value, a field filled to its end and NULL
// all read back as the old table shows them.
TEST(ConvertIntoText, TextWidensToUtf16AsTheOldTableReadsIt)
{
    xbase_test::TempDir dir;
    const std::string source = dir.file("old.dbf"), target = dir.file("new.dbf");
    Table::create(source, "T,C,6,NULL");
    // "éé" takes four bytes in UTF-8 but two characters in either table, so a length counted in
    // the wrong unit would show here. "ABCDEF" fills all six places and leaves no blank to end at.
    const std::optional<std::string> values[] = {"abc", "Zoë", "a b  ", "", "ABCDEF", std::nullopt, "éé"};
    {
        Table t;
        t.open(source);
        for (const auto &v : values) {
            t.append();
            if (v)
                t.setText(0, *v);
            t.post();
        }
    }
    Table old;
    old.open(source, true);
    const auto result = Table::convertInto(old, target, "T,NVARCHAR,6,NULL", Table::ConversionRules{});
    EXPECT_EQ(result.failures, 0u);
    Table t;
    t.open(target);
    ASSERT_TRUE(t.field(0).unicode);
    // What each old value reads as: its text without trailing blanks.
    const std::optional<std::string> expected[] = {"abc", "Zoë", "a b", "", "ABCDEF", std::nullopt, "éé"};
    t.first();
    for (const auto &e : expected) {
        ASSERT_FALSE(t.eof());
        SCOPED_TRACE(e.value_or("NULL"));
        // The blank value and the NULL both lack text, so the NULL state is checked by itself: ""
        // must not turn into NULL, nor NULL into "".
        EXPECT_EQ(t.isNull(0), !e.has_value());
        if (e) {
            EXPECT_EQ(t.getText(0), *e);
        }
        t.next();
    }
    EXPECT_TRUE(t.eof());
}
