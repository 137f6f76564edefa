/*
 * Imports SPSS files and checks what arrives on disk. ImportSpssFile() returns a result with the
 * variables and the dropped ranges, while DataDllImportSpssFile() takes the target with .dbf added
 * and returns 1 or 0. The tests then read the target back with fields(), cells() and dictionary().
 * Index 0 of fields() and dictionary() is the field in front of the variables, so variable i of
 * the result or of a row of cells is entry i + 1 there.
 */
#include "io/data_dll.h"
#include "io/spss_import.h"

#include "io_test_support.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class SpssImportTest : public IoTest
{
};

// people.sav and people.zsav are written by GNU PSPP from people.sps, whose
// data block and commands hold the expected values.
TEST_F(SpssImportTest, PsppFilesGiveTheirVariablesLabelsAndMissingValues)
{
    // Both files go to the same target, so the second import also has to replace the result of the
    // first.
    for (const char *file : {"spss/people.sav", "spss/people.zsav"}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(DataDllImportSpssFile(fixture(file), target() + ".dbf"), 1);
        EXPECT_TRUE(shownBoxes().empty());

        const auto f = fields(target());
        ASSERT_EQ(f.size(), 5u);
        EXPECT_EQ(f[1].name, "AGE");
        EXPECT_EQ(f[1].type, 'B');
        EXPECT_EQ(f[2].name, "INCOME");
        EXPECT_EQ(f[2].type, 'B');
        EXPECT_EQ(f[3].name, "NAME");
        EXPECT_EQ(f[3].kind, xbase::FieldKind::WideText);
        EXPECT_EQ(f[3].length, 8);
        EXPECT_EQ(f[4].name, "BORN");
        EXPECT_EQ(f[4].type, 'D');
        // 99 and -1 are missing values of AGE, yet the cells keep them; the dictionary is what
        // marks them as missing.
        EXPECT_EQ(cells(target()), (Rows{{"25", "1200.5", "Jos\xC3\xA9", "1960-01-01"},
                                         {"99", "0", "Bo", "1959-12-31"},
                                         {"-1", "-5.25", "Ann", ""}}));

        const VariableInfoList dict = dictionary(target());
        const VariableInfo &age = dict[1];
        EXPECT_EQ(age.Decimal, 0);
        EXPECT_EQ(age.Description, QString::fromUtf8("Âge en années"));
        EXPECT_EQ(age.ValueLabel, QStringList({"25 = 'young'", "99 = 'unknown'"}));
        EXPECT_EQ(age.Missing1, "99");
        EXPECT_EQ(age.Missing2, "-1");
        EXPECT_EQ(age.Missing3, "");
        EXPECT_FALSE(age.Range2);
        EXPECT_FALSE(age.Range3);
        const VariableInfo &income = dict[2];
        EXPECT_EQ(income.Decimal, 2);
        // Missing2 with Range2 set stands for an open range, here 0 and everything below it.
        EXPECT_EQ(income.Missing2, "0");
        EXPECT_TRUE(income.Range2);
        EXPECT_EQ(income.Missing1 + income.Missing3, "");
        EXPECT_EQ(dict[3].Description, "");
        EXPECT_TRUE(dict[3].ValueLabel.isEmpty());
    }
}

// 7 THRU 9 on values only below it, only above it, and on both sides
// (missing_ranges.sav; 8 is the missing value in each).
TEST_F(SpssImportTest, ClosedRangesBecomeAnOpenRangeWhereTheDataAllow)
{
    const SpssImportResult r = ImportSpssFile(fixture("spss/missing_ranges.sav"), target());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.variables.size(), 3u);
    const NewVariable &below = r.variables[0], &above = r.variables[1], &both = r.variables[2];
    // The values are 1, 8 and 3, so nothing lies above 9 and the range 7 to 9 can open upwards: 7
    // and more still catches just 8.
    EXPECT_EQ(below.missing3, "7");
    EXPECT_TRUE(below.range3);
    EXPECT_EQ(below.missing1 + below.missing2, "");
    // With 8, 10 and 11 nothing lies below 7, so the range opens downwards: 9 and less.
    EXPECT_EQ(above.missing2, "9");
    EXPECT_TRUE(above.range2);
    EXPECT_EQ(above.missing1 + above.missing3, "");
    // With 1, 8 and 12 neither works, as 7 and more would catch 12 and 9 and less would catch 1.
    // The range is dropped and the variable named in the box.
    EXPECT_EQ(both.missing1 + both.missing2 + both.missing3, "");
    EXPECT_EQ(r.droppedRanges, QStringList({"BOTH"}));
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_EQ(shownBoxes()[0].kind, BoxKind::Information);
    EXPECT_TRUE(shownBoxes()[0].text.endsWith(": BOTH"));
    // The dictionary as the data model reads it back.
    const VariableInfoList dict = dictionary(target());
    EXPECT_EQ(dict[1].Missing3, "7");
    EXPECT_TRUE(dict[1].Range3);
    EXPECT_FALSE(dict[1].Range2);
    EXPECT_EQ(cells(target()), (Rows{{"1", "8", "1"}, {"8", "10", "8"}, {"3", "11", "12"}}));
}

