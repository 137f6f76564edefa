// The data editor's transformations, filter and sort: the dialogs, the
// recorded lines and the model's operations behind them.
#include "ui/data/data_form.h"

#include "analysis/transformations.h"
#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/shell_services.h"
#include "data/data_operation.h"
#include "data/data_set.h"
#include "data/query_text.h"
#include "ui/data/case_desc_form.h"
#include "ui/data/data_grid_model.h"
#include "ui/data/filter_dlg.h"
#include "ui/data/transform_dlg.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>

// When execDialog is set it answers in place of the modal loop, and its return value is treated
// just like exec's. Dialogs opened through here can therefore be driven without a user.
int TDataForm::runDialog(QDialog &dialog)
{
    return execDialog ? execDialog(dialog) : dialog.exec();
}

bool TDataForm::eventFilter(QObject *watched, QEvent *event)
{
    // Cell editing sees each event first; what it consumes reaches none of the cases below.
    if (editingEventFilter(watched, event))
        return true;
    if (watched == Panel1 && event->type() == QEvent::ToolTip) {
        // Worked out when asked: the case's cells change under the panel.
        Panel1->setToolTip(CurrentCaseDescription());
        // Not consumed, so Qt goes on to show the tooltip with the text just set.
        return false;
    }
    if (watched == Panel1 && event->type() == QEvent::MouseButtonDblClick) {
        if (Data().isOpen() && CaseDescForm) {
            CaseDescForm->prepare();
            runDialog(*CaseDescForm);
        }
        return true;
    }
    if (watched == QueryPanel && event->type() == QEvent::MouseButtonPress) {
        QueryPanelClick();
        return true;
    }
    // The corner button of a QTableView is a QAbstractButton whose parent is the view, so a double
    // click there puts the cases back in record order.
    if (event->type() == QEvent::MouseButtonDblClick && qobject_cast<QAbstractButton *>(watched)
        && (watched->parent() == DataGrid || watched->parent() == DataGrid2)) {
        SortOnRecordOrder();
        return true;
    }
    return MdiChildForm::eventFilter(watched, event);
}

void TDataForm::orderChanged()
{
    // The rows follow the new order; the first case is current.
    const int column = GridSelectedIndex();
    m_model->resetTable();
    QTableView *grid = visibleGrid();
    if (grid->model()->rowCount() > 0 && column >= 0)
        grid->setCurrentIndex(grid->model()->index(0, column));
    QueryPanel->setText(Data().QueryPanelText());
    UpdateRecNo();
}

// A negative column means the field that is current now, and a recno of 0 means the first row.
void TDataForm::showCase(std::uint32_t recno, int column)
{
    const int field = column >= 0 ? column : GridFieldIndex();
    m_model->resetTable();
    const int row = recno > 0 ? m_model->rowOfRecno(recno) : 0;
    // A negative row, for a case not among the rows, is raised to 0, so the first row becomes
    // current instead.
    if (m_model->rowCount() > 0 && field >= 0)
        DataGrid->setCurrentIndex(m_model->index(qMax(0, row), field));
    // DataGrid's index is set above even while DataGrid2 is the visible grid; the field then has
    // to be selected there separately.
    if (visibleGrid() == DataGrid2)
        SetGridSelectedPos(field);
    QueryPanel->setText(Data().QueryPanelText());
    UpdateRecNo();
    DataGridColEnter(visibleGrid());
}

void TDataForm::applyOrder(const QueryState &state)
{
    Data().ApplyQueryState(state);
    // The text is read back from the data set, so the panel shows the state it really holds after
    // the call.
    QueryPanel->setText(Data().QueryPanelText());
}

void TDataForm::runTransform(bool text)
{
    // Posted first so that a value still being typed is in the table before the transformation
    // reads it.
    PostPendingEdit();
    DataSet &data = Data();
    if (!data.isOpen())
        return;
    // An empty refusal means the right is granted. It is checked before the dialog opens, so
    // nobody fills in a request that cannot run.
    const QString refusal = AccessRightRefusal(DataRight::ModifyData);
    if (!refusal.isEmpty()) {
        ShowErrorMessage(refusal);
        return;
    }
    TDlgTransform dialog(text, this);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    const TransformRequest request = dialog.request();
    // The lines are recorded before the run, so they stand in the record even when the run then
    // reports an error.
    for (const QString &line : TransformRecordedLines(request))
        RecordLine(line);
    const TransformRunResult result = RunTransform(request);
    if (!result.error.isEmpty())
        ShowErrorMessage(result.error);
    // Separate from the error above: a run can report both, and then two messages follow each
    // other.
    if (result.notStored > 0)
        ShowErrorMessage(StoreFailureText(result.notStored, request.target));
}

void TDataForm::Transform1Click()
{
    runTransform(false);
}

void TDataForm::STransform1Click()
{
    runTransform(true);
}

