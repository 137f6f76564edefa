// Reading blocks of records: the same records, in the same order, with the
// same values as a walk with next() and getNumber().
#include "platform/xbase/table.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace xbase;

namespace {

// Stands for NULL and for values that are not finite; far outside anything fill() writes, so it
// cannot be mistaken for data.
constexpr double kMissing = -1e300;

struct Walk
{
    std::vector<uint32_t> recnos;
    // One list for each entry of kFields, parallel to recnos: columns[k][i] belongs to record
    // recnos[i].
    std::vector<std::vector<double>> columns;
    bool operator==(const Walk &) const = default;
};

const std::vector<int> kFields = {0, 1, 2, 3, 4, 5};

// The records from the current one to EOF, one next() at a time.
Walk walkByRecord(Table &t)
{
    Walk w;
    w.columns.resize(kFields.size());
    for (; !t.eof(); t.next()) {
        w.recnos.push_back(t.recno());
        for (std::size_t k = 0; k < kFields.size(); ++k) {
            double v;
            // A NULL makes getNumber() return false, and v is then not looked at; infinity is
            // mapped to the same marker, as the block reader is expected to do.
            w.columns[k].push_back(t.getNumber(kFields[k], v) && std::isfinite(v) ? v : kMissing);
        }
    }
    return w;
}

// The same in blocks of `block` records.
Walk walkByBlock(Table &t, uint32_t block)
{
    Walk w;
    w.columns.resize(kFields.size());
    // One buffer of a full block for each field. The raw pointers in out stay valid because the
    // buffers are not resized afterwards.
    std::vector<std::vector<double>> buffers(kFields.size(), std::vector<double>(block));
    std::vector<double *> out;
    for (auto &b : buffers)
        out.push_back(b.data());
    std::vector<uint32_t> recnos(block);
    for (;;) {
        // Fills the first n entries of each buffer and moves the table on by as many records.
        // Entries past n may be left from an earlier block, so only n are copied below.
        const uint32_t n = t.readNumbers(kFields.data(), int(kFields.size()), out.data(), block, kMissing,
                                         recnos.data());
        if (n == 0)
            break;
        EXPECT_LE(n, block);
        w.recnos.insert(w.recnos.end(), recnos.begin(), recnos.begin() + n);
        for (std::size_t k = 0; k < kFields.size(); ++k)
            w.columns[k].insert(w.columns[k].end(), buffers[k].begin(), buffers[k].begin() + n);
    }
    // A count of zero must mean the end of the table, not a block that happened to be empty.
    EXPECT_TRUE(t.eof());
    return w;
}

// B, N 8.2, I, N 20.3 (wider than the fast window), F 5.1, D: values,
// NULLs and deleted records.
void fill(Table &t)
{
    for (int r = 1; r <= 700; ++r) {
        t.append();
        // A field that is not set stays NULL. Each nullable field skips a different multiple, so
        // the NULLs fall on varying combinations of fields.
        if (r % 7 != 0)
            t.setNumber(0, r % 5 == 0 ? -0.0 : r * 0.25 - 40);
        // Only 13 different values, so an order on this field has many equal keys and both walks
        // must put them in the same sequence.
        if (r % 11 != 0)
            t.setNumber(1, (r % 13) * 1.5 - 3.25);
        // Turns positive from record 351 on, so the condition I > 0 selects from the second half.
        if (r % 17 != 0)
            t.setNumber(2, r % 19 == 0 ? -214748364 : r * 1000 - 350000);
        if (r % 3 != 0)
            t.setNumber(3, r * 12345.678);
        t.setNumber(4, r % 9 - 4.5);
        if (r % 4 != 0)
            t.setDate(5, 40000 + r);
        t.post();
    }
    // Deleted records lie at both ends and as a run of three in the middle. That leaves 698 as the
    // last live one, and 51 has deleted neighbours on both sides.
    for (uint32_t r : {1u, 2u, 50u, 51u, 52u, 400u, 699u, 700u}) {
        t.goToRecno(r);
        t.deleteRecord();
    }
}

} // namespace

