/*
 * Reads an SPSS .sav or .zsav file through ReadStat and writes its variables and cases to a new
 * data file. ReadStat calls the handlers below, which share one SpssReading: the dictionary is
 * collected first, and the first value creates the table from it. Each change of row number posts
 * the record before it, so the last record is posted after parsing. Missing values are settled
 * only at the end, because how a range is kept depends on the data seen. Handlers turn exceptions
 * into a stored error and an abort, which ImportSpssFile reports after removing the target files.
 */
#include "io/spss_import.h"

#include "core/file_helpers.h"
#include "core/interaction.h"
#include "core/message_boxes.h"
#include "data/side_file_text.h"
#include "io/import_progress.h"
#include "io/variable_names.h"
#include "platform/codepage.h"
#include "platform/xbase/date.h"

#include <QFile>
#include <QFileInfo>

#include <readstat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

// SPSS counts time in seconds from the start of the Gregorian calendar.
const double kSpssEpochDay = xbase::dayNumber(1582, 10, 14);

struct SpssVariable
{
    std::string name;    // as the file gives them (see SpssReading::text)
    std::string label;
    std::string format;
    std::string labelSet;
    bool isString = false;
    std::size_t storageWidth = 0;
    std::vector<std::pair<double, double>> numericMissing;  // (lo, hi); lo == hi for a value
    std::vector<std::string> stringMissing;
    // A closed range lo THRU hi, and whether valid values lie beyond it.
    std::optional<std::pair<double, double>> closedRange;
    // Both are set by onValue as the cases pass and read by applyMissing after the last one.
    bool validAbove = false;
    bool validBelow = false;
};

// The state of one import, passed to ReadStat as the context pointer and so to every handler.
// writer is null until the table is created, and currentRow is -1 until the first record is begun.
struct SpssReading
{
    QString targetName;
    std::vector<SpssVariable> variables;
    std::map<std::string, std::vector<std::pair<double, std::string>>> labelSets;  // numeric labels
    bool encodingKnown = false;
    std::unique_ptr<NewDataFileWriter> writer;
    std::int64_t currentRow = -1;
    std::int64_t cases = 0;
    ImportProgress progress;
    bool stopped = false;
    QString error;  // an error inside a handler (the table engine's)

    // Texts are UTF-8 when the file names its encoding (ReadStat converts
    // them); raw bytes of Windows-1252 otherwise.
    std::string utf8(const std::string &raw) const
    {
        // Even when an encoding is named, bytes that are not valid UTF-8 are decoded from the code
        // page, so the result can always be handed on as UTF-8.
        return encodingKnown && codepage::isValidUtf8(raw) ? raw : codepage::decode(raw);
    }
    QString text(const std::string &raw) const { return QString::fromStdString(utf8(raw)); }

    void createTable();
    void closeRecord();
};

QString shortestText(double x)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, x);
    return QString::fromLatin1(buffer, r.ptr - buffer);
}

// "DATETIME20" gives "DATETIME", width 20 and no decimals; "F8.2" gives
// "F", 8 and 2.
int splitFormat(const std::string &format, std::string &type, int &decimals)
{
    std::size_t i = 0;
    while (i < format.size() && std::isalpha(static_cast<unsigned char>(format[i])))
        ++i;
    type = format.substr(0, i);
    for (char &c : type)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    decimals = 0;
    const std::size_t dot = format.find('.', i);
    if (dot != std::string::npos)
        decimals = std::atoi(format.c_str() + dot + 1);
    return std::atoi(format.c_str() + i);
}

// Expects the upper-case type from splitFormat. Formats not named here, such as TIME, stay plain
// numbers, so a time of day arrives as its count of seconds.
NewFieldKind numericKind(const std::string &formatType)
{
    static const char *const dates[] = {"DATE", "ADATE", "EDATE", "JDATE", "SDATE", "QYR", "MOYR", "WKYR"};
    for (const char *d : dates)
        if (formatType == d)
            return NewFieldKind::Date;
    if (formatType == "DATETIME" || formatType == "YMDHMS")
        return NewFieldKind::DateTime;
    return NewFieldKind::Double;
}

