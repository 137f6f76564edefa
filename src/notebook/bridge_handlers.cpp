#include "notebook/bridge_handlers.h"

#include "analysis/apply_script_options.h"
#include "analysis/chooser_model.h"
#include "analysis/option_set.h"
#include "analysis/options_bridges.h"
#include "analysis/page_buffer.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/option_extraction.h"
#include "core/shared_flags.h"
#include "io/text_export.h"
#include "notebook/analysis_handlers.h"
#include "notebook/analysis_loops.h"
#include "notebook/command_table.h"
#include "notebook/script_recorder.h"
#include "stats/more/factor_bridge.h"
#include "stats/more/item_bridge.h"

namespace {

constexpr int kLogisticType = CodeOf(AnalysisType::Logistic);
constexpr int kFactorType = CodeOf(AnalysisType::Factor);
constexpr int kItemType = CodeOf(AnalysisType::ItemAnalysis);

// The program of a run. A dialog's OK found it already; a script looks it
// up here (with the locate dialog where the dialog offers one) and stops
// when it is missing, before any work file is written.
QString runProgram(OptionSet &options, const char *programName, int missingText, bool locate)
{
    const QString program = FindBridgeProgram(options.section(), QLatin1String(programName),
                                              locate && ScriptRunning, options.text("ExternalProgram"));
    if (program.isEmpty()) {
        if (ScriptRunning)
            ScriptError(GetIntlString(missingText));
        else
            ShowErrorMessage(GetIntlString(missingText));
    }
    return program;
}

} // namespace

void EFA1Click()
{
    LoadChosenVariables();
    RunAnalysisWithOptions(kFactorType, [](const AnalysisCommand &) {
        OptionSet &options = *AnalysisOptions(kFactorType);
        // The arguments read enabled states: the rules hold in scripts too.
        RefreshEfaControls(options);
        const QString program = runProgram(options, "EFA4a.EXE", 842, true);
        if (program.isEmpty())
            return;
        LoadChosenVariables();
        SinglePage(QStringLiteral("FACTOR ANALYSIS"),
                   [&] {
                       const EfaRunResult result = RunEFA(program, options, PageLines);
                       WarnReplacedCharacters(result.replaced, QStringLiteral("TOL2EFA.DAT"));
                   },
                   true);
    });
}

void Logistic1Click()
{
    RunAnalysisWithOptions(kLogisticType, [](const AnalysisCommand &command) {
        OptionSet &options = *AnalysisOptions(kLogisticType);
        if (runProgram(options, "LOGISTIC.EXE", 888, true).isEmpty())
            return;
        // The program itself is not run: each page holds its heading.
        YLoop(GetIntlString(command.titleText), [] {}, true);
    });
}

void Item1Click()
{
    LoadChosenVariables();
    RunAnalysisWithOptions(kItemType, [](const AnalysisCommand &) {
        OptionSet &options = *AnalysisOptions(kItemType);
        const QString program = runProgram(options, "QUORIX25.EXE", 897, false);
        if (program.isEmpty())
            return;
        if (ScriptRunning) {
            // The dialog's checks, before anything is written.
            const QString missing = MissingAnswerKeys();
            if (!missing.isEmpty()) {
                ScriptError(missing);
                return;
            }
        }
        LoadChosenVariables();
        // The program takes its options from the recorded keywords.
        ExtractOptions(options.entries(), RecordedOptions);
        SinglePage(QStringLiteral("ITEM ANALYSIS"),
                   [&] { RunQuorix(program, RecordedOptions, options.checked("Save"), PageLines); }, true);
        RecordedOptions.clear();
    });
}
