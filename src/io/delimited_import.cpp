/*
 * Turns a delimited text file into a data file by walking the same in-memory text twice.
 * ImportDelimitedTextFile decides on tabs from the file name and shows the error,
 * ImportDelimitedText adds the progress window and the clean-up, and importText does the work. Its
 * first pass gathers one ColumnStats per header; these become the variables, and the second pass
 * converts cells to the types the writer reports for them. Problems met while parsing or writing
 * travel as exceptions to the end of importText, which turns them into fields of the result.
 */
#include "io/delimited_import.h"

#include "core/file_helpers.h"
#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/shared_flags.h"
#include "data/side_file_text.h"
#include "io/delimited_text.h"
#include "io/import_progress.h"
#include "io/variable_names.h"

#include <QFile>
#include <QFileInfo>

#include <string>

// Nothing here clears the flag: left set, it would make a later ".csv" split at tabs too.
bool ForceTabImport = false;

namespace {

using delimited::ColumnType;
using delimited::ParseError;

// Both passes report progress, and so notice a stop, after records 1024, 2048 and so on; a shorter
// file runs through without a check.
constexpr std::int64_t kRecordsBetweenChecks = 1024;

// Must be called in column order with one shared list, since MakeImportName gets `names` to work
// with across the columns. `position` counts from 1. Only Double carries decimals and only Text a
// width.
NewVariable variableFor(const QString &header, int position, const delimited::ColumnStats &stats,
                        QStringList &names)
{
    NewVariable v;
    v.name = MakeImportName(header, position, names);
    v.description = ImportNameDescription(header.trimmed(), v.name);
    switch (stats.type()) {
    case ColumnType::Integer:
        v.kind = NewFieldKind::Integer;
        break;
    case ColumnType::Double:
        v.kind = NewFieldKind::Double;
        v.decimals = stats.decimals;
        break;
    case ColumnType::Date:
        v.kind = NewFieldKind::Date;
        break;
    case ColumnType::Text:
        v.kind = NewFieldKind::Text;
        v.width = stats.width();
        break;
    case ColumnType::Memo:
        v.kind = NewFieldKind::Memo;
        break;
    }
    return v;
}

// Maps the writer's kinds back to the types convertCell understands. DateTime shares Date, because
// readDate yields a day number for both forms it accepts.
ColumnType columnTypeOf(const NewVariable &v)
{
    switch (v.kind) {
    case NewFieldKind::Integer: return ColumnType::Integer;
    case NewFieldKind::Double: return ColumnType::Double;
    case NewFieldKind::Date:
    case NewFieldKind::DateTime: return ColumnType::Date;
    case NewFieldKind::Text: return ColumnType::Text;
    case NewFieldKind::Memo:
    case NewFieldKind::RichText: return ColumnType::Memo;
    case NewFieldKind::Logical:
    case NewFieldKind::Blob: break;  // the delimited import makes neither
    }
    return ColumnType::Text;
}

// Cells beyond the names are accepted when they are empty (a separator
// left at the end of the line).
void checkFieldCount(const delimited::RecordReader &reader, std::size_t names)
{
    const auto &cells = reader.cells();
    for (std::size_t i = names; i < cells.size(); ++i)
        if (!cells[i].empty())
            throw ParseError{reader.line(), "line " + std::to_string(reader.line()) + " has "
                                                + std::to_string(cells.size()) + " fields, the first line "
                                                + std::to_string(names)};
}

DelimitedImportResult importText(const QString &sourceFile, const QString &targetName, bool tabSeparated,
                                 ImportProgress &progress);

} // namespace

bool IsTabSeparatedSource(const QString &sourceFile)
{
    // The name of the file only: a folder such as "my.tables" says nothing.
    const QString name = QFileInfo(sourceFile).fileName().toUpper();
    // The mark may stand anywhere in the name, so "sales.tab.txt" counts as tab-separated as well.
    return ForceTabImport || name.contains(QLatin1String(".TAB")) || name.contains(QLatin1String(".TSV"));
}

DelimitedImportResult ImportDelimitedText(const QString &sourceFile, const QString &targetName, bool tabSeparated)
{
    ScopedBusyIndicator busy;
    ImportProgress progress;
    // The writer is local to importText and is destroyed before this returns, so the deletion
    // below does not run under a live writer.
    DelimitedImportResult result = importText(sourceFile, targetName, tabSeparated, progress);
    // Whatever an earlier import left under this name goes too: the caller
    // must not take it for the result of this one.
    if (!result.ok)
        DeleteDataFileSet(targetName + QStringLiteral(".dbf"));
    return result;
}

