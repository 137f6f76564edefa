#include "io/stata_import.h"

#include "core/file_helpers.h"
#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/project_state.h"
#include "core/shared_state.h"
#include "data/side_file_text.h"
#include "io/import_progress.h"
#include "io/new_data_file.h"
#include "io/stata_obj.h"
#include "io/variable_names.h"
#include "platform/rtf/rtf_writer.h"
#include "platform/xbase/date.h"

#include <cmath>
#include <vector>

namespace {

// Day 0 of Stata's dates, 1 January 1960, as a day number of the table engine.
const double kStataEpochDay = xbase::dayNumber(1960, 1, 1);
constexpr double kMillisecondsPerDay = 86400000.0;
constexpr std::int64_t kRecordsBetweenChecks = 1024;

// How one Stata variable reaches its field.
enum class Transfer { Text, RichText, Integer, Double, Date, DateTime };

bool hasAny(const QString &format, std::initializer_list<const char *> kinds)
{
    for (const char *kind : kinds)
        if (format.contains(QLatin1String(kind)))
            return true;
    return false;
}

Transfer transferOf(const TVarInfo &var)
{
    switch (var.VarType) {
    case vtString:
        // A field holds at most 254 characters; wider strings keep every
        // character in a rich-text field.
        return var.vsize <= 254 ? Transfer::Text : Transfer::RichText;
    case vtStringL:
        return Transfer::RichText;
    case vtbyte:
    case vtSmallInt:
    case vtLongInt:
        return Transfer::Integer;
    case vtFloat:
    case vtDouble:
        return Transfer::Double;
    case vtDate:
    case vtDateTime:
        if (hasAny(var.vformat, {"%tc", "%-tc", "%tC", "%-tC"}))
            return Transfer::DateTime;
        if (hasAny(var.vformat, {"%td", "%-td", "%d", "%-d"}))
            return Transfer::Date;
        // Weeks, months, quarters, half-years and years: the stored number.
        return Transfer::Double;
    }
    return Transfer::Double;
}

NewFieldKind kindOf(Transfer t)
{
    switch (t) {
    case Transfer::Text: return NewFieldKind::Text;
    case Transfer::RichText: return NewFieldKind::RichText;
    case Transfer::Integer: return NewFieldKind::Integer;
    case Transfer::Double: return NewFieldKind::Double;
    case Transfer::Date: return NewFieldKind::Date;
    case Transfer::DateTime: return NewFieldKind::DateTime;
    }
    return NewFieldKind::Double;
}

// Letters a to z in capitals; every other character as it stands.
QString upperAsciiLetters(const QString &name)
{
    QString out = name;
    for (QChar &c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return out;
}

// Plain text as the RTF document a rich-text cell holds: one paragraph per
// line.
QString plainTextToRtf(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString body;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            body += QStringLiteral("\\par\r\n");
        body += QStringLiteral("\\pard\\plain ") + EscapeRtfText(lines[i]);
    }
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n") + body + QStringLiteral("}\r\n");
}

std::vector<NewVariable> variablesOf(const TStataObj &stata, std::vector<Transfer> &transfers)
{
    QStringList names;
    std::vector<NewVariable> out;
    for (std::size_t i = 0; i < stata.varList.size(); ++i) {
        const TVarInfo &sv = stata.varList[i];
        const Transfer t = transferOf(sv);
        transfers.push_back(t);

        NewVariable v;
        const QString upper = upperAsciiLetters(sv.vname);
        v.name = FixStataImportName(upper, static_cast<int>(i) + 1, names);
        if (!sv.vdesc.isEmpty())
            v.description = sv.vdesc;
        else if (v.name != upper)
            v.description = sv.vname;
        v.kind = kindOf(t);
        v.width = t == Transfer::Text ? sv.vsize : 1;
        v.decimals = 2;  // what the data file shows when its dictionary names none
        v.range2 = false;
        v.range3 = false;
        // A list the file lacks gives no labels.
        const auto list = stata.AllLabelLists.find(sv.valueLabelName);
        if (!sv.valueLabelName.isEmpty() && list != stata.AllLabelLists.end())
            for (const VLabels &label : list->second)
                v.valueLabels << QString::number(label.vlNum) + QStringLiteral(" = '") + label.vlName
                                     + QLatin1Char('\'');
        out.push_back(std::move(v));
    }
    return out;
}

