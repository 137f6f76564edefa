/*
 * Imports delimited files into a table in the work folder and reads back its fields, cells,
 * dictionary and side files. Sources are fixtures or small files written by the test itself. Most
 * tests use the bool wrapper, which reports trouble through boxes collected by the interaction
 * service; the stop test calls the underlying import for its fuller result. Failed imports are
 * also checked for what remains under the target name.
 */
#include "io/delimited_import.h"

#include "core/interaction.h"
#include "core/shared_flags.h"
#include "io_test_support.h"

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// ForceTabImport is a global that overrides the choice by file name, so it is reset even when a
// test ends early on a failed ASSERT.
class DelimitedImportTest : public IoTest
{
protected:
    void TearDown() override
    {
        ForceTabImport = false;
        IoTest::TearDown();
    }
    // The target is a path without extension; the import adds .dbf, .str and the like to it.
    bool import(const QString &source) { return ImportDelimitedTextFile(source, target()); }
};

// The example of the import rules: names, types, values and the dictionary
// worked out by hand from the file's four lines.
TEST_F(DelimitedImportTest, QuotesMissingNumbersAndDates)
{
    ASSERT_TRUE(import(fixture("people_quotes_missing.csv")));
    EXPECT_TRUE(shownBoxes().empty());
    EXPECT_EQ(workFiles(), QStringList({"NtrProj.dbf", "NtrProj.str"}));  // no labels: no .vlb

    const auto f = fields(target());
    // Four columns of the file plus the key column in front, so column n of the file is f[n],
    // counting from 1. The ASSERT also keeps the indexes below in range.
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0].name, "R3C_N0");
    EXPECT_EQ(f[0].type, 'C');
    EXPECT_EQ(f[0].length, 12);
    EXPECT_EQ(f[1].name, "ID");
    EXPECT_EQ(f[1].type, 'I');
    EXPECT_EQ(f[2].name, "NAME");
    EXPECT_EQ(f[2].kind, xbase::FieldKind::WideText);
    // The longest name, "Smith, Ann", has 10 characters with its comma and blank; the quotes
    // around it do not count.
    EXPECT_EQ(f[2].length, 10);
    EXPECT_EQ(f[3].name, "SCORE");
    EXPECT_EQ(f[3].type, 'B');
    // 12.5 has one decimal and 7 none; the column takes the larger number.
    EXPECT_EQ(f[3].decimals, 1);
    EXPECT_EQ(f[4].name, "BORN");
    EXPECT_EQ(f[4].type, 'D');
    // The rows leave out the key column, and a missing value reads as an empty string, whether it
    // is a number or a date.
    EXPECT_EQ(cells(target()), (Rows{{"1", "Smith, Ann", "12.5", "1990-05-01"},
                                     {"2", "O\"Brien", "", "1985-12-31"},
                                     {"3", "Bo", "7", ""}}));

    // Every case has a key like a new case of the data editor.
    xbase::Table t;
    t.open((target() + ".dbf").toStdString(), true);
    // Field 0 is the key: 10 characters, although the field itself is 12 wide.
    for (t.first(); !t.eof(); t.next())
        EXPECT_EQ(t.getText(0).size(), 10u);
    t.close();

    const VariableInfoList dict = dictionary(target());
    // The dictionary has an entry for the key too, so its indexes match those of the table's
    // fields.
    ASSERT_EQ(dict.count(), 5);
    const char *names[] = {"R3C_N0", "ID", "NAME", "SCORE", "BORN"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(dict[i].Name, names[i]);
        EXPECT_EQ(dict[i].Description, "");
    }
    EXPECT_EQ(dict[3].Decimal, 1);
    EXPECT_EQ(dict[1].VarType, ftInteger);
    EXPECT_EQ(dict[4].VarType, ftDate);
}

// One fixture and what it must become. names and types leave out the key, and types[i] is the
// letter for names[i].
struct FileCase
{
    const char *file;
    std::vector<std::string> names;
    std::string types;  // field letters after the key: I integer, B double, D date, V text, M memo
    Rows rows;
};