TEST(BlockRead, SameRecordsAndValuesAsAWalk)
{
    xbase_test::TempDir dir;
    const std::string path = dir.file("blocks.dbf");
    Table::create(path, "B,DOUBLE,NULL;N,N,8,2,NULL;I,INTEGER,NULL;W,N,20,3,NULL;F,F,5,1;D,DATE,NULL");
    {
        Table t;
        t.open(path);
        fill(t);
    }
    // The engine writes no infinity; a file from elsewhere may hold one.
    std::string bytes = xbase_test::readFile(path);
    // A DBF header stores its own length in bytes 8 and 9 and the record length in 10 and 11, low
    // byte first. The cast to uint8_t keeps bytes above 127 from becoming negative.
    const std::size_t header = std::size_t(uint8_t(bytes[8])) | std::size_t(uint8_t(bytes[9])) << 8;
    const std::size_t length = std::size_t(uint8_t(bytes[10])) | std::size_t(uint8_t(bytes[11])) << 8;
    const double inf = std::numeric_limits<double>::infinity();
    // Record 350 has index 349; the + 1 steps over the deletion flag that starts each record.
    std::memcpy(bytes.data() + header + 349 * length + 1, &inf, 8); // field B of record 350
    xbase_test::writeFile(path, bytes);
    Table t;
    t.open(path);

    struct Start
    {
        const char *what;
        const char *key, *condition;
        bool descending;
        uint32_t from; // 0: the first record of the order
    };
    const Start starts[] = {
        {"natural order", "", "", false, 0},
        {"natural order from a record in the middle", "", "", false, 333},
        {"from a deleted record", "", "", false, 51},
        {"the last record", "", "", false, 698},
        {"sorted with a condition", "N", "I > 0", false, 0},
        {"sorted descending", "B", "", true, 0},
        {"sorted, from a record in the middle", "W", "", false, 250},
        {"from a record the condition leaves out", "I", "RECNO() > 300", false, 99},
    };
    for (const Start &s : starts) {
        SCOPED_TRACE(s.what);
        // setOrder() returns an error text, empty on success; without a key the table goes back to
        // record order.
        if (*s.key)
            ASSERT_EQ(t.setOrder(s.key, s.condition, s.descending), "");
        else
            t.clearOrder();
        // Needed before each walk, since a walk leaves the table at EOF.
        const auto position = [&] {
            if (s.from)
                t.goToRecno(s.from);
            else
                t.first();
        };
        position();
        const Walk expected = walkByRecord(t);
        // Two empty walks would be equal and prove nothing.
        ASSERT_FALSE(expected.recnos.empty());
        // From one record at a time up to 5000, more than the table's 700 records, so blocks end
        // at different places and the last one is often partly filled.
        for (uint32_t block : {1u, 2u, 7u, 512u, 513u, 5000u}) {
            SCOPED_TRACE(block);
            position();
            EXPECT_EQ(walkByBlock(t, block), expected);
        }
    }
}

TEST(BlockRead, HandsOverToNextAndPostsAPendingEdit)
{
    xbase_test::TempDir dir;
    const std::string path = dir.file("edit.dbf");
    Table::create(path, "X,DOUBLE,NULL");
    Table t;
    t.open(path);
    for (int r = 1; r <= 10; ++r) {
        t.append();
        t.setNumber(0, r);
        t.post();
    }
    t.goToRecno(3);
    t.deleteRecord();

    t.first();
    t.setNumber(0, 100); // not posted yet
    const int field = 0;
    double values[4];
    double *columns[] = {values};
    uint32_t recnos[4];
    // The pending edit has to be posted first, or the first value would still be 1. Record 3 is
    // deleted, so four records reach up to number 5.
    ASSERT_EQ(t.readNumbers(&field, 1, columns, 4, kMissing, recnos), 4u);
    EXPECT_EQ(std::vector<double>(values, values + 4), std::vector<double>({100, 2, 4, 5}));
    EXPECT_EQ(std::vector<uint32_t>(recnos, recnos + 4), std::vector<uint32_t>({1, 2, 4, 5}));
    EXPECT_EQ(t.state(), Table::State::Browse);
    EXPECT_EQ(t.recno(), 6u); // the record after the block
    double v = 0;
    ASSERT_TRUE(t.getNumber(0, v));
    EXPECT_EQ(v, 6);
    // next() must go on from where the block ended, not from where it began.
    t.next();
    EXPECT_EQ(t.recno(), 7u);

    // the rest, then nothing at EOF
    EXPECT_EQ(t.readNumbers(&field, 1, columns, 4, kMissing), 4u);
    // Record 7 was current, so this block held 7, 8, 9 and 10 and ended exactly at the end of the
    // table.
    EXPECT_EQ(values[3], 10);
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.readNumbers(&field, 1, columns, 4, kMissing), 0u);
    t.first();
    double x = 0;
    ASSERT_TRUE(t.getNumber(0, x));
    EXPECT_EQ(x, 100); // the edit was written
    // The table has a single field, number 0, so 5 is out of range and must throw.
    const int noField = 5;
    EXPECT_THROW(t.readNumbers(&noField, 1, columns, 4, kMissing), Error);
}
