// The data editor's variable commands: the structure editor, deleting,
// reordering and finding variables.
#include "ui/data/data_form.h"

#include "analysis/chooser_model.h"
#include "analysis/variable_management.h"
#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/preference_values.h"
#include "core/script_options.h"
#include "data/data_operation.h"
#include "data/data_set.h"
#include "data/restructure.h"
#include "data/side_file_text.h"
#include "core/startup_state.h"
#include "data/variable_sets.h"
#include "ui/data/set_dlgs.h"
#include "ui/data/structure_dlg.h"
#include "ui/data/variable_dlgs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The refusal of the open file, shown; true when the right is granted.
bool granted(DataRight right)
{
    const QString refusal = AccessRightRefusal(right);
    if (refusal.isEmpty())
        return true;
    ShowErrorMessage(refusal);
    return false;
}

// The new name of a variable: at most 10 characters, a capital first, then
// capitals, digits and "_".
QString askVariableName(QWidget *parent, const QString &current, const std::function<int(QDialog &)> &run)
{
    // The dialog is run through the caller's function, so it goes through the form's own
    // runDialog(). Cancel gives an empty name.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SetNameDlg"));
    dialog.setWindowTitle(GetIntlString(940));
    auto *layout = new QFormLayout(&dialog);
    auto *edit = new QLineEdit(current);
    edit->setObjectName(QStringLiteral("VarName"));
    edit->setMaxLength(10);
    // Small letters must pass the validator, because the handler below turns them into capitals
    // only after they have been accepted. With capitals alone in the pattern, typing "a" would be
    // rejected.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z][A-Za-z0-9_]*")), edit));
    // textEdited comes only from the user's edits, not from setText(), so the handler does not
    // call itself.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        // setText() moves the cursor to the end, so its place is kept and put back. Typing "x"
        // after the A of AGE leaves the cursor at 2; without this it would jump to 4, behind AXGE.
        const int pos = edit->cursorPosition();
        edit->setText(text.toUpper());
        edit->setCursorPosition(pos);
    });
    layout->addRow(GetIntlString(941), edit);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(box);
    if (run(dialog) != QDialog::Accepted)
        return {};
    return edit->text().trimmed().toUpper();
}

} // namespace

// The dialog reaches the table and the grid only through the callbacks set here. They capture
// locals and the form, which is sound because the dialog is itself a local and ends with this
// method.
void TDataForm::EditStructure()
{
    DataSet &data = Data();
    if (!data.isOpen() || VarInfoList.isEmpty() || !granted(DataRight::ModifyStructure))
        return;
    int index = GridFieldIndex();
    // Without a usable grid column the editor opens on the first variable, which exists because an
    // empty VarInfoList was turned away above.
    if (index < 0 || index >= VarInfoList.count())
        index = 0;
    // The editor shows the widths the user gave the columns, not stale
    // ones; alone they do not mark the data modified.
    collectDisplayWidths();
    TStructureDlg dialog(this);
    // Hands out a pointer to the table's own field, not a copy, and null for an index outside the
    // table.
    dialog.editor.fieldOf = [&data](int i) -> const xbase::Field * {
        return i >= 0 && i < data.Table1.fieldCount() ? &data.Table1.field(i) : nullptr;
    };
    dialog.editor.holdsPictures = [&data](int i) { return IsImageField(data.Table1, VarInfoList.at(i).Name); };
    dialog.selectColumn = [this](int i) { SetGridSelectedPos(i); };
    dialog.applyDisplay = [this](int i) { ApplyVariableDisplay(i); };
    dialog.findVariable = [this] { return GotoVariableClick(); };
    const auto run = [this](QDialog &d) { return runDialog(d); };
    dialog.askNewName = [this, run](const QString &current) { return askVariableName(this, current, run); };
    // Comes after the callbacks are set, so that any of them the dialog uses is already in place.
    dialog.showVariable(index);
    if (runDialog(dialog) == QDialog::Accepted) {
        dialog.collect();
        try {
            dialog.editor.storeAndSave();
        } catch (const SideFileError &e) {
            // A failed save is reported, and the column's display is still applied below.
            ShowErrorMessage(e.message());
        }
        // Uses the editor's current variable rather than the starting index, since the user may
        // have moved to another one in the dialog.
        ApplyVariableDisplay(dialog.editor.CurrentIndex);
    }
    // Runs after Cancel too, because the dialog can move the grid's column while it is open.
    DataGridColEnter(visibleGrid());
}