void TDataForm::FilterClick()
{
    PostPendingEdit();
    DataSet &data = Data();
    if (!data.isOpen())
        return;
    TOpFilter dialog(TOpFilter::Mode::Filter, data.Table1, this);
    dialog.Condition1->setText(data.FilterStr);
    const int result = runDialog(dialog);
    // Any result other than these two counts as cancelled and leaves the filter as it was.
    if (result != TOpFilter::kApply && result != TOpFilter::kIgnore)
        return;
    const bool apply = result == TOpFilter::kApply;
    QueryState state = data.queryState();
    state.FilterStr = dialog.conditionText();
    // Ignore keeps the condition text but switches it off, so "AGE > 30" is offered again the next
    // time the dialog opens. Apply with an empty condition also leaves the filter off.
    state.IsFilterActive = apply && !state.FilterStr.isEmpty();
    // A state the data set turns down is neither recorded nor shown on the panel.
    if (!data.ApplyQueryState(state))
        return;
    RecordLine(apply ? FilterRecordedLine(state.FilterStr) : FilterIgnoredLine());
    QueryPanel->setText(data.QueryPanelText());
}

void TDataForm::Sort1Click()
{
    PostPendingEdit();
    DataSet &data = Data();
    if (!data.isOpen())
        return;
    TOpFilter dialog(TOpFilter::Mode::Sort, data.Table1, this);
    dialog.SortOrder_Ascending->setChecked(data.IsSortAscending);
    dialog.SortOrder_Descending->setChecked(!data.IsSortAscending);
    const int result = runDialog(dialog);
    if (result != TOpFilter::kApply && result != TOpFilter::kIgnore)
        return;
    const bool apply = result == TOpFilter::kApply;
    QueryState state = data.queryState();
    state.SortExp = dialog.conditionText();
    state.IsSortAscending = dialog.SortOrder_Ascending->isChecked();
    state.IsSortActive = apply && !state.SortExp.isEmpty();
    if (!data.ApplyQueryState(state))
        return;
    // Apply with an empty sort key leaves the sort inactive, and is recorded as an ignored sort.
    RecordLine(state.IsSortActive ? SortRecordedLine(state.SortExp, state.IsSortAscending) : SortIgnoredLine());
    QueryPanel->setText(data.QueryPanelText());
}

void TDataForm::SortOnField(int column)
{
    DataSet &data = Data();
    if (!data.isOpen())
        return;
    int field = column;
    // The columns of DataGrid2 are positions in a chosen set of fields. With columns() holding 4,
    // 7, 2, a click on column 1 sorts on field 7; a position outside the set becomes -1 and ends
    // in the sound below.
    if (visibleGrid() == DataGrid2) {
        const std::vector<int> &fields = m_setModel->columns();
        field = column >= 0 && column < static_cast<int>(fields.size()) ? fields[static_cast<std::size_t>(column)] : -1;
    }
    // m_sortingOnField turns away a second sort that arrives while the first is still being
    // applied.
    if (m_sortingOnField || field < 0 || field >= data.Table1.fieldCount()) {
        InteractionService::instance().sound();
        return;
    }
    SetGridSelectedPos(field);
    const QString key = ColumnSortKey(data.Table1.field(field));
    // An empty key means there is nothing to sort this field by. The field has already been
    // selected by now, and the current order stays.
    if (key.isEmpty()) {
        InteractionService::instance().sound();
        return;
    }
    PostPendingEdit();
    m_sortingOnField = true;
    QueryState state = data.queryState();
    // The same key while its sort is active flips the direction; anything else starts ascending.
    // Repeated clicks on one column give ascending, descending, ascending, and after an ignored
    // sort the first click is ascending again.
    state.IsSortAscending = state.IsSortActive && state.SortExp == key ? !state.IsSortAscending : true;
    state.SortExp = key;
    state.IsSortActive = true;
    applyOrder(state);
    // Selected once more after the reordering, so the clicked field ends up current whatever the
    // new order did to the grid.
    SetGridSelectedPos(field);
    m_sortingOnField = false;
}

void TDataForm::SortOnRecordOrder()
{
    DataSet &data = Data();
    if (!data.isOpen() || m_sortingOnField) {
        InteractionService::instance().sound();
        return;
    }
    PostPendingEdit();
    m_sortingOnField = true;
    QueryState state = data.queryState();
    // Record order is itself an active sort with a key of its own, not the absence of one, so a
    // second double click turns it to descending.
    const QString key = RecordOrderKey();
    state.IsSortAscending = state.IsSortActive && state.SortExp == key ? !state.IsSortAscending : true;
    state.SortExp = key;
    state.IsSortActive = true;
    applyOrder(state);
    m_sortingOnField = false;
}

void TDataForm::QueryPanelClick()
{
    if (!Data().isOpen())
        return;
    PostPendingEdit();
    FilterClick();
}
