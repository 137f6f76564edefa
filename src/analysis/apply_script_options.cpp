/*
 * Turns the words of a running script into the settings of an analysis's option dialog and, where
 * allowed, shows that dialog. An analysis code leads through a table to an instance name, and the
 * option set made for that name stays in a shared registry until it is replaced or freed. The two
 * apply functions resolve the chosen variables, create a fresh set, fill it from the script in a
 * fixed order and then decide about the dialog. The extraction at the end goes the other way, from
 * a set back to script words.
 */
#include "analysis/apply_script_options.h"

#include "core/form_settings.h"
#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/option_extraction.h"
#include "core/script_options.h"
#include "core/settings_text.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "analysis/chooser_model.h"
#include "analysis/model_clauses.h"
#include "analysis/option_order_grids.h"


#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

// A hook left empty has a fallback: showDialog gives way to AnswerDialogWithoutScreen,
// readModelClauses to ReadModelClauses, and reloadMvspPath is skipped.
OptionApplicationHooks OptionApplication;

namespace {

// Several codes name the same instance (1, 2, 46 and 47 all use opCrosstab), so they share one
// registry slot and one set at a time. Each row with a word needs a non-null instance, because the
// callers dereference it untested. The last row has a null word, and the lookup skips it.
constexpr std::array<AnalysisKind, 39> kAnalysisKinds = {{
    {0, "FREQUENCY", 1, "opFreq", nullptr},
    {1, "CROSSTAB", 2, "opCrosstab", nullptr},
    {2, "INTERRATERS", 2, "opCrosstab", nullptr},
    {3, "BREAKDOWN", 2, "opBreak", nullptr},
    {4, "T-TEST", 2, "opTtest", nullptr},
    {5, "ONEWAY", 2, "OpOneway", nullptr},
    {6, "GLMANOVA", 2, "opGLMAnova", nullptr},
    {7, "CORRELATION", 2, "opCorrel", nullptr},
    {8, "REGRESSION", 2, "opRegress", nullptr},
    {9, "MULTREG", 2, "opMultRegress", nullptr},
    {10, "RELIABILITY", 2, "opReliability", nullptr},
    {11, "SENSITIVITY", 2, "opSensitivity", nullptr},
    {12, "BINOMIAL", 1, "opBinomial", nullptr},
    {13, "CHISQUARE", 1, "opChisquare", nullptr},
    {14, "RUNS", 1, "opRuns", nullptr},
    {15, "McNEMAR", 2, "OpMcNemar", nullptr},
    {16, "MANN", 2, "OpMann", nullptr},
    {17, "WILCOXON", 2, "OpWilcox", nullptr},
    {18, "SIGN", 2, "OpSign", nullptr},
    {19, "KS1", 2, "opKS1", nullptr},
    {20, "KS2", 2, "OpKS2", nullptr},
    {21, "MEDIAN", 2, "OpMedian", nullptr},
    {22, "MOSES", 2, "OpMoses", nullptr},
    {23, "KRUSKAL", 2, "OpKW", nullptr},
    {24, "LOGISTIC", 2, "OpLogistic", "LOGISTIC"},
    {25, "FACTOR", 1, "OpEfa", "FACTOR ANALYSIS"},
    {26, "PCA", 1, "OpPCA", nullptr},
    {27, "PCO", 1, "OpPCO", nullptr},
    {28, "CORANAL", 1, "OpCorresp", nullptr},
    {29, "CLUSTER", 1, "OpCluster", nullptr},
    {30, "DIVERSITY", 1, "OpDiversity", nullptr},
    {45, "MRESPONSE FREQUENCY", 1, "opFreq", nullptr},
    {46, "MRESPONSE CROSSTAB", 2, "opCrosstab", nullptr},
    {47, "MRESPONSE INTERRATERS", 2, "opCrosstab", nullptr},
    {48, "ITEM", 2, "OpQuorix", "ITEM ANALYSIS"},
    {49, "BANNER", 2, "zkBannerOptions", nullptr},
    {50, "EXTRACT", 0, "ExtractionDlg", nullptr},
    {55, "ROVEROZO", 2, "", nullptr},
    {-1, nullptr, 0, nullptr, nullptr},
}};

std::map<QString, std::unique_ptr<OptionSet>> &registry()
{
    static std::map<QString, std::unique_ptr<OptionSet>> sets;
    return sets;
}

QString registryKey(const QString &instance)
{
    // Lookup, creation and freeing all fold the case here, so "opFreq" and "OPFREQ" reach the same
    // set.
    return instance.toUpper();
}

bool isCrosstabCode(int code)
{
    return code == 1 || code == 2 || code == 46 || code == 47;
}

// The crosstab dialog serves contingency and agreement tables, with and
// without multiple responses.
void configureCrosstab(int code, OptionSet &set)
{
    const bool agreement = code == 2 || code == 47;
    set.setCaption(GetIntlString(agreement ? 545 : 540));
    // Only agreement tables change this caption. The set has just been created, so nothing from an
    // earlier agreement run needs undoing.
    if (agreement)
        set.setControlCaption("PrintTable", GetIntlString(536));
    for (const char *group : {"Rater1", "Rater2"})
        set.setVisible(group, agreement);
    for (const char *group : {"Cross1", "Cross2", "Cross3"})
        set.setVisible(group, !agreement);
    // Code 47 also has multiple responses, yet these controls stay hidden for it.
    for (const char *control : {"Label1", "MultipleResponse_Cases", "MultipleResponse_responses"})
        set.setVisible(control, code == 46);
}

// The table words the recorder writes for a table box and its sort.
void addTableWords(const OptionSet &set, const QString &tableBox, QStringList &recorded, QStringList *participants)
{
    if (participants)
        *participants << tableBox;
    const bool byFrequency = set.item("SortBy") == 1;
    const bool descending = set.item("TypeOfSort") == 1;
    // With FrequencyTable off, SortBy 1 and TypeOfSort 1 record just DFREQ. With both at 0 nothing
    // is recorded, and with PrintTable off no sort is ever written.
    const bool table = set.checked(tableBox);
    // Without the table the frequency dialog's sort still orders the bars
    // and slices of its charts: a sort other than the one a script starts
    // from is written alone, so that the replay draws the same charts.
    const bool sortAlone = !table && tableBox == QLatin1String("FrequencyTable") && (byFrequency || descending);
    if (!table && !sortAlone)
        return;
    if (participants)
        *participants << QStringLiteral("SortBy") << QStringLiteral("TypeOfSort");
    if (table)
        recorded << QStringLiteral("TABLE");
    if (byFrequency)
        recorded << (descending ? QStringLiteral("DFREQ") : QStringLiteral("FREQ"));
    else
        recorded << (descending ? QStringLiteral("DVALUE") : QStringLiteral("VALUE"));
}

// A script shows the dialog only with PANEL, and never after an error in
// its options.
bool showUnlessHidden(OptionSet &set)
{
    // False therefore covers more than a cancelled dialog: a script without PANEL gets it too,
    // with its settings already in the set.
    if (ScriptRunning && (StopRequested || !ScriptShowPanel))
        return false;
    return ShowOptionDialog(set);
}

} // namespace

