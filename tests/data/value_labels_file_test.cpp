/*
 * Checks the value label file in both directions: blocks of labels are written from VarInfoList
 * and read back into it. The dictionary must be read first, because labels attach to variables
 * already in the list, and the fixture takes care of that. Reading may also repair, sort or skip
 * entries, so the tests look at the list, the bytes left on disk and the messages shown.
 */
#include "data/value_labels_file.h"

#include "data_test_support.h"

namespace {

// Provides two numeric variables, which can hold labels, and three text ones of different kinds,
// whose labels are dropped on reading.
class ValueLabelsTest : public DataModelTest
{
protected:
    std::vector<xbase::Field> fields;
    QString vlbPath() const { return folder + "NtrProj.vlb"; }

    void SetUp() override
    {
        DataModelTest::SetUp();
        fields = makeTable("SEX,INTEGER,NULL;AGE,DOUBLE,8,2,NULL;NAME,CHAR,20;NOTE,MEMO;CITY,NVARCHAR,10");
        ReadStructure(fields);
        // Reading a structure without a file writes one and sets this flag, so it is cleared to
        // let the tests see changes caused by labels alone.
        DataModified = false;
    }
    QStringList &labels(const char *name) { return VarInfoList.find(name)->ValueLabel; }
};

// A block is the name, a tab and the number of labels, followed by the labels. Variables without
// labels get no block, and the spaces around "Female" are trimmed.
TEST_F(ValueLabelsTest, WritesOneBlockPerLabelledVariableAndAnEmptyLine)
{
    labels("SEX") = QStringList{"1 = 'Male'", "2\t  Female "};
    SaveValueLabels();
    // The editor's "code<TAB>label" line is written in the file's form.
    EXPECT_EQ(readFile(vlbPath()), kBom + visibleToBytes("SEX⇥2␍␊1 = 'Male'␍␊2 = 'Female'␍␊␍␊"));
    EXPECT_TRUE(DataModified);
}

TEST_F(ValueLabelsTest, LabelsRoundTripInBothModes)
{
    // The first tab separates code and label. The later tab, the carriage return and the line feed
    // each become a space, hence the two spaces before x.
    labels("SEX") = QStringList{QString::fromUtf8("1 = 'Ανήρ 男 😀'"), "2\tla\tbel\r\nx"};
    SaveValueLabels();
    EXPECT_EQ(readFile(vlbPath()),
              kBom + visibleToBytes(QString::fromUtf8("SEX⇥2␍␊1 = 'Ανήρ 男 😀'␍␊2 = 'la bel  x'␍␊␍␊")));
    ReadStructure(fields);
    ReadValueLabels();
    EXPECT_EQ(labels("SEX"), QStringList({QString::fromUtf8("1 = 'Ανήρ 男 😀'"), "2 = 'la bel  x'"}));

    LegacyAnsiMode = true;
    labels("SEX") = QStringList{QString::fromUtf8("1 = 'é†Ω'")};
    InteractionService::instance().clearShownBoxes();
    SaveValueLabels();
    EXPECT_EQ(readFile(vlbPath()), QByteArray("SEX\t1\r\n1 = '\xE9\x86?'\r\n\r\n"));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0].text.contains("NtrProj.vlb"));
    ReadStructure(fields);
    ReadValueLabels();
    EXPECT_EQ(labels("SEX"), QStringList({QString::fromUtf8("1 = 'é†?'")}));
}

TEST_F(ValueLabelsTest, RepairsSortsAndDropsLabelsOfTextVariables)
{
    // The line "1 = Male" lacks quotes. They are put directly after the equals sign and at the
    // end, so the space becomes part of the label: "1 =' Male'".
    const QByteArray file = "SEX\t3\r\n10 = 'ten'\r\n1 = Male\r\n2 = 'two   '\r\n"
                            "NAME\t1\r\n1 = 'x'\r\nNOTE\t1\r\n1 = 'x'\r\nCITY\t1\r\n1 = 'x'\r\n"
                            "AGE\t3\r\nz = 'text'\r\n5 = 'five'\r\n-2 = 'minus'\r\n\r\n";
    writeFile(vlbPath(), file);
    ReadValueLabels();
    // Numeric order (2 before 10), the hand-written line repaired.
    EXPECT_EQ(labels("SEX"), QStringList({"1 =' Male'", "2 = 'two'", "10 = 'ten'"}));
    // A value that is no integer sorts as -1.
    EXPECT_EQ(labels("AGE"), QStringList({"-2 = 'minus'", "z = 'text'", "5 = 'five'"}));
    EXPECT_TRUE(labels("NAME").isEmpty());
    EXPECT_TRUE(labels("NOTE").isEmpty());
    EXPECT_TRUE(labels("CITY").isEmpty());
    // The repaired file is written again at once.
    EXPECT_EQ(readFile(vlbPath()), kBom + QByteArray("SEX\t3\r\n1 =' Male'\r\n2 = 'two'\r\n10 = 'ten'\r\n"
                                                    "AGE\t3\r\n-2 = 'minus'\r\nz = 'text'\r\n5 = 'five'\r\n\r\n"));
    EXPECT_TRUE(boxes().empty());
}

