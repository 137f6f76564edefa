// The Stata writer and record editing. The oracle is ReadStat's parser
// (dta_reader.h) and bytes computed by hand from the published layouts;
// reading the files with our own reader is a check on top.
#include "dta_reader.h"
#include "stata_test_support.h"

#include "core/shared_state.h"
#include "io/stata_writer.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <sys/resource.h>
#include <csignal>
#include <unistd.h>

namespace {

// Days since 30 December 1899 of a date and time.
double platformDay(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    // The time is added as a fraction of a day: one second past midnight is 1/86400. Dividing by
    // 86400.0 rather than by an integer is what keeps that fraction.
    return xbase::dayNumber(y, m, d) + (hh * 3600 + mm * 60 + ss) / 86400.0;
}

// Gives each test a temporary folder of its own and a stopped clock, so that the timestamp in a
// written file is a known text and whole files can be compared byte for byte.
class StataWriterTest : public StataTest
{
protected:
    QTemporaryDir dir;
    // StataClock is static and shared by the whole test program, so the earlier function is kept
    // here and put back in TearDown.
    std::function<QDateTime()> savedClock;

    void SetUp() override
    {
        // This override hides the base version, which must still run to empty the message log and
        // set the date format.
        StataTest::SetUp();
        savedClock = TStataObj::StataClock;
        // The 41 seconds are there to be dropped: the timestamp ends at the minute, "09:05".
        TStataObj::StataClock = [] { return QDateTime(QDate(2025, 3, 7), QTime(9, 5, 41)); };
    }
    void TearDown() override
    {
        TStataObj::StataClock = savedClock;
        StataTest::TearDown();
    }
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }
};

// A fixture copied to file (replacing an earlier copy), for the test to rewrite.
bool writableCopy(const char *fixture, const QString &file)
{
    // QFile::copy does not overwrite an existing file, so an earlier copy has to go first.
    QFile::remove(file);
    if (!QFile::copy(stataFixture(fixture), file))
        return false;
    // The copy takes over the fixture's permissions, which may be read-only, and the tests have to
    // rewrite it.
    QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

} // namespace

TEST_F(StataWriterTest, TimestampInEnglishWhateverTheLocale)
{
    // A default-constructed QLocale is the current default, so this remembers what to restore.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // An EXPECT and not an ASSERT, so that the locale, which is shared by the whole process, is
    // restored below even when the comparison fails.
    EXPECT_EQ(TStataObj::StataTimestamp(), "07 Mar 2025 09:05");
    QLocale::setDefault(saved);
}

TEST_F(StataWriterTest, AddVariableDeclarations)
{
    struct Case
    {
        // The version given to CreateStataFile, not the release number in the file: 8 writes
        // release 113, 13 writes 117 and 14 writes 118.
        std::uint8_t version;
        StataVarType type;
        int size;  // -1: the form without a size
        StataVarType declared;
        const char *format;
        // The expected field width and type codes. In vtypew8, -1 means that the code is not
        // compared; only the long string of version 14 uses it.
        int vsize, vtypew, vtypew8;
        const char *message;
    };
    // The first four rows ask for more than the version can hold and expect a changed declaration
    // with one message. A string of 300 in version 8, for example, becomes 244 in the size, the
    // format and both codes. The other rows must pass silently.
    const Case cases[] = {
        {8, vtString, 300, vtString, "%244s", 244, 244, 244, "Size reduced to 244 characters"},
        {13, vtString, 3000, vtString, "%2045s", 2045, 2045, 244, "Size reduced to 2045 characters"},
        {8, vtStringL, -1, vtString, "%-244s", 244, 244, 244,
         "Long strings are not supported in STATA 8 to 12. Long strings are converted to short strings."},
        {10, vtDateTime, -1, vtDate, "%td", 4, 65528, 253,
         "DateTime format is not supported in STATA 8 to 12. DateTime format is converted to Date format."},
        {13, vtbyte, -1, vtbyte, "%8.0g", 1, 65530, 251, nullptr},
        {13, vtLongInt, -1, vtLongInt, "%8.0g", 4, 65528, 253, nullptr},
        {13, vtSmallInt, -1, vtSmallInt, "%8.0g", 2, 65529, 252, nullptr},
        {13, vtFloat, -1, vtFloat, "%10.2f", 4, 65527, 254, nullptr},
        {13, vtDate, -1, vtDate, "%td", 4, 65528, 253, nullptr},
        {13, vtDateTime, -1, vtDateTime, "%tc", 8, 65526, 255, nullptr},
        {14, vtDouble, 3, vtDouble, "%10.3f", 8, 65526, 255, nullptr},
        {14, vtStringL, -1, vtStringL, "%10s", 8, 32768, -1, nullptr},
        {13, vtString, 12, vtString, "%12s", 12, 12, 12, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("version %1 type %2 size %3").arg(c.version).arg(int(c.type)).arg(c.size).toStdString());
        // The log would otherwise still hold the messages of the row before, and each row compares
        // the complete list.
        InteractionService::instance().clearShownBoxes();
        TStataObj s;
        ASSERT_TRUE(s.CreateStataFile(path("decl.dta"), c.version));
        if (c.size < 0)
            s.AddVariable("v1", "Label", c.type);
        else
            s.AddVariable("v1", "Label", c.type, c.size);
        ASSERT_EQ(s.varList.size(), 1u);
        const TVarInfo &v = s.varList[0];
        EXPECT_EQ(v.VarType, c.declared);
        EXPECT_EQ(v.vformat, c.format);
        EXPECT_EQ(v.vsize, c.vsize);
        EXPECT_EQ(v.vtypew, c.vtypew);
        if (c.vtypew8 >= 0) {
            EXPECT_EQ(v.vtypew8, c.vtypew8);
        }
        // A row without a message expects an empty list, so an unwanted notice fails the test too.
        EXPECT_EQ(shownInfos(), c.message ? std::vector<QString>{c.message} : std::vector<QString>{});
    }
}

