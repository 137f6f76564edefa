/*
 * Hands the chosen items to an outside program and brings its answers back. RunQuorix drives it:
 * it deletes old result files, has QuorixOptionLine and QuorixDataLines build the input, saves it,
 * runs the program and appends the listing to the page. When scores are wanted, ReadItemScores
 * lets ParseItemScores check the whole file before it writes one value per record. Scores are
 * matched by record position, so the table order must stay the same between writing the data and
 * reading the scores.
 */
#include "stats/more/item_bridge.h"

#include "analysis/analysis_data.h"
#include "analysis/chooser_model.h"
#include "core/external_programs.h"
#include "core/file_helpers.h"
#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/settings_text.h"
#include "core/shared_flags.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "data/data_operation.h"
#include "data/data_set.h"
#include "data/restructure.h"
#include "data/variable_info.h"
#include "platform/xbase/table.h"

#include <QFile>

#include <charconv>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

const QLatin1String kKeepSwitch("/XTEMP");
const QString kScoreName = QStringLiteral("SCORE");

// The slash is added when missing, so the folder setting works with or without one.
QString workFile(const char *name)
{
    QString folder = UserWorkFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QLatin1String(name);
}

void deleteUnlessKept(const QString &fileName)
{
    if (!HasSwitch(kKeepSwitch))
        ForceDeleteFile(fileName);
}

// The data file is split at tabs and line ends, so one of them inside a name or cell would shift
// the columns after it. Blanks at both ends go too, and a text of blanks becomes an empty cell.
QString oneField(QString text)
{
    for (QChar &c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return text.trimmed();
}

} // namespace

// Options that begin with "&" are left out. "A", "&B", "C" give " A C  V25", with two blanks
// before V25, because each option brings its own trailing blank.
QString QuorixOptionLine(const QStringList &recordedOptions)
{
    QString line = QStringLiteral(" ");
    for (const QString &option : recordedOptions)
        if (!option.startsWith(QLatin1Char('&')))
            line += option + QLatin1Char(' ');
    return line + QStringLiteral(" V25");
}

// The flag is set to true on a stop and otherwise left alone, so the caller must start it at
// false. After a stop the returned lines hold just the records read so far.
QStringList QuorixDataLines(const std::vector<int> &fields, bool *stopped)
{
    QStringList lines, names, keys;
    for (int f : fields) {
        names << oneField(VarInfoList[f].Name);
        keys << oneField(VarInfoList[f].KeyValue);
    }
    // These two header lines come before the cells and follow the same order of fields, so column
    // n is the same item in every line.
    lines << names.join(QLatin1Char('\t')) << keys.join(QLatin1Char('\t'));
    xbase::Table &table = RequireAnalysisTable();
    std::int64_t count = 0;
    auto lastShown = std::chrono::steady_clock::now();
    QStringList cells;
    for (table.first(); !table.eof(); table.next()) {
        if (StopRequested) {
            if (stopped)
                *stopped = true;
            break;
        }
        cells.clear();
        for (int f : fields)
            cells << oneField(QString::fromStdString(table.getText(f)));
        lines << cells.join(QLatin1Char('\t'));
        ++count;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastShown >= std::chrono::milliseconds(500)) {
            lastShown = now;
            ShowCaseCount(count);
        }
    }
    table.first();
    return lines;
}

// The score file is taken whole or not at all: the first bad line ends the parse with its number
// and reason. Empty input gives no error and no scores.
ItemScoreFile ParseItemScores(const QByteArray &bytes)
{
    ItemScoreFile file;
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::size_t pos = 0;
    qsizetype number = 0;
    std::string score;
    // The line number is captured by reference, so the message names the line reached. Clearing
    // the scores drops what earlier good lines had stored.
    const auto fail = [&file, &number](const QString &reason) {
        file.error = QStringLiteral("SCORES.{, line %1: %2").arg(number).arg(reason);
        file.scores.clear();
        return file;
    };
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // For a last line without a line feed this lands one past the end, which ends the loop.
        pos = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Blank lines are skipped but have been counted, so the number in an error matches what an
        // editor shows.
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            return fail(QStringLiteral("no tab after the case number"));
        std::string_view head = line.substr(0, tab);
        while (!head.empty() && head.front() == ' ')
            head.remove_prefix(1);
        while (!head.empty() && head.back() == ' ')
            head.remove_suffix(1);
        std::int64_t sequence = 0;
        const auto [headEnd, headError] = std::from_chars(head.data(), head.data() + head.size(), sequence);
        // The number must fill the whole text: "12a" stops at the "a" and fails, an empty text
        // fails, and so does 0, as cases count from 1.
        if (headError != std::errc() || headEnd != head.data() + head.size() || sequence < 1)
            return fail(QStringLiteral("\"%1\" is not a case number").arg(QString::fromUtf8(head.data(), qsizetype(head.size())).left(30)));
        std::string_view value = line.substr(tab + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        score.assign(value);
        // A decimal comma becomes a point: "3,5" reads as 3.5. A text such as "1,234.5" turns into
        // "1.234.5", which is not consumed to its end and is refused.
        for (char &c : score)
            if (c == ',')
                c = '.';
        double v = 0;
        const char *first = score.data();
        // from_chars takes a minus sign but no plus sign, so a leading plus is stepped over.
        if (!score.empty() && *first == '+')
            ++first;
        const auto [valueEnd, valueError] = std::from_chars(first, score.data() + score.size(), v);
        if (score.empty() || valueError != std::errc() || valueEnd != score.data() + score.size())
            return fail(QStringLiteral("\"%1\" is not a number").arg(QString::fromUtf8(value.data(), qsizetype(value.size())).left(30)));
        file.scores.try_emplace(sequence, v);
    }
    return file;
}