const AnalysisKind *FindAnalysisKind(int analysisType)
{
    for (const AnalysisKind &kind : kAnalysisKinds)
        if (kind.word && kind.code == analysisType)
            return &kind;
    return nullptr;
}

// The registry keeps ownership. The pointer is good until CreateOptions or FreeOptions is called
// for the same name, in any case of letters.
OptionSet *OptionsOf(const QString &instance)
{
    const auto it = registry().find(registryKey(instance));
    return it == registry().end() ? nullptr : it->second.get();
}

OptionSet *AnalysisOptions(int analysisType)
{
    const AnalysisKind *kind = FindAnalysisKind(analysisType);
    return kind && *kind->instance ? OptionsOf(QLatin1String(kind->instance)) : nullptr;
}

OptionSet &CreateOptions(const QString &instance)
{
    // Looked up before the registry is touched, so an unknown name throws without leaving an empty
    // slot behind.
    const DialogTable *table = FindDialogTable(instance);
    if (!table)
        throw std::out_of_range("no option dialog " + instance.toStdString());
    auto &slot = registry()[registryKey(instance)];
    // This destroys the set stored under the name before, and pointers to it from OptionsOf dangle
    // from here on.
    slot = std::make_unique<OptionSet>(*table);
    return *slot;
}

void FreeOptions(const QString &instance)
{
    registry().erase(registryKey(instance));
}

