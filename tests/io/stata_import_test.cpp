// The Stata import, read back through the data file model. The files are
// the R-written fixtures (tests/fixtures/stata/make_fixtures.R holds their
// data) or made here with ReadStat's writer from the values given.
#include "io/stata_import.h"

#include "dta_builder.h"
#include "io_test_support.h"
#include "stata_test_support.h"

#include "platform/rtf/rtf_reader.h"

#include <QTemporaryDir>
#include <QtEndian>

namespace {

using Rows = std::vector<std::vector<std::string>>;

const QString kLongText = QString(QStringLiteral("abcdefghij")).repeated(300);  // make_fixtures.R: long_text

class StataImportTest : public IoTest
{
protected:
    QTemporaryDir dir;

    std::vector<QString> errors() const
    {
        std::vector<QString> texts;
        for (const BoxRecord &b : shownBoxes())
            if (b.kind == BoxKind::Error)
                texts.push_back(b.text);
        return texts;
    }

    // Fails the import and checks that it said so once and left nothing.
    void expectRefused(const QString &file)
    {
        InteractionService::instance().clearShownBoxes();
        EXPECT_FALSE(ConvertStataToDataFile(file, target()));
        EXPECT_EQ(errors().size(), 1u);
        EXPECT_EQ(shownBoxes().size(), 1u);
        EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(' ').toStdString();
    }
};

} // namespace

// income (labelled), Income (no label) and _merge: the key, then names made
// unique; labels and the original name as descriptions.
TEST_F(StataImportTest, NamesAndDescriptions)
{
    DtaBuilder b(118);
    readstat_variable_t *income = b.add("income", READSTAT_TYPE_DOUBLE, values<double>({1500.5}));
    readstat_variable_set_label(income, "Household income");
    b.add("Income", READSTAT_TYPE_DOUBLE, values<double>({3}));
    b.add("_merge", READSTAT_TYPE_INT8, values<std::int8_t>({3}));
    const QString file = b.write(dir, "names.dta", 1);
    ASSERT_FALSE(file.isEmpty());

    ASSERT_TRUE(ConvertStataToDataFile(file, target()));
    EXPECT_TRUE(shownBoxes().empty());
    const auto f = fields(target());
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0].name, "R3C_N0");
    EXPECT_EQ(f[1].name, "INCOME");
    EXPECT_EQ(f[2].name, "INCOME2");
    EXPECT_EQ(f[3].name, "V_MERGE");
    EXPECT_EQ(f[1].type, 'B');
    EXPECT_EQ(f[3].type, 'I');
    const VariableInfoList dict = dictionary(target());
    EXPECT_EQ(dict[1].Description, "Household income");
    EXPECT_EQ(dict[2].Description, "Income");
    EXPECT_EQ(dict[3].Description, "_merge");
    EXPECT_FALSE(dict[1].Range2);
    EXPECT_FALSE(dict[1].Range3);
    EXPECT_EQ(cells(target()), (Rows{{"1500.5", "3", "3"}}));
}

