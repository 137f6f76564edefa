/*
 * Turns rows of variable definitions into a new project's table and side files, or into additional
 * fields of the open file. Both paths map each row through FieldOfDefinition, create the fields
 * and only then call applyRowDetails, because descriptions, marks and labels belong in records
 * that exist only after the fields do. WriteNewFileMembers borrows VarInfoList as its working
 * store and empties it when done, while AddDefinitionsToOpenFile extends the live list. Neither
 * calls CheckDefinitionName or CleanValueLines, so names and values have to be checked beforehand.
 */
#include "data/variable_definitions.h"

#include "core/file_helpers.h"
#include "core/message_table.h"
#include "core/project_state.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "data/data_set.h"
#include "data/packed_project.h"
#include "data/restructure.h"
#include "data/side_file_text.h"
#include "data/structure_file.h"
#include "data/value_labels_file.h"
#include "platform/xbase/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

bool CreatingNewFile = false;

namespace {

const QString kKeyField = QStringLiteral("R3C_N0");

// Decimal marks of memo and blob fields in the dictionary.
constexpr std::uint8_t kPictureMark = 10;
constexpr std::uint8_t kTextMark = 1;

// The row details that go into a variable's record once its field exists.
// Links name a variable; the record takes its index in `list`.
void applyRowDetails(const VariableDefinition &row, VariableInfoList &list)
{
    VariableInfo *info = list.find(row.name);
    if (!info)
        return;
    info->Description = row.description;
    switch (row.kind) {
    case DefinitionKind::Numeric:
        if (row.isFloat)
            info->Decimal = static_cast<std::uint8_t>(row.decimals);
        break;
    // The mark keeps documents and images apart in the record even where AddDefinitionsToOpenFile
    // has given both fields the letter "T".
    case DefinitionKind::Document: info->Decimal = kTextMark; break;
    case DefinitionKind::Image: info->Decimal = kPictureMark; break;
    case DefinitionKind::Nominal:
        if (!row.linkTo.isEmpty()) {
            // All new records are in the list by now, so a row may link to one defined after it.
            // Its own labels are dropped because a linked variable uses those of its target.
            info->LinkToVar = list.indexOf(row.linkTo.left(10));
            info->ValueLabel.clear();
        } else {
            info->LinkToVar = -1;
            info->ValueLabel = NumberedLabelLines(row.values);
        }
        break;
    default: break;
    }
}

} // namespace

QStringList DefinitionKindTexts()
{
    // kindText picks from this list by the numeric value of the kind, so the order must follow the
    // DefinitionKind enumerators.
    return {QStringLiteral("Nominal/Ordinal"), QStringLiteral("Numeric"),      QStringLiteral("Date"),
            QStringLiteral("Boolean"),         QStringLiteral("Short string"), QStringLiteral("Document"),
            QStringLiteral("Image")};
}

QString VariableDefinition::kindText() const
{
    switch (kind) {
    case DefinitionKind::Numeric:
        return isFloat ? QStringLiteral("Float (%1)").arg(decimals) : QStringLiteral("Integer");
    case DefinitionKind::ShortString: return QStringLiteral("String (%1)").arg(length);
    default: return DefinitionKindTexts().at(static_cast<int>(kind));
    }
}

QString VariableDefinition::extraData() const
{
    switch (kind) {
    case DefinitionKind::Nominal:
        // The leading "@" tells a link to another variable from a list of values.
        return linkTo.isEmpty() ? values.join(QStringLiteral("\r\n")) : QLatin1Char('@') + linkTo;
    case DefinitionKind::Numeric: return isFloat ? QString::number(decimals) : QString();
    case DefinitionKind::ShortString: return QString::number(length);
    default: return {};
    }
}

DefinitionField FieldOfDefinition(const VariableDefinition &row)
{
    switch (row.kind) {
    case DefinitionKind::Boolean: return {QStringLiteral("L"), 1, 0};
    case DefinitionKind::ShortString:
        // The clamp keeps the field width usable: a length of 0 creates a field of 1.
        return {TextFieldType, std::clamp(row.length, 1, kMaxStringLength), 0};
    case DefinitionKind::Document: return {QStringLiteral("T"), 10, 0};
    case DefinitionKind::Date: return {QStringLiteral("D"), 10, 0};
    case DefinitionKind::Image: return {QStringLiteral("G"), 4, 0};
    case DefinitionKind::Numeric:
        if (row.isFloat)
            return {QStringLiteral("B"), 10, std::clamp(row.decimals, 0, kMaxDefinitionDecimals)};
        return {QStringLiteral("I"), 4, 0};
    case DefinitionKind::Nominal: return {QStringLiteral("I"), 4, 0};
    }
    return {QStringLiteral("I"), 4, 0};
}

