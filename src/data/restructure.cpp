/*
 * Changes the fields of the shared data table and then brings the in-memory dictionary, label
 * links and variable sets into line with it. A structural operation asks for its data right, opens
 * a scoped session that closes the table at the end, and passes the engine a definition string.
 * The dictionary is touched only after the engine has accepted the change. Label links are list
 * positions rather than names, so deleting and reordering build a map from old to new indexes. The
 * remaining functions mark and test fields as pictures or text and split structure lines.
 */
#include "data/restructure.h"

#include "core/interaction.h"
#include "core/file_helpers.h"
#include "core/message_boxes.h"
#include "core/project_state.h"
#include "core/settings_text.h"
#include "core/startup_state.h"
#include "core/shell_services.h"
#include "data/case_editing.h"
#include "data/data_set.h"
#include "data/query_text.h"
#include "data/side_file_text.h"
#include "data/structure_file.h"
#include "data/value_labels_file.h"
#include "data/variable_info.h"
#include "data/variable_sets.h"
#include "platform/xbase/table.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <functional>
#include <map>
#include <vector>

namespace {

xbase::Table &dataTable()
{
    return TheDataSet().Table1;
}

// The table open for the operation; closed again at the end, whatever
// happens (every operation leaves it closed for the caller's reopen).
class TableSession
{
public:
    // A table that is already open is reused, but is closed at the end just like one opened here.
    // The indexes are closed before any restructuring starts.
    TableSession()
    {
        xbase::Table &t = dataTable();
        if (!t.isOpen()) {
            if (DataFileName.isEmpty())
                throw RestructureError(QStringLiteral("No data file is open"));
            try {
                t.open(DataFileName.toStdString());
            } catch (const std::exception &e) {
                m_busy.restore();
                throw RestructureError(QString::fromUtf8(e.what()));
            }
        }
        CloseTableIndexes(t);
    }
    ~TableSession()
    {
        // An exception leaving a destructor would end the program, above all while a
        // RestructureError is already unwinding, so a failing close is swallowed.
        try {
            if (dataTable().isOpen())
                dataTable().close();
        } catch (const std::exception &) {
        }
    }
    TableSession(const TableSession &) = delete;
    TableSession &operator=(const TableSession &) = delete;