// haven_v8 (release 113) and haven_v14 (118): labels to the ".vlb", missing
// codes to empty cells, %td to dates, %tc to date-times, and in 118 the
// strL to rich text.
TEST_F(StataImportTest, HavenFilesGiveTheirValuesLabelsAndDates)
{
    for (const char *name : {"haven_v8.dta", "haven_v14.dta"}) {
        SCOPED_TRACE(name);
        const bool hasStrl = QByteArray(name) == "haven_v14.dta";
        ASSERT_TRUE(ConvertStataToDataFile(stataFixture(name), target()));
        EXPECT_TRUE(shownBoxes().empty());

        const auto f = fields(target());
        ASSERT_EQ(f.size(), hasStrl ? 9u : 8u);
        const char *names[] = {"R3C_N0", "ID", "DBL", "LNG", "SEX", "TXT", "DAY", "TC", "BIG"};
        for (std::size_t i = 0; i < f.size(); ++i)
            EXPECT_EQ(f[i].name, names[i]);
        EXPECT_EQ(f[1].type, 'I');  // haven writes R integers as long
        EXPECT_EQ(f[2].type, 'B');
        EXPECT_EQ(f[4].type, 'I');
        EXPECT_EQ(f[5].kind, xbase::FieldKind::WideText);
        EXPECT_EQ(f[5].length, 5);  // "été" is the widest text: 5 bytes of UTF-8
        EXPECT_EQ(f[6].type, 'D');
        EXPECT_EQ(f[7].type, 'T');

        // make_fixtures.R: dbl 1.5, -2.25, NA, .a, .z; lng 1, -5, NA,
        // 2147483620, 0; sex 1, 2, 2, 3, 1; day 1960-01-01, 1960-12-31, NA,
        // 2000-02-29, 1959-12-31; tc 86,400 s, 0, NA, 3,600 s, 60 s.
        const Rows expected{
            {"1", "1.5", "1", "1", "\xC3\xA9t\xC3\xA9", "1960-01-01", "1960-01-02 00:00:00"},
            {"2", "-2.25", "-5", "2", "\xE2\x82\xAC" "5", "1960-12-31", "1960-01-01 00:00:00"},
            {"3", "", "", "2", "", "", ""},
            {"4", "", "2147483620", "3", "abc", "2000-02-29", "1960-01-01 01:00:00"},
            {"5", "", "0", "1", "x", "1959-12-31", "1960-01-01 00:01:00"},
        };
        const Rows rows = cells(target());
        ASSERT_EQ(rows.size(), 5u);
        for (std::size_t r = 0; r < rows.size(); ++r)
            EXPECT_EQ(std::vector<std::string>(rows[r].begin(), rows[r].begin() + 7), expected[r]) << "row " << r + 1;

        const VariableInfoList dict = dictionary(target());
        EXPECT_EQ(dict[2].Description, QString::fromUtf8("Größe été"));
        EXPECT_EQ(dict[4].Description, "Sex");
        EXPECT_EQ(dict[4].ValueLabel, QStringList({"1 = 'yes'", "2 = 'no'"}));
        const SideFileLines vlb = ReadSideFileLines(target() + ".vlb");
        ASSERT_TRUE(vlb.exists());
        const qsizetype at = vlb.lines.indexOf("SEX\t2");
        ASSERT_GE(at, 0) << vlb.lines.join('|').toStdString();
        EXPECT_EQ(vlb.lines.mid(at + 1, 2), QStringList({"1 = 'yes'", "2 = 'no'"}));

        if (hasStrl) {
            EXPECT_EQ(f[8].kind, xbase::FieldKind::Blob);
            // Observations 1 and 2 share one GSO; 3 holds "short", 4 nothing.
            const char *big[] = {nullptr, nullptr, "short", "", "x"};
            for (std::size_t r = 0; r < rows.size(); ++r) {
                SCOPED_TRACE(r + 1);
                const QString rtf = QString::fromStdString(rows[r][7]);
                if (big[r] && !*big[r]) {
                    EXPECT_TRUE(rtf.isEmpty());
                    continue;
                }
                ASSERT_TRUE(LooksLikeRtf(rtf));
                bool ok = false;
                EXPECT_EQ(RtfToPlainText(rtf, &ok), big[r] ? QString::fromLatin1(big[r]) : kLongText);
                EXPECT_TRUE(ok);
            }
        }
    }
}

