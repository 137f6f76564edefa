// The data editor as an editor: the keys of the grids and panes, the cell
// clipboard, the grid's pop-up menu and adding and deleting cases. Every
// write goes through the data set's write functions, which check the
// file's access rights themselves: here a refusal from the grid or a pane
// only beeps, one from a menu item shows its text.
#include "ui/data/data_form.h"

#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/preference_values.h"
#include "core/shell_services.h"
#include "data/case_editing.h"
#include "data/data_set.h"
#include "data/grid_display.h"
#include "data/restructure.h"
#include "data/variable_info.h"
#include "platform/rtf/rtf_writer.h"
#include "platform/xbase/table.h"
#include "ui/data/data_grid_model.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>

namespace {

// Page numbers of MemoPane that take the keyboard: the plain memo text and the rich text. The
// picture page has no number here, so F2 from the grid gives it no focus.
constexpr int kMemoPageText = 0, kMemoPageRich = 1;

// Gives an empty string when the application has no clipboard, so callers can assign the result
// without a test.
QString clipboardText()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

} // namespace

// Builds the pop-up menu and connects the editing signals. It uses the grids, both memo editors
// and the model at once, so they must exist before the call. The order of the add calls is the
// order of the items in the menu.
void TDataForm::setupEditing()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto add = [this](const char *name, const char *caption, void (TDataForm::*handler)()) {
        QAction *a = PopupMenu1->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromUtf8(name));
        // A null handler leaves the action unconnected, for an item whose caller connects
        // something other than a plain member function.
        if (handler)
            connect(a, &QAction::triggered, this, handler);
        return a;
    };
    Cut1 = add("Cut1", "Cu&t", &TDataForm::Cut1Click);
    Copy1 = add("Copy1", "&Copy", &TDataForm::Copy1Click);
    Paste1 = add("Paste1", "&Paste", &TDataForm::Paste1Click);
    Delete1 = add("Delete1", "&Delete", &TDataForm::Delete1Click);
    PopupMenu1->addSeparator();
    VariableProperties1 = add("VariableProperties1", "Variable Properties", nullptr);
    connect(VariableProperties1, &QAction::triggered, this, [this] {
        // Both conditions are tested when the item is chosen, since editStructure can be filled
        // after this set-up. Calling an empty std::function would throw.
        if (editStructure && hasRight(DataRight::ModifyStructure))
            editStructure();
    });
    Statistic1 = add("Statistic1", "Variable Statistics", &TDataForm::Statistic1Click);
    PopupMenu1->addSeparator();
    auto *gridView = new QMenu(QStringLiteral("Grid view"), PopupMenu1);
    GridView1 = PopupMenu1->addMenu(gridView);
    GridView1->setObjectName(QStringLiteral("GridView1"));
    Numeric1 = gridView->addAction(QStringLiteral("Numeric"));
    Numeric1->setObjectName(QStringLiteral("Numeric1"));
    Numeric1->setCheckable(true);
    connect(Numeric1, &QAction::triggered, this, &TDataForm::Numeric1Click);
    ValueLabels1 = gridView->addAction(QStringLiteral("Value Labels"));
    ValueLabels1->setObjectName(QStringLiteral("ValueLabels1"));
    ValueLabels1->setCheckable(true);
    connect(ValueLabels1, &QAction::triggered, this, &TDataForm::ValueLabels1Click);
    // Adding and deleting cases from the grid, beside the Data menu's item.
    PopupMenu1->addSeparator();
    NewCase1 = add("NewCase1", "&New Case", &TDataForm::NewCase1Click);
    DeleteCase1 = add("DeleteCase1", "Delete C&ase", &TDataForm::DeleteCase1Click);
    // N1 is the mark that PopupMenu1Popup looks for: whatever stands after it is removed each time
    // the menu opens. A new fixed item therefore has to be added above this line.
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));

    for (QTableView *grid : {DataGrid, DataGrid2}) {
        grid->installEventFilter(this);
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &pos) {
            // The clicked cell becomes current before the menu is filled, because the label items
            // and the enabled states depend on the selected column. A click outside the cells
            // leaves the selection as it was, and the menu then serves that cell.
            const QModelIndex at = grid->indexAt(pos);
            if (at.isValid())
                grid->setCurrentIndex(at);
            PopupMenu1Popup();
            PopupMenu1->popup(grid->viewport()->mapToGlobal(pos));
        });
        if (auto *delegate = qobject_cast<DataGridDelegate *>(grid->itemDelegate())) {
            // Queued: the editor is closed and a moved record found first.
            connect(delegate, &DataGridDelegate::enterCommitted, this,
                    [this, grid] {
                        // After a failed write the grid stays on the same cell, so the user can
                        // correct the value there.
                        if (!m_model->lastEditFailed())
                            MoveToNextCase(grid, true);
                    },
                    Qt::QueuedConnection);
        }
    }
    // Queued because followRecord resets the model, which must not happen while the model is still
    // inside the call that sent the signal.
    connect(m_model, &DataGridModel::recordMoved, this, &TDataForm::followRecord, Qt::QueuedConnection);
    dBMemo1->installEventFilter(this);
    dbMemo2->installEventFilter(this);
    // textChanged also fires when the program fills the editor. The loading flag and the read-only
    // test keep such changes from being written back as if the user had typed them.
    connect(dbMemo2, &QTextEdit::textChanged, this, [this] {
        if (!m_loadingMemo && !dbMemo2->isReadOnly())
            m_richDirty = true;
    });
}

