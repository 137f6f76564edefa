/*
 * Checks how add-on tools are stored, listed and run. A tool is kept as one line of text: title,
 * program, parameters and a run of flag characters, joined by commas. The value tests parse and
 * format that line, and the settings tests read and write such lines under the Addon keys of the
 * ini file. Others cover the plan of runs for a module type and the editable list, whose actions
 * depend on its selection.
 */
#include "core/addon_tools.h"
#include "core/settings_text.h"
#include "file_utils.h"
#include "platform/ini_file.h"
#include "qstring_print.h"
#include "started_state_fixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

AddonInfoType tool(const QString &title, const QString &program, const QString &param = {})
{
    AddonInfoType a;
    a.AddonTitle = title;
    a.AddonProgram = program;
    a.AddonParam = param;
    return a;
}

TEST(AddonValue, ReadingStoredValues)
{
    // The fields stand in the order of the flag characters: wait, module, type digit, dictionary,
    // remove missing, minimized, record number. So 0151111 means wait off, module on, type 5 and
    // the last four on, while the short 11 leaves all after module off.
    struct Case
    {
        QString value;
        QString title, program, param;
        bool wait, module;
        int type;
        bool dict, removeMissing, minimized, recordNum;
    };
    // Expected fields by hand from the stored form's rules.
    const Case cases[] = {
        {"Calc,/opt/calc/calc,,11", "Calc", "/opt/calc/calc", "", true, true, 0, false, false, false, false},
        {"M,/m,-x,0151111", "M", "/m", "-x", false, true, 5, true, true, true, true},
        {"M,/m,,01x1", "M", "/m", "", false, true, 0, true, false, false, false},  // non-digit type
        {"T,/p,,", "T", "/p", "", false, false, 0, false, false, false, false},     // no flags: all off
        // "title,program": the program stays the program, default flags.
        {"Tool,/usr/bin/tool", "Tool", "/usr/bin/tool", "", false, false, 0, false, true, false, false},
        // Commas inside the parameters: the flags follow the last comma.
        {"R,/r,-a 1,2 -b,3,1000000", "R", "/r", "-a 1,2 -b,3", true, false, 0, false, false, false, false},
        {"no comma at all", "no comma at all", "", "", false, false, 0, false, false, false, false},
        {",,,,,,,", "", "", ",,,,", false, false, 0, false, false, false, false},
        {"S,/s,,0090000", "S", "/s", "", false, false, 9, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        const AddonInfoType a = ParseAddonValue(c.value);
        EXPECT_EQ(a.AddonTitle, c.title);
        EXPECT_EQ(a.AddonProgram, c.program);
        EXPECT_EQ(a.AddonParam, c.param);
        EXPECT_EQ(a.Wait, c.wait);
        EXPECT_EQ(a.Module, c.module);
        EXPECT_EQ(a.TypeOfModule, c.type);
        EXPECT_EQ(a.Dictionnary, c.dict);
        EXPECT_EQ(a.RemoveMissing, c.removeMissing);
        EXPECT_EQ(a.Minimized, c.minimized);
        EXPECT_EQ(a.RecordNum, c.recordNum);
    }
    EXPECT_EQ(ParseAddonValue(QString(200, 'x')).AddonTitle, QString(40, 'x'));
}

TEST(AddonValue, WritingAndRoundTrip)
{
    AddonInfoType calc = tool("Calc", "/opt/calc/calc");
    calc.Wait = true;
    // The empty parameters keep their place between two commas, and all seven flags are written: a
    // 1 for wait, then six zeros.
    EXPECT_EQ(FormatAddonValue(calc), "Calc,/opt/calc/calc,,1000000");
    AddonInfoType module = tool("Mod", "/m/mod", "-p 1,2");
    module.Module = module.Dictionnary = module.RecordNum = true;
    module.TypeOfModule = 4;
    EXPECT_EQ(FormatAddonValue(module), "Mod,/m/mod,-p 1,2,0141001");
    // The parameters contain a comma, so the round trip only holds because the reader splits the
    // flags off at the last comma.
    EXPECT_EQ(ParseAddonValue(FormatAddonValue(module)), module);
}

// A run is first X, last X, first Y, last Y and a run number counted from 1; a pair of zeros means
// that side takes no part. Type 0 gives one run per variable, all X before all Y, so the first Y
// of this example is run 5.
TEST(ModulePlan, RunsFollowTheType)
{
    using R = ModuleRun;
    // Four X and two Y.
    const auto type0 = ModuleRunPlan(0, 4, 2);
    EXPECT_EQ(type0, (std::vector<R>{{1, 1, 0, 0, 1}, {2, 2, 0, 0, 2}, {3, 3, 0, 0, 3}, {4, 4, 0, 0, 4},
                                     {0, 0, 1, 1, 5}, {0, 0, 2, 2, 6}}));
    // Type 2 pairs each X with each Y, 4 * 2 = 8 runs, with Y moving fastest: index 1 is X 1 with
    // Y 2, and index 7 is X 4 with Y 2.
    const auto type2 = ModuleRunPlan(2, 4, 2);
    ASSERT_EQ(type2.size(), 8u);
    EXPECT_EQ(type2[1], (R{1, 1, 2, 2, 2}));
    EXPECT_EQ(type2[7], (R{4, 4, 2, 2, 8}));
    EXPECT_EQ(ModuleRunPlan(5, 4, 2), (std::vector<R>{{1, 4, 1, 2, 1}}));
    EXPECT_EQ(ModuleRunPlan(1, 4, 2), (std::vector<R>{{1, 4, 0, 0, 1}, {0, 0, 1, 2, 2}}));
    EXPECT_EQ(ModuleRunPlan(7, 4, 0), (std::vector<R>{{1, 4, 0, 0, 1}}));  // 6 to 9 behave as 1
    // Type 3 sets each X against the whole Y range, so 2 X give two runs. Type 4 turns this round:
    // the whole X range against each Y, so 3 Y give three.
    EXPECT_EQ(ModuleRunPlan(3, 2, 3), (std::vector<R>{{1, 1, 1, 3, 1}, {2, 2, 1, 3, 2}}));
    EXPECT_EQ(ModuleRunPlan(4, 2, 3), (std::vector<R>{{1, 2, 1, 1, 1}, {1, 2, 2, 2, 2}, {1, 2, 3, 3, 3}}));
    EXPECT_EQ(ModuleRunPlan(0, 0, 1), (std::vector<R>{{0, 0, 1, 1, 1}}));

    struct Check
    {
        int type, x, y;
        bool ok;
    };
    for (const Check c : {Check{0, 0, 1, true}, Check{0, 0, 0, false}, Check{8, 1, 0, true}, Check{2, 1, 0, false},
                          Check{5, 0, 2, false}, Check{3, 1, 1, true}})
        EXPECT_EQ(ModuleVariablesSuffice(c.type, c.x, c.y), c.ok) << c.type << " " << c.x << " " << c.y;
}

TEST(AddonList, EditingTheListAndButtonStates)
{
    AddonListModel m({tool("A", "/a"), tool("B", "/b"), tool("C", "/c")});
    EXPECT_FALSE(m.canEdit() || m.canDelete() || m.canMoveUp() || m.canMoveDown());
    m.select(0);
    EXPECT_TRUE(m.canEdit() && m.canDelete() && m.canMoveDown());
    EXPECT_FALSE(m.canMoveUp());
    m.select(2);
    EXPECT_TRUE(m.canMoveUp());
    EXPECT_FALSE(m.canMoveDown());
    // Two steps take C from index 2 to 0. The selection has to travel with the entry, or the
    // second call would move another one.
    m.moveUp();
    m.moveUp();
    EXPECT_EQ(m.titles(), QStringList({"C", "A", "B"}));
    EXPECT_EQ(m.selected(), 0);
    m.moveUp();  // already first
    EXPECT_EQ(m.titles(), QStringList({"C", "A", "B"}));
    m.select(2);
    // Deleting the last entry moves the selection to the new last one, so the replacement below
    // hits A.
    m.deleteSelected();
    EXPECT_EQ(m.titles(), QStringList({"C", "A"}));
    EXPECT_EQ(m.selected(), 1);
    m.replaceSelected(tool("Z", "/z"));
    EXPECT_EQ(m.titles(), QStringList({"C", "Z"}));
    // Two entries and nine more would make eleven; the add beyond ten is ignored.
    for (int i = 0; i < 9; ++i)
        m.add(tool("N", "/n"));
    EXPECT_EQ(m.list().size(), 10u);  // only ten are read back
    EXPECT_FALSE(m.canAdd());
}

class AddonSettingsTest : public StartedStateTest
{
};

// The check also changes the entry it is given: an empty title is filled from the program's file
// name, and a long one is cut to 40 characters instead of being refused.
TEST_F(AddonSettingsTest, PropertiesCheck)
{
    const QString program = exe + "calc.bin";
    writeFile(program, "x");
    AddonInfoType a = tool("", program);
    EXPECT_EQ(CheckAddonProperties(a), "");
    EXPECT_EQ(a.AddonTitle, "calc.bin");
    AddonInfoType empty = tool("", "");
    EXPECT_EQ(CheckAddonProperties(empty), "Title required");
    AddonInfoType missing = tool("T", exe + "gone");
    EXPECT_EQ(CheckAddonProperties(missing), "Program file not found");
    AddonInfoType relative = tool("T", "calc.bin");
    EXPECT_EQ(CheckAddonProperties(relative), "Program file not found");
    AddonInfoType comma = tool("A,B", program);
    EXPECT_EQ(CheckAddonProperties(comma), "A comma is not allowed in the title or the program path");
    AddonInfoType longTitle = tool(QString(50, 't'), program);
    EXPECT_EQ(CheckAddonProperties(longTitle), "");
    EXPECT_EQ(longTitle.AddonTitle.size(), 40);
}

TEST_F(AddonSettingsTest, WritingReplacesTheTenKeys)
{
    // Old values in all ten slots make any key that the writer leaves behind visible.
    for (int n = 1; n <= 10; ++n)
        IniWriteText(*MainIni, "Addons", "Addon" + QString::number(n), "Old,/old,,0");
    std::vector<AddonInfoType> ten;
    for (int n = 0; n < 10; ++n)
        ten.push_back(tool("T" + QString::number(n), "/p/" + QString::number(n), n == 3 ? "a,b" : ""));
    ten[0].Wait = true;
    WriteAddonSettings(*MainIni, ten);
    EXPECT_EQ(ReadAddonSettings(*MainIni), ten);
    EXPECT_EQ(IniReadText(*MainIni, "Addons", "Addon1"), "T0,/p/0,,1000000");

    // One entry after ten must remove Addon2 to Addon10, or the old tools would come back at the
    // next read.
    WriteAddonSettings(*MainIni, {tool("Only", "/only")});
    EXPECT_EQ(MainIni->readSection("Addons"), QStringList({"Addon1"}));
}

TEST_F(AddonSettingsTest, InstallerFilesRegisterTools)
{
    // Stored as the installer's flags number in decimal.
    writeFile(windows + "RIVAZIV.INS", "/opt/tolcalc\r\n");
    // An empty folder line stands for the program folder, as the value expected in Addon3 shows.
    writeFile(windows + "ROVEROZO.INS", "\r\n");
    IniWriteText(*MainIni, "Addons", "Addon1", "Mine,/x/y,,1");
    RegisterAddonFromIns(*MainIni, windows, "RIVAZIV.INS", "Tol&Calc...", "RIVAZIV.EXE", "", 1000100);
    RegisterAddonFromIns(*MainIni, windows, "ROVEROZO.INS", "&Partial Correlation...", "ROVEROZO.EXE", "", 115010);
    RegisterAddonFromIns(*MainIni, windows, "QUILLET.INS", "&QUILLET...", "QUILLET.EXE", "/R", 1140100);
    EXPECT_EQ(IniReadText(*MainIni, "Addons", "Addon2"), "Tol&Calc...,/opt/tolcalc/RIVAZIV.EXE,,1000100");
    EXPECT_EQ(IniReadText(*MainIni, "Addons", "Addon3"), "&Partial Correlation...," + exe + "ROVEROZO.EXE,,115010");
    EXPECT_EQ(IniReadText(*MainIni, "Addons", "Addon4"), "");  // no INS file
    // The INS file is used up by the registration, so a repeated call finds nothing to register.
    EXPECT_FALSE(QFile::exists(windows + "RIVAZIV.INS"));

    // A new INS file for a program already listed takes its slot again.
    writeFile(windows + "RIVAZIV.INS", "/opt/other\n");
    // Title, folder and flags all differ from the listed entry, so only the file name RIVAZIV.EXE
    // can tie the two together.
    RegisterAddonFromIns(*MainIni, windows, "RIVAZIV.INS", "Calc 2", "RIVAZIV.EXE", "", 1);
    EXPECT_EQ(IniReadText(*MainIni, "Addons", "Addon2"), "Calc 2,/opt/other/RIVAZIV.EXE,,1");

    // A folder line that is not absolute, or an INS that is a folder: nothing.
    writeFile(windows + "QUILLET.INS", "relative/dir\n");
    RegisterAddonFromIns(*MainIni, windows, "QUILLET.INS", "&QUILLET...", "QUILLET.EXE", "/R", 1140100);
    EXPECT_EQ(IniReadText(*MainIni, "Addons", "Addon4"), "");
    QDir().mkpath(windows + "X.INS");
    RegisterAddonFromIns(*MainIni, windows, "X.INS", "X", "X.EXE", "", 1);
    EXPECT_EQ(IniReadText(*MainIni, "Addons", "Addon4"), "");
}

TEST(AddonTools, ScriptToolsByExtension)
{
    EXPECT_TRUE(IsScriptTool("/home/u/demo.SCR"));
    EXPECT_TRUE(IsScriptTool("/home/u/demo.scz"));
    // Only the ending of the file name counts: here .scr occurs in a folder name, and below the
    // dot is lacking.
    EXPECT_FALSE(IsScriptTool("/home/u/.scripts/run"));
    EXPECT_FALSE(IsScriptTool("/home/u/demoscr"));
}

} // namespace