// Every storage of a "%td" date, a "%tc" date-time, a "%tm" month and a
// str300 (wider than a text field) in release 117.
TEST_F(StataImportTest, DatesByStorageOtherTimeFormatsAndWideStrings)
{
    const std::string wide = std::string(280, 'w') + "!";
    // The third observation: every number missing.
    auto third = [](DtaBuilder::Insert v) -> DtaBuilder::Insert {
        return [v](readstat_writer_t *w, const readstat_variable_t *var, int row) {
            return row == 2 ? readstat_insert_missing_value(w, var) : v(w, var, row);
        };
    };
    DtaBuilder b(117);
    b.add("d_byte", READSTAT_TYPE_INT8, third(values<std::int8_t>({0, 100, 0})), "%td");
    b.add("d_int", READSTAT_TYPE_INT16, third(values<std::int16_t>({0, 365, 0})), "%td");
    b.add("d_long", READSTAT_TYPE_INT32, third(values<std::int32_t>({0, 365, 0})), "%td");
    b.add("d_float", READSTAT_TYPE_FLOAT, third(values<float>({0, 365, 0})), "%td");
    b.add("d_double", READSTAT_TYPE_DOUBLE, third(values<double>({0, 365.75, 0})), "%d");
    b.add("stamp", READSTAT_TYPE_DOUBLE, third(values<double>({86400000, -1000, 0})), "%tc");
    b.add("month", READSTAT_TYPE_DOUBLE, third(values<double>({5, -13, 0})), "%tm");
    b.add("wide", READSTAT_TYPE_STRING, values<std::string>({wide, "", "a\nb"}), nullptr, 300);
    const QString file = b.write(dir, "dates.dta", 3);
    ASSERT_FALSE(file.isEmpty());

    ASSERT_TRUE(ConvertStataToDataFile(file, target()));
    const auto f = fields(target());
    ASSERT_EQ(f.size(), 9u);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(f[static_cast<std::size_t>(i)].type, 'D') << f[static_cast<std::size_t>(i)].name;
    EXPECT_EQ(f[6].type, 'T');
    EXPECT_EQ(f[7].type, 'B');
    EXPECT_EQ(f[8].kind, xbase::FieldKind::Blob);
    const Rows rows = cells(target());
    ASSERT_EQ(rows.size(), 3u);
    // Day 0 is 1 January 1960; 100 and 365 days later; 365.75 falls on day
    // 365; -1000 ms is 31 December 1959 23:59:59.
    EXPECT_EQ(std::vector<std::string>(rows[0].begin(), rows[0].begin() + 7),
              (std::vector<std::string>{"1960-01-01", "1960-01-01", "1960-01-01", "1960-01-01", "1960-01-01",
                                        "1960-01-02 00:00:00", "5"}));
    EXPECT_EQ(std::vector<std::string>(rows[1].begin(), rows[1].begin() + 7),
              (std::vector<std::string>{"1960-04-10", "1960-12-31", "1960-12-31", "1960-12-31", "1960-12-31",
                                        "1959-12-31 23:59:59", "-13"}));
    EXPECT_EQ(std::vector<std::string>(rows[2].begin(), rows[2].begin() + 7), std::vector<std::string>(7, ""));
    EXPECT_EQ(RtfToPlainText(QString::fromStdString(rows[0][7])), QString::fromStdString(wide));
    EXPECT_EQ(rows[1][7], "");
    EXPECT_EQ(RtfToPlainText(QString::fromStdString(rows[2][7])), "a\nb");
}

