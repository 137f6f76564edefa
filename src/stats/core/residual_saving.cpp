/*
 * Writes predicted values and residuals into two fields of the open table, creating the fields
 * first when they are missing. SaveResidualValues numbers the pair of names, lets savingRefusal
 * check them, restructures and reopens the file if needed, and then merges the values, sorted by
 * record number, with one walk through the records. Field positions are looked up after the
 * restructure, and the bulk update flag is put back on both ways out of the walk.
 */
#include "stats/core/residual_saving.h"

#include "analysis/analysis_data.h"
#include "analysis/page_buffer.h"
#include "core/file_helpers.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/shared_state.h"
#include "core/startup_state.h"
#include "data/data_operation.h"
#include "data/data_set.h"
#include "data/restructure.h"
#include "data/variable_info.h"
#include "platform/xbase/table.h"

#include <algorithm>
#include <cmath>
#include <exception>

QString PredictedVariableName(int number)
{
    // The digits fill the name up to nine characters, as they do for the residuals: 12 gives
    // PRED00012 here and RESID0012 there.
    return QStringLiteral("PRED") + QString::number(number).rightJustified(5, u'0');
}

QString ResidualVariableName(int number)
{
    return QStringLiteral("RESID") + QString::number(number).rightJustified(4, u'0');
}

namespace {

// Why the two variables cannot be written; empty when they can.
QString savingRefusal(const xbase::Table &table, const QString &pred, const QString &resid, int &toCreate)
{
    toCreate = 0;
    for (const QString &name : {pred, resid}) {
        const int field = table.fieldIndex(name.toStdString());
        // An existing field is reused if it has type B; with another type its contents would have
        // to be converted, so saving is refused.
        if (field >= 0 && table.field(field).type != 'B')
            return QStringLiteral("Residuals cannot be saved: %1 is a variable of another type").arg(name);
        const QString refusal = DataOperationRefusal(name, field < 0);
        if (!refusal.isEmpty())
            return refusal;
        if (field < 0)
            ++toCreate;
    }
    // Checked after both names, so that the limit is held against the fields needed together and
    // not against each one alone.
    if (toCreate > 0 && VarInfoList.count() + toCreate > kMaxVariables)
        return GetIntlString(625);
    return {};
}

void storeOrNull(xbase::Table &table, int field, double value)
{
    // NaN, infinities and the missing value marker are all stored as an empty field.
    if (std::isfinite(value) && value != SystemMissingValue)
        table.setNumber(field, value);
    else
        table.setNull(field);
}

} // namespace

bool SaveResidualValues(const std::vector<ResidualValue> &values, QString &predName, QString &residName)
{
    // The number is taken before the checks, so a refused save uses it up as well.
    ++ResidualSaveCount;
    predName = PredictedVariableName(ResidualSaveCount);
    residName = ResidualVariableName(ResidualSaveCount);
    DataSet &data = TheDataSet();
    if (!data.isOpen()) {
        ShowErrorMessage(GetIntlString(6));
        return false;
    }
    xbase::Table &table = data.Table1;
    int toCreate = 0;
    const QString refusal = savingRefusal(table, predName, residName, toCreate);
    if (!refusal.isEmpty()) {
        ShowErrorMessage(refusal);
        return false;
    }
    if (toCreate > 0) {
        QStringList items;
        for (const QString &name : {predName, residName})
            if (table.fieldIndex(name.toStdString()) < 0)
                items << name + QStringLiteral("\tB\t8\t0");
        try {
            // The restructure works on the file by its name, not through the open table, so the
            // indexes are closed first.
            CloseTableIndexes(table);
            AddVariableFields(DataFileName, items);
        } catch (const std::exception &e) {
            // A failure part way may leave the table closed; the data file is then opened again
            // before the error is shown.
            if (!table.isOpen())
                data.ReOpenDataFile();
            ShowErrorMessage(QString::fromUtf8(e.what()));
            return false;
        }
        if (!data.ReOpenDataFile()) {
            ShowErrorMessage(GetIntlString(6));
            return false;
        }
    }
    const int predField = table.fieldIndex(predName.toStdString());
    const int residField = table.fieldIndex(residName.toStdString());
    if (predField < 0 || residField < 0) {
        ShowErrorMessage(GetIntlString(744) + QStringLiteral(": ") + predName);
        return false;
    }

    // One value per record (a weighted record was entered several times
    // with the same value); every record written, those without a value
    // emptied, whatever filter or sort is in force.
    std::vector<ResidualValue> byRecord = values;
    // Being stable, the sort keeps equal record numbers in the order they were entered, and the
    // walk below takes the first of them.
    std::stable_sort(byRecord.begin(), byRecord.end(),
                     [](const ResidualValue &a, const ResidualValue &b) { return a.recno < b.recno; });
    const bool bulk = BulkUpdateActive;
    BulkUpdateActive = true;
    std::size_t next = 0;
    try {
        const std::uint32_t records = table.physicalCount();
        for (std::uint32_t recno = 1; recno <= records; ++recno) {
            // Passes over repeats of an earlier record and values of deleted records. With entries
            // for records 2, 2 and 5, record 2 takes the first entry, and the second is skipped
            // when record 3 comes up.
            while (next < byRecord.size() && byRecord[next].recno < recno)
                ++next;
            if (table.isDeleted(recno))
                continue;
            table.goToRecno(recno);
            table.edit();
            if (next < byRecord.size() && byRecord[next].recno == recno) {
                storeOrNull(table, predField, byRecord[next].predicted);
                storeOrNull(table, residField, byRecord[next].residual);
            } else {
                table.setNull(predField);
                table.setNull(residField);
            }
            table.post();
        }
        table.first();
    } catch (const std::exception &e) {
        BulkUpdateActive = bulk;
        // Records posted before the error keep their new values, so the data count as modified
        // here too.
        MarkDataModified();
        ShowErrorMessage(QString::fromUtf8(e.what()));
        return false;
    }
    BulkUpdateActive = bulk;
    MarkDataModified();
    return true;
}
