/*
 * Deletes, renames and reorders variables of the open data set. Each operation first makes its
 * refusals, then changes the file through restructured(), which closes the indexes and reopens the
 * table, and only after success brings the chooser up to date and calls afterChange(). An empty
 * string means success or nothing to do; otherwise the message is returned for the caller to show.
 * Deleting and, on request, renaming also record their script statement.
 */
#include "analysis/variable_management.h"

#include "analysis/chooser_model.h"
#include "core/file_helpers.h"
#include "core/message_table.h"
#include "core/project_state.h"
#include "core/script_options.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "data/data_operation.h"
#include "data/data_set.h"
#include "data/query_text.h"
#include "data/restructure.h"
#include "data/side_file_text.h"
#include "data/structure_file.h"
#include "data/variable_info.h"

#include <QRegularExpression>

#include <exception>

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Runs a restructure with the table closed; whatever happens the table is
// open again afterwards. The engine's message when it failed.
template <typename Change>
QString restructured(Change change)
{
    // The two specific handlers come before std::exception because these errors carry their own
    // message(). None of them returns, so control always reaches the reopening below.
    DataSet &data = TheDataSet();
    QString error;
    try {
        CloseTableIndexes(data.Table1);
        change();
    } catch (const RestructureError &e) {
        error = e.message();
    } catch (const SideFileError &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // The table is reopened after success and failure alike. An earlier error is kept, since it
    // tells the cause; a failed reopening is reported only when the change itself went well.
    if (!data.ReOpenDataFile() && error.isEmpty())
        error = GetIntlString(663);
    return error;
}

// Call this only after a successful change, when the table is open again and the chooser's own
// names have been corrected.
void afterChange()
{
    ChooserModel &chooser = TheChooser();
    chooser.RefreshChooserVarList();
    UpdateSelectionCounts();
    MarkDataModified();
}

} // namespace

QStringList DeleteRecordedLines(const QStringList &names)
{
    QStringList lines;
    QString line = QStringLiteral("DELETE");
    for (int i = 0; i < names.size(); ++i) {
        line += QLatin1Char(' ') + names[i];
        // A line is broken after the name that takes it past 70 characters, but not after the last
        // name, so ";" never stands alone. With names of 10 characters, "DELETE" and six names
        // make 72, and the seventh starts the next line.
        if (line.size() > 70 && i + 1 < names.size()) {
            lines << line;
            line = QStringLiteral("  ");
        }
    }
    lines << line + QLatin1Char(';');
    return lines;
}

QString DeleteVariables(const QStringList &names, int selectedColumn, int *newColumn)
{
    if (!TheDataSet().isOpen())
        return GetIntlString(663);
    const QString refusal = AccessRightRefusal(DataRight::DeleteVar);
    if (!refusal.isEmpty())
        return refusal;
    // Nothing to delete counts as success; `newColumn` is left as it was.
    if (names.isEmpty())
        return {};
    DataSet &data = TheDataSet();
    const QString error = restructured([&] {
        // The fields go first: if this throws, the sort is left untouched. The sort is dropped
        // inside the change so that it is gone before restructured() reopens the table.
        DeleteVariableFields(DataFileName, names);
        // A sort on a variable that is gone cannot be rebuilt.
        for (const QString &name : names) {
            if (ExpressionNamesIdentifier(data.SortExp, name)) {
                data.DeleteSort();
                data.SortExp.clear();
                data.IsSortActive = false;
                break;
            }
        }
    });
    if (!error.isEmpty())
        return error;
    DataModified = true;
    if (newColumn) {
        // Counted after the deletion, so the selection stays at its index or moves to the last
        // variable: with 5 left, column 6 becomes 4, and with none left it becomes -1.
        const int count = VarInfoList.count();
        *newColumn = selectedColumn < count ? selectedColumn : count - 1;
    }
    ChooserModel &chooser = TheChooser();
    for (const QString &name : names) {
        // Names are compared without regard to case, so an entry goes even if the caller spelled
        // it differently.
        for (QStringList *list : {&chooser.IndepList, &chooser.DepList})
            list->removeIf([&name](const QString &n) { return sameName(n, name); });
        if (sameName(chooser.WeightVarName, name))
            chooser.WeightVarName.clear();
    }
    for (const QString &line : DeleteRecordedLines(names))
        RecordLine(line);
    afterChange();
    return {};
}

QString RenameOneVariable(const QString &oldName, const QString &newName, bool record)
{
    DataSet &data = TheDataSet();
    if (!data.isOpen())
        return GetIntlString(663);
    const QString refusal = AccessRightRefusal(DataRight::ModifyStructure);
    if (!refusal.isEmpty())
        return refusal;
    // An exact comparison: a change of case alone is not "the same" and goes on to the rename.
    if (oldName == newName)
        return {};
    // When only the case differs, the lookup could find the variable itself, so that rename is
    // exempt from the duplicate check.
    if (!sameName(oldName, newName) && data.Table1.fieldIndex(newName.toStdString()) >= 0)
        return GetIntlString(943);
    // Checked without a box of its own: the caller shows the message.
    static const QRegularExpression validName(QStringLiteral("^[A-Z][A-Z0-9_]{0,9}$"));
    if (!validName.match(newName).hasMatch())
        return GetIntlString(808) + newName;
    const QString error = restructured([&] { RenameVariable(DataFileName, oldName, newName); });
    if (!error.isEmpty())
        return error;
    if (record)
        RecordLine(QStringLiteral("RENAME ") + oldName + QStringLiteral(" / ") + newName + QLatin1Char(';'));
    ChooserModel &chooser = TheChooser();
    // Entries are replaced in place, so the renamed variable keeps its position in the chooser's
    // lists.
    for (QStringList *list : {&chooser.IndepList, &chooser.DepList})
        for (QString &n : *list)
            if (sameName(n, oldName))
                n = newName;
    if (sameName(chooser.WeightVarName, oldName))
        chooser.WeightVarName = newName;
    afterChange();
    return {};
}

QString ReorderVariables(const QStringList &order)
{
    if (!TheDataSet().isOpen())
        return GetIntlString(663);
    const QString refusal = AccessRightRefusal(DataRight::ModifyStructure);
    if (!refusal.isEmpty())
        return refusal;
    // The chooser's lists and weight hold names, not indexes, so a new order needs no correction
    // there, only the refresh. No script line is recorded here.
    const QString error = restructured([&] { ApplyVariableOrder(order); });
    if (!error.isEmpty())
        return error;
    afterChange();
    return {};
}
