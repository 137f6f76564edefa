// Scores saved by an outside program read back as variables: the file is
// read and checked whole before the data file is touched.
#include "data/factor_scores.h"

#include "core/interaction.h"
#include "data/data_set.h"
#include "opening_support.h"

#include <cmath>

namespace {

// A dictionary of the given names (doubles).
VariableInfoList dictionary(const QStringList &names)
{
    VariableInfoList list;
    for (const QString &name : names)
        list.append(NewVariableInfo(name, ftFloat, 8, 2));
    return list;
}

TEST(FactorScoreFileTest, CasesAndTheirNumbers)
{
    const VariableInfoList vars = dictionary({"AGE", "F1"});
    // The numbers of a case may run on over the next line; what follows the
    // last one is skipped; names are read upper-cased; blanks around the
    // count do not matter.
    const FactorScoreFile f = ParseFactorScores(
        "  FACTOR   3  \r\nf1 F2 F3\r\n17 0.5 -1.25E-1 2\r\n\r\n3\t1 2\n3 rest of line\n20 +4 5. -.5\r\n", "F.USC", 20,
        vars);
    ASSERT_TRUE(f.error.isEmpty()) << f.error.toStdString();
    EXPECT_EQ(f.names, QStringList({"F1", "F2", "F3"}));
    EXPECT_EQ(f.records, (std::vector<std::uint32_t>{17, 3, 20}));
    // by hand: -1.25E-1 = -0.125
    EXPECT_EQ(f.values, (std::vector<double>{0.5, -0.125, 2, 1, 2, 3, 4, 5, -0.5}));
}

TEST(FactorScoreFileTest, DamagedFilesAreRefusedWithTheirLine)
{
    const VariableInfoList vars = dictionary({"AGE"});
    struct Case
    {
        QByteArray text;
        const char *error;
    } cases[] = {
        {"", "F.USC, line 1: the number of scores is missing"},
        {"SCORES\r\nF1\r\n", "F.USC, line 1: \"SCORES\" does not give a number of scores from 1 on"},
        {"SCORES 0\r\n\r\n", "F.USC, line 1: \"SCORES 0\" does not give a number of scores from 1 on"},
        {"SCORES 1\r\n", "F.USC, line 2: the names of the scores are missing"},
        {"SCORES 2\r\nF1\r\n", "F.USC, line 2: 2 names expected, 1 found"},
        {"SCORES 1\r\n1X\r\n", "F.USC, line 2: \"1X\" is not a valid variable name"},
        {"SCORES 1\r\nR3C_N0\r\n", "F.USC, line 2: \"R3C_N0\" is not a valid variable name"},
        {"SCORES 1\r\nAB-C\r\n", "F.USC, line 2: \"AB-C\" is not a valid variable name"},
        {"SCORES 1\r\nABCDEFGHIJK\r\n", "F.USC, line 2: \"ABCDEFGHIJK\" is not a valid variable name"},
        {"SCORES 2\r\nF1 f1\r\n", "F.USC, line 2: \"F1\" appears more than once"},
        {"SCORES 1\r\nF1\r\n21 0.5\r\n", "F.USC, line 3: \"21\" is not a record number from 1 to 20"},
        {"SCORES 1\r\nF1\r\n0 0.5\r\n", "F.USC, line 3: \"0\" is not a record number from 1 to 20"},
        {"SCORES 1\r\nF1\r\n2.5 1\r\n", "F.USC, line 3: \"2.5\" is not a record number from 1 to 20"},
        {"SCORES 1\r\nF1\r\n1 2\r\n2 abc\r\n", "F.USC, line 4: \"abc\" is not a number"},
        // "." is the decimal point of these files
        {"SCORES 1\r\nF1\r\n2 1,5\r\n", "F.USC, line 3: \"1,5\" is not a number"},
        {"SCORES 2\r\nF1 F2\r\n2 1\r\n", "F.USC, line 3: 2 numbers expected after record 2, 1 found"},
    };
    for (const Case &c : cases) {
        const FactorScoreFile f = ParseFactorScores(c.text, "F.USC", 20, vars);
        EXPECT_EQ(f.error, c.error) << c.text.toStdString();
        EXPECT_TRUE(f.records.empty() && f.values.empty());
    }

    // 1999 variables: one new name passes the 2000 limit, two do not; a
    // name that replaces an existing variable adds nothing.
    QStringList many;
    for (int i = 1; i <= 1999; ++i)
        many << QStringLiteral("V%1").arg(i);
    const VariableInfoList full = dictionary(many);
    EXPECT_TRUE(ParseFactorScores("S 1\r\nF1\r\n", "F.USC", 20, full).error.isEmpty());
    EXPECT_TRUE(ParseFactorScores("S 2\r\nF1 V7\r\n", "F.USC", 20, full).error.isEmpty());
    EXPECT_EQ(ParseFactorScores("S 2\r\nF1 F2\r\n", "F.USC", 20, full).error,
              "F.USC, line 2: Too many variables - maximum 1022");
}

// A data file of 20 cases with ID and AGE, opened as the program opens one.
class FactorScoreReadTest : public OpenedDataTest
{
protected:
    QString scores;