// Needs the complete dictionary: variables or labels that arrive after this call do not reach the
// table. The new variables keep the order of the SPSS ones, since onValue and applyMissing use one
// index for both lists.
void SpssReading::createTable()
{
    QStringList names;
    std::vector<NewVariable> out;
    for (std::size_t i = 0; i < variables.size(); ++i) {
        const SpssVariable &sv = variables[i];
        NewVariable v;
        const QString original = text(sv.name);
        v.name = MakeImportName(original, static_cast<int>(i) + 1, names);
        const QString label = text(sv.label).trimmed();
        v.description = label.isEmpty() ? ImportNameDescription(original, v.name) : label;
        if (sv.isString) {
            // The format's width ("A3"); storage comes in blocks of 8 bytes.
            std::string type;
            int decimals = 0;
            const int formatWidth = splitFormat(sv.format, type, decimals);
            // "A3" gives 3 even though 8 bytes are stored; the storage width is used only when the
            // format has no width. Over 254 the field becomes a memo: "A300" is a memo, with
            // v.width held at 254.
            const std::size_t declared = formatWidth > 0 ? static_cast<std::size_t>(formatWidth) : sv.storageWidth;
            const int width = static_cast<int>(std::clamp<std::size_t>(declared, 1, 32767));
            v.kind = width > 254 ? NewFieldKind::Memo : NewFieldKind::Text;
            v.width = std::min(width, 254);
        } else {
            std::string type;
            int decimals = 0;
            splitFormat(sv.format, type, decimals);
            v.kind = numericKind(type);
            v.decimals = std::clamp(decimals, 0, 15);
            auto set = labelSets.find(sv.labelSet);
            if (!sv.labelSet.empty() && set != labelSets.end()) {
                // Sorted as a copy, because several variables may use the same label set. The
                // stable sort keeps labels of equal value in the order of the file. An entry reads
                // like: 1 = 'Yes'.
                auto labels = set->second;
                std::stable_sort(labels.begin(), labels.end(),
                                 [](const auto &a, const auto &b) { return a.first < b.first; });
                for (const auto &[value, labelText] : labels)
                    v.valueLabels << shortestText(value) + QStringLiteral(" = '") + text(labelText) + QLatin1Char('\'');
            }
        }
        out.push_back(std::move(v));
    }
    // The writer is stored before create runs, so if create throws, ImportSpssFile still has an
    // object to reset.
    writer = std::make_unique<NewDataFileWriter>(targetName);
    writer->create(std::move(out));
}

// Posts the record begun last, and does nothing before the first one. currentRow is not reset
// here, so a second call without a new record would post and count again.
void SpssReading::closeRecord()
{
    if (currentRow >= 0) {
        writer->postRecord();
        ++cases;
    }
}

// The user-missing values of a variable as the dictionary keeps them.
void applyMissing(SpssVariable &sv, NewVariable &v, const SpssReading &reading, QStringList &dropped)
{
    QString values[3];
    bool range2 = false, range3 = false;
    std::vector<QString> discrete;
    if (sv.isString) {
        for (const std::string &s : sv.stringMissing)
            discrete.push_back(reading.text(s));
    } else {
        for (const auto &[lo, hi] : sv.numericMissing) {
            if (lo == hi) {
                discrete.push_back(shortestText(lo));
            } else if (std::isinf(lo) && std::isinf(hi)) {
                dropped << v.name; // LO THRU HI: every value
            } else if (std::isinf(lo)) {
                values[1] = shortestText(hi);
                range2 = true;
            } else if (std::isinf(hi)) {
                values[2] = shortestText(lo);
                range3 = true;
            } else if (!sv.validAbove) {
                values[2] = shortestText(lo);
                range3 = true;
            } else if (!sv.validBelow) {
                values[1] = shortestText(hi);
                range2 = true;
            } else {
                dropped << v.name;
            }
        }
    }
    // Ranges are placed before this loop because their slots are fixed, while a single value can
    // go anywhere. Values that find no free slot are left out.
    int slot = 0;
    for (const QString &value : discrete) {
        while (slot < 3 && !values[slot].isEmpty())
            ++slot;
        if (slot == 3)
            break;
        values[slot++] = value;
    }
    v.missing1 = values[0];
    v.missing2 = values[1];
    v.missing3 = values[2];
    v.range2 = range2;
    v.range3 = range3;
}

// ---- ReadStat's handlers: no exception may cross them ----------------------

SpssReading &readingOf(void *ctx)
{
    return *static_cast<SpssReading *>(ctx);
}

// Decides how utf8() treats every text of the file.
int onMetadata(readstat_metadata_t *metadata, void *ctx)
{
    readingOf(ctx).encodingKnown = readstat_get_file_encoding(metadata) != nullptr;
    return READSTAT_HANDLER_OK;
}

