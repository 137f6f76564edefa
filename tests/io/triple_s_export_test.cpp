/*
 * Exports small tables built in a working folder and compares the description and the fixed-column
 * data file with texts worked out by hand. The export gets no more than the output path as
 * argument: the table, its file name, the variable dictionary and the date reach it through shared
 * state, so a test fills these before it calls WriteTripleSFile. The outcome is judged from the
 * return value, the files left in the folder and the boxes shown. The number formatting is checked
 * on its own, without a table.
 */
#include "io/triple_s_writer.h"

#include "core/project_state.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "core/startup_state.h"
#include "data/data_set.h"
#include "io/triple_s_reader.h"
#include "platform/safe_write.h"
#include "io_test_support.h"

#include <QXmlStreamReader>

#include <vector>

namespace {

class TripleSExportTest : public DataTableTest
{
protected:
    // The fixed date keeps the date line of the description the same on every run: month first,
    // without leading zeros, as 2/3/2025.
    void SetUp() override
    {
        DataTableTest::SetUp();
        TripleSExportToday = [] { return QDate(2025, 2, 3); };
    }
    // The hook outlives the fixture, so the real date is put back for later tests of the same
    // process.
    void TearDown() override
    {
        TripleSExportToday = [] { return QDate::currentDate(); };
        DataTableTest::TearDown();
    }

