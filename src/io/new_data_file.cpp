/*
 * Builds a data file set in one forward pass: create() makes and opens the table, records are
 * appended one at a time, and finish() closes the table and writes the side files from the same
 * variable list. Within a record, beginRecord() comes first, then the setters, then postRecord().
 * Variable i is stored in field i + 1 throughout, because field 0 holds the record key. Until
 * finish() has succeeded, destroying the writer removes what it created.
 */
#include "io/new_data_file.h"

#include "core/file_helpers.h"
#include "core/project_state.h"
#include "core/text_format.h"
#include "data/side_file_text.h"
#include "data/structure_file.h"
#include "data/value_labels_file.h"
#include "io/text_export.h"
#include "platform/codepage.h"

#include <QFile>

#include <algorithm>

namespace {

// RichText and Blob share one type word, so the table's field type does not tell them apart. The
// last return serves only a value outside the enum and treats it as a double.
QString typeWord(const NewVariable &v)
{
    switch (v.kind) {
    case NewFieldKind::Integer: return QStringLiteral("I");
    case NewFieldKind::Double: return QStringLiteral("B");
    case NewFieldKind::Date: return QStringLiteral("D");
    case NewFieldKind::DateTime: return QStringLiteral("TIMESTAMP");
    case NewFieldKind::Text: return TextFieldType;
    case NewFieldKind::Memo: return QStringLiteral("M");
    case NewFieldKind::RichText: return QStringLiteral("T");
    case NewFieldKind::Logical: return QStringLiteral("L");
    case NewFieldKind::Blob: return QStringLiteral("T");
    }
    return QStringLiteral("B");
}

// Only Text takes its length from the variable; the other kinds have fixed lengths and ignore the
// width.
int lengthOf(const NewVariable &v)
{
    switch (v.kind) {
    case NewFieldKind::Integer: return 4;
    case NewFieldKind::Text: return v.width;
    case NewFieldKind::Logical: return 1;
    default: return 10;
    }
}

} // namespace

NewDataFileWriter::NewDataFileWriter(const QString &targetBase) : m_base(targetBase) {}

NewDataFileWriter::~NewDataFileWriter()
{
    if (!m_finished)
        discard();
}

void NewDataFileWriter::create(std::vector<NewVariable> variables)
{
    m_variables = std::move(variables);
    const QString table = tableFileName();
    DeleteDataFileSet(table);
    // Set before the table is made, so that a creation failing half-way is also cleaned up by
    // discard().
    m_created = true;

    BeginFieldDefs();
    AddTableFieldDef(QStringLiteral("R3C_N0"), QStringLiteral("C"), 12, 0);
    // Limits are applied to the stored variable itself, so finish() later sees the same values: a
    // width of 0 becomes 1, and 20 decimals become 15.
    for (NewVariable &v : m_variables) {
        if (v.kind == NewFieldKind::Text)
            v.width = std::max(v.width, 1);
        if (v.kind == NewFieldKind::Double)
            v.decimals = std::clamp(v.decimals, 0, 15);
        AddTableFieldDef(v.name, typeWord(v), lengthOf(v), v.kind == NewFieldKind::Double ? v.decimals : 0);
    }
    try {
        CreateTableFromDefs(table);
    } catch (...) {
        // The definitions are held outside this writer; left in place after a failure, they could
        // end up in the next table.
        PendingFieldDefs.clear();
        throw;
    }
    m_table.open(QFile::encodeName(table).toStdString());
    // Nothing reads the new table before finish(): its records go out in
    // large writes instead of two small ones each.
    m_table.beginBufferedAppends();

    // Taken from the field as the opened table reports it, not from the requested kind, since that
    // decides whether setText has to fit the text to the code page.
    m_ansiText.assign(m_variables.size(), false);
    for (std::size_t i = 0; i < m_variables.size(); ++i) {
        const xbase::Field &f = m_table.field(static_cast<int>(i) + 1);
        m_ansiText[i] = f.isText() && !f.unicode;
    }
}