    // Runs the engine's restructure; its message becomes a RestructureError.
    void restructure(const QString &add, const QString &remove, const QString &change)
    {
        try {
            dataTable().restructure(add.toStdString(), remove.toStdString(), change.toStdString());
        } catch (const std::exception &e) {
            throw RestructureError(QString::fromUtf8(e.what()));
        }
    }

private:
    ScopedBusyIndicator m_busy;
};

bool isValidVariableName(const QString &name)
{
    // One letter plus up to nine more characters gives the limit of 10. Lower case is refused: AGE
    // passes, "age" does not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Z][A-Z0-9_]{0,9}$"));
    return pattern.match(name).hasMatch();
}

int fieldIndexOf(const QString &name)
{
    return dataTable().fieldIndex(name.toStdString());
}

// Names that may become new fields: checked before anything changes.
void checkNewNames(const QStringList &names)
{
    // The table must be open, since it is asked for existing names. `seen` catches a name given
    // twice in one batch, which the table cannot know yet; an exact comparison is enough because
    // valid names are all upper case.
    QStringList seen;
    for (const QString &name : names) {
        if (!isValidVariableName(name))
            throw RestructureError(QStringLiteral("Invalid variable name \"%1\": a name has 1 to 10 characters "
                                                  "A-Z, 0-9 and \"_\" and begins with a letter A-Z")
                                       .arg(name));
        if (fieldIndexOf(name) >= 0 || seen.contains(name))
            throw RestructureError(QStringLiteral("Variable %1 already exists").arg(name));
        seen << name;
    }
}

QString upperLetter(const QString &letter)
{
    // Just the first letter after trimming counts, and an empty text stays empty.
    return letter.trimmed().left(1).toUpper();
}

// The type part of a field's definition when the definition grammar has a
// word for it; empty otherwise, which the engine reads as "keep the type".
QString ownTypeDefinition(const xbase::Field &f)
{
    // The figures for a double are constants, not the field's own decimals. Renaming and
    // reordering therefore depend on the engine keeping length and decimals when the type word
    // names the field's present kind.
    switch (FieldTypeOf(f)) {
    case ftString:
        return QStringLiteral("CHAR,%1").arg(f.length);
    case ftWideString:
        return QStringLiteral("NVARCHAR,%1").arg(f.length);
    case ftSmallint:
        return QStringLiteral("INTEGER,2,NULL");
    case ftInteger:
        return QStringLiteral("INTEGER,4,NULL");
    case ftBoolean:
        return QStringLiteral("LOGICAL,1,NULL");
    case ftFloat:
        return QStringLiteral("DOUBLE,10,0,NULL");
    case ftDate:
        return QStringLiteral("DATE,8,NULL");
    case ftBlob:
        return QStringLiteral("BINARY,10");
    case ftMemo:
        return QStringLiteral("MEMO,10");
    default:
        return {};
    }
}

void saveStructureAndLabels()
{
    SaveStructure();
    SaveValueLabels();
}

// Keeps every LinkToVar pointing at the same variable after the records
// moved (oldToNew: old index -> new index, -1 when the variable went). A
// link to a variable that went becomes a copy of its labels. True when any
// labels were copied.
bool remapLinks(const std::vector<int> &oldToNew, const std::vector<QStringList> &oldLabels)
{
    // Both vectors are indexed by the positions from before the change, while VarInfoList already
    // has its new order. A negative link means the variable has labels of its own.
    bool copied = false;
    for (auto &info : VarInfoList) {
        const int link = info->LinkToVar;
        if (link < 0)
            continue;
        // A link beyond the old list had no target, so it is dropped and there are no labels to
        // copy.
        if (link >= static_cast<int>(oldToNew.size())) {
            info->LinkToVar = -1;
            continue;
        }
        const int moved = oldToNew[static_cast<std::size_t>(link)];
        if (moved >= 0) {
            info->LinkToVar = moved;
        } else {
            info->ValueLabel = oldLabels[static_cast<std::size_t>(link)];
            info->LinkToVar = -1;
            copied = true;
        }
    }
    return copied;
}

std::vector<QStringList> labelsBefore()
{
    // Call this before records are removed or moved, because the labels are looked up by position.
    std::vector<QStringList> labels;
    for (int i = 0; i < VarInfoList.count(); ++i)
        labels.push_back(VarInfoList.labelsOf(i));
    return labels;
}

QStringList setStructureColumn(const QString &line, const QString &name, const QString &value, bool &changed)
{
    // The split gives 18 columns even for a short line, so index 4 is there to write to. The name
    // is compared with case.
    QStringList columns = SplitStructureLine(line, 18);
    if (columns.value(0) == name) {
        columns[4] = value;
        changed = true;
    }
    return columns;
}

void markVariable(const QString &Name, const QString &StrFileName, int mark)
{
    // The structure file is handled first and the dictionary record second, so an exception while
    // rewriting the file skips the record as well. Lines of other variables are written back
    // unchanged, and a file without the variable is not rewritten.
    try {
        if (!StrFileName.isEmpty()) {
            const QString path = FindFileNoCase(StrFileName);
            if (QFileInfo::exists(path)) {
                const SideFileLines file = ReadSideFileLines(path);
                if (file.state == SideFileLines::State::Read) {
                    QStringList lines;
                    bool changed = false;
                    for (const QString &line : file.lines) {
                        bool hit = false;
                        QStringList columns = setStructureColumn(line, Name, QString::number(mark), hit);
                        if (hit) {
                            // The last column keeps the tab SplitStructureLine added.
                            QString &last = columns.last();
                            // A line with fewer than 18 columns has an empty last column with no
                            // tab to remove; it is written back padded to 18.
                            if (last.endsWith(QLatin1Char('\t')))
                                last.chop(1);
                            lines << columns.join(QLatin1Char('\t'));
                            changed = true;
                        } else {
                            lines << line;
                        }
                    }
                    if (changed)
                        SaveListToFile(lines, path);
                }
            }
        }
        if (VariableInfo *info = VarInfoList.find(Name))
            info->Decimal = static_cast<std::uint8_t>(mark);
    } catch (const std::exception &) {
    }
}

VariableInfo *infoOfField(const xbase::Table &table, const QString &fieldName)
{
    if (VariableInfo *info = VarInfoList.find(fieldName))
        return info;
    // Falling back to the position assumes that the dictionary lists the variables in the order of
    // the table's fields.
    const int index = table.fieldIndex(fieldName.toStdString());
    return index >= 0 && index < VarInfoList.count() ? &VarInfoList[index] : nullptr;
}

} // namespace

