/*
 * Imports Triple-S descriptions with their data files into a table in the working folder and
 * compares the result with values read off the columns by hand. import() runs the reader towards
 * target(); values(), layout() and dictionary() then open what was written, while boxTexts() and
 * nothingMade() judge a refusal. Boxes add up during a test, so tests that import several times
 * clear them before they count. Later tests cover encodings, data files named by the description,
 * failures and a stop by the user; the text functions and the fuzz corpus run without the fixture.
 */
#include "io/triple_s_reader.h"

#include "core/interaction.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "fuzz_replay.h"
#include "io_test_support.h"
#include "triple_s_fuzz_harness.h"

#include <QDir>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The fixture folder is a macro that must be a string literal, since it is joined to the next
// literal at compile time.
QString sss(const QString &name)
{
    return QStringLiteral(TOLVARA_FIXTURES "/triple_s/") + name;
}

// 17 significant digits tell any two different doubles apart, so equal texts mean equal values.
// Short fractions such as 25.5 still print short, but 0.1 would print as 0.10000000000000001.
std::string num(double x)
{
    return QString::number(x, 'g', 17).toStdString();
}

// Written by num() as the cells are, so that they compare equal to what values() returns.
const std::string kIntMissing = num(IntegerMissingValue);
const std::string kSysMissing = num(SystemMissingValue);

class TripleSImportTest : public IoTest
{
protected:
    // The target has no extension: the reader adds .dbf, .str and .vlb to it.
    bool import(const QString &source) { return ReadTripleSFile(source, target()); }

    // Every cell after the key: "" for NULL, numbers in full, logical T/F,
    // texts as stored.
    static Rows values(const QString &base)
    {
        xbase::Table t;
        t.open((base + ".dbf").toStdString(), true);
        Rows rows;
        for (t.first(); !t.eof(); t.next()) {
            std::vector<std::string> row;
            for (int i = 1; i < t.fieldCount(); ++i) {
                const xbase::Field &f = t.field(i);
                // NULL has to be asked first, because the getters below are dereferenced. An empty
                // text also gives "", so the rows do not tell it from NULL.
                if (t.isNull(i))
                    row.push_back({});
                else if (f.type == 'L')
                    row.push_back(*t.getLogical(i) ? "T" : "F");
                else if (f.isNumeric())
                    row.push_back(num(*t.getNumber(i)));
                else
                    row.push_back(t.getText(i));
            }
            rows.push_back(row);
        }
        return rows;
    }

    // Field names and type letters after the key ("QI" ...).
    static std::pair<std::vector<std::string>, std::string> layout(const QString &base)
    {
        std::vector<std::string> names;
        std::string types;
        const auto f = fields(base);
        for (std::size_t i = 1; i < f.size(); ++i) {
            names.push_back(f[i].name);
            types += f[i].type;
        }
        return {names, types};
    }

    QStringList boxTexts() const
    {
        QStringList texts;
        for (const BoxRecord &b : shownBoxes())
            texts << b.text;
        return texts;
    }

    // Looks for files whose names begin with that of the target, which covers the table and the
    // files beside it. An older import under the same name counts too, so a refusal has to remove
    // that as well.
    bool nothingMade() const { return QDir(work).entryList({"NtrProj*"}, QDir::Files).isEmpty(); }
};