namespace {

DelimitedImportResult importText(const QString &sourceFile, const QString &targetName, bool tabSeparated,
                                 ImportProgress &progress)
{
    DelimitedImportResult result;

    QFile file(sourceFile);
    if (QFileInfo(sourceFile).isDir() || !file.open(QIODevice::ReadOnly)) {
        result.error = QFileInfo(sourceFile).isDir() ? QStringLiteral("it is a folder") : file.errorString();
        return result;
    }
    const qint64 size = file.size();
    // Views either the mapping or `copy`; `file` and `copy` are declared outside the try block so
    // that they outlive every view taken from them. An empty file skips both and ends as "the file
    // holds no variable names".
    std::string_view bytes;
    QByteArray copy;
    if (size > 0) {
        if (const uchar *map = file.map(0, size)) {
            bytes = std::string_view(reinterpret_cast<const char *>(map), static_cast<std::size_t>(size));
        } else {
            copy = file.readAll();
            if (file.error() != QFileDevice::NoError) {
                result.error = file.errorString();
                return result;
            }
            bytes = std::string_view(copy.constData(), static_cast<std::size_t>(copy.size()));
        }
    }

    try {
        // Keep `decoded` alive through both passes: `text` may point into its own buffer, and the
        // readers hand out views of it.
        const delimited::DecodedText decoded = delimited::decodeText(bytes);
        const std::string_view text = decoded.text;
        const double textSize = text.empty() ? 1.0 : static_cast<double>(text.size());
        const char sep = delimited::chooseSeparator(text, tabSeparated);

        // Pass 1: the names, the checks and the column types.
        delimited::RecordReader reader(text, sep);
        if (!reader.next())
            throw ParseError{0, "the file holds no variable names"};
        QStringList headers;
        // Copied into QStrings because the next call of reader.next() replaces the cells.
        for (std::string_view cell : reader.cells())
            headers << QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
        const std::size_t columns = static_cast<std::size_t>(headers.size());
        std::vector<delimited::ColumnStats> stats(columns);
        std::int64_t cases = 0;
        while (reader.next()) {
            const auto &cells = reader.cells();
            if (cells.size() > columns)
                checkFieldCount(reader, columns);
            // A short record is accepted: its absent cells add nothing to the statistics here and
            // stay NULL in the second pass.
            const std::size_t n = std::min(cells.size(), columns);
            for (std::size_t i = 0; i < n; ++i)
                stats[i].add(cells[i], sep);
            // This pass fills the first half of the bar and the second pass the rest: at offset
            // 250 of 1000 they report 12.5 and 62.5.
            if (++cases % kRecordsBetweenChecks == 0 && !progress.update(50.0 * reader.offset() / textSize))
                throw ImportStopped{};
        }

        QStringList names;
        std::vector<NewVariable> variables;
        for (std::size_t i = 0; i < columns; ++i)
            variables.push_back(variableFor(headers[static_cast<qsizetype>(i)], static_cast<int>(i) + 1, stats[i], names));

        // Pass 2: the table.
        NewDataFileWriter writer(targetName);
        writer.create(variables);
        std::vector<ColumnType> types;
        // Types come from the writer's variables, not from `stats`, so cells are converted for the
        // fields that were really created. The order must match the columns, as one index serves
        // cells, types and fields.
        for (const NewVariable &v : writer.variables())
            types.push_back(columnTypeOf(v));
        delimited::RecordReader second(text, sep);
        // Steps over the names. The first pass has already proved that this record exists and that
        // surplus cells are empty, so this loop only cuts them off.
        second.next();
        std::int64_t written = 0;
        while (second.next()) {
            const auto &cells = second.cells();
            writer.beginRecord();
            const std::size_t n = std::min(cells.size(), columns);
            for (std::size_t i = 0; i < n; ++i) {
                const delimited::CellValue v = delimited::convertCell(cells[i], types[i], sep);
                const int field = static_cast<int>(i);
                switch (v.kind) {
                case delimited::CellValue::Kind::Null: break; // new records start NULL
                case delimited::CellValue::Kind::Number: writer.setNumber(field, v.number); break;
                case delimited::CellValue::Kind::Date: writer.setDate(field, v.number); break;
                case delimited::CellValue::Kind::Text: writer.setText(field, v.text); break;
                }
            }
            writer.postRecord();
            if (++written % kRecordsBetweenChecks == 0
                && !progress.update(50.0 + 50.0 * second.offset() / textSize))
                throw ImportStopped{};
        }
        // Finishing comes before `ok` is set: if it throws, the result stays a failure and the
        // caller deletes the target.
        writer.finish();
        result.ok = true;
        result.variables = writer.variables();
        result.cases = written;
        return result;
    } catch (const ParseError &e) {
        result.error = QString::fromStdString(e.reason);
    } catch (const ImportStopped &) {
        // Kept apart from `error`, so that ImportDelimitedTextFile can stay silent after a stop.
        result.stopped = true;
    } catch (const SideFileError &e) {
        result.error = e.message();
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
    }
    return result;
}

} // namespace

bool ImportDelimitedTextFile(const QString &sourceFile, const QString &targetName)
{
    // The source name given here decides the separator mode; a false answer still lets
    // chooseSeparator pick a tab from the first line.
    const DelimitedImportResult r = ImportDelimitedText(sourceFile, targetName, IsTabSeparatedSource(sourceFile));
    if (!r.ok && !r.stopped)
        ShowImportError(sourceFile, r.error);
    return r.ok;
}
