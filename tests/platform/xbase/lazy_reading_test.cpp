// Deleted records learned on demand, positions in the natural order, and
// reading records without moving to them.
#include "platform/xbase/table.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <vector>

using namespace xbase;

namespace {

// Ten records N = 1..10; the records in `deleted` are marked deleted and the
// table reopened, so nothing about them is known yet.
void makeTen(Table &t, const std::string &path, const std::vector<uint32_t> &deleted)
{
    Table::create(path, "N,INTEGER,4,NULL;MEMO,MEMO,10");
    t.open(path);
    for (int i = 1; i <= 10; ++i) {
        t.append();
        t.setNumber(0, i);
        if (i == 3)
            t.setText(1, "three");
        t.post();
    }
    for (uint32_t r : deleted) {
        t.goToRecno(r);
        t.deleteRecord();
    }
    t.close();
    t.open(path);
}

} // namespace

TEST(LazyDeleted, OpeningLearnsNothingAndCountsLearnEverything)
{
    xbase_test::TempDir dir;
    Table t;
    makeTen(t, dir.file("t.dbf"), {1, 2, 10});
    EXPECT_EQ(t.deletedRecordsKnownUpTo(), 0u);
    EXPECT_FALSE(t.deletedRecordsKnown());
    // The first visible record is found without learning the whole table.
    EXPECT_EQ(t.recno(), 3u);
    EXPECT_EQ(t.keyPosition(), 1u);
    EXPECT_EQ(t.deletedRecordsKnownUpTo(), 3u);
    EXPECT_EQ(t.knownDeletedCount(), 2u);
    EXPECT_EQ(t.recordCount(), 7u);
    EXPECT_TRUE(t.deletedRecordsKnown());
}

TEST(LazyDeleted, PositionsMapToRecordsWhateverWasLearned)
{
    xbase_test::TempDir dir;
    // Deleted at both ends and in the middle, like a file edited for years.
    const std::vector<uint32_t> deleted = {1, 2, 5, 9, 10};
    // Visible records by hand: 3 4 6 7 8, then none.
    for (int order = 0; order < 2; ++order) {
        Table t;
        makeTen(t, dir.file("p" + std::to_string(order) + ".dbf"), deleted);
        std::vector<uint32_t> got;
        if (order == 0) {
            for (uint32_t p = 1; p <= 5; ++p)
                got.push_back(t.recnoAtPosition(p));
            // The last visible record needed the flags up to 8 only.
            EXPECT_EQ(t.deletedRecordsKnownUpTo(), 8u);
            got.push_back(t.recnoAtPosition(6));
        } else {
            for (uint32_t p = 6; p >= 1; --p)
                got.insert(got.begin(), t.recnoAtPosition(p));
        }
        EXPECT_EQ(got, (std::vector<uint32_t>{3, 4, 6, 7, 8, 0})) << "order " << order;
    }
}

TEST(LazyDeleted, SlicesReportWhatTheyFind)
{
    xbase_test::TempDir dir;
    Table t;
    makeTen(t, dir.file("s.dbf"), {2, 7});
    std::vector<uint32_t> found;
    EXPECT_FALSE(t.learnDeletedRecords(4, &found));
    EXPECT_EQ(found, (std::vector<uint32_t>{2}));
    EXPECT_TRUE(t.learnDeletedRecords(100, &found));
    EXPECT_EQ(found, (std::vector<uint32_t>{2, 7}));
    EXPECT_EQ(t.recordCount(), 8u);
}

TEST(LazyDeleted, DeletingBeyondWhatIsKnownCountsOnce)
{
    xbase_test::TempDir dir;
    Table t;
    makeTen(t, dir.file("d.dbf"), {});
    t.goToRecno(9);
    t.deleteRecord();
    t.goToRecno(2);
    EXPECT_EQ(t.keyPosition(), 2u);
    t.deleteRecord();
    EXPECT_EQ(t.recordCount(), 8u);
    EXPECT_EQ(t.knownDeletedCount(), 2u);
    EXPECT_TRUE(t.isDeleted(9));
    EXPECT_FALSE(t.isDeleted(3));
    EXPECT_THROW((void)t.isDeleted(11), Error);
}

TEST(ReadingAt, RecordsReadWithoutMovingAndEditsShowInTheirRecord)
{
    xbase_test::TempDir dir;
    Table t;
    makeTen(t, dir.file("r.dbf"), {});
    t.goToRecno(5);
    EXPECT_EQ(t.getTextAt(3, 0), "3");
    EXPECT_EQ(*t.getNumberAt(10, 0), 10.0);
    EXPECT_EQ(t.getBytesAt(3, 1), "three");
    EXPECT_FALSE(t.isMemoEmptyAt(3, 1));
    EXPECT_TRUE(t.isMemoEmptyAt(4, 1));
    EXPECT_EQ(t.recno(), 5u);

    // A pending edit of the current record shows at its number only.
    t.setNumber(0, 50);
    t.setText(1, "fifty");
    EXPECT_EQ(t.getTextAt(5, 0), "50");
    EXPECT_EQ(t.getBytesAt(5, 1), "fifty");
    EXPECT_FALSE(t.isMemoEmptyAt(5, 1));
    EXPECT_EQ(t.getTextAt(6, 0), "6");
    EXPECT_EQ(t.state(), Table::State::Edit);
    t.setNull(0);
    EXPECT_TRUE(t.isNullAt(5, 0));
    t.cancel();
    EXPECT_EQ(t.getTextAt(5, 0), "5");
    EXPECT_THROW((void)t.getTextAt(11, 0), Error);
    EXPECT_THROW((void)t.getTextAt(0, 0), Error);
}