QString NewFieldDefinition(const QString &Name, const QString &TypeLetter, int Size, int Decimals)
{
    // Size matters for text and Decimals for doubles; the other types have fixed figures. A letter
    // that matches none of the cases ends up as a double.
    const QString letter = upperLetter(TypeLetter);
    if (letter == QLatin1String("C") || letter == QLatin1String("K"))
        return Name + QLatin1Char(',') + TextFieldType + QLatin1Char(',') + QString::number(Size);
    if (letter == QLatin1String("D"))
        return Name + QStringLiteral(",DATE,1,NULL");
    if (letter == QLatin1String("I"))
        return Name + QStringLiteral(",INTEGER,4,NULL");
    if (letter == QLatin1String("@"))
        return Name + QStringLiteral(",TIMESTAMP,NULL");
    if (letter == QLatin1String("L"))
        return Name + QStringLiteral(",LOGICAL,1,NULL");
    if (letter == QLatin1String("M"))
        return Name + QStringLiteral(",MEMO,10");
    if (letter == QLatin1String("T"))
        return Name + QStringLiteral(",BINARY,4");
    return Name + QStringLiteral(",DOUBLE,10,") + QString::number(Decimals) + QStringLiteral(",NULL");
}

QString FieldTypeDefinition(const QString &FieldName)
{
    const xbase::Table &t = dataTable();
    const int index = t.fieldIndex(FieldName.toStdString());
    // An unknown field gives an empty text without a message; the message box is for a field whose
    // type has no word in the definition grammar.
    if (index < 0)
        return {};
    const xbase::Field &f = t.field(index);
    const QString definition = ownTypeDefinition(f);
    if (definition.isEmpty())
        ShowMessageText(QString::number(FieldTypeOf(f)));
    return definition;
}

void AddNewVariable(const QString &FileName, const QString &Name, const QString &TypeLetter, int Size,
                    int Decimals)
{
    requireRight(DataRight::CreateVar);
    (void)FileName;
    const QString letter = upperLetter(TypeLetter);
    {
        // The inner block ends the session, and so closes the table, before the dictionary is
        // saved. The name check sits inside it because it needs the open table.
        TableSession session;
        checkNewNames({Name});
        session.restructure(NewFieldDefinition(Name, letter, Size, Decimals), {}, {});
        // The type is read back from the created field, so the dictionary records what the engine
        // made rather than what the letter asked for.
        const xbase::Field &f = dataTable().field(fieldIndexOf(Name));
        int decimals = 0;
        int width = Size;
        if (letter == QLatin1String("B") || letter == QLatin1String("F") || letter == QLatin1String("N"))
            decimals = 2;
        else if (letter == QLatin1String("L"))
            width = static_cast<int>(Name.size());
        else if (FieldTypeOf(f) == ftFloat)
            decimals = Decimals;
        InitNewVar(Name, FieldTypeOf(f), width, decimals);
    }
    SaveStructure();
    AddToCurrentSet(Name, true);
}

void AddVariableFields(const QString &FileName, const QStringList &Items)
{
    requireRight(DataRight::CreateVar);
    (void)FileName;
    struct Item
    {
        QString name, letter;
        int size = 0, decimals = 0;
    };
    std::vector<Item> items;
    QStringList definitions, names;
    for (const QString &text : Items) {
        const QStringList parts = text.split(QLatin1Char('\t'));
        Item item;
        // Missing columns read as empty text, and a size or decimals that is no number becomes 0.
        // "AGE<tab>F<tab>10<tab>2" gives AGE, letter B, size 10 and 2 decimals.
        item.name = parts.value(0).trimmed();
        item.letter = upperLetter(parts.value(1));
        if (item.letter == QLatin1String("F"))
            item.letter = QStringLiteral("B");
        item.size = parts.value(2).trimmed().toInt();
        item.decimals = parts.value(3).trimmed().toInt();
        items.push_back(item);
        names << item.name;
        definitions << NewFieldDefinition(item.name, item.letter, item.size, item.decimals);
    }
    // Returning before a session exists leaves an open table open.
    if (items.empty())
        return;
    {
        TableSession session;
        checkNewNames(names);
        // The definitions are joined with ";" into a single engine call, so the whole batch is one
        // restructure.
        session.restructure(definitions.join(QLatin1Char(';')), {}, {});
        for (const Item &item : items) {
            // The record takes the type of the field as created.
            const TFieldType type = FieldTypeOf(dataTable().field(fieldIndexOf(item.name)));
            // A logical variable is recorded with the length of its name as width, for example 6
            // for SMOKER.
            const int width = item.letter == QLatin1String("L") ? static_cast<int>(item.name.size()) : item.size;
            InitNewVar(item.name, type, width, type == ftFloat ? item.decimals : 0);
        }
    }
    // The save flag is set just for the last item, so the sets file is written at most once for
    // the batch.
    for (std::size_t i = 0; i < items.size(); ++i)
        AddToCurrentSet(items[i].name, i + 1 == items.size());
    SaveStructure();
}