// The survey of six variables, worked out by hand from survey.sss and the
// columns of survey.asc (see make_fixtures.py).
TEST_F(TripleSImportTest, SurveyGivesNamesLabelsAndCases)
{
    ASSERT_TRUE(import(sss("survey.sss")));
    EXPECT_TRUE(shownBoxes().empty());
    EXPECT_EQ(workFiles(), QStringList({"NtrProj.dbf", "NtrProj.str", "NtrProj.vlb"}));

    const auto f = fields(target());
    ASSERT_EQ(f.size(), 11u);
    EXPECT_EQ(f[0].name, "R3C_N0");
    const auto [names, types] = layout(target());
    EXPECT_EQ(names, (std::vector<std::string>{"Q1", "Q2_1", "Q2_2", "Q2_3", "AGE", "ST_ANSWER", "OK", "Q6_1",
                                               "Q6_2", "Q6_3"}));
    EXPECT_EQ(types, "IIIIBVLIII");
    EXPECT_EQ(f[5].decimals, 2);  // range 0 to 99.5: the larger of 2 and 1
    EXPECT_EQ(f[6].length, 6);
    EXPECT_EQ(f[6].kind, xbase::FieldKind::WideText);

    // Line 1 "110125.5Bo    10112  ", line 2 "2010    Ann   0      ".
    EXPECT_EQ(values(target()), (Rows{{"1", "1", "0", "1", "25.5", "Bo", "T", "1", "12", kIntMissing},
                                      {"2", "0", "1", "0", kSysMissing, "Ann", "F", kIntMissing, kIntMissing,
                                       kIntMissing}}));

    const VariableInfoList dict = dictionary(target());
    ASSERT_EQ(dict.count(), 11);
    for (int i = 1; i < dict.count(); ++i) {
        SCOPED_TRACE(dict[i].Name.toStdString());
        EXPECT_EQ(dict[i].Alignment, 1);
        EXPECT_TRUE(dict[i].Range2);
        EXPECT_TRUE(dict[i].Range3);
    }
    EXPECT_EQ(dict[1].Description, "Sex");
    EXPECT_EQ(dict[1].ValueLabel, QStringList({"1 = 'Male'", "2 = 'Female'"}));
    // Each field of a multiple is described by the label of the question and that of its code, and
    // has NO and YES as its own value labels.
    const char *brands[] = {"Brands - Alpha", "Brands - Beta", "Brands - Gamma"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dict[2 + i].Description, brands[i]);
        EXPECT_EQ(dict[2 + i].ValueLabel, QStringList({"0 = 'NO'", "1 = 'YES'"}));
    }
    EXPECT_EQ(dict[5].Decimal, 2);
    EXPECT_EQ(dict[6].Description, "");
    ASSERT_EQ(dict[8].ValueLabel.size(), 12);
    EXPECT_EQ(dict[8].ValueLabel.front(), "1 = 'A'");
    EXPECT_EQ(dict[8].ValueLabel.back(), "12 = 'L'");
    // The twelve labels of a spread are kept once, at its first subfield, entry 8. The other
    // subfields have none and point to that entry; -1 means that a variable has its own.
    EXPECT_EQ(dict[8].LinkToVar, -1);
    EXPECT_EQ(dict[9].LinkToVar, 8);
    EXPECT_EQ(dict[10].LinkToVar, 8);
    EXPECT_TRUE(dict[9].ValueLabel.isEmpty());
    // A subfield is described by the label of the code of its number.
    EXPECT_EQ(dict[8].Description, " A");
    EXPECT_EQ(dict[10].Description, " C");
}

struct EdgeCase
{
    const char *what;
    const char *variables;  // inside <record>; a text starting "<sss" is the whole description
    const char *data;       // the lines of the .asc, "" for none
    // Empty for a case that must be refused; the test takes the expected result of the import from
    // this. Names are the fields after the key, made unique where needed: with Q_1 taken, the
    // first code of the multiple Q becomes Q_12 and the second stays Q_2. A name that is taken or
    // unusable becomes VAR and the number of the variable.
    std::vector<std::string> names;
    std::string types;
    // One list per data line, in the form of values(). It separates unreadable from absent: for a
    // single in columns 3 to 6, "xx123x" ends in a letter and gives NULL, while "xx123" stops
    // before column 6 and gives the missing value.
    Rows rows;
    QStringList box;        // the one box shown; empty when none
};

// Wraps the variables in a minimal description with a version. A text that brings its own root
// passes unchanged, which the case of a root without attributes needs.
QByteArray descriptionOf(const char *variables)
{
    const QByteArray v(variables);
    if (v.startsWith("<sss"))
        return v;
    return "<?xml version=\"1.0\"?>\r\n<sss version=\"1.2\"><survey><record ident=\"A\">\r\n" + v
           + "\r\n</record></survey></sss>\r\n";
}

