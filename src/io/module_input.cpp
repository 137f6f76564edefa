/*
 * Writes the two text files an analysis module reads, converting text to the Windows code page and
 * counting the characters that were replaced. WriteModuleInput writes the dictionary first when
 * asked, then passes once over the table, sending the case lines to a scratch file. Only after
 * that pass is the number of lines known, so the header and the names line are written next and
 * the scratch data copied behind them. Both results go through a save file that is committed last,
 * and the first failure ends the run with an error text.
 */
#include "io/module_input.h"

#include "core/shared_flags.h"
#include "core/shell_services.h"
#include "platform/codepage.h"
#include "platform/safe_write.h"
#include "platform/xbase/table.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryFile>

#include <string>

namespace {

// The width leaves out the CR LF that follows the padding.
constexpr int kHeaderWidth = 25;
constexpr qint64 kCopyChunk = 1 << 20;

// Collects encoded bytes together with a running count of replaced characters. The count is
// separate from the bytes, so clearing the bytes for a new line does not lose it.
class AnsiText
{
public:
    void add(const QString &text) { add(text.toStdString()); }
    void add(const std::string &utf8)
    {
        const codepage::Encoded enc = codepage::encode(utf8);
        replaced += enc.unencodable;
        bytes += enc.bytes;
    }
    // Skips the encoding, so it is for plain ASCII such as tabs and line ends.
    void addRaw(const char *s) { bytes += s; }
    std::string bytes;
    std::size_t replaced = 0;
};

// A line break inside a value would otherwise start a new line in the dictionary and break the
// key=value form.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString trimmedCell(const std::string &text)
{
    return QString::fromStdString(text).trimmed();
}

// A short write counts as a failure too.
bool writeAll(QSaveFile &file, const std::string &bytes)
{
    return file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

QString fileError(const QString &name, const QString &folder, const QString &reason)
{
    return QStringLiteral("Cannot write %1 in %2: %3").arg(name, QDir::toNativeSeparators(folder), reason);
}

} // namespace

// Splits at the first "=", so "1 = 'a=b'" gives "1" and "a=b". Without "=" the whole line is the
// code and the label is empty. The cut to 255 comes before trimming and unquoting, so blanks and
// quotes count towards it.
QString LabelLinePart(const QString &line, int part)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    QString s = part == 1 ? (eq < 0 ? line : line.left(eq)) : (eq < 0 ? QString() : line.mid(eq + 1).left(255));
    s = s.trimmed();
    if (s.startsWith(QLatin1Char('\'')))
        s.remove(0, 1);
    if (s.endsWith(QLatin1Char('\'')))
        s.chop(1);
    return s;
}

// The index must be a valid position in the list; it is not checked here.
QString WriteVariableDictionary(const VariableInfoList &variables, int index)
{
    const VariableInfo &v = variables[index];
    QString out;
    const auto key = [&out](const QString &k, const QString &value) {
        out += k + QLatin1Char('=') + oneLine(value) + QStringLiteral("\r\n");
    };
    out += QLatin1Char('[') + oneLine(v.Name.left(10)) + QStringLiteral("]\r\n");
    key(QStringLiteral("Description"), v.Description);
    key(QStringLiteral("Decimals"), QString::number(v.Decimal));
    if (!v.Missing1.isEmpty())
        key(QStringLiteral("Missing.1"), v.Missing1);
    if (!v.Missing2.isEmpty())
        key(v.Range2 ? QStringLiteral("Missing.Less") : QStringLiteral("Missing.2"), v.Missing2);
    if (!v.Missing3.isEmpty())
        key(v.Range3 ? QStringLiteral("Missing.More") : QStringLiteral("Missing.3"), v.Missing3);
    for (const QString &line : variables.labelsOf(index)) {
        const QString code = LabelLinePart(line, 1);
        // A line without a code names no key.
        if (!code.isEmpty())
            key(QStringLiteral("Label.") + code, LabelLinePart(line, 2));
    }
    return out;
}