// The position counts from 0, so a digit is refused only as the first character. Lower case passes
// here but not in CheckDefinitionName, so a name must be in capitals by the time it is checked.
bool NameCharacterAllowed(QChar c, int position)
{
    const bool letter = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    if (letter || c == QLatin1Char('_'))
        return true;
    return position > 0 && c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

const QStringList &ReservedVariableWords()
{
    // The literal is split at single blanks, so each piece but the last has to end with one, or
    // two words would merge across the line break. The list is built once, on the first call.
    static const QStringList words = QStringLiteral(
        "YEAR DATE NUM RECNO ADD INTO ALL IS ALTER JOIN AND LEFT ANY LIKE AS MAX ASC MIN AVG NOT BETWEEN NULL BY ON "
        "COLUMN OR CONSTRAINT ORDER COUNT OUTPUT CREATE OUTER DEFAULT PROCEDURE DELETE SELECT DESC SET DISTINCT SQL "
        "DROP SUM EXECUTE TABLE EXISTS TRUE FALSE UNION FROM UNIQUE GROUP UPDATE HAVING USER IN VALUES INDEX VIEW "
        "INNER WHERE INSERT").split(QLatin1Char(' '));
    return words;
}

// An empty result means the name is acceptable. Duplicates are tested first, so a name that is
// both taken and illegal is reported as existing.
QString CheckDefinitionName(const QString &name, const std::vector<VariableDefinition> &rows,
                            const QStringList &existingFields)
{
    const bool inGrid
        = std::any_of(rows.begin(), rows.end(), [&name](const VariableDefinition &r) { return r.name == name; });
    if (inGrid || existingFields.contains(name, Qt::CaseInsensitive))
        return QStringLiteral("Variable name already exists");
    // "AGE_2" passes; "_AGE", "2AGE" and names of eleven characters do not. The emptiness test
    // must stay ahead of at(0).
    bool legal = !name.isEmpty() && name.size() <= 10 && name.at(0) >= QLatin1Char('A') && name.at(0) <= QLatin1Char('Z');
    for (int i = 1; legal && i < name.size(); ++i) {
        const QChar c = name.at(i);
        legal = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                || c == QLatin1Char('_');
    }
    if (!legal)
        return QStringLiteral("Variable name contains illegal characters");
    // An exact comparison is enough, as only capitals, digits and underscores get this far.
    if (ReservedVariableWords().contains(name))
        return name + QStringLiteral(" is a reserved word. Please use another name!");
    return {};
}

QStringList CleanValueLines(const QStringList &lines)
{
    QStringList values;
    for (const QString &line : lines) {
        const QString v = line.trimmed();
        // The first occurrence stays in its place, which matters because NumberedLabelLines
        // derives codes from positions. Case counts, so "Yes" and "yes" are both kept.
        if (!v.isEmpty() && !values.contains(v))
            values << v;
    }
    return values;
}

// Reduces label lines to bare texts: "2 = 'Female'" gives "Female". Lines without " = " and labels
// starting with "*" are left out, so the result can be shorter than the input.
QStringList LabelsOfLines(const QStringList &labelLines)
{
    QStringList labels;
    for (const QString &line : labelLines) {
        const qsizetype eq = line.indexOf(QLatin1String(" = "));
        if (eq < 0)
            continue;
        QString label = line.mid(eq + 3);
        if (label.startsWith(QLatin1Char('\'')))
            label.remove(0, 1);
        if (label.endsWith(QLatin1Char('\'')))
            label.chop(1);
        label = label.left(255);
        if (!label.startsWith(QLatin1Char('*')))
            labels << label;
    }
    return labels;
}

QStringList NumberedLabelLines(const QStringList &values)
{
    QStringList lines;
    // Codes start at 1: "Male" and "Female" become "1 = 'Male'" and "2 = 'Female'". LabelsOfLines
    // and GetValueLabel search for exactly this " = ".
    for (int i = 0; i < values.size(); ++i)
        lines << QString::number(i + 1) + QStringLiteral(" = '") + values.at(i) + QLatin1Char('\'');
    return lines;
}

QString WriteNewFileMembers(const std::vector<VariableDefinition> &rows, const QString &folder, bool legacy)
{
    // Checked before anything is touched, so a refusal leaves the folder and VarInfoList as they
    // were.
    if (static_cast<int>(rows.size()) > kMaxDataFileVariables)
        return GetIntlString(750);
    SetProjectTextMode(legacy);
    QDir().mkpath(folder);
    // The name is joined directly, so the folder must end with a path separator.
    const QString table = folder + QStringLiteral("NtrProj.dbf");
    VarInfoList.clear();
    try {
        BeginFieldDefs();
        AddTableFieldDef(kKeyField, QStringLiteral("C"), 10, 0);
        std::int64_t read = 0;
        for (const VariableDefinition &row : rows) {
            ShowCaseCount(++read);  // the run window's counter follows the rows
            const DefinitionField f = FieldOfDefinition(row);
            AddTableFieldDef(row.name, f.type, f.length, f.decimals);
        }
        // Members of an earlier project left in the folder would be packed
        // with the new ones.
        for (const char *member : {"NtrProj.dbf", "NtrProj.fpt", "NtrProj.str", "NtrProj.vlb", "NtrProj.set",
                                   "NtrProj.wpj", "NtrProj.opt", "NtrProj.sup"}) {
            const QString found = FindFileNoCase(folder + QLatin1String(member));
            if (QFileInfo::exists(found))
                QFile::remove(found);
        }
        // Must follow the removal loop, which would otherwise delete the table just created.
        CreateTableFromDefs(table);

        xbase::Table t;
        t.open(QFile::encodeName(table).toStdString(), true);
        // The records are made from the fields read back from the table, so they match its actual
        // order and include the key field.
        for (const xbase::Field &f : t.fields())
            VarInfoList.append(NewVariableInfo(QString::fromStdString(f.name), FieldTypeOf(f), FieldSizeOf(f), 0));
        t.close();
        for (const VariableDefinition &row : rows)
            applyRowDetails(row, VarInfoList);
        // Passing the table name sends the file to the new folder instead of next to the open data
        // file. For the same reason the labels are written directly and not through
        // SaveValueLabels.
        SaveStructure(table);
        WriteSideFile(WithExtension(table, QStringLiteral(".vlb")), ValueLabelFileLines(VarInfoList),
                      ProjectSideTextEncoding());
    } catch (const std::exception &e) {
        // Clears the list and deletes the four files made here, so no partial project remains.
        // Members removed earlier are not restored.
        VarInfoList.clear();
        for (const char *ext : {".dbf", ".fpt", ".str", ".vlb"})
            QFile::remove(folder + QStringLiteral("NtrProj") + QLatin1String(ext));
        return QStringLiteral("Could not create table\r\n") + QString::fromUtf8(e.what());
    }
    VarInfoList.clear();
    return {};
}

QString AddDefinitionsToOpenFile(const std::vector<VariableDefinition> &rows)
{
    // The 1 taken off is the key field: 11 records and 3 new rows count as 13 variables.
    if (VarInfoList.count() - 1 + static_cast<int>(rows.size()) > kMaxDataFileVariables)
        return GetIntlString(750);
    QStringList items;
    std::int64_t read = 0;
    for (const VariableDefinition &row : rows) {
        ShowCaseCount(++read);
        const DefinitionField f = FieldOfDefinition(row);
        // The restructure's type letters: text is "C", pictures and
        // documents both binary "T".
        QString letter = f.type;
        if (letter == TextFieldType)
            letter = QStringLiteral("C");
        else if (letter == QLatin1String("G"))
            letter = QStringLiteral("T");
        // An integer row AGE becomes the TAB-separated item AGE, I, 4, 0.
        items << row.name + QLatin1Char('\t') + letter + QLatin1Char('\t') + QString::number(f.length)
                     + QLatin1Char('\t') + QString::number(f.decimals);
    }
    // Has to run before the details are applied, since applyRowDetails silently skips a name that
    // has no record yet.
    AddVariableFields(QString(), items);
    for (const VariableDefinition &row : rows)
        applyRowDetails(row, VarInfoList);
    // A SideFileError from either save passes to the caller, unlike in WriteNewFileMembers, which
    // turns failures into a returned message.
    SaveStructure();
    SaveValueLabels();
    return {};
}