// Gives 0 when no cell is current, and callers take 0 as "no case". The row of the visible grid is
// handed to m_model directly, even when the grid is DataGrid2, so the set view must keep the rows
// of m_model in the same order.
std::uint32_t TDataForm::currentRecno() const
{
    const QModelIndex current = visibleGrid()->currentIndex();
    return current.isValid() ? m_model->recnoOfRow(current.row()) : 0;
}

bool TDataForm::paneHasFocus(QWidget *pane) const
{
    return MemoPaneOpen && pane->isVisible() && pane->hasFocus();
}

bool TDataForm::memoPaneHasFocus() const
{
    return paneHasFocus(dBMemo1) || paneHasFocus(dbMemo2);
}

bool TDataForm::mayModifyOrBeep() const
{
    if (hasRight(DataRight::ModifyData))
        return true;
    QApplication::beep();
    return false;
}

// The common frame for grid and pane writes: callers update the model and the menus only after
// true. A callback that ends with "return true" can fail only by throwing; one that returns false
// asks for the beep itself.
bool TDataForm::gridWrite(const std::function<bool()> &write)
{
    try {
        if (write())
            return true;
        // Reached only when the write returned false without throwing.
        QApplication::beep();
    } catch (const AccessRightError &) {
        QApplication::beep();
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    return false;
}

// Shows the table again and puts the grid on the given case, keeping the column. It serves both a
// record that changed its place after an edit and a newly appended case.
void TDataForm::followRecord(std::uint32_t recno)
{
    QTableView *grid = visibleGrid();
    const QModelIndex current = grid->currentIndex();
    // Column and row are read before resetTable, because a model reset clears the grid's current
    // cell.
    const int column = current.isValid() ? current.column() : GridSelectedIndex();
    const int oldRow = current.isValid() ? current.row() : 0;
    m_model->resetTable();
    const int rows = grid->model()->rowCount();
    int row = m_model->rowOfRecno(recno);
    // A case the filter hides now stays written; the nearest case shows.
    if (row < 0)
        row = qMin(oldRow, rows - 1);
    // With a hidden case, old row 7 and 7 rows left, the row is min(7, 6) = 6. With no rows left
    // it is -1 and no cell is selected.
    if (row >= 0 && column >= 0)
        grid->setCurrentIndex(grid->model()->index(row, column));
    UpdateRecNo();
}

void TDataForm::MoveToNextCase(QTableView *grid, bool appendPastLast)
{
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid())
        return;
    // In a grid of 10 cases, row 8 leads to row 9. From row 9 the next would be 10, which is past
    // the end: the move stops there, or appends a case when appendPastLast is set.
    int row = current.row() + 1;
    if (row >= grid->model()->rowCount()) {
        if (!appendPastLast)
            return;
        std::uint32_t recno = 0;
        if (!gridWrite([&] {
                recno = Data().AppendCase();
                return true;
            }))
            return;
        // The model must read the table again before it can give the row of the appended record.
        m_model->resetTable();
        row = m_model->rowOfRecno(recno);
        // The new case may have no row, for instance when a filter hides it. The last row is then
        // taken, or none if the grid is empty.
        if (row < 0)
            row = grid->model()->rowCount() - 1;
    }
    if (row >= 0)
        grid->setCurrentIndex(grid->model()->index(row, current.column()));
    UpdateRecNo();
}

