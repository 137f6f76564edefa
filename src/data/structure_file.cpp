/*
 * Converts between the variable records with their access rights and the tab-separated text of the
 * structure file, and answers permission questions from the result. ReadStructure first builds
 * default records from the table fields, then ApplyStructureLines lays the stored columns over
 * them, so a line never creates a variable. StructureFileLines is the inverse, which SaveStructure
 * writes out. GetNvarStructure and SaveNvarStructure copy one record to and from the editor in
 * memory only; the file changes when SaveStructure runs. The functions for the open file share
 * VarInfoList and DataAccessRights.
 */
#include "data/structure_file.h"

#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/project_state.h"
#include "core/startup_state.h"
#include "platform/xbase/field.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <optional>

AccessRights DataAccessRights;
bool ReadOnlySession = false;
QString KnownFilePassword;

namespace {

constexpr int kColumns = 18;
constexpr int kPasswordStart = 7;    // the password follows the seven flags
constexpr int kPasswordLength = 100;

// The whole text must be an integer: "12a" and an empty text both give nullopt, which lets callers
// tell a bad column from a stored 0.
std::optional<long long> number(const QString &text)
{
    bool ok = false;
    const long long value = text.toLongLong(&ok, 10);
    return ok ? std::optional<long long>(value) : std::nullopt;
}

// A byte column: the number when it fits in a byte, else the fallback (a
// wider value would wrap around in the record).
std::uint8_t byteColumn(const QString &text, std::uint8_t fallback)
{
    const auto value = number(text);
    return value && *value >= 0 && *value <= 255 ? static_cast<std::uint8_t>(*value) : fallback;
}

// Any non-zero integer counts as on, "-1" included; text that is no number reads as off.
bool flagColumn(const QString &text)
{
    const auto value = number(text);
    return value && *value != 0;
}

// The guarded columns keep the record's default when they are empty, whereas the text columns at
// the end are always assigned, so an empty one clears the record's text.
void readVariableLine(const QString &line, VariableInfoList &list)
{
    QStringList c = line.split(QLatin1Char('\t'));
    // Padding short lines keeps every index up to c[17] valid; columns beyond the eighteenth are
    // ignored.
    while (c.size() < kColumns)
        c << QString();
    VariableInfo *info = list.find(c[0]);
    if (!info)
        return;
    if (!c[1].isEmpty())
        info->Alignment = byteColumn(c[1], 1);
    if (!c[2].isEmpty())
        info->ReadOnly = flagColumn(c[2]);
    // An out-of-range width keeps the one the record already has: "300" changes nothing. Alignment
    // and Decimal fall back to fixed values instead.
    if (!c[3].isEmpty())
        info->DisplayWidth = byteColumn(c[3], info->DisplayWidth);
    if (!c[4].isEmpty())
        info->Decimal = byteColumn(c[4], 0);
    if (!c[6].isEmpty())
        info->Range2 = flagColumn(c[6]);
    if (!c[8].isEmpty())
        info->Range3 = flagColumn(c[8]);
    if (!c[10].isEmpty()) {
        // The range is tested before narrowing, because 4294967296 would otherwise turn into 0, a
        // link to the first variable. Whether the index exists in the list is checked later, in
        // ApplyStructureLines.
        const auto link = number(c[10]);
        info->LinkToVar = link && *link >= std::numeric_limits<std::int32_t>::min()
                                  && *link <= std::numeric_limits<std::int32_t>::max()
                              ? static_cast<std::int32_t>(*link)
                              : -1;
    }
    if (!c[11].isEmpty())
        info->QuantitativeOrder = byteColumn(c[11], 0);
    info->Missing1 = c[5];
    info->Missing2 = c[7];
    info->Missing3 = c[9];
    info->KeyValue = c[12];
    info->Description = c[13];
    info->Formula = c[14];
    info->LongDesc = c[17];
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

QString AccessRights::flagsText() const
{
    // The order is the file's order and has to match the pointer array in ApplyStructureLines.
    return flag(ModifyData) + flag(CreateVar) + flag(DeleteVar) + flag(CreateRecord) + flag(DeleteRecord)
           + flag(ExportData) + flag(ModifyStructure);
}

void ApplyStructureLines(QStringList lines, VariableInfoList &list, AccessRights &rights)
{
    rights = AccessRights{};
    if (lines.isEmpty())
        return;
    // A file whose first line is already a variable line grants every right.
    const QString &first = lines.front();
    // An empty first line is still taken as a permissions line and is padded below. The reference
    // points into the list, so it must not be used after the prepend.
    if (!first.isEmpty()
        && ((first.at(0) != QLatin1Char('0') && first.at(0) != QLatin1Char('1')) || first.contains(QLatin1Char('\t'))))
        lines.prepend(QStringLiteral("1111111"));
    QString permissions = lines.front();
    // Flags absent from a short line count as granted: "01" becomes "0111111", which turns off
    // ModifyData alone.
    while (permissions.size() < kPasswordStart)
        permissions += QLatin1Char('1');
    bool *const flags[] = {&rights.ModifyData,   &rights.CreateVar,  &rights.DeleteVar,      &rights.CreateRecord,
                           &rights.DeleteRecord, &rights.ExportData, &rights.ModifyStructure};
    for (int i = 0; i < kPasswordStart; ++i)
        *flags[i] = permissions.at(i) != QLatin1Char('0');
    rights.Password = permissions.mid(kPasswordStart, kPasswordLength);

    // Index 0 is the permissions line by now, whether read or prepended, so variables start at 1.
    for (qsizetype i = 1; i < lines.size(); ++i)
        readVariableLine(lines.at(i), list);

    // A link to no variable would make every later label look-up fail.
    for (auto &info : list)
        if (info->LinkToVar < -1 || info->LinkToVar >= list.count())
            info->LinkToVar = -1;
}

QStringList StructureFileLines(const VariableInfoList &list, const AccessRights &rights)
{
    QStringList lines;
    // No separator stands between flags and password, because the reader cuts the line at the
    // eighth character.
    lines << rights.flagsText() + OneLineText(rights.Password);
    for (const auto &v : list) {
        // Positions here must match the indexes used in readVariableLine; the two empty texts hold
        // columns 15 and 16 so that the long description lands at 17.
        const QStringList columns = {
            OneLineText(v->Name),
            QString::number(v->Alignment),
            flag(v->ReadOnly),
            QString::number(v->DisplayWidth),
            QString::number(v->Decimal),
            OneLineText(v->Missing1),
            flag(v->Range2),
            OneLineText(v->Missing2),
            flag(v->Range3),
            OneLineText(v->Missing3),
            QString::number(v->LinkToVar),
            QString::number(v->QuantitativeOrder),
            OneLineText(v->KeyValue),
            OneLineText(v->Description),
            OneLineText(v->Formula),
            QString(),
            QString(),
            EncodeLongDescription(v->LongDesc),
        };
        lines << columns.join(QLatin1Char('\t'));
    }
    return lines;
}

void ReadStructure(const std::vector<xbase::Field> &fields)
{
    // The records have to exist before the structure lines are applied, since those are matched to
    // records by name.
    VarInfoList.clear();
    for (const xbase::Field &field : fields)
        InitNewVar(QString::fromStdString(field.name), FieldTypeOf(field), FieldSizeOf(field), 2);
    // Reset ahead of the early returns, so a table without a readable structure file does not keep
    // the rights of the one opened before.
    DataAccessRights = AccessRights{};

    if (DataFileName.isEmpty())
        return;
    const QString path = SideFilePath(DataFileName, QStringLiteral("str"));
    const SideFileLines file = ReadSideFileLines(path);
    switch (file.state) {
    case SideFileLines::State::Missing:
        try {
            // The list and rights hold only defaults here, so that is what gets written. If
            // writing fails, the table stays usable with those defaults in memory.
            SaveStructure();
        } catch (const SideFileError &e) {
            ShowErrorMessage(e.message());
        }
        return;
    case SideFileLines::State::Unreadable:
        ShowErrorMessage(QStringLiteral("Unable to read %1: %2").arg(path, file.error));
        return;
    case SideFileLines::State::Read:
        break;
    }
    ApplyStructureLines(file.lines, VarInfoList, DataAccessRights);
    // FullAccess is only cleared here, never set: without a password it keeps the value it had
    // before the call.
    if (!DataAccessRights.Password.isEmpty())
        FullAccess = false;
}

void SaveStructure(const QString &Filename)
{
    const QString path = Filename.isEmpty() ? DataSideFilePath(QStringLiteral("str"))
                                            : SideFilePath(Filename, QStringLiteral("str"));
    const std::size_t replaced
        = WriteSideFile(path, StructureFileLines(VarInfoList, DataAccessRights), ProjectSideTextEncoding());
    // Reached only when the write did not throw, so a failed save leaves the flag alone.
    DataModified = true;
    WarnUnencodableCharacters(path, replaced);
}

// Besides filling the editor this makes the record current through CurVarInfo. ValueLabels is not
// filled, so the caller must load it before SaveNvarStructure, which stores whatever list the
// editor holds.
void GetNvarStructure(int Index, NvarEditorFields &editor, int fieldDecimals)
{
    VariableInfo &v = VarInfoList.at(Index);
    CurVarInfo = &v;
    editor.Missing1 = v.Missing1;
    editor.Missing2 = v.Missing2;
    editor.Missing3 = v.Missing3;
    editor.KeyValue = v.KeyValue;
    editor.Description = v.Description;
    editor.Formula = v.Formula;
    editor.LongDescription = v.LongDesc;
    editor.MisLess2 = v.Range2;
    editor.MisMore3 = v.Range3;
    if (v.DisplayWidth == 0)
        v.DisplayWidth = 12;
    editor.DisplayWidth = v.DisplayWidth;
    editor.RecomputeEnabled = !v.Formula.isEmpty();
    editor.EditedName = v.Name;
    editor.Caption = GetIntlString(631) + v.Name;
    editor.NbDec = v.Decimal;
    editor.NbDecMax = fieldDecimals;
    editor.DecimalsVisible = v.VarType == ftFloat || v.VarType == ftCurrency || v.VarType == ftBCD;
    editor.VarReadOnly = v.ReadOnly;
    editor.Alignment = v.Alignment;
}

void SaveNvarStructure(int Index, const NvarEditorFields &editor)
{
    VariableInfo &v = VarInfoList.at(Index);
    CurVarInfo = &v;
    v.Missing1 = editor.Missing1;
    v.Missing2 = editor.Missing2;
    v.Missing3 = editor.Missing3;
    v.KeyValue = editor.KeyValue;
    v.Range2 = editor.MisLess2;
    v.Range3 = editor.MisMore3;
    // Clamping comes before the narrowing cast: 300 is stored as 255, where a bare cast would give
    // 44.
    v.DisplayWidth = static_cast<std::uint8_t>(std::clamp(editor.DisplayWidth, 0, 255));
    v.Description = editor.Description;
    v.LongDesc = editor.LongDescription;
    v.Formula = editor.Formula;
    v.ReadOnly = editor.VarReadOnly;
    v.Decimal = static_cast<std::uint8_t>(std::clamp(editor.NbDec, 0, 255));
    // Any value other than 0 and 2 is stored as 1.
    v.Alignment = editor.Alignment == 0 ? 0 : editor.Alignment == 2 ? 2 : 1;
    // A linked variable keeps no labels itself. Its edited list replaces that of the link's
    // target, so the change also reaches other variables linked to the same target.
    v.ValueLabel.clear();
    if (v.LinkToVar >= 0 && v.LinkToVar < VarInfoList.count()) {
        VarInfoList.at(v.LinkToVar).ValueLabel = editor.ValueLabels;
    } else {
        v.ValueLabel = editor.ValueLabels;
    }
}

bool hasRight(DataRight right)
{
    // This test must precede the FullAccess one, which would otherwise grant changes in a
    // read-only session.
    if (ReadOnlySession && right != DataRight::ExportData)
        return false;
    if (FullAccess)
        return true;
    const AccessRights &r = DataAccessRights;
    // Creating and deleting variables or cases changes the data: those
    // boxes count only while "Modify data" is checked.
    switch (right) {
    case DataRight::ModifyData:
        return r.ModifyData;
    case DataRight::CreateVar:
        return r.ModifyData && r.CreateVar;
    case DataRight::DeleteVar:
        return r.ModifyData && r.DeleteVar;
    case DataRight::CreateRecord:
        return r.ModifyData && r.CreateRecord;
    case DataRight::DeleteRecord:
        return r.ModifyData && r.DeleteRecord;
    // Exporting leaves the data unchanged, so its box counts without ModifyData.
    case DataRight::ExportData:
        return r.ExportData;
    case DataRight::ModifyStructure:
        return r.ModifyData && r.ModifyStructure;
    }
    return false;
}