    void SetUp() override
    {
        OpenedDataTest::SetUp();
        const QString path = folder + "cases.dbf";
        xbase::Table::create(path.toStdString(), "ID,INTEGER,NULL;AGE,DOUBLE,8,1,NULL");
        {
            xbase::Table t;
            t.open(path.toStdString());
            for (int i = 1; i <= 20; ++i) {
                t.append();
                t.setValue(0, xbase::Value::number(i));
                t.setValue(1, xbase::Value::number(20 + i));
                t.post();
            }
        }
        ASSERT_TRUE(TheDataSet().OpenDataFile(path));
        InteractionService::instance().clearShownBoxes();
        scores = home.root() + "work/TOL2EFA.USC";
    }

    QStringList fieldNames() const
    {
        QStringList names;
        const xbase::Table &t = TheDataSet().Table1;
        for (int i = 0; i < t.fieldCount(); ++i)
            names << QString::fromStdString(t.field(i).name);
        return names;
    }
    // The value of a variable of a record; NaN for an empty cell.
    static double cell(std::uint32_t recno, const char *name)
    {
        xbase::Table &t = TheDataSet().Table1;
        t.goToRecno(recno);
        const int f = t.fieldIndex(name);
        return f < 0 ? -999 : t.getNumber(f).value_or(std::nan(""));
    }
};

TEST_F(FactorScoreReadTest, ScoresBecomeTheLastVariablesAndASecondRunReplacesThem)
{
    writeFile(scores, "SCORES 3\r\nF1 F2 F3\r\n17 0.5 -1.25E-1 2\r\n3 1 2 3\r\n");
    ASSERT_TRUE(GetFactorScore(scores));
    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join('|').toStdString();
    const QStringList names = fieldNames();
    ASSERT_GE(names.size(), 3);
    EXPECT_EQ(names.mid(names.size() - 3), QStringList({"F1", "F2", "F3"}));
    for (const char *name : {"F1", "F2", "F3"}) {
        const VariableInfo *info = VarInfoList.find(name);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->VarType, ftFloat);
        EXPECT_EQ(info->Decimal, 2);
        EXPECT_EQ(TheDataSet().Table1.field(TheDataSet().Table1.fieldIndex(name)).type, 'B');
    }
    EXPECT_EQ(cell(17, "F1"), 0.5);
    EXPECT_EQ(cell(17, "F2"), -0.125);
    EXPECT_EQ(cell(17, "F3"), 2);
    EXPECT_EQ(cell(3, "F3"), 3);
    EXPECT_TRUE(std::isnan(cell(1, "F1")));   // not listed: empty
    EXPECT_TRUE(std::isnan(cell(20, "F3")));
    EXPECT_EQ(cell(17, "AGE"), 37);            // the other variables keep their values

    // Again with F2 and F1 and one more: F1 and F2 are replaced, not doubled.
    const qsizetype before = names.size();
    writeFile(scores, "SCORES 3\r\nF2 F1 G1\r\n5 7 8 9\r\n");
    ASSERT_TRUE(GetFactorScore(scores));
    const QStringList again = fieldNames();
    EXPECT_EQ(again.size(), before + 1);
    EXPECT_EQ(again.count("F1"), 1);
    EXPECT_EQ(again.mid(again.size() - 3), QStringList({"F2", "F1", "G1"}));
    EXPECT_TRUE(std::isnan(cell(17, "F1")));  // the old scores went with their variables
    EXPECT_EQ(cell(5, "F1"), 8);
    EXPECT_TRUE(std::isnan(cell(5, "F3")));
}

TEST_F(FactorScoreReadTest, ADamagedFileChangesNothing)
{
    writeFile(scores, "SCORES 2\r\nAGE F2\r\n3 1 2\r\n4 1\r\n");
    const QByteArray table = readFile(DataFileName);
    const qsizetype variables = VarInfoList.count();
    EXPECT_FALSE(GetFactorScore(scores));
    EXPECT_EQ(errorTexts(), QStringList({"TOL2EFA.USC, line 4: 2 numbers expected after record 4, 1 found"}));
    TheDataSet().Table1.close();
    EXPECT_EQ(readFile(DataFileName), table);  // AGE was not dropped, nothing written
    EXPECT_EQ(VarInfoList.count(), variables);
    ASSERT_TRUE(TheDataSet().ReOpenDataFile());

    // No file: nothing happens, nothing is shown.
    InteractionService::instance().clearShownBoxes();
    EXPECT_FALSE(GetFactorScore(home.root() + "work/none.USC"));
    EXPECT_TRUE(boxes().empty());
}

} // namespace
