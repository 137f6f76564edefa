// The ODBC import through unixODBC and the SQLite3 driver: a private
// odbc.ini (named by ODBCINI) names a copy of the fixture written by
// tests/fixtures/io/odbc/make_odbc_fixture.py.
#include "io/odbc_import.h"
#include "io_test_support.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>

namespace {

// Gives each test its own copy of the database and two data sources: TolvaraSample, which opens
// the copy, and TolvaraMissing, whose database cannot be opened. login gets nothing but the name
// of the first one.
class OdbcImportTest : public IoTest
{
protected:
    OdbcLogin login;

    void SetUp() override
    {
        IoTest::SetUp();
        if (!QSqlDatabase::isDriverAvailable("QODBC"))
            GTEST_SKIP() << "Qt's ODBC driver (libqt6sql6-odbc) is not installed";
        const QString database = work + "sample.sqlite";
        ASSERT_TRUE(QFile::copy(QStringLiteral(TOLVARA_FIXTURES "/io/odbc/odbc_sample.sqlite"), database));
        const QString ini = work + "odbc.ini";
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // SQLite creates a missing database file but not missing folders, so a path through
        // no/such/folder makes the connection fail instead of opening an empty database.
        f.write(("[TolvaraSample]\nDriver=SQLite3\nDatabase=" + database + "\n\n"
                 "[TolvaraMissing]\nDriver=SQLite3\nDatabase=" + work + "no/such/folder/x.sqlite\n")
                    .toUtf8());
        f.close();
        // unixODBC finds the data sources through this variable, so it must be set, and the file
        // closed and thereby flushed, before a test connects.
        qputenv("ODBCINI", ini.toUtf8());
        login.dataSource = "TolvaraSample";
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so the variable would otherwise still
        // point into this test's folder when later tests run.
        qunsetenv("ODBCINI");
        IoTest::TearDown();
    }
};

TEST_F(OdbcImportTest, DataSourcesAndTablesAreListed)
{
    EXPECT_TRUE(OdbcDataSources().contains("TolvaraSample"));
    QString error;
    const QStringList tables = OdbcTables(login, error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    for (const char *t : {"people", "x\"y z", "norows"})
        EXPECT_TRUE(tables.contains(t)) << t;
}

TEST_F(OdbcImportTest, ColumnsTakeTypesAndValuesFromTheRows)
{
    const OdbcImportResult r = ImportOdbcTable(login, "people", target());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.cases, 3);
    const std::vector<xbase::Field> f = fields(target());
    // Six fields for five columns: field 0 stands before the table's columns and cells() leaves it
    // out, so got[i][0] belongs to f[1].
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(f[1].name, "ID");
    EXPECT_EQ(f[1].type, 'I');
    // 3000000000 does not fit an integer field.
    EXPECT_EQ(f[5].name, "BIG");
    EXPECT_EQ(f[5].type, 'B');
    EXPECT_EQ(f[2].type, 'B');
    EXPECT_EQ(f[4].type, 'D');
    // Rows of make_odbc_fixture.py; NULL stays empty.
    const std::vector<std::vector<std::string>> expected{
        {"1", "12.5", "Zoë Müller", "1990-05-01", "1"},
        {"2", "", "José", "1985-12-31", "3000000000"},
        {"3", "7.25", "", "", ""},
    };
    const auto got = cells(target());
    ASSERT_EQ(got.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(std::stod(got[i][0]), std::stod(expected[i][0]));
        EXPECT_EQ(got[i][2], expected[i][2]);
        EXPECT_EQ(got[i][3], expected[i][3]);
        // std::stod throws on an empty text, so the NULL of the second row is compared as text and
        // the numbers by value.
        if (!expected[i][1].empty())
            EXPECT_DOUBLE_EQ(std::stod(got[i][1]), std::stod(expected[i][1]));
        else
            EXPECT_EQ(got[i][1], "");
    }
    // "Zoë Müller" is the longest text: 10 characters.
    EXPECT_EQ(f[3].length, 10);
}

TEST_F(OdbcImportTest, QuotedTableNameAndEmptyTable)
{
    // The name holds a quote and a blank, so it works in a statement only as a quoted identifier
    // with the inner quote doubled.
    OdbcImportResult r = ImportOdbcTable(login, "x\"y z", target());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(cells(target()), (std::vector<std::vector<std::string>>{{"10"}, {"20"}}));

    // This import goes to the target that still holds the result of the one before, so the fields
    // read back must be those of the new table.
    r = ImportOdbcTable(login, "norows", target());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.cases, 0);
    EXPECT_EQ(fields(target()).size(), 3u);
}

TEST_F(OdbcImportTest, ColumnOfAnotherTypeIsLeftOutWithOneWarning)
{
    const OdbcImportResult r = ImportOdbcTable(login, "timed", target());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.leftOut, QStringList{"at"});
    EXPECT_EQ(fields(target()).size(), 2u);
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_TRUE(shownBoxes()[0].text.contains("at")) << shownBoxes()[0].text.toStdString();
}

TEST_F(OdbcImportTest, ErrorsNameTheSourceAndNeverThePassword)
{
    // Semicolons separate the parts of a connection string, so this password would split into
    // three parts if it were put in as it stands. The search for its last part also finds a
    // message that quotes just a piece.
    const QString password = "pw;UID=x;s3cr3t";
    // The first name has no entry in odbc.ini; the second has one, but its database cannot be
    // opened.
    for (const char *source : {"NoSuchSource", "TolvaraMissing"}) {
        SCOPED_TRACE(source);
        OdbcLogin bad{source, "me", password};
        const OdbcImportResult r = ImportOdbcTable(bad, "people", target());
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.startsWith(QString("Cannot import from ") + source + ": ")) << r.error.toStdString();
        EXPECT_FALSE(r.error.contains("s3cr3t")) << r.error.toStdString();
        QString error;
        EXPECT_TRUE(OdbcTables(bad, error).isEmpty());
        EXPECT_FALSE(error.contains("s3cr3t"));
        EXPECT_TRUE(QDir(work).entryList({"NtrProj*"}, QDir::Files).isEmpty());
    }
    // A name that is a connection string in disguise is no data source.
    OdbcLogin disguised{"DRIVER=SQLite3;Database=/etc/passwd", "", ""};
    EXPECT_FALSE(ImportOdbcTable(disguised, "people", target()).ok);
    // Only a table the source lists goes into the statement.
    EXPECT_FALSE(ImportOdbcTable(login, "people; DROP TABLE people", target()).ok);
}

} // namespace
