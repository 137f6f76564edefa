/*
 * Holds the choice of analysis variables as names and derives from it the counts, field indexes,
 * positions and lists on show. Names move between VarList and the X list, the Y list or the
 * weight, and are looked up in VarInfoList without regard to case. IncludeItems, ExcludeItems and
 * PutWeight call UpdateSelectionCounts when they change something, while SetSorted,
 * ClearVariablesClick and RefreshChooserVarList leave that call to their caller. PosListX,
 * PosListY and PosListXY are snapshots: ResolveChosenPositions has to run again once the lists
 * have changed.
 */
#include "analysis/chooser_model.h"

#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "data/variable_info.h"
#include "data/variable_sets.h"
#include "core/shell_services.h"

#include <QHash>
#include <QSet>

#include <algorithm>

int WeightVarIndex = -1;

namespace {

const QString kHiddenKeyField = QStringLiteral("R3C_N0");

bool lessWithoutCase(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// Field index by upper-cased name, built once per use: lists of thousands
// of names are resolved in one pass.
QHash<QString, int> fieldIndexByName()
{
    QHash<QString, int> index;
    index.reserve(VarInfoList.count());
    // insert replaces an earlier entry, so running downwards leaves the lowest index: with AGE at
    // 2 and 7, 7 goes in first and 2 replaces it. FieldIndexOf, which scans upwards, gives the
    // same answer.
    for (int i = VarInfoList.count() - 1; i >= 0; --i)
        index.insert(VarInfoList.at(i).Name.toUpper(), i);  // the first of equal names wins
    return index;
}

bool fitsKind(const VariableInfo &info, int kind)
{
    switch (kind) {
    // Narrower than IsNumericVar, whose range also takes in Boolean and ftTime; a variable absent
    // under this filter can still pass that test.
    case 1:
        return info.VarType == ftSmallint || info.VarType == ftInteger || info.VarType == ftWord
               || info.VarType == ftFloat || info.VarType == ftCurrency || info.VarType == ftBCD;
    case 2:
        // a blob is text unless it holds pictures (content mark 10)
        return info.VarType == ftString || info.VarType == ftMemo || info.VarType == ftWideString
               || (info.VarType == ftBlob && info.Decimal != 10);
    case 3:
        return info.VarType == ftDate || info.VarType == ftTime || info.VarType == ftDateTime;
    case 4:
        return info.VarType == ftBoolean;
    // Reached by kind 0, which takes all types; VariableListNames handles kinds from 5 up before
    // it gets here.
    default:
        return true;
    }
}

QSet<QString> nameSet(const QStringList &names)
{
    return QSet<QString>(names.begin(), names.end());
}

} // namespace

ChooserModel &TheChooser()
{
    static ChooserModel chooser;
    return chooser;
}

// Empties names only: the filter, the sort order, ChooserTarget and the position lists stay. The
// counts come last because they read the emptied lists, and the empty weight name turns
// WeightVarIndex back to -1.
void ClearChooserModel()
{
    ChooserModel &chooser = TheChooser();
    chooser.VarList.clear();
    chooser.IndepList.clear();
    chooser.DepList.clear();
    chooser.WeightVarName.clear();
    UpdateSelectionCounts();
}

void ResetChooserModelSetFilter()
{
    ChooserModel &chooser = TheChooser();
    // Changes the index alone; VarList keeps its names until the next RefreshChooserVarList.
    if (chooser.ListTypeIndex > 4)
        chooser.ListTypeIndex = 0;
}

int NbVarX()
{
    return int(TheChooser().IndepList.size());
}

int NbVarY()
{
    return int(TheChooser().DepList.size());
}

int NbVarXY()
{
    return NbVarX() + NbVarY();
}

int FieldIndexOf(const QString &name)
{
    for (int i = 0; i < VarInfoList.count(); ++i)
        if (QString::compare(VarInfoList.at(i).Name, name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void UpdateSelectionCounts()
{
    if (!DataFileName.isEmpty())
        SetStatusPanel(2, QStringLiteral("X : %1     Y : %2").arg(NbVarX()).arg(NbVarY()));
    const QString weight = TheChooser().WeightVarName;
    // Recomputed even with no data file open. A weight name that is not among the fields gives -1
    // as well.
    WeightVarIndex = weight.isEmpty() ? -1 : FieldIndexOf(weight);
}

void ResolveChosenPositions()
{
    ChooserModel &c = TheChooser();
    const QHash<QString, int> index = fieldIndexByName();
    c.PosListX.clear();
    c.PosListY.clear();
    c.PosListXY.clear();
    for (const QString &name : c.IndepList) {
        // A name that is not found still takes an entry, -1, so that PosListX[k] goes on matching
        // IndepList.at(k - 1). In PosListXY the Y entries follow on: with two X names the first Y
        // is entry 3.
        const int position = index.value(name.toUpper(), -1);
        c.PosListX.append(position);
        c.PosListXY.append(position);
    }
    for (const QString &name : c.DepList) {
        const int position = index.value(name.toUpper(), -1);
        c.PosListY.append(position);
        c.PosListXY.append(position);
    }
}

void LoadChosenVariables()
{
    AnalysisVarNames = TheChooser().IndepList + TheChooser().DepList;
}

bool IsNumericVar(int fieldIndex)
{
    if (fieldIndex < 0 || fieldIndex >= VarInfoList.count())
        return false;
    const TFieldType type = VarInfoList.at(fieldIndex).VarType;
    // Depends on the declaration order of TFieldType: moving or inserting an enumerator between
    // these two ends changes which variables count as numeric.
    return type >= ftSmallint && type <= ftTime;
}

void RemoveNonNumericChoices(bool checkX, bool checkY)
{
    ChooserModel &c = TheChooser();
    // A name the data file lacks counts as not numeric too: FieldIndexOf gives -1, which
    // IsNumericVar refuses.
    auto notNumeric = [](const QString &name) { return !IsNumericVar(FieldIndexOf(name)); };
    QString first;
    for (const QStringList *list : {checkX ? &c.IndepList : nullptr, checkY ? &c.DepList : nullptr}) {
        // A null entry is a list not to be checked. Once the X list has yielded a name the Y list
        // is not searched, since the question names a single variable.
        if (!list || !first.isEmpty())
            continue;
        const auto it = std::find_if(list->begin(), list->end(), notNumeric);
        if (it != list->end())
            first = *it;
    }
    if (!first.isEmpty()) {
        const QString question = first + GetIntlString(809);
        if (AskMessage(question, 2) == mrYes) {
            if (checkX)
                c.IndepList.removeIf(notNumeric);
            if (checkY)
                c.DepList.removeIf(notNumeric);
        } else {
            StopRequested = true;
            InteractionService::instance().noteStopQuestion(question);
        }
    }
    UpdateSelectionCounts();
}

QStringList VariableListNames(int kind, bool sorted)
{
    QStringList names;
    if (kind >= 5) {
        // Filter items from 5 up are the sets, so kind 7 is set 2. An index past the last set
        // gives an empty list.
        const int set = kind - 5;
        if (set < VarSetList.size()) {
            const QHash<QString, int> index = fieldIndexByName();
            for (const QString &member : VarSetList.at(set).Members)
                if (index.contains(member.toUpper()))
                    names << member;
        }
    } else {
        names.reserve(VarInfoList.count());
        for (int i = 0; i < VarInfoList.count(); ++i) {
            const VariableInfo &info = VarInfoList.at(i);
            if (QString::compare(info.Name, kHiddenKeyField, Qt::CaseInsensitive) == 0)
                continue;
            if (fitsKind(info, kind))
                names << info.Name;
        }
    }
    // Names that differ only in case compare equal, and the stable sort leaves them in the order
    // they had.
    if (sorted)
        std::stable_sort(names.begin(), names.end(), lessWithoutCase);
    return names;
}

QStringList VarTypeFilterItems()
{
    QStringList items;
    // These five messages must stay first and five in number: the item's place is used as the
    // kind, so the first set has to land on item 5.
    for (int n = 790; n <= 794; ++n)
        items << GetIntlString(n);
    for (const TVariableSet &set : std::as_const(VarSetList))
        items << set.Name;
    return items;
}

int VarTypeFilterSelection(const QStringList &items, const QString &previousText)
{
    const int i = int(items.indexOf(previousText));
    return i >= 0 ? i : 1;
}

QString IndentedVarDescription(int indent, int fieldIndex)
{
    if (fieldIndex < 0 || fieldIndex >= VarInfoList.count())
        return QString();
    return QString(std::max(indent, 0), u' ') + VarInfoList.at(fieldIndex).Description;
}

namespace {

// Takes the index ready made, so that RefreshChooserVarList builds it once for both chosen lists.
void removeNamesNotIn(QStringList &names, const QHash<QString, int> &fields)
{
    names.removeIf([&](const QString &name) { return !fields.contains(name.toUpper()); });
}

} // namespace

void ChooserModel::RemoveInvalidString(QStringList &names)
{
    removeNamesNotIn(names, fieldIndexByName());
}

void ChooserModel::RefreshChooserVarList()
{
    // The chosen names can be collected before the outdated ones are dropped, since
    // VariableListNames offers current fields only and an outdated name has nothing there to
    // exclude. WeightVarName itself is not dropped here.
    QSet<QString> chosen = nameSet(DepList);
    chosen.unite(nameSet(IndepList));
    if (!WeightVarName.isEmpty())
        chosen.insert(WeightVarName);
    VarList = VariableListNames(ListTypeIndex, VarSorted);
    VarList.removeIf([&](const QString &name) { return chosen.contains(name); });
    const QHash<QString, int> fields = fieldIndexByName();
    removeNamesNotIn(IndepList, fields);
    removeNamesNotIn(DepList, fields);
}

int ChooserModel::IncludeItems(ChosenList target, const QList<int> &selectedRows)
{
    QStringList &dest = list(target);
    QSet<QString> held = nameSet(dest);
    // Flags per row make the order of selectedRows and repeated rows irrelevant: names are moved
    // in VarList order. Rows out of range are ignored, and when none is left nothing changes.
    QList<bool> selected(VarList.size(), false);
    bool any = false;
    for (int row : selectedRows)
        if (row >= 0 && row < VarList.size()) {
            selected[row] = true;
            any = true;
        }
    if (!any)
        return -1;
    // Moving rows 1 and 2 of A, B, C, D leaves A, D. Both moves find one name in kept, so
    // lastMoved is 1 and the row to select is D, the name that followed them.
    QStringList kept;
    kept.reserve(VarList.size());
    int lastMoved = -1;
    for (int i = 0; i < VarList.size(); ++i) {
        const QString &name = VarList.at(i);
        if (selected.at(i) && !held.contains(name)) {
            dest << name;
            held.insert(name);
            lastMoved = int(kept.size());  // the place it leaves in VarList
        } else {
            kept << name;
        }
    }
    VarList = kept;
    UpdateSelectionCounts();
    if (lastMoved < 0 || VarList.isEmpty())
        return -1;
    // The limit matters when the last row was moved: taking D from A, B, C, D gives lastMoved 3,
    // but the last row left is 2.
    return std::min(lastMoved, int(VarList.size()) - 1);
}

int ChooserModel::ExcludeItems(ChosenList target, const QList<int> &selectedRows)
{
    QStringList &source = list(target);
    QList<bool> selected(source.size(), false);
    for (int row : selectedRows)
        if (row >= 0 && row < source.size())
            selected[row] = true;
    QStringList kept;
    QStringList returned;
    int lastRemoved = -1;
    for (int i = 0; i < source.size(); ++i) {
        if (selected.at(i)) {
            returned << source.at(i);
            lastRemoved = int(kept.size());
        } else {
            kept << source.at(i);
        }
    }
    if (returned.isEmpty())
        return -1;
    // Must precede the rebuild below, which leaves out of VarList whatever the chosen lists still
    // hold.
    source = kept;
    if (VarSorted) {
        for (const QString &name : std::as_const(returned))
            insertSorted(name);
    } else {
        RefreshChooserVarList();  // back at their field-order places
    }
    UpdateSelectionCounts();
    if (source.isEmpty())
        return -1;
    // The size is read again here because the rebuild may also have dropped outdated names from
    // this list.
    return std::min(lastRemoved, int(source.size()) - 1);
}

bool ChooserModel::PutWeight(int varListRow)
{
    ChooserTarget = 3;
    bool changed = false;
    // With a weight set the row is ignored. Unsorted, the name goes to the end of VarList and
    // takes its field-order place at the next rebuild. It has to be put back before WeightVarName
    // is cleared.
    if (weightButtonRemoves()) {
        if (VarSorted)
            insertSorted(WeightVarName);
        else
            VarList << WeightVarName;
        WeightVarName.clear();
        changed = true;
    } else if (varListRow >= 0 && varListRow < VarList.size()) {
        WeightVarName = VarList.takeAt(varListRow);
        changed = true;
    }
    if (changed)
        UpdateSelectionCounts();
    return changed;
}

void ChooserModel::SetSorted(bool sorted)
{
    VarSorted = sorted;
    if (sorted)
        std::stable_sort(VarList.begin(), VarList.end(), lessWithoutCase);
    else
        RefreshChooserVarList();
}

void ChooserModel::ClearVariablesClick()
{
    // Emptied first, so that the rebuild no longer excludes these names and they return to VarList
    // if the filter admits them.
    IndepList.clear();
    DepList.clear();
    RefreshChooserVarList();
}

void ChooserModel::insertSorted(const QString &name)
{
    // The binary search needs VarList already sorted by the same comparison; callers check
    // VarSorted first. The name goes after those equal to it.
    const auto at = std::upper_bound(VarList.begin(), VarList.end(), name, lessWithoutCase);
    VarList.insert(at, name);
}
