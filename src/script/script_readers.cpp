/*
 * Takes arguments out of the statement held in ScriptOptions and turns them into numbers, texts or
 * variable indexes for the commands. A successful read shortens the lines in place, so the order
 * in which a command calls these readers decides what the next one sees. Failures go through
 * ScriptError, and the value then returned can be an ordinary one such as a default, so a caller
 * may have to look at StopRequested as well. The brace and path helpers leave the statement alone.
 */
#include "script/script_readers.h"

#include "core/message_boxes.h"
#include "core/file_helpers.h"
#include "core/message_table.h"
#include "core/preference_values.h"
#include "core/script_options.h"
#include "core/startup_state.h"
#include "analysis/transformations.h"
#include "data/data_set.h"
#include "data/restructure.h"
#include "data/variable_info.h"

#include <QDir>
#include <QFileInfo>

int MatchKeywordList(const QString &keywords, bool firstLineOnly)
{
    const QStringList words = keywords.split(QLatin1Char(','));
    // An empty entry is skipped but still counts, so in "A,,B" the word B gives 3. The first hit
    // in list order wins, not the first in the statement, and later words of the list stay there.
    for (int i = 0; i < words.size(); ++i)
        if (!words[i].isEmpty() && HasScriptKeyword(words[i], firstLineOnly))
            return i + 1;
    return 0;
}

QString TakeFirstArgument()
{
    if (ScriptOptions.isEmpty())
        return {};
    QString &line = ScriptOptions[0];
    // Double quotes are tried over the whole line before single ones, wherever they stand: 'a "b"
    // c' gives b.
    for (const QChar quote : {QLatin1Char('"'), QLatin1Char('\'')}) {
        const qsizetype open = line.indexOf(quote);
        if (open < 0)
            continue;
        qsizetype close = line.indexOf(quote, open + 1);
        const QString text = close < 0 ? line.mid(open + 1) : line.mid(open + 1, close - open - 1);
        line.remove(open, close < 0 ? line.size() - open : close - open + 1);
        return text;
    }
    QString text = line.trimmed();
    if (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    line.clear();
    return text.trimmed();
}

QString TakeQuotedOption(const QString &key, const QString &def)
{
    if (!FindScriptKeyword(key))
        return def;
    QString &line = ScriptOptions[FoundOptionItem];
    // FoundOptionPos counts from 1, QString positions from 0.
    const qsizetype start = FoundOptionPos - 1;
    qsizetype i = start + key.size();
    while (i < line.size() && (line.at(i) == QLatin1Char(' ') || line.at(i) == QLatin1Char('=')))
        ++i;
    if (i >= line.size() || (line.at(i) != QLatin1Char('"') && line.at(i) != QLatin1Char('\''))) {
        ScriptError(key + GetIntlString(655));
        return def;
    }
    const QChar quote = line.at(i);
    const qsizetype close = line.indexOf(quote, i + 1);
    if (close < 0) {
        ScriptError(GetIntlString(653) + quote + GetIntlString(654));
        return def;
    }
    const QString value = line.mid(i + 1, close - i - 1);
    // For PREFIX = "AB" /LAST, start is 0 and close is 12, so 13 characters go and the blank and
    // /LAST remain for the next reader.
    line.remove(start, close - start + 1);
    return value;
}

QString StripBraceComments(const QString &line)
{
    const qsizetype open = line.indexOf(QLatin1Char('{'));
    if (open < 0)
        return line;
    const qsizetype close = line.indexOf(QLatin1Char('}'), open + 1);
    if (close < 0)
        return line;
    // One call removes one span and does not nest: "X {a} Y {b}" keeps {b}, and "{a{b}c}" leaves
    // "c}".
    QString result = line;
    result.remove(open, close - open + 1);
    return result;
}

QString ResolveScriptFile(const QString &name, const QString &scriptFile)
{
    if (name.isEmpty())
        return name;
    // The bare name comes first, so a relative one found from the working directory wins over the
    // folders; an absolute name is the sole candidate.
    QStringList candidates{name};
    if (QFileInfo(name).isRelative()) {
        for (const QString &folder :
             {PreferenceText(QStringLiteral("DataDirectory")), PreferenceText(QStringLiteral("ScriptDirectory"))})
            if (!folder.isEmpty())
                candidates << QDir(folder).filePath(name);
        if (!scriptFile.isEmpty())
            candidates << QFileInfo(scriptFile).dir().filePath(name);
    }
    for (const QString &candidate : candidates)
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).absoluteFilePath();
    return name;
}

bool RequireOpenDataFile()
{
    if (TheDataSet().isOpen())
        return true;
    ScriptError(GetIntlString(663));
    return false;
}

int TakeOrCreateVariable(bool numeric)
{
    const QString name = TakeNextScriptWord().toUpper();
    if (!RequireOpenDataFile())
        return -1;
    DataSet &data = TheDataSet();
    const int existing = data.Table1.fieldIndex(name.toStdString());
    if (existing >= 0)
        return existing;
    if (!CheckVariableName(name)) {
        ScriptError(GetIntlString(808) + name);
        return -1;
    }
    try {
        CloseTableIndexes(data.Table1);
        if (numeric)
            AddNewVariable(DataFileName, name, QStringLiteral("B"), 8, 2);
        else
            AddNewVariable(DataFileName, name, QStringLiteral("C"), StringVarLength, 0);
    } catch (const std::exception &e) {
        // A failed creation may have left the table closed, so it is opened again before the error
        // is reported.
        if (!data.Table1.isOpen())
            data.ReOpenDataFile();
        ScriptError(QString::fromUtf8(e.what()));
        return -1;
    }
    if (!data.ReOpenDataFile()) {
        ScriptError(GetIntlString(663));
        return -1;
    }
    // The field was not in Table1 before the reopening, so its index is looked up afresh.
    return data.Table1.fieldIndex(name.toStdString());
}

int TakeExistingVariable()
{
    const QString name = TakeNextScriptWord().toUpper();
    const DataSet &data = TheDataSet();
    const int index = data.isOpen() && !name.isEmpty() ? data.Table1.fieldIndex(name.toStdString()) : -1;
    if (index < 0)
        ScriptError(GetIntlString(659) + name);
    return index;
}

QString TakeNewVariableName()
{
    QString name = TakeNextScriptWord().toUpper();
    if (name.isEmpty())
        return name;
    const DataSet &data = TheDataSet();
    if (data.isOpen() && data.Table1.fieldIndex(name.toStdString()) >= 0) {
        ScriptError(QStringLiteral("Variable already exist"));
        return {};
    }
    const auto letter = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); };
    // "2A_B#" becomes "A_B": inner characters stay, and a name without a letter A-Z ends up empty
    // with no error.
    while (!name.isEmpty() && !letter(name.front()))
        name.remove(0, 1);
    while (!name.isEmpty() && !letter(name.back()) && !name.back().isDigit())
        name.chop(1);
    return name;
}