// The files of make_fixtures.py; its rows are the expected values.
TEST_F(DelimitedImportTest, FixtureFilesGiveTheirRows)
{
    // The three files with byte order marks hold the same rows in different encodings and must
    // read alike. A short row is filled with missing values, as the "4" row of ragged_rows.csv
    // shows, and columns without a single value become doubles. The euro literal is split before
    // its 5 because a hex escape would otherwise take the digit in.
    const FileCase cases[] = {
        {"quoted_separator_inside.csv", {"ID", "NAME", "NOTE"}, "IVV",
         {{"1", "Smith, Ann", "said \"hi\""}, {"2", "padded", ""}, {"3", "O\"Brien", "a,b,c"}}},
        {"line_breaks_in_quotes.csv", {"ID", "TEXT"}, "IV",
         {{"1", "line one\r\nline two"}, {"2", "a\nb"}, {"3", "c\rd"}}},
        {"utf8_bom.csv", {"NAME", "CITY"}, "VV",
         {{"Zo\xC3\xAB", "K\xC3\xB6ln"}, {"\xC5\x81ukasz", "\xE6\x9D\xB1\xE4\xBA\xAC"}}},
        {"utf16le_bom.csv", {"NAME", "CITY"}, "VV",
         {{"Zo\xC3\xAB", "K\xC3\xB6ln"}, {"\xC5\x81ukasz", "\xE6\x9D\xB1\xE4\xBA\xAC"}}},
        {"utf16be_bom.csv", {"NAME", "CITY"}, "VV",
         {{"Zo\xC3\xAB", "K\xC3\xB6ln"}, {"\xC5\x81ukasz", "\xE6\x9D\xB1\xE4\xBA\xAC"}}},
        {"windows1252_bytes.csv", {"WORD", "N"}, "VI",
         {{"caf\xC3\xA9", "1"}, {"na\xC3\xAFve", "2"}, {"\xE2\x82\xAC" "5", "3"}}},
        {"semicolon_decimal_comma.csv", {"X", "Y", "LABEL"}, "BIV", {{"1.5", "10", "a"}, {"2.25", "-3", "b"}}},
        {"r_write_csv_na.csv", {"VAR1", "ID", "SCORE", "GROUP"}, "IIBV",
         {{"1", "1", "2.5", "a"}, {"2", "2", "", "b"}, {"3", "", "4", "NA"}}},
        {"ragged_rows.csv", {"A", "B", "C"}, "III", {{"1", "2", "3"}, {"4", "", ""}, {"5", "6", "7"}}},
        {"header_only.csv", {"ALPHA", "BETA"}, "BB", {}},
    };
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.file);
        // Each case uses the same target, so every import after the first also has to replace the
        // table of the one before.
        ASSERT_TRUE(import(fixture(c.file)));
        const auto f = fields(target());
        ASSERT_EQ(f.size(), c.names.size() + 1);
        // The key in f[0] is skipped by the i + 1.
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(f[i + 1].name, c.names[i]);
            EXPECT_EQ(f[i + 1].type, c.types[i]);
        }
        EXPECT_EQ(cells(target()), c.rows);
    }
    EXPECT_TRUE(shownBoxes().empty());
}

TEST_F(DelimitedImportTest, NamesThatDifferFromTheirCellKeepItAsDescription)
{
    const QString source = work + "names.csv";
    // Four ways to a name: the blank and signs after Score shrink to one underscore, the first x
    // is only put in capitals, the second x clashes with it and becomes X2, and R3C_N0 clashes
    // with the key column and becomes R3C_N02.
    ASSERT_TRUE(writeFile(source, "Score (%),x,x,R3C_N0\n1,2,3,4\n"));
    ASSERT_TRUE(import(source));
    const VariableInfoList dict = dictionary(target());
    ASSERT_EQ(dict.count(), 5);
    EXPECT_EQ(dict[1].Name, "SCORE_");
    EXPECT_EQ(dict[1].Description, "Score (%)");
    EXPECT_EQ(dict[2].Name, "X");
    // A change of case alone is not worth a description; the second x gets one because its name
    // gained a digit.
    EXPECT_EQ(dict[2].Description, "");
    EXPECT_EQ(dict[3].Name, "X2");
    EXPECT_EQ(dict[3].Description, "x");
    EXPECT_EQ(dict[4].Name, "R3C_N02");
}