TEST_F(StataWriterTest, TooManyVariables)
{
    TStataObj s;
    ASSERT_TRUE(s.CreateStataFile(path("wide.dta"), 13));
    // Fills the file to its limit with v0 to v32766, which must raise no error. The next variable
    // is refused with a message, and NbVar stays at 32767.
    for (int i = 0; i < 32767; ++i)
        s.AddVariable(QStringLiteral("v%1").arg(i), QString(), vtbyte);
    EXPECT_TRUE(shownErrors().empty());
    s.AddVariable("one_more", QString(), vtbyte);
    EXPECT_EQ(shownErrors(), std::vector<QString>{"Too many variables for a Stata file"});
    EXPECT_EQ(s.NbVar, 32767);
}

TEST_F(StataWriterTest, FixStataNameAndFixVariableNames)
{
    // In the first pair "%" turns into "PCT", the accented capitals lose their accents, and one
    // "_" stands before the digit. Three underscores in a row shrink to two, and a name with
    // nothing usable in it ends up empty.
    const std::pair<const char *, const char *> names[] = {
        {" 2% \xC3\x89T\xC3\x89 rate", "_2PCT_ETE_rate"},
        {"a___b", "a__b"},
        {"income", "income"},
        {"\t", ""},
        {"_merge", "_merge"},
        {"x-y", "x_y"},
    };
    for (const auto &[in, out] : names) {
        // FixStataName changes its argument in place, so it needs a string of its own here.
        QString n = QString::fromUtf8(in);
        TStataObj::FixStataName(n);
        EXPECT_EQ(n, out) << in;
    }

    const QString forty = QStringLiteral("a_rather_long_name_of_forty_characters_x");
    ASSERT_EQ(forty.size(), 40);
    TStataObj s;
    for (const QString &n : {QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"), QString(), forty,
                             QStringLiteral("a b"), QStringLiteral("a_b")}) {
        // The entries go straight into varList and no file is created: FixVariableNames works on
        // the list alone.
        TVarInfo v;
        v.vname = n;
        v.vdesc = QStringLiteral("old");
        s.varList.push_back(v);
    }
    s.FixVariableNames();
    QStringList fixed;
    s.GetVarList(fixed);
    // Repeated names get a number from 2 on, and the empty fourth name becomes "Var4" after its
    // position. "a b" turns into "a_b" first, so the later "a_b" is the duplicate and becomes
    // "a_b2".
    EXPECT_EQ(fixed, QStringList({"x", "x2", "x3", "Var4", forty.left(32), "a_b", "a_b2"}));
    // A name that had to be cut to 32 characters is kept whole as the label, replacing "old". A
    // name that changed without being cut, like "a b", leaves its label alone.
    EXPECT_EQ(s.varList[4].vdesc, forty);
    EXPECT_EQ(s.varList[5].vdesc, "old");
}

