/*
 * Runs the script statements that filter, sort and compute on the open data file. Each command
 * takes its text from ScriptOptions, checks it and reports a refusal through ScriptError. Filter
 * and sort change a copy of the data set's query state and hand it back whole through applyOrStop.
 * The two compute commands share transformCommand and differ in one flag.
 */
#include "script/script_data_commands.h"

#include "analysis/transformations.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/script_options.h"
#include "core/shared_flags.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "data/data_operation.h"
#include "data/data_set.h"
#include "data/query_text.h"
#include "data/variable_info.h"
#include "script/script_readers.h"

namespace {

// A refused order has shown its box; the script stops there.
void applyOrStop(const QueryState &state)
{
    if (!TheDataSet().ApplyQueryState(state)) {
        StopRequested = true;
        HideScriptBackground();
    }
}

void transformCommand(bool text)
{
    if (!RequireOpenDataFile())
        return;
    // The items are joined again with blanks, as a formula may be spread over several of them.
    const QString statement = ScriptOptions.join(QLatin1Char(' '));
    ScriptOptions.clear();
    TransformRequest request;
    request.text = text;
    request.stringSize = StringVarLength;
    const QString error = ParseTransformStatement(statement, request);
    if (!error.isEmpty()) {
        ScriptError(error);
        return;
    }
    // The rights first, as the menu item they used to grey out.
    const xbase::Table &table = TheDataSet().Table1;
    const int existing = table.fieldIndex(request.target.toStdString());
    QString refusal = AccessRightRefusal(DataRight::ModifyData);
    // A negative index means the target is not in the table yet, so a new variable needs the right
    // to create as well as the right to modify.
    if (refusal.isEmpty() && existing < 0)
        refusal = AccessRightRefusal(DataRight::CreateVar);
    if (!refusal.isEmpty()) {
        ScriptError(refusal);
        return;
    }
    if (!text && existing >= 0 && existing < VarInfoList.count() && IsTextType(VarInfoList[existing].VarType)) {
        ScriptError(GetIntlString(696));
        return;
    }
    // A typo in a formula stops here, before any variable is created.
    const TransformRunResult result = RunTransform(request);
    if (!result.error.isEmpty()) {
        ScriptError(result.error);
        return;
    }
    // Values that could not be stored bring up a box but no ScriptError, unlike the refusals
    // above.
    if (result.notStored > 0)
        ShowErrorMessage(StoreFailureText(result.notStored, request.target));
}

} // namespace

void FilterCommand()
{
    if (!RequireOpenDataFile())
        return;
    DataSet &data = TheDataSet();
    const QString condition = TakeFirstArgument().trimmed();
    if (!IsValidFilterExpression(data.Table1, condition)) {
        ScriptError(GetIntlString(682));
        return;
    }
    if (!ScriptRunsWithoutDialog())
        return;
    // Starting from the current state keeps the sort settings as they are; an empty condition
    // switches the filter off.
    QueryState state = data.queryState();
    state.FilterStr = condition;
    state.IsFilterActive = !condition.isEmpty();
    applyOrStop(state);
}

void SortCommand()
{
    if (!RequireOpenDataFile())
        return;
    DataSet &data = TheDataSet();
    QString key;
    if (!ScriptOptions.isEmpty()) {
        key = ScriptOptions[0];
        ScriptOptions[0].clear();
    }
    bool ascending = true;
    // For example, "AGE (D);" becomes "AGE ;" and then "AGE", in descending order. With both marks
    // present, (D) wins.
    key.remove(QStringLiteral("(A)"), Qt::CaseInsensitive);
    if (key.contains(QStringLiteral("(D)"), Qt::CaseInsensitive)) {
        ascending = false;
        key.remove(QStringLiteral("(D)"), Qt::CaseInsensitive);
    }
    key = key.trimmed();
    if (key.endsWith(QLatin1Char(';')))
        key = key.chopped(1).trimmed();
    if (!IsValidSortExpression(data.Table1, key)) {
        ScriptError(GetIntlString(687));
        return;
    }
    if (!ScriptRunsWithoutDialog())
        return;
    QueryState state = data.queryState();
    state.SortExp = key;
    state.IsSortActive = !key.isEmpty();
    state.IsSortAscending = ascending;
    applyOrStop(state);
}

void ComputeCommand()
{
    transformCommand(false);
}

void XComputeCommand()
{
    transformCommand(true);
}
