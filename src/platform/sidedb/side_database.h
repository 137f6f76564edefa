#pragma once
// The side database of a data file: one SQLite file beside the table (the
// table's name with ".sup") holding what belongs to the project but not to
// the table:
//
//   OUTPUT   report pages: PageId (INTEGER PRIMARY KEY AUTOINCREMENT),
//            PageDate, PageInfo, PageType, PageContent, PageComment,
//            PageRandomKey
//   MM       pictures of picture cells: MMId, MMInfo, MMType, MMContent,
//            MMRandomKey
//   LogT     SessionNo, LogDate, Command (3 characters), Options, Comment
//   Miscdata Type, Info, Content
//   Link     RecordID, BookmarkID (12 characters each), Context
//
// Dates are ISO 8601 local-time texts. Memo and blob columns hold zlib
// streams (PageInfo, PageContent and PageComment at level 2, the others at
// level 9) except Miscdata.Info, which is plain text; integers stay
// integers. The file uses a rollback journal, never WAL, so that it is one
// file whenever it is not being written.
//
// Old side databases were made by another engine and cannot be read: a file
// that does not start with the SQLite header is never opened, written or
// replaced (ForeignFormatError).
//
// Every statement is prepared; titles, comments and paths never become part
// of SQL text.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

struct sqlite3;

namespace sidedb {

class Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    explicit Error(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The file exists in a format this program cannot read.
class ForeignFormatError : public Error
{
public:
    explicit ForeignFormatError(const QString &fileName);
};

// Kinds of report pages (PageType).
enum PageType : int {
    RichTextPage = 0,
    GridPage = 1,
    ChartPage = 2,
    BitmapPage = 3,
    NotePage = 10,
};

// Kinds of pictures (MMType): readers load 0 and 3 as bitmaps.
enum PictureType : int {
    BitmapPicture = 0,
    JpegPicture = 1,
    GifPicture = 2,
    PngAsBitmapPicture = 3,
};

struct Page
{
    std::int64_t id = 0;        // PageId, given by the database
    QString date;               // PageDate, ISO 8601 local time
    QString info;               // PageInfo: kind letter, TAB, user, TAB, title
    int type = RichTextPage;
    QByteArray content;         // PageContent as its owner serialised it
    QString comment;            // PageComment
    std::optional<std::int64_t> randomKey;
};

struct Picture
{
    std::int64_t id = 0;        // MMId
    QString info;               // "key<TAB>width<TAB>height"
    int type = BitmapPicture;
    QByteArray content;         // the picture's bytes
    std::int64_t randomKey = 0; // the key a picture cell carries after "IMG="
};

// The largest picture content read back (after inflating).
inline constexpr qint64 kMaxPictureContentBytes = qint64(256) * 1024 * 1024;

inline constexpr const char *kSqliteHeader = "SQLite format 3";  // followed by a NUL byte

// True when the file exists, is not empty and does not start with the
// SQLite header. (An empty file is what SQLite itself takes for a new
// database.)
bool isForeignFormat(const QString &fileName);

class SideDatabase
{
public:
    SideDatabase() = default;
    ~SideDatabase();
    SideDatabase(const SideDatabase &) = delete;
    SideDatabase &operator=(const SideDatabase &) = delete;

    // Opens the side database, creating it when the file does not exist
    // (all five tables, "OUTPUT" seeded). An existing file without "OUTPUT"
    // gets a freshly seeded one, one without "LogT" an empty one; a missing
    // "MM" is an error. projectBaseName names the project in the seeded rows.
    // Throws ForeignFormatError or Error; the database is then closed.
    void open(const QString &fileName, const QString &projectBaseName);
    // Creates a new side database with the five tables; an existing file is
    // only opened. Throws like open().
    void create(const QString &fileName, const QString &projectBaseName);
    // Finalises every statement and closes the connection.
    void close();
    bool isOpen() const { return m_db != nullptr; }
    const QString &fileName() const { return m_fileName; }

    // Appends a report page in one transaction; returns its PageId. On
    // failure nothing is stored and Error is thrown.
    std::int64_t appendPage(const Page &page);
    // Every page in PageId order, decompressed.
    std::vector<Page> pages() const;

    // Stores a picture in one transaction; returns its MMId.
    std::int64_t storePicture(const Picture &picture);
    // The first picture with this key. A content that would inflate past
    // maxContentBytes counts as damaged (Error).
    std::optional<Picture> pictureByKey(std::int64_t randomKey,
                                        qint64 maxContentBytes = kMaxPictureContentBytes) const;
    // Whether a picture with this key exists (reads no content).
    bool pictureKeyExists(std::int64_t randomKey) const;
    // Deletes every picture with this key; the number deleted.
    int deletePictures(std::int64_t randomKey);

    bool tableExists(const QString &table) const;
    // Column names of a table in their order (for checks of the layout).
    QStringList columns(const QString &table) const;

    // The seeded pages of a new "OUTPUT": the project row, whose content is
    // the page tree, and the sample note. The tree is JSON:
    // {"text":"Project <base>","image":10,"children":[{"text":"Notes","image":0,"tag":<PageId>}]}
    static QByteArray pageTreeJson(const QString &projectBaseName, std::int64_t notesPageId);

private:
    void openConnection(const QString &fileName, bool create);
    void createOutTable(const QString &projectBaseName);
    void exec(const char *sql);
    void indexPictureKeys();

    sqlite3 *m_db = nullptr;
    QString m_fileName;
};

} // namespace sidedb
