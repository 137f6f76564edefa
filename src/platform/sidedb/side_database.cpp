/*
 * Stores report pages and pictures in an SQLite file, with texts and contents compressed by zlib
 * on the way in and uncompressed on the way out. open() or create() has to come first: they set up
 * the connection in m_db, the tables and the index on picture keys. The page and picture methods
 * then work on that connection and throw Error if there is none. Statement and Transaction wrap
 * the SQLite calls, so that an exception finalises the statement and rolls back unfinished
 * changes.
 */
#include "platform/sidedb/side_database.h"

#include "platform/sidedb/zlib_stream.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

#include <cstring>

namespace sidedb {

namespace {

constexpr int kPageLevel = 2;     // OUTPUT's memo and blob columns
constexpr int kPictureLevel = 9;  // MM's
const QString kUser = QStringLiteral("Admin");

// PageContent and PageRandomKey may be NULL, meaning that a page has no content or no key.
// AUTOINCREMENT keeps SQLite from giving the id of a deleted page to a new one.
const char kCreateOutput[] = "CREATE TABLE \"OUTPUT\" ("
                             "\"PageId\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "\"PageDate\" DATETIME, "
                             "\"PageInfo\" BLOB, "
                             "\"PageType\" INTEGER, "
                             "\"PageContent\" BLOB, "
                             "\"PageComment\" BLOB, "
                             "\"PageRandomKey\" INTEGER)";
// MMRandomKey is not declared unique, so several rows can carry the same key: pictureByKey() picks
// the lowest MMId, while deletePictures() removes them all.
const char kCreateMM[] = "CREATE TABLE \"MM\" ("
                         "\"MMId\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                         "\"MMInfo\" BLOB, "
                         "\"MMType\" INTEGER, "
                         "\"MMContent\" BLOB, "
                         "\"MMRandomKey\" INTEGER)";
const char kCreateLog[] = "CREATE TABLE \"LogT\" ("
                          "\"SessionNo\" INTEGER, "
                          "\"LogDate\" DATETIME, "
                          "\"Command\" CHAR(3), "
                          "\"Options\" BLOB, "
                          "\"Comment\" BLOB)";
const char kCreateMisc[] = "CREATE TABLE \"Miscdata\" ("
                           "\"Type\" INTEGER, "
                           "\"Info\" TEXT, "
                           "\"Content\" BLOB)";
const char kCreateLink[] = "CREATE TABLE \"Link\" ("
                           "\"RecordID\" CHAR(12), "
                           "\"BookmarkID\" CHAR(12), "
                           "\"Context\" BLOB)";

// Local time to the second, without a zone mark.
QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// Owns one prepared statement and turns SQLite failures into Error with the connection's message.
// Parameters count from 1 but result columns from 0. It must be gone before the connection is
// closed, since sqlite3_close() refuses while a statement is still alive.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql) : m_db(db)
    {
        // When this throws, the destructor does not run; nothing leaks, because SQLite leaves the
        // statement null on a failed prepare.
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw Error(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int i, std::int64_t value) { check(sqlite3_bind_int64(m_stmt, i, value)); }
    void bind(int i, const QString &text)
    {
        // The UTF-8 bytes live only until this method returns, so SQLITE_TRANSIENT is needed to
        // make SQLite take its own copy.
        const QByteArray utf8 = text.toUtf8();
        check(sqlite3_bind_text(m_stmt, i, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
    }
    void bindBlob(int i, const QByteArray &bytes)
    {
        check(sqlite3_bind_blob64(m_stmt, i, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                  SQLITE_TRANSIENT));
    }
    void bindNull(int i) { check(sqlite3_bind_null(m_stmt, i)); }

    // True for a row, false when done.
    bool step()
    {
        // Anything but a row or the end throws, including a lock that outlasts the busy timeout.
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw Error(QString::fromUtf8(sqlite3_errmsg(m_db)));
    }

    bool isNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
    std::int64_t int64(int col) const { return sqlite3_column_int64(m_stmt, col); }
    QString text(int col) const
    {
        // The text has to be fetched before its byte count: sqlite3_column_text() may convert the
        // value, and the count then refers to the UTF-8 form.
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, col)) : QString();
    }
    QByteArray blob(int col) const
    {
        // SQLite's pointer holds only until the next step or the finalising, hence the copy. It is
        // null for a zero-length blob as well as for NULL, so callers that must tell them apart
        // use isNull().
        const void *p = sqlite3_column_blob(m_stmt, col);
        return p ? QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(m_stmt, col)) : QByteArray();
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            throw Error(QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// Rolls back unless committed.
class Transaction
{
public:
    // IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
    // halfway through the changes. If BEGIN fails the constructor throws, and no rollback is
    // attempted.
    explicit Transaction(sqlite3 *db) : m_db(db) { run("BEGIN IMMEDIATE"); }
    ~Transaction()
    {
        if (!m_done)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit()
    {
        // m_done is set only after COMMIT has succeeded; if it throws, the destructor still rolls
        // back.
        run("COMMIT");
        m_done = true;
    }

private:
    void run(const char *sql)
    {
        char *message = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            // The message belongs to SQLite, so it is copied before being freed and thrown.
            const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
            sqlite3_free(message);
            throw Error(text);
        }
    }
    sqlite3 *m_db;
    bool m_done = false;
};

QByteArray compressedText(const QString &text, int level)
{
    return zlibCompress(text.toUtf8(), level);
}

// NULL gives a null array without touching the decompressor. maxSize is handed on to
// zlibUncompress, and its exceptions are rethrown as Error, so readers of the database have one
// type to catch.
QByteArray uncompressed(const Statement &s, int col, qint64 maxSize = -1)
{
    if (s.isNull(col))
        return {};
    try {
        return zlibUncompress(s.blob(col), maxSize);
    } catch (const std::exception &e) {
        throw Error(QStringLiteral("Damaged data in the side database: %1").arg(QString::fromUtf8(e.what())));
    }
}

// Ignores page.id and returns the id SQLite assigned. It starts no transaction of its own, so that
// createOutTable() can group several inserts; the caller must hold one.
std::int64_t insertPage(sqlite3 *db, const Page &page)
{
    Statement s(db,
                "INSERT INTO \"OUTPUT\" (\"PageDate\", \"PageInfo\", \"PageType\", \"PageContent\", "
                "\"PageComment\", \"PageRandomKey\") VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    s.bind(1, page.date.isEmpty() ? nowText() : page.date);
    s.bindBlob(2, compressedText(page.info, kPageLevel));
    s.bind(3, static_cast<std::int64_t>(page.type));
    // Null content is stored as NULL, while content that is empty but not null is compressed and
    // stored, so pages() can give back a null array for the first.
    if (page.content.isNull())
        s.bindNull(4);
    else
        s.bindBlob(4, zlibCompress(page.content, kPageLevel));
    s.bindBlob(5, compressedText(page.comment, kPageLevel));
    if (page.randomKey)
        s.bind(6, *page.randomKey);
    else
        s.bindNull(6);
    s.step();
    return sqlite3_last_insert_rowid(db);
}

} // namespace

ForeignFormatError::ForeignFormatError(const QString &fileName)
    : Error(QStringLiteral("The side database %1 was made in an older format that cannot be read; it is kept "
                           "unchanged. Report pages and pictures stored in it are not available.")
                .arg(fileName))
{
}

// A missing or empty file is not foreign, because open() and create() turn it into a new database.
// Any other file must begin with the 16 header bytes; a file of 10 bytes yields a shorter head,
// differs, and so counts as foreign.
bool isForeignFormat(const QString &fileName)
{
    QFile f(fileName);
    if (!f.exists() || f.size() == 0)
        return false;
    if (!f.open(QIODevice::ReadOnly))
        return false;  // opening it will report why
    const QByteArray head = f.read(16);
    return head != QByteArray(kSqliteHeader, 16);
}

SideDatabase::~SideDatabase()
{
    close();
}

void SideDatabase::openConnection(const QString &fileName, bool create)
{
    close();
    sqlite3 *db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    // SQLite normally hands back a connection even when opening fails. It carries the error text
    // and still has to be closed, so the text is copied first; it is null only when memory ran
    // out, and closing null does nothing.
    if (sqlite3_open_v2(fileName.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        throw Error(QStringLiteral("Unable to open the side database %1: %2").arg(fileName, text));
    }
    m_db = db;
    m_fileName = fileName;
    sqlite3_busy_timeout(m_db, 5000);
    try {
        // One file when packed: a rollback journal that goes away after each
        // write, never a write-ahead log beside it.
        exec("PRAGMA journal_mode=DELETE");
    } catch (...) {
        close();
        throw;
    }
}

// Needs an open connection. Unlike the errors from Statement, these name the database file.
void SideDatabase::exec(const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
        sqlite3_free(message);
        throw Error(QStringLiteral("Side database %1: %2").arg(m_fileName, text));
    }
}

// Opens an existing database or, when the file is missing or empty, creates one. The format test
// comes first, so a foreign file is refused before SQLite gets to it. On any later failure the
// connection is closed again, so the object is not left half open.
void SideDatabase::open(const QString &fileName, const QString &projectBaseName)
{
    close();
    if (isForeignFormat(fileName))
        throw ForeignFormatError(fileName);
    const QFileInfo info(fileName);
    if (!info.exists() || info.size() == 0) {
        create(fileName, projectBaseName);
        return;
    }
    openConnection(fileName, false);
    try {
        // Dropping, creating and filling the table belong together: the transaction makes sure no
        // other connection sees OUTPUT without its first two pages, and a failure undoes it all.
        if (!tableExists(QStringLiteral("OUTPUT"))) {
            Transaction t(m_db);
            createOutTable(projectBaseName);
            t.commit();
        }
        // A missing MM is an error, while missing OUTPUT and LogT tables are added.
        if (!tableExists(QStringLiteral("MM")))
            throw Error(QStringLiteral("The side database %1 has no table MM").arg(fileName));
        if (!tableExists(QStringLiteral("LogT")))
            exec(kCreateLog);
        indexPictureKeys();
    } catch (...) {
        close();
        throw;
    }
}

// Does not overwrite: a file that already has content is opened as it is, without the table checks
// open() makes. Only a missing or empty file gets the tables.
void SideDatabase::create(const QString &fileName, const QString &projectBaseName)
{
    close();
    if (isForeignFormat(fileName))
        throw ForeignFormatError(fileName);
    const QFileInfo info(fileName);
    if (info.exists() && info.size() > 0) {
        openConnection(fileName, false);
        indexPictureKeys();
        return;
    }
    openConnection(fileName, true);
    try {
        // Declared inside the try block, so on an exception the rollback runs before the handler
        // closes the connection.
        Transaction t(m_db);
        createOutTable(projectBaseName);
        // The other tables are extras of the layout: one that cannot be made
        // is simply missing.
        for (const char *sql : {kCreateMM, kCreateLog, kCreateMisc, kCreateLink})
            sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
        t.commit();
        indexPictureKeys();
    } catch (...) {
        close();
        throw;
    }
}

// Discards any existing OUTPUT table with its pages, then writes a project page and a sample note.
// The project page holds a tree that refers to the note by id, which is unknown until the note is
// inserted; hence the page goes in without content and is updated afterwards. In the new table the
// project gets id 1 and the note id 2. Callers must hold a transaction.
void SideDatabase::createOutTable(const QString &projectBaseName)
{
    exec("DROP TABLE IF EXISTS \"OUTPUT\"");
    exec(kCreateOutput);
    Page project;
    // Three fields separated by tabs; for a project called Demo the last one is "Demo".
    project.info = QStringLiteral("Q\t") + kUser + QLatin1Char('\t') + projectBaseName;
    project.type = NotePage;
    const std::int64_t projectId = insertPage(m_db, project);
    Page note;
    note.info = QStringLiteral("Q\t") + kUser + QStringLiteral("\tSample note");
    note.type = NotePage;
    const std::int64_t noteId = insertPage(m_db, note);

    Statement s(m_db, "UPDATE \"OUTPUT\" SET \"PageContent\" = ?1 WHERE \"PageId\" = ?2");
    s.bindBlob(1, zlibCompress(pageTreeJson(projectBaseName, noteId), kPageLevel));
    s.bind(2, projectId);
    s.step();
}

// Builds a root node with one child whose tag is the page id. For "Demo" and 2 the result is
// {"children":[{"image":0,"tag":2,"text":"Notes"}],"image":10,"text":"Project Demo"}; QJsonObject
// sorts the keys.
QByteArray SideDatabase::pageTreeJson(const QString &projectBaseName, std::int64_t notesPageId)
{
    QJsonObject notes{{QStringLiteral("text"), QStringLiteral("Notes")},
                      {QStringLiteral("image"), 0},
                      {QStringLiteral("tag"), static_cast<qint64>(notesPageId)}};
    QJsonObject root{{QStringLiteral("text"), QStringLiteral("Project ") + projectBaseName},
                     {QStringLiteral("image"), 10},
                     {QStringLiteral("children"), QJsonArray{notes}}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// May be called repeatedly or without a connection, which open(), create() and the destructor rely
// on.
void SideDatabase::close()
{
    if (!m_db)
        return;
    // Statements are finalised where they are used; close() then succeeds.
    sqlite3_close(m_db);
    m_db = nullptr;
}

// Adds one page in its own transaction and returns the new id once it is committed; the id in the
// argument is not used.
std::int64_t SideDatabase::appendPage(const Page &page)
{
    if (!m_db)
        throw Error(QStringLiteral("The side database is not open"));
    Transaction t(m_db);
    const std::int64_t id = insertPage(m_db, page);
    t.commit();
    return id;
}

// Loads all pages in id order with their contents uncompressed, so memory use grows with the whole
// table. One damaged page makes the call throw, and no partial list is returned.
std::vector<Page> SideDatabase::pages() const
{
    if (!m_db)
        throw Error(QStringLiteral("The side database is not open"));
    std::vector<Page> result;
    Statement s(m_db,
                "SELECT \"PageId\", \"PageDate\", \"PageInfo\", \"PageType\", \"PageContent\", \"PageComment\", "
                "\"PageRandomKey\" FROM \"OUTPUT\" ORDER BY \"PageId\"");
    while (s.step()) {
        Page p;
        p.id = s.int64(0);
        p.date = s.text(1);
        p.info = QString::fromUtf8(uncompressed(s, 2));
        p.type = static_cast<int>(s.int64(3));
        p.content = uncompressed(s, 4);
        p.comment = QString::fromUtf8(uncompressed(s, 5));
        // NULL leaves the key unset, which keeps "no key" apart from a key of 0.
        if (!s.isNull(6))
            p.randomKey = s.int64(6);
        result.push_back(std::move(p));
    }
    return result;
}

// Does not look for an existing picture with the same key but adds another row; a caller that
// wants keys to be unique can ask pictureKeyExists() first.
std::int64_t SideDatabase::storePicture(const Picture &picture)
{
    if (!m_db)
        throw Error(QStringLiteral("The side database is not open"));
    Transaction t(m_db);
    Statement s(m_db, "INSERT INTO \"MM\" (\"MMInfo\", \"MMType\", \"MMContent\", \"MMRandomKey\") "
                      "VALUES (?1, ?2, ?3, ?4)");
    s.bindBlob(1, compressedText(picture.info, kPictureLevel));
    s.bind(2, static_cast<std::int64_t>(picture.type));
    s.bindBlob(3, zlibCompress(picture.content, kPictureLevel));
    s.bind(4, picture.randomKey);
    s.step();
    const std::int64_t id = sqlite3_last_insert_rowid(m_db);
    t.commit();
    return id;
}

// An unknown key gives nullopt, whereas damaged data throws. maxContentBytes limits the content
// only; the info text is uncompressed without a limit.
std::optional<Picture> SideDatabase::pictureByKey(std::int64_t randomKey, qint64 maxContentBytes) const
{
    if (!m_db)
        throw Error(QStringLiteral("The side database is not open"));
    Statement s(m_db, "SELECT \"MMId\", \"MMInfo\", \"MMType\", \"MMContent\", \"MMRandomKey\" FROM \"MM\" "
                      "WHERE \"MMRandomKey\" = ?1 ORDER BY \"MMId\" LIMIT 1");
    s.bind(1, randomKey);
    if (!s.step())
        return std::nullopt;
    Picture p;
    p.id = s.int64(0);
    p.info = QString::fromUtf8(uncompressed(s, 1));
    p.type = static_cast<int>(s.int64(2));
    p.content = uncompressed(s, 3, maxContentBytes);
    p.randomKey = s.int64(4);
    return p;
}

bool SideDatabase::pictureKeyExists(std::int64_t randomKey) const
{
    if (!m_db)
        throw Error(QStringLiteral("The side database is not open"));
    Statement s(m_db, "SELECT 1 FROM \"MM\" WHERE \"MMRandomKey\" = ?1 LIMIT 1");
    s.bind(1, randomKey);
    return s.step();
}

// Returns how many rows went, 0 when the key is unknown. The single DELETE is atomic by itself, so
// no Transaction is needed.
int SideDatabase::deletePictures(std::int64_t randomKey)
{
    if (!m_db)
        throw Error(QStringLiteral("The side database is not open"));
    Statement s(m_db, "DELETE FROM \"MM\" WHERE \"MMRandomKey\" = ?1");
    s.bind(1, randomKey);
    s.step();
    return sqlite3_changes(m_db);
}

void SideDatabase::indexPictureKeys()
{
    // Without it a lookup by key reads every row, blobs included (the key
    // column comes after the content). A read-only file or a table without
    // the column only stays slow.
    if (m_db && tableExists(QStringLiteral("MM")))
        sqlite3_exec(m_db, "CREATE INDEX IF NOT EXISTS \"MMRandomKeyIndex\" ON \"MM\" (\"MMRandomKey\")",
                     nullptr, nullptr, nullptr);
}

// Answers false without a connection instead of throwing. Views do not count, since only entries
// of type 'table' match.
bool SideDatabase::tableExists(const QString &table) const
{
    if (!m_db)
        return false;
    Statement s(m_db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    s.bind(1, table);
    return s.step();
}

QStringList SideDatabase::columns(const QString &table) const
{
    QStringList names;
    if (!m_db)
        return names;
    Statement s(m_db, "SELECT name FROM pragma_table_info(?1) ORDER BY cid");
    s.bind(1, table);
    while (s.step())
        names << s.text(0);
    return names;
}

} // namespace sidedb
