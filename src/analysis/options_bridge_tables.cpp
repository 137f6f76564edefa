// Option dialogs of the factor-analysis, logistic-regression and
// item-analysis programs.
#include "analysis/options_bridges.h"

#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "analysis/chooser_model.h"
#include "core/external_programs.h"
#include "core/file_helpers.h"
#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/settings_text.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "data/variable_info.h"
#include "platform/ini_file.h"

#include <QDir>

namespace {

using VR = VarRequirement;

// kProgramKey is the one key under which FindBridgeProgram both reads and writes a kept path, so
// the two sides must go on sharing it. The hidden edits of the three tables and the setText call
// in programFound spell the same name by hand and have to change with it.
const QString kProgramKey = QStringLiteral("ExternalProgram");
const QString kEfaProgram = QStringLiteral("EFA4a.EXE");
const QString kLogisticProgram = QStringLiteral("LOGISTIC.EXE");
const QString kQuorixProgram = QStringLiteral("QUORIX25.EXE");
constexpr int kMaxItems = 200;

// Declared ahead because efaTable stores its address while the body comes further down, after
// RefreshEfaControls. The unnamed namespaces of one source file are the same namespace, so this
// declaration and the later definition meet.
void enableEfaControls(OptionSet &s);

void showModuleInfo()
{
    BoxRequest request;
    request.kind = BoxKind::Information;
    request.caption = QStringLiteral("Addon module information");
    request.text = GetIntlString(889) + QStringLiteral("\r\n") + ModuleInfoText();
    // OK is the only button, so the answer carries no choice and is dropped; programFound goes on
    // to the locate dialog either way.
    request.buttons = {mrOk};
    request.defaultButton = mrOk;
    InteractionService::instance().ask(request, mrOk);
}

// OK of a dialog whose program must be there: the look-up, the message and
// (where offered) the locate dialog; the path found goes into the hidden
// ExternalProgram edit, which the settings keep.
bool programFound(OptionSet &set, const QString &programName, int missingText, bool locate,
                  const std::function<void()> &afterMessage = {})
{
    // The first look-up never opens a dialog, so the user reads why a program is wanted before
    // being asked to find it. For the logistic dialog the order is: message 888, the module
    // information box, then the locate dialog.
    QString program = FindBridgeProgram(set.section(), programName, false);
    if (program.isEmpty()) {
        ShowErrorMessage(GetIntlString(missingText));
        if (afterMessage)
            afterMessage();
        if (locate)
            program = FindBridgeProgram(set.section(), programName, true);
    }
    // Still empty means nothing was picked or no locate dialog was offered. False keeps the option
    // dialog open, and the ExternalProgram edit keeps the text it had.
    if (program.isEmpty())
        return false;
    set.setText("ExternalProgram", program);
    return true;
}

// The table is built on the first call and lives until the program ends, so AddBridgeDialogTables
// can hand out its address. The lambda lets the table be filled step by step and still be const
// afterwards.
const DialogTable &efaTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TOpEfa", "OpEfa", "Factor Analysis options", 211, "FACTOR ANALYSIS", VR::Rule);
        b.page("Analysis");
        // The order of the items is relied on elsewhere: enableEfaControls compares the index with
        // 2, Principal Axis. The hint words run in the same order, PCA for 0, IMAGE for 1 and AXIS
        // for 2, so an item added or moved needs all three places changed.
        b.list("TypeOfAnalysis", "&Type of analysis:", {"Principal Component", "Image Covariance", "Principal Axis"},
               "PCA,IMAGE,AXIS", 0);
        b.check("Varimax", "&Varimax rotation", "VARIMAX", false);
        // -1 is no item's index, so the list starts with nothing selected.
        b.list("CommEstimate", "Communality Estimates:", {"Value of 1.0", "Maxmum correlation", "Squared multiple r"},
               "ONE,MAX,SMC", -1);
        b.check("Heywood", "Allow Heywood", "@AXIS,HEYWOOD", false);
        b.check("QTYPE", "Q-Type analysis", "QTYPE", false);
        b.check("QTYPE2", "Automatic Assignment", "@QTYPE,AUTO", false);
        b.numEdit("QValue", "Loading:", "@QTYPE,LOADING", "0.4").positive().maxLength(5).range(0, 1);
        // The group has no caption but is still needed: Label2 and Label3 have no "_" in their
        // names, so their parent group is what makes them one radio group.
        b.group("FactorCount", "");
        b.radio("Label2", "&Number of factors:", "FACTORS", true);
        b.spin("NumberOfFactors", "", "@FACTORS,NUMBER", 1, 100, 1);
        b.radio("Label3", "Minimum &eigenvalue:", "MIN", false);
        b.numEdit("MinimumEigenValue", "", "@MIN,EIGEN", "1").positive();
        b.endGroup();
        b.spin("MaxIter", "Number of Iterations:", "ITERATION", 1, 1000, 100);
        b.page("Output");
        b.group("OutputGroup", "Output").toggles();
        b.check("ScreePlot", "Scree plot", "SCREE", false);
        b.check("Descriptives", "Descriptive statistics", "DESC", false);
        b.check("UnrotatedSolution", "Unrotated factor solution", "EXTRACTION", false);
        b.check("RotatedSolution", "Rotated factor solution", "ROTATION", false);
        b.check("Weights", "Factor scoring weights", "WEIGHT", false);
        b.check("Correlations", "Correlation matrix", "CORR", false);
        b.check("FactorScores", "Display factor scores", "FSCORE", false);
        b.check("SaveFactor", "Save factor scores", "SAVE", false);
        b.check("SaveMembership", "Save membership", "", false);
        b.endGroup();
        b.edit("ExternalProgram", "", "", "EFA4.EXE").hidden();
        DialogTable t = b.take();
        t.labelsButton = true;
        // VR::Rule hands the decision to this function. The count covers X and Y together, so two
        // variables on either side, or one on each, are enough.
        t.variablesMet = [](const OptionSet &) { return NbVarXY() > 1; };
        // A radio button's change passes through a state with neither
        // checked: the number of factors is put back only on activation
        // and before a run, never in the middle of a change.
        t.update = enableEfaControls;
        t.afterRestore = RefreshEfaControls;
        t.accepted = [](OptionSet &s) { return programFound(s, kEfaProgram, 842, true); };
        return t;
    }();
    return table;
}

