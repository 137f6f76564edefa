// Picture cells: the reference text, the zoom arithmetic, checking picture
// files before they are stored, storing without losing the old picture,
// and what the viewer shows for stored pictures, damaged ones included.
#include "data/picture_cells.h"
#include "platform/sidedb/zlib_stream.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// A 3 × 2 24-bit BMP written byte by byte: bottom row first, BGR, rows
// padded to 4 bytes. Top row red, green, blue; bottom row white, black,
// grey 128.
QByteArray handMadeBmp()
{
    QByteArray b;
    const auto u16 = [&b](quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    // Writes the lowest byte first, as BMP requires. The file size below, for example, is 54 + 2 *
    // 12 = 78, or 4E 00 00 00.
    const auto u32 = [&b](quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    const int rowBytes = 12;  // 9 bytes of pixels padded to 12
    b.append("BM");
    u32(54 + 2 * rowBytes);
    u32(0);
    u32(54);
    u32(40);
    u32(3);
    u32(2);
    u16(1);
    u16(24);
    u32(0);
    u32(2 * rowBytes);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    const char bottom[] = {'\xFF', '\xFF', '\xFF', 0, 0, 0, '\x80', '\x80', '\x80', 0, 0, 0};
    const char top[] = {0, 0, '\xFF', 0, '\xFF', 0, '\xFF', 0, 0, 0, 0, 0};
    b.append(bottom, 12);
    b.append(top, 12);
    return b;
}

// Builds length, type, data and checksum. The length counts the data alone, while the CRC covers
// the type and the data; both numbers are stored with the highest byte first. A decoder may reject
// the chunk if either is wrong.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray c;
    quint32 len = qToBigEndian<quint32>(quint32(data.size()));
    c.append(reinterpret_cast<const char *>(&len), 4);
    QByteArray body = QByteArray(type, 4) + data;
    c.append(body);
    quint32 crc = qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))));
    c.append(reinterpret_cast<const char *>(&crc), 4);
    return c;
}

// A PNG written by hand: RGBA, 8 bits, filter 0 on every row.
QByteArray handMadePng(int w, int h, const QByteArray &rgbaRows)
{
    QByteArray ihdr;
    quint32 bw = qToBigEndian<quint32>(quint32(w)), bh = qToBigEndian<quint32>(quint32(h));
    ihdr.append(reinterpret_cast<const char *>(&bw), 4).append(reinterpret_cast<const char *>(&bh), 4);
    ihdr.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += pngChunk("IHDR", ihdr);
    // A null array leaves out the pixel chunk altogether, whereas an empty but non-null one would
    // still give an IDAT chunk. The rows are not checked against the width and height, so a
    // picture can declare far more pixels than it carries.
    if (!rgbaRows.isNull())
        png += pngChunk("IDAT", sidedb::zlibCompress(rgbaRows, 9));
    png += pngChunk("IEND", {});
    return png;
}

// 2 × 1: opaque red, then fully transparent blue.
QByteArray alphaPng()
{
    // The length of 9 must be given because the data contain zero bytes, at which a plain C string
    // would end. The first byte is the row's filter, followed by two pixels of four bytes each.
    return handMadePng(2, 1, QByteArray("\x00\xFF\x00\x00\xFF\x00\x00\xFF\x00", 9));
}

