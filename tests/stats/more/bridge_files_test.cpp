// The files exchanged with the factor-analysis and item-analysis programs:
// the factor program's arguments by dialog state, "TOL2EFA.DAT",
// "QUORIX.DAT" and the item scores read back. The golden files under
// fixtures/notebook/bridges were written by hand from the file layouts.
#include "stats/more/factor_bridge.h"
#include "stats/more/item_bridge.h"

#include "analysis/apply_script_options.h"
#include "analysis/option_set.h"
#include "analysis/options_bridges.h"
#include "core/option_extraction.h"
#include "core/startup_state.h"
#include "file_utils.h"
#include "option_test_support.h"
#include "stats/core/resampling_state.h"
#include "test_data_table.h"

#include <memory>

namespace {

const QString kFixtures = QStringLiteral(TOLVARA_FIXTURES "/notebook/bridges/");

class BridgeFilesTest : public OptionTest
{
protected:
    std::unique_ptr<TestDataTable> data;
    // The table made by the test is released first, and the base class then undoes its own setup.
    void TearDown() override
    {
        data.reset();
        OptionTest::TearDown();
    }
};

TEST_F(BridgeFilesTest, FactorArgumentsFollowTheDialog)
{
    struct Case
    {
        const char *title;
        std::function<void(OptionSet &)> settings;
        const char *arguments;
    } cases[] = {
        {"defaults", [](OptionSet &) {}, "TOL2EFA.DAT -N1 -PM- -PC- -PP- -PU- -PR- -PW- -c -Z3 -v -W1"},
        {"principal axis, smc, heywood, varimax, rotated, save",
         [](OptionSet &s) {
             // Item 2 gives -TF and item 1 further down -TI, while the default adds no -T piece.
             // CommEstimate 0, 1 and 2 become -E1, -EC and -ES; these and -I appear only in the
             // cases with item 2.
             s.setItem("TypeOfAnalysis", 2);
             s.setItem("CommEstimate", 2);
             s.setChecked("Heywood", true);
             s.setValue("MaxIter", 50);
             s.setValue("NumberOfFactors", 2);
             s.setChecked("Varimax", true);
             s.setChecked("RotatedSolution", true);
             s.setChecked("SaveFactor", true);
         },
         "TOL2EFA.DAT -H -TF -ES -I50 -N2 -R -S -PM- -PC- -PP- -PU- -PW- -c -Z3 -v -W2"},
        // the pieces that follow without a blank stay joined
        {"q-type with image covariance",
         [](OptionSet &s) {
             s.setChecked("QTYPE", true);
             s.setItem("TypeOfAnalysis", 1);
         },
         "TOL2EFA.DAT -Q-TI -N1 -PM- -PC- -PP- -PU- -PR- -PW- -c -Z3 -v -W1"},
        {"automatic assignment with principal axis, value of 1.0",
         [](OptionSet &s) {
             // QTYPE2 puts -A with its value, 0.4 here, in the place of the plain -Q that QTYPE
             // gives alone.
             s.setChecked("QTYPE", true);
             s.setChecked("QTYPE2", true);
             s.setItem("TypeOfAnalysis", 2);
             s.setItem("CommEstimate", 0);
         },
         "TOL2EFA.DAT -A0.4-TF -E1 -I100 -N1 -PM- -PC- -PP- -PU- -PR- -PW- -c -Z3 -v -W1"},
        {"minimum eigenvalue, maximum correlation",
         [](OptionSet &s) {
             // With Label3 checked, -M1.5 replaces the -N piece and the blanks around the number
             // are trimmed. NumberOfFactors is still used for -W3.
             s.setChecked("Label3", true);
             s.setText("MinimumEigenValue", " 1.5 ");
             s.setItem("TypeOfAnalysis", 2);
             s.setItem("CommEstimate", 1);
             s.setValue("NumberOfFactors", 3);
         },
         "TOL2EFA.DAT -TF -EC -I100 -M1.5 -PM- -PC- -PP- -PU- -PR- -PW- -c -Z3 -v -W3"},
        {"unrotated solution after varimax",
         [](OptionSet &s) {
             // The U of the unrotated solution joins whatever piece comes before it: -RU after
             // varimax, -SU after the weights and -N2U when neither is checked.
             s.setChecked("Varimax", true);
             s.setChecked("UnrotatedSolution", true);
         },
         "TOL2EFA.DAT -N1 -RU -PM- -PC- -PP- -PR- -PW- -c -Z3 -v -W1"},
        {"unrotated solution with weights and every output",
         [](OptionSet &s) {
             s.setChecked("Weights", true);
             s.setChecked("UnrotatedSolution", true);
             s.setChecked("FactorScores", true);
             s.setChecked("Correlations", true);
             s.setChecked("ScreePlot", true);
         },
         "TOL2EFA.DAT -N1 -SU -PS -PM- -PR- -c -Z3 -v -W1"},
        {"unrotated solution alone",
         [](OptionSet &s) {
             s.setValue("NumberOfFactors", 2);
             s.setChecked("UnrotatedSolution", true);
         },
         "TOL2EFA.DAT -N2U -PM- -PC- -PP- -PR- -PW- -c -Z3 -v -W2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // Each case starts from a fresh option set, freed at the end of the loop body, so no
        // setting carries over into the next case.
        OptionSet &s = CreateOptions("OpEfa");
        c.settings(s);
        // The controls are brought up to date after the settings and before the arguments are
        // built, so that the enabling rules have been applied to this dialog state.
        RefreshEfaControls(s);
        EXPECT_EQ(EfaArguments(s).join(' '), QString::fromLatin1(c.arguments));
        FreeOptions("OpEfa");
    }
}

TEST_F(BridgeFilesTest, FactorDialogEnablingRules)
{
    OptionSet &s = CreateOptions("OpEfa");
    s.setChecked("Label2", false);
    RefreshEfaControls(s);
    EXPECT_TRUE(s.checked("Label2"));  // neither radio button: the number of factors
    // With the default analysis, no Q-type and no varimax, these controls have nothing to act on.
    // The settings below supply what they depend on, and the same list must then be enabled.
    for (const char *name : {"CommEstimate", "Heywood", "MaxIter", "QTYPE2", "QValue", "RotatedSolution",
                             "SaveMembership"})
        EXPECT_FALSE(s.isEnabled(name)) << name;
    s.setItem("TypeOfAnalysis", 2);
    s.setChecked("QTYPE", true);
    s.setChecked("QTYPE2", true);
    s.setChecked("Varimax", true);
    RefreshEfaControls(s);
    for (const char *name : {"CommEstimate", "Heywood", "MaxIter", "QTYPE2", "QValue", "RotatedSolution",
                             "SaveMembership"})
        EXPECT_TRUE(s.isEnabled(name)) << name;
    EXPECT_FALSE(s.isEnabled("Descriptives"));
    EXPECT_FALSE(s.isEnabled("Correlations"));
    // the membership needs the assignment checked and enabled
    s.setChecked("QTYPE", false);
    // QTYPE2 is still checked but becomes disabled together with QTYPE, and a checked box that is
    // disabled does not count for SaveMembership.
    RefreshEfaControls(s);
    EXPECT_FALSE(s.isEnabled("SaveMembership"));
}

TEST_F(BridgeFilesTest, FactorDataFileMatchesTheHandWrittenOne)
{
    data = std::make_unique<TestDataTable>("A,INTEGER,NULL;B,INTEGER,NULL;W,INTEGER,NULL");
    data->append({{"A", N(1)}, {"B", N(2)}, {"W", N(1)}});
    data->append({{"B", N(3)}, {"W", N(1)}});  // A empty: left out
    data->append({{"A", N(4)}, {"B", N(5)}, {"W", N(2)}});  // written twice
    data->append({{"A", N(6)}, {"B", N(7)}, {"W", N(0)}});  // weight 0: left out
    TestDataTable::choose({"A"}, {"B"}, "W");
    LoadChosenVariables();
    const QString path = home.root() + "TOL2EFA.DAT";
    // Only A and B are passed as fields; W acts through the weight chosen above. Record 1 counts
    // once and record 3 twice, which makes the case count 3.
    const EfaDataResult r = WriteEfaDataFile(path, {0, 1}, {"A", "B"});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.caseCount, 3);
    EXPECT_EQ(readFile(path), readFile(kFixtures + "TOL2EFA.DAT"));

    // While resampling, unit k is written as often as it was drawn: the
    // units are 1 (record 1), 2 and 3 (record 3, weight 2).
    FullResamplingActive = true;
    ResetCaseReplicationCounts(3);
    // Unit 1 is not drawn, unit 2 twice and unit 3 once. Units 2 and 3 both stand for record 3, so
    // it is written three times and record 1 not at all.
    SetCaseReplicationCount(1, 0);
    SetCaseReplicationCount(2, 2);
    SetCaseReplicationCount(3, 1);
    const EfaDataResult drawn = WriteEfaDataFile(path, {0, 1}, {"A", "B"});
    // Cleared before the assertion, which leaves the test on failure and would otherwise let the
    // global flag reach later tests.
    FullResamplingActive = false;
    ASSERT_TRUE(drawn.ok);
    EXPECT_EQ(readFile(path), QByteArray("3 2       \r\nA B \r\n3 4 5 3 4 5 3 4 5 \r\n"));
}

TEST_F(BridgeFilesTest, FactorHeaderIsPaddedNeverCut)
{
    data = std::make_unique<TestDataTable>("A,INTEGER,NULL");
    for (int i = 0; i < 3; ++i)
        data->append({{"A", N(i)}});
    TestDataTable::choose({"A"});
    LoadChosenVariables();
    const QString path = home.root() + "TOL2EFA.DAT";
    // 1200 variables (the same field again): "3 1200" is 6 characters, padded.
    std::vector<int> fields(1200, 0);
    QStringList names;
    for (int i = 0; i < 1200; ++i)
        names << "A";
    ASSERT_TRUE(WriteEfaDataFile(path, fields, names).ok);
    // The two counts are padded to ten characters: "3 2" gets seven blanks in the test above, "3
    // 1200" gets four here.
    EXPECT_TRUE(readFile(path).startsWith("3 1200    \r\n"));
}

TEST_F(BridgeFilesTest, ItemDataFileMatchesTheHandWrittenOne)
{
    data = std::make_unique<TestDataTable>("Q1,CHAR,3;Q2,CHAR,3;Q3,CHAR,3");
    data->var("Q1").KeyValue = "A";
    data->var("Q2").KeyValue = "B";
    data->var("Q3").KeyValue = "C";
    data->append({{"Q1", T("A")}, {"Q2", T("B")}, {"Q3", T("C")}});
    // Q3 is left empty, so the file also has to show how a missing answer is written.
    data->append({{"Q1", T("B")}, {"Q2", T("B")}});
    data->append({{"Q1", T("C")}, {"Q2", T("A\tB")}, {"Q3", T("D")}});  // a tab would shift the columns
    OptionSet &s = CreateOptions("OpQuorix");
    s.setChecked("ExcludeMissing", true);
    s.setChecked("Save", true);
    QStringList recorded;
    ExtractOptions(s.entries(), recorded);
    QStringList lines = QuorixDataLines({0, 1, 2});
    // The option line has to be the first line of the file, ahead of the lines made from the data.
    lines.prepend(QuorixOptionLine(recorded));
    // The file starts with the UTF-8 byte order mark. It is added here as bytes, and each line is
    // then encoded and closed with CR LF, because the comparison below is byte for byte.
    QByteArray bytes = "\xEF\xBB\xBF";
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    EXPECT_EQ(bytes, readFile(kFixtures + "QUORIX.DAT"));
}

TEST_F(BridgeFilesTest, ItemScoresReadOnceFirstLineWins)
{
    // "." or "," as decimal point; the first line of a number wins; blank
    // lines are skipped.
    const ItemScoreFile f = ParseItemScores("1\t10,5\r\n3\t 2.25\r\n\r\n1\t99\n 4 \t-1\n");
    ASSERT_TRUE(f.error.isEmpty()) << f.error.toStdString();
    EXPECT_EQ(f.scores.size(), 3u);
    // The comma in 10,5 is read as a decimal point, and the later line for case 1 with 99 does not
    // replace the value.
    EXPECT_EQ(f.scores.at(1), 10.5);
    EXPECT_EQ(f.scores.at(3), 2.25);
    EXPECT_EQ(f.scores.at(4), -1);
    // Case 2 has no line in the text, so it has no entry at all rather than a score of 0.
    EXPECT_EQ(f.scores.count(2), 0u);

    struct Case
    {
        QByteArray text;
        // Each message names the line, counted from 1, and quotes the text it could not read. Case
        // numbers start at 1, so 0 is refused like a letter.
        const char *error;
    } cases[] = {
        {"1\t2\r\n2 3\r\n", "SCORES.{, line 2: no tab after the case number"},
        {"x\t2\r\n", "SCORES.{, line 1: \"x\" is not a case number"},
        {"0\t2\r\n", "SCORES.{, line 1: \"0\" is not a case number"},
        {"1\t\r\n", "SCORES.{, line 1: \"\" is not a number"},
        {"1\t2\r\n2\tabc\r\n", "SCORES.{, line 2: \"abc\" is not a number"},
    };
    for (const Case &c : cases) {
        const ItemScoreFile bad = ParseItemScores(c.text);
        EXPECT_EQ(bad.error, c.error) << c.text.toStdString();
        EXPECT_TRUE(bad.scores.empty());
    }
}

} // namespace