// Missing codes of every integer storage (".", ".a", ".z") give empty
// integer cells; a file with variables and no observations gives a table
// without cases.
TEST_F(StataImportTest, MissingCodesAndNoObservations)
{
    DtaBuilder b(113);
    auto codes = [](readstat_writer_t *w, const readstat_variable_t *v, int row) -> readstat_error_t {
        if (row == 0)
            return readstat_insert_missing_value(w, v);
        if (row == 1)
            return readstat_insert_tagged_missing_value(w, v, 'a');
        if (row == 2)
            return readstat_insert_tagged_missing_value(w, v, 'z');
        switch (readstat_variable_get_type(v)) {
        case READSTAT_TYPE_INT8: return readstat_insert_int8_value(w, v, -7);
        case READSTAT_TYPE_INT16: return readstat_insert_int16_value(w, v, -7);
        case READSTAT_TYPE_INT32: return readstat_insert_int32_value(w, v, -7);
        default: return readstat_insert_float_value(w, v, -7);
        }
    };
    b.add("bb", READSTAT_TYPE_INT8, codes);
    b.add("ii", READSTAT_TYPE_INT16, codes);
    b.add("ll", READSTAT_TYPE_INT32, codes);
    b.add("ff", READSTAT_TYPE_FLOAT, codes);
    const QString file = b.write(dir, "missing.dta", 4);
    ASSERT_FALSE(file.isEmpty());
    ASSERT_TRUE(ConvertStataToDataFile(file, target()));
    EXPECT_EQ(cells(target()), (Rows{{"", "", "", ""}, {"", "", "", ""}, {"", "", "", ""}, {"-7", "-7", "-7", "-7"}}));

    DtaBuilder empty(118);
    empty.add("xx", READSTAT_TYPE_DOUBLE, values<double>({}));
    empty.add("ss", READSTAT_TYPE_STRING, values<std::string>({}), nullptr, 4);
    const QString none = empty.write(dir, "none.dta", 0);
    ASSERT_FALSE(none.isEmpty());
    ASSERT_TRUE(ConvertStataToDataFile(none, target()));
    EXPECT_EQ(fields(target()).size(), 3u);
    EXPECT_TRUE(cells(target()).empty());
    EXPECT_TRUE(shownBoxes().empty());
}

// Files that are no Stata file of the releases read: one "Invalid file or
// version.", and nothing under the target name (an older file set there
// goes too).
TEST_F(StataImportTest, OtherFilesAreRefusedOnce)
{
    const QString text = dir.filePath("notes.dta");
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("id,name\n1,a\n");
    t.close();
    for (const QString &file : {stataFixture("foreign_v6.dta"), stataFixture("foreign_v7.dta"),
                                stataFixture("stata_dta_without_release.dta"), stataFixture("haven_v15.dta"), text}) {
        SCOPED_TRACE(file.toStdString());
        QFile old(target() + ".dbf");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.close();
        expectRefused(file);
        EXPECT_EQ(errors(), std::vector<QString>{"Invalid file or version."});
    }
}

// Damaged files, cuts at the map positions of a 118 file, a strL reference
// met while the table is filled and a date the table cannot hold: one
// message each, nothing left.
TEST_F(StataImportTest, DamagedFilesLeaveNothing)
{
    for (const char *name : {"bad_k_65535_tiny_file.dta", "bad_n_beyond_data.dta", "bad_type_code_250.dta",
                             "bad_label_offset_past_texts.dta", "bad_map_entry_past_end.dta",
                             "bad_section_tag_missing.dta", "bad_gso_past_strls.dta", "bad_byte_order_xsf.dta"}) {
        SCOPED_TRACE(name);
        expectRefused(stataFixture(name));
        EXPECT_TRUE(errors()[0].contains(" is damaged: "));
    }

    QFile whole(stataFixture("haven_v14.dta"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const qsizetype map = bytes.indexOf("<map>") + 5;
    for (int i = 2; i < 14; ++i) {
        const auto at = qsizetype(qFromLittleEndian<quint64>(bytes.constData() + map + 8 * i));
        SCOPED_TRACE(at);
        QFile cut(dir.filePath(QStringLiteral("cut_%1.dta").arg(at)));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(bytes.left(at - 1));
        cut.close();
        expectRefused(cut.fileName());
    }

    expectRefused(stataFixture("bad_strl_reference_variable_99.dta"));
    EXPECT_TRUE(errors()[0].startsWith("The Stata file ")) << errors()[0].toStdString();

    DtaBuilder far(117);
    far.add("when", READSTAT_TYPE_DOUBLE, values<double>({0, 4000000}), "%td");  // beyond the year 9999
    const QString file = far.write(dir, "far.dta", 2);
    expectRefused(file);
    EXPECT_TRUE(errors()[0].startsWith("Cannot import far.dta: observation 2: ")) << errors()[0].toStdString();
}