void TDataForm::Delte1Click()
{
    if (!Data().isOpen() || !granted(DataRight::DeleteVar))
        return;
    TDelVarDlg dialog(VariableListNames(0, false), this);
    // The question is handed to the dialog instead of being asked here after it closes. Without
    // the preference no callback is set.
    if (PreferenceChecked(QStringLiteral("ConfirmDelVar")))
        dialog.confirm = [] { return AskMessage(GetIntlString(852), 2) == mrYes; };
    if (runDialog(dialog) != QDialog::Accepted || dialog.chosen().isEmpty())
        return;
    int column = -1;
    // The current field index goes in and the column to select comes back. If column is still -1,
    // the grid's selection is left alone.
    const QString error = DeleteVariables(dialog.chosen(), GridFieldIndex(), &column);
    if (!error.isEmpty()) {
        ShowErrorMessage(error);
        return;
    }
    if (column >= 0)
        SetGridSelectedPos(column);
}

void TDataForm::ReorderVariablesClick()
{
    if (!Data().isOpen() || !granted(DataRight::ModifyStructure))
        return;
    TVarOrderDlg dialog(VariableListNames(0, false), this);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    const QString error = ReorderVariables(dialog.order());
    if (!error.isEmpty())
        ShowErrorMessage(error);
    // Reached after a failed reordering as well as a successful one.
    DataGridColEnter(visibleGrid());
}

// Returns the field index of the variable it moved to, or -1 when no file is open, the dialog is
// cancelled or no variable matches. EditStructure() passes this result on to its dialog, so the -1
// matters beyond this method.
int TDataForm::GotoVariableClick()
{
    if (!Data().isOpen())
        return -1;
    TFindVariable dialog(VariableListNames(0, false), this);
    if (runDialog(dialog) != QDialog::Accepted)
        return -1;
    const QString name = dialog.selectedName();
    if (name.isEmpty()) {
        ShowErrorMessage(GetIntlString(744));
        return -1;
    }
    const int index = Data().Table1.fieldIndex(name.toStdString());
    // A name the table lacks gets the same message as an empty one.
    if (index < 0) {
        ShowErrorMessage(GetIntlString(744));
        return -1;
    }
    // A set tab that lacks the variable gives way to all variables.
    if (ViewSet && ViewSet->currentIndex() > 0 && !VariableListNames(ViewSet->currentIndex() + 4, false).contains(name))
        ViewSetChange(0);
    // Done after the tab may have changed, so that the selection is made in a view that holds the
    // variable.
    SetGridSelectedPos(index);
    return index;
}

void TDataForm::SetsOfVariablesClick()
{
    if (!Data().isOpen() || !granted(DataRight::ModifyStructure))
        return;
    // The dialog edits a copy: Cancel leaves the sets as they were.
    TSetOfVariables dialog(VariableSetsEditor(VarSetList, VariableListNames(0, false)), &VariableListNames, this);
    // Tab 0 shows all variables and the sets follow, so tab 3 opens the dialog on set 2. The size
    // test covers a tab with no matching set.
    if (ViewSet && ViewSet->currentIndex() > 0 && ViewSet->currentIndex() - 1 < VarSetList.size()) {
        dialog.CurrentSet->setCurrentIndex(ViewSet->currentIndex() - 1);
        // Called directly because setting an index that is already current sends no change signal.
        dialog.CurrentSetChange(ViewSet->currentIndex() - 1);
    }
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    // SaveVariableSets() takes no argument, so the new sets must be in VarSetList before it runs.
    // The old list is kept to put back if the save fails.
    const VariableSetList before = VarSetList;
    VarSetList = dialog.editor().sets();
    try {
        SaveVariableSets();
    } catch (const SideFileError &e) {
        // The old sets are restored and the global UpdateSets() is called before the message is
        // shown. The form's own UpdateSets() after the block runs on both paths.
        VarSetList = before;
        ::UpdateSets();
        ShowErrorMessage(e.message());
    }
    UpdateSets();
}

// No access right is asked for here; on acceptance only CaseLabelVar changes.
void TDataForm::RecordLabelsClick()
{
    if (!Data().isOpen())
        return;
    TRecordLabelDlg dialog(VarTypeFilterItems(), &VariableListNames, CaseLabelVar, this);
    // Tab 1 maps to list entry 5, the same offset of 4 that GotoVariableClick() uses. Tab 0, or an
    // entry beyond the list's end, falls back to the first entry.
    if (ViewSet && ViewSet->currentIndex() > 0 && ViewSet->currentIndex() + 4 < dialog.ListType->count())
        dialog.ListType->setCurrentIndex(ViewSet->currentIndex() + 4);
    else
        dialog.ListType->setCurrentIndex(0);
    if (runDialog(dialog) == QDialog::Accepted)
        CaseLabelVar = dialog.caseLabel();
}
