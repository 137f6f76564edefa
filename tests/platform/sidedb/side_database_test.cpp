/*
 * Checks the side database, an SQLite file with report pages and pictures, and the zlib helper
 * behind its stored content. SideDatabase is driven through its own interface, while RawDb opens
 * the same file separately to prepare odd starting states, such as missing tables or a refusing
 * trigger, and to see the stored bytes without decompression. What open() finds at the path
 * decides the outcome: no file, a database lacking some tables, or a file of another format.
 */
#include "platform/sidedb/side_database.h"
#include "platform/sidedb/zlib_stream.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using namespace sidedb;

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // The marker keeps a file that cannot be opened apart from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A second, plain connection for what the class does not offer.
class RawDb
{
public:
    // sqlite3_open() creates a missing database, which the tests for incomplete files use to build
    // theirs.
    explicit RawDb(const QString &path) { sqlite3_open(path.toUtf8().constData(), &m_db); }
    ~RawDb() { sqlite3_close(m_db); }
    void exec(const char *sql) { ASSERT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    // The first column of the first row as bytes (text or blob).
    QByteArray value(const char *sql)
    {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr);
        QByteArray result;
        // The bytes are copied here because SQLite's pointer is valid only until the statement is
        // finalized.
        if (sqlite3_step(s) == SQLITE_ROW)
            result = QByteArray(static_cast<const char *>(sqlite3_column_blob(s, 0)), sqlite3_column_bytes(s, 0));
        sqlite3_finalize(s);
        return result;
    }

private:
    sqlite3 *m_db = nullptr;
};

class SideDatabaseTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Must stay below dir, since members are initialised in the order of declaration. No file
    // exists at this path yet; each test decides what open() will meet.
    QString sup = dir.filePath("NtrProj.sup");
};

TEST(ZlibStream, ReadsStreamsMadeElsewhereAndWritesTheRequestedLevel)
{
    // Made by Python's zlib.compress(b"Hello, side database", 2) and (..., 9).
    const QByteArray level2 = QByteArray::fromHex("785ef348cdc9c9d75128ce4c495548492c494c4a2c4e050049b6073b");
    const QByteArray level9 = QByteArray::fromHex("78daf348cdc9c9d75128ce4c495548492c494c4a2c4e050049b6073b");
    // The two streams differ only in their second byte, 5e against da. That header byte records
    // the level, so comparing whole streams shows that the requested one was used.
    EXPECT_EQ(zlibUncompress(level2), "Hello, side database");
    EXPECT_EQ(zlibCompress("Hello, side database", 2), level2);
    EXPECT_EQ(zlibCompress("Hello, side database", 9), level9);
    // A stream cut short must throw and not hand back the part it could decode.
    EXPECT_THROW(zlibUncompress(level2.left(10)), std::runtime_error);
    EXPECT_THROW(zlibUncompress("not zlib"), std::runtime_error);
    // A run of one letter shrinks to a tiny stream, so the output is far larger than the input and
    // its size cannot be guessed from it.
    EXPECT_EQ(zlibUncompress(zlibCompress(QByteArray(300000, 'x'), 2)), QByteArray(300000, 'x'));
}

TEST_F(SideDatabaseTest, NewFileHasTheFiveTablesAndTheSeededPages)
{
    SideDatabase db;
    db.open(sup, "Survey");
    EXPECT_TRUE(db.isOpen());
    EXPECT_EQ(db.columns("OUTPUT"), QStringList({"PageId", "PageDate", "PageInfo", "PageType", "PageContent",
                                                  "PageComment", "PageRandomKey"}));
    EXPECT_EQ(db.columns("MM"), QStringList({"MMId", "MMInfo", "MMType", "MMContent", "MMRandomKey"}));
    EXPECT_EQ(db.columns("LogT"), QStringList({"SessionNo", "LogDate", "Command", "Options", "Comment"}));
    EXPECT_EQ(db.columns("Miscdata"), QStringList({"Type", "Info", "Content"}));
    EXPECT_EQ(db.columns("Link"), QStringList({"RecordID", "BookmarkID", "Context"}));

    const auto pages = db.pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].info, "Q\tAdmin\tSurvey");
    EXPECT_EQ(pages[1].info, "Q\tAdmin\tSample note");
    EXPECT_EQ(pages[0].type, NotePage);
    EXPECT_EQ(pages[1].type, NotePage);
    EXPECT_EQ(pages[0].comment, "");
    EXPECT_TRUE(pages[1].content.isEmpty());
    EXPECT_EQ(pages[0].date.size(), 19);  // yyyy-MM-ddTHH:mm:ss

    // The first page holds a tree as JSON. The tag of its Notes node is the row id of the second
    // page, which ties the two seeded pages together.
    const QJsonObject root = QJsonDocument::fromJson(pages[0].content).object();
    EXPECT_EQ(root["text"].toString(), "Project Survey");
    EXPECT_EQ(root["image"].toInt(), 10);
    const QJsonArray children = root["children"].toArray();
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children[0].toObject()["text"].toString(), "Notes");
    EXPECT_EQ(children[0].toObject()["image"].toInt(), 0);
    EXPECT_EQ(children[0].toObject()["tag"].toInteger(), pages[1].id);
    db.close();

    // Stored as zlib streams: level 2 gives the header 78 5E (RFC 1950 FLEVEL 1).
    RawDb raw(sup);
    EXPECT_EQ(raw.value("SELECT PageInfo FROM OUTPUT WHERE PageId = 1").left(2), QByteArray("\x78\x5E"));
    // WAL mode is recorded in the file and would show up on this new connection too.
    EXPECT_EQ(raw.value("PRAGMA journal_mode"), "delete");
    // The SQLite signature is 16 bytes with its closing zero, so the length is given explicitly.
    EXPECT_EQ(readFile(sup).left(16), QByteArray("SQLite format 3\0", 16));
}