const DialogTable &logisticTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TOpLogistic", "OpLogistic", "Logistic regression options", 207, "LOGISTIC", VR::Both);
        b.group("GroupBox1", "Criteria:").toggles();
        b.numEdit("Success", "Value for &success:", "SUCCESS", "0");
        b.numEdit("Failure", "Value for &failure:", "FAILURE", "1");
        b.numEdit("ConfidenceWidth", "Confidence &interval:", "CI", "95").positive().range(0, 100);
        b.numEdit("Tolerance", "&Tolerance:", "TOLERANCE", "1E-8").positive().range(1e-08, 1);
        b.edit("Interactions", "&Interactions", "INTERACTION", "");
        b.group("GroupBox2", "Output:").toggles();
        b.check("ShowIteration", "S&how iterations", "ITER", false).hidden();
        b.check("ClassificationTable", "C&lassification table", "TABLE", false);
        b.check("LikelihoodRatio", "Likelihood &ratio", "RATIO", false);
        b.endGroup();
        b.edit("ExternalProgram", "", "", "LOGISTIC.EXE").hidden();
        DialogTable t = b.take();
        // Twenty X variables still pass; the twenty-first makes OK refuse with the message. The
        // message text is fetched when the table is first built and stays as it was then, so the
        // message table has to be ready before that.
        t.maxX = 20;
        t.maxXMessage = GetIntlString(890);
        t.accepted = [](OptionSet &s) { return programFound(s, kLogisticProgram, 888, true, showModuleInfo); };
        return t;
    }();
    return table;
}

const DialogTable &quorixTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TOpQuorix", "OpQuorix", "Item analysis", 209, "ITEM ANALYSIS", VR::Rule);
        b.group("GroupBox1", "Options").toggles();
        b.check("ExcludeMissing", "Exclude cases with &missing", "LISTWISE", false);
        b.check("Correlations", "&Response total correlations", "ISTAT", false);
        b.check("Endorsement", "Item-total &endorsement rate", "IRATES", false);
        b.check("ItemCurves", "Item &characteristic curves", "ICC", false);
        b.check("SmoothCurve", "Smooth c&urves", "SMOOTH", false);
        b.check("BreakDown", "Item-total response &breakdown", "BREAKDOWN", false);
        b.spin("NbGroup", "Number of &groups:", "@BREAKDOWN,=", 2, 100, 4);
        b.check("ScaleStat", "&Scale statistics", "TSTAT", false);
        b.check("Distribution", "Total score &distribution", "TFREQ", false);
        b.check("Save", "Save scale &total", "SAVE", false);
        b.spin("HiLow", "&Hi-Low discrimination index:", "HILOW", 10, 50, 10);
        b.check("Alternate", "Include &alternate responses", "ALTERNATIVE", false);
        b.endGroup();
        b.group("KeyLocation", "Key location:").hidden();
        b.radio("Location_FirstRecord", "&First case", "", true);
        b.radio("Location_KeyFile", "&Key file", "KEYFILE", false);
        b.endGroup();
        b.edit("ExternalProgram", "", "", "QUORIX25.EXE").hidden();
        DialogTable t = b.take();
        // The limit counts X and Y together: 200 items pass and 201 are refused.
        t.maxVars = kMaxItems;
        t.maxVarsMessage = GetIntlString(838);
        t.variablesMet = [](const OptionSet &) { return NbVarXY() >= 2; };
        t.accepted = [](OptionSet &s) {
            // No locate dialog is offered here: after message 897 the callback puts its text in
            // the status panel and OK is refused. The program is looked for before the answer
            // keys, so its path is already in the hidden edit when a missing key stops the run.
            if (!programFound(s, kQuorixProgram, 897, false, [] {
                    SetStatusPanel(4, GetIntlString(898) + GetIntlString(899));
                }))
                return false;
            const QString missing = MissingAnswerKeys();
            if (!missing.isEmpty()) {
                ShowErrorMessage(missing);
                return false;
            }
            return true;
        };
        return t;
    }();
    return table;
}

} // namespace