int onValueLabel(const char *set, readstat_value_t value, const char *label, void *ctx)
{
    // Labels of string variables are not kept.
    if (readstat_value_type_class(value) != READSTAT_TYPE_CLASS_NUMERIC || readstat_value_is_system_missing(value))
        return READSTAT_HANDLER_OK;
    try {
        readingOf(ctx).labelSets[set ? set : ""].emplace_back(readstat_double_value(value), label ? label : "");
    } catch (const std::exception &) {
        return READSTAT_HANDLER_ABORT;
    }
    return READSTAT_HANDLER_OK;
}

// Copies what is needed out of ReadStat's variable into strings of its own. Texts that are null
// become empty, and they stay undecoded until createTable.
int onVariable(int, readstat_variable_t *variable, const char *labelSet, void *ctx)
{
    SpssReading &r = readingOf(ctx);
    try {
        SpssVariable sv;
        sv.name = readstat_variable_get_name(variable) ? readstat_variable_get_name(variable) : "";
        sv.label = readstat_variable_get_label(variable) ? readstat_variable_get_label(variable) : "";
        sv.format = readstat_variable_get_format(variable) ? readstat_variable_get_format(variable) : "";
        sv.labelSet = labelSet ? labelSet : "";
        sv.isString = readstat_variable_get_type_class(variable) == READSTAT_TYPE_CLASS_STRING;
        sv.storageWidth = readstat_variable_get_storage_width(variable);
        const int ranges = readstat_variable_get_missing_ranges_count(variable);
        for (int i = 0; i < ranges; ++i) {
            const readstat_value_t lo = readstat_variable_get_missing_range_lo(variable, i);
            const readstat_value_t hi = readstat_variable_get_missing_range_hi(variable, i);
            if (sv.isString) {
                // Only the lower bound is read, as missing values of strings are kept as single
                // values, not ranges.
                if (const char *s = readstat_string_value(lo))
                    sv.stringMissing.emplace_back(s);
                continue;
            }
            const double a = readstat_double_value(lo);
            const double b = readstat_double_value(hi);
            if (std::isnan(a) || std::isnan(b))
                continue;
            sv.numericMissing.emplace_back(a, b);
            if (a != b && std::isfinite(a) && std::isfinite(b))
                sv.closedRange = std::make_pair(a, b);
        }
        // Each variable is added, whatever its type. Leaving one out would shift the positions,
        // and onValue would put values into the wrong fields.
        r.variables.push_back(std::move(sv));
    } catch (const std::exception &e) {
        r.error = QString::fromUtf8(e.what());
        return READSTAT_HANDLER_ABORT;
    }
    return READSTAT_HANDLER_OK;
}

// Receives one cell at a time, row by row. A value that is empty, system-missing or not finite is
// not set, so the field stays as beginRecord left it. User-missing values are written like others,
// since applyMissing marks them in the dictionary.
int onValue(int row, readstat_variable_t *variable, readstat_value_t value, void *ctx)
{
    SpssReading &r = readingOf(ctx);
    try {
        // The first value is the sign that the dictionary is complete. A file without cases never
        // gets here, so ImportSpssFile creates its table.
        if (!r.writer)
            r.createTable();
        if (row != r.currentRow) {
            r.closeRecord();
            r.writer->beginRecord();
            r.currentRow = row;
        }
        const int index = readstat_variable_get_index(variable);
        if (index < 0 || static_cast<std::size_t>(index) >= r.variables.size())
            return READSTAT_HANDLER_OK;
        SpssVariable &sv = r.variables[static_cast<std::size_t>(index)];
        const NewVariable &v = r.writer->variables()[static_cast<std::size_t>(index)];
        if (sv.isString) {
            const char *s = readstat_string_value(value);
            if (s && *s)
                r.writer->setText(index, r.utf8(s));
            return READSTAT_HANDLER_OK;
        }
        if (readstat_value_is_system_missing(value))
            return READSTAT_HANDLER_OK;
        const double x = readstat_double_value(value);
        if (!std::isfinite(x))
            return READSTAT_HANDLER_OK;
        // Only valid values count. With a range of 90 THRU 99, a valid 120 sets validAbove and a
        // valid 5 sets validBelow.
        if (sv.closedRange && !readstat_value_is_defined_missing(value, variable)) {
            sv.validAbove = sv.validAbove || x > sv.closedRange->second;
            sv.validBelow = sv.validBelow || x < sv.closedRange->first;
        }
        switch (v.kind) {
        case NewFieldKind::Date:
            // Seconds become days: 129,600 / 86,400 is 1.5. A date drops the half day and lands
            // one day after the epoch day, while a date-time below keeps it as noon.
            r.writer->setDate(index, kSpssEpochDay + std::floor(x / 86400.0));
            break;
        case NewFieldKind::DateTime:
            r.writer->setDate(index, kSpssEpochDay + x / 86400.0);
            break;
        default:
            r.writer->setNumber(index, x);
            break;
        }
    } catch (const std::exception &e) {
        r.error = QString::fromUtf8(e.what());
        return READSTAT_HANDLER_ABORT;
    }
    return READSTAT_HANDLER_OK;
}