TEST_F(SideDatabaseTest, MissingOutputIsSeededAndMissingLogCreated)
{
    {
        // Only the picture table exists. The inner block closes this connection before
        // SideDatabase opens the file.
        RawDb raw(sup);
        raw.exec("CREATE TABLE MM (MMId INTEGER PRIMARY KEY AUTOINCREMENT, MMInfo BLOB, MMType INTEGER, "
                 "MMContent BLOB, MMRandomKey INTEGER)");
    }
    SideDatabase db;
    db.open(sup, "Old");
    ASSERT_EQ(db.pages().size(), 2u);
    EXPECT_EQ(db.pages()[0].info, "Q\tAdmin\tOld");
    EXPECT_TRUE(db.tableExists("LogT"));
    EXPECT_FALSE(db.tableExists("Link"));  // only a new file gets the extras
    db.close();
    RawDb raw(sup);
    EXPECT_EQ(raw.value("SELECT count(*) || '' FROM LogT"), "0");
}

TEST_F(SideDatabaseTest, AFileWithoutPictureTableIsAnError)
{
    {
        RawDb raw(sup);
        // This is a valid SQLite file, so the refusal comes from the missing MM table and not from
        // the format.
        raw.exec("CREATE TABLE other (x)");
    }
    SideDatabase db;
    EXPECT_THROW(db.open(sup, "X"), Error);
    EXPECT_FALSE(db.isOpen());
}

TEST_F(SideDatabaseTest, ForeignFileIsLeftByteIdentical)
{
    const QByteArray old = QByteArray("ABS DB v5 ") + QByteArray(5000, '\x01');
    {
        QFile f(sup);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    SideDatabase db;
    // Caught by hand because the whole message is compared, not just the type.
    try {
        db.open(sup, "X");
        FAIL() << "opened a foreign file";
    } catch (const ForeignFormatError &e) {
        EXPECT_EQ(e.message(), "The side database " + sup + " was made in an older format that cannot be read; it "
                               "is kept unchanged. Report pages and pictures stored in it are not available.");
    }
    // create() must refuse as well and not replace the file; after both refusals no database is
    // open, so appending fails too.
    EXPECT_THROW(db.create(sup, "X"), ForeignFormatError);
    EXPECT_THROW(db.appendPage(Page{}), Error);
    EXPECT_EQ(readFile(sup), old);
    // No journal, copy or renamed file may be left beside the original.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"NtrProj.sup"}));
}

TEST_F(SideDatabaseTest, AppendedTextsAreStoredLiterally)
{
    SideDatabase db;
    db.open(sup, "S");
    Page page;
    // Pasted into a statement, this text would end the quoted string and drop the table. It must
    // come back as plain data, with the table still there.
    page.info = "S\tAdmin\t'); DROP TABLE OUTPUT;--";
    page.type = RichTextPage;
    page.content = "{\\rtf1 x}";
    page.comment = QString::fromUtf8("\"quoted\" ' Ω");
    page.randomKey = 2147483646;
    const auto id = db.appendPage(page);
    // The two seeded pages took ids 1 and 2.
    EXPECT_EQ(id, 3);
    const auto pages = db.pages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[2].info, page.info);
    EXPECT_EQ(pages[2].content, page.content);
    EXPECT_EQ(pages[2].comment, page.comment);
    EXPECT_EQ(pages[2].randomKey, 2147483646);
    EXPECT_TRUE(db.tableExists("OUTPUT"));
}

TEST_F(SideDatabaseTest, AFailedAppendStoresNothing)
{
    SideDatabase db;
    db.open(sup, "S");
    {
        RawDb raw(sup);
        // The trigger fires after the row has been inserted, so ABORT has to undo a write that
        // already happened. The count below then shows just the two seeded pages.
        raw.exec("CREATE TRIGGER refuse AFTER INSERT ON OUTPUT BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    Page page;
    page.info = "S\tAdmin\tx";
    EXPECT_THROW(db.appendPage(page), Error);
    EXPECT_EQ(db.pages().size(), 2u);
}

TEST_F(SideDatabaseTest, PicturesRoundTripByKey)
{
    SideDatabase db;
    db.open(sup, "S");
    Picture p;
    p.info = "123456\t640\t480";
    p.type = JpegPicture;
    // The length is explicit so that the three bytes are taken as binary data, not as a text to be
    // measured.
    p.content = QByteArray("\xFF\xD8\xFF", 3) + QByteArray(1000, 'j');
    p.randomKey = 123456;
    db.storePicture(p);
    const auto back = db.pictureByKey(123456);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->info, p.info);
    EXPECT_EQ(back->type, JpegPicture);
    EXPECT_EQ(back->content, p.content);
    // An unknown key gives an empty result, not an error.
    EXPECT_FALSE(db.pictureByKey(1));
    db.close();
    RawDb raw(sup);
    // 78 DA is the header seen above at level 9, while pages carry 78 5E.
    EXPECT_EQ(raw.value("SELECT MMContent FROM MM").left(2), QByteArray("\x78\xDA"));
}

} // namespace