// True means the key was used up here and the widget does not see it; false lets the usual
// handling go on. The grid keys come first and leave the function, so the lower half deals with
// the two memo editors alone.
bool TDataForm::editingEventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == DataGrid || watched == DataGrid2)) {
        auto *grid = static_cast<QTableView *>(watched);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Not editing: Enter moves down one case.
            MoveToNextCase(grid, false);
            return true;
        }
        // Delete together with Ctrl is not taken here, so it cannot blank a cell by way of this
        // branch.
        if (key->key() == Qt::Key_Delete && !(key->modifiers() & Qt::ControlModifier)) {
            Delete1Click();
            return true;
        }
        // F2 goes from the grid into the open pane, and F2 in the pane comes back. With the pane
        // closed or on another page the key passes on to the grid.
        if (key->key() == Qt::Key_F2 && MemoPaneOpen) {
            if (MemoPane->currentIndex() == kMemoPageText) {
                dBMemo1->setFocus();
                return true;
            }
            if (MemoPane->currentIndex() == kMemoPageRich) {
                dbMemo2->setFocus();
                return true;
            }
        }
        if (key->matches(QKeySequence::Copy)) {
            Copy1Click();
            return true;
        }
        if (key->matches(QKeySequence::Cut)) {
            Cut1Click();
            return true;
        }
        if (key->matches(QKeySequence::Paste)) {
            Paste1Click();
            return true;
        }
        return false;
    }
    if (watched == dBMemo1 || watched == dbMemo2) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2) {
            // The text is stored before the focus leaves. Moving the focus then sends FocusOut,
            // which calls commitMemo once more.
            commitMemo();
            visibleGrid()->setFocus();
            return true;
        }
        // Handled on release, because by then the editor has carried out the key press: the
        // clipboard holds the copied text and the memo its new content. Ctrl+X meets both tests
        // below, so it fills dbClipBrd and also posts the memo.
        if (event->type() == QEvent::KeyRelease && watched == dBMemo1) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->modifiers() == Qt::ControlModifier) {
                if (key->key() == Qt::Key_C || key->key() == Qt::Key_X)
                    dbClipBrd = clipboardText();
                // A paste or a cut is a change of the case: it is posted.
                if (key->key() == Qt::Key_V || key->key() == Qt::Key_X)
                    commitMemo();
            }
        }
        if (event->type() == QEvent::FocusOut)
            commitMemo();
    }
    return false;
}

// Stores the rich text into the cell remembered in m_memoField and m_memoRecno, not into the
// grid's current cell, which may already be another one.
void TDataForm::commitRichText()
{
    if (!m_richDirty)
        return;
    // Cleared before the write, so one change leads to one attempt. After a refusal the next
    // attempt waits for a new change of the text.
    m_richDirty = false;
    xbase::Table &t = Data().Table1;
    // The table may have been closed or its fields changed since the pane was loaded, so the
    // remembered field is checked again. The range test must stand before t.field.
    if (m_memoField < 0 || m_memoRecno == 0 || !t.isOpen() || m_memoField >= t.fieldCount()
        || t.field(m_memoField).kind != xbase::FieldKind::Blob)
        return;
    gridWrite([this] {
        const QByteArray rtf = DocumentToRtf(*dbMemo2->document()).toUtf8();
        if (!Data().StoreBlobBytes(m_memoRecno, m_memoField, rtf.toStdString()))
            return false;
        m_model->recordWritten(m_memoRecno, m_model->rowOfRecno(m_memoRecno));
        UpdateMainMenus();
        return true;
    });
}

// ---- Clipboard --------------------------------------------------------------------------

