/*
 * Lists the cases of the chosen variables on one notebook page. List2Click makes sure that
 * variables are chosen, takes the options from the command's own dialog, and passes listPage to
 * the page protocol. listPage finds those options again by the dialog's name, so the set has to
 * live until the page is written.
 */
#include "notebook/list_cases_handler.h"

#include "analysis/apply_script_options.h"
#include "analysis/chooser_model.h"
#include "analysis/option_set.h"
#include "analysis/page_buffer.h"
#include "core/at_scope_end.h"
#include "core/message_table.h"
#include "core/script_options.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "notebook/analysis_handlers.h"
#include "notebook/analysis_loops.h"
#include "notebook/command_table.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"
#include "stats/core/case_list.h"

#include <utility>

namespace {

const QString kListDialog = QStringLiteral("opList");

void listPage()
{
    const OptionSet *options = OptionsOf(kListDialog);
    ListCasesInput input;
    input.names = AnalysisVarNames;
    // Fields are added in the order of the names, so equal positions in the two lists mean the
    // same variable.
    for (const QString &name : AnalysisVarNames)
        input.fields.push_back(FieldIndexOf(name));
    input.width = OutputLineWidth();
    // Without an option set the defaults of ListCasesInput stay in force.
    if (options) {
        input.all = options->checked(QStringLiteral("All"));
        input.nbCases = static_cast<std::int64_t>(options->value(QStringLiteral("NbCases")));
    }
    RunListCases(input, PageLines);
}

} // namespace

void List2Click()
{
    RunAnalysisHandler([] {
        const AnalysisCommand &command = *FindAnalysisCommand(QStringLiteral("LIST"));
        if (NbVarXY() == 0)
            OpenChooserFromOptions();
        // The chooser is offered once; if the lists are still empty, the command ends without a
        // page or a recording.
        if (NbVarXY() == 0)
            return;
        // Declared before the dialog is applied, so the set is also freed when the user cancels,
        // and only after the recording below has used it.
        const AtScopeEnd freeSet([] { FreeOptions(kListDialog); });
        const bool ok = ApplyOwnDialogOptions(kListDialog);
        if (!(ScriptRunsWithoutDialog() || ok))
            return;
        const AtScopeEnd record([&command] {
            WriteRecordedCommand(OptionsOf(kListDialog), command.word, command.listForm);
        });
        const ScopedAnalysisRun run;
        LoadChosenVariables();
        SinglePage(GetIntlString(129), listPage, true);
    });
}