void DeleteVariableFields(const QString &FileName, const QStringList &Names)
{
    requireRight(DataRight::DeleteVar);
    (void)FileName;
    if (Names.isEmpty())
        return;
    {
        // If the engine refuses, the exception leaves here, before any record or set has been
        // changed.
        TableSession session;
        session.restructure({}, Names.join(QLatin1Char(';')), {});
    }

    // The labels and the size of the map are taken while the deleted records are still in the
    // list; remapLinks needs both in terms of the old positions.
    const std::vector<QStringList> oldLabels = labelsBefore();
    std::vector<int> oldToNew(static_cast<std::size_t>(VarInfoList.count()));
    std::vector<bool> gone(oldToNew.size(), false);
    // Each name marks at most one record, the first one not marked yet. A name without a record is
    // passed over.
    for (const QString &name : Names) {
        for (int i = 0; i < VarInfoList.count(); ++i) {
            if (!gone[static_cast<std::size_t>(i)] && VarInfoList[i].Name.compare(name, Qt::CaseInsensitive) == 0) {
                gone[static_cast<std::size_t>(i)] = true;
                break;
            }
        }
    }
    // Survivors are numbered in sequence. With four variables and the second deleted the map is 0,
    // -1, 1, 2: a link to 3 becomes 2, and a link to 1 becomes a copy of the labels.
    int next = 0;
    for (std::size_t i = 0; i < gone.size(); ++i)
        oldToNew[i] = gone[i] ? -1 : next++;
    // Removing from the end keeps the lower indexes valid, so `gone` still fits the list.
    for (int i = VarInfoList.count() - 1; i >= 0; --i)
        if (gone[static_cast<std::size_t>(i)])
            VarInfoList.removeAt(i);
    // The current record may be one of those just removed.
    CurVarInfo = nullptr;
    const bool copied = remapLinks(oldToNew, oldLabels);

    bool setsChanged = false;
    for (TVariableSet &set : VarSetList) {
        for (const QString &name : Names) {
            for (int m = static_cast<int>(set.Members.size()) - 1; m >= 0; --m) {
                if (set.Members[m].compare(name, Qt::CaseInsensitive) == 0) {
                    set.Members.removeAt(m);
                    setsChanged = true;
                }
            }
        }
    }
    // The structure is saved in any case, the labels and the sets just when this deletion changed
    // them.
    SaveStructure();
    if (copied)
        SaveValueLabels();
    if (setsChanged)
        SaveVariableSets();
    SetMainGauge(0);
}