// The rules of the description and of the data lines, case by case; every
// expected value is read off the description and the columns by hand.
TEST_F(TripleSImportTest, EdgeCasesGiveTheirFieldsOrTheirBox)
{
    // Widths and names follow from the codes. With codes up to 9 a single needs one digit, so
    // "1234" in its columns gives 4. A spread without width shares its columns evenly: 6 by 3
    // makes "01", " 2" and "12", while 7 cannot be shared and is refused. Names hold 10
    // characters: LONGNAME123 with code 10 is cut to 7 and becomes LONGNAM_10, and SPREADNAME is
    // cut to 7 for all its subfields because the largest number, 12, needs that room.
    const EdgeCase cases[] = {
        {"root without attributes",
         "<sss><survey><record ident=\"A\"><variable ident=\"1\" type=\"logical\"><name>A</name>"
         "<position start=\"1\"/></variable></record></survey></sss>",
         "1\r\n", {}, "", {}, {"This is not a valid Triple-s file"}},
        {"start without finish is one character",
         "<variable ident=\"1\" type=\"quantity\"><name>N</name><position start=\"5\"/></variable>",
         "abcd7xyz\r\n", {"N"}, "B", {{"7"}}, {}},
        {"a single is read from its last characters",
         "<variable ident=\"1\" type=\"single\"><name>S</name><position start=\"3\" finish=\"6\"/><values>"
         "<value code=\"1\">a</value><value code=\"2\">b</value><value code=\"3\">c</value><value code=\"4\">d</value>"
         "<value code=\"5\">e</value><value code=\"6\">f</value><value code=\"7\">g</value><value code=\"8\">h</value>"
         "<value code=\"9\">i</value></values></variable>",
         "xx1234\r\nxx1230\r\nxx123\r\nxx123x\r\n", {"S"}, "I",
         // 4; code 0 stays 0; a line ending before column 6 is empty; "x" is no integer
         {{"4"}, {"0"}, {kIntMissing}, {""}}, {}},
        {"multiple codes read their own column",
         "<variable ident=\"1\" type=\"multiple\"><name>M</name><position start=\"1\" finish=\"3\"/><values>"
         "<value code=\"1\">a</value><value code=\"2\">b</value><value code=\"3\">c</value></values></variable>",
         "101\r\n010\r\n1", {"M_1", "M_2", "M_3"}, "III", {{"1", "0", "1"}, {"0", "1", "0"}, {"1", "0", "0"}}, {}},
        {"spread without width on 6 characters",
         "<variable ident=\"1\" type=\"multiple\"><name>P</name><position start=\"1\" finish=\"6\"/>"
         "<spread subfields=\"3\"/><values><value code=\"1\">a</value></values></variable>",
         "01 212\r\n00  x \r\n", {"P_1", "P_2", "P_3"}, "III",
         // 0, empty and text that is no number are missing in a subfield
         {{"1", "2", "12"}, {kIntMissing, kIntMissing, kIntMissing}}, {}},
        {"spread without width on 7 characters",
         "<variable ident=\"1\" type=\"multiple\"><name>P</name><position start=\"1\" finish=\"7\"/>"
         "<spread subfields=\"3\"/><values><value code=\"1\">a</value></values></variable>",
         "", {}, "", {}, {"P size is invalid."}},
        {"names taken, the key's name and a digit first",
         "<variable ident=\"1\" type=\"logical\"><name>r3c_n0</name><position start=\"1\"/></variable>"
         "<variable ident=\"2\" type=\"logical\"><name>A</name><position start=\"2\"/></variable>"
         "<variable ident=\"3\" type=\"logical\"><name>a</name><position start=\"3\"/></variable>"
         "<variable ident=\"4\" type=\"logical\"><name>é-tat très long</name><position start=\"4\"/></variable>"
         "<variable ident=\"5\" type=\"logical\"><name>7</name><position start=\"5\"/></variable>",
         "10101\r\n", {"VAR1", "A", "VAR3", "E_TAT_TRES", "VAR5"}, "LLLLL", {{"T", "F", "T", "F", "T"}}, {}},
        {"a made name already given is made unique",
         "<variable ident=\"1\" type=\"logical\"><name>Q_1</name><position start=\"1\"/></variable>"
         "<variable ident=\"2\" type=\"multiple\"><name>Q</name><position start=\"2\" finish=\"3\"/><values>"
         "<value code=\"1\">a</value><value code=\"2\">b</value></values></variable>",
         "111\r\n", {"Q_1", "Q_12", "Q_2"}, "LII", {{"T", "1", "1"}}, {}},
        {"long multiple and spread names leave room for the code",
         "<variable ident=\"1\" type=\"multiple\"><name>LONGNAME123</name><position start=\"1\" finish=\"10\"/>"
         "<values><value code=\"10\">x</value></values></variable>"
         "<variable ident=\"2\" type=\"multiple\"><name>SPREADNAME</name><position start=\"11\" finish=\"22\"/>"
         "<spread subfields=\"12\" width=\"1\"/><values><value code=\"1\">a</value></values></variable>",
         "", {"LONGNAM_10", "SPREADN_1", "SPREADN_2", "SPREADN_3", "SPREADN_4", "SPREADN_5", "SPREADN_6",
              "SPREADN_7", "SPREADN_8", "SPREADN_9", "SPREADN_10", "SPREADN_11", "SPREADN_12"},
         "IIIIIIIIIIIII", {}, {}},
        {"character of 151 is a memo, of 150 a text",
         "<variable ident=\"1\" type=\"character\"><name>LONG</name><position start=\"1\" finish=\"151\"/>"
         "<size>151</size></variable>"
         "<variable ident=\"2\" type=\"character\"><name>SHORT</name><position start=\"152\" finish=\"301\"/>"
         "<size>150</size></variable>",
         "  one<br/>two", {"LONG", "SHORT"}, "WV", {{"one\r\ntwo", ""}}, {}},
        {"values the fields cannot hold",
         "<variable ident=\"1\" type=\"single\"><name>S</name><position start=\"1\" finish=\"11\"/><values>"
         "<value code=\"10000000000\">big</value></values></variable>"
         "<variable ident=\"2\" type=\"quantity\"><name>Q</name><position start=\"12\" finish=\"16\"/></variable>",
         "9999999999912345\r\n         121e999\r\n            abc\r\n         -2+1.5\r\n",
         {"S", "Q"}, "IB",
         {{"", "12345"}, {"12", kSysMissing}, {kIntMissing, kSysMissing}, {"-2", "1.5"}}, {}},
        {"every failed check, one line each",
         "<variable ident=\"1\" type=\"quantity\"><name>nostart</name></variable>"
         "<variable ident=\"2\" type=\"logical\"><name>back</name><position start=\"5\" finish=\"3\"/></variable>"
         "<variable ident=\"3\" type=\"logical\"><position start=\"1\"/></variable>"
         "<variable ident=\"4\" type=\"single\"><name>nocodes</name><position start=\"1\"/></variable>"
         "<variable ident=\"5\" type=\"single\"><name>small</name><position start=\"1\"/><values>"
         "<value code=\"10\">x</value></values></variable>"
         "<variable ident=\"6\" type=\"multiple\"><name>mult</name><position start=\"1\" finish=\"2\"/><values>"
         "<value code=\"a\">x</value><value code=\"3\">y</value><value code=\"0\">z</value></values></variable>"
         "<variable ident=\"7\" type=\"multiple\"><name>spr</name><position start=\"1\" finish=\"4\"/><spread/>"
         "<values><value code=\"1\">a</value></values></variable>"
         "<variable ident=\"8\" type=\"character\"><name>nosize</name><position start=\"1\" finish=\"3\"/></variable>"
         "<variable ident=\"9\" type=\"logical\"><name>huge</name><position start=\"99999999999\" finish=\"x\"/>"
         "</variable>",
         "", {}, "", {},
         {"NOSTART has no valid starting position.\n"
          "BACK end position is lower than start position.\n"
          "BACK size is too small to hold all values.\n"
          "Variable 3 without a name.\n"
          "NOCODES has no value codes.\n"
          "SMALL size is too small to hold all values.\n"
          "MULT contains a non-numeric value\n"
          "MULT has a code out of range.\n"
          "MULT size is too small to hold all values.\n"
          "SPR has no subfield values.\n"
          "NOSIZE has no variable size defined\n"
          "HUGE has no valid starting position."}},
        {"kinds it cannot import are named",
         "<variable ident=\"1\" type=\"date\"><name>D1</name><position start=\"1\" finish=\"8\"/></variable>"
         "<variable ident=\"2\" type=\"logical\"><name>L</name><position start=\"9\"/></variable>"
         "<variable ident=\"3\"><name>T</name><position start=\"10\"/></variable>",
         "202501011x\r\n", {"L"}, "L", {{"T"}}, {"These variables were not imported: D1, T"}},
    };
    for (const EdgeCase &c : cases) {
        SCOPED_TRACE(c.what);
        InteractionService::instance().clearShownBoxes();
        // The folder is emptied for each case, or the data file of the last case would be read by
        // one that has none.
        QDir(work).removeRecursively();
        QDir().mkpath(work);
        ASSERT_TRUE(writeFile(work + "t.sss", descriptionOf(c.variables)));
        // An empty text means that no data file is written at all, not an empty one.
        if (*c.data) {
            ASSERT_TRUE(writeFile(work + "t.asc", c.data));
        }
        const bool ok = import(work + "t.sss");
        EXPECT_EQ(boxTexts(), c.box);
        // A box alone does not mean a refusal: the last case names the two variables it leaves out
        // and still imports L.
        EXPECT_EQ(ok, !c.names.empty());
        if (!ok) {
            EXPECT_TRUE(nothingMade());
            continue;
        }
        const auto [names, types] = layout(target());
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(types, c.types);
        EXPECT_EQ(values(target()), c.rows);
    }
}