// One flat colour, because JPEG is lossy: without edges, a decoded pixel stays within a few units
// of the original and can be compared with a small tolerance.
QByteArray solidJpeg()
{
    QImage image(16, 16, QImage::Format_RGB888);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

// Each test gets its own side database in a temporary folder. The folder is declared before the
// database, so it is destroyed after it, and TearDown has closed the file by then. PictureCaps()
// is shared by the whole process, so its defaults are restored for tests that lower a limit.
class PictureCellsTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    sidedb::SideDatabase db;

    void SetUp() override { db.create(dir.filePath("pics.sup"), "pics"); }
    void TearDown() override
    {
        db.close();
        PictureCaps() = PictureLimits{};
    }
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
    // Writes the row directly, without the checks of PreparePictureFile, which is how damaged
    // content and unknown types get into the database. The info text is always key, 3 and 2,
    // whatever the content is.
    void storeRow(std::int64_t key, const QByteArray &content, int type = sidedb::BitmapPicture)
    {
        sidedb::Picture p;
        p.randomKey = key;
        p.type = type;
        p.content = content;
        p.info = QStringLiteral("%1\t3\t2").arg(key);
        db.storePicture(p);
    }
    // The viewer receives a loader instead of the database. The size cap is read when the loader
    // runs, so a test can lower it between two calls.
    ShownPicture show(const QString &cell)
    {
        return ShowPictureCell(cell, [this](std::int64_t key) {
            return db.pictureByKey(key, PictureCaps().maxContentBytes);
        });
    }
    QByteArray fileBytes() const
    {
        QFile f(dir.filePath("pics.sup"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

TEST(PictureZoom, StepsSizesAndFitFollowTheirRounding)
{
    // The expected values fit a step of ten that is then rounded to a multiple of ten, halves
    // going to the even one: 35 up is 45, so 4.5 tens become 40, while 45 up is 55, so 5.5 tens
    // become 60. Zooming out stops at 20, which stays 20, although 21 still goes down to 10.
    struct Step
    {
        int from, in, out;
    } steps[] = {{100, 110, 90}, {90, 100, 80}, {35, 40, 20}, {45, 60, 40}, {21, 30, 10}, {20, 30, 20}};
    for (const Step &s : steps) {
        EXPECT_EQ(ZoomInPercent(s.from), s.in) << s.from;
        EXPECT_EQ(ZoomOutPercent(s.from), s.out) << s.from;
    }
    EXPECT_EQ(ZoomedSide(13, 50), 6);   // 6.5 -> even 6
    EXPECT_EQ(ZoomedSide(15, 50), 8);   // 7.5 -> even 8
    EXPECT_EQ(ZoomedSide(1000, 110), 1100);
    // 290 × 100 div 1000 = 29 in integers; 290/1000*100 in doubles is 28.999...
    EXPECT_EQ(FitWindowPercent(290, 5000, 1000, 1000), 29);
    // The width alone would allow 100 percent and the height 100 / 200 = 50; the smaller of the
    // two wins, so the whole picture fits.
    EXPECT_EQ(FitWindowPercent(400, 100, 400, 200), 50);
    EXPECT_EQ(FitWindowPercent(5, 5, 10000, 10000), 1);  // never 0
    EXPECT_EQ(FitWindowPercent(100, 100, 0, 0), 0);       // nothing to fit
}

TEST(PictureReferenceText, KeysAndTheFieldsAfterThem)
{
    // The last accepted key is 2147483646; one more is already refused. Refused and empty texts
    // both report key 0, so a caller has to look at the kind and not at the key.
    struct Case
    {
        const char *text;
        PictureReferenceKind kind;
        std::int64_t key;
    } cases[] = {
        {"", PictureReferenceKind::Empty, 0},
        {"IMG=17\ta\tb", PictureReferenceKind::Valid, 17},
        {"IMG=2147483646", PictureReferenceKind::Valid, 2147483646},
        {"IMG=", PictureReferenceKind::Invalid, 0},
        {"IMG=abc", PictureReferenceKind::Invalid, 0},
        {"IMG=-5", PictureReferenceKind::Invalid, 0},
        {"IMG=99999999999", PictureReferenceKind::Invalid, 0},
        {"IMG=2147483647", PictureReferenceKind::Invalid, 0},
    };
    for (const Case &c : cases) {
        const PictureReference r = ParsePictureReference(QString::fromUtf8(c.text));
        EXPECT_EQ(r.kind, c.kind) << c.text;
        EXPECT_EQ(r.key, c.key) << c.text;
    }
    // Only the key is exchanged; the two fields after it are kept. A cell without a reference gets
    // both tabs with nothing between them, so the number of fields is the same either way.
    EXPECT_EQ(PictureReferenceText(42, "IMG=17\ta\tb"), "IMG=42\ta\tb");
    EXPECT_EQ(PictureReferenceText(42, ""), "IMG=42\t\t");
}

TEST_F(PictureCellsTest, EachKindIsStoredByItsContentNotItsName)
{
    // A BMP named .jpg is still a bitmap and keeps its bytes.
    const QByteArray bmp = handMadeBmp();
    PreparedPicture p = PreparePictureFile(write("photo.JPG", bmp));
    EXPECT_EQ(p.type, sidedb::BitmapPicture);
    EXPECT_EQ(p.content, bmp);
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 2);

    const QByteArray jpeg = solidJpeg();
    p = PreparePictureFile(write("solid.jpeg", jpeg));
    EXPECT_EQ(p.type, sidedb::JpegPicture);
    EXPECT_EQ(p.content, jpeg);

    // PNG becomes a 24-bit bitmap: "BM", 24 bits per pixel at offset 28,
    // 54 bytes of headers and one row of 2 × 3 bytes padded to 8.
    p = PreparePictureFile(write("alpha.png", alphaPng()));
    EXPECT_EQ(p.type, sidedb::PngAsBitmapPicture);
    // Stops the test before the byte at offset 28 is read from content that is too short.
    ASSERT_GE(p.content.size(), 62);
    EXPECT_EQ(p.content.left(2), "BM");
    EXPECT_EQ(quint8(p.content[28]), 24);
    EXPECT_EQ(p.content.size(), 54 + 8);
    // Shown like a bitmap, the transparent pixel on white.
    const QImage shown = DecodeStoredPicture(p.type, p.content);
    EXPECT_EQ(shown.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(shown.format(), QImage::Format_RGB888);
}

TEST_F(PictureCellsTest, KnownPixelsOfTheHandMadeBitmapComeBack)
{
    // The top-left pixel must be red although the file starts with the white pixel of the bottom
    // row and stores blue first. A decoder that skipped the row flip or the channel swap would
    // fail on one of these pixels.
    const QImage image = DecodeStoredPicture(sidedb::BitmapPicture, handMadeBmp());
    ASSERT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(2, 0), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(2, 1), qRgb(128, 128, 128));
    const QImage jpeg = DecodeStoredPicture(sidedb::JpegPicture, solidJpeg());
    // Taken from the middle of the 16 × 16 picture; the tolerance of 3 allows for the lossy
    // compression.
    const QColor c = jpeg.pixelColor(8, 8);
    EXPECT_NEAR(c.red(), 40, 3);
    EXPECT_NEAR(c.green(), 120, 3);
    EXPECT_NEAR(c.blue(), 200, 3);
}

TEST_F(PictureCellsTest, BadFilesAreRefusedWithTheirReason)
{
    // Lowered so that big.bmp, with 78 + 2000 = 2078 bytes, is refused for its size. The limit on
    // pixels keeps its default: bomb.png declares 10,000,000,000 pixels but carries a single byte
    // of data, so it has to be refused by its header, before any memory is set aside for the
    // image.
    PictureCaps().maxFileBytes = 1000;
    const QByteArray jpeg = solidJpeg();
    struct Case
    {
        QString file;
        QString expected;  // part of the message
    } cases[] = {
        {dir.filePath("missing.png"), "missing.png not found"},
        {write("x.jpg", "just some text\n"), "x.jpg is not a picture that can be stored (BMP, JPEG, GIF or PNG)"},
        {write("cut.jpg", jpeg.left(jpeg.size() / 2)), "cut.jpg: the picture data are damaged"},
        {write("bomb.png", handMadePng(100000, 100000, QByteArray(1, '\0'))),
         "bomb.png: 100000 × 100000 pixels is over the limit of 50000000 pixels"},
        {write("big.bmp", handMadeBmp() + QByteArray(2000, '\0')), "larger than the limit"},
    };
    for (const Case &c : cases) {
        // Only a PictureError counts as a refusal. Any other exception leaves the loop and fails
        // the test, and an accepted file is reported without stopping the remaining cases.
        try {
            PreparePictureFile(c.file);
            ADD_FAILURE() << "accepted " << c.file.toStdString();
        } catch (const PictureError &e) {
            EXPECT_TRUE(e.text().contains(c.expected)) << e.text().toStdString();
        }
    }
}

TEST_F(PictureCellsTest, ANewPictureReplacesTheOldOnlyAfterTheCellIsPosted)
{
    // Row 17 is the picture the cell refers to now, and must go. Row 5 belongs elsewhere and must
    // survive, even though its key is the first one drawn.
    storeRow(17, handMadeBmp());
    storeRow(5, handMadeBmp());  // another case's picture
    const PreparedPicture p = PreparePictureFile(write("photo.JPG", solidJpeg()));
    QString posted;
    // The first key drawn is taken: another key is drawn.
    std::vector<std::uint32_t> draws{5, 1234};
    // The callback stands for posting the cell, the last argument for drawing a random key. The
    // first draw, 5, is in use, so 1234 is taken; the fields a and b stay in the text, and the
    // stored info holds the key, width and height.
    const QString text = StorePictureInCell(db, p, "IMG=17\ta\tb", [&](const QString &t) { posted = t; },
                                            [&] {
                                                const std::uint32_t k = draws.front();
                                                draws.erase(draws.begin());
                                                return k;
                                            });
    EXPECT_EQ(text, "IMG=1234\ta\tb");
    EXPECT_EQ(posted, text);
    EXPECT_FALSE(db.pictureKeyExists(17));
    EXPECT_TRUE(db.pictureKeyExists(5));
    const auto row = db.pictureByKey(1234);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->type, sidedb::JpegPicture);
    EXPECT_EQ(row->info, "1234\t16\t16");
    EXPECT_EQ(row->content, p.content);

    // An empty cell gets empty second and third fields.
    EXPECT_EQ(StorePictureInCell(db, p, "", [](const QString &) {}, [] { return 77u; }), "IMG=77\t\t");
}

TEST_F(PictureCellsTest, AFailedPostLeavesNoNewRowAndKeepsTheOldPicture)
{
    storeRow(17, handMadeBmp());
    const PreparedPicture p = PreparePictureFile(write("a.bmp", handMadeBmp()));
    // The post callback throws, and the same exception must reach the caller. Row 99 has to be
    // gone by then, and row 17 still there, because the cell keeps referring to it; deleting the
    // old picture before the post would lose it.
    EXPECT_THROW(StorePictureInCell(
                     db, p, "IMG=17\ta\tb", [](const QString &) { throw std::runtime_error("post failed"); },
                     [] { return 99u; }),
                 std::runtime_error);
    EXPECT_FALSE(db.pictureKeyExists(99));
    EXPECT_TRUE(db.pictureKeyExists(17));
}

TEST_F(PictureCellsTest, TheViewerNamesWhatItCannotShow)
{
    // Row 1 can be shown, row 2 has content that is no picture, and row 3 has good content under a
    // type the decoder does not know. Key 4 is not stored, so it gives the not-found message,
    // while an empty cell gives neither picture nor message.
    storeRow(1, handMadeBmp());
    storeRow(2, "not a picture");
    storeRow(3, handMadeBmp(), 7);  // unknown type
    ShownPicture s = show("IMG=1\tx\ty");
    EXPECT_EQ(s.image.size(), QSize(3, 2));
    EXPECT_TRUE(s.message.isEmpty());
    EXPECT_TRUE(show("").image.isNull());
    EXPECT_TRUE(show("").message.isEmpty());
    EXPECT_EQ(show("IMG=4").message, kGraphicNotFound);
    EXPECT_EQ(show("IMG=2").message, "Picture cannot be shown: damaged data");
    EXPECT_EQ(show("IMG=3").message, "Picture cannot be shown: damaged data");
    EXPECT_EQ(show("IMG=abc").message, "Picture cannot be shown: the reference is not valid");
    EXPECT_TRUE(show("IMG=2").image.isNull());

    // A stored bitmap declaring more pixels than allowed.
    PictureCaps().maxPixels = 5;
    EXPECT_EQ(show("IMG=1").message, "Picture cannot be shown: 3 × 2 pixels is over the limit");
    // Puts the pixel limit back, so that the next refusal can come only from the content cap.
    PictureCaps() = PictureLimits{};

    // A content that inflates past the cap is damaged, not read whole.
    storeRow(8, QByteArray(1 << 20, 'x'));
    // The row inflates to 1,048,576 bytes, far over this cap of 1000. The viewer reports the
    // loader's refusal with the same message as for damaged content.
    PictureCaps().maxContentBytes = 1000;
    EXPECT_EQ(show("IMG=8").message, "Picture cannot be shown: damaged data");
}

TEST(ZlibStream, OutputOverTheLimitIsRefused)
{
    const QByteArray bomb = sidedb::zlibCompress(QByteArray(1 << 20, '\0'), 9);
    EXPECT_THROW(sidedb::zlibUncompress(bomb, 4096), std::runtime_error);
    // The limit is inclusive: output of exactly the permitted size is still returned in full.
    EXPECT_EQ(sidedb::zlibUncompress(bomb, 1 << 20).size(), 1 << 20);
}

} // namespace