void RenameVariable(const QString &FileName, const QString &OldName, const QString &NewName)
{
    requireRight(DataRight::ModifyStructure);
    (void)FileName;
    {
        TableSession session;
        // A name that differs just in case skips the clash test, but an invalid one still goes to
        // checkNewNames, which raises the error for it.
        const int index = fieldIndexOf(OldName);
        if (index < 0)
            throw RestructureError(QStringLiteral("Variable %1 not found").arg(OldName));
        // A new spelling of the same name is no clash with the field itself.
        if (OldName.compare(NewName, Qt::CaseInsensitive) != 0 || !isValidVariableName(NewName))
            checkNewNames({NewName});
        // Without retyping: the engine renames a field whose type word names
        // its own kind, and keeps its length and decimals.
        const QString definition = ownTypeDefinition(dataTable().field(index));
        // The change entry is old name, new name and type, such as "AGE,YEARS,DOUBLE,10,0,NULL".
        // For a type without a word the entry ends with the comma, which leaves the type alone.
        session.restructure({}, {}, OldName + QLatin1Char(',') + NewName + QLatin1Char(',') + definition);
    }
    // When the direct lookup finds nothing, the list is searched again without regard to case.
    if (VariableInfo *info = VarInfoList.find(OldName)) {
        info->Name = NewName;
    } else {
        for (auto &info : VarInfoList)
            if (info->Name.compare(OldName, Qt::CaseInsensitive) == 0)
                info->Name = NewName;
    }
    for (TVariableSet &set : VarSetList)
        for (QString &member : set.Members)
            if (member.compare(OldName, Qt::CaseInsensitive) == 0)
                member = NewName;
    // The filter and the sort follow the variable; AGE never touches WAGE
    // nor the literal 'AGE'.
    DataSet &data = TheDataSet();
    data.FilterStr = ReplaceIdentifier(data.FilterStr, OldName, NewName);
    data.SortExp = ReplaceIdentifier(data.SortExp, OldName, NewName);
    saveStructureAndLabels();
    SaveVariableSets();
}

void ApplyVariableOrder(const QStringList &order)
{
    requireRight(DataRight::ModifyStructure);
    QStringList newOrder;
    {
        TableSession session;
        xbase::Table &t = dataTable();
        QStringList changes;
        for (int i = 0; i < t.fieldCount(); ++i) {
            const xbase::Field &f = t.field(i);
            const QString name = QString::fromStdString(f.name);
            // The key field gets no change entry and needs no place in `order`.
            if (IsKeyFieldName(name))
                continue;
            // Places count from 1. With the order SEX, AGE, a double AGE yields
            // "AGE,AGE,DOUBLE,10,0,NULL,(2)".
            int p = -1;
            for (int k = 0; k < order.size(); ++k)
                if (order[k].compare(name, Qt::CaseInsensitive) == 0)
                    p = k + 1;
            // This is thrown while the changes are still being collected, so the table has not
            // been restructured yet.
            if (p < 0)
                throw RestructureError(QStringLiteral("Variable %1 is missing from the new order").arg(name));
            changes << name + QLatin1Char(',') + name + QLatin1Char(',') + ownTypeDefinition(f) + QStringLiteral(",(")
                           + QString::number(p) + QLatin1Char(')');
        }
        session.restructure({}, {}, changes.join(QLatin1Char(';')));
        // The resulting order is read back from the table, key field included, and this list
        // rather than `order` guides the dictionary.
        for (int i = 0; i < t.fieldCount(); ++i)
            newOrder << QString::fromStdString(t.field(i).name);
    }
    SetMainGauge(0);

    // The dictionary follows the fields, and the links their variables.
    if (VarInfoList.count() != newOrder.size())
        return;
    std::vector<int> oldToNew(static_cast<std::size_t>(VarInfoList.count()), -1);
    std::vector<int> newToOld;
    for (const QString &name : newOrder) {
        int old = -1;
        for (int i = 0; i < VarInfoList.count(); ++i)
            if (VarInfoList[i].Name.compare(name, Qt::CaseInsensitive) == 0)
                old = i;
        // A field without a record stops the work before any record has moved, so the dictionary
        // and its files stay as they were.
        if (old < 0)
            return;
        newToOld.push_back(old);
    }
    // This inverts the map: if the new places hold the old indexes 2, 0, 1, then old 0 goes to 1,
    // old 1 to 2 and old 2 to 0.
    for (std::size_t n = 0; n < newToOld.size(); ++n)
        oldToNew[static_cast<std::size_t>(newToOld[n])] = static_cast<int>(n);
    const std::vector<QStringList> oldLabels = labelsBefore();
    for (int n = 0; n < static_cast<int>(newToOld.size()); ++n) {
        // Move the record now at the old index of place n into place n.
        const QString &wanted = newOrder[n];
        // Places before n are already settled, so the search starts at n. Each move shifts the
        // records in between, which is why the record is looked up by name and not by its old
        // index.
        int from = n;
        while (from < VarInfoList.count() && VarInfoList[from].Name.compare(wanted, Qt::CaseInsensitive) != 0)
            ++from;
        if (from != n && from < VarInfoList.count())
            VarInfoList.move(from, n);
    }
    // The result can be ignored because the labels are saved next in any case.
    remapLinks(oldToNew, oldLabels);
    saveStructureAndLabels();
}

