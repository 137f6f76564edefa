#pragma once
// Analysis types and the option application: an analysis code
// (AnalysisType) turned into the option set of its dialog, restored from its
// settings section and shown to the user, or set from the options of a
// script command (shown only with PANEL).
//
// A handler runs
//
//     const bool ok = ApplyScriptOptions(4);
//     if (ScriptRunsWithoutDialog() || ok) {
//         const OptionSet &opt = *AnalysisOptions(4);
//         ... opt.item("Design") ...
//     }
//     ... record the command, then FreeAnalysisOptions(4);
//
// Handlers whose dialog is not in the code table (LIST, TIME-SERIES, SCED,
// NPAR ...) use ApplyOwnDialogOptions with the dialog's instance name.
// Option sets live in a registry keyed by instance name from their creation
// to the end of the handler.
#include "analysis/option_set.h"

#include <QString>
#include <QStringList>

#include <functional>

// One analysis code: the command word it records, the form of its variable
// lists (1 one list, 2 Y list "by" X list, 0 none) and its dialog's instance
// (empty: no dialog here). The form of code 7 is 1 for a square matrix.
// The analysis codes (AnalysisType) by name.
enum class AnalysisType : int {
    Frequency = 0,
    Crosstab = 1,
    Interraters = 2,
    Breakdown = 3,
    TTest = 4,
    Oneway = 5,
    GlmAnova = 6,
    Correlation = 7,
    Regression = 8,
    MultipleRegression = 9,
    Reliability = 10,
    Sensitivity = 11,
    Binomial = 12,
    ChiSquare = 13,
    Runs = 14,
    McNemar = 15,
    MannWhitney = 16,
    Wilcoxon = 17,
    Sign = 18,
    KolmogorovSmirnov1 = 19,
    KolmogorovSmirnov2 = 20,
    Median = 21,
    Moses = 22,
    KruskalWallis = 23,
    Logistic = 24,
    Factor = 25,
    Pca = 26,
    Pco = 27,
    CorrespondenceAnalysis = 28,
    Cluster = 29,
    Diversity = 30,
    MultipleResponseFrequency = 45,
    MultipleResponseCrosstab = 46,
    MultipleResponseInterraters = 47,
    ItemAnalysis = 48,
    Banner = 49,
    Extraction = 50,
    Roverozo = 55,
};

// The code of a type, as the functions below take it.
constexpr int CodeOf(AnalysisType type)
{
    return static_cast<int>(type);
}

struct AnalysisKind
{
    int code;
    const char *word;
    int listForm;
    const char *instance;
    const char *restoreFirst;  // a settings section restored before the options
};

// The kind of a code; null for the codes no analysis uses.
const AnalysisKind *FindAnalysisKind(int analysisType);

// Creates the option set of the code (step by step as the option
// application does) and, unless a script runs without PANEL, shows the
// dialog. True only when the dialog was shown and closed with OK. False for
// codes without a dialog here (45, 55, unused codes, dialogs declared
// elsewhere that are not yet registered).
bool ApplyScriptOptions(int analysisType);

// The same for a handler's own dialog: the set is created under its
// instance name; in a script the exclusive pairs, the smoothing span and the
// command's options are applied; the dialog is shown unless a script runs
// without PANEL. True only when shown and closed with OK.
bool ApplyOwnDialogOptions(const QString &instance);

// The option set of a running analysis, by code or by instance; null when
// none was created.
OptionSet *AnalysisOptions(int analysisType);
OptionSet *OptionsOf(const QString &instance);
// Creates a fresh set from the instance's table (replacing one still
// registered) and registers it. Throws std::out_of_range for an unknown instance.
OptionSet &CreateOptions(const QString &instance);
// Ends the life of a set (the end of its handler).
void FreeOptions(const QString &instance);
void FreeAnalysisOptions(int analysisType);

// Script runs: the exclusive keyword pairs and the accepted spellings of
// the set's table (neither of a pair given adds the first; both stop the run).
void ApplyExclusiveOptions(const OptionSet &set);
// The smoothing span of the time-series and single-case dialogs: the text
// of key "SmoothString" of the dialog's section (its default "1 1 1" or
// "2 3 2"), replaced by the text in parentheses after MAVG, and that by the
// one after RMED; the keyword stays for the smoothing list.
void ApplySmoothingSpan(OptionSet &set);
// TABLE and the sort words of the frequency and crosstab dialogs: TABLE
// checks the table box, and the first of DVALUE, DFREQ, VALUE, FREQ found
// sets SortBy and TypeOfSort. In a script the frequency dialog also takes
// a sort word without TABLE (the order of its charts when no table is
// printed).
void ApplyFrequencyTableKeywords(OptionSet &set);

// Shows the dialog of a set modally (activation first) and returns whether
// it closed with OK; the result is kept in the set's modalResult. With
// nobody to answer it counts as cancelled, except that a script's PANEL
// counts as OK when the chosen variables meet the dialog's requirement.
bool ShowOptionDialog(OptionSet &set);
// The answer of a dialog nobody can see: OK for a script's PANEL whose
// chosen variables meet the dialog's requirement, else Cancel; logged on
// standard error.
bool AnswerDialogWithoutScreen(const OptionSet &set);

// The options a recorded command carries for a code: the marker and table
// words the recorder adds for the frequency and crosstab codes, then every
// control of the dialog (ExtractOptions).
// participants receives the controls that took part (see ExtractOptions),
// the table box and its sort included.
void ExtractAnalysisOptions(int analysisType, const OptionSet &set, QStringList &recorded,
                            QStringList *participants = nullptr);

// Where the option application reaches other parts of the program; every
// member may stay unset.
struct OptionApplicationHooks
{
    // Shows a dialog modally (the option dialog window fills it, and
    // answers with AnswerDialogWithoutScreen when there is no screen);
    // unset: AnswerDialogWithoutScreen.
    std::function<bool(OptionSet &)> showDialog;
    // The model clauses of the GLM (code 6) and multiple-regression (code
    // 9) commands, read into the dialog's grids in script runs; unset:
    // ReadModelClauses (analysis/model_clauses.h).
    std::function<void(int analysisType, OptionSet &)> readModelClauses;
    // Re-reads the MVSP program path (codes 26 to 30).
    std::function<void()> reloadMvspPath;
};
extern OptionApplicationHooks OptionApplication;