TEST_F(DelimitedImportTest, TheFileNameChoosesTabOrComma)
{
    // The case of the name does not matter, and .tab counts even before another extension, as in
    // x.tab.csv. The folder my.tables contains .tab as well, which shows that only the file name
    // is examined.
    const struct
    {
        const char *name;
        bool tab;
    } cases[] = {
        {"data.tsv", true},  {"DATA.TAB", true}, {"x.tab.csv", true},
        {"data.txt", false}, {"TEMP.DAT", false}, {"a.csv", false},
        {"my.tables/a.csv", false},  // a folder's name says nothing
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsTabSeparatedSource(work + c.name), c.tab) << c.name;
    ForceTabImport = true;
    // The flag wins over a name that was answered with false in the table above.
    EXPECT_TRUE(IsTabSeparatedSource(work + "data.txt"));

    // A tab-separated file named like that keeps its commas inside cells.
    ForceTabImport = false;
    const QString source = work + "x.tab.csv";
    // With the tab as separator the comma in 1,5 is free to be a decimal comma, so the cell is
    // stored as 1.5 and not split in two.
    ASSERT_TRUE(writeFile(source, "a\tb\r\n1,5\t2\r\n"));
    ASSERT_TRUE(import(source));
    EXPECT_EQ(cells(target()), (Rows{{"1.5", "2"}}));
}

// A damaged or absent file and the full text of the box it must raise.
struct BadCase
{
    const char *file;
    const char *message;
};

// A damaged file gives one box naming the file and the reason, false, and
// nothing under the target name (also no file an earlier import left).
TEST_F(DelimitedImportTest, BadFilesGiveOneClearErrorAndLeaveNothing)
{
    const BadCase cases[] = {
        {"too_many_fields.csv", "Cannot import too_many_fields.csv: line 3 has 3 fields, the first line 2"},
        {"empty.csv", "Cannot import empty.csv: the file holds no variable names"},
        {"blank_lines_only.csv", "Cannot import blank_lines_only.csv: the file holds no variable names"},
        {"unclosed_quote.csv", "Cannot import unclosed_quote.csv: line 3: a quoted field is not closed"},
        {"binary_file.dat", "Cannot import binary_file.dat: it is not a text file"},
        {"no_such_file.csv", "Cannot import no_such_file.csv: No such file or directory"},
    };
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.file);
        // Boxes pile up in the service; clearing them makes the count of 1 below hold for this
        // case alone.
        InteractionService::instance().clearShownBoxes();
        // Planted again for each case, because the import before it has removed the last one. The
        // file that does not exist must clear it too.
        ASSERT_TRUE(writeFile(target() + ".str", "left by an earlier import"));
        EXPECT_FALSE(import(fixture(c.file)));
        ASSERT_EQ(shownBoxes().size(), 1u);
        EXPECT_EQ(shownBoxes()[0].kind, BoxKind::Error);
        EXPECT_EQ(shownBoxes()[0].text, c.message);
        EXPECT_EQ(workFiles(), QStringList());
    }
}