// Returns true when every record was given a value, and false when the file can't be opened, fails
// the check or the storing throws.
bool ReadItemScores(const QString &fileName)
{
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    in.close();
    const ItemScoreFile file = ParseItemScores(bytes);
    if (!file.error.isEmpty()) {
        ShowErrorMessage(file.error);
        deleteUnlessKept(fileName);
        return false;
    }
    DataSet &data = TheDataSet();
    if (!data.isOpen()) {
        ShowErrorMessage(GetIntlString(6));
        return false;
    }
    const ScopedBusyIndicator busy;
    // The former flag is put back after the catch, so a caller already in a bulk update stays in
    // it.
    const bool bulk = BulkUpdateActive;
    BulkUpdateActive = true;
    bool stored = false;
    try {
        if (VarInfoList.indexOf(kScoreName) < 0) {
            // The indexes and the table are closed before the data file is restructured, and the
            // file must be open again before the field is looked up below.
            CloseTableIndexes(data.Table1);
            data.Table1.close();
            // one restructure, with the dictionary showing no decimals
            AddVariableFields(DataFileName, {kScoreName + QStringLiteral("\tB\t8\t0")});
            if (!data.ReOpenDataFile())
                throw std::runtime_error(GetIntlString(6).toStdString());
        }
        xbase::Table &table = data.Table1;
        const int field = table.fieldIndex(kScoreName.toStdString());
        if (field < 0)
            throw std::runtime_error("SCORE is not a field of the data file");
        std::int64_t sequence = 0;
        for (table.first(); !table.eof(); table.next()) {
            // Counts every record, as QuorixDataLines does, so number 3 here is the third data row
            // written there.
            ++sequence;
            const auto it = file.scores.find(sequence);
            table.edit();
            // A record without a score is overwritten with the missing value, so no score of an
            // earlier run survives.
            StoreNumber(table, field, it == file.scores.end() ? SystemMissingValue : it->second);
            table.post();
        }
        table.first();
        MarkDataModified();
        stored = true;
    } catch (const std::exception &e) {
        // A failure during the restructure can leave the data file closed; it is opened again so
        // that the program still has its data.
        if (!data.isOpen() && !DataFileName.isEmpty())
            data.ReOpenDataFile();
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    BulkUpdateActive = bulk;
    deleteUnlessKept(fileName);
    return stored;
}

void RunQuorix(const QString &program, const QStringList &recordedOptions, bool save, QStringList &pageLines)
{
    // What an earlier run left must never be read as this run's answer.
    for (const char *name : {"TOLVARA.{", "SCORES.{"})
        ForceDeleteFile(FindFileNoCase(workFile(name)));

    ResolveChosenPositions();
    const ChooserModel &chooser = TheChooser();
    std::vector<int> fields;
    // Chooser positions count from 1, unlike the vector they are copied to.
    for (int k = 1; k <= chooser.PosListXY.count(); ++k)
        fields.push_back(chooser.PosListXY[k]);

    const QString dataFile = workFile("QUORIX.DAT");
    bool stopped = false;
    try {
        QStringList lines = QuorixDataLines(fields, &stopped);
        // A stop while collecting returns before anything is saved, so the program never runs on
        // part of the cases.
        if (stopped)
            return;
        lines.prepend(QuorixOptionLine(recordedOptions));
        SaveListToFile(lines, dataFile);
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
        return;
    }

    SetProgressTask(GetIntlString(896));
    const process::RunOutcome outcome = RunProgramWaited(program, {}, UserWorkFolder);
    if (outcome.end == process::RunEnd::NotStarted) {
        ShowErrorMessage(GetIntlString(742));
        deleteUnlessKept(dataFile);
        return;
    }
    // The listing is appended after a stopped run too; just the scores depend on a normal end.
    AppendModuleOutput(FindFileNoCase(workFile("TOLVARA.{")), 1, pageLines);
    const QString scores = FindFileNoCase(workFile("SCORES.{"));
    // Scores of a program that was stopped may be half-written.
    if (outcome.ended() && save)
        ReadItemScores(scores);
    else
        deleteUnlessKept(scores);
    deleteUnlessKept(dataFile);
}
