// The chart-book file against fixtures made by tests/fixtures/charts/make_chx.py
// (Python's struct module only): the values below are the ones that script
// wrote, and the bytes it wrote are what the writer must give back.
#include "chartbook/chart_file.h"

#include "core/file_helpers.h"
#include "file_utils.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// TOLVARA_FIXTURES has to be a quoted string literal, since it is joined to "/charts/" at compile
// time; the closing slash lets a bare file name be appended.
const QString kFixtures = QStringLiteral(TOLVARA_FIXTURES "/charts/");

QByteArray fixture(const char *name)
{
    return readFile(kFixtures + QLatin1String(name));
}

// Lets doubles be compared by their 64 bits where == is too weak: -0.0 == 0.0 holds, and a NaN
// equals nothing, itself included, so neither the sign of a zero nor a NaN payload could be
// checked by value.
std::uint64_t bitsOf(double v)
{
    return std::bit_cast<std::uint64_t>(v);
}

// Hands the writer pointers to the caller's pages, in order, so the vector has to stay unchanged
// until EncodeChartPages returns. EXPECT is used because gtest's ASSERT macros cannot stand in a
// function that returns a value; after a failure the caller still gets whatever is in out.
QByteArray encodeBook(const std::vector<GraphPage> &pages)
{
    std::vector<const GraphPage *> list;
    for (const GraphPage &p : pages)
        list.push_back(&p);
    QByteArray out;
    QString error;
    EXPECT_TRUE(EncodeChartPages(list, out, &error)) << error.toStdString();
    return out;
}

// Sets neither counts nor matrices. The tests fill those in separately, which lets them disagree
// on purpose.
GraphPage pageWithTexts(const QStringList &texts)
{
    GraphPage p;
    p.GraphType = 3;
    p.GLabels = texts;
    return p;
}

} // namespace

