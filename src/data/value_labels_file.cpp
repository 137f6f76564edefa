/*
 * Parses blocks of label lines into the variable records and writes them back in the same layout.
 * ReadValueLabels loads the lines, ApplyValueLabelLines checks, repairs and sorts them, and its
 * result decides whether SaveValueLabels rewrites the file. The records must already be in
 * VarInfoList, because blocks are matched to variables by name. Damage in one block does not stop
 * the reading of others.
 */
#include "data/value_labels_file.h"

#include "core/message_boxes.h"
#include "core/project_state.h"
#include "core/startup_state.h"
#include "data/side_file_text.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// "1 = Male" gets its quotes; "1 = 'Male  '" loses the blanks before the
// closing quote.
QString repairedLabelLine(const QString &line)
{
    if (!line.contains(QLatin1Char('=')))
        return line;
    QString result = line;
    if (!line.contains(QLatin1Char('\''))) {
        result.insert(result.indexOf(QLatin1Char('=')) + 1, QLatin1Char('\''));
        result += QLatin1Char('\'');
        return result;
    }
    // The last character is set aside and put back whatever it is, so only blanks in front of it
    // go. The line holds at least "=" and an apostrophe here, so back() is valid.
    const QChar last = result.back();
    result.chop(1);
    while (result.endsWith(QLatin1Char(' ')))
        result.chop(1);
    return result + last;
}

bool isNoLabelType(TFieldType type)
{
    return type == ftString || type == ftWideString || type == ftMemo || type == ftBlob;
}

} // namespace

// "12 = 'x'" gives 12, while "1.5 = 'x'" gives -1 and so sorts ahead of 0.
int ValueLabelSortKey(const QString &line)
{
    const int blank = line.indexOf(QLatin1Char(' '));
    bool ok = false;
    const int value = (blank < 0 ? line : line.left(blank)).toInt(&ok, 10);
    return ok ? value : -1;
}

ValueLabelsReadResult ApplyValueLabelLines(const QStringList &lines, VariableInfoList &list)
{
    ValueLabelsReadResult result;
    for (auto &info : list)
        info->ValueLabel.clear();
    auto damaged = [&](qsizetype line, const QString &what) {
        // Only the first damage is kept for the warning; later ones are skipped silently.
        if (result.firstDamagedLine == 0) {
            result.firstDamagedLine = static_cast<int>(line + 1);
            result.damage = what;
        }
    };

    const qsizetype n = lines.size();
    qsizetype i = 0;
    // The last line is never a header: a header needs its labels after it.
    while (i < n - 1) {
        const QString &line = lines.at(i);
        // Besides stray text, this passes over the label lines left behind when a block is skipped
        // after its header.
        if (!line.contains(QLatin1Char('\t'))) {
            ++i;
            continue;
        }
        const QString name = line.section(QLatin1Char('\t'), 0, 0).trimmed();
        bool ok = false;
        const int count = line.section(QLatin1Char('\t'), 1, 1).toInt(&ok, 10);
        if (!ok || count < 0) {
            damaged(i, QStringLiteral("the label count is not a number"));
            ++i;
            continue;
        }
        // n - 1 is the last valid index: a header at 0 with 3 labels fits in 4 lines but not in 3.
        if (i + count > n - 1) {
            damaged(i, QStringLiteral("the labels run past the end of the file"));
            ++i;
            continue;
        }
        qsizetype header = -1;
        for (qsizetype k = i + 1; k <= i + count && header < 0; ++k)
            if (lines.at(k).contains(QLatin1Char('\t')))
                header = k;
        // A TAB inside the block means another header, since ValueLabelFileLine leaves none in a
        // label. Reading resumes at that header, so its own block is not lost.
        if (header >= 0) {
            damaged(i, QStringLiteral("the block ends early"));
            i = header;
            continue;
        }
        VariableInfo *info = list.find(name);
        if (!info) {
            ++i;  // its label lines hold no TAB and are passed over
            continue;
        }
        // Labels are appended, so a second block for the same variable adds to the first.
        for (qsizetype k = i + 1; k <= i + count; ++k) {
            const QString repaired = repairedLabelLine(lines.at(k));
            if (repaired != lines.at(k))
                result.repaired = true;
            info->ValueLabel << repaired;
        }
        i += count + 1;
    }

    for (auto &info : list) {
        if (isNoLabelType(info->VarType)) {
            info->ValueLabel.clear();
            continue;
        }
        // The sort must be stable: lines with equal keys keep their file order, and GetValueLabel
        // takes the first match.
        std::stable_sort(info->ValueLabel.begin(), info->ValueLabel.end(),
                         [](const QString &a, const QString &b) { return ValueLabelSortKey(a) < ValueLabelSortKey(b); });
    }
    return result;
}

QString ValueLabelFileLine(const QString &line)
{
    const int tab = line.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return OneLineText(line);
    // Only the first TAB separates code and label; "5", TAB, "Old", TAB, "man" becomes "5 = 'Old
    // man'".
    return OneLineText(line.left(tab)) + QStringLiteral(" = '") + OneLineText(line.mid(tab + 1)).trimmed()
           + QLatin1Char('\'');
}

QStringList ValueLabelFileLines(const VariableInfoList &list)
{
    QStringList lines;
    for (const auto &info : list) {
        if (info->ValueLabel.isEmpty())
            continue;
        // The count must equal the number of lines that follow, because the reader uses it to find
        // the end of the block.
        lines << OneLineText(info->Name) + QLatin1Char('\t') + QString::number(info->ValueLabel.size());
        for (const QString &label : info->ValueLabel)
            lines << ValueLabelFileLine(label);
    }
    lines << QString();
    return lines;
}

void ReadValueLabels()
{
    if (DataFileName.isEmpty())
        return;
    const QString path = SideFilePath(DataFileName, QStringLiteral("vlb"));
    const SideFileLines file = ReadSideFileLines(path);
    if (file.state == SideFileLines::State::Missing)
        return;
    if (file.state == SideFileLines::State::Unreadable) {
        ShowErrorMessage(QStringLiteral("Unable to read %1: %2").arg(path, file.error));
        return;
    }
    const ValueLabelsReadResult result = ApplyValueLabelLines(file.lines, VarInfoList);
    if (result.firstDamagedLine > 0) {
        ShowErrorMessage(QStringLiteral("The value labels file %1 is damaged at line %2 (%3); "
                                        "the labels of that block were skipped.")
                             .arg(QFileInfo(path).fileName())
                             .arg(result.firstDamagedLine)
                             .arg(result.damage));
        // Returning before the save matters: a rewrite from the records would remove the skipped
        // labels from disk.
        return;
    }
    if (result.repaired) {
        try {
            // Saves the repaired lines, so the next reading finds them already in order.
            SaveValueLabels();
        } catch (const SideFileError &e) {
            ShowErrorMessage(e.message());
        }
    }
}

void SaveValueLabels()
{
    const QString path = DataSideFilePath(QStringLiteral("vlb"));
    const std::size_t replaced = WriteSideFile(path, ValueLabelFileLines(VarInfoList), ProjectSideTextEncoding());
    DataModified = true;
    WarnUnencodableCharacters(path, replaced);
}
