// Leaving the program: every save question comes before anything closes, a
// Cancel or a failed save keeps everything open, the histories and the
// desktop are written, and a termination signal keeps what was not saved
// for the next start.
#include "frame_fixture.h"

#include "chartbook/chart_book.h"
#include "core/message_table.h"
#include "core/program_lifetime.h"
#include "notebook/notebook_model.h"
#include "platform/ini_file.h"
#include "qstring_print.h"
#include "ui/charts/test_gr.h"
#include "ui/notebook/edit_form.h"
#include "ui/script/script_editor.h"

#include "file_utils.h"

#include <QTextEdit>

namespace {

const QString kDataQuestion = "Data file changed!  Do you want to save?";

class ShutdownTest : public MainFrameTest
{
protected:
    QString notebookFile, scriptFile;

    void SetUp() override
    {
        MainFrameTest::SetUp();
        notebookFile = folder + "results.QNB";
        scriptFile = folder + "job.SCR";
        SetProgramExitCode(0);
        ClearProgramEndRequest();
    }
    void TearDown() override
    {
        ClearProgramEndRequest();
        SetProgramExitCode(0);
        MainFrameTest::TearDown();
    }
    // Makes each of the four unsaved as asked; the notebook and the script
    // have files to be saved into.
    void makeUnsaved(bool data, bool notebook, bool script, bool chart)
    {
        if (data) {
            openSurvey();
            DataModified = true;
        }
        if (notebook) {
            EditForm->Open(notebookFile);
            EditForm->Notebook().addPage("Results", QString(), "a page", 0);
            EditForm->Notebook().ModifiedBN = true;
        }
        if (script) {
            ScriptEditor->bindFileName(scriptFile);
            ScriptEditor->setLines({"BEEP;"});
            ScriptEditor->setModified(true);
        }
        if (chart)
            TestGr->Book().Modified = true;
    }
    QString notebookQuestion() const { return "Save changes to '" + notebookFile + "'?"; }
    static QString scriptQuestion() { return GetIntlString(644); }
    static QString chartQuestion() { return GetIntlString(717); }
};

TEST_F(ShutdownTest, QuestionsComeFirstAndACancelKeepsEverythingOpen)
{
    // Answers for the data, notebook, script and chart questions; the
    // chart window cannot save a book yet, so its Yes is a failed save.
    const struct
    {
        std::vector<int> answers;
        bool exits;
        int asked;
        bool dataSaved, notebookSaved, scriptSaved;
    } cases[] = {
        {{mrCancel}, false, 1, false, false, false},
        {{mrYes, mrCancel}, false, 2, true, false, false},
        {{mrNo, mrYes, mrCancel}, false, 3, false, true, false},
        {{mrNo, mrNo, mrYes, mrCancel}, false, 4, false, false, true},
        {{mrNo, mrNo, mrNo, mrYes}, false, 4, false, false, false},
        // last: this one ends the program
        {{mrYes, mrYes, mrYes, mrNo}, true, 4, true, true, true},
    };
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(row++);
        for (const QString &f : {notebookFile, scriptFile, survey + ".bak"})
            QFile::remove(f);
        makeUnsaved(true, true, true, true);
        InteractionService::instance().clearShownBoxes();
        InteractionService::instance().clearQueuedAnswers();
        for (int a : c.answers)
            InteractionService::instance().queueAnswer(a);

        const bool exited = Main->ExitProgramClick();
        EXPECT_EQ(exited, c.exits);
        const QStringList expected = {kDataQuestion, notebookQuestion(), scriptQuestion(), chartQuestion()};
        EXPECT_EQ(questions(), expected.mid(0, c.asked));
        EXPECT_EQ(QFileInfo::exists(survey + ".bak"), c.dataSaved);
        EXPECT_EQ(QFileInfo::exists(notebookFile), c.notebookSaved);
        EXPECT_EQ(QFileInfo::exists(scriptFile), c.scriptSaved);
        EXPECT_EQ(ProgramEndRequested(), c.exits);
        if (c.exits) {
            EXPECT_TRUE(DataFileName.isEmpty());
            EXPECT_EQ(EditForm->Notebook().count(), 1);  // emptied
            EXPECT_TRUE(VarInfoList.isEmpty());
            EXPECT_EQ(ProgramExitCode(), 0);
            EXPECT_TRUE(Main->shutdownDone());
            return;  // the program has ended
        }
        // Nothing was closed; the flags are back.
        EXPECT_TRUE(TheDataSet().isOpen());
        EXPECT_EQ(DataModified, !c.dataSaved);
        EXPECT_GT(EditForm->Notebook().count(), 1);
        EXPECT_TRUE(ScriptEditor->hasText());
        EXPECT_FALSE(StopRequested);
        EXPECT_FALSE(MenuUpdatesSuspended);
        EXPECT_FALSE(Main->shutdownDone());
    }
}

