// The Access reader without a database file: nothing in Debian writes .mdb
// files, so these tests hold the naming rules, the value texts and the
// refusals; the reading itself is exercised by the fuzz seeds.
#include "io/access_reader.h"

#include "access_fuzz_harness.h"
#include "fuzz_replay.h"
#include "qstring_print.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Names by hand from the rules: upper case, cut to 10, leading non-letters
// moved to the end, others "_", "VAR" and the position without a letter,
// cut names made unique.
TEST(AccessFieldName, RulesAndCollisions)
{
    QStringList used;
    const struct
    {
        const char *name;
        int position;
        const char *field;
    } cases[] = {
        {"2nd", 1, "ND2"},
        {"123", 2, "VAR2"},
        {"Respondent_Age", 3, "RESPONDENT"},
        {"Respondent_Agegroup", 4, "RESPONDEN2"},
        {"first name", 5, "FIRST_NAME"},
        {"R3C_N0", 6, "R3C_N02"},  // the hidden key is taken: base + 2
        {"Größe", 7, "GROSSE"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AccessFieldName(QString::fromUtf8(c.name), c.position, used), c.field) << c.name;
}

TEST(AccessValueText, PreviewTexts)
{
    AccessValue date;
    date.kind = AccessValue::Kind::Date;
    date.number = 32994.5;  // 1899-12-30 + 32994.5 days (Python's datetime)
    EXPECT_EQ(AccessValueText(date), "1990-05-01 12:00:00");
    date.number = 32994;
    EXPECT_EQ(AccessValueText(date), "1990-05-01");
    AccessValue number;
    number.kind = AccessValue::Kind::Number;
    number.number = 12.3456;
    EXPECT_EQ(AccessValueText(number), "12.3456");
    AccessValue yes;
    yes.kind = AccessValue::Kind::Logical;
    yes.logical = true;
    EXPECT_EQ(AccessValueText(yes), "True");
    EXPECT_EQ(AccessValueText(AccessValue()), "");
}

TEST(ImportAccessTable, OtherFilesAreRefusedAndLeaveNothing)
{
    QTemporaryDir dir;
    QFile text(dir.filePath("survey.mdb"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("id,name\n1,a\n");
    text.close();
    const QString target = dir.filePath("NtrProj");

    AccessImportResult r = ImportAccessTable(text.fileName(), "Survey", target);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "it is not an Access database");

    r = ImportAccessTable(dir.filePath("absent.mdb"), "Survey", target);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());

    AccessDatabase db;
    QString reason;
    EXPECT_FALSE(db.open(text.fileName(), reason));
    EXPECT_TRUE(db.tableNames().isEmpty());
    std::vector<AccessColumn> columns;
    EXPECT_FALSE(db.columns("Survey", columns, reason));
    EXPECT_EQ(reason, "the table cannot be read");

    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"survey.mdb"});
}

TEST(AccessFuzzCorpus, EverySeedRunsCleanly)
{
    int seeds = 0;
    ReplayFuzzCorpus(QStringLiteral("access"), [&seeds](const std::uint8_t *data, std::size_t size) {
        access_fuzz::runInput(data, size);
        ++seeds;
    });
    EXPECT_GE(seeds, 4);
}

} // namespace