// Freeing by code frees the shared set: code 46 also removes the one made for code 1.
void FreeAnalysisOptions(int analysisType)
{
    if (const AnalysisKind *kind = FindAnalysisKind(analysisType); kind && *kind->instance)
        FreeOptions(QLatin1String(kind->instance));
}

void ApplyExclusiveOptions(const OptionSet &set)
{
    if (!ScriptRunning)
        return;
    // Aliases come first, so that the keywords they add are already among the script's options
    // when the exclusive pairs are settled.
    for (const auto &[accepted, keyword] : set.table().aliases)
        if (HasScriptKeyword(accepted, false))
            AddScriptOption(keyword);
    for (const auto &[first, second] : set.table().exclusivePairs)
        ChooseExclusiveOption(first, second);
}

void ApplySmoothingSpan(OptionSet &set)
{
    const QString def = set.table().smoothDefault;
    // Each source hands its result to the next as the fallback: the table's default, the saved
    // setting, MAVG, then RMED.
    QString span = MainIni ? IniReadText(*MainIni, set.section(), QStringLiteral("SmoothString"), def) : def;
    span = GetScriptParenText(QStringLiteral("MAVG"), span, true);
    span = GetScriptParenText(QStringLiteral("RMED"), span, true);
    set.setText("SmoothString", span);
}

void ApplyFrequencyTableKeywords(OptionSet &set)
{
    const bool frequencies = set.has("FrequencyTable");
    // TABLE can only tick the box; its absence leaves the box as it was. Without it, only a
    // frequency set in a running script goes on to the sort words.
    if (HasScriptKeyword(QStringLiteral("TABLE"), false))
        set.setChecked(frequencies ? "FrequencyTable" : "PrintTable", true);
    else if (!frequencies || !ScriptRunning)
        return;
    // A frequency sort word without TABLE orders the charts only (the
    // recorder writes it so when the table is off).
    struct Sort
    {
        const char *word;
        int sortBy;
        int type;
    };
    // The first word found wins, in this order: a script holding both DVALUE and FREQ gets SortBy
    // 0 and TypeOfSort 1. With none of them the sort stays unchanged.
    for (const Sort &sort : {Sort{"DVALUE", 0, 1}, Sort{"DFREQ", 1, 1}, Sort{"VALUE", 0, 0}, Sort{"FREQ", 1, 0}}) {
        if (HasScriptKeyword(QLatin1String(sort.word), false)) {
            set.setItem("SortBy", sort.sortBy);
            set.setItem("TypeOfSort", sort.type);
            break;
        }
    }
}

bool ShowOptionDialog(OptionSet &set)
{
    set.modalResult = mrNone;
    set.activate();
    const bool ok = OptionApplication.showDialog ? OptionApplication.showDialog(set) : AnswerDialogWithoutScreen(set);
    set.modalResult = ok ? mrOk : mrCancel;
    return ok;
}

bool AnswerDialogWithoutScreen(const OptionSet &set)
{
    // Even a script is answered with Cancel when the set's own requirement is not met.
    if (ScriptRunning && set.requirementMet(nullptr)) {
        // A script's PANEL with nobody to answer: the script's settings stand.
        std::fprintf(stderr, "[dialog] %s -> OK\n", qPrintable(set.caption()));
        return true;
    }
    // Nobody can answer: the dialog counts as cancelled.
    std::fprintf(stderr, "[dialog] %s -> Cancel\n", qPrintable(set.caption()));
    return false;
}

// The model clauses: the hook when a test installs one, else the readers.
static void readModelClauses(int analysisType, OptionSet &set)
{
    if (OptionApplication.readModelClauses)
        OptionApplication.readModelClauses(analysisType, set);
    else
        ReadModelClauses(analysisType, set);
}

