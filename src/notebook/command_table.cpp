#include "notebook/command_table.h"

#include "notebook/analysis_handlers.h"
#include "notebook/apply_script_options.h"

#include <stdexcept>

namespace {

// A command with an analysis code: word and list form come from its kind.
AnalysisCommand typed(int analysisType, void (*handler)(), int titleText, bool checkX, bool checkY)
{
    const AnalysisKind *kind = FindAnalysisKind(analysisType);
    if (!kind)
        throw std::logic_error("analysis command without a kind");
    return {QLatin1String(kind->word), analysisType, kind->listForm, handler, titleText, checkX, checkY};
}

AnalysisCommand untyped(const char *word, int listForm, void (*handler)(), int titleText, bool checkX, bool checkY)
{
    return {QLatin1String(word), -1, listForm, handler, titleText, checkX, checkY};
}

} // namespace

const std::vector<AnalysisCommand> &AnalysisCommands()
{
    static const std::vector<AnalysisCommand> commands = {
        // 511 independent, 512 paired samples
        typed(4, Ttest1Click, 511, true, true),
        untyped("DESC", 1, Descriptives2Click, 49, true, true),
    };
    return commands;
}

const AnalysisCommand *FindAnalysisCommand(const QString &word)
{
    for (const AnalysisCommand &command : AnalysisCommands())
        if (command.word.compare(word, Qt::CaseInsensitive) == 0)
            return &command;
    return nullptr;
}

const AnalysisCommand *FindAnalysisCommandOfType(int analysisType)
{
    if (analysisType < 0)
        return nullptr;
    for (const AnalysisCommand &command : AnalysisCommands())
        if (command.analysisType == analysisType)
            return &command;
    return nullptr;
}