void copyObservation(TStataObj &stata, NewDataFileWriter &writer, const std::vector<Transfer> &transfers)
{
    for (std::size_t i = 0; i < transfers.size(); ++i) {
        const int v = static_cast<int>(i);
        switch (transfers[i]) {
        case Transfer::Text: {
            const QString text = stata.ReadVarAsString(v, false);
            if (!text.isEmpty())
                writer.setText(v, text.toStdString());
            break;
        }
        case Transfer::RichText: {
            const QString text = stata.ReadVarAsString(v, false);
            if (!text.isEmpty())
                writer.setText(v, plainTextToRtf(text).toStdString());
            break;
        }
        case Transfer::Integer: {
            const std::int32_t x = stata.ReadVarAsInteger(v, false);
            if (x != IntegerMissingValue)
                writer.setNumber(v, x);
            break;
        }
        case Transfer::Double: {
            const double x = stata.ReadVarAsFloat(v, false);
            if (x != SystemMissingValue)
                writer.setNumber(v, x);
            break;
        }
        case Transfer::Date: {
            const double x = stata.ReadVarAsFloat(v, false);
            if (x != SystemMissingValue)
                writer.setDate(v, kStataEpochDay + std::floor(x));
            break;
        }
        case Transfer::DateTime: {
            const double x = stata.ReadVarAsFloat(v, false);
            if (x != SystemMissingValue)
                writer.setDate(v, kStataEpochDay + x / kMillisecondsPerDay);
            break;
        }
        }
    }
}

} // namespace

bool ConvertStataToDataFile(const QString &stataFile, const QString &targetName)
{
    ScopedBusyIndicator busy;
    const QString table = targetName + QStringLiteral(".dbf");
    TStataObj stata;
    if (!stata.OpenStataFile(stataFile)) {
        // The object says why for a damaged file or an unknown release, not
        // for a file that is no Stata file at all.
        if (!stata.openFailureShown())
            ShowErrorMessage(QStringLiteral("Invalid file or version."));
        // Whatever an earlier import left under this name goes too: the
        // caller must not take it for the result of this one.
        DeleteDataFileSet(table);
        return false;
    }
    // The new file is a packed project of this program's own kind.
    SetProjectTextMode(false);

    QString error;
    bool stopped = false;
    std::int64_t observation = 0;
    try {
        ImportProgress progress;
        std::vector<Transfer> transfers;
        NewDataFileWriter writer(targetName);
        writer.create(variablesOf(stata, transfers));
        const double total = stata.NbRecords > 0 ? double(stata.NbRecords) : 1.0;
        for (stata.First(); !stata.StataEof; stata.Next()) {
            observation = stata.recordNum;
            writer.beginRecord();
            copyObservation(stata, writer, transfers);
            writer.postRecord();
            if (observation % kRecordsBetweenChecks == 0 && !progress.update(100.0 * double(observation) / total))
                throw ImportStopped{};
        }
        observation = 0;
        writer.finish();
        return true;
    } catch (const ImportStopped &) {
        stopped = true;
    } catch (const StataError &e) {
        error = e.message();  // names the file already
    } catch (const SideFileError &e) {
        error = ImportErrorText(stataFile, e.message());
    } catch (const std::exception &e) {
        QString reason = QString::fromUtf8(e.what());
        if (observation > 0)
            reason = QStringLiteral("observation %1: %2").arg(observation).arg(reason);
        error = ImportErrorText(stataFile, reason);
    }
    // The writer deleted what it had made; an older file set goes as well.
    DeleteDataFileSet(table);
    if (!stopped)
        ShowErrorMessage(error);
    return false;
}
