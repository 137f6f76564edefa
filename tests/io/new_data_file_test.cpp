// The shared writer of new data files: large imports read back whole, and a
// writer given up half-way leaves nothing, also after its first large write.
#include "io/new_data_file.h"
#include "io_test_support.h"

#include <QFile>

#include <set>

namespace {

class NewDataFileTest : public IoTest
{
protected:
    static std::vector<NewVariable> variables()
    {
        std::vector<NewVariable> v(4);
        v[0].name = "X";
        v[0].kind = NewFieldKind::Double;
        v[0].decimals = 2;
        v[1].name = "NAME";
        v[1].kind = NewFieldKind::Text;
        v[1].width = 10;
        v[2].name = "NOTE";
        v[2].kind = NewFieldKind::Memo;
        v[3].name = "OK";
        v[3].kind = NewFieldKind::Logical;
        return v;
    }

    // Record i: X = i / 4 (NULL every 9th), NAME "n<i>" (Unicode text
    // every 5th), NOTE only every 100th, OK NULL every 3rd.
    static void writeRecord(NewDataFileWriter &w, int i)
    {
        w.beginRecord();
        if (i % 9 == 0)
            w.setNull(0);
        else
            w.setNumber(0, i / 4.0);
        w.setText(1, (i % 5 == 0 ? "ä中" : "n") + std::to_string(i));
        if (i % 100 == 0)
            w.setText(2, "line 1\r\nline " + std::to_string(i));
        if (i % 3 != 0)
            w.setLogical(3, i % 2 == 0);
        w.postRecord();
    }
};

} // namespace

TEST_F(NewDataFileTest, LargeImportReadsBackRecordByRecord)
{
    // About 70 bytes a record: 30,000 of them pass the 1 MiB write size.
    const int records = 30000;
    ASSERT_EQ(TextFieldType, "NVARCHAR");
    {
        NewDataFileWriter w(target());
        w.create(variables());
        for (int i = 1; i <= records; ++i)
            writeRecord(w, i);
        w.finish();
        EXPECT_EQ(w.recordCount(), static_cast<std::uint32_t>(records));
    }
    xbase::Table t;
    t.open((target() + ".dbf").toStdString(), true);
    ASSERT_EQ(t.physicalCount(), static_cast<std::uint32_t>(records));
    std::set<std::string> keys;
    for (const int i : {1, 9, 100, 2500, 15000, 29999, 30000}) {
        SCOPED_TRACE(i);
        t.goToRecno(static_cast<std::uint32_t>(i));
        keys.insert(t.getText(0));
        EXPECT_FALSE(t.getText(0).empty());
        if (i % 9 == 0)
            EXPECT_TRUE(t.isNull(1));
        else
            EXPECT_EQ(t.getNumber(1), i / 4.0);
        const std::string name = (i % 5 == 0 ? "ä中" : "n") + std::to_string(i);
        EXPECT_EQ(t.getText(2), name);
        EXPECT_EQ(t.getText(3), i % 100 == 0 ? "line 1\r\nline " + std::to_string(i) : std::string());
        if (i % 3 == 0)
            EXPECT_TRUE(t.isNull(4));
        else
            EXPECT_EQ(t.getLogical(4), i % 2 == 0);
    }
    EXPECT_EQ(keys.size(), 7u);
}

TEST_F(NewDataFileTest, WriterGivenUpLeavesNothing)
{
    // Before anything was written, and after several large writes.
    for (const int records : {10, 40000}) {
        SCOPED_TRACE(records);
        {
            NewDataFileWriter w(target());
            w.create(variables());
            for (int i = 1; i <= records; ++i)
                writeRecord(w, i);
            EXPECT_TRUE(QFile::exists(target() + ".dbf"));
        }
        EXPECT_EQ(workFiles(), QStringList());
    }
}