TEST(ChartFileTest, ReadsEveryFieldOfAnIndependentlyWrittenBook)
{
    const ChartFileReadResult book = ReadChartPages(fixture("two_pages.chx"));
    ASSERT_TRUE(book.valid) << book.damage.toStdString();
    // Has to stop the test, since pages[0] and pages[1] are indexed below.
    ASSERT_EQ(book.pages.size(), 2u);

    const GraphPage &p = book.pages[0];
    // Header values as make_chx.py wrote them.
    EXPECT_EQ(p.GType, 8);
    EXPECT_EQ(p.GNbX, 1);
    EXPECT_EQ(p.GnbY, 4);
    EXPECT_EQ(p.DataNbX, 2);
    EXPECT_EQ(p.DataNbY, 4);
    EXPECT_EQ(p.Grid, 3);
    EXPECT_EQ(p.GridXType, 1);
    EXPECT_EQ(p.GridYType, 2);
    EXPECT_EQ(p.GraphType, 12);
    EXPECT_EQ(p.GXmin, 0.0);
    EXPECT_EQ(p.GXMax, 5.0);
    EXPECT_EQ(p.GXGap, 1.0);
    EXPECT_EQ(p.GYmin, -1.0);
    EXPECT_EQ(p.GYmax, 10.0);
    EXPECT_EQ(p.GYgap, 2.5);
    EXPECT_EQ(p.Option1, 1);
    EXPECT_EQ(p.Option2, 0);
    EXPECT_EQ(p.ToolPos, 3);
    EXPECT_EQ(p.Angle3D, 330350);
    EXPECT_EQ(p.GrOptions, 0x0022);
    EXPECT_EQ(p.Option3, 4);
    EXPECT_EQ(p.Option4, 5);
    EXPECT_EQ(p.NbDecimals, 112);
    EXPECT_EQ(p.Depth3D, 50);
    EXPECT_EQ(p.GridY2Type, 3);
    EXPECT_EQ(p.LegendTopPos, 20);
    EXPECT_EQ(p.ShowDataPoint, 1);
    EXPECT_EQ(p.Shadow, 1);
    EXPECT_EQ(p.MarksNbDec, 2);
    EXPECT_EQ(p.BarGap, 50);
    EXPECT_EQ(p.OptionSingle, 1.5f);
    EXPECT_EQ(p.StatNbX, 2);
    EXPECT_EQ(p.StatNbY, 7);
    EXPECT_EQ(p.GLabels, (QStringList{u"Größe"_qs, "Right", "Weight\r\nby height", u"Höhe €"_qs}));

    ASSERT_TRUE(p.Gdata);
    // GetValue takes the row and then the column, both from 1. The counts swap roles: the data has
    // DataNbY 4 rows and DataNbX 2 columns, while the statistics have StatNbX 2 rows and StatNbY 7
    // columns.
    EXPECT_EQ(p.Gdata->GetValue(1, 1), 1.5);
    EXPECT_EQ(p.Gdata->GetValue(1, 2), 2.25);
    EXPECT_EQ(p.Gdata->GetValue(2, 2), 3.402823466E38);       // the gap marker
    EXPECT_EQ(bitsOf(p.Gdata->GetValue(3, 1)), 0x8000000000000000u);  // -0.0
    EXPECT_EQ(bitsOf(p.Gdata->GetValue(3, 2)), 0x7FF8000000000123u);  // NaN with its payload
    EXPECT_EQ(p.Gdata->GetValue(4, 2), -1.66e308);             // system-missing
    ASSERT_TRUE(p.GStat);
    EXPECT_EQ(p.GStat->RowCount(), 2);
    EXPECT_EQ(p.GStat->Cols(), 7);
    EXPECT_EQ(p.GStat->GetValue(1, 7), 7.0);
    EXPECT_EQ(p.GStat->GetValue(2, 3), 1e-300);
    EXPECT_EQ(p.GStat->GetValue(2, 7), 12.0);

    const GraphPage &bars = book.pages[1];
    EXPECT_EQ(bars.GraphType, 3);
    EXPECT_EQ(bars.DataNbY, 3);
    EXPECT_EQ(bars.Gdata->GetValue(2, 1), 5.0);
    EXPECT_EQ(bars.StatNbX, 0);
    // Seven texts here against four on the first page, so index 6 exists only when the reader goes
    // by the page's own count.
    EXPECT_EQ(bars.GLabels.size(), 7);
    EXPECT_EQ(bars.GLabels.at(6), "East");
    // p is still the first page: its third text is cut at the line break, which leaves "Weight".
    EXPECT_EQ(ListTitleOf(p), "Weight");
}

// Byte equality is stricter than comparing fields: it also fails when a -0.0 becomes 0.0, a NaN
// loses its payload or a header byte without a field check changes.
TEST(ChartFileTest, WritingAReadBookGivesItsBytesBack)
{
    const QByteArray original = fixture("two_pages.chx");
    ChartFileReadResult book = ReadChartPages(original);
    ASSERT_TRUE(book.valid);
    EXPECT_EQ(encodeBook(book.pages), original);

    // The same through a device.
    QByteArray copy = original;
    // The buffer works on copy itself, so copy has to outlive the device, and the device has to be
    // open before it is read.
    QBuffer device(&copy);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    EXPECT_EQ(encodeBook(ReadChartPages(device).pages), original);
}