int onProgress(double progress, void *ctx)
{
    SpssReading &r = readingOf(ctx);
    // ReadStat reports a fraction from 0 to 1, the display takes percent. A false return means the
    // user stopped, which is kept apart from an error so that no failure is reported.
    if (!r.progress.update(progress * 100.0)) {
        r.stopped = true;
        return READSTAT_HANDLER_ABORT;
    }
    return READSTAT_HANDLER_OK;
}

// The file starts like an SPSS data file ("$FL2", or "$FL3" for .zsav).
bool checkSignature(const QString &sourceFile, QString &error)
{
    QFile file(sourceFile);
    if (QFileInfo(sourceFile).isDir()) {
        error = QStringLiteral("it is a folder");
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    // A file shorter than four bytes gives a shorter text, which matches neither signature and is
    // refused.
    const QByteArray head = file.read(4);
    if (head != "$FL2" && head != "$FL3") {
        error = QStringLiteral("it is not an SPSS data file");
        return false;
    }
    return true;
}

} // namespace

SpssImportResult ImportSpssFile(const QString &sourceFile, const QString &targetName)
{
    SpssImportResult result;
    ScopedBusyIndicator busy;
    // Tested before ReadStat is started, so a wrong file gets a plain message. The target's files
    // are removed here as after any later failure.
    if (!checkSignature(sourceFile, result.error)) {
        DeleteDataFileSet(targetName + QStringLiteral(".dbf"));
        return result;
    }

    SpssReading reading;
    reading.targetName = targetName;
    readstat_parser_t *parser = readstat_parser_init();
    readstat_set_metadata_handler(parser, onMetadata);
    readstat_set_value_label_handler(parser, onValueLabel);
    readstat_set_variable_handler(parser, onVariable);
    readstat_set_value_handler(parser, onValue);
    readstat_set_progress_handler(parser, onProgress);
    // Runs the whole reading: all handlers are called inside this call, with reading as their
    // context.
    const readstat_error_t status
        = readstat_parse_sav(parser, QFile::encodeName(sourceFile).constData(), &reading);
    readstat_parser_free(parser);

    try {
        // The order matters. A stop and a handler's error both make ReadStat return a failure
        // status too, and its general message would hide the real cause if status were tested
        // first.
        if (reading.stopped) {
            result.stopped = true;
        } else if (!reading.error.isEmpty()) {
            result.error = reading.error;
        } else if (status != READSTAT_OK) {
            result.error = QString::fromUtf8(readstat_error_message(status));
        } else {
            if (!reading.writer)
                reading.createTable(); // variables and no cases
            // No further row follows to post the last record, so it is posted here. Without cases
            // this does nothing.
            reading.closeRecord();
            // This is a reference to the writer's own list, so the missing values reach the
            // dictionary. They must be set before finish() and after the last value, when
            // validAbove and validBelow are final.
            std::vector<NewVariable> &vars = reading.writer->variables();
            for (std::size_t i = 0; i < vars.size(); ++i)
                applyMissing(reading.variables[i], vars[i], reading, result.droppedRanges);
            reading.writer->finish();
            result.ok = true;
            result.variables = vars;
            result.cases = reading.cases;
        }
    } catch (const SideFileError &e) {
        result.error = e.message();
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
    }
    if (!result.ok) {
        // The writer goes first, so it has let go of its files before the set is deleted by name.
        // This also runs when the user stopped the import.
        reading.writer.reset(); // deletes what it created
        DeleteDataFileSet(targetName + QStringLiteral(".dbf"));
        return result;
    }
    if (!result.droppedRanges.isEmpty())
        ShowInfoMessage(QStringLiteral("These variables have valid values on both sides of their range of "
                                       "missing values, which was not kept: ")
                        + result.droppedRanges.join(QStringLiteral(", ")));
    return result;
}
