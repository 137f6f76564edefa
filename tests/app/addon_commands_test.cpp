// The Tools menu and its setup, the content-analysis hand-off and the
// report manager, with the outside-program stand-in.
#include "frame_fixture.h"

#include "analysis/chooser_model.h"
#include "core/addon_tools.h"
#include "core/settings_text.h"
#include "file_utils.h"
#include "notebook/notebook_model.h"
#include "notebook/run_protocol.h"
#include "platform/ini_file.h"
#include "qstring_print.h"
#include "standin.h"
#include "ui/script/script_editor.h"
#include "widgets/tools_setup_dlg.h"

#include <QAction>
#include <QListWidget>
#include <QToolButton>

namespace {

class AddonCommandsTest : public MainFrameTest
{
protected:
    QString log;

    void SetUp() override
    {
        MainFrameTest::SetUp();
        log = home.root() + "log.txt";
        TheNotebook().reset();
    }
    void TearDown() override
    {
        AddonList.clear();
        TheChooser().IndepList.clear();
        TheChooser().DepList.clear();
        TheNotebook().reset();
        MainFrameTest::TearDown();
    }
    // Builds a list entry the way the setup would hold it. Wait is set so that a test can read the
    // log as soon as the command returns.
    static AddonInfoType tool(const QString &title, const QString &program, const QString &param = {})
    {
        AddonInfoType a;
        a.AddonTitle = title;
        a.AddonProgram = program;
        a.AddonParam = param;
        a.Wait = true;
        return a;
    }
    QStringList logLines() const
    {
        QStringList lines = QString::fromUtf8(readFile(log)).split('\n');
        // Splitting text that ends in a newline leaves an empty last piece, which is dropped. An
        // empty log therefore gives an empty list, not a list of one blank line.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    // Names of the text variables, or of the numeric ones, without key fields. For false, not
    // being text is not enough: IsNumericVar must agree as well, and it takes an index, hence the
    // lookup by name.
    QStringList variablesWhere(bool text) const
    {
        QStringList names;
        for (const auto &v : VarInfoList)
            if (IsTextType(v->VarType) == text && !IsKeyFieldName(v->Name) && (text || IsNumericVar(VarInfoList.indexOf(v->Name))))
                names << v->Name;
        return names;
    }
};

TEST_F(AddonCommandsTest, ClosingToolsSetupStoresTheListAndRebuildsTheMenu)
{
    AddonList = {tool("First", "/opt/first"), tool("Calc", "/opt/calc/calc")};
    Main->UpdateAddonMenu();
    // The hook receives the dialog in place of a user. Row 1 is Calc, and the button moves it
    // above First.
    Main->runToolsSetup = [](TInstallAddon &dlg) {
        dlg.ListOfAddons->setCurrentRow(1);
        dlg.SpeedButton2->click();
        dlg.reject();  // any way of closing stores the list
    };
    Main->ToolsSetupClick();
    // Title, program and parameters are joined by commas; the tool has no parameters, so the third
    // place is empty.
    EXPECT_EQ(IniReadText(*MainIni, "Addons", "Addon1"), "Calc,/opt/calc/calc,,1000000");
    EXPECT_EQ(IniReadText(*MainIni, "Addons", "Addon2"), "First,/opt/first,,1000000");
    EXPECT_FALSE(MainIni->valueExists("Addons", "Addon3"));
    Main->UpdateMenusButtons();
    EXPECT_EQ(Main->item("Addon1")->text(), "Calc");
    EXPECT_TRUE(Main->item("Addon2")->isVisible());
    // The item exists even with two tools in the list, but stays hidden.
    EXPECT_FALSE(Main->item("Addon3")->isVisible());
}

TEST_F(AddonCommandsTest, PlainToolsRunFromTheirArgumentList)
{
    const QString program = PlaceStandIn(home.root() + "tools", "echo.bin");
    SetStandInMode(home, "echo", log);
    AddonList = {tool("Echo", program, "-a \"b c\" $(x);rm"), tool("Gone", home.root() + "tools/gone")};
    Main->item("Addon1")->trigger();
    // The quotes group "b c" into one argument and are removed, while $(x);rm arrives letter for
    // letter: no shell takes part that could expand or split it. The working folder is the
    // caller's own.
    EXPECT_EQ(logLines(), QStringList({QDir::currentPath(), "-a", "b c", "$(x);rm", "no file"}));
    EXPECT_TRUE(shownBoxes().empty());
    // The second entry points to a program that does not exist. The failure gives one message, and
    // the window must be enabled again afterwards.
    Main->RunAddon(1);
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_EQ(shownBoxes()[0].text, "Cannot run file");
    EXPECT_TRUE(Main->isEnabled());
}

TEST_F(AddonCommandsTest, AScriptToolRunsAndTheCurrentScriptComesBack)
{
    // The mixed-case extension still has to mark the tool as a script rather than a program to
    // start.
    const QString scriptTool = home.root() + "tools/job.Scr";
    writeFile(scriptTool, "STOP;\r\n");
    ScriptEditor->setLines({QString::fromUtf8("BOX \"Größe\";"), "STOP;"});
    ScriptEditor->bindFileName(home.root() + "mine.scr");
    AddonList = {tool("Job", scriptTool)};
    Main->RunAddon(0);
    // Running the tool borrows the script editor. The user's lines and file name must both be back
    // afterwards, umlauts included; TEMP.SCR holds the user's script, not the tool's.
    EXPECT_EQ(ScriptEditor->Lines(), QStringList({QString::fromUtf8("BOX \"Größe\";"), "STOP;"}));
    EXPECT_EQ(ScriptEditor->FileName(), home.root() + "mine.scr");
    EXPECT_EQ(readFile(UserWorkFolder + "TEMP.SCR"), QString::fromUtf8("BOX \"Größe\";\r\nSTOP;").toUtf8());
}

TEST_F(AddonCommandsTest, ContentAnalysisHandsTheFileOver)
{
    openSurvey();
    const QStringList texts = variablesWhere(true), numbers = variablesWhere(false);
    // Fatal, because the lists are indexed below.
    ASSERT_GE(texts.size(), 1);
    ASSERT_GE(numbers.size(), 1);
    const QString program = PlaceStandIn(exe + "lexo", "LEXOMIND.EXE");
    IniWriteText(*MainIni, "Lexomind", "ExternalProgram", program);
    IniWriteText(*MainIni, "Lexomind", "IndexName", "old");
    const QString answers = home.root() + "answers/";
    writeFile(answers + "LEXOMIND.OUT", "Content report\r\nline\r\n");
    SetStandInMode(home, "echo", log, answers);
    // The survey has one text variable: chosen twice, it stands for Q1, Q2.
    TheChooser().DepList = QStringList{texts[0], texts[0]};
    TheChooser().IndepList = numbers.mid(0, 1);
    Main->ContentAnalysis1Click();
    // Unlike a plain tool, this program starts in its own folder. The arguments are the data file,
    // the dependent variables, a slash and the independent ones.
    EXPECT_EQ(logLines(), QStringList({exe + "lexo", DataFileName, texts[0], texts[0], "/", numbers[0], "opened"}));
    EXPECT_TRUE(TheDataSet().isOpen());  // reopened
    // The fallback "missing" tells a key that was emptied from one that was deleted; the stored
    // "old" must be gone but the key must remain.
    EXPECT_EQ(IniReadText(*MainIni, "Lexomind", "IndexName", "missing"), "");
    ASSERT_EQ(TheNotebook().count() > 0, true);
    bool found = false;
    // The report's title is the first line of LEXOMIND.OUT. Its position among the items is not
    // assumed.
    for (int i = 0; i < TheNotebook().count(); ++i)
        found = found || TheNotebook().item(i).title == "Content report";
    EXPECT_TRUE(found);
    EXPECT_TRUE(shownBoxes().empty());
}

TEST_F(AddonCommandsTest, ContentAnalysisChecksTypesAndFindsItsProgram)
{
    openSurvey();
    const QStringList texts = variablesWhere(true), numbers = variablesWhere(false);
    struct Case
    {
        QStringList x, y;
        QString message;
    };
    const Case cases[] = {
        {texts.mid(0, 1), texts.mid(0, 1), "Independent variable(s) must be numeric"},
        {numbers.mid(0, 1), numbers.mid(1, 1), "Dependent variable(s) must be alphanumeric"},
        {numbers.mid(0, 1), {}, "Variable(s) must be alphanumeric"},
    };
    // The program lies directly in the application's folder this time and no path is stored, so it
    // has to be found there.
    PlaceStandIn(exe, "LEXOMIND.EXE");
    SetStandInMode(home, "echo", log);
    for (const Case &c : cases) {
        // Cleared for each row, so that the one box expected belongs to that row's choice.
        InteractionService::instance().clearShownBoxes();
        TheChooser().IndepList = c.x;
        TheChooser().DepList = c.y;
        Main->ContentAnalysis1Click();
        ASSERT_EQ(shownBoxes().size(), 1u);
        EXPECT_EQ(shownBoxes()[0].text, c.message);
    }
    EXPECT_FALSE(QFile::exists(log));  // nothing ran
    // Two text variables as X alone pass.
    TheChooser().IndepList = QStringList{texts[0], texts[0]};
    TheChooser().DepList.clear();
    InteractionService::instance().clearShownBoxes();
    Main->ContentAnalysis1Click();
    EXPECT_TRUE(shownBoxes().empty());
    // Skips the working folder on the first log line. With no dependent variables, the text
    // variables chosen as X are handed over in their place.
    EXPECT_EQ(logLines().mid(1, 3), QStringList({DataFileName, texts[0], texts[0]}));

    // No program: the message and the status text; a relative stored path
    // is never resolved.
    QFile::remove(exe + "LEXOMIND.EXE");
    IniWriteText(*MainIni, "Lexomind", "ExternalProgram", "LEXOMIND.EXE");
    InteractionService::instance().clearShownBoxes();
    // The chooser still holds the two text variables that passed above, so the missing program is
    // what stops this run.
    Main->ContentAnalysis1Click();
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_EQ(shownBoxes()[0].text, "Lexomind content analysis module not found");
    EXPECT_EQ(Main->statusPanel(4),
              "LEXOMIND is a computer assisted content analysis module\r\ncreated and distributed by Kernwick.");
}

} // namespace
