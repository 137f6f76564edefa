// The case description: expanding a template, the markers offered, and the
// template written into the project settings file. Expected texts are
// worked out by hand from the survey fixture
// (tests/fixtures/data/make_opening_fixtures.py).
#include "data/case_description.h"
#include "platform/ini_file.h"

#include "opening_support.h"

namespace {

TEST(CaseDescription, ExpandsMarkersInOnePass)
{
    // AGE is 34, NAME holds a brace text of its own.
    const QStringList fields{"AGE", "NAME", "NOTE"};
    const CaseValueText value = [](const QString &name) {
        return name == "AGE" ? QString("34") : name == "NAME" ? QString("{AGE}") : QString("memo text");
    };
    struct Case
    {
        const char *templ;
        const char *expected;
    };
    const Case cases[] = {
        {"{CASENUM}: {AGE} years", "12: 34 years"},
        {"{AGE}{AGE}", "3434"},
        {"{NAME} is {AGE}", "{AGE} is 34"},     // a value is never read as a marker
        {"{FOO} {age} {AGE", "{FOO} {age} {AGE"}, // unknown, wrong case, unclosed
        {"{{AGE}}", "{34}"},
        {"{NOTE}", "memo text"},                // typed by hand, not offered
        {"", ""},
        {"Case #{$CASENUM}", "Case #{$CASENUM}"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExpandCaseDescription(QString::fromUtf8(c.templ), 12, fields, value), QString::fromUtf8(c.expected))
            << c.templ;
}

TEST(CaseDescription, PastedLineBreaksBecomeBlanks)
{
    EXPECT_EQ(CleanCaseTemplate("a\r\nb\nc\rd"), "a b c d");
}

class CaseDescriptionData : public OpenedDataTest
{
};

TEST_F(CaseDescriptionData, OffersNoMemoBlobOrKeyAndReadsTheCurrentRecord)
{
    openSurvey();
    const xbase::Table &table = TheDataSet().Table1;
    // NOTE (memo), PIC and DOC (blobs) and R3C_N0 are left out.
    EXPECT_EQ(CaseDescriptorNames(table),
              QStringList({"CASENUM", "AGE", "SEX", "INCOME", "NAME", "BIRTH", "GENDER2"}));
    EXPECT_EQ(TemplateFieldNames("{NAME} {NOTE} {AGE} {X}", table), QStringList({"AGE", "NAME", "NOTE"}));
    // Without a display function the cells read as stored; record 1.
    EXPECT_EQ(GetDesc("#{CASENUM} {NAME}: {NOTE}", table), QString::fromUtf8("#1 Zoë: first note"));
}

TEST_F(CaseDescriptionData, TemplateGoesIntoTheSettingsFileKeepingItsMark)
{
    const QString sib = folder + "sib/";
    copyTree(folder + "sibling/", sib);
    WriteCaseTemplate(sib + "NTRPROJ.DBF", "{CASENUM}: {AGE} years");
    QFile f(sib + "NtrProj.WPJ");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith(kBom));
    EXPECT_TRUE(bytes.contains("\r\nDescription={CASENUM}: {AGE} years\r\n")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("Modified=1\r\n"));

    // A folder that cannot be written.
    EXPECT_THROW(WriteCaseTemplate(folder + "missing/dir/NTRPROJ.DBF", "x"), IniError);
}

} // namespace