// Sorting alone is no repair: the list is ordered in memory, but the file keeps its order, its
// bare line feeds and its missing byte-order mark.
TEST_F(ValueLabelsTest, AnIntactFileIsNotRewritten)
{
    const QByteArray file = "SEX\t2\n2 = 'b'\n1 = 'a'\n\n";
    writeFile(vlbPath(), file);
    ReadValueLabels();
    EXPECT_EQ(labels("SEX"), QStringList({"1 = 'a'", "2 = 'b'"}));
    EXPECT_EQ(readFile(vlbPath()), file);
    EXPECT_FALSE(DataModified);
}

TEST_F(ValueLabelsTest, DamagedBlocksAreSkippedWithOneWarningAndTheFileKept)
{
    // Here line is the number, counted from 1, of the damaged block's header, which the warning
    // must name.
    struct Case
    {
        const char *what;
        QByteArray file;
        int line;
        QStringList sex, age;
    };
    const Case cases[] = {
        {"count not a number", "SEX\tx\r\n1 = 'a'\r\nAGE\t1\r\n1 = Old\r\n\r\n", 1, {}, {"1 =' Old'"}},
        {"negative count", "SEX\t-1\r\nAGE\t1\r\n1 = 'o'\r\n\r\n", 1, {}, {"1 = 'o'"}},
        {"count past the end", "AGE\t1\r\n1 = 'o'\r\nSEX\t5\r\n1 = 'a'\r\n\r\n", 3, {}, {"1 = 'o'"}},
        {"block cut short by the next header", "SEX\t3\r\n1 = 'a'\r\nAGE\t1\r\n1 = 'o'\r\n\r\n", 1, {}, {"1 = 'o'"}},
        {"two damaged blocks warn once", "SEX\tq\r\nAGE\tq\r\n\r\n", 1, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        InteractionService::instance().clearShownBoxes();
        writeFile(vlbPath(), c.file);
        // Rebuilds the list, so labels from the previous case cannot pass for this one's.
        ReadStructure(fields);
        ReadValueLabels();
        EXPECT_EQ(labels("SEX"), c.sex);
        EXPECT_EQ(labels("AGE"), c.age);
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_TRUE(boxes()[0].text.contains("NtrProj.vlb"));
        EXPECT_TRUE(boxes()[0].text.contains(QStringLiteral("line %1 ").arg(c.line))) << boxes()[0].text.toStdString();
        // The first case repairs "1 = Old" in memory, yet the file is not rewritten, because that
        // would discard the block that could not be read.
        EXPECT_EQ(readFile(vlbPath()), c.file);
    }
}

TEST_F(ValueLabelsTest, MissingFileChangesNothingAndUnknownNamesArePassedOver)
{
    labels("SEX") = QStringList{"1 = 'kept'"};
    ReadValueLabels();
    EXPECT_EQ(labels("SEX"), QStringList({"1 = 'kept'"}));

    // Names must match in case, so the block "sex" is passed over whole and reading goes on with
    // SEX.
    writeFile(vlbPath(), "sex\t1\r\n1 = 'lower'\r\nSEX\t1\r\n1 = 'upper'\r\n\r\n");
    ReadValueLabels();
    EXPECT_EQ(labels("SEX"), QStringList({"1 = 'upper'"}));
}

TEST_F(ValueLabelsTest, LinkedVariablesShowTheLabelsOfTheirTarget)
{
    labels("SEX") = QStringList{"1 = 'a'"};
    VarInfoList.find("AGE")->LinkToVar = 0;
    EXPECT_EQ(VarInfoList.labelsOf(1), QStringList({"1 = 'a'"}));
    // Index 9 is beyond the five variables, so the lookup gives an empty list instead of reaching
    // outside the dictionary.
    VarInfoList.find("AGE")->LinkToVar = 9;
    EXPECT_TRUE(VarInfoList.labelsOf(1).isEmpty());
}

} // namespace
