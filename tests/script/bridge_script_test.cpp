// FACTOR, LOGISTIC and ITEM as scripts run them: a dialog run recorded with
// Record on replays to the same pages through the stand-in programs, and a
// script whose program is missing stops with the dialog's text before any
// work file is written.
#include "option_test_support.h"
#include "script_test_support.h"

#include "core/external_programs.h"
#include "notebook/bridge_handlers.h"
#include "recorded_lines.h"
#include "standin.h"
#include "test_data_table.h"

#include <QDir>

namespace {

class BridgeScriptTest : public ReplayTest
{
protected:
    void SetUp() override
    {
        ReplayTest::SetUp();
        SetProgramArguments({});
        openData("X1,DOUBLE,8,1,NULL;X2,DOUBLE,8,1,NULL;Y,DOUBLE,8,1,NULL;Q1,CHAR,1;Q2,CHAR,1");
        // Q1 takes the letters forwards and Q2 backwards (D B A C B A), so, counting rows from 0,
        // the KeyValue A matches rows 0 and 3 of Q1 and B matches rows 1 and 4 of Q2.
        const char *answers = "ABCABD";
        // Y alternates between 0 and 1, which gives LOGISTIC an outcome with two values; X2 runs 0
        // 1 4 4 1 0.
        for (int i = 0; i < 6; ++i)
            data->append({{"X1", N(i)},
                          {"X2", N(i * i % 5)},
                          {"Y", N(i % 2)},
                          {"Q1", xbase::Value::string(std::string(1, answers[i]))},
                          {"Q2", xbase::Value::string(std::string(1, answers[5 - i]))}});
        data->var("Q1").KeyValue = "A";
        data->var("Q2").KeyValue = "B";
    }
    QStringList workFiles() const { return QDir(UserWorkFolder).entryList(QDir::Files); }
};

TEST_F(BridgeScriptTest, RecordedRunsReplay)
{
    SetStandInMode(home, "factor");
    PlaceStandIn(exe, "EFA4a.EXE");
    expectRecordedRunReplays(
        EFA1Click,
        [](OptionSet &s) {
            s.setItem("TypeOfAnalysis", 2);
            s.setItem("CommEstimate", 1);
            s.setChecked("Varimax", true);
            s.setChecked("Label3", true);
            s.setText("MinimumEigenValue", "0.8");
        },
        {"X1", "X2"}, {"Y"});
    expectRecordedRunReplays(EFA1Click, [](OptionSet &) {}, {"X1", "X2", "Y"}, {});

    PlaceStandIn(exe, "LOGISTIC.EXE");
    expectRecordedRunReplays(
        Logistic1Click, [](OptionSet &s) { s.setChecked("ClassificationTable", true); }, {"X1", "X2"}, {"Y"});

    SetStandInMode(home, "item");
    PlaceStandIn(exe, "QUORIX25.EXE");
    expectRecordedRunReplays(
        Item1Click,
        [](OptionSet &s) {
            s.setChecked("BreakDown", true);
            s.setValue("NbGroup", 3);
            s.setChecked("ScaleStat", true);
        },
        {"Q1"}, {"Q2"});
}

TEST_F(BridgeScriptTest, RecordedFactorCommand)
{
    SetStandInMode(home, "factor");
    PlaceStandIn(exe, "EFA4a.EXE");
    // Created before the dialog run, whose command lines it collects.
    RecordedLines recorder;
    // Y is chosen apart from X1 and X2, but the recorded FACTOR names all three in one list.
    TestDataTable::choose({"X1", "X2"}, {"Y"});
    dialogRun(EFA1Click, [](OptionSet &s) {
        s.setItem("TypeOfAnalysis", 2);
        s.setItem("CommEstimate", 2);
        s.setChecked("Varimax", true);
    });
    // Keywords in control order, written by hand from the dialog's table.
    EXPECT_EQ(recorder.Lines(), QStringList({"FACTOR X1 X2 Y", "  /AXIS VARIMAX SMC FACTORS NUMBER=1 ITERATION=100;"}));
}

TEST_F(BridgeScriptTest, MissingProgramsStopTheScript)
{
    const struct
    {
        const char *statement;
        const char *error;
    } cases[] = {
        {"FACTOR X1 X2;", "EFA4a.EXE program not found"},
        {"LOGISTIC Y by X1;", "LOGISTIC.EXE program not found"},
        {"ITEM Q1 Q2;", "QUORIX.EXE program not found"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.statement);
        const QStringList pages = runScript({c.statement, "LIST X1;"});
        EXPECT_EQ(ShownErrors(), QStringList({c.error}));
        EXPECT_TRUE(pages.isEmpty());  // LIST did not run either
        EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(' ').toStdString();
    }
}

} // namespace