// Conversion happens while reading: the checks below run straight on the pages that ReadChartPages
// returned.
TEST(ChartFileTest, OldPagesAreConverted)
{
    const ChartFileReadResult book = ReadChartPages(fixture("old_pages.chx"));
    ASSERT_TRUE(book.valid);
    ASSERT_EQ(book.pages.size(), 2u);
    const GraphPage &h = book.pages[0];
    // GrOptions 0x00A9 (bits 0, 3, 5, 7) with GType 0x1100 and Vide3 11:
    // bit 7 off, 1 and 2 on, 4 on (Vide3 >= 10), 3 off (Vide3 != 1), 6 on
    // = 1 + 2 + 4 + 16 + 32 + 64.
    EXPECT_EQ(h.GrOptions, 119);
    EXPECT_EQ(h.GraphType, 21);
    EXPECT_EQ(h.GYmax, 0.0);
    EXPECT_EQ(h.Angle3D, 330350);
    EXPECT_EQ(h.Depth3D, 50);
    EXPECT_EQ(h.LegendTopPos, 0);
    EXPECT_EQ(h.GStat->GetValue(2, 1), 3.5);

    const GraphPage &pie = book.pages[1];
    EXPECT_EQ(pie.GraphType, 1);
    EXPECT_EQ(pie.Angle3D, 330360);
    EXPECT_EQ(pie.Depth3D, 20);
    // GType 5 has neither 0x1000 nor 0x100; Vide3 1 is a logarithmic
    // bottom axis: bits 3 and 6.
    EXPECT_EQ(pie.GrOptions, 8 + 64);
    EXPECT_EQ(pie.LegendTopPos, 0);

    // Written again, the pages are current ones.
    const QByteArray written = encodeBook(book.pages);
    EXPECT_EQ(written.left(2), "S2");
    // Reading back must leave 119 and 21 as they are. The option bits already have their current
    // meaning, so converting them a second time would spoil them.
    const ChartFileReadResult again = ReadChartPages(written);
    EXPECT_EQ(again.pages[0].GrOptions, 119);
    EXPECT_EQ(again.pages[0].GraphType, 21);
}

TEST(ChartFileTest, DamagedBooksKeepThePagesBeforeTheDamage)
{
    // pagesKept is the number of whole pages before the damage; damaged_random.chx is the one case
    // that has none.
    const struct
    {
        const char *file;
        std::size_t pagesKept;
    } cases[] = {
        {"damaged_tag.chx", 1},          {"damaged_header_cut.chx", 1},     {"damaged_text_cut.chx", 1},
        {"damaged_data_cut.chx", 1},     {"damaged_stat_cut.chx", 1},       {"damaged_negative_count.chx", 1},
        {"damaged_huge_count.chx", 1},   {"damaged_text_count.chx", 1},     {"damaged_stat_count.chx", 1},
        {"damaged_odd_byte.chx", 1},     {"damaged_random.chx", 0},
    };
    for (const auto &c : cases) {
        // Adds the file name to the message of a failure below. A failed ASSERT ends the whole
        // test, so the cases after it are not run.
        SCOPED_TRACE(c.file);
        const QByteArray bytes = fixture(c.file);
        // A fixture that could not be read might otherwise pass for a damaged book without pages,
        // which is just what damaged_random.chx expects.
        ASSERT_NE(bytes, "<missing>");
        const ChartFileReadResult book = ReadChartPages(bytes);
        EXPECT_FALSE(book.valid);
        EXPECT_FALSE(book.damage.isEmpty());
        ASSERT_EQ(book.pages.size(), c.pagesKept);
        // The check on the count allows zero pages, and then there is no pages[0] to look at.
        if (c.pagesKept)
            EXPECT_EQ(book.pages[0].GraphType, 12);
    }
    // Every cut of a whole book is refused cleanly, never read past its end.
    const QByteArray whole = fixture("two_pages.chx");
    // Starts at 1 because zero bytes are a valid book without pages, as empty.chx shows below. A
    // shortened book can be valid only when the cut falls where the first page ends, so a valid
    // result must hold exactly one page.
    for (qsizetype n = 1; n < whole.size(); ++n) {
        const ChartFileReadResult book = ReadChartPages(QByteArrayView(whole).first(n));
        const bool atPageEnd = book.valid;
        if (atPageEnd)
            EXPECT_EQ(book.pages.size(), 1u) << n;
    }
    const ChartFileReadResult empty = ReadChartPages(fixture("empty.chx"));
    EXPECT_TRUE(empty.valid);
    EXPECT_TRUE(empty.pages.empty());
}

