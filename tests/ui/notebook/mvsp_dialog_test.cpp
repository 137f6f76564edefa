// OK of the MVSP dialogs: more than one variable, then the program; the
// dialog stays open until both are there.
#include "option_test_support.h"

#include "core/external_programs.h"
#include "core/mvsp_program.h"
#include "core/settings_text.h"
#include "platform/ini_file.h"
#include "standin.h"
#include "ui/notebook/option_dialog.h"

#include <QPushButton>

namespace {

class MvspDialogTest : public OptionTest
{
protected:
    void SetUp() override
    {
        OptionTest::SetUp();
        ProgramRunHooks = ProgramRunServices();
        MvspProgramPath.clear();
    }
    void TearDown() override
    {
        ProgramRunHooks = ProgramRunServices();
        MvspProgramPath.clear();
        OptionTest::TearDown();
    }
};

TEST_F(MvspDialogTest, OkNeedsTwoVariablesAndTheProgram)
{
    int chooserShown = 0;
    OptionSetServices.openChooser = [&] { ++chooserShown; };
    QString picked;
    int locateShown = 0;
    ProgramRunHooks.locateProgram = [&](const QString &, const QString &) {
        ++locateShown;
        return picked;
    };
    OptionSet &set = CreateOptions("OpCluster");
    set.activate();
    TOptionDialog dialog(set);
    EXPECT_EQ(dialog.windowTitle(), "Cluster Analysis Options");
    set.setChecked("Randomize", true);

    // One variable: the chooser, nothing looked for.
    choose(1, 0);
    dialog.OKBtn->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(chooserShown, 1);
    EXPECT_EQ(locateShown, 0);

    // Two, but no program: its message, the locate dialog, still open.
    choose(1, 1);
    dialog.OKBtn->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(boxTexts(), QStringList({"MVSP program not found"}));
    EXPECT_EQ(locateShown, 1);
    EXPECT_EQ(IniReadText(*MainIni, "CLUSTER ANALYSIS", "Randomize", "<none>"), "<none>");

    // The program picked: kept, the controls saved, the dialog closed.
    picked = PlaceStandIn(home.root() + "apps/", "MVSPW.EXE");
    dialog.OKBtn->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(IniReadText(*MainIni, "MODULES", "MVSP"), picked);
    EXPECT_NE(IniReadText(*MainIni, "CLUSTER ANALYSIS", "Randomize", "<none>"), "<none>");
}

} // namespace