struct DecodeCase
{
    const char *text;
    const char *decoded;
};

// The result is not decoded again: an escaped ampersand followed by #65; stays that text and does
// not become A, and an escaped break tag becomes the text of the tag, while a real one becomes CR
// LF. Malformed references are kept letter by letter; well-formed ones to a character that XML
// forbids become one question mark each.
TEST(TripleSText, XmlUnescapeDecodesOnceAndKeepsTheRest)
{
    const DecodeCase cases[] = {
        {"&#233;t&#xE9;", "\xC3\xA9t\xC3\xA9"},              // é twice
        {"&#x4E2D;&#20013;", "\xE4\xB8\xAD\xE4\xB8\xAD"},    // 中 twice
        {"&#128512;", "\xF0\x9F\x98\x80"},                   // a character beyond 16 bits
        {"&amp;#65;", "&#65;"},
        {"&lt;br/&gt;", "<br/>"},
        {"a<br/>b", "a\r\nb"},
        {"&apos;&quot;&gt;&lt;&amp;", "'\"><&"},
        {"&bogus; &amp", "&bogus; &amp"},
        {"&#12", "&#12"},
        {"&#;&#x;&#12a;", "&#;&#x;&#12a;"},
        {"&#0;&#xD800;&#x110000;&#99999999999999;", "????"},  // no character XML allows
        {"&#X41;", "&#X41;"},
    };
    for (const DecodeCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(XmlUnescape(QString::fromUtf8(c.text)), QString::fromUtf8(c.decoded));
    }
}