    // The table as the data file of the project.
    void makeTable(const std::string &definitions)
    {
        DataFileName = work + "NtrProj.dbf";
        DataTableTest::makeTable(definitions);
    }
    // The table of the example: X (float, 1 decimal), SEX (integer with
    // labels), NAME (text).
    void makeExample()
    {
        // The key R3C_N0 is field 0, so X, SEX and NAME are entries 1 to 3 of VarInfoList, the
        // numbers they also get as ident.
        makeTable("R3C_N0,C,12;X,DOUBLE,8,1,NULL;SEX,INTEGER,NULL;NAME,NVARCHAR,10,NULL");
        VarInfoList[1].Decimal = 1;
        VarInfoList[1].Description = "Score <1>";
        VarInfoList[2].Description = QString::fromUtf8("Sex \xC3\xA9");
        // Value labels make an integer field a single with codes; without them it is exported as a
        // quantity, as AGE is in the next test.
        VarInfoList[2].ValueLabel = {"1 = 'Male'", "2 = 'Female'"};
        append({{"X", xbase::Value::number(2.5)}, {"SEX", xbase::Value::number(1)}, {"NAME", xbase::Value::string("Bo")}});
        // X is left out and stays NULL. The export writes blanks for it and keeps it out of the
        // range, which runs from -1 to 2.5.
        append({{"SEX", xbase::Value::number(2)}, {"NAME", xbase::Value::string("Ann")}});
        append({{"X", xbase::Value::number(-1)}, {"NAME", xbase::Value::string("")}});
    }
    QString out(const char *name = "out.sss") const { return work + name; }
};

// The lines of the description and the data file, written by hand from the
// layout of a Triple-S 1.2 description: X is 3 wide ("2.5"), SEX 1, NAME 3.
TEST_F(TripleSExportTest, ExampleGivesTheDescriptionAndDataLines)
{
    makeExample();
    ASSERT_TRUE(WriteTripleSFile(out()));
    EXPECT_TRUE(shownBoxes().empty());

    // NAME has no description, so its block has no label line. Tabs and CR LF line ends are part
    // of the comparison.
    const QByteArray expected = "\xEF\xBB\xBF"
                                "<?xml version=\"1.0\"?>\r\n"
                                "<sss version=\"1.2\">\r\n"
                                "\t<date>2/3/2025</date>\r\n"
                                "\t<origin>Notarium - NtrProj.dbf</origin>\r\n"
                                "\t<survey>\r\n"
                                "\t\t<title>NtrProj.dbf</title>\r\n"
                                "\t\t<record ident=\"A\">\r\n"
                                "\t\t\t<variable ident=\"1\" type=\"quantity\">\r\n"
                                "\t\t\t<name>X</name>\r\n"
                                "\t\t\t<label>Score &lt;1&gt;</label>\r\n"
                                "\t\t\t<position start=\"1\" finish=\"3\" />\r\n"
                                "\t\t\t<values>\r\n"
                                "\t\t\t\t<range from=\"-1\" to=\"2.5\" />\r\n"
                                "\t\t\t</values>\r\n"
                                "\t\t\t</variable>\r\n"
                                "\t\t\t<variable ident=\"2\" type=\"single\">\r\n"
                                "\t\t\t<name>SEX</name>\r\n"
                                "\t\t\t<label>Sex &#233;</label>\r\n"
                                "\t\t\t<position start=\"4\" finish=\"4\" />\r\n"
                                "\t\t\t<values>\r\n"
                                "\t\t\t\t<value code=\"1\">Male</value>\r\n"
                                "\t\t\t\t<value code=\"2\">Female</value>\r\n"
                                "\t\t\t</values>\r\n"
                                "\t\t\t</variable>\r\n"
                                "\t\t\t<variable ident=\"3\" type=\"character\">\r\n"
                                "\t\t\t<name>NAME</name>\r\n"
                                "\t\t\t<position start=\"5\" finish=\"7\" />\r\n"
                                "\t\t\t<size>3</size>\r\n"
                                "\t\t\t</variable>\r\n"
                                "\t\t</record>\r\n"
                                "\t</survey>\r\n"
                                "</sss>\r\n";
    const QByteArray description = readFile(out());
    EXPECT_EQ(description, expected);
    // Numbers stand at the right of their columns and texts at the left: "2.5" in columns 1 to 3,
    // "1" in column 4, "Bo " in columns 5 to 7. The second line begins with three blanks for the
    // missing X.
    EXPECT_EQ(readFile(out("out.ASC")), QByteArray("2.51Bo \r\n   2Ann\r\n -1    \r\n"));
    EXPECT_EQ(workFiles(), QStringList({"NtrProj.dbf", "out.ASC", "out.sss"}));  // no temporary files left
    EXPECT_EQ(table.recno(), 1u);

    QXmlStreamReader xml(description);
    // atEnd() is also true after an error, so the loop ends on a broken description too, and
    // hasError() tells the two apart.
    while (!xml.atEnd())
        xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();

    // Read back: the same names, labels and values; the empty cells are
    // missing values.
    table.close();
    ASSERT_TRUE(ReadTripleSFile(out(), work + "Back"));
    const VariableInfoList dict = dictionary(work + "Back");
    ASSERT_EQ(dict.count(), 4);
    EXPECT_EQ(dict[1].Name, "X");
    EXPECT_EQ(dict[1].Description, "Score <1>");
    EXPECT_EQ(dict[2].Name, "SEX");
    EXPECT_EQ(dict[2].Description, QString::fromUtf8("Sex \xC3\xA9"));
    EXPECT_EQ(dict[2].ValueLabel, QStringList({"1 = 'Male'", "2 = 'Female'"}));
    EXPECT_EQ(dict[3].Name, "NAME");
    xbase::Table back;
    back.open((work + "Back.dbf").toStdString(), true);
    // The numbers are dereferenced without a null check because the import stores a missing-value
    // number for blank columns, not NULL. A trip through the files thus turns the NULL of X into
    // SystemMissingValue and that of SEX into IntegerMissingValue.
    std::vector<std::vector<std::string>> rows;
    for (back.first(); !back.eof(); back.next())
        rows.push_back({QString::number(*back.getNumber(1), 'g', 17).toStdString(),
                        QString::number(*back.getNumber(2), 'g', 17).toStdString(),
                        back.isNull(3) ? std::string() : back.getText(3)});
    const std::string sys = QString::number(SystemMissingValue, 'g', 17).toStdString();
    const std::string intMissing = QString::number(IntegerMissingValue).toStdString();
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"2.5", "1", "Bo"}, {sys, "2", "Ann"}, {"-1", intMissing, ""}}));
}

