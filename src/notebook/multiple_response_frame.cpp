/*
 * Holds what the multiple-response analyses share: the order of their dialogs, the text categories
 * of a page and the lines naming a group's members. A run first asks which lists are groups, then
 * for the analysis' own options, and then calls the caller's page function with the groups. Both
 * option sets stay alive until the command has been recorded.
 */
#include "notebook/multiple_response_frame.h"

#include "analysis/analysis_data.h"
#include "analysis/apply_script_options.h"
#include "analysis/chooser_model.h"
#include "analysis/option_set.h"
#include "analysis/page_buffer.h"
#include "core/at_scope_end.h"
#include "core/option_extraction.h"
#include "core/script_options.h"
#include "core/shared_flags.h"
#include "notebook/analysis_handlers.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"

#include <utility>

namespace {

const QString kMultRespDialog = QStringLiteral("opMultResp");

} // namespace

TextCategoryScope::TextCategoryScope()
    : m_previousFlag(StringsAsCategories), m_previousList(std::move(StringCategoryList))
{
    // A moved-from list has no guaranteed content, so it is emptied explicitly; each scope starts
    // without categories, even inside another one.
    StringCategoryList = QStringList();
    StringsAsCategories = true;
}

TextCategoryScope::~TextCategoryScope()
{
    // Runs also when an exception leaves the page, so the outer categories come back in either
    // case.
    StringsAsCategories = m_previousFlag;
    StringCategoryList = std::move(m_previousList);
}

void RunMultipleResponseAnalysis(int analysisType, const std::function<void(const MultipleResponseGroups &)> &pages)
{
    RunAnalysisHandler([&] {
        // Declared first and therefore run last: the recording below still needs the groups'
        // options.
        const AtScopeEnd freeGroups([] { FreeOptions(kMultRespDialog); });
        const bool groupsOk = ApplyOwnDialogOptions(kMultRespDialog);
        // The options left in a script are the analysis' own: they are
        // checked once its dialog has taken them.
        if (!(ScriptRunning || groupsOk) || StopRequested)
            return;
        const OptionSet *groupSet = OptionsOf(kMultRespDialog);
        MultipleResponseGroups groups;
        // Without a group set the defaults of MultipleResponseGroups apply.
        if (groupSet) {
            groups.multX = groupSet->checked(QStringLiteral("IsMultX"));
            groups.multY = groupSet->checked(QStringLiteral("IsMultY"));
        }

        const bool ok = ApplyScriptOptions(analysisType);
        // Recorded last, after the run has been closed: the groups' options
        // first, then the analysis' own.
        const AtScopeEnd record([analysisType] {
            // Cleared first, so that options collected for an earlier command do not enter this
            // one.
            RecordedOptions.clear();
            const OptionSet *set = AnalysisOptions(analysisType);
            const OptionSet *groupOptions = OptionsOf(kMultRespDialog);
            if (set && groupOptions && RecordingApplies(set))
                ExtractOptions(groupOptions->entries(), RecordedOptions);
            RecordScriptCommand(analysisType);
        });
        // The recording is already set up here, so it is also called when this return is taken.
        if (!(ScriptRunsWithoutDialog() || ok) || !AnalysisOptions(analysisType))
            return;
        LoadChosenVariables();
        const ScopedAnalysisRun run;
        pages(groups);
    });
}

void InsertGroupMemberLines(int list, int first, int last)
{
    const ChooserModel &chooser = TheChooser();
    const QStringList &names = list == 2 ? chooser.DepList : chooser.IndepList;
    // The first member is left out because the page heading already carries it. For first 1 and
    // last 4, lines are made for members 2, 3 and 4.
    for (int k = first + 1; k <= last && k <= names.size(); ++k) {
        const QString &name = names.at(k - 1);
        const QString line = QString(31, u' ') + name + IndentedVarDescription(3, FieldIndexOf(name));
        // Index 1 is just below the first line; on an empty page the minimum gives 0, which keeps
        // the insertion in range. Each new line pushes the earlier ones down, so members 2, 3, 4
        // appear as 4, 3, 2.
        PageLines.insert(qMin<qsizetype>(1, PageLines.size()), line);
    }
}