QString FindBridgeProgram(const QString &section, const QString &programName, bool locate, const QString &dialogPath)
{
    QString folder = ExeFolder;
    // The program name is appended directly, so a folder such as "/opt/tools" must first become
    // "/opt/tools/".
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QStringList candidates;
    // With no known folder the candidate is left out, since the name alone would be a relative
    // path.
    if (!folder.isEmpty())
        candidates << FindFileNoCase(folder + programName);
    if (MainIni)
        candidates << IniReadText(*MainIni, section, kProgramKey);
    candidates << dialogPath;
    if (!locate)
        return FindProgram(candidates);
    // The candidates are searched again after the pick. Only when none of them leads to a program
    // is the result written, so a copy found in the program folder does not replace the path kept
    // in the settings.
    const QString program = LocateProgram(candidates, programName, programName);
    // A pick is kept for the next runs; a path found in its place is kept already.
    if (!program.isEmpty() && MainIni && FindProgram(candidates).isEmpty())
        IniWriteText(*MainIni, section, kProgramKey, program);
    return program;
}

void RefreshEfaControls(OptionSet &s)
{
    enableEfaControls(s);
    // A restored choice of Label3 is left alone; only the state with neither button checked falls
    // back to the number of factors.
    if (!s.checked("Label2") && !s.checked("Label3"))
        s.setChecked("Label2", true);
}

namespace {

void enableEfaControls(OptionSet &s)
{
    const bool axis = s.item("TypeOfAnalysis") == 2;
    for (const char *name : {"CommEstimate", "Heywood", "MaxIter"})
        s.setEnabled(name, axis);
    // The two groups of controls are opposites: with QTYPE checked, QTYPE2 and QValue open while
    // Descriptives and Correlations close.
    const bool qtype = s.checked("QTYPE");
    s.setEnabled("QTYPE2", qtype);
    s.setEnabled("QValue", qtype);
    s.setEnabled("Descriptives", !qtype);
    s.setEnabled("Correlations", !qtype);
    s.setEnabled("RotatedSolution", s.checked("Varimax"));
    // This has to follow the line that enables QTYPE2, because it reads that result. With QTYPE
    // off and QTYPE2 still checked, QTYPE2 is disabled, and so SaveMembership is too.
    s.setEnabled("SaveMembership", s.checked("QTYPE2") && s.isEnabled("QTYPE2"));
}

} // namespace

// The second line speaks of the next dialog, which holds because programFound shows this text just
// before it opens the locate dialog.
QString ModuleInfoText()
{
    return QStringLiteral("The logistic-regression program is not part of Tolvara.\r\n"
                          "Install it separately and choose it in the next dialog.\r\n"
                          "The README lists the outside programs each command needs.");
}

QString MissingAnswerKeys()
{
    QStringList missing;
    const ChooserModel &chooser = TheChooser();
    for (const QString &name : chooser.IndepList + chooser.DepList) {
        // A name that is not in VarInfoList counts as missing, and testing the index first keeps
        // -1 from being used to read the list. A key made only of blanks is trimmed to nothing and
        // counts as missing too.
        const int index = VarInfoList.indexOf(name);
        if (index < 0 || VarInfoList[index].KeyValue.trimmed().isEmpty())
            missing << name;
    }
    if (missing.isEmpty())
        return {};
    return QStringLiteral("Missing key values: ") + missing.join(QLatin1Char(' '));
}

void AddBridgeDialogTables(std::vector<const DialogTable *> &tables)
{
    // The tables are appended in this order, which need not follow their definitions above. Each
    // call appends again, so calling twice would list the same tables twice.
    tables.push_back(&logisticTable());
    tables.push_back(&efaTable());
    tables.push_back(&quorixTable());
}
