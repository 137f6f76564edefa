// Damaged files: one clear message, false, no crash. The damaged fixtures
// come from tests/fixtures/stata/make_fixtures.py; the truncations are cut
// here at every section boundary of the published layouts.
#include "stata_test_support.h"

#include <QTemporaryDir>
#include <QtEndian>

namespace {

void expectDamaged(const QString &path)
{
    InteractionService::instance().clearShownBoxes();
    TStataObj s;
    EXPECT_FALSE(s.OpenStataFile(path));
    const auto errors = shownErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("The Stata file %1 is damaged: ").arg(path))) << errors[0].toStdString();
    EXPECT_EQ(s.NbVar, 0);
    EXPECT_TRUE(s.varList.empty());
}

QString writeTo(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(bytes);
    return f.fileName();
}

} // namespace

TEST_F(StataTest, DamagedFixturesAreRefused)
{
    for (const char *file : {"bad_k_65535_tiny_file.dta", "bad_n_beyond_data.dta", "bad_type_code_250.dta",
                             "bad_byte_order_3.dta", "bad_expansion_past_end.dta", "bad_label_offset_past_texts.dta",
                             "bad_label_length_past_end.dta", "bad_map_entry_past_end.dta", "bad_map_out_of_order.dta",
                             "bad_section_tag_missing.dta", "bad_gso_past_strls.dta", "bad_byte_order_xsf.dta"}) {
        SCOPED_TRACE(file);
        expectDamaged(stataFixture(file));
    }
}

TEST_F(StataTest, Release119TagInAFewBytes)
{
    TStataObj s;
    EXPECT_FALSE(s.OpenStataFile(stataFixture("release_119_tag.dta")));
    EXPECT_EQ(shownErrors(), std::vector<QString>{"Invalid file or version."});
}

// A strL that names variable 99 is met only when observation 3 is read.
TEST_F(StataTest, LongStringReferenceOutOfRangeThrowsWhenRead)
{
    TStataObj s;
    ASSERT_TRUE(s.OpenStataFile(stataFixture("bad_strl_reference_variable_99.dta")));
    const int big = s.IndexOfVar("big");
    s.GoToRecord(2);
    EXPECT_EQ(s.ReadVarAsString(big, false).size(), 3000);
    s.GoToRecord(3);
    try {
        s.ReadVarAsString(big, false);
        ADD_FAILURE() << "no error";
    } catch (const StataError &e) {
        EXPECT_TRUE(e.message().startsWith("The Stata file ")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("is damaged: "));
    }
    EXPECT_FALSE(s.isStrlsOriginal(big));
}

// Release 113 (haven_v8.dta, K = 7, N = 5): the file cut at the end of the
// header, of each descriptor list, of the expansion fields, inside the
// observations and inside the first value-label table.
TEST_F(StataTest, Release113CutAtEverySectionBoundary)
{
    const QByteArray whole = readFile(stataFixture("haven_v8.dta"));
    ASSERT_EQ(quint8(whole[0]), 113);
    const int k = qFromLittleEndian<quint16>(whole.constData() + 4);
    ASSERT_EQ(k, 7);
    std::vector<qsizetype> cuts{1, 4, 10, 109};
    qsizetype p = 109;
    for (int width : {1, 33}) {
        p += qsizetype(width) * k;
        cuts.push_back(p);
    }
    p += 2 * (k + 1);
    cuts.push_back(p);
    for (int width : {12, 33, 81}) {
        p += qsizetype(width) * k;
        cuts.push_back(p);
    }
    cuts.push_back(p + 3);  // inside the closing expansion pair
    const qsizetype data = p + 5;
    cuts.push_back(data + 1);  // inside the observations
    // Record: id long 4, dbl double 8, lng long 4, sex long 4, txt str3
    // (haven's widest UTF-8 text "été" is 5 bytes: str5), day 8, tc 8.
    const QByteArray types = whole.mid(109, k);
    qsizetype record = 0;
    for (char t : types) {
        const int code = quint8(t);
        record += code <= 244 ? code : (code == 251 ? 1 : code == 252 ? 2 : code == 255 ? 8 : 4);
    }
    const qsizetype labels = data + 5 * record;
    ASSERT_LT(labels, whole.size());
    cuts.push_back(labels - 1);
    cuts.push_back(labels + 2);   // inside the table's length
    cuts.push_back(labels + 40);  // after the table's header
    cuts.push_back(whole.size() - 1);

    QTemporaryDir dir;
    for (qsizetype cut : cuts) {
        SCOPED_TRACE(cut);
        expectDamaged(writeTo(dir, QStringLiteral("cut_%1.dta").arg(cut), whole.left(cut)));
    }
}

// Release 118 (haven_v14.dta): cut just after the release, inside the
// header, at the map, at every position the map names, and one byte before
// the end.
TEST_F(StataTest, Release118CutAtEverySectionBoundary)
{
    const QByteArray whole = readFile(stataFixture("haven_v14.dta"));
    const qsizetype map = whole.indexOf("<map>") + 5;
    ASSERT_GT(map, 5);
    std::vector<qsizetype> cuts{31, 60, map - 5, map, map + 8 * 7};
    for (int i = 1; i < 13; ++i) {
        const auto at = qsizetype(qFromLittleEndian<quint64>(whole.constData() + map + 8 * i));
        cuts.push_back(at);
        cuts.push_back(at + 3);
    }
    cuts.push_back(whole.size() - 1);
    QTemporaryDir dir;
    for (qsizetype cut : cuts) {
        SCOPED_TRACE(cut);
        expectDamaged(writeTo(dir, QStringLiteral("cut_%1.dta").arg(cut), whole.left(cut)));
    }
}