// Line breaks, a single whose code is longer than its values, integer
// quantities, a variable without values, dates, logicals, characters the
// data file's code page lacks and the key, which is never written.
TEST_F(TripleSExportTest, KindsOfFieldsTakeTheirWidthsAndTexts)
{
    makeTable("R3C_N0,C,12;NOTE,MEMO,NULL;CODE,INTEGER,NULL;AGE,INTEGER,NULL;EMPTY,DOUBLE,8,2,NULL;"
              "DAY,DATE,NULL;OK,LOGICAL,NULL;CITY,NVARCHAR,10,NULL");
    // Code 10 occurs in the labels but in none of the rows, so the width of 2 can come from the
    // labels alone.
    VarInfoList[2].ValueLabel = {"1 = 'one'", "10 = 'ten'"};
    VarInfoList[3].Description = "two\nlines\r";
    // The three rows hold one break each, as CR LF, LF and CR. Each becomes one break tag of 5
    // characters, so the cells are 1 + 5 + 1 = 7 wide.
    append({{"NOTE", xbase::Value::string("a\r\nb")},
            {"CODE", xbase::Value::number(1)},
            {"AGE", xbase::Value::number(30)},
            {"DAY", xbase::Value::date(xbase::dayNumber(2025, 2, 3))},
            {"OK", xbase::Value::logical(true)},
            {"CITY", xbase::Value::string(QString::fromUtf8("\xCE\xA9rt").toStdString())}});  // Ωrt
    append({{"NOTE", xbase::Value::string("c\nd")}, {"CODE", xbase::Value::number(2)}, {"AGE", xbase::Value::number(5)},
            {"OK", xbase::Value::logical(false)}});
    // IntegerMissingValue is a number in the table but goes out as blanks, like NULL. OK is left
    // out here and goes out as 0, so the data file shows a NULL logical as false.
    append({{"NOTE", xbase::Value::string("e\rf")}, {"CODE", xbase::Value::number(IntegerMissingValue)}});
    ASSERT_TRUE(WriteTripleSFile(out()));

    const QString d = QString::fromUtf8(readFile(out()));
    EXPECT_FALSE(d.contains("R3C_N0"));
    // Cuts out the block of one variable: from its name back to the nearest opening tag, since the
    // type stands before the name, and forward to the closing tag.
    auto block = [&](const char *name) {
        const qsizetype at = d.indexOf(QStringLiteral("<name>%1</name>").arg(name));
        return d.mid(d.lastIndexOf("<variable", at), d.indexOf("</variable>", at) - d.lastIndexOf("<variable", at));
    };
    // a<br/>b: 7 characters
    EXPECT_TRUE(block("NOTE").contains("type=\"character\""));
    EXPECT_TRUE(block("NOTE").contains("<position start=\"1\" finish=\"7\" />"));
    EXPECT_TRUE(block("NOTE").contains("<size>7</size>"));
    // codes up to "10": 2 wide although the values are 1 wide
    EXPECT_TRUE(block("CODE").contains("type=\"single\""));
    EXPECT_TRUE(block("CODE").contains("<position start=\"8\" finish=\"9\" />"));
    EXPECT_TRUE(block("CODE").contains("<value code=\"10\">ten</value>"));
    EXPECT_TRUE(block("AGE").contains("type=\"quantity\""));
    EXPECT_TRUE(block("AGE").contains("<label>two<br/>lines<br/></label>"));
    EXPECT_TRUE(block("AGE").contains("<range from=\"5\" to=\"30\" />"));
    // A variable without a value still gets one column, here after 7 + 2 + 2 others, and the range
    // 0 to 0.
    EXPECT_TRUE(block("EMPTY").contains("<position start=\"12\" finish=\"12\" />"));
    EXPECT_TRUE(block("EMPTY").contains("<range from=\"0\" to=\"0\" />"));
    EXPECT_TRUE(block("DAY").contains("type=\"character\""));
    EXPECT_TRUE(block("DAY").contains("<size>10</size>"));
    EXPECT_TRUE(block("OK").contains("type=\"logical\""));
    // The width counts characters, not UTF-8 bytes, of which this text has 4.
    EXPECT_TRUE(block("CITY").contains("<size>3</size>"));

    // NOTE 7, CODE 2, AGE 2, EMPTY 1, DAY 10, OK 1, CITY 3; Ω is "?".
    EXPECT_EQ(readFile(out("out.ASC")).toStdString(), std::string("a<br/>b 130 2025-02-031?rt\r\n"
                                                               "c<br/>d 2 5           0   \r\n"
                                                               "e<br/>f               0   \r\n"));
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_EQ(shownBoxes()[0].kind, BoxKind::Information);
    EXPECT_TRUE(shownBoxes()[0].text.startsWith("1 character(s) of out.ASC")) << shownBoxes()[0].text.toStdString();
}