// The key is written here because the setters add 1 to the variable index and so cannot reach
// field 0.
void NewDataFileWriter::beginRecord()
{
    m_table.append();
    m_table.setText(0, RandomRecordKey().toStdString());
}

void NewDataFileWriter::setNull(int variable)
{
    m_table.setNull(variable + 1);
}

void NewDataFileWriter::setNumber(int variable, double value)
{
    m_table.setNumber(variable + 1, value);
}

void NewDataFileWriter::setDate(int variable, double dayNumber)
{
    m_table.setDate(variable + 1, dayNumber);
}

// Text that fits the code page, or goes to another type of field, is passed on unchanged.
// Otherwise it is encoded and decoded again, so that the table receives UTF-8 with the
// replacements already in it, and they are counted for the warning.
void NewDataFileWriter::setText(int variable, std::string_view utf8)
{
    if (m_ansiText[static_cast<std::size_t>(variable)]) {
        const codepage::Encoded enc = codepage::encode(utf8);
        if (!enc.ok()) {
            m_replaced += enc.unencodable;
            m_table.setText(variable + 1, codepage::decode(enc.bytes));
            return;
        }
    }
    m_table.setText(variable + 1, utf8);
}

void NewDataFileWriter::setLogical(int variable, bool value)
{
    m_table.setLogical(variable + 1, value);
}

void NewDataFileWriter::postRecord()
{
    m_table.post();
    ++m_records;
}

void NewDataFileWriter::finish()
{
    // Copied before the table closes, because the loop below still needs the fields.
    const std::vector<xbase::Field> fields = m_table.fields();
    m_table.close();

    VariableInfoList list;
    bool anyLabels = false;
    for (std::size_t i = 0; i < m_variables.size(); ++i) {
        const NewVariable &v = m_variables[i];
        const xbase::Field &f = fields[i + 1];
        // Name, type and size come from the field as created, so the structure file agrees with
        // the table; the decimals come from the variable.
        VariableInfo &info = list.append(NewVariableInfo(QString::fromStdString(f.name), FieldTypeOf(f),
                                                         FieldSizeOf(f), v.decimals));
        info.Description = v.description;
        info.Missing1 = v.missing1;
        info.Missing2 = v.missing2;
        info.Missing3 = v.missing3;
        info.Range2 = v.range2;
        info.Range3 = v.range3;
        info.ValueLabel = v.valueLabels;
        // A negative alignment leaves the one NewVariableInfo chose.
        if (v.alignment >= 0)
            info.Alignment = static_cast<std::uint8_t>(v.alignment);
        // The dictionary counts the hidden key as field 0.
        if (v.linkTo >= 0 && v.linkTo < static_cast<int>(m_variables.size()))
            info.LinkToVar = v.linkTo + 1;
        anyLabels = anyLabels || !v.valueLabels.isEmpty();
    }

    const SideTextEncoding encoding = ProjectSideTextEncoding();
    // Starts with the characters replaced in cells and adds those of the side files, so one
    // warning covers them together.
    std::size_t replaced = m_replaced;
    replaced += WriteSideFile(m_base + QStringLiteral(".str"), StructureFileLines(list, AccessRights{}), encoding);
    if (anyLabels)
        replaced += WriteSideFile(m_base + QStringLiteral(".vlb"), ValueLabelFileLines(list), encoding);
    // Reached only when the side files are written. If one of them throws, the flag stays false
    // and the destructor deletes the whole set.
    m_finished = true;

    WarnReplacedCharacters(replaced, tableFileName());
}

void NewDataFileWriter::discard()
{
    // The table has to be closed before its files are deleted. An error on closing is swallowed,
    // as this also runs from the destructor, where an exception would end the program.
    try {
        if (m_table.isOpen())
            m_table.close();
    } catch (const std::exception &) {
        // The files go next anyway.
    }
    if (m_created)
        DeleteDataFileSet(tableFileName());
    m_created = false;
    // Keeps the destructor from discarding a second time.
    m_finished = true;
}