TEST_F(ShutdownTest, ANormalExitWritesTheHistoriesAndLeavesNoWorkCopy)
{
    makeUnsaved(true, false, false, false);
    queue({mrNo});
    ASSERT_TRUE(Main->ExitProgramClick());
    // No second question when the data file closes, and no work copy left
    // for the next start to offer.
    EXPECT_EQ(questions(), QStringList({kDataQuestion}));
    EXPECT_TRUE(QDir(ProjectWorkFolder).entryList(QDir::Files).isEmpty());
    // The four histories, keys 1 to 10 (empty ones too), and the language.
    for (const char *section : {"DATA FILES", "NOTEBOOK FILES", "SCRIPT FILES", "CHART FILES"})
        for (int k = 1; k <= 10; ++k)
            EXPECT_TRUE(MainIni->valueExists(section, QString::number(k))) << section << k;
    EXPECT_EQ(MainIni->readBytes("DATA FILES", "1"), survey.toUtf8());
    EXPECT_EQ(MainIni->readInteger("OPTIONS", "Language", -1), 9);
    // A second exit does nothing more.
    EXPECT_TRUE(Main->ExitProgramClick());
    EXPECT_EQ(questions().size(), 1);
}

TEST_F(ShutdownTest, ClosingTheWindowIsRefusedWhenCancelled)
{
    makeUnsaved(false, true, false, false);
    queue({mrCancel});
    EXPECT_FALSE(Main->close());
    EXPECT_TRUE(Main->isVisible());
    queue({mrNo});
    EXPECT_TRUE(Main->close());
    EXPECT_TRUE(ProgramEndRequested());
}

TEST_F(ShutdownTest, AFailedNotebookSaveShowsItsErrorAndCancels)
{
    notebookFile = folder + "no such folder/results.QNB";
    makeUnsaved(false, true, false, false);
    queue({mrYes});
    EXPECT_FALSE(Main->ExitProgramClick());
    EXPECT_EQ(errors().size(), 1);
    EXPECT_FALSE(ProgramEndRequested());
    EXPECT_GT(EditForm->Notebook().count(), 1);
}

TEST_F(ShutdownTest, AnErrorShownWhileLeavingGivesExitCodeOne)
{
    // The settings file cannot be written: said once, and the program still ends.
    QFile::remove(IniFileName);
    ASSERT_TRUE(QDir().mkpath(IniFileName + "/"));
    // A second run of the same check would find the folder in the way.
    ASSERT_TRUE(Main->ExitProgramClick());
    EXPECT_EQ(errors().size(), 1);
    EXPECT_EQ(ProgramExitCode(), 1);
    QDir(IniFileName).removeRecursively();
}