bool ApplyScriptOptions(int analysisType)
{
    ResolveChosenPositions();
    const AnalysisKind *kind = FindAnalysisKind(analysisType);
    // A code without a dialog ends here, before the registry is changed.
    if (!kind || !*kind->instance || !FindDialogTable(QLatin1String(kind->instance)))
        return false;
    OptionSet &set = CreateOptions(QLatin1String(kind->instance));
    if (isCrosstabCode(analysisType))
        configureCrosstab(analysisType, set);

    // Before the options.
    ApplyExclusiveOptions(set);
    // Saved settings go in before the script's options, so that the script has the last word. Only
    // codes 24, 25 and 48 name a section to restore.
    if (kind->restoreFirst && MainIni)
        LoadFormSettings(set.entries(), QLatin1String(kind->restoreFirst));
    if (analysisType >= 26 && analysisType <= 30 && OptionApplication.reloadMvspPath)
        OptionApplication.reloadMvspPath();
    // Set ahead of the script's options, so this is a starting value they can still replace.
    if (analysisType == 9)
        set.setItem("Method", 4);
    // Looked up before the form is filled but applied after it, so the result overrides whatever
    // the options left in Orientation_Horizontal.
    const bool vertical = analysisType == 4 && FindScriptKeyword(QStringLiteral("VERTICAL"));

    if (ScriptRunning) {
        if (set.table().beforeScript)
            set.table().beforeScript(set);
        SetFormFromScriptOptions(set.entries());
        if (set.table().afterScript)
            set.table().afterScript(set);
    }

    // After them.
    if (analysisType == 4)
        set.setChecked("Orientation_Horizontal", !vertical);
    // Crosstabs come here only in a script. Frequencies always do, but outside a script they
    // return unchanged unless TABLE is found.
    if (analysisType == 0 || analysisType == 45 || (isCrosstabCode(analysisType) && ScriptRunning))
        ApplyFrequencyTableKeywords(set);
    if (analysisType == 6) {
        MarkOrderRowsNominal(set);
        if (ScriptRunning)
            readModelClauses(6, set);
    }
    if (analysisType == 9 && ScriptRunning) {
        RedrawOrderMult(set);
        if (NbVarX() <= kMultRegMaxX)
            CopyMultRegEntryOrder(set);
        readModelClauses(9, set);
    }
    // A script skips the dialog's checks: models beyond what the engines
    // hold stop here, before anything runs.
    if (ScriptRunning && !StopRequested && set.table().maxX > 0 && NbVarX() > set.table().maxX)
        ScriptError(set.table().maxXMessage);
    if (ScriptRunning && !StopRequested && set.table().maxVars > 0 && NbVarXY() > set.table().maxVars)
        ScriptError(set.table().maxVarsMessage);

    return showUnlessHidden(set);
}

bool ApplyOwnDialogOptions(const QString &instance)
{
    ResolveChosenPositions();
    // An unknown instance throws std::out_of_range here, whereas ApplyScriptOptions returns false
    // for an analysis without a dialog.
    OptionSet &set = CreateOptions(instance);
    if (ScriptRunning) {
        ApplyExclusiveOptions(set);
        if (!set.table().smoothDefault.isEmpty())
            ApplySmoothingSpan(set);
        if (set.table().beforeScript)
            set.table().beforeScript(set);
        SetFormFromScriptOptions(set.entries());
        if (set.table().afterScript)
            set.table().afterScript(set);
    }
    return showUnlessHidden(set);
}

void ExtractAnalysisOptions(int analysisType, const OptionSet &set, QStringList &recorded, QStringList *participants)
{
    // The table words go in ahead of the remaining options. Codes 1 and 46 write the same leading
    // word, as do 2 and 47, so that word alone does not tell multiple responses apart.
    switch (analysisType) {
    case 0:
    case 45:
        addTableWords(set, "FrequencyTable", recorded, participants);
        break;
    case 1:
    case 46:
        recorded << QStringLiteral("&CROSSTAB");
        addTableWords(set, "PrintTable", recorded, participants);
        break;
    case 2:
    case 47:
        recorded << QStringLiteral("&INTER");
        addTableWords(set, "PrintTable", recorded, participants);
        break;
    default:
        break;
    }
    ExtractOptions(set.entries(), recorded, participants);
}
