/*
 * Checks how option dialogs are handed over to an external analysis program. Dialog settings are
 * copied into an MvspConfig record, the record is written as a text file whose line positions
 * carry the meaning, and the cases go into a second file; the program path and the work folder are
 * settled separately. The tests follow that path and compare the written files with stored ones or
 * with single expected lines. Those that need folders, settings or hooks share a fixture that
 * resets the global state, while the plain formatting functions are tested without it.
 */
#include "stats/more/mvsp_bridge.h"

#include "analysis/analysis_data.h"
#include "analysis/apply_script_options.h"
#include "analysis/option_set.h"
#include "core/external_programs.h"
#include "core/settings_text.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "file_utils.h"
#include "option_test_support.h"
#include "platform/ini_file.h"
#include "standin.h"
#include "test_data_table.h"

#include <gtest/gtest.h>

namespace {

// The stored files hold a placeholder where the work folder belongs, because that folder lies
// under the test's own home and can't be fixed in advance. Filling it in allows a comparison byte
// for byte.
QByteArray golden(const char *name, const QString &folder)
{
    QByteArray bytes = readFile(QStringLiteral(TOLVARA_FIXTURES "/mvsp/") + QLatin1String(name));
    return bytes.replace("{WORKFOLDER}", folder.toUtf8());
}

// A file that ends with a line break yields an empty last piece, which is not a line and is
// dropped. Just one piece is removed, so a blank line at the end of the file still counts.
QStringList lines(const QByteArray &bytes)
{
    QStringList l = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

class MvspBridgeTest : public OptionTest
{
protected:
    QString folder;

    void SetUp() override
    {
        // The base class comes first, since the folder below is built from the home it provides.
        OptionTest::SetUp();
        // The trailing slash is needed: the tests append file names directly to this string.
        folder = home.root() + "work/";
        QDir().mkpath(folder);
        MvspWorkFolder = folder;
        MvspProgramPath.clear();
        ShellHooks = ShellServices();
        ProgramRunHooks = ProgramRunServices();
    }
    void TearDown() override
    {
        // The look-up test installs hooks that hold references to its local variables. They must
        // be gone once the test body has returned, or a later call would reach dead objects.
        ShellHooks = ShellServices();
        ProgramRunHooks = ProgramRunServices();
        MvspProgramPath.clear();
        OptionTest::TearDown();
    }

    // The option set of a dialog as it opens with its defaults.
    static OptionSet &dialog(const char *instance)
    {
        return CreateOptions(QLatin1String(instance));
    }
    // Writes the record and reads it back, so that the checks see what is really in the file.
    // Repeated calls use the same path.
    QStringList configLines(const MvspConfig &c)
    {
        const QString path = folder + "TOL2MVSP.CNF";
        EXPECT_TRUE(WriteMvspConfig(c, path).ok);
        return lines(readFile(path));
    }
};

// The width is fixed: a minus or a blank, one digit, the point, 14 decimals, E, the exponent's
// sign and four exponent digits make 1 + 1 + 1 + 14 + 1 + 1 + 4 = 23.
TEST(MvspRealTextTest, TwentyThreeCharacters)
{
    const struct
    {
        double x;
        const char *text;
    } cases[] = {
        // the three from the record's description; the rest by hand
        {-99997, "-9.99970000000000E+0004"},
        {1e-06, " 1.00000000000000E-0006"},
        {0.005, " 5.00000000000000E-0003"},
        {0, " 0.00000000000000E+0000"},
        {18, " 1.80000000000000E+0001"},
        {-0.5, "-5.00000000000000E-0001"},
        {1.23456789012345678, " 1.23456789012346E+0000"},
        {9.999999999999999, " 1.00000000000000E+0001"},  // the rounding carries into the exponent
        {1e-300, " 1.00000000000000E-0300"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(MvspRealText(c.x), QLatin1String(c.text)) << c.x;
        EXPECT_EQ(MvspRealText(c.x).size(), 23);
    }
}

TEST_F(MvspBridgeTest, DefaultClusterRunMatchesTheReferenceRecord)
{
    MvspConfig record;
    ASSERT_EQ(SetMvspFields(MvspAnalysis::Cluster, dialog("OpCluster"), record), QString());
    const QString path = folder + "TOL2MVSP.CNF";
    const MvspWriteResult result = WriteMvspConfig(record, path);
    ASSERT_TRUE(result.ok) << qPrintable(result.error);
    EXPECT_EQ(readFile(path), golden("default_cluster.CNF", folder));
}

TEST_F(MvspBridgeTest, FieldsCarryOverBetweenDialogs)
{
    MvspConfig record;
    OptionSet &pca = dialog("OpPCA");
    pca.setItem("Transformation", 2);  // Log base e
    ASSERT_EQ(SetMvspFields(MvspAnalysis::PrincipalComponents, pca, record), QString());
    ASSERT_EQ(SetMvspFields(MvspAnalysis::Diversity, dialog("OpDiversity"), record), QString());
    const QString path = folder + "TOL2MVSP.CNF";
    ASSERT_TRUE(WriteMvspConfig(record, path).ok);
    EXPECT_EQ(readFile(path), golden("pca_then_diversity.CNF", folder));
    EXPECT_EQ(lines(readFile(path)).value(25), "2");
}

TEST_F(MvspBridgeTest, DialogValuesReachTheirLines)
{
    // line numbers from 1; expected values from the record's table
    const struct
    {
        const char *title;
        MvspAnalysis analysis;
        const char *instance;
        std::function<void(OptionSet &)> settings;
        std::vector<std::pair<int, QString>> expected;
    } cases[] = {
        {"minimum variance forces the first coefficient", MvspAnalysis::Cluster, "OpCluster",
         [](OptionSet &s) {
             s.setItem("Coefficient", 5);
             s.setItem("ClusterMethod", 4);
         },
         {{29, "1"}, {31, "5"}}},
        {"randomize only without constraint", MvspAnalysis::Cluster, "OpCluster",
         [](OptionSet &s) {
             s.setChecked("Randomize", true);
             s.setChecked("ConstrainCluster", true);
         },
         {{46, "F"}, {49, "T"}}},
        {"randomize", MvspAnalysis::Cluster, "OpCluster", [](OptionSet &s) { s.setChecked("Randomize", true); },
         {{46, "T"}, {49, "F"}}},
        {"correspondence defaults", MvspAnalysis::Correspondence, "OpCorresp", [](OptionSet &) {},
         {{6, "-9.99970000000000E+0004"},
          {18, " 0.00000000000000E+0000"},
          {27, "0"},
          {43, "F"},
          {62, "T"},
          {64, "4"},
          {65, "30"}}},
        {"cyclic Jacobi, Kaiser", MvspAnalysis::Correspondence, "OpCorresp",
         [](OptionSet &s) {
             s.setChecked("Algorithm_CJ", true);
             s.setItem("MINEIGEN", 1);
             s.setItem("Weigthing", 3);
             s.setValue("NbSegment", 14);
             s.setText("Accuracy", "0,001");
         },
         {{6, "-9.99990000000000E+0004"}, {18, " 1.00000000000000E-0003"}, {27, "3"}, {62, "F"}, {65, "18"}}},
        {"coordinates, Jolliffe, Gower", MvspAnalysis::PrincipalCoordinates, "OpPCO",
         [](OptionSet &s) {
             s.setItem("MINEIGEN", 2);
             s.setItem("Coefficient", 10);
             s.setItem("Transformation", 5);
         },
         {{6, "-9.99980000000000E+0004"}, {26, "5"}, {29, "11"}, {42, "F"}}},
        {"components, entered value, graphic axes", MvspAnalysis::PrincipalComponents, "OpPCA",
         [](OptionSet &s) {
             s.setText("MinValue", "0.7");
             s.setChecked("AxisPlot", true);
             s.setChecked("Resolution_Graphic", true);
             s.setChecked("CenterData", false);
             s.setChecked("TransposeData", true);
         },
         {{6, " 7.00000000000000E-0001"}, {40, "F"}, {41, "T"}, {42, "T"}, {43, "T"}, {44, "T"}}},
        {"diversity Brillouin, log 2", MvspAnalysis::Diversity, "OpDiversity",
         [](OptionSet &s) {
             s.setItem("Coefficient", 2);
             s.setItem("Transformation", 2);
         },
         {{32, "2"}, {33, "3"}, {26, "6"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        OptionSet &set = dialog(c.instance);
        c.settings(set);
        MvspConfig record;
        ASSERT_EQ(SetMvspFields(c.analysis, set, record), QString());
        const QStringList l = configLines(record);
        // Checked with ASSERT because the at() calls below need the lines to exist.
        ASSERT_EQ(l.size(), 70);
        EXPECT_EQ(l.at(0), folder);
        EXPECT_TRUE(l.at(33) == l.at(34) && l.at(34) == l.at(35));
        for (const auto &[line, text] : c.expected)
            EXPECT_EQ(l.at(line - 1), text) << "line " << line;
        // Several cases open the same dialog. Without freeing it here, the settings of one case
        // could leak into the next, which expects the defaults.
        FreeOptions(QLatin1String(c.instance));
    }
}

TEST_F(MvspBridgeTest, AnEditWithoutANumberLeavesTheRecordAlone)
{
    OptionSet &pca = dialog("OpPCA");
    pca.setItem("Transformation", 3);
    pca.setText("MinValue", "abc");
    MvspConfig record;
    // 4 differs from the dialog's 3 and from the 6 of a new record, so finding it afterwards
    // proves that nothing was written. The valid Transformation must not be stored when the faulty
    // MinValue makes the call fail.
    record.transformation = 4;
    const QString error = SetMvspFields(MvspAnalysis::PrincipalComponents, pca, record);
    EXPECT_TRUE(error.contains("abc")) << qPrintable(error);
    EXPECT_EQ(record.transformation, 4);
}

TEST_F(MvspBridgeTest, DialogRules)
{
    OptionSet &cluster = dialog("OpCluster");
    cluster.setItem("Coefficient", 3);
    // Picking this method resets the coefficient from 3 to the first item and locks it; another
    // method unlocks it again.
    cluster.setItem("ClusterMethod", 4);  // Minimum variance
    EXPECT_EQ(cluster.item("Coefficient"), 0);
    EXPECT_FALSE(cluster.isEnabled("Coefficient"));
    cluster.setItem("ClusterMethod", 5);
    EXPECT_TRUE(cluster.isEnabled("Coefficient"));
    EXPECT_TRUE(cluster.isEnabled("Randomize"));
    cluster.setChecked("ConstrainCluster", true);
    EXPECT_FALSE(cluster.isEnabled("Randomize"));

    OptionSet &corresp = dialog("OpCorresp");
    // The groups are checked after activation, first with the default algorithm and then with the
    // other one, to show that exactly one of the two is visible.
    corresp.activate();
    EXPECT_TRUE(corresp.isVisible("ReciprocalGroup"));
    EXPECT_FALSE(corresp.isVisible("JacobiGroup"));
    corresp.setChecked("Algorithm_CJ", true);
    EXPECT_FALSE(corresp.isVisible("ReciprocalGroup"));
    EXPECT_TRUE(corresp.isVisible("JacobiGroup"));

    // Captions and sections the settings file keeps them under.
    const struct
    {
        const char *instance, *caption, *section;
    } dialogs[] = {{"OpCluster", "Cluster Analysis Options", "CLUSTER ANALYSIS"},
                   {"OpCorresp", "Correspondence Analysis Options", "CORRESPONDENCE"},
                   {"OpPCO", "Principal Coordinate Analysis Options", "PRINCIPAL COORDINATE"},
                   {"OpPCA", "Principal Component Analysis", "PRINCIPAL COMPONENT"},
                   {"OpDiversity", "Diversity Index Options:", "DIVERSITY"}};
    for (const auto &d : dialogs) {
        const DialogTable *table = FindDialogTable(QLatin1String(d.instance));
        ASSERT_NE(table, nullptr) << d.instance;
        EXPECT_EQ(table->caption, QLatin1String(d.caption));
        EXPECT_EQ(table->section, QLatin1String(d.section));
    }
}

TEST(MvspDataTest, CaseLines)
{
    // Blanks separate the fields of a line, so a blank inside a case name becomes an underscore.
    // Small values may come out with an exponent, as 0.0025 does, while 1234567.5 stays in plain
    // form.
    EXPECT_EQ(MvspCaseLine("New York", {1, 2.5}), "New_York 1 2.5");
    EXPECT_EQ(MvspCaseLine("7", {-2, 0.0025, 1234567.5}), "7 -2 2.5E-3 1234567.5");
    EXPECT_EQ(MvspArguments(MvspAnalysis::Cluster), QStringList({"/TOL", "/CLU"}));
    EXPECT_EQ(MvspArguments(MvspAnalysis::Correspondence), QStringList({"/TOL", "/COR"}));
    EXPECT_EQ(MvspArguments(MvspAnalysis::PrincipalCoordinates), QStringList({"/TOL", "/PCO"}));
    EXPECT_EQ(MvspArguments(MvspAnalysis::PrincipalComponents), QStringList({"/TOL", "/PCA"}));
    EXPECT_EQ(MvspArguments(MvspAnalysis::Diversity), QStringList({"/TOL", "/DIV"}));
}

TEST_F(MvspBridgeTest, DataFileRepeatsReplicatedUnits)
{
    TestDataTable data("A,DOUBLE,8,2,NULL;B,DOUBLE,8,2,NULL");
    for (double a : {1.5, 2.0, 3.0}) {
        data.table.append();
        data.table.setValue(0, N(a));
        data.table.setValue(1, N(a * 2));
        data.table.post();
    }
    MvspDataSpec spec;
    spec.names = {"A", "B"};
    spec.fields = {0, 1};
    spec.value = [](int f) { return ReadCaseValue(f); };
    // unit 1 drawn twice, unit 2 never, unit 3 once
    spec.replicationCount = [](std::int64_t unit) { return unit == 1 ? 2 : unit == 2 ? 0 : 1; };
    const QString path = folder + "TOL2MVSP.MVS";
    const MvspWriteResult result = WriteMvspDataFile(data.table, spec, path);
    ASSERT_TRUE(result.ok) << qPrintable(result.error);
    EXPECT_EQ(result.lineCount, 3);
    // by hand
    EXPECT_EQ(lines(readFile(path)), QStringList({"*L 3 2 Data from TOLVARA file                     ", "A B ",
                                                  "1 1.5 3", "2 1.5 3", "3 3 6"}));
}

TEST_F(MvspBridgeTest, ProgramLookUp)
{
    // the program folder's parent + MVSP/MVSPW.EXE
    ExeFolder = "/opt/apps/stat/";
    EXPECT_EQ(DefaultMvspProgramPath(), "/opt/apps/MVSP/MVSPW.EXE");
    ExeFolder = exe;
    const QString byDefault = home.root() + "MVSP/MVSPW.EXE";
    EXPECT_EQ(DefaultMvspProgramPath(), byDefault);

    // Missing everywhere: text 1022, the description in the status bar,
    // then the locate dialog; cancelled, the look-up fails.
    std::map<int, QString> panels;
    ShellHooks.setStatusPanel = [&panels](int panel, const QString &text) { panels[panel] = text; };
    QString picked;
    // An empty answer stands for a cancelled dialog. The hook reads picked by reference, so later
    // steps change the answer by assigning to it.
    ProgramRunHooks.locateProgram = [&picked](const QString &, const QString &) { return picked; };
    EXPECT_FALSE(LocateMvspProgram());
    EXPECT_EQ(boxTexts(), QStringList({"MVSP program not found"}));
    EXPECT_TRUE(panels[4].startsWith("M.V.S.P. v2.02 is a program"));

    // A relative name never counts, even with the program in the current folder.
    const QString here = PlaceStandIn(folder, "MVSPW.EXE");
    // The current folder belongs to the whole process, so it is put back after the check.
    const QString current = QDir::currentPath();
    QDir::setCurrent(folder);
    MvspProgramPath = "MVSPW.EXE";
    EXPECT_FALSE(LocateMvspProgram());
    QDir::setCurrent(current);

    // A chosen program is kept in the settings file.
    picked = here;
    // The stored name is still the relative one and the default place is still empty, so success
    // can come from the chosen file alone.
    EXPECT_TRUE(LocateMvspProgram());
    EXPECT_EQ(IniReadText(*MainIni, "MODULES", "MVSP"), here);

    // The default location wins over a stored path that names nothing.
    MvspProgramPath = home.root() + "gone/MVSPW.EXE";
    PlaceStandIn(home.root() + "MVSP/", "MVSPW.EXE");
    // With no answer from the dialog, the look-up can succeed only through the default location.
    // It then replaces both the path in memory and the stored setting.
    picked.clear();
    EXPECT_TRUE(LocateMvspProgram());
    EXPECT_EQ(MvspProgramPath, byDefault);
    EXPECT_EQ(IniReadText(*MainIni, "MODULES", "MVSP"), byDefault);

    // The settings key is read on every activation of a dialog.
    IniWriteText(*MainIni, "MODULES", "MVSP", here);
    ReloadMvspProgramPath();
    EXPECT_EQ(MvspProgramPath, here);
}

// An empty result means that the folder was accepted. The slashes count towards the limit: 80
// letters make 82 characters and are refused, 78 make exactly 80 and pass. After a refusal the
// previous folder stays in force.
TEST_F(MvspBridgeTest, WorkFolderBeyondEightyCharacters)
{
    UserWorkFolder = home.root() + "w/";
    EXPECT_EQ(SetMvspWorkFolder(), QString());
    EXPECT_EQ(MvspWorkFolder, UserWorkFolder);
    const QString before = MvspWorkFolder;
    UserWorkFolder = "/" + QString(80, 'x') + "/";
    EXPECT_EQ(SetMvspWorkFolder(), "The work folder path is longer than 80 characters: " + UserWorkFolder);
    EXPECT_EQ(MvspWorkFolder, before);
    UserWorkFolder = "/" + QString(78, 'x') + "/";  // 80 in all
    EXPECT_EQ(SetMvspWorkFolder(), QString());
}

} // namespace