TEST_F(ShutdownTest, TheSiblingProductLearnsOnlyWhetherItsDataChanged)
{
    const QString sibling = folder + "sib/";
    QDir().mkpath(sibling);
    for (const QString name : {"NTRPROJ.DBF", "NTRPROJ.FPT", "NtrProj.WPJ", "NtrProj.STR"})
        QFile::copy(QStringLiteral(TOLVARA_FIXTURES) + "/data/opening/sibling/" + name, sibling + name);
    ASSERT_TRUE(DataForm->OpenDataFile(sibling + "NTRPROJ.DBF"));
    ASSERT_TRUE(SiblingProjectOpen);
    DataModified = true;
    ASSERT_TRUE(Main->ExitProgramClick());
    EXPECT_TRUE(questions().isEmpty());
    IniFile wpj(sibling + "NtrProj.WPJ");
    EXPECT_TRUE(wpj.readBool("OPTIONS", "Modified", false));
    // Its table is where it was.
    EXPECT_TRUE(QFileInfo::exists(sibling + "NTRPROJ.DBF"));
}

TEST_F(ShutdownTest, TheDesktopIsSavedWhenThePreferenceAsks)
{
    ThePreferences().setChecked("SaveDesktop", true);
    ASSERT_TRUE(Main->ExitProgramClick());
    for (const char *key : {"Notebook", "Data", "Graph", "Script"})
        EXPECT_TRUE(MainIni->valueExists("DESKTOP", key)) << key;
}

TEST_F(ShutdownTest, ABatchRunKeepsItsOwnExitCode)
{
    makeUnsaved(true, true, true, true);
    SetProgramExitCode(1);  // the script showed an error
    InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
    ASSERT_TRUE(Main->ExitProgramClick());
    EXPECT_EQ(ProgramExitCode(), 1);
    // Every question answered No by itself: nothing was saved.
    EXPECT_EQ(questions().size(), 4);
    EXPECT_FALSE(QFileInfo::exists(notebookFile));
    EXPECT_FALSE(QFileInfo::exists(scriptFile));
}

TEST_F(ShutdownTest, ASignalAsksNothingAndTheNextStartOffersWhatWasNotSaved)
{
    makeUnsaved(true, true, true, false);
    const int pages = EditForm->Notebook().count();
    Main->TerminateFromSignal();
    EXPECT_TRUE(shownBoxes().empty());
    EXPECT_TRUE(ProgramEndRequested());
    EXPECT_EQ(ProgramExitCode(), 0);
    EXPECT_TRUE(MainIni->valueExists("CHART FILES", "10"));
    // The data stay in the work copy; notebook and script beside it.
    EXPECT_TRUE(QFileInfo::exists(ProjectWorkFolder + "NtrProj.dbf"));
    EXPECT_TRUE(QFileInfo::exists(UserWorkFolder + "Unsaved/Notebook.QNB"));
    EXPECT_EQ(readFile(UserWorkFolder + "Unsaved/Script.SCR"), "BEEP;");

    // The next start offers all three back.
    TheDataSet().Table1.close();
    ResetProjectState();
    DataFileName.clear();
    FreeLongLivedWindows();
    ClearProgramEndRequest();
    InteractionService::instance().setMode(InteractionService::Mode::Interactive);
    struct Yes : InteractionAdapter
    {
        QStringList asked;
        int showBox(const BoxRequest &r) override
        {
            asked << r.text;
            return r.kind == BoxKind::Question ? mrYes : mrOk;
        }
        bool inputBox(const BoxRequest &, QString &) override { return false; }
        void beep() override {}
        void showProgress(const ProgressState &) override {}
    } yes;
    InteractionService::instance().setAdapter(&yes);
    StartMainBlock();
    Main->setCommandLine({"tolvara"});
    processEvents();
    InteractionService::instance().setAdapter(nullptr);
    InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
    ASSERT_EQ(yes.asked.size(), 4) << yes.asked.join(" | ").toStdString();
    EXPECT_TRUE(yes.asked[0].startsWith("Tolvara was closed without saving the last open file!"));
    EXPECT_TRUE(yes.asked[2].contains("the notebook"));
    EXPECT_TRUE(yes.asked[3].contains("the script"));
    EXPECT_EQ(EditForm->Notebook().count(), pages);
    EXPECT_EQ(ScriptEditor->Lines(), QStringList({"BEEP;"}));
    EXPECT_TRUE(ScriptEditor->isModified());
    EXPECT_FALSE(QFileInfo::exists(UserWorkFolder + "Unsaved"));
}

} // namespace
