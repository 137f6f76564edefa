#include "notebook/analysis_handlers.h"

#include "analysis/analysis_data.h"
#include "core/message_table.h"
#include "core/script_options.h"
#include "notebook/analysis_loops.h"
#include "analysis/apply_script_options.h"
#include "analysis/chooser_model.h"
#include "notebook/command_table.h"
#include "analysis/option_set.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"
#include "platform/xbase/error.h"
#include "stats/core/descriptives.h"
#include "stats/core/ttest.h"

#include <exception>
#include <utility>

namespace {

// Runs a clean-up step when it goes out of scope; an error of the step
// itself is dropped (the one already on its way, if any, is reported).
template <typename F>
class AtScopeEnd
{
public:
    explicit AtScopeEnd(F f) : m_f(std::move(f)) {}
    ~AtScopeEnd()
    {
        try {
            m_f();
        } catch (...) {
        }
    }
    AtScopeEnd(const AtScopeEnd &) = delete;
    AtScopeEnd &operator=(const AtScopeEnd &) = delete;

private:
    F m_f;
};

const AnalysisCommand &commandOfType(int analysisType)
{
    return *FindAnalysisCommandOfType(analysisType);
}

const AnalysisCommand &commandOfWord(const char *word)
{
    return *FindAnalysisCommand(QLatin1String(word));
}

constexpr int kTtestType = 4;

} // namespace

void RunAnalysisHandler(const std::function<void()> &body)
{
    try {
        body();
    } catch (const AnalysisError &e) {
        ReportPassError(e.text());
    } catch (const xbase::Error &e) {
        ReportPassError(QString::fromStdString(e.what()));
    } catch (const std::exception &e) {
        ReportPassError(QString::fromLocal8Bit(e.what()));
    }
}

void Ttest1Click()
{
    RunAnalysisHandler([] {
        const AnalysisCommand &command = commandOfType(kTtestType);
        const bool ok = ApplyScriptOptions(kTtestType);
        const AtScopeEnd record([] { RecordScriptCommand(kTtestType); });
        if (!(ScriptRunsWithoutDialog() || ok))
            return;
        const OptionSet *options = AnalysisOptions(kTtestType);
        if (!options)
            return;
        const ScopedAnalysisRun run;
        RemoveNonNumericChoices(command.checkX, command.checkY);
        const bool independent = options->item(QStringLiteral("Design")) == 1;
        PairLoop(GetIntlString(independent ? command.titleText : 512), RunTTest);
    });
}

void Descriptives2Click()
{
    RunAnalysisHandler([] {
        const AnalysisCommand &command = commandOfWord("DESC");
        if (NbVarXY() == 0)
            OpenChooserFromOptions();
        if (NbVarXY() == 0)
            return;
        const AtScopeEnd record([&command] { WriteRecordedCommand(nullptr, command.word, command.listForm); });
        LoadChosenVariables();
        const ScopedAnalysisRun run;
        RemoveNonNumericChoices(command.checkX, command.checkY);
        // the recorded command names the variables that were analysed
        LoadChosenVariables();
        SinglePage(GetIntlString(command.titleText), RunDescriptives, true);
    });
}