// The name is cut to 10 characters and put in capitals, accents are dropped and other characters
// become underscores: ö gives O, ß gives an underscore. Leading digits and underscores go, so "1st
// answer" begins with S. "1" has nothing else and stays; in the import such a name is then
// replaced, as 7 becomes VAR5 above.
TEST(TripleSText, FixTripleSNameMakesFieldNames)
{
    const std::pair<const char *, const char *> cases[] = {
        {"1st answer", "ST_ANSWER"}, {"q1", "Q1"},       {"__x", "X"},  {"Größe", "GRO_E"},
        {"abcdefghijkl", "ABCDEFGHIJ"}, {"1", "1"},        {"", ""},     {"a.b-c", "A_B_C"},
    };
    for (const auto &[name, fixed] : cases)
        EXPECT_EQ(FixTripleSName(QString::fromUtf8(name)), QString::fromUtf8(fixed)) << name;
}

TEST_F(TripleSImportTest, EncodingsOfDescriptionsAndDataFiles)
{
    // "Zoë" is 4 bytes of UTF-8 in columns 1-4.
    ASSERT_TRUE(import(sss("utf8_no_mark.sss")));
    EXPECT_EQ(values(target()), (Rows{{"Zo\xC3\xAB", "42"}, {"Al", "7"}}));
    VariableInfoList dict = dictionary(target());
    EXPECT_EQ(dict[1].Description, QString::fromUtf8("Pr\xC3\xA9nom"));
    // The literal is split before the e because e is a hexadecimal digit and would be taken into
    // the escape.
    EXPECT_EQ(dict[2].Description, QString::fromUtf8("Gr\xC3\xB6\xC3\x9F" "e"));

    // The three imports share one target, and each replaces the table of the one before.
    ASSERT_TRUE(import(sss("utf16_description.sss")));
    EXPECT_EQ(values(target()), (Rows{{"1"}, {"2"}}));
    dict = dictionary(target());
    EXPECT_EQ(dict[1].Description, QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87 label"));  // 中文
    EXPECT_EQ(dict[1].ValueLabel, QStringList({QString::fromUtf8("1 = '\xC3\x89t\xC3\xA9'"),  // Été
                                               QString::fromUtf8("2 = '\xCE\xA9mega'")}));   // Ωmega

    // EB is ë in Windows-1252; the file is no UTF-8.
    ASSERT_TRUE(import(sss("windows1252_data.sss")));
    EXPECT_EQ(values(target()), (Rows{{"Zo\xC3\xAB", "5"}, {"Al", "6"}}));
    EXPECT_TRUE(shownBoxes().empty());
}

TEST_F(TripleSImportTest, DataFileWithUtf16MarkCountsUnits)
{
    // The columns count UTF-16 units here: "Zoë" fills 1 to 3 and "12" fills 4 and 5. Counted in
    // UTF-8 bytes, columns 4 and 5 would hold the second byte of ë and the 1.
    const QByteArray desc = descriptionOf(
        "<variable ident=\"1\" type=\"character\"><name>C</name><position start=\"1\" finish=\"3\"/>"
        "<size>3</size></variable><variable ident=\"2\" type=\"quantity\"><name>N</name>"
        "<position start=\"4\" finish=\"5\"/></variable>");
    ASSERT_TRUE(writeFile(work + "w.sss", desc));
    // UTF-16BE "Zoë12" CR LF "Al 3" CR: ë is one unit.
    const QString lines = QString::fromUtf8("Zo\xC3\xAB" "12\r\nAl  3\r");
    QByteArray bytes("\xFE\xFF");
    // High byte first, to match the big-endian mark.
    for (QChar ch : lines)
        bytes += char(ch.unicode() >> 8), bytes += char(ch.unicode() & 0xFF);
    ASSERT_TRUE(writeFile(work + "w.asc", bytes));
    ASSERT_TRUE(import(work + "w.sss"));
    EXPECT_EQ(values(target()), (Rows{{"Zo\xC3\xAB", "12"}, {"Al", "3"}}));
}

TEST_F(TripleSImportTest, LaterVersionsAndRefusedForms)
{
    // One <text> per language: the first child, or the text outside them.
    ASSERT_TRUE(import(sss("v2_text_labels.sss")));
    const VariableInfoList dict = dictionary(target());
    EXPECT_EQ(dict[1].Description, "Sex");
    EXPECT_EQ(dict[1].ValueLabel, QStringList({"1 = 'Male'", "2 = 'Female'"}));
    EXPECT_EQ(values(target()), (Rows{{"2"}, {"1"}}));

    InteractionService::instance().clearShownBoxes();
    // The version 2 import just before succeeded under the same target, so nothingMade() below
    // also shows that a refusal removes the older table.
    EXPECT_FALSE(import(sss("csv_format.sss")));
    EXPECT_EQ(boxTexts(),
              QStringList({"This Triple-S file keeps its data in comma-separated form, which cannot be imported"}));
    EXPECT_TRUE(nothingMade());
}

TEST_F(TripleSImportTest, DeclaredEntitiesStayTextAndNoOutsideFileIsRead)
{
    ASSERT_TRUE(import(sss("doctype_entity.sss")));
    // The entity is declared in the document, but its reference is kept as written and not
    // replaced by its content.
    EXPECT_EQ(dictionary(target())[1].Description, "&xxe;");
    EXPECT_EQ(values(target()), (Rows{{"abc"}}));

    // The record's href points out of the description's folder: the data
    // file beside the description is read, and one warning names the href.
    const QString folder = work + "survey/";
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(sss("href_parent.sss"), folder + "href_parent.sss"));
    ASSERT_TRUE(QFile::copy(sss("href_parent.asc"), folder + "href_parent.asc"));
    // Holds a value of its own, so that reading this file would show up as 999 in the table.
    ASSERT_TRUE(writeFile(work + "secret.asc", "999\r\n"));
    InteractionService::instance().clearShownBoxes();
    ASSERT_TRUE(import(folder + "href_parent.sss"));
    EXPECT_EQ(values(target()), (Rows{{"123"}}));
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_EQ(shownBoxes()[0].kind, BoxKind::Information);
    EXPECT_TRUE(shownBoxes()[0].text.contains("\"../secret.asc\" named in href_parent.sss"));

    // A name inside the folder is used, found without regard to case.
    struct HrefCase
    {
        const char *href;
        // True when the name leads out of the folder and a box must say so. A name inside it that
        // is not found falls back to the file beside the description without a box.
        bool refused;
        // Tells which file was read: 456 is in the Data folder, 123 beside the description.
        const char *value;
    };
    ASSERT_TRUE(writeFile(folder + "Data/Other.ASC", "456\r\n"));
    // The last name begins inside the folder and still leaves it: Data, back to survey, then up to
    // the working folder, where secret.asc lies. Looking at the start of a name is therefore not
    // enough to refuse it.
    const HrefCase hrefs[] = {
        {"data/other.asc", false, "456"}, {"./Data\\Other.ASC", false, "456"}, {"missing.asc", false, "123"},
        {"/etc/passwd", true, "123"},     {"file:///etc/passwd", true, "123"}, {"C:\\data\\x.asc", true, "123"},
        {"Data/../../secret.asc", true, "123"},
    };
    for (const HrefCase &h : hrefs) {
        SCOPED_TRACE(h.href);
        InteractionService::instance().clearShownBoxes();
        // Read from the fixture on each pass, because the copy in the folder already holds the
        // name of the pass before.
        QByteArray desc = readFile(sss("href_parent.sss"));
        desc.replace("../secret.asc", h.href);
        ASSERT_TRUE(writeFile(folder + "href_parent.sss", desc));
        ASSERT_TRUE(import(folder + "href_parent.sss"));
        EXPECT_EQ(values(target()), (Rows{{h.value}}));
        EXPECT_EQ(shownBoxes().size(), h.refused ? 1u : 0u);
    }

    // The fall-back name in another letter case.
    ASSERT_TRUE(import(sss("spelling/survey.sss")));
    EXPECT_EQ(values(target()), (Rows{{"42"}}));
}