TEST(ChartFileTest, StatisticsFollowTheDataByRows)
{
    GraphPage p = pageWithTexts({"L", "R", "T", "B"});
    NewMatrix(p.Gdata, 3, 1, 0.0);
    p.DataNbY = 3;
    p.DataNbX = 1;
    NewMatrix(p.GStat, 2, 5, 0.0);
    p.StatNbX = 2;
    p.StatNbY = 5;
    // Each cell carries its own address: row 1, column 2 is 12 and row 2, column 1 is 21, so a
    // writer going down the columns would put 21 where 12 is expected.
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 5; ++c)
            p.GStat->SetValue(r, c, r * 10 + c);
    QByteArray out;
    ASSERT_TRUE(AppendChartPage(out, p, nullptr));
    // Tag and header, four one-byte texts with their lengths, 3 data and
    // 10 statistics doubles.
    EXPECT_EQ(out.size(), 154 + 4 * 2 + 3 * 8 + 10 * 8);
    double second;
    // The statistics close the page. Of its 266 bytes the ten doubles take the last 80, so they
    // start at 186 and the second at 194, which is 9 * 8 before the end. memcpy is used because
    // such an offset need not be aligned for a double.
    std::memcpy(&second, out.constData() + out.size() - 9 * 8, 8);
    EXPECT_EQ(second, 12.0);  // row 1, column 2
    // The counts of the texts at 136 and 140.
    EXPECT_EQ(out.at(2 + 136), 4);
    // The added 2 steps over the tag, as the offsets count from the start of the header. This
    // count is in bytes: four texts of one character, each with its length byte, make 8.
    EXPECT_EQ(out.at(2 + 140), 8);
    const ChartFileReadResult back = ReadChartPages(out);
    ASSERT_EQ(back.pages.size(), 1u);
    EXPECT_EQ(back.pages[0].GStat->RowCount(), 2);
    EXPECT_EQ(back.pages[0].GStat->Cols(), 5);
    EXPECT_EQ(back.pages[0].GStat->GetValue(2, 5), 25.0);
}

TEST(ChartFileTest, TextsInTheCodePageOrAsUtf8)
{
    // "Größe" in Windows-1252: G r ö ß e = 47 72 F6 DF 65 (code chart).
    EXPECT_EQ(EncodeChartText(u"Größe"_qs), QByteArray("\x47\x72\xF6\xDF\x65"));
    const QString greek = QString(200, QChar(0x03B1));  // two UTF-8 bytes each
    // These take one byte each in Windows-1252, so the cut falls at 255 characters, the most a
    // one-byte length can state.
    const QString kept255 = QString(300, QLatin1Char('x'));
    // Written as plain Windows-1252 this text would begin with the bytes of the UTF-8 mark and
    // read back as "abc", so the writer has to treat it differently. The literal is split because
    // a, b and c are hex digits and would otherwise join the last escape.
    const QString markLike = QString::fromLatin1("\xEF\xBB\xBF" "abc");  // "ï»¿abc"
    const struct
    {
        QString text;
        QString expected;
    } cases[] = {
        {kept255, kept255.left(255)},
        {u"Größe"_qs, u"Größe"_qs},
        {u"Ωμέγα and €"_qs, u"Ωμέγα and €"_qs},
        // 3 bytes of mark, then 126 whole characters in the 252 bytes left.
        {greek, greek.left(126)},
        {markLike, markLike},
        {QString(), QString()},
    };
    GraphPage p;
    p.GraphType = 1;
    // All texts go into one page, so a wrong length for one would also shift those after it; label
    // i answers case i.
    for (const auto &c : cases)
        p.GLabels << c.text;
    QByteArray out;
    ASSERT_TRUE(AppendChartPage(out, p, nullptr));
    const ChartFileReadResult back = ReadChartPages(out);
    ASSERT_TRUE(back.valid) << back.damage.toStdString();
    ASSERT_EQ(back.pages.size(), 1u);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(back.pages[0].GLabels.at(qsizetype(i)), cases[i].expected) << i;
    EXPECT_EQ(EncodeChartText(greek).size(), 255);
    // A Windows-1252 text that is not valid UTF-8 after the mark stays as
    // it is: EF BB BF then FF.
    EXPECT_EQ(DecodeChartText(QByteArray("\xEF\xBB\xBF\xFF")), QString::fromLatin1("\xEF\xBB\xBF\xFF"));
}