// times_and_strings.sav: a date-time, a labelled string with a missing
// value, and a string of 300 characters.
TEST_F(SpssImportTest, DateTimesLongStringsAndStringLabels)
{
    const SpssImportResult r = ImportSpssFile(fixture("spss/times_and_strings.sav"), target());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const auto f = fields(target());
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[1].name, "STAMP");
    EXPECT_EQ(f[1].type, 'T');
    EXPECT_EQ(f[2].name, "CODE");
    EXPECT_EQ(f[2].length, 3);
    EXPECT_EQ(f[3].name, "LONG");
    EXPECT_EQ(f[3].type, 'M');
    const std::string long300 = "a" + std::string(299, 'b');
    EXPECT_EQ(cells(target()), (Rows{{"2020-01-01 13:45:30", "abc", long300}, {"1999-12-31 00:00:00", "zzz", long300}}));
    const VariableInfoList dict = dictionary(target());
    // The labels of a string variable are not taken over, but its missing value zzz is. With no
    // labels left, no .vlb file may exist.
    EXPECT_TRUE(dict[2].ValueLabel.isEmpty());
    EXPECT_EQ(dict[2].Missing1, "zzz");
    EXPECT_FALSE(QFile::exists(target() + ".vlb"));
}

TEST_F(SpssImportTest, AFileThatNamesNoEncodingIsReadAsWindows1252)
{
    // PSPP wrote "café" and the label "Début" in Windows-1252; the script
    // took out the record that says so.
    const SpssImportResult r = ImportSpssFile(fixture("spss/no_encoding_windows1252.sav"), target());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The cells hold UTF-8: é is one byte in Windows-1252 but the two bytes C3 A9 here.
    EXPECT_EQ(cells(target()), (Rows{{"caf\xC3\xA9"}}));
    EXPECT_EQ(r.variables[0].description, QString::fromUtf8("Début"));
}

TEST_F(SpssImportTest, BadFilesGiveTheReasonAndLeaveNothing)
{
    // A truncated copy of a good file: ReadStat's own reason.
    QByteArray cut = readFile(fixture("spss/people.sav"));
    cut.truncate(cut.size() / 2);
    ASSERT_TRUE(writeFile(work + "cut.sav", cut));
    ASSERT_TRUE(writeFile(work + "text.sav", "id,name\n1,a\n"));
    const struct
    {
        QString file;
        QString message;
    } cases[] = {
        {work + "text.sav", "Cannot import text.sav: it is not an SPSS data file"},
        {work + "none.sav", "Cannot import none.sav: No such file or directory"},
        {fixture("people_quotes_missing.csv"), "Cannot import people_quotes_missing.csv: it is not an SPSS data file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Boxes collect over the loop, so each turn starts with none; otherwise the count of 1
        // would fail.
        InteractionService::instance().clearShownBoxes();
        // A file with the target's name from an earlier import must be gone as well, so that a
        // failed import is not mistaken for the old result.
        ASSERT_TRUE(writeFile(target() + ".str", "left by an earlier import"));
        EXPECT_EQ(DataDllImportSpssFile(c.file, target() + ".dbf"), 0);
        ASSERT_EQ(shownBoxes().size(), 1u);
        EXPECT_EQ(shownBoxes()[0].text, c.message);
        EXPECT_EQ(QDir(work).entryList({"NtrProj*"}, QDir::Files), QStringList());
    }
    InteractionService::instance().clearShownBoxes();
    EXPECT_EQ(DataDllImportSpssFile(work + "cut.sav", target() + ".dbf"), 0);
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_TRUE(shownBoxes()[0].text.startsWith("Cannot import cut.sav: ")) << shownBoxes()[0].text.toStdString();
    // The reason is ReadStat's wording, so the test asks just that some text follows the prefix.
    EXPECT_GT(shownBoxes()[0].text.size(), QString("Cannot import cut.sav: ").size());
    EXPECT_EQ(QDir(work).entryList({"NtrProj*"}, QDir::Files), QStringList());
}

TEST(DataDllFacade, EntriesWithoutAReplacementImportNothing)
{
    // LoadDataDll() reports success, but the three entries below answer with an empty text, which
    // means that nothing was imported.
    EXPECT_TRUE(LoadDataDll());
    EXPECT_EQ(DataDllImport("Monkey"), "");
    EXPECT_EQ(DataDllImportOdbcFile(), "");
    EXPECT_EQ(DataDllRunConversionWizard(), "");
}

} // namespace