TEST_F(TripleSImportTest, WithoutDataFileTheVariablesAreMadeWithoutCases)
{
    ASSERT_TRUE(writeFile(work + "alone.sss", descriptionOf("<variable ident=\"1\" type=\"logical\"><name>L</name>"
                                                            "<position start=\"1\"/></variable>")));
    // A missing data file is no error: the import succeeds with the fields and no rows.
    ASSERT_TRUE(import(work + "alone.sss"));
    EXPECT_EQ(layout(target()).first, std::vector<std::string>{"L"});
    EXPECT_TRUE(values(target()).empty());
    EXPECT_TRUE(shownBoxes().empty());
}

TEST_F(TripleSImportTest, DamagedOrUnreadableInputIsRefusedAndLeavesNothing)
{
    // An old import under the target name goes too: it must not pass for
    // the result of this one.
    auto leaveOldImport = [&] { ASSERT_TRUE(writeFile(target() + ".dbf", "old")); };

    leaveOldImport();
    EXPECT_FALSE(import(work + "nothere.sss"));
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_EQ(shownBoxes()[0].kind, BoxKind::Error);
    EXPECT_TRUE(shownBoxes()[0].text.startsWith("Cannot import nothere.sss: ")) << shownBoxes()[0].text.toStdString();
    EXPECT_TRUE(nothingMade());

    InteractionService::instance().clearShownBoxes();
    // The length is given because the text ends in zero bytes, at which the constructor would stop
    // otherwise: 19 characters and 3 zeros.
    ASSERT_TRUE(writeFile(work + "binary.sss", QByteArray("<sss version=\"1.2\">\0\0\0", 22)));
    EXPECT_FALSE(import(work + "binary.sss"));
    EXPECT_EQ(boxTexts(), QStringList({"This is not a valid Triple-s file"}));

    // A folder in place of the data file.
    InteractionService::instance().clearShownBoxes();
    ASSERT_TRUE(QFile::copy(sss("survey.sss"), work + "folder.sss"));
    QDir().mkpath(work + "folder.ASC");
    QDir().mkpath(work + "folder.DAT");
    // A folder is not taken for a data file, even under a fitting name.
    ASSERT_TRUE(import(work + "folder.sss"));  // no data file: no cases
    EXPECT_TRUE(values(target()).empty());

    // Cut anywhere, the survey is refused with a box or imported in part;
    // nothing crashes and a refusal leaves nothing.
    const QByteArray survey = readFile(sss("survey.sss"));
    for (qsizetype cut = 0; cut < survey.size(); cut += 37) {
        SCOPED_TRACE(cut);
        InteractionService::instance().clearShownBoxes();
        ASSERT_TRUE(writeFile(work + "cut.sss", survey.left(cut)));
        // copy() does not overwrite, so it fails from the second pass on; the file left by the
        // first pass serves then.
        ASSERT_TRUE(QFile::copy(sss("survey.asc"), work + "cut.asc") || QFile::exists(work + "cut.asc"));
        if (import(work + "cut.sss")) {
            EXPECT_TRUE(QFile::exists(target() + ".dbf"));
        } else {
            // A refusal shows one box, not several, and also removes the table that an earlier cut
            // may have imported.
            EXPECT_EQ(shownBoxes().size(), 1u);
            EXPECT_TRUE(nothingMade());
        }
    }
}