ModuleInputResult WriteModuleInput(xbase::Table &table, const VariableInfoList &variables,
                                   const ModuleInputSpec &spec)
{
    ModuleInputResult result;
    const QString folder = spec.folder.endsWith(QLatin1Char('/')) ? spec.folder : spec.folder + QLatin1Char('/');
    const QString inputName = QStringLiteral("INPUT.TXT");
    SetProgressTask(QStringLiteral("Saving data file"));

    // X fields come first, then Y fields. The names line and the case lines both follow this
    // order, and the two counts in the header tell where X ends.
    std::vector<int> fields = spec.xFields;
    fields.insert(fields.end(), spec.yFields.begin(), spec.yFields.end());

    AnsiText names;
    if (spec.recordNum)
        names.addRaw("RECNO\t");
    // Each name is followed by a tab, the last one included, just as the cells are below, so
    // headings and cells line up.
    for (int f : fields) {
        names.add(variables[f].Name);
        names.addRaw("\t");
    }
    names.addRaw("\r\n");

    if (spec.dictionary) {
        AnsiText dic;
        for (int f : fields)
            dic.add(WriteVariableDictionary(variables, f));
        QSaveFile file(folder + QStringLiteral("INPUT.DIC"));
        QString reason;
        // The tests run left to right, so the commit happens only after a complete write. An empty
        // reason means the commit gave none, and the file's own error is used.
        if (!file.open(QIODevice::WriteOnly) || !writeAll(file, dic.bytes) || !platform::CommitSafely(file, &reason)) {
            result.error = fileError(QStringLiteral("INPUT.DIC"), folder,
                                     reason.isEmpty() ? file.errorString() : reason);
            return result;
        }
        result.replaced += dic.replaced;
    }

    // The data go to a scratch file first: the header before them holds
    // their count.
    QTemporaryFile data;
    if (!data.open()) {
        result.error = fileError(inputName, folder, data.errorString());
        return result;
    }
    AnsiText line;
    std::int64_t unit = 0;
    try {
        for (table.first(); !table.eof(); table.next()) {
            // A stop ends the pass between records. The lines written so far are kept and the
            // header counts exactly those.
            if (StopRequested) {
                result.stopped = true;
                break;
            }
            // The callbacks look at the table's current record, so they have to be called inside
            // this loop.
            const int weight = spec.caseWeight ? spec.caseWeight() : 1;
            if (spec.removeMissing && spec.chosenValuesValid && !spec.chosenValuesValid())
                continue;
            if (weight <= 0)
                continue;
            // Only the bytes are cleared; replaced characters add up over the pass, once per
            // record however many copies are written.
            line.bytes.clear();
            if (spec.recordNum)
                line.bytes += std::to_string(table.recno()) + '\t';
            for (int f : fields) {
                line.add(trimmedCell(table.getText(f)));
                line.bytes += '\t';
            }
            line.bytes += "\r\n";
            // Each unit of weight is a case unit of its own, numbered on across records. A weight
            // of 3 with replication counts 2, 0 and 1 writes three lines and uses up three unit
            // numbers.
            for (int w = 0; w < weight; ++w) {
                ++unit;
                const int copies = spec.replicationCount ? spec.replicationCount(unit) : 1;
                for (int c = 0; c < copies; ++c) {
                    data.write(line.bytes.data(), static_cast<qint64>(line.bytes.size()));
                    ++result.caseCount;
                    // The count is shown at every tenth line, and not at all while a resampling
                    // sets the copies.
                    if (!spec.replicationCount && result.caseCount % 10 == 0)
                        ShowCaseCount(result.caseCount);
                }
            }
        }
        table.first();
    } catch (const std::exception &e) {
        result.error = fileError(inputName, folder, QString::fromUtf8(e.what()));
        return result;
    }
    result.replaced += line.replaced + names.replaced;

    std::string header = std::to_string(spec.xFields.size()) + '\t' + std::to_string(spec.yFields.size()) + '\t' +
                         std::to_string(result.caseCount) + '\t' + std::to_string(spec.runNumber);
    // For 2 X, 1 Y, 150 lines and run 1 the text is 9 characters with its tabs, so 16 blanks
    // follow. A longer header is left whole.
    if (header.size() < kHeaderWidth)
        header.append(kHeaderWidth - header.size(), ' ');
    header += "\r\n";

    QSaveFile file(folder + inputName);
    QString reason;
    bool written = file.open(QIODevice::WriteOnly) && writeAll(file, header) && writeAll(file, names.bytes);
    // The scratch file stands at its end after the pass and must be rewound. It is copied in
    // chunks of 1 MiB, so memory use does not grow with the data.
    data.seek(0);
    while (written && !data.atEnd()) {
        const QByteArray chunk = data.read(kCopyChunk);
        written = file.write(chunk) == chunk.size();
    }
    // Without a commit the save file drops its temporary file, and an earlier file of that name
    // stays.
    if (!written || !platform::CommitSafely(file, &reason)) {
        result.error = fileError(inputName, folder, reason.isEmpty() ? file.errorString() : reason);
        return result;
    }
    result.ok = true;
    return result;
}