TEST_F(TripleSExportTest, LegacyProjectWritesWindows1252WithoutMark)
{
    makeExample();
    SetProjectTextMode(true);
    ASSERT_TRUE(WriteTripleSFile(out()));
    const QByteArray description = readFile(out());
    EXPECT_TRUE(description.startsWith("<?xml version=\"1.0\"?>\r\n"));
    EXPECT_TRUE(description.contains("<label>Sex &#233;</label>"));
    // No encoding is declared, so the parser takes the bytes as UTF-8. That works because é is
    // written as a reference; its bare Windows-1252 byte would be an error.
    QXmlStreamReader xml(description);
    while (!xml.atEnd())
        xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
}

TEST_F(TripleSExportTest, FilterHolds)
{
    makeExample();
    // setOrder() returns an error text, so an empty one means that order and filter were accepted.
    // The export follows the filter for the widths as well as for the rows.
    ASSERT_EQ(table.setOrder("RECNO()", "SEX = 2"), "");
    ASSERT_TRUE(WriteTripleSFile(out()));
    EXPECT_EQ(readFile(out("out.ASC")), QByteArray(" 2Ann\r\n"));  // X has no value: 1 wide
}

TEST_F(TripleSExportTest, FailedExportLeavesOldFiles)
{
    makeExample();
    // A folder that cannot hold the files.
    ASSERT_TRUE(writeFile(work + "plain.txt", "x"));
    EXPECT_FALSE(WriteTripleSFile(work + "plain.txt/out.sss"));
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_EQ(shownBoxes()[0].kind, BoxKind::Error);
    EXPECT_TRUE(shownBoxes()[0].text.startsWith("Cannot export out.sss: ")) << shownBoxes()[0].text.toStdString();

    // The data file cannot replace what is there: the old description stays
    // whole and no temporary file is left.
    ASSERT_TRUE(writeFile(out(), "old description"));
    // A folder takes the name of the data file. Description and data file belong together: if one
    // were replaced without the other, the columns would be read at the wrong positions.
    QDir().mkpath(out("out.ASC"));
    EXPECT_FALSE(WriteTripleSFile(out()));
    EXPECT_EQ(readFile(out()), QByteArray("old description"));
    EXPECT_EQ(workFiles(), QStringList({"NtrProj.dbf", "out.sss", "plain.txt"}));

    // The description would be its own data file.
    EXPECT_FALSE(WriteTripleSFile(work + "data.asc"));
    // The data file takes the name of the description with the ending ASC, here data.ASC, which is
    // the same file where letter case is ignored.
    EXPECT_FALSE(QFile::exists(work + "data.asc"));

    // A disk that fills when the data file is flushed: the export fails,
    // the older pair stays as it was and no temporary file is left.
    QDir(out("out.ASC")).removeRecursively();
    ASSERT_TRUE(writeFile(out("out.ASC"), "old data"));
    // The hook answers for the flush of whatever file is being written. It is global, so it is
    // cleared right after the export.
    platform::SafeWriteFlushCheck = [](const QString &) { return false; };
    EXPECT_FALSE(WriteTripleSFile(out()));
    platform::SafeWriteFlushCheck = nullptr;
    EXPECT_EQ(readFile(out()), QByteArray("old description"));
    EXPECT_EQ(readFile(out("out.ASC")), QByteArray("old data"));
    EXPECT_EQ(workFiles(), QStringList({"NtrProj.dbf", "out.ASC", "out.sss", "plain.txt"}));
    EXPECT_TRUE(shownBoxes().back().text.startsWith("Cannot export out.sss: "));
}

