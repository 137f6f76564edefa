// Appending through the memory buffer: the same files as record-by-record
// appending, and nothing visible before it is written.
#include "platform/xbase/table.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace xbase;

namespace {

const char *const kDefinitions = "K,C,12;N,N,9,2,NULL;B,DOUBLE,8,3,NULL;I,INTEGER,4,0,NULL;D,DATE,8,0,NULL;"
                                 "T,TIMESTAMP,8,0,NULL;L,LOGICAL,1,0,NULL;V,VARCHAR,20,0,NULL;"
                                 "W,NVARCHAR,6,0,NULL;M,MEMO,4,0,NULL;P,BINARY,4,0,NULL";

// Record i of a fixed mix: every kind, NULLs, empty and non-ASCII texts,
// short and long memos, a few binary values.
void fillRecord(Table &t, int i)
{
    t.setText(0, "k" + std::to_string(i));
    if (i % 7 == 0)
        t.setNull(1);
    else
        t.setNumber(1, i * 1.25 - 500);
    if (i % 5 != 0)
        t.setNumber(2, i / 3.0);
    t.setNumber(3, -i);
    if (i % 3 == 0)
        t.setDate(4, 40000 + i);
    t.setDate(5, 45000.5 + i);
    if (i % 4 != 1)
        t.setLogical(6, i % 2 == 0);
    t.setText(7, i % 11 == 0 ? "" : "Größe " + std::to_string(i));
    t.setText(8, i % 2 ? "中文" : "x");
    if (i % 10 == 0)
        t.setText(9, std::string(static_cast<std::size_t>(i % 3000), 'm') + "\r\nend " + std::to_string(i));
    else if (i % 10 == 1)
        t.setText(9, "");
    if (i % 97 == 0)
        t.setBytes(10, std::string("\0\x01\xFF", 3) + std::to_string(i));
}

void writeTable(const std::string &path, int records, bool buffered, const std::function<void(Table &)> &between = {})
{
    Table::create(path, kDefinitions);
    Table t;
    t.setClock([] { return LocalDateTime{2026, 3, 4, 12, 0, 0}; });
    t.open(path);
    if (buffered)
        t.beginBufferedAppends();
    for (int i = 1; i <= records; ++i) {
        t.append();
        fillRecord(t, i);
        t.post();
        if (between)
            between(t);
    }
    t.close();
}

uint32_t le32(const std::string &bytes, std::size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

} // namespace

TEST(BufferedAppend, FilesEqualRecordByRecordAppending)
{
    // 0 records, a handful (one write at close) and enough to pass the
    // 1 MiB write size several times (records of about 140 bytes).
    for (const int records : {0, 3, 20000}) {
        SCOPED_TRACE(records);
        xbase_test::TempDir dir;
        writeTable(dir.file("one.dbf"), records, false);
        writeTable(dir.file("many.dbf"), records, true);
        const std::string one = xbase_test::readFile(dir.file("one.dbf"));
        const std::string many = xbase_test::readFile(dir.file("many.dbf"));
        EXPECT_TRUE(one == many);
        EXPECT_TRUE(xbase_test::readFile(dir.file("one.fpt")) == xbase_test::readFile(dir.file("many.fpt")));
        // The header counts every record and one end mark follows them.
        const std::size_t headerLength = static_cast<unsigned char>(many[8]) | static_cast<unsigned char>(many[9]) << 8;
        const std::size_t recordLength = static_cast<unsigned char>(many[10]) | static_cast<unsigned char>(many[11]) << 8;
        EXPECT_EQ(le32(many, 4), static_cast<uint32_t>(records));
        EXPECT_EQ(many.size(), headerLength + static_cast<std::size_t>(records) * recordLength + 1);
        EXPECT_EQ(many.back(), '\x1A');
    }
}

TEST(BufferedAppend, ExplicitFlushesLeaveTheSameFiles)
{
    xbase_test::TempDir dir;
    writeTable(dir.file("one.dbf"), 50, false);
    int posted = 0;
    writeTable(dir.file("many.dbf"), 50, true, [&](Table &t) {
        if (++posted % 7 == 0)
            t.flushAppends();
    });
    EXPECT_TRUE(xbase_test::readFile(dir.file("one.dbf")) == xbase_test::readFile(dir.file("many.dbf")));
    EXPECT_TRUE(xbase_test::readFile(dir.file("one.fpt")) == xbase_test::readFile(dir.file("many.fpt")));
}

TEST(BufferedAppend, WaitingRecordsAreNotInTheTable)
{
    xbase_test::TempDir dir;
    const std::string path = dir.file("t.dbf");
    Table::create(path, "K,C,4;M,MEMO");
    Table t;
    t.open(path);
    t.beginBufferedAppends();
    for (const char *k : {"a", "b", "c"}) {
        t.append();
        t.setText(0, k);
        t.setText(1, std::string("memo ") + k);
        t.post();
    }
    EXPECT_EQ(t.recno(), 3u);
    EXPECT_EQ(t.physicalCount(), 0u);
    EXPECT_EQ(t.recordCount(), 0u);
    EXPECT_NE(xbase_test::errorText<Error>([&] { (void)t.getTextAt(1, 0); }), "(no error)");
    // The header on disk still says no record.
    EXPECT_EQ(le32(xbase_test::readFile(path), 4), 0u);

    t.flushAppends();
    EXPECT_EQ(t.physicalCount(), 3u);
    EXPECT_EQ(le32(xbase_test::readFile(path), 4), 3u);
    EXPECT_EQ(t.getTextAt(2, 0), "b");
    EXPECT_EQ(t.getTextAt(3, 1), "memo c");

    // Appending goes on after a flush; ending the mode writes the rest.
    t.append();
    t.setText(0, "d");
    t.post();
    EXPECT_EQ(t.physicalCount(), 3u);
    t.endBufferedAppends();
    EXPECT_EQ(t.physicalCount(), 4u);
    EXPECT_EQ(t.getTextAt(4, 0), "d");
}
