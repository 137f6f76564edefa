// Files written by R's haven, foreign and readstata13
// (tests/fixtures/stata/make_fixtures.R, which holds the data written) and
// their big-endian twins (make_fixtures.py).
#include "stata_test_support.h"

#include "core/shared_state.h"

#include <QTemporaryDir>

#include <cstring>

namespace {

const QString kLongText = QString(QStringLiteral("abcdefghij")).repeated(300);  // make_fixtures.R: long_text

struct HavenCase
{
    const char *file;
    int release;         // first byte or release tag as written by haven
    int stataVersion;
    bool hasStrl;
};

class HavenFiles : public StataTest, public ::testing::WithParamInterface<HavenCase>
{
};

} // namespace

// haven's write_dta versions 8 to 14, the data of haven_frame() in the R script.
TEST_P(HavenFiles, ReadTheDataWritten)
{
    const HavenCase c = GetParam();
    TStataObj s;
    ASSERT_TRUE(s.OpenStataFile(stataFixture(c.file)));
    EXPECT_TRUE(shownErrors().empty());
    EXPECT_EQ(s.StataVersion, c.stataVersion);
    EXPECT_EQ(s.NbRecords, 5);
    EXPECT_EQ(s.NbVar, c.hasStrl ? 8 : 7);
    QStringList names;
    s.GetVarList(names);
    EXPECT_EQ(names.mid(0, 7), QStringList({"id", "dbl", "lng", "sex", "txt", "day", "tc"}));

    // Variable labels in UTF-8 (haven writes UTF-8 into every release).
    EXPECT_EQ(s.varList[1].vdesc, QString::fromUtf8("Größe été"));
    EXPECT_EQ(s.varList[3].vdesc, "Sex");
    EXPECT_EQ(s.varList[5].VarType, vtDate);
    EXPECT_EQ(s.varList[6].VarType, vtDateTime);

    // Value labels {1 yes, 2 no}, texts without a trailing NUL.
    const auto list = s.AllLabelLists.find(s.varList[3].valueLabelName);
    ASSERT_NE(list, s.AllLabelLists.end());
    ASSERT_EQ(list->second.size(), 2u);
    EXPECT_EQ(list->second[0].vlNum, 1);
    EXPECT_EQ(list->second[0].vlName, "yes");
    EXPECT_EQ(list->second[1].vlName, "no");

    struct Row
    {
        const char *dbl, *dblLabel, *lng, *sex, *txt, *day, *tc;
    };
    // make_fixtures.R: dbl 1.5, -2.25, NA, .a, .z; lng 1, -5, NA, 2147483620, 0;
    // sex 1, 2, 2, 3, 1; day 1960-01-01, 1960-12-31, NA, 2000-02-29, 1959-12-31;
    // tc 86,400 s, 0, NA, 3,600 s, 60 s after 1960-01-01 00:00.
    const Row rows[] = {
        {"1.5", "1.5", "1", "yes", "été", "01/01/1960", "01/02/1960 00:00"},
        {"-2.25", "-2.25", "-5", "no", "€5", "12/31/1960", "01/01/1960 00:00"},
        {"", "Missing", "", "no", "", "", ""},
        {"", "Missing", "2147483620", "3", "abc", "02/29/2000", "01/01/1960 01:00"},
        {"", "Missing", "0", "yes", "x", "12/31/1959", "01/01/1960 00:01"},
    };
    s.First();
    for (const Row &r : rows) {
        SCOPED_TRACE(s.recordNum);
        ASSERT_FALSE(s.StataEof);
        EXPECT_EQ(s.ReadVarAsString(1, false), r.dbl);
        EXPECT_EQ(s.ReadVarAsString(1, true), r.dblLabel);
        EXPECT_EQ(s.ReadVarAsString(2, false), r.lng);
        EXPECT_EQ(s.ReadVarAsString("SEX", true), r.sex);
        EXPECT_EQ(s.ReadVarAsString(4, false), QString::fromUtf8(r.txt));
        EXPECT_EQ(s.ReadVarAsString(5, false), r.day);
        EXPECT_EQ(s.ReadVarAsString(6, false).left(qsizetype(std::strlen(r.tc))), r.tc);
        s.Next();
    }
    EXPECT_TRUE(s.StataEof);
    EXPECT_EQ(s.recordNum, 5);

    // Tagged missing values: .a and .z of a double (2^1023 family) are missing.
    s.GoToRecord(4);
    EXPECT_EQ(s.ReadVarAsFloat(1, false), SystemMissingValue);
    EXPECT_GE(s.ReadVarAsFloat(1, true), 0x1p1023);
    EXPECT_EQ(s.ReadVarAsInteger(2, false), 2147483620);
    s.GoToRecord(3);
    EXPECT_EQ(s.ReadVarAsInteger(2, false), IntegerMissingValue);
    EXPECT_EQ(s.ReadVarAsInteger(2, true), 2147483621);  // Stata's "." of a long

    if (c.hasStrl) {
        // The same 3,000-character text in observations 1 and 2: one GSO,
        // observation 2 refers to (8, 1).
        const TVarInfo &big = s.varList[7];
        EXPECT_EQ(big.VarType, vtStringL);
        for (const auto &[o, info] : big.vStrlsIndex)
            EXPECT_NE(o, 2u);
        s.GoToRecord(1);
        EXPECT_EQ(s.ReadVarAsString(7, false), kLongText);
        EXPECT_TRUE(s.isStrlsOriginal(7));
        s.GoToRecord(2);
        EXPECT_EQ(s.ReadVarAsString("big", false), kLongText);
        EXPECT_FALSE(s.isStrlsOriginal("big"));
        s.GoToRecord(3);
        EXPECT_EQ(s.ReadVarAsString(7, false), "short");
        s.GoToRecord(4);
        EXPECT_EQ(s.ReadVarAsString(7, false), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Versions8To14, HavenFiles,
                         ::testing::Values(HavenCase{"haven_v8.dta", 113, 8, false},
                                           HavenCase{"haven_v9.dta", 113, 8, false},
                                           HavenCase{"haven_v10.dta", 114, 8, false},
                                           HavenCase{"haven_v11.dta", 114, 8, false},
                                           HavenCase{"haven_v12.dta", 115, 8, false},
                                           HavenCase{"haven_v13.dta", 117, 13, true},
                                           HavenCase{"haven_v14.dta", 118, 14, true},
                                           HavenCase{"big_endian_114.dta", 114, 8, false},
                                           HavenCase{"big_endian_118_msf.dta", 118, 14, true}));

TEST_F(StataTest, RefusesRelease119WithOneMessage)
{
    TStataObj s;
    EXPECT_FALSE(s.OpenStataFile(stataFixture("haven_v15.dta")));
    EXPECT_EQ(shownErrors(), std::vector<QString>{"Invalid file or version."});
    EXPECT_EQ(s.NbVar, 0);
}

// Releases 108 and 110 (foreign's versions 6 and 7), 112 (readstata13) and
// files that are no Stata files: refused without a word from the object.
TEST_F(StataTest, RefusesOtherFilesSilently)
{
    QTemporaryDir dir;
    QFile text(dir.filePath("notes.dta"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("id,name\n1,x\n");
    text.close();
    QFile empty(dir.filePath("empty.dta"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    for (const QString &path : {stataFixture("foreign_v6.dta"), stataFixture("foreign_v7.dta"),
                                stataFixture("readstata13_112.dta"), stataFixture("stata_dta_without_release.dta"),
                                text.fileName(), empty.fileName()}) {
        SCOPED_TRACE(path.toStdString());
        TStataObj s;
        EXPECT_FALSE(s.OpenStataFile(path));
        EXPECT_TRUE(shownErrors().empty());
    }
}

TEST_F(StataTest, MissingFileShowsTheSystemsReason)
{
    TStataObj s;
    EXPECT_FALSE(s.OpenStataFile(stataFixture("no_such_file.dta")));
    const auto errors = shownErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains("no_such_file.dta"));
    EXPECT_TRUE(errors[0].contains("No such file"));
}

// Windows-1252 texts of foreign (releases 113, 114) and readstata13
// (115, 117), UTF-8 of readstata13's 118: make_fixtures.R, foreign_frame()
// and rs_frame().
TEST_F(StataTest, ReadsWindows1252AndUtf8Texts)
{
    for (const char *file : {"foreign_v8.dta", "foreign_v10.dta", "readstata13_115.dta", "readstata13_117.dta",
                             "readstata13_118.dta"}) {
        SCOPED_TRACE(file);
        TStataObj s;
        ASSERT_TRUE(s.OpenStataFile(stataFixture(file)));
        const int town = s.IndexOfVar("town");
        const int grp = s.IndexOfVar("grp");
        ASSERT_GE(town, 0);
        ASSERT_GE(grp, 0);
        EXPECT_EQ(s.varList[static_cast<std::size_t>(town)].vdesc, QString::fromUtf8("Ville été"));
        s.First();
        EXPECT_EQ(s.ReadVarAsString(town, false), QString::fromUtf8("été"));
        EXPECT_EQ(s.ReadVarAsString(grp, true), QString::fromUtf8("été"));
        s.Next();
        EXPECT_EQ(s.ReadVarAsString(town, false), QString::fromUtf8("€5"));
        EXPECT_EQ(s.ReadVarAsString(grp, true), QString::fromUtf8("€5"));
        s.Next();
        EXPECT_EQ(s.ReadVarAsString(town, false), "Paris");
    }
}

// foreign: logicals as bytes, NA of a long as 2147483647 (make_fixtures.R:
// flag TRUE, FALSE, NA; cnt 7, NA, -3).
TEST_F(StataTest, ForeignMissingCodes)
{
    TStataObj s;
    ASSERT_TRUE(s.OpenStataFile(stataFixture("foreign_v10.dta")));
    const int flag = s.IndexOfVar("flag");
    const int cnt = s.IndexOfVar("cnt");
    EXPECT_EQ(s.varList[static_cast<std::size_t>(flag)].VarType, vtbyte);
    s.GoToRecord(2);
    EXPECT_EQ(s.ReadVarAsInteger(flag, false), 0);
    EXPECT_EQ(s.ReadVarAsInteger(cnt, false), IntegerMissingValue);
    EXPECT_EQ(s.ReadVarAsInteger(cnt, true), 2147483647);
    EXPECT_EQ(s.ReadVarAsString(cnt, true), "Missing");
    s.GoToRecord(3);
    EXPECT_EQ(s.ReadVarAsInteger(flag, false), IntegerMissingValue);
    EXPECT_EQ(s.ReadVarAsInteger(cnt, false), -3);
}

// The big-endian twins read exactly what their little-endian originals read.
TEST_F(StataTest, BigEndianTwinsReadLikeTheirOriginals)
{
    for (const auto &[little, big] : {std::pair{"haven_v10.dta", "big_endian_114.dta"},
                                      std::pair{"haven_v14.dta", "big_endian_118_msf.dta"}}) {
        SCOPED_TRACE(big);
        TStataObj a, b;
        ASSERT_TRUE(a.OpenStataFile(stataFixture(little)));
        ASSERT_TRUE(b.OpenStataFile(stataFixture(big)));
        ASSERT_EQ(a.NbVar, b.NbVar);
        ASSERT_EQ(a.NbRecords, b.NbRecords);
        for (int v = 0; v < a.NbVar; ++v) {
            EXPECT_EQ(a.varList[v].vname, b.varList[v].vname);
            EXPECT_EQ(a.varList[v].vdesc, b.varList[v].vdesc);
            EXPECT_EQ(a.varList[v].vformat, b.varList[v].vformat);
        }
        EXPECT_EQ(a.AllLabelLists.size(), b.AllLabelLists.size());
        for (std::int64_t n = 1; n <= a.NbRecords; ++n) {
            a.GoToRecord(n);
            b.GoToRecord(n);
            for (int v = 0; v < a.NbVar; ++v) {
                EXPECT_EQ(a.ReadVarAsString(v, true), b.ReadVarAsString(v, true));
                const double x = a.ReadVarAsFloat(v, true), y = b.ReadVarAsFloat(v, true);
                EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0);
                EXPECT_EQ(a.isStrlsOriginal(v), b.isStrlsOriginal(v));
            }
        }
    }
}

// A binary GSO (type 129) reads as an empty text: haven_v14.dta with every
// GSO's type byte (offset 15 of a release 118 GSO header: "GSO", v in 4
// bytes, o in 8) turned from 130 to 129.
TEST_F(StataTest, BinaryLongStringReadsEmpty)
{
    QFile in(stataFixture("haven_v14.dta"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    const qsizetype strls = bytes.indexOf("<strls>");
    int patched = 0;
    for (qsizetype at = bytes.indexOf("GSO", strls); at >= 0; at = bytes.indexOf("GSO", at + 1)) {
        ASSERT_EQ(quint8(bytes[at + 15]), 130);
        bytes[at + 15] = char(129);
        ++patched;
    }
    ASSERT_GT(patched, 0);
    QTemporaryDir dir;
    QFile out(dir.filePath("binary_gso.dta"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    TStataObj s;
    ASSERT_TRUE(s.OpenStataFile(out.fileName()));
    for (s.First(); !s.StataEof; s.Next())
        EXPECT_EQ(s.ReadVarAsString(7, false), "");
}