TEST_F(TripleSImportTest, FailureWhileFillingDeletesWhatWasMade)
{
    // A file-size limit stands in for a full disk: the table cannot grow
    // past it and the engine reports the write that failed.
    QByteArray lines;
    for (int i = 0; i < 20000; ++i)
        lines += "1234567890\r\n";
    // Both input files are written before the limit is set: 20000 lines of 12 bytes are 240000
    // bytes and would break it themselves. The table passes 65536 bytes too, as 10 characters a
    // record already make 200000.
    ASSERT_TRUE(writeFile(work + "big.asc", lines));
    ASSERT_TRUE(writeFile(work + "big.sss",
                          descriptionOf("<variable ident=\"1\" type=\"character\"><name>C</name>"
                                        "<position start=\"1\" finish=\"10\"/><size>10</size></variable>")));
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an error that the engine can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Lowers the soft limit and leaves the hard one, since a process without privileges cannot
    // raise a lowered hard limit again.
    small.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool ok = import(work + "big.sss");
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    // Checked after the limit and the handler are back, so that a failure here cannot leave them
    // changed for later tests.
    EXPECT_FALSE(ok);
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_TRUE(shownBoxes()[0].text.startsWith("Cannot import big.sss: ")) << shownBoxes()[0].text.toStdString();
    EXPECT_TRUE(nothingMade());
}