// Release 113 with one byte variable labelled {1 yes, 2 no} and one
// observation: every byte of the file, laid out by hand.
TEST_F(StataWriterTest, Release113BytesByHand)
{
    const QString file = path("r113.dta");
    TStataObj s;
    // Shows the order of calls for a new file: variables and labels first, then StoreHeader with
    // the number of observations, then Append, the values and Post for each observation, and
    // FinalizeStataFile last.
    ASSERT_TRUE(s.CreateStataFile(file, 8));
    s.AddVariable("sex", QString::fromUtf8("Sexe été"), vtbyte);
    s.AddLabel("sexlbl", 1, "yes");
    s.AddLabel("sexlbl", 2, "no");
    s.AssociateLabelList("sex", "sexlbl");
    s.StoreHeader(1);
    s.Append();
    s.SaveAsInteger("sex", 2);
    s.Post(true);
    ASSERT_TRUE(s.FinalizeStataFile(true));
    EXPECT_TRUE(shownErrors().empty());

    QByteArray want;
    // Fills a text with zero bytes up to the fixed width of its field.
    auto pad = [](QByteArray b, int width) { return b + QByteArray(width - b.size(), '\0'); };
    want += QByteArray::fromHex("71020100");  // 113, LSF, file type 1, unused
    want += QByteArray::fromHex("0100");      // K = 1
    want += QByteArray::fromHex("01000000");  // N = 1
    want += QByteArray(81, '\0');             // data label
    want += pad("07 Mar 2025 09:05", 18);
    // 0xfb is 251, the old type code for a byte that the declarations test expects in vtypew8.
    want += QByteArray::fromHex("fb");  // byte
    want += pad("sex", 33);
    want += QByteArray(4, '\0');  // sort list
    want += pad("%-8.0g", 12);    // AssociateLabelList's format
    want += pad("sexlbl", 33);
    want += pad("Sexe \xE9t\xE9", 81);  // Windows-1252
    want += QByteArray(5, '\0');        // end of the expansion fields
    want += QByteArray::fromHex("02");  // the observation
    want += QByteArray::fromHex("1f000000");  // table length 8 + 16 + 7 = 31
    // The list name has 33 bytes like other names, and three bytes of padding follow it.
    want += pad("sexlbl", 36);
    // Two labels, 7 bytes of text, the text offsets 0 and 4, then the values 1 and 2. The second
    // offset is 4 because "yes" and its zero byte take up four.
    want += QByteArray::fromHex("02000000" "07000000" "00000000" "04000000" "01000000" "02000000");
    // The length is given because the text contains zero bytes; without it the array would end
    // after "yes".
    want += QByteArray("yes\0no\0", 7);
    // Compared as hex so that a failure prints readable bytes.
    EXPECT_EQ(readFile(file).toHex(), want.toHex());

    // The independent parser reads the same file and returns the Windows-1252 label as UTF-8.
    const RsFile rs = readWithReadStat(file);
    ASSERT_TRUE(rs.ok()) << readstat_error_message(rs.status);
    EXPECT_EQ(rs.vars[0].label, "Sexe \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(rs.labelSets.at("sexlbl"), (std::vector<std::pair<double, std::string>>{{1, "yes"}, {2, "no"}}));
}

// Releases 117 and 118 with K = 2 and N = 3: the map points at every
// section's opening tag; ReadStat reads N.
TEST_F(StataWriterTest, TaggedMapPointsAtTheSections)
{
    for (std::uint8_t version : {13, 14}) {
        SCOPED_TRACE(version);
        const QString file = path(version == 13 ? "r117.dta" : "r118.dta");
        TStataObj s;
        ASSERT_TRUE(s.CreateStataFile(file, version));
        s.AddVariable("id", QString(), vtLongInt);
        s.AddVariable("note", QString(), vtStringL);
        s.StoreHeader(3);
        for (int i = 1; i <= 3; ++i) {
            s.Append();
            s.SaveAsInteger("id", i);
            // Observation 2 gets an empty long string, so the section of long texts has fewer
            // entries than there are observations.
            s.SaveAsString("note", i == 2 ? QString() : QStringLiteral("text %1").arg(i));
            s.Post(true);
        }
        ASSERT_TRUE(s.FinalizeStataFile(true));

        const QByteArray bytes = readFile(file);
        // Steps over the five characters of "<map>". When the tag is absent the sum is 4, which
        // the next line rejects.
        const qsizetype map = bytes.indexOf("<map>") + 5;
        ASSERT_GT(map, 5);
        // Map entries are 8-byte little-endian offsets counted from the start of the file.
        auto entry = [&](int i) { return qsizetype(qFromLittleEndian<quint64>(bytes.constData() + map + 8 * i)); };
        EXPECT_EQ(entry(0), 0);
        // Entry 1 is the position of the map's own opening tag, hence the 5 taken off again.
        EXPECT_EQ(entry(1), map - 5);
        const char *tags[] = {"<variable_types>", "<varnames>", "<sortlist>", "<formats>", "<value_label_names>",
                              "<variable_labels>", "<characteristics>", "<data>", "<strls>", "<value_labels>",
                              "</stata_dta>"};
        // Entries 2 to 12 are matched with the eleven tags in file order, so entry i belongs to
        // tags[i - 2]; the last of them is the closing tag of the file.
        for (int i = 2; i <= 12; ++i)
            EXPECT_EQ(bytes.mid(entry(i), qsizetype(std::strlen(tags[i - 2]))), tags[i - 2]) << "entry " << i;
        // The last entry is the end of the file and must equal its size.
        EXPECT_EQ(entry(13), bytes.size());
        const qsizetype n = bytes.indexOf("<N>") + 3;
        // The number of observations takes 4 bytes in release 117 and 8 in 118, so the width of
        // the read depends on the version.
        EXPECT_EQ(version == 13 ? qFromLittleEndian<quint32>(bytes.constData() + n)
                                : qFromLittleEndian<quint64>(bytes.constData() + n),
                  3u);

        const RsFile rs = readWithReadStat(file);
        ASSERT_TRUE(rs.ok()) << readstat_error_message(rs.status);
        EXPECT_EQ(rs.release, version == 13 ? 117 : 118);
        EXPECT_EQ(rs.rows, 3);
        EXPECT_TRUE(rs.vars[1].isStrl());
        EXPECT_EQ(rs.at(0, "note").text, "text 1");
        EXPECT_EQ(rs.at(1, "note").text, "");
        EXPECT_EQ(rs.at(2, "note").text, "text 3");
        EXPECT_EQ(rs.at(2, "id").number, 3);
    }
}

// Every storage type, labels, missing values and texts in 113, 117 and
// 118, read back by ReadStat and by our reader.
TEST_F(StataWriterTest, ReadStatReadsEveryReleaseWritten)
{
    struct Release
    {
        std::uint8_t version;
        int release;
    };
    for (const Release r : {Release{8, 113}, Release{13, 117}, Release{14, 118}}) {
        SCOPED_TRACE(r.release);
        const QString file = path("all.dta");
        // Date-times and long strings are added from version 13 on. Version 8 would convert them
        // and show a notice, and the test expects no notices.
        const bool tagged = r.version >= 13;
        TStataObj s;
        ASSERT_TRUE(s.CreateStataFile(file, r.version));
        s.AddVariable("by", QString::fromUtf8("Byte été"), vtbyte);
        s.AddVariable("it", "Int", vtSmallInt);
        s.AddVariable("lo", "Long", vtLongInt);
        s.AddVariable("fl", "Float", vtFloat, 1);
        s.AddVariable("db", "Double", vtDouble, 4);
        s.AddVariable("st", "Text", vtString, 5);
        s.AddVariable("day", "Day", vtDate);
        if (tagged) {
            s.AddVariable("stamp", "Stamp", vtDateTime);
            s.AddVariable("note", "Note", vtStringL);
        }
        s.AddLabel("yesno", 1, "yes");
        s.AddLabel("yesno", 2, QString::fromUtf8("nö"));
        s.AssociateLabelList("by", "yesno");
        s.StoreHeader(2);
        s.Append();
        s.SaveAsInteger("by", 2);
        s.SaveAsInteger("it", -32767);
        // The largest valid long; one more would be the code for ".".
        s.SaveAsInteger("lo", 2147483620);
        s.SaveAsDouble("fl", 0.5);
        s.SaveAsDouble("db", -1.25e300);
        s.SaveAsString("st", QString::fromUtf8("été"));
        s.SaveAsDate("day", platformDay(2000, 2, 29));
        if (tagged) {
            s.SaveAsDate("stamp", platformDay(1960, 1, 2, 0, 0, 1));
            s.SaveAsString("note", QString::fromUtf8("a long été"));
        }
        s.Post(true);
        s.Append();  // every value missing
        s.Post(true);
        // The three passes share one file name, so from the second on a finished file takes the
        // place of the one before.
        ASSERT_TRUE(s.FinalizeStataFile(true));
        EXPECT_TRUE(shownErrors().empty());
        EXPECT_TRUE(shownInfos().empty());

        const QByteArray bytes = readFile(file);
        // The same accented text is searched for in both encodings, and the wrong one must be
        // absent from the whole file, not just from one section.
        if (r.release == 118) {
            EXPECT_TRUE(bytes.contains("\xC3\xA9t\xC3\xA9"));
            EXPECT_FALSE(bytes.contains("\xE9t\xE9"));
        } else {
            EXPECT_TRUE(bytes.contains("\xE9t\xE9"));  // Windows-1252
            EXPECT_FALSE(bytes.contains("\xC3\xA9t\xC3\xA9"));
        }

        const RsFile rs = readWithReadStat(file);
        ASSERT_TRUE(rs.ok()) << readstat_error_message(rs.status);
        EXPECT_EQ(rs.release, r.release);
        EXPECT_EQ(rs.rows, 2);
        ASSERT_EQ(rs.vars.size(), tagged ? 9u : 7u);
        struct Var
        {
            const char *name, *label, *format;
            readstat_type_t type;
        };
        const Var vars[] = {{"by", "Byte \xC3\xA9t\xC3\xA9", "%-8.0g", READSTAT_TYPE_INT8},
                            {"it", "Int", "%8.0g", READSTAT_TYPE_INT16},
                            {"lo", "Long", "%8.0g", READSTAT_TYPE_INT32},
                            {"fl", "Float", "%10.1f", READSTAT_TYPE_FLOAT},
                            {"db", "Double", "%10.4f", READSTAT_TYPE_DOUBLE},
                            {"st", "Text", "%5s", READSTAT_TYPE_STRING},
                            {"day", "Day", "%td", READSTAT_TYPE_INT32},
                            {"stamp", "Stamp", "%tc", READSTAT_TYPE_DOUBLE},
                            {"note", "Note", "%10s", READSTAT_TYPE_STRING_REF}};
        // The loop follows the variables found in the file, so for release 113 the last two rows
        // of the table are not used.
        for (std::size_t i = 0; i < rs.vars.size(); ++i) {
            EXPECT_EQ(rs.vars[i].name, vars[i].name);
            EXPECT_EQ(rs.vars[i].label, vars[i].label);
            EXPECT_EQ(rs.vars[i].format, vars[i].format);
            if (vars[i].type == READSTAT_TYPE_STRING_REF) {
                EXPECT_TRUE(rs.vars[i].isStrl()) << vars[i].name;
            } else {
                EXPECT_EQ(rs.vars[i].type, vars[i].type) << vars[i].name;
            }
        }
        EXPECT_EQ(rs.vars[5].storageWidth, 6u);  // str5 and its NUL
        EXPECT_EQ(rs.vars[0].labelSet, "yesno");
        EXPECT_EQ(rs.labelSets.at("yesno"),
                  (std::vector<std::pair<double, std::string>>{{1, "yes"}, {2, "n\xC3\xB6"}}));
        EXPECT_EQ(rs.at(0, "by").number, 2);
        EXPECT_EQ(rs.at(0, "it").number, -32767);
        EXPECT_EQ(rs.at(0, "lo").number, 2147483620);
        EXPECT_EQ(rs.at(0, "fl").number, 0.5);
        EXPECT_EQ(rs.at(0, "db").number, -1.25e300);
        EXPECT_EQ(rs.at(0, "st").text, "\xC3\xA9t\xC3\xA9");
        // 40 years of 365 days and 10 leap days lead to 1 January 2000, day 14610; 31 days of
        // January and 28 of February make 14669.
        EXPECT_EQ(rs.at(0, "day").number, 14669);  // days from 1960-01-01 to 2000-02-29
        if (tagged) {
            // One day and one second after the start of 1960: 86400000 + 1000 milliseconds.
            EXPECT_EQ(rs.at(0, "stamp").number, 86401000);
            // A strL's bytes as stored: Windows-1252 in 117, UTF-8 in 118.
            EXPECT_EQ(rs.at(0, "note").text, r.release == 117 ? "a long \xE9t\xE9" : "a long \xC3\xA9t\xC3\xA9");
        }
        for (std::size_t i = 0; i < rs.vars.size(); ++i) {
            // Strings have no missing code, so an untouched text field is stored as an empty text
            // and must not be expected to be missing.
            if (rs.vars[i].type == READSTAT_TYPE_STRING || rs.vars[i].type == READSTAT_TYPE_STRING_REF)
                EXPECT_EQ(rs.values[1][i].text, "") << rs.vars[i].name;
            else
                EXPECT_TRUE(rs.values[1][i].missing) << rs.vars[i].name;
        }

        // The same file through our reader.
        TStataObj back;
        ASSERT_TRUE(back.OpenStataFile(file));
        back.First();
        EXPECT_EQ(back.ReadVarAsString("by", true), QString::fromUtf8("nö"));
        EXPECT_EQ(back.ReadVarAsString("st", false), QString::fromUtf8("été"));
        EXPECT_EQ(back.ReadVarAsString("day", false), "02/29/2000");
        if (tagged) {
            EXPECT_EQ(back.ReadVarAsString("note", false), QString::fromUtf8("a long été"));
        }
        back.Next();
        EXPECT_EQ(back.ReadVarAsInteger("lo", false), IntegerMissingValue);
        EXPECT_EQ(back.ReadVarAsFloat("db", false), SystemMissingValue);
    }
}

// A str5 of release 118 given "ééé" (6 bytes) holds "éé" and a NUL; a
// character release 117 cannot hold is written as "?" with one warning.
TEST_F(StataWriterTest, TextsAreCutAtACharacterAndReplacedOnce)
{
    const QString file = path("cut.dta");
    {
        // The inner block ends this writer's life before the same file name is used for release
        // 117 below.
        TStataObj s;
        ASSERT_TRUE(s.CreateStataFile(file, 14));
        s.AddVariable("st", QString(), vtString, 5);
        s.StoreHeader(1);
        s.Append();
        // Each "é" takes two bytes in UTF-8. Two fit into the five bytes and the third would be
        // split, so it is left out and the fifth byte stays zero.
        s.SaveAsString("st", QString::fromUtf8("ééé"));
        s.Post(true);
        ASSERT_TRUE(s.FinalizeStataFile(true));
    }
    const QByteArray bytes = readFile(file);
    const qsizetype data = bytes.indexOf("<data>") + 6;
    EXPECT_EQ(bytes.mid(data, 5).toHex(), "c3a9c3a900");
    const RsFile rs = readWithReadStat(file);
    ASSERT_TRUE(rs.ok());
    EXPECT_EQ(rs.at(0, "st").text, "\xC3\xA9\xC3\xA9");

    TStataObj s;
    ASSERT_TRUE(s.CreateStataFile(file, 13));
    // The euro sign exists in Windows-1252 and the Chinese character does not, so the label loses
    // one character. The two in the value make three, counted together in a single message.
    s.AddVariable("st", QString::fromUtf8("€ and \u4e2d"), vtString, 8);
    s.StoreHeader(1);
    s.Append();
    s.SaveAsString("st", QString::fromUtf8("\u4e2d\u6587"));
    s.Post(true);
    ASSERT_TRUE(s.FinalizeStataFile(true));
    const auto infos = shownInfos();
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_TRUE(infos[0].startsWith("3 character(s) of cut.dta")) << infos[0].toStdString();
    const RsFile rs117 = readWithReadStat(file);
    ASSERT_TRUE(rs117.ok());
    EXPECT_EQ(rs117.vars[0].label, "\xE2\x82\xAC and ?");
    EXPECT_EQ(rs117.at(0, "st").text, "??");
}

// The editing cases, on a new release 117 file; stored bytes checked by
// hand and the values by ReadStat.
TEST_F(StataWriterTest, EditingStoresWhatFitsTheStorage)
{
    const QString file = path("edit.dta");
    TStataObj s;
    ASSERT_TRUE(s.CreateStataFile(file, 13));
    s.AddVariable("bb", QString(), vtbyte);
    s.AddVariable("ii", QString(), vtSmallInt);
    s.AddVariable("ff", QString(), vtFloat);
    s.AddVariable("dd", QString(), vtDate);
    s.AddVariable("tc", QString(), vtDateTime);
    s.AddVariable("ss", QString(), vtStringL);
    s.StoreHeader(4);

    // Outside edit mode nothing is stored.
    s.SaveAsString("bb", "5");
    s.SaveAsInteger("bb", 5);
    s.SaveAsDouble("bb", 5);
    s.SaveAsDate("dd", 0);
    EXPECT_EQ(shownErrors(), (std::vector<QString>{"Not in edit mode.", "Not in edit mode", "Not in edit mode",
                                                   "Not in edit mode"}));

    s.Append();  // 1: every value missing
    s.Post(true);
    s.Append();  // 2
    s.SaveAsInteger("bb", -5);
    // With 3.5 in the next observation this shows how halves are rounded to a whole number: 2.5 is
    // stored as 2 and 3.5 as 4, each time the even neighbour.
    s.SaveAsDouble("ii", 2.5);
    s.SaveAsDouble("ff", 0.25);
    s.SaveAsDate("dd", platformDay(1960, 1, 1));
    // One second before 1960 begins, so the stored number is -1000 milliseconds.
    s.SaveAsDate("tc", platformDay(1959, 12, 31, 23, 59, 59));
    s.SaveAsString("ss", QString());
    // Read before Post, so the value can come only from the open record.
    EXPECT_EQ(s.ReadVarAsInteger("bb", false), -5);  // the reads see the buffer
    s.Post(true);
    // An empty long string is a reference (0, 0) and writes no text.
    EXPECT_EQ(QFileInfo(s.StrlsTempFilename).size(), 0);
    s.Append();  // 3
    s.SaveAsInteger("bb", 100);
    s.SaveAsDouble("ii", 3.5);
    s.SaveAsDate("dd", platformDay(1959, 12, 31));
    s.SaveAsString("ss", "kept");
    s.Post(true);
    s.Append();  // 4: what does not fit leaves the field as it was
    // 200 lies above 100 and 40000 above 32740, the largest values of these storages. Both fields
    // keep the missing code that Append gave them.
    s.SaveAsInteger("bb", 200);
    s.SaveAsInteger("ii", 40000);
    s.SaveAsString("ff", "not a number");
    // Noon on the day before 1960 begins is half a day short of day 0. The time of day is dropped
    // and the date kept, so the field holds -1 and not 0.
    s.SaveAsDate("dd", platformDay(1959, 12, 31, 12));
    s.Post(true);
    EXPECT_GT(QFileInfo(s.StrlsTempFilename).size(), 0);
    ASSERT_TRUE(s.FinalizeStataFile(true));
    // Still the four messages from the start: values that do not fit are left out without an error
    // box.
    EXPECT_EQ(shownErrors().size(), 4u);

    const QByteArray bytes = readFile(file);
    const qsizetype data = bytes.indexOf("<data>") + 6;
    // Record: bb 1, ii 2, ff 4, dd 4, tc 8, ss 8 = 27 bytes.
    auto record = [&](int n) { return bytes.mid(data + 27 * (n - 1), 27).toHex(); };
    // The codes for ".", low byte first: 0x65 is 101, e57f is 32741 and e5ffff7f is 2147483621.
    // The long string has no missing code and is the reference (0, 0).
    EXPECT_EQ(record(1), "65" "e57f" "0000007f" "e5ffff7f" "000000000000e07f" "0000000000000000");
    // Two hex digits stand for one byte, so 22 digits cover the first four fields of 1 + 2 + 4 + 4
    // bytes.
    EXPECT_EQ(record(2).left(22), "fb" "0200" "0000803e" "00000000");  // -5, 2, 0.25f, day 0
    EXPECT_EQ(record(2).mid(22, 16), "0000000000408fc0");                // -1000.0
    EXPECT_EQ(record(2).right(16), "0000000000000000");                  // (0, 0)
    EXPECT_EQ(record(3).left(14), "64" "0400" "0000007f");               // 100, 4, missing
    EXPECT_EQ(record(3).mid(14, 8), "ffffffff");                         // day -1
    // A reference holds the number of the variable and of the observation, four bytes each in
    // release 117: ss is the sixth variable, in observation 3.
    EXPECT_EQ(record(3).right(16), "0600000003000000");                  // (6, 3)
    EXPECT_EQ(record(4).left(22), "65" "e57f" "0000007f" "ffffffff");

    const RsFile rs = readWithReadStat(file);
    ASSERT_TRUE(rs.ok()) << readstat_error_message(rs.status);
    EXPECT_EQ(rs.rows, 4);
    EXPECT_EQ(rs.at(1, "bb").number, -5);
    EXPECT_EQ(rs.at(2, "bb").number, 100);
    EXPECT_EQ(rs.at(1, "ii").number, 2);
    EXPECT_EQ(rs.at(2, "ii").number, 4);
    EXPECT_EQ(rs.at(1, "dd").number, 0);
    EXPECT_EQ(rs.at(2, "dd").number, -1);
    EXPECT_EQ(rs.at(3, "dd").number, -1);
    EXPECT_EQ(rs.at(1, "tc").number, -1000);
    EXPECT_TRUE(rs.at(3, "bb").missing);
    EXPECT_TRUE(rs.at(3, "ii").missing);
    EXPECT_TRUE(rs.at(3, "ff").missing);
    EXPECT_EQ(rs.at(2, "ss").text, "kept");
    EXPECT_EQ(rs.at(1, "ss").text, "");
}

// SaveStataFile on copies of haven's 114, 117 and 118 files: one
// observation edited and posted, one long string edited.
TEST_F(StataWriterTest, SaveStataFileKeepsTheEditsAndTheUsersFile)
{
    const QString longText = QString(QStringLiteral("abcdefghij")).repeated(300);  // make_fixtures.R
    for (const char *fixture : {"haven_v10.dta", "haven_v13.dta", "haven_v14.dta"}) {
        SCOPED_TRACE(fixture);
        // The copy of haven_v10.dta has no long-string variable "big", so the steps and checks on
        // it are left out for that file.
        const bool hasStrl = QByteArray(fixture) != "haven_v10.dta";
        const QString file = path(fixture);
        ASSERT_TRUE(writableCopy(fixture, file));

        TStataObj s;
        ASSERT_TRUE(s.OpenStataFile(file));
        s.GoToRecord(2);
        // Edit opens the record the cursor stands on, so GoToRecord has to come first. Post(false)
        // then writes it back into the file that was opened.
        s.Edit();
        s.SaveAsDouble("dbl", 9.5);
        s.SaveAsString("txt", "new");
        s.Post(false);
        // Posted in place: the file read holds it at once.
        s.GoToRecord(2);
        EXPECT_EQ(s.ReadVarAsFloat("dbl", false), 9.5);
        if (hasStrl) {
            s.GoToRecord(4);
            s.Edit();
            s.SaveAsString("big", QString::fromUtf8("edited été"));
            s.Post(false);
        }
        // The cursor is put on an observation that was not edited, to show below that saving
        // brings the object back to the same place.
        s.GoToRecord(3);
        ASSERT_TRUE(s.SaveStataFile());
        EXPECT_TRUE(shownErrors().empty());
        EXPECT_EQ(s.recordNum, 3);
        EXPECT_EQ(s.ReadVarAsString("txt", false), "");

        const RsFile rs = readWithReadStat(file);
        ASSERT_TRUE(rs.ok()) << readstat_error_message(rs.status);
        // Saving keeps releases 117 and 118, but a file of release 114 comes back as 113.
        EXPECT_EQ(rs.release, hasStrl ? (QByteArray(fixture) == "haven_v13.dta" ? 117 : 118) : 113);
        EXPECT_EQ(rs.rows, 5);
        // make_fixtures.R: dbl 1.5, -2.25, NA, .a, .z; lng 1, -5, NA, 2147483620, 0.
        EXPECT_EQ(rs.at(0, "dbl").number, 1.5);
        EXPECT_EQ(rs.at(1, "dbl").number, 9.5);
        EXPECT_TRUE(rs.at(2, "dbl").missing);
        // Observation 4 was not edited in this column, and its largest valid long must pass
        // through the rewrite unchanged.
        EXPECT_EQ(rs.at(3, "lng").number, 2147483620);
        EXPECT_EQ(rs.at(1, "txt").text, "new");
        // haven wrote UTF-8 into every release; the rewrite holds Windows-1252
        // below 118, in the observations as in the description.
        EXPECT_EQ(rs.at(0, "txt").text, "\xC3\xA9t\xC3\xA9");
        // Texts the writer encodes: Windows-1252 below 118, UTF-8 in 118.
        EXPECT_EQ(rs.vars[1].label, "Gr\xC3\xB6\xC3\x9F" "e \xC3\xA9t\xC3\xA9");
        // The list is looked up through the name stored with the variable, so the check does not
        // depend on what the list is called.
        EXPECT_EQ(rs.labelSets.at(rs.vars[static_cast<std::size_t>(rs.index("sex"))].labelSet),
                  (std::vector<std::pair<double, std::string>>{{1, "yes"}, {2, "no"}}));
        if (hasStrl) {
            EXPECT_EQ(rs.at(0, "big").text, longText.toStdString());
            EXPECT_EQ(rs.at(1, "big").text, longText.toStdString());
            EXPECT_EQ(rs.at(2, "big").text, "short");
            // A strL's bytes as stored: Windows-1252 in 117, UTF-8 in 118.
            EXPECT_EQ(rs.at(3, "big").text, rs.release == 117 ? "edited \xE9t\xE9" : "edited \xC3\xA9t\xC3\xA9");
        }
        // The object reads the saved file.
        s.GoToRecord(4);
        if (hasStrl) {
            EXPECT_EQ(s.ReadVarAsString("big", false), QString::fromUtf8("edited été"));
        }
        // Reads through the same object after the save, which shows that it is usable without
        // being opened again.
        s.GoToRecord(2);
        EXPECT_EQ(s.ReadVarAsFloat("dbl", false), 9.5);
    }
}

// haven's files store the long text of observations 1 and 2 once, under
// observation 1 (make_fixtures.R). A new text for observation 1 leaves
// observation 2 with the old one, in the object and in the rewritten file;
// a text given and never posted is dropped with the record.
TEST_F(StataWriterTest, EditingASharedLongStringKeepsTheOtherObservation)
{
    const std::string longText = QString(QStringLiteral("abcdefghij")).repeated(300).toStdString();
    for (const char *fixture : {"haven_v13.dta", "haven_v14.dta"}) {
        SCOPED_TRACE(fixture);
        const QString file = path(fixture);
        ASSERT_TRUE(writableCopy(fixture, file));

        TStataObj s;
        ASSERT_TRUE(s.OpenStataFile(file));
        s.GoToRecord(2);
        // Makes sure the fixture really shares the text; without that the rest of the test would
        // prove nothing.
        ASSERT_FALSE(s.isStrlsOriginal("big"));
        s.GoToRecord(1);
        s.Edit();
        s.SaveAsString("big", "first edited");
        s.Post(false);
        s.GoToRecord(2);
        // Observation 2 pointed at the text stored under observation 1, so replacing that one must
        // not change what observation 2 reads.
        EXPECT_EQ(s.ReadVarAsString("big", false).toStdString(), longText);
        s.GoToRecord(1);
        EXPECT_EQ(s.ReadVarAsString("big", false), "first edited");

        s.GoToRecord(3);
        s.Edit();
        s.SaveAsString("big", "never posted");
        EXPECT_EQ(s.ReadVarAsString("big", false), "never posted");
        // Moving the cursor, even to the same observation, throws away the open record, so the
        // next read gives the stored text "short" again.
        s.GoToRecord(3);
        EXPECT_EQ(s.ReadVarAsString("big", false), "short");
        s.GoToRecord(5);
        s.Edit();
        // Clearing a long string is an edit like any other: after Post the field reads as empty,
        // and it stays empty in the rewritten file.
        s.SaveAsString("big", QString());
        s.Post(false);
        EXPECT_EQ(s.ReadVarAsString("big", false), "");

        ASSERT_TRUE(s.SaveStataFile());
        EXPECT_TRUE(shownErrors().empty());
        const RsFile rs = readWithReadStat(file);
        ASSERT_TRUE(rs.ok()) << readstat_error_message(rs.status);
        EXPECT_EQ(rs.at(0, "big").text, "first edited");
        EXPECT_EQ(rs.at(1, "big").text, longText);
        EXPECT_EQ(rs.at(2, "big").text, "short");
        EXPECT_EQ(rs.at(3, "big").text, "");
        EXPECT_EQ(rs.at(4, "big").text, "");
        // Observation 2 now holds its own copy.
        s.GoToRecord(2);
        EXPECT_TRUE(s.isStrlsOriginal("big"));
        EXPECT_EQ(s.ReadVarAsString("big", false).toStdString(), longText);
    }
}

// A big-endian file rewritten (little-endian) reads in ReadStat like the
// little-endian file it was made from (make_fixtures.py), whose texts haven
// wrote in UTF-8.
TEST_F(StataWriterTest, SaveStataFileTurnsBigEndianNumbers)
{
    for (const auto &[little, big] : {std::pair{"haven_v10.dta", "big_endian_114.dta"},
                                      std::pair{"haven_v14.dta", "big_endian_118_msf.dta"}}) {
        SCOPED_TRACE(big);
        const QString file = path(big);
        ASSERT_TRUE(writableCopy(big, file));
        TStataObj s;
        ASSERT_TRUE(s.OpenStataFile(file));
        // Nothing is edited, so a difference found below can come only from the rewrite itself.
        ASSERT_TRUE(s.SaveStataFile());
        // The encoding is named for the original because haven's UTF-8 texts would be misread as
        // Windows-1252 in release 114. The rewritten file is read without one.
        const RsFile want = readWithReadStat(stataFixture(little), "UTF-8");
        const RsFile got = readWithReadStat(file);
        ASSERT_TRUE(want.ok() && got.ok());
        ASSERT_EQ(got.rows, want.rows);
        ASSERT_EQ(got.vars.size(), want.vars.size());
        for (std::size_t v = 0; v < want.vars.size(); ++v) {
            EXPECT_EQ(got.vars[v].name, want.vars[v].name);
            for (long r = 0; r < want.rows; ++r) {
                const RsValue &a = got.values[static_cast<std::size_t>(r)][v];
                const RsValue &b = want.values[static_cast<std::size_t>(r)][v];
                EXPECT_EQ(a.missing, b.missing) << want.vars[v].name << " row " << r;
                // Numbers are compared only where the original has a value; for a missing one the
                // flag compared above is enough.
                if (!b.missing) {
                    EXPECT_EQ(a.number, b.number) << want.vars[v].name << " row " << r;
                }
                EXPECT_EQ(a.text, b.text) << want.vars[v].name << " row " << r;
            }
        }
        EXPECT_EQ(got.labelSets, want.labelSets);
    }
}

// A rewrite that cannot be written leaves the file read as it was: a
// folder without write access, and writes beyond a file-size limit (which
// hold for root as well).
TEST_F(StataWriterTest, SaveStataFileThatFailsLeavesTheFile)
{
    const QString sub = dir.filePath("locked");
    QDir().mkpath(sub);
    const QString file = sub + "/haven_v14.dta";
    ASSERT_TRUE(writableCopy("haven_v14.dta", file));
    TStataObj s;
    ASSERT_TRUE(s.OpenStataFile(file));
    s.GoToRecord(1);
    s.Edit();
    // The record is left open without Post, so both failing saves run with an edit that is not yet
    // in the file. The bytes read next are the measure for "unchanged".
    s.SaveAsString("big", "changed");
    const QByteArray before = readFile(file);

    // Root may write to a folder whatever its permissions, so this half would not fail as wanted
    // and is left out there.
    if (geteuid() != 0) {
        // Reading and entering the folder stay allowed, so the file can still be read while a new
        // one cannot be created beside it.
        QFile(sub).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_FALSE(s.SaveStataFile());
        EXPECT_EQ(shownErrors(), std::vector<QString>{"Cannot create stata file."});
        // Write access comes back before the checks, because the second half and the removal of
        // the temporary folder need it.
        QFile(sub).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(readFile(file), before);
        // The only name in the folder is the user's file, so no partly written file has been left
        // behind.
        EXPECT_EQ(QDir(sub).entryList(QDir::Files), QStringList({"haven_v14.dta"}));
        InteractionService::instance().clearShownBoxes();
    }

    // The rewrite runs past a file-size limit (SIGXFSZ ignored, so the
    // write fails with EFBIG instead).
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default this signal ends the process. Ignoring it turns the write past the limit into an
    // ordinary error that the save can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Half the size of the present file, so that the rewrite is sure to run past it. Only the soft
    // limit is lowered, because an ordinary user could not raise the hard one again.
    small.rlim_cur = static_cast<rlim_t>(before.size() / 2);
    setrlimit(RLIMIT_FSIZE, &small);
    // The result is kept and the limit and handler are restored before anything is checked, so
    // that the test's own output is not held to the small limit.
    const bool saved_ok = s.SaveStataFile();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved_ok);
    const auto errors = shownErrors();
    ASSERT_EQ(errors.size(), 1u);
    // The system's own reason.
    EXPECT_EQ(errors[0], QStringLiteral("Cannot write %1: ").arg(file) + QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(QDir(sub).entryList(QDir::Files), QStringList({"haven_v14.dta"}));
    // The object still reads the file.
    s.GoToRecord(3);
    EXPECT_EQ(s.ReadVarAsString("big", false), "short");
}

// A file that cannot be created, and one never finalized: nothing under the
// name, and a file that was there stays as it was.
TEST_F(StataWriterTest, FailedOrUnfinishedWritesLeaveNothing)
{
    // Two names that cannot become files: one in a folder that does not exist, and one that is
    // itself a folder.
    for (const QString &name : {dir.filePath("missing/x.dta"), dir.path()}) {
        InteractionService::instance().clearShownBoxes();
        TStataObj s;
        EXPECT_FALSE(s.CreateStataFile(name, 13));
        EXPECT_EQ(shownErrors(), std::vector<QString>{"Cannot create stata file."});
    }
    // The failed attempt must not have created the folder either.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));

    const QString file = path("kept.dta");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("what the user had");
    }
    {
        TStataObj s;
        ASSERT_TRUE(s.CreateStataFile(file, 14));
        s.AddVariable("x", QString(), vtDouble);
        s.StoreHeader(1);
        s.Append();
        s.Post(true);
    }  // destroyed without FinalizeStataFile
    // A new file takes its name only when it is finalized. Until then the earlier content stays in
    // place, and destroying the object removes what had been written.
    EXPECT_EQ(readFile(file), "what the user had");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"kept.dta"}));
    {
        TStataObj s;
        ASSERT_TRUE(s.CreateStataFile(path("never.dta"), 8));
        s.AddVariable("x", QString(), vtDouble);
        s.StoreHeader(0);
        // Closing without finalizing gives up the file, just as destroying the object does, and
        // leaves the object free for the next CreateStataFile.
        s.CloseStataFile();
        // Finalized without a description: refused, nothing written.
        ASSERT_TRUE(s.CreateStataFile(path("never.dta"), 14));
        s.AddVariable("x", QString(), vtDouble);
        // StoreHeader was not called for this second file, so FinalizeStataFile returns false.
        EXPECT_FALSE(s.FinalizeStataFile(true));
    }
    EXPECT_FALSE(QFileInfo::exists(path("never.dta")));
}