void AddToCurrentSet(const QString &Name, bool Save)
{
    // Tab 0 shows all variables and has no set behind it, so tab 1 belongs to VarSetList[0].
    // Without a matching set the function returns before saving, even when Save is true.
    const int tab = SetTabs.selected;
    if (tab <= 0 || tab - 1 >= VarSetList.size())
        return;
    QStringList &members = VarSetList[tab - 1].Members;
    if (!members.contains(Name, Qt::CaseInsensitive))
        members << Name;
    if (Save)
        SaveVariableSets();
}

void MarkImageVariable(const QString &Name, const QString &StrFileName)
{
    markVariable(Name, StrFileName, 10);
}

void MarkTextVariable(const QString &Name, const QString &StrFileName)
{
    markVariable(Name, StrFileName, 1);
}

namespace {

// The test of IsImageField, with the value read only when the mark asks
// for it.
bool imageByMark(VariableInfo &info, const xbase::Field &field, const std::function<std::string()> &value)
{
    // The mark in Decimal works as a cache. Just 0 and 2 call `value`; the answer is then stored
    // as 10 or 1, so later calls for the same variable read no data.
    switch (info.Decimal) {
    case 10:
        return true;
    case 1:
        return false;
    case 0:
    case 2: {
        const std::string bytes = value();
        // An empty cell says nothing about the variable.
        if (bytes.empty())
            return false;
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        const bool picture = bytes.rfind("IMG=", 0) == 0;
        info.Decimal = picture ? 10 : 1;
        return picture;
    }
    default:
        return field.kind == xbase::FieldKind::Blob;
    }
}

} // namespace

bool IsImageField(const xbase::Table &Table, const QString &FieldName)
{
    try {
        VariableInfo *info = infoOfField(Table, FieldName);
        const int index = Table.fieldIndex(FieldName.toStdString());
        if (!info || index < 0)
            return false;
        // The value comes from the table's current record and is fetched only if the mark leaves
        // the question open. The test may update the dictionary record although the table is
        // const.
        return imageByMark(*info, Table.field(index), [&] { return Table.getBytes(index); });
    } catch (const std::exception &) {
        return false;
    }
}

bool IsImageFieldAt(const xbase::Table &Table, int FieldIndex, std::uint32_t Recno)
{
    try {
        // One index serves both the table and the dictionary, so their orders must agree; the name
        // lookup of IsImageField is not made here.
        if (FieldIndex < 0 || FieldIndex >= VarInfoList.count() || FieldIndex >= Table.fieldCount())
            return false;
        return imageByMark(VarInfoList[FieldIndex], Table.field(FieldIndex),
                           [&] { return Table.getBytesAt(Recno, FieldIndex); });
    } catch (const std::exception &) {
        return false;
    }
}

bool IsNotImageField(const xbase::Table &Table, const QString &FieldName)
{
    try {
        // An unknown field is no image field, so the answer for it is true.
        return !IsImageField(Table, FieldName);
    } catch (...) {
        return true;
    }
}

bool IsBinaryField(const xbase::Table &Table, const QString &FieldName)
{
    try {
        const int index = Table.fieldIndex(FieldName.toStdString());
        return index >= 0 && Table.field(index).kind == xbase::FieldKind::Blob && Table.field(index).isBinaryMemo();
    } catch (const std::exception &) {
        return false;
    }
}

QStringList SplitStructureLine(const QString &Line, int Count)
{
    // The added tab ends the last real column like the others. "a<tab>b<tab>c" with Count 3 gives
    // "a", "b" and "c<tab>"; with Count 5 it gives "a", "b", "c" and two empty columns.
    QString rest = Line + QLatin1Char('\t');
    QStringList columns;
    for (int i = 1; i < Count; ++i) {
        const int tab = rest.indexOf(QLatin1Char('\t'));
        if (tab < 0) {
            columns << QString();
            continue;
        }
        columns << rest.left(tab);
        rest = rest.mid(tab + 1);
    }
    columns << rest;
    return columns;
}

int VariableIndexNoCase(const VariableInfoList &variables, const QString &name)
{
    // The first match wins when names differ just in case.
    for (int i = 0; i < variables.count(); ++i)
        if (variables[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