TEST_F(TripleSImportTest, StopLeavesNothingAndShowsNothing)
{
    QByteArray lines;
    for (int i = 0; i < 5000; ++i)
        lines += "1\r\n";
    ASSERT_TRUE(writeFile(work + "long.asc", lines));
    ASSERT_TRUE(writeFile(work + "long.sss", descriptionOf("<variable ident=\"1\" type=\"logical\"><name>L</name>"
                                                           "<position start=\"1\"/></variable>")));
    // The service is given the address of this local object, so the adapter has to be cleared
    // before the function ends. Mode and adapter belong to a shared instance and are put back
    // before the checks.
    StopAtProgress stop;
    InteractionService::instance().setMode(InteractionService::Mode::Interactive);
    InteractionService::instance().setAdapter(&stop);
    const bool ok = import(work + "long.sss");
    InteractionService::instance().setAdapter(nullptr);
    InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
    // A stop returns false like a failure but shows no box. The progress display must be closed as
    // well.
    EXPECT_FALSE(ok);
    EXPECT_TRUE(shownBoxes().empty());
    EXPECT_TRUE(nothingMade());
    EXPECT_FALSE(InteractionService::instance().progress().visible);
}

TEST(TripleSFuzzCorpus, EverySeedRunsCleanly)
{
    int seeds = 0;
    ReplayFuzzCorpus(QStringLiteral("triple_s"), [&seeds](const std::uint8_t *data, std::size_t size) {
        // Nothing is expected of the result: a seed passes when the call returns.
        triple_s_fuzz::runInput(data, size);
        ++seeds;
    });
    // An empty corpus would run nothing and pass, so the seeds are counted.
    EXPECT_GE(seeds, 10);
}

} // namespace