// More cell text than the export keeps in memory: the texts go through its
// temporary file, which is gone afterwards.
TEST_F(TripleSExportTest, LargeTableKeepsEveryCase)
{
    makeTable("R3C_N0,C,12;N,INTEGER,NULL;T,NVARCHAR,120,NULL");
    // Every 1000th record has the text "short", the others 100 x and their number. The longest
    // texts come after record 10000, so the width of 105 is known only well into the table, and
    // earlier lines have to be padded to it as well.
    const std::string filler(100, 'x');
    const int records = 50000;  // about 5 MB of cell text
    for (int i = 1; i <= records; ++i)
        append({{"N", xbase::Value::number(i)},
                {"T", xbase::Value::string(i % 1000 == 0 ? std::string("short") : filler + std::to_string(i))}});
    ASSERT_TRUE(WriteTripleSFile(out()));
    EXPECT_EQ(workFiles(), QStringList({"NtrProj.dbf", "out.ASC", "out.sss"}));

    // N is 5 wide (50000), T 105 (100 x and 5 digits); each line ends CR LF.
    const QByteArray data = readFile(out("out.ASC"));
    // All lines are 112 bytes long with their CR LF, so the size alone shows a lost or doubled
    // record.
    ASSERT_EQ(data.size(), qsizetype(records) * (5 + 105 + 2));
    for (int i : {1, 999, 1000, 31415, records}) {
        SCOPED_TRACE(i);
        // Record 1000, for example, begins at byte 999 * 112 = 111888.
        const QByteArray line = data.mid(qsizetype(i - 1) * 112, 112);
        std::string expected = std::to_string(i);
        expected.insert(0, 5 - expected.size(), ' ');
        std::string text = i % 1000 == 0 ? std::string("short") : filler + std::to_string(i);
        text.resize(105, ' ');
        EXPECT_EQ(line.toStdString(), expected + text + "\r\n");
    }
}

struct NumberCase
{
    double value;
    const char *text;
};

// 0.1 + 0.2 is 0.30000000000000004 as a double, and rounding to 15 digits makes it 0.3. The form
// is chosen after rounding: 999999999999999.9 is below 1E15 but rounds up to it and takes the
// exponent form. Negative zero loses its sign.
TEST(TripleSText, FormatNumberDotIsLocaleFree)
{
    // 15 significant digits rounded by hand; exponent form below 1E-5 and
    // from 1E15.
    const NumberCase cases[] = {
        {2.5, "2.5"},
        {-1, "-1"},
        {0, "0"},
        {-0.0, "0"},
        {100, "100"},
        {-1234.5, "-1234.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {1.5e-7, "1.5E-7"},
        {123456789012345, "123456789012345"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {12345678901234567.0, "1.23456789012346E16"},
        {1.7976931348623157e308, "1.79769313486232E308"},
        {999999999999999.9, "1E15"},
        {0.05, "0.05"},
        {-0.125, "-0.125"},
        {99.5, "99.5"},
        {123456.789012, "123456.789012"},
        {-0.00025, "-0.00025"},
        {1234567890.5, "1234567890.5"},
        {0.1234567, "0.1234567"},
    };
    for (const NumberCase &c : cases)
        EXPECT_EQ(FormatNumberDot(c.value), QString::fromLatin1(c.text)) << c.text;
}

} // namespace
