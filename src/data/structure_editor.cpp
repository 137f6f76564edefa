/*
 * Edits the dictionary entry of one variable at a time and builds the texts recorded for it.
 * load() copies an entry of the shared VarInfoList into the fields, addLabel and deleteLabels
 * change that copy and set modified, and store() writes it back to the entry at CurrentIndex.
 * step() moves between entries and saves first when modified is set. The free functions hold the
 * rules for field types, label lines and formulas; the VARDEF and VLABELS lines come from the list
 * and not from the fields, so edits not yet stored are absent from them.
 */
#include "data/structure_editor.h"

#include "core/message_table.h"
#include "data/data_set.h"
#include "data/value_labels_file.h"
#include "platform/xbase/field.h"

#include <QLocale>

namespace {

bool isFloating(TFieldType type)
{
    return type == ftFloat || type == ftCurrency || type == ftBCD;
}

bool isBlobLike(TFieldType type)
{
    return type == ftBlob || type == ftMemo;
}

// A recorded value stays on its line: its tabs and line breaks become blanks.
QString oneLine(QString text)
{
    // 0x2020 is the mark EncodeLongDescription writes for a line break, so it becomes a blank as
    // well.
    for (QChar &c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0x2020))
            c = QLatin1Char(' ');
    return text;
}

// The message text has to bring the opening bracket, since only the closing one is added here.
QString sized(int text, int size)
{
    return GetIntlString(text) + QString::number(size) + QLatin1Char(')');
}

} // namespace

QString StructureTypeLabel(const xbase::Field &field, bool holdsPictures)
{
    switch (FieldTypeOf(field)) {
    case ftString:
        return sized(926, field.length);
    case ftSmallint:
        return sized(927, field.length);
    case ftInteger:
        return GetIntlString(928);
    case ftWord:
        return GetIntlString(929) + QStringLiteral(" (") + QString::number(field.length) + QLatin1Char(')');
    case ftBoolean:
        return GetIntlString(930);
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        // The engine's double type has no declared width.
        if (field.type == 'B')
            return QStringLiteral("FLOAT");
        return GetIntlString(923) + QString::number(field.length) + QLatin1Char(',') + QString::number(field.decimals)
               + QLatin1Char(')');
    case ftDate:
        return GetIntlString(931);
    case ftTime:
        return GetIntlString(932);
    case ftDateTime:
        return GetIntlString(933);
    case ftBlob:
        return holdsPictures ? QStringLiteral("IMAGE") : GetIntlString(936);
    case ftMemo:
        return GetIntlString(937);
    case ftWideString:
        return QStringLiteral("Unicode String (") + QString::number(field.length) + QLatin1Char(')');
    default:
        return {};
    }
}

int StructureDecimalsMaximum(const xbase::Field &field)
{
    if (field.type == 'B')
        return 16;
    return field.decimals > 0 ? field.decimals : 1;
}

bool StructureDecimalsShown(TFieldType type)
{
    return isFloating(type);
}

bool StructureMissingEnabled(TFieldType type)
{
    return !IsTextType(type) && type != ftBoolean && !isBlobLike(type);
}

bool StructureKeyShown(TFieldType type)
{
    return type != ftBoolean && !isBlobLike(type);
}

bool KeyValueCharAccepted(TFieldType type, QChar c, QChar decimalSeparator)
{
    // The check sees one character and not the whole value; types in neither group accept every
    // character.
    if (IsTextType(type))
        return c != QLatin1Char(' ');
    if (type == ftSmallint || type == ftInteger || isFloating(type))
        return c.isDigit() || c == QLatin1Char('-') || c == decimalSeparator;
    return true;
}

QString MakeValueLabelLine(const QString &value, const QString &label)
{
    return value.trimmed() + QStringLiteral(" = '") + label.trimmed() + QLatin1Char('\'');
}

bool ValueOfLabelLine(const QString &line, double &value)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    QString text = (eq < 0 ? line : line.left(eq)).trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    value = text.toDouble(&ok);
    return ok;
}

// Lines without a number are skipped. With lines valued 1, 3 and 5, the value 4 leaves after at 1
// and is inserted at row 2, 9 leaves it at 2 and is appended, and 3 replaces row 1. A value below
// them all keeps after at -1 and goes to row 0. The comparison is numeric, so 1.0 matches a line
// written with 1.
LabelPlacement PlaceValueLabel(const QStringList &lines, double value)
{
    int after = -1;
    for (int i = 0; i < lines.size(); ++i) {
        double v = 0;
        if (!ValueOfLabelLine(lines[i], v))
            continue;
        if (v == value)
            return {LabelPlacement::Replace, i};
        if (v < value)
            after = i;
    }
    const int row = after + 1;
    if (row >= lines.size())
        return {LabelPlacement::Append, static_cast<int>(lines.size())};
    return {LabelPlacement::Insert, row};
}

