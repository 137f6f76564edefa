/*
 * Keeps the variable sets in VarSetList and mirrors them as tab captions. Reading parses the side
 * file's lines into the list and fills the captions; saving writes the list back and has
 * UpdateSets rebuild the captions from it. Both paths end in notifyTabs, once the captions and
 * selection are final.
 */
#include "data/variable_sets.h"

#include "core/file_helpers.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/startup_state.h"
#include "data/side_file_text.h"

#include <QFileInfo>

VariableSetList VarSetList;
VariableSetTabs SetTabs;

namespace {

constexpr int kAllCaption = 790;

void notifyTabs()
{
    // Calling an empty std::function throws, so the list can be used before a tab bar has set its
    // callback.
    if (SetTabs.changed)
        SetTabs.changed();
}

} // namespace

void VariableSetTabs::reset()
{
    captions = QStringList{GetIntlString(kAllCaption)};
    selected = 0;
}

VariableSetsReadResult ParseVariableSetLines(const QStringList &lines, const QStringList &fieldNames,
                                             VariableSetList &sets)
{
    VariableSetsReadResult result;
    sets.clear();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('\t'))) {
            if (sets.isEmpty()) {
                // The first such line alone is remembered, counted from 1, so 0 can mean that none
                // was found.
                if (result.firstDamagedLine == 0)
                    result.firstDamagedLine = static_cast<int>(i + 1);
                continue;
            }
            const QString member = line.mid(1, kMaxSetMemberLength);
            // With a field AGE, a member line "age" is stored as AGE. A member that matches no
            // field is dropped without being reported as damaged.
            for (const QString &field : fieldNames) {
                if (field.compare(member, Qt::CaseInsensitive) == 0) {
                    sets.last().Members << field;
                    break;
                }
            }
            continue;
        }
        // The stored name is cut to 30 characters while the caption keeps the whole line, so the
        // two can differ until UpdateSets runs.
        sets.append(TVariableSet{line.left(kMaxSetNameLength), {}});
        result.captions << line;
    }
    return result;
}

QStringList VariableSetFileLines(const VariableSetList &sets)
{
    QStringList lines;
    for (const TVariableSet &set : sets) {
        lines << OneLineText(set.Name);
        // The TAB is added outside OneLineText, which would turn it into a blank and make the
        // member read back as a set name.
        for (const QString &member : set.Members)
            lines << QLatin1Char('\t') + OneLineText(member);
    }
    return lines;
}

void ReadVariableSets(const QStringList &fieldNames)
{
    VarSetList.clear();
    SetTabs.reset();
    const QString path = DataFileName.isEmpty() ? QString() : SideFilePath(DataFileName, QStringLiteral("set"));
    const SideFileLines file = path.isEmpty() ? SideFileLines{} : ReadSideFileLines(path);
    // Reading goes on after the message, which leaves no sets and the first tab alone.
    if (file.state == SideFileLines::State::Unreadable)
        ShowErrorMessage(QStringLiteral("Unable to read %1: %2").arg(path, file.error));
    if (file.state == SideFileLines::State::Read) {
        const VariableSetsReadResult result = ParseVariableSetLines(file.lines, fieldNames, VarSetList);
        // Until the tabs are next rebuilt they show each set's whole line.
        SetTabs.captions << result.captions;
        if (result.firstDamagedLine > 0)
            ShowErrorMessage(QStringLiteral("The variable sets file %1 names a member before any set at line %2; "
                                            "that line was skipped.")
                                 .arg(QFileInfo(path).fileName())
                                 .arg(result.firstDamagedLine));
    }
    SetTabs.selected = 0;
    notifyTabs();
}

void SaveVariableSets()
{
    const QString path = DataSideFilePath(QStringLiteral("set"));
    if (VarSetList.isEmpty()) {
        // Otherwise the sets deleted last would come back at the next open.
        if (QFileInfo::exists(path) && !ForceDeleteFile(path))
            throw SideFileError(path, QStringLiteral("Unable to delete %1").arg(path));
    } else {
        const std::size_t replaced = WriteSideFile(path, VariableSetFileLines(VarSetList), SideTextEncoding::Ansi);
        WarnUnencodableCharacters(path, replaced);
    }
    UpdateSets();
}

void UpdateSets()
{
    // The selected caption must be taken before the list is replaced, because indices shift. With
    // tab 2 selected in All, A, B, deleting A leaves All, B, and the search finds B at 1. A
    // selected set that was renamed is no longer found and tab 0 is selected.
    const QString current = SetTabs.selected >= 0 && SetTabs.selected < SetTabs.captions.size()
                                ? SetTabs.captions.at(SetTabs.selected)
                                : QString();
    SetTabs.captions = QStringList{GetIntlString(kAllCaption)};
    for (const TVariableSet &set : VarSetList)
        SetTabs.captions << set.Name;
    const int found = static_cast<int>(SetTabs.captions.indexOf(current));
    SetTabs.selected = found < 0 ? 0 : found;
    notifyTabs();
}
