// The data editor's recodings, quick transformations and aggregation: the
// dialogs, the questions the preferences ask for, the recorded lines and
// the model's operations behind them.
#include "ui/data/data_form.h"

#include "analysis/aggregate.h"
#include "analysis/recodings.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/preference_values.h"
#include "core/shell_services.h"
#include "data/data_operation.h"
#include "data/data_set.h"
#include "data/structure_file.h"
#include "data/variable_info.h"
#include "platform/xbase/table.h"
#include "ui/data/recode_dlgs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// A run can report an error and a count of values it could not store, so up to two messages may
// appear, the error first. With neither, the function stays silent. The target name is used only
// in the second message.
void showResult(const TransformRunResult &result, const QString &target)
{
    if (!result.error.isEmpty())
        ShowErrorMessage(result.error);
    if (result.notStored > 0)
        ShowErrorMessage(StoreFailureText(result.notStored, target));
}

// Turns a refusal text into a guard. Callers chain it with ||, so the first refusal ends the chain
// and later checks neither run nor show a second message.
bool refused(const QString &refusal)
{
    if (refusal.isEmpty())
        return false;
    ShowErrorMessage(refusal);
    return true;
}

// Recodings, ranks and quick transformations work on integer and float
// fields; anything else is refused before a question or a recorded line.
bool refusedAsNotNumeric(const QString &name, bool recode = false)
{
    const xbase::Table &table = TheDataSet().Table1;
    const int field = table.fieldIndex(name.toStdString());
    // A name the table does not hold is refused without a message.
    if (field < 0)
        return true;
    const xbase::FieldKind kind = table.field(field).kind;
    if (kind == xbase::FieldKind::Integer || kind == xbase::FieldKind::Float)
        return false;
    // VarInfoList is read with the table's field number, so the two must keep the same order. The
    // recode flag changes only the wording for text variables, not what is refused.
    ShowErrorMessage(recode && IsTextType(VarInfoList[field].VarType) ? QStringLiteral("Cannot recode string variable")
                                                                      : name + QStringLiteral(" is not a numeric variable"));
    return true;
}

} // namespace

// Gives the name of the variable under the grid's cursor, or an empty name when no file is open or
// the cursor is on no known variable. The pending cell edit is posted first, so a command does not
// start while a typed value is still waiting in the grid.
QString TDataForm::selectedVariable()
{
    PostPendingEdit();
    if (!Data().isOpen())
        return {};
    const int field = GridFieldIndex();
    if (field < 0 || field >= VarInfoList.count())
        return {};
    return VarInfoList[field].Name;
}

// The empty name is tested first, so that no message appears when there is nothing to recode.
void TDataForm::Recode1Click()
{
    const QString source = selectedVariable();
    if (source.isEmpty() || refused(AccessRightRefusal(DataRight::ModifyData)) || refusedAsNotNumeric(source, true))
        return;
    TRecodeDlg dialog(source, this);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    const RecodeRequest request{source, dialog.target(), dialog.spec()};
    // Decides which preference applies, so at most one question is asked. Recoding AGE into an
    // unknown AGEGRP gives true and looks at ConfirmNewVar; recoding AGE into AGE gives false and
    // looks at ConfirmTransformation.
    const bool creates = Data().Table1.fieldIndex(request.target.toStdString()) < 0;
    // What refuses the operation comes before any question or new variable.
    if (refused(DataOperationRefusal(request.target, creates)))
        return;
    if (creates && PreferenceChecked(QStringLiteral("ConfirmNewVar"))) {
        if (!ConfirmBox(GetIntlString(582) + request.target))
            return;
    } else if (!creates && PreferenceChecked(QStringLiteral("ConfirmTransformation"))) {
        if (!ConfirmBox(GetIntlString(585) + request.target))
            return;
    }
    // The lines are recorded before the run, so they stay recorded even if the run then reports an
    // error.
    for (const QString &line : RecodeRecordedLines(request))
        RecordLine(line);
    showResult(RunRecode(request), request.target);
}

void TDataForm::NumericRecoding()
{
    const QString source = selectedVariable();
    if (source.isEmpty() || refused(AccessRightRefusal(DataRight::ModifyData)))
        return;
    // The opposite of the other recodings: only text variables are accepted here. The grid index
    // needs no new range check, because selectedVariable() returned a name only after checking it.
    if (!IsTextType(VarInfoList[GridFieldIndex()].VarType)) {
        ShowErrorMessage(GetIntlString(614));
        return;
    }
    TNumRecodeDlg dialog(source, this);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    // Upper case is needed before the lookup and the comparison with the source: "city" typed for
    // the source CITY must count as the same variable.
    const QString target = dialog.NewVarName->text().trimmed().toUpper();
    const bool exists = Data().Table1.fieldIndex(target.toStdString()) >= 0;
    // The flag is true for a new target and also when the target is the source itself. Only a
    // different, existing variable passes false.
    if (refused(DataOperationRefusal(target, !exists || target == source)))
        return;
    if (PreferenceChecked(QStringLiteral("ConfirmTransformation"))
        && !ConfirmBox(GetIntlString(584) + source + GetIntlString(605) + target + QLatin1Char('?')))
        return;
    // Overwriting another existing variable is asked about whatever the preferences say, so the
    // user may have to answer two questions in a row.
    if (exists && target != source && !ConfirmBox(GetIntlString(616).replace(QStringLiteral("%s"), target) + GetIntlString(630)))
        return;
    RecordLine(NumRecodeRecordedLine(source, target));
    showResult(RunNumericRecode(source, target, dialog.fvOne->isChecked()), target);
}