QStringList RecomputeRequest(const QString &name, const QString &formula)
{
    const QString text = formula.trimmed();
    // Only a formula that starts with IF is conditional: DIFF*2 and
    // ATHENS hold the letters without being one.
    if (!text.startsWith(QLatin1String("IF "), Qt::CaseInsensitive))
        return {name, text};
    // The offsets are the keyword lengths with their blanks: 3 for IF, 6 for THEN, 5 for ELSE. IF
    // AGE>5 THEN 1 ELSE 2 gives the condition AGE>5 and the values 1 and 2; without THEN the whole
    // text is returned as a plain formula.
    const QString rest = text.mid(3);
    const qsizetype then = rest.indexOf(QLatin1String(" THEN "), 0, Qt::CaseInsensitive);
    if (then < 0)
        return {name, text};
    const QString condition = rest.left(then).trimmed();
    const QString afterThen = rest.mid(then + 6);
    const qsizetype elsePos = afterThen.indexOf(QLatin1String(" ELSE"), 0, Qt::CaseInsensitive);
    if (elsePos < 0)
        return {name, condition, afterThen.trimmed(), QString()};
    return {name, condition, afterThen.left(elsePos).trimmed(), afterThen.mid(elsePos + 5).trimmed()};
}

QString RecordedLabelText(const QString &description)
{
    QString text = oneLine(description);
    const bool dq = text.contains(QLatin1Char('"'));
    const bool sq = text.contains(QLatin1Char('\''));
    // The outer quotes must not occur inside: 5" pipe becomes '5" pipe', while 5" x 3' becomes "5'
    // x 3'".
    if (dq && sq) {
        text.replace(QLatin1Char('"'), QLatin1Char('\''));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    if (dq)
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString VardefLine(const VariableInfo &v)
{
    QString line = QStringLiteral("VARDEF ") + v.Name + QStringLiteral(" /");
    if (!v.Description.isEmpty())
        line += QStringLiteral(" LABEL ") + RecordedLabelText(v.Description);
    line += QStringLiteral(" WIDTH=") + QString::number(v.DisplayWidth);
    if (isFloating(v.VarType))
        line += QStringLiteral(" DECIMAL=") + QString::number(v.Decimal);
    const auto add = [&line](const char *key, const QString &value) {
        // A blank value leaves its key out altogether, so MISSING2 can appear without MISSING.
        if (!value.trimmed().isEmpty())
            line += QLatin1Char(' ') + QLatin1String(key) + QLatin1Char('=') + oneLine(value.trimmed());
    };
    add("MISSING", v.Missing1);
    add("MISSING2", v.Missing2);
    add("MISSING3", v.Missing3);
    // One word: a key with blanks would end at the first one on replay.
    add("KEY", QString(v.KeyValue).replace(QLatin1Char(' '), QString()));
    return line + QLatin1Char(';');
}

QStringList VlabelsBlock(const VariableInfoList &list, int index, bool withLinked)
{
    const VariableInfo &v = list.at(index);
    // A linked variable whose own list is empty gets no block; with withLinked its name appears in
    // the head line of the variable it links to.
    if (v.ValueLabel.isEmpty())
        return {};
    QString head = QStringLiteral("VLABELS ") + v.Name;
    if (withLinked)
        for (int i = 0; i < list.count(); ++i)
            if (i != index && list.at(i).LinkToVar == index)
                head += QLatin1Char(' ') + list.at(i).Name;
    QStringList lines{head + QStringLiteral(" /")};
    for (int i = 0; i < v.ValueLabel.size(); ++i) {
        QString line = QStringLiteral("  ") + oneLine(v.ValueLabel[i]);
        if (i + 1 == v.ValueLabel.size())
            line += QLatin1Char(';');
        lines << line;
    }
    return lines;
}

QStringList StructureRecordLines(const VariableInfoList &list, bool all, int shownIndex)
{
    // With all false and shownIndex out of range, the result is just the closing empty line.
    QStringList lines;
    if (all) {
        for (const auto &v : list)
            lines << VardefLine(*v);
        lines << QString();
        for (int i = 0; i < list.count(); ++i)
            lines << VlabelsBlock(list, i, true);
    } else if (shownIndex >= 0 && shownIndex < list.count()) {
        lines << VardefLine(list.at(shownIndex));
        lines << VlabelsBlock(list, shownIndex, false);
    }
    lines << QString();
    return lines;
}

// ---- StructureEditor ------------------------------------------------------------

void StructureEditor::load(int index)
{
    CurrentIndex = index;
    const xbase::Field *f = fieldOf ? fieldOf(index) : nullptr;
    // Without a field the limit falls back to 16. This call comes first so that the assignments
    // below have the last word on labels and decimals.
    GetNvarStructure(index, fields, f ? StructureDecimalsMaximum(*f) : 16);
    const VariableInfo &v = VarInfoList.at(index);
    // A link outside the list or to the variable itself counts as none, and store() then writes -1
    // back to the entry.
    LinkToVar = (v.LinkToVar >= 0 && v.LinkToVar < VarInfoList.count() && v.LinkToVar != index) ? v.LinkToVar : -1;
    fields.ValueLabels = LinkToVar >= 0 ? VarInfoList.at(LinkToVar).ValueLabel : v.ValueLabel;
    fields.DecimalsVisible = StructureDecimalsShown(v.VarType);
    modified = false;
}

void StructureEditor::store()
{
    if (CurrentIndex < 0 || CurrentIndex >= VarInfoList.count())
        return;
    // The link is set first, so the entry already holds it when SaveNvarStructure runs.
    VarInfoList.at(CurrentIndex).LinkToVar = LinkToVar;
    SaveNvarStructure(CurrentIndex, fields);
}

void StructureEditor::storeAndSave()
{
    store();
    SaveStructure();
    SaveValueLabels();
    MarkDataModified();
}

bool StructureEditor::step(int delta)
{
    // The range is checked before saving, so a step past either end saves nothing. If saving
    // throws, load() is not reached and the current variable stays with modified still set.
    const int target = CurrentIndex + delta;
    if (target < 0 || target >= VarInfoList.count())
        return false;
    if (modified)
        storeAndSave();
    load(target);
    return true;
}

TFieldType StructureEditor::type() const
{
    return CurrentIndex >= 0 && CurrentIndex < VarInfoList.count() ? VarInfoList.at(CurrentIndex).VarType : ftUnknown;
}

QString StructureEditor::typeLabel() const
{
    const xbase::Field *f = fieldOf ? fieldOf(CurrentIndex) : nullptr;
    if (!f)
        return {};
    return StructureTypeLabel(*f, holdsPictures && holdsPictures(CurrentIndex));
}

std::vector<int> StructureEditor::linkChoiceIndexes() const
{
    // The first entry, -1, stands for no link. linkChoices walks this same list, so a row chosen
    // there can be looked up here.
    std::vector<int> indexes{-1};
    for (int i = 0; i < VarInfoList.count(); ++i)
        if (i != CurrentIndex && !VarInfoList.at(i).ValueLabel.isEmpty())
            indexes.push_back(i);
    return indexes;
}

QStringList StructureEditor::linkChoices() const
{
    QStringList names;
    for (int i : linkChoiceIndexes())
        names << (i < 0 ? GetIntlString(922) : VarInfoList.at(i).Name);
    return names;
}

void StructureEditor::chooseLink(int variable)
{
    if (variable < 0 || variable == CurrentIndex || variable >= VarInfoList.count()) {
        // The lines shown stay: stored, they become the variable's own.
        LinkToVar = -1;
        return;
    }
    // The own labels leave the entry right away, not at store(). The test above excludes
    // CurrentIndex, so clearing does not touch the list copied next.
    VarInfoList.at(CurrentIndex).ValueLabel.clear();
    LinkToVar = variable;
    fields.ValueLabels = VarInfoList.at(variable).ValueLabel;
    modified = true;
}

bool StructureEditor::addLabel(const QString &value, const QString &label)
{
    if (value.trimmed().isEmpty() || label.trimmed().isEmpty())
        return false;
    double number = 0;
    // The value must read as a number to find its place; the line itself keeps the typed form, so
    // 1,5 stays 1,5.
    if (!ValueOfLabelLine(value, number))
        return false;
    const QString line = MakeValueLabelLine(value, label);
    const LabelPlacement place = PlaceValueLabel(fields.ValueLabels, number);
    switch (place.kind) {
    case LabelPlacement::Append:
        fields.ValueLabels.append(line);
        break;
    case LabelPlacement::Insert:
        fields.ValueLabels.insert(place.row, line);
        break;
    case LabelPlacement::Replace:
        // An unset confirmReplace counts as a refusal, which leaves the lines and modified as they
        // were.
        if (!confirmReplace || !confirmReplace())
            return false;
        fields.ValueLabels[place.row] = line;
        break;
    }
    modified = true;
    return true;
}

void StructureEditor::deleteLabels(const QList<int> &rows)
{
    QList<int> sorted = rows;
    // Going from the highest row down keeps the remaining indexes valid: for rows 1 and 3,
    // removing 1 first would shift the old row 3 to 2. Pass each row once, since a repeated one
    // would remove its follower too.
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    for (int row : sorted)
        if (row >= 0 && row < fields.ValueLabels.size())
            fields.ValueLabels.removeAt(row);
    if (!rows.isEmpty())
        modified = true;
}
