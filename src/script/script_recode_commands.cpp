/*
 * Runs the script statements that recode, rank, dummy-code or aggregate the open data file. Each
 * command checks for an open file, takes its arguments out of ScriptOptions and passes them to a
 * Run function that does the work. Access rights are checked before that call, in some commands
 * only after the syntax. A bad statement ends the command through ScriptError or by setting
 * StopRequested, whereas a file without cases ends a recode or rank quietly.
 */
#include "script/script_recode_commands.h"

#include "analysis/aggregate.h"
#include "analysis/chooser_model.h"
#include "analysis/recodings.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/script_options.h"
#include "core/shared_flags.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "data/data_operation.h"
#include "data/data_set.h"
#include "data/structure_file.h"
#include "data/variable_info.h"
#include "script/script_readers.h"

#include <QFileInfo>

namespace {

bool requireRight(DataRight right)
{
    const QString refusal = AccessRightRefusal(right);
    if (refusal.isEmpty())
        return true;
    ScriptError(refusal);
    return false;
}

// The statement's first line less a final ";", trimmed; the statement is
// used up.
QString takeStatement()
{
    QString text = ScriptOptions.value(0).trimmed();
    ScriptOptions.clear();
    if (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    return text.trimmed();
}

// The leading word of a text, up to a blank or one of `stops`.
QString leadingWord(const QString &text, const QString &stops = {})
{
    qsizetype end = 0;
    while (end < text.size() && text[end] != QLatin1Char(' ') && text[end] != QLatin1Char('\t')
           && !stops.contains(text[end]))
        ++end;
    return text.left(end);
}

// An error stops the script, while values that could not be stored only bring up a message and the
// run goes on.
void finish(const TransformRunResult &result, const QString &target)
{
    if (!result.error.isEmpty()) {
        ScriptError(result.error);
        return;
    }
    if (result.notStored > 0)
        ShowErrorMessage(StoreFailureText(result.notStored, target));
}

bool hasCases()
{
    return TheDataSet().Table1.recordCount() > 0;
}

} // namespace

void RecodeCommand()
{
    if (!RequireOpenDataFile() || !requireRight(DataRight::ModifyData))
        return;
    const QString statement = takeStatement();
    RecodeRequest request;
    request.source = leadingWord(statement).toUpper();
    request.target = request.source;
    // From "age abc" the source and target are AGE and the spec is "abc", its case kept.
    request.spec = statement.mid(request.source.size()).trimmed();
    // A name that is not in VarInfoList passes this test and goes on to the syntax check.
    const int field = VarInfoList.indexOf(request.source);
    if (field >= 0 && IsTextType(VarInfoList[field].VarType)) {
        ScriptError(QStringLiteral("Cannot recode string variable"));
        return;
    }
    // ScriptError is not called here, so the stop is requested by hand. This comes before the test
    // for cases, so a bad specification stops the script even when the file is empty.
    if (!CheckRecodeSyntax(request.spec)) {
        StopRequested = true;
        HideScriptBackground();
        return;
    }
    if (!hasCases())
        return;
    finish(RunRecode(request), request.target);
}

void NumRecodeCommand()
{
    if (!RequireOpenDataFile())
        return;
    QString statement = takeStatement();
    statement.remove(QLatin1Char('='));
    const QStringList words = statement.toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const qsizetype into = words.indexOf(QStringLiteral("INTO"));
    if (into < 0) {
        ScriptError(QStringLiteral("Keyword INTO not found"));
        return;
    }
    // INTO must be the second of exactly three words: "x into y" gives X, INTO, Y with into = 1.
    if (into != 1 || words.size() != 3) {
        ScriptError(GetIntlString(534));
        return;
    }
    if (!requireRight(DataRight::ModifyData) || !requireRight(DataRight::CreateVar))
        return;
    finish(RunNumericRecode(words[0], words[2], false), words[2]);
}

void DummyCommand()
{
    if (!RequireOpenDataFile())
        return;
    if (ScriptOptions.isEmpty()) {
        ScriptError(GetIntlString(665));
        return;
    }
    DummyRequest request;
    QString &first = ScriptOptions[0];
    first = first.trimmed();
    // The name is cut off before the options are searched, so a variable called LAST is not taken
    // for the keyword.
    request.variable = leadingWord(first, QStringLiteral("/;")).toUpper();
    first.remove(0, request.variable.size());
    request.prefix = TakeQuotedOption(QStringLiteral("PREFIX"), DefaultDummyPrefix(request.variable)).toUpper();
    // TakeQuotedOption returns the default after a quote error too, so only StopRequested tells
    // the two cases apart.
    if (StopRequested)
        return;
    request.effect = HasScriptKeyword(QStringLiteral("EFFECT"), false);
    request.last = HasScriptKeyword(QStringLiteral("LAST"), false);
    // Separators go only after the options are taken; what then remains is text no option claimed,
    // which ScriptRunsWithoutDialog judges.
    for (QString &line : ScriptOptions) {
        line.remove(QLatin1Char('/'));
        line.remove(QLatin1Char(';'));
    }
    if (!ScriptRunsWithoutDialog())
        return;
    if (!requireRight(DataRight::ModifyData) || !requireRight(DataRight::CreateVar))
        return;
    finish(RunDummy(request), request.prefix);
}

void RankCommand()
{
    if (!RequireOpenDataFile() || !requireRight(DataRight::ModifyData))
        return;
    const QString name = leadingWord(takeStatement(), QStringLiteral(";")).toUpper();
    if (!hasCases())
        return;
    finish(RunRank(name), name);
}

void AggregateCommand()
{
    if (!RequireOpenDataFile() || !requireRight(DataRight::ExportData))
        return;
    AggregateRequest request;
    const ChooserModel &chooser = TheChooser();
    request.variables = chooser.DepList + chooser.IndepList;
    // The quoted texts are taken out before the statistics are searched, so a word inside a file
    // name or break list cannot switch one on.
    const QString file = TakeQuotedOption(QStringLiteral("FILE"), QString());
    const QString breaks = TakeQuotedOption(QStringLiteral("BREAK"), QString());
    if (StopRequested)
        return;
    for (int s = 0; s < AggStatCount; ++s)
        request.stats[std::size_t(s)] = HasScriptKeyword(QLatin1String(AggregateStatWord(s)), false);
    ScriptOptions.clear();
    request.breaks = breaks.toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (file.trimmed().isEmpty()) {
        ScriptError(QStringLiteral("FILE string not found"));
        return;
    }
    request.fileName = QFileInfo(file.trimmed()).absoluteFilePath();
    request.legacy = QFileInfo(request.fileName).suffix().compare(QLatin1String("kpj"), Qt::CaseInsensitive) == 0;
    QString error;
    // A failure without a text still has to stop the script, so the flag is then set directly.
    if (!RunAggregate(request, error)) {
        if (!error.isEmpty())
            ScriptError(error);
        else
            StopRequested = true;
    }
}