TEST_F(DelimitedImportTest, TablesTheEngineCannotMakeGiveItsReason)
{
    // 2,100 columns: more field descriptors than a table header holds.
    QByteArray wide;
    // A line of names is enough, as the limit concerns the columns and not the rows.
    for (int i = 0; i < 2100; ++i)
        wide += (i ? ",c" : "c") + QByteArray::number(i);
    ASSERT_TRUE(writeFile(work + "wide.csv", wide + "\n"));
    EXPECT_FALSE(import(work + "wide.csv"));
    ASSERT_EQ(shownBoxes().size(), 1u);
    // The count in the message is 2101 because the key column is added to the 2,100 of the file.
    EXPECT_EQ(shownBoxes()[0].text, "Cannot import wide.csv: Too many fields (2101) for one table");

    // 300 texts of 254 characters: a record far beyond 65,500 bytes.
    QByteArray header, row;
    // 300 times 254 is 76,200 characters, over the limit even at one byte each. The cells must
    // stay at 254, which is still a text field; a much longer cell would become a memo and no
    // longer fill the record.
    for (int i = 0; i < 300; ++i) {
        header += (i ? ",t" : "t") + QByteArray::number(i);
        row += (i ? "," : "") + QByteArray(254, 'x');
    }
    ASSERT_TRUE(writeFile(work + "long.csv", header + "\n" + row + "\n"));
    InteractionService::instance().clearShownBoxes();
    EXPECT_FALSE(import(work + "long.csv"));
    ASSERT_EQ(shownBoxes().size(), 1u);
    // Only the start and end of the message are compared, so the exact record length is not fixed
    // here.
    EXPECT_TRUE(shownBoxes()[0].text.startsWith("Cannot import long.csv: The record length "));
    EXPECT_TRUE(shownBoxes()[0].text.endsWith(" exceeds 65,500 bytes"));
    EXPECT_EQ(QDir(work).entryList({"NtrProj*"}, QDir::Files), QStringList());
}

TEST_F(DelimitedImportTest, StopLeavesNothingAndShowsNothing)
{
    QByteArray text = "a,b\n";
    for (int i = 0; i < 20000; ++i)
        text += QByteArray::number(i) + "," + QByteArray::number(i * 2) + "\n";
    ASSERT_TRUE(writeFile(work + "long.csv", text));
    StopAtProgress stop(60);  // in the second pass, while the table is written
    InteractionService::instance().setMode(InteractionService::Mode::Interactive);
    InteractionService::instance().setAdapter(&stop);
    // Called directly because its result tells a stop from a failure, which the wrapper's single
    // bool cannot do.
    const DelimitedImportResult r = ImportDelimitedText(work + "long.csv", target(), false);
    // The adapter lives on this test's stack, so the service must let go of it before the test
    // ends.
    InteractionService::instance().setAdapter(nullptr);
    InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(QDir(work).entryList({"NtrProj*"}, QDir::Files), QStringList());
    // A stop must also take the progress display down, not just end the work.
    EXPECT_FALSE(InteractionService::instance().progress().visible);

    // Without a stop the same file imports whole.
    ASSERT_TRUE(import(work + "long.csv"));
    EXPECT_EQ(cells(target()).size(), 20000u);
    // No box has been cleared in this test, so this covers the stopped import as well as the whole
    // one.
    EXPECT_TRUE(shownBoxes().empty());
}

TEST_F(DelimitedImportTest, LegacyProjectsStoreWhatWindows1252LacksAsQuestionMarks)
{
    SetProjectTextMode(true);
    ASSERT_TRUE(import(fixture("utf8_bom.csv")));
    const auto f = fields(target());
    // The same fixture gives wide text fields in the other mode; here the field is of the narrow
    // kind.
    EXPECT_EQ(f[1].kind, xbase::FieldKind::Text);  // VARCHAR
    // Ł and the two characters of 東京 are not in Windows-1252.
    EXPECT_EQ(cells(target()), (Rows{{"Zo\xC3\xAB", "K\xC3\xB6ln"}, {"?ukasz", "??"}}));
    // Lost characters do not fail the import, so the box is information and not an error. The
    // count is one for the first letter of ?ukasz and two for the city; ë and ö exist in
    // Windows-1252 and are kept.
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_EQ(shownBoxes()[0].kind, BoxKind::Information);
    EXPECT_TRUE(shownBoxes()[0].text.startsWith("3 character(s) of NtrProj.dbf"));
}

} // namespace