void TDataForm::Copy1Click()
{
    // A pane copies through the system clipboard and dbClipBrd takes the text from there. The grid
    // branch below assigns only dbClipBrd.
    if (memoPaneHasFocus()) {
        if (dBMemo1->hasFocus())
            dBMemo1->copy();
        else
            dbMemo2->copy();
        dbClipBrd = clipboardText();
        UpdateMainMenus();
        return;
    }
    const int field = GridFieldIndex();
    const std::uint32_t recno = currentRecno();
    const xbase::Table &t = Data().Table1;
    if (!t.isOpen() || field < 0 || field >= t.fieldCount() || recno == 0)
        return;
    try {
        dbClipBrd = CellClipboardText(t, recno, field);
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    UpdateMainMenus();
}

void TDataForm::Cut1Click()
{
    if (memoPaneHasFocus()) {
        // Tested before the cut, so a refusal leaves both the text and the clipboard as they were.
        if (!mayModifyOrBeep())
            return;
        if (dBMemo1->hasFocus())
            dBMemo1->cut();
        else
            dbMemo2->cut();
        dbClipBrd = clipboardText();
        commitMemo();
        UpdateMainMenus();
        return;
    }
    if (!mayModifyOrBeep())
        return;
    // Delete1Click applies its own checks. On the key field or a read-only variable the cell's
    // text is copied, then the deletion beeps and the value stays.
    Copy1Click();
    Delete1Click();
}

// In a pane the editor pastes from the system clipboard; in the grid the cell receives dbClipBrd.
void TDataForm::Paste1Click()
{
    if (memoPaneHasFocus()) {
        if (!mayModifyOrBeep())
            return;
        if (dBMemo1->hasFocus()) {
            dBMemo1->paste();
            commitMemo();
        } else {
            // No commit here: the change sets m_richDirty through textChanged, and the text is
            // written when the pane is committed.
            dbMemo2->paste();
        }
        return;
    }
    const int field = GridFieldIndex();
    const std::uint32_t recno = currentRecno();
    xbase::Table &t = Data().Table1;
    if (!t.isOpen() || field < 0 || field >= t.fieldCount() || recno == 0)
        return;
    // The index belongs to m_model, where the column is the field number. A column of DataGrid2
    // would not fit, as that grid shows only the members of a set.
    const QModelIndex index = m_model->index(m_model->rowOfRecno(recno), field);
    const xbase::Field &f = t.field(field);
    // A picture cell holds the reference of its picture: text would
    // destroy it. The key and read-only variables are not edited either.
    const bool picture = f.kind == xbase::FieldKind::Blob && IsImageFieldAt(t, field, recno);
    const bool memo = f.isMemo() || f.isBinaryMemo();
    if (picture || (!memo && !(m_model->flags(index) & Qt::ItemIsEditable))) {
        QApplication::beep();
        return;
    }
    if (!gridWrite([&] {
            Data().WriteCellText(recno, field, dbClipBrd);
            return true;
        }))
        return;
    m_model->recordWritten(recno, index.row());
    // The pane still shows the old text after a write to the cell behind it, so it is loaded
    // again.
    if (memo && MemoPaneOpen)
        loadMemoPane();
    UpdateMainMenus();
}

void TDataForm::Delete1Click()
{
    if (memoPaneHasFocus()) {
        if (!mayModifyOrBeep())
            return;
        if (dBMemo1->hasFocus()) {
            dBMemo1->textCursor().removeSelectedText();
            commitMemo();
        } else {
            dbMemo2->textCursor().removeSelectedText();
        }
        return;
    }
    const int field = GridFieldIndex();
    const std::uint32_t recno = currentRecno();
    xbase::Table &t = Data().Table1;
    if (!t.isOpen() || field < 0 || field >= t.fieldCount() || recno == 0)
        return;
    const QString name = QString::fromStdString(t.field(field).name);
    // VarInfoList is asked only within its own count, since the field was checked against the
    // table and not against this list.
    if (IsKeyFieldName(name) || (field < VarInfoList.count() && VarInfoList[field].ReadOnly)) {
        QApplication::beep();
        return;
    }
    if (!gridWrite([&] {
            // PutBlank receives only the field name and works on the table's current record, so
            // the table has to be moved to the grid's case first.
            t.goToRecno(recno);
            Data().PutBlank(name);
            return true;
        }))
        return;
    m_model->recordWritten(recno, m_model->rowOfRecno(recno));
    if (MemoPaneOpen)
        loadMemoPane();
    UpdateMainMenus();
}

// ---- Cases ------------------------------------------------------------------------------

void TDataForm::DeleteCase1Click()
{
    DataSet &data = Data();
    if (!data.isOpen())
        return;
    PostPendingEdit();
    if (!hasRight(DataRight::DeleteRecord)) {
        ShowErrorMessage(AccessRightError(DataRight::DeleteRecord).text());
        return;
    }
    const std::uint32_t recno = currentRecno();
    if (recno == 0)
        return;
    // With the preference off no question is asked. Otherwise only an explicit Yes goes on, and No
    // is the default answer.
    if (PreferenceChecked(QStringLiteral("ConfirmDelCase")) && AskMessage(GetIntlString(583), 2, mrNo) != mrYes)
        return;
    try {
        // The case to delete is the one selected in the grid, so the table is placed on it before
        // DeleteCurrentCase.
        data.Table1.goToRecno(recno);
        data.DeleteCurrentCase();
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    CaseDeleted();
    UpdateMainMenus();
}

void TDataForm::NewCase1Click()
{
    if (!Data().isOpen())
        return;
    PostPendingEdit();
    std::uint32_t recno = 0;
    try {
        recno = Data().AppendCase();
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
        return;
    }
    // The new case gets selected if it has a row; under a filter that hides it, followRecord
    // settles on a row that is shown.
    followRecord(recno);
    UpdateMainMenus();
}

// ---- Pop-up menu ----------------------------------------------------------------------

void TDataForm::PopupMenu1Popup()
{
    // Only the ten fixed items (and the case items) stay.
    const QList<QAction *> actions = PopupMenu1->actions();
    bool after = false;
    for (QAction *a : actions) {
        // The test stands before N1 is recognised, so N1 itself stays and only the items after it
        // go. The loop runs over a copy of the action list, which allows removal on the way.
        if (after) {
            PopupMenu1->removeAction(a);
            a->deleteLater();
        }
        if (a == N1)
            after = true;
    }
    const bool modify = Data().isOpen() && hasRight(DataRight::ModifyData);
    for (QAction *a : {Cut1, Paste1, Delete1})
        a->setEnabled(modify);
    VariableProperties1->setEnabled(Data().isOpen() && hasRight(DataRight::ModifyStructure) && editStructure);
    NewCase1->setEnabled(Data().isOpen() && hasRight(DataRight::CreateRecord));
    DeleteCase1->setEnabled(Data().isOpen() && hasRight(DataRight::DeleteRecord));
    Numeric1->setChecked(!ShowValueLabels);
    ValueLabels1->setChecked(ShowValueLabels);

    const int field = GridFieldIndex();
    QStringList lines;
    if (field >= 0 && field < VarInfoList.count()) {
        // A variable linked to another shows that variable's labels: field 5 with LinkToVar 2
        // lists the labels of 2, yet a chosen value is written to field 5. A link outside the
        // list, such as -1, means the variable's own labels.
        int source = field;
        const int link = VarInfoList[field].LinkToVar;
        if (link >= 0 && link < VarInfoList.count())
            source = link;
        CurVarInfo = &VarInfoList[source];
        lines = VarInfoList[source].ValueLabel;
    }
    // Empty lines would give blank items. If nothing remains, the separator N1 is hidden as well.
    lines.removeAll(QString());
    N1->setVisible(!lines.isEmpty());
    for (const QString &line : lines) {
        QString caption = line;
        // Shown as written: "&" is no accelerator here.
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *a = PopupMenu1->addAction(caption);
        a->setEnabled(modify);
        // The handler keeps the unchanged line, not the caption: "1 R&D" is shown through the
        // caption "1 R&&D" but arrives as "1 R&D".
        connect(a, &QAction::triggered, this, [this, line] { DynamicMenuClick(line); });
    }
    Statistic1->setEnabled(field >= 0 && field < Data().Table1.fieldCount()
                           && IsStatisticField(Data().Table1.field(field)));
}

void TDataForm::DynamicMenuClick(const QString &labelLine)
{
    // The value is the caption's text before its first blank (a label line
    // from the structure editor may have a TAB there).
    const QString trimmed = labelLine.trimmed();
    // "1 Male" gives "1", and "2", TAB, "No" gives "2". A line without a blank is taken whole as
    // the value.
    qsizetype blank = 0;
    while (blank < trimmed.size() && !trimmed[blank].isSpace())
        ++blank;
    const QString value = trimmed.left(blank);
    const int field = GridFieldIndex();
    const std::uint32_t recno = currentRecno();
    if (field < 0 || recno == 0)
        return;
    if (!gridWrite([&] {
            Data().WriteCellText(recno, field, value);
            return true;
        }))
        return;
    m_model->recordWritten(recno, m_model->rowOfRecno(recno));
    UpdateMainMenus();
}

void TDataForm::Numeric1Click()
{
    // ShowValueLabels is shared by both grids, so both are repainted. The check marks of the two
    // items follow when the menu is next filled.
    ShowValueLabels = false;
    RefreshGrids();
}

void TDataForm::ValueLabels1Click()
{
    ShowValueLabels = true;
    RefreshGrids();
}

void TDataForm::Statistic1Click()
{
    const int field = GridFieldIndex();
    const xbase::Table &t = Data().Table1;
    if (!t.isOpen() || field < 0 || field >= t.fieldCount())
        return;
    // Posted first, so that a value still being edited is in the table before the statistics are
    // opened.
    PostPendingEdit();
    if (!IsStatisticField(t.field(field))) {
        ShowErrorMessage(GetIntlString(626));
        return;
    }
    if (openStatistics)
        openStatistics(field);
}