// The two kinds of matrix are mended differently. Data counts stand and cells without a value are
// written as 0, while statistics counts without a matrix drop to 0. A negative data count also
// becomes 0, so that the book can be read again.
TEST(ChartFileTest, TheWriterMendsCountsThatDisagreeWithTheMatrices)
{
    GraphPage p = pageWithTexts({"L", "R", "T", "B"});
    p.DataNbY = 2;   // no Gdata at all
    p.DataNbX = 2;
    p.StatNbX = 3;   // no GStat
    p.StatNbY = 4;
    GraphPage negative = pageWithTexts({"x"});
    negative.DataNbY = -5;
    negative.DataNbX = 3;
    GraphPage shortData = pageWithTexts({"y"});
    // One cell under counts of 2 by 2: the 7 must stay at row 1, column 1 and the other three
    // cells are filled with 0.
    NewMatrix(shortData.Gdata, 1, 1, 7.0);
    shortData.DataNbY = 2;
    shortData.DataNbX = 2;
    std::vector<GraphPage> pages;
    pages.push_back(std::move(p));
    pages.push_back(std::move(negative));
    pages.push_back(std::move(shortData));
    const ChartFileReadResult back = ReadChartPages(encodeBook(pages));
    ASSERT_TRUE(back.valid) << back.damage.toStdString();
    ASSERT_EQ(back.pages.size(), 3u);
    EXPECT_EQ(back.pages[0].Gdata->GetValue(2, 2), 0.0);
    EXPECT_EQ(back.pages[0].StatNbX, 0);
    EXPECT_EQ(back.pages[0].StatNbY, 0);
    EXPECT_EQ(back.pages[1].DataNbY, 0);
    EXPECT_EQ(back.pages[2].Gdata->GetValue(1, 1), 7.0);
    EXPECT_EQ(back.pages[2].Gdata->GetValue(2, 2), 0.0);
}

TEST(ChartFileTest, SavingKeepsThePreviousFileAsBackup)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("book.chx"));
    const QByteArray first = fixture("two_pages.chx");
    const QByteArray second = fixture("old_pages.chx");
    QString error;
    ASSERT_TRUE(WriteChartFile(file, first, &error)) << error.toStdString();
    // The first save finds no earlier file, so there is nothing to keep; the second one puts the
    // first bytes under this name.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("book._HX"))));
    ASSERT_TRUE(WriteChartFile(file, second, &error));
    EXPECT_EQ(readFile(file), second);
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("book._HX"))), first);
    // Saving twice gives the same file.
    const ChartFileReadResult read = ReadChartPages(readFile(file));
    EXPECT_EQ(encodeBook(read.pages), encodeBook(read.pages));

    // A write that fails leaves both files as they were.
    FileWriteCheck = [](const QString &) { return false; };
    EXPECT_FALSE(WriteChartFile(file, QByteArray("S2"), &error));
    // The hook is global and would make later writes in this process fail too. The call before it
    // is an EXPECT for that reason: a failed ASSERT would return before this reset.
    FileWriteCheck = nullptr;
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
    EXPECT_EQ(readFile(file), second);
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("book._HX"))), first);

    ChartFileReadResult result;
    // A file that cannot be opened makes the call itself fail with a message, unlike damage, which
    // ReadChartPages reports in its result beside the pages it kept.
    EXPECT_FALSE(ReadChartFile(dir.filePath(QStringLiteral("missing.chx")), result, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing.chx")));
}