// Needs two rights, to modify data and to create variables, and both are checked before the dialog
// opens.
void TDataForm::Dummyrecoding1Click()
{
    const QString variable = selectedVariable();
    if (variable.isEmpty() || refused(AccessRightRefusal(DataRight::ModifyData))
        || refused(AccessRightRefusal(DataRight::CreateVar)))
        return;
    TDummyDlg dialog(variable, this);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    DummyRequest request;
    request.variable = variable;
    request.prefix = dialog.Prefix->text().trimmed().toUpper();
    request.effect = dialog.EffectType->isChecked();
    // Effect coding wins over AllVar: with both checked, effect is true and last stays false.
    request.last = !request.effect && dialog.AllVar->isChecked();
    // The plan is made before the question because it supplies both the refusal and the question's
    // text. RunDummy() later gets the request, not this plan.
    const DummyPlan plan = PlanDummy(request);
    if (refused(plan.error))
        return;
    // Either preference is enough to ask, but there is one question even when both are set.
    if ((PreferenceChecked(QStringLiteral("ConfirmTransformation")) || PreferenceChecked(QStringLiteral("ConfirmNewVar")))
        && !ConfirmBox(DummyQuestion(plan)))
        return;
    RecordLine(DummyRecordedLine(request));
    showResult(RunDummy(request), request.prefix);
}

// The variable is its own target, so the refusal is asked for with the creating flag false.
void TDataForm::Rank1Click()
{
    const QString name = selectedVariable();
    if (name.isEmpty() || refused(DataOperationRefusal(name, false)) || refusedAsNotNumeric(name))
        return;
    if (PreferenceChecked(QStringLiteral("ConfirmTransformation"))
        && !ConfirmBox(GetIntlString(585) + name + GetIntlString(606)))
        return;
    RecordLine(RankRecordedLine(name));
    showResult(RunRank(name), name);
}

void TDataForm::QTransform(int TypeOfQuick)
{
    const QString name = selectedVariable();
    // The range is tested before the cast below, so a number outside 1 to 8 ends here without a
    // message.
    if (TypeOfQuick < 1 || TypeOfQuick > 8 || name.isEmpty() || refused(DataOperationRefusal(name, false))
        || refusedAsNotNumeric(name))
        return;
    const auto kind = static_cast<QuickKind>(TypeOfQuick);
    QString constant;
    // Only this kind asks for a constant; the others pass an empty one to the run and to the
    // recorded line.
    if (kind == QuickKind::AddConstant) {
        TAddConst AddConst(this);
        if (runDialog(AddConst) != QDialog::Accepted)
            return;
        constant = AddConst.AddC->text().trimmed();
    }
    if (PreferenceChecked(QStringLiteral("ConfirmTransformation"))
        && !ConfirmBox(GetIntlString(619) + name + QLatin1Char('?')))
        return;
    const TransformRunResult result = RunQuickTransform(kind, name, constant);
    // Here the line is recorded after the run, and only if it took place, unlike the recodings and
    // ranks above, which record first.
    if (result.ran)
        RecordLine(QuickTransformRecordedLine(kind, name, constant));
    showResult(result, name);
}

// Does not go through selectedVariable(), so it posts the pending edit and checks for an open file
// itself. The right it needs is to export data, not to modify it.
void TDataForm::Aggregate()
{
    PostPendingEdit();
    if (!Data().isOpen() || refused(AccessRightRefusal(DataRight::ExportData)))
        return;
    TAggregateDlg dialog(this);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    AggregateRequest request = dialog.request();
    request.fileName = ChooseAggregateFile(this, request.legacy);
    if (request.fileName.isEmpty())
        return;
    // The final name is settled before recording, so that the recorded lines and the run use the
    // same file name.
    request.fileName = AggregateArchiveName(request);
    for (const QString &line : AggregateRecordedLines(request))
        RecordLine(line);
    QString error;
    // A failed run without an error text ends silently.
    if (!RunAggregate(request, error) && !error.isEmpty())
        ShowErrorMessage(error);
}
