/*
 * Keeps the variables of the running script and puts the values of "$" names and "DB." fields into
 * statement text. FindVariableReference cuts a name out of the statement and records what it found
 * in CurrentReference; StoreReferenceText then writes to that target, so a store must follow the
 * find it belongs to. Reading goes through GetReferenceValue or through substitution in the text
 * itself. The remaining functions take words, switches and colours out of a statement and write
 * numbers as text.
 */
#include "script/script_variables.h"

#include "chartbook/chart_book.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/script_options.h"
#include "core/startup_state.h"
#include "core/text_format.h"
#include "data/case_editing.h"
#include "data/data_operation.h"
#include "data/data_set.h"
#include "notebook/notebook_model.h"
#include "notebook/run_protocol.h"

#include <QDate>

#include <cmath>

// The two lists run in parallel: an index into one is valid in the other, so entries are added to
// both together.
QStringList ScriptVarNames{QStringLiteral("$ITEM")};
// The first character of a value is its type, N for a number and S for a string; the text follows.
// "N0" is the number 0, and "S" alone is an empty string. Readers drop that character with mid(1).
QStringList ScriptVarValues{QStringLiteral("N0")};
ScriptReference CurrentReference;
QTime TimerStart = QTime::currentTime();
int ScriptDelayLength = 0;
int DemoDelay = 0;
int BoxTextColor = 0xFF0000;

// Returns to the single variable $ITEM and forgets the last reference, whose index could lie
// outside the shortened list. The timer, the delays and the box colour keep their values.
void ResetScriptVariables()
{
    ScriptVarNames = QStringList{QStringLiteral("$ITEM")};
    ScriptVarValues = QStringList{QStringLiteral("N0")};
    CurrentReference = ScriptReference();
}

namespace {

// The name that starts at `from`: up to a blank, a comma, "=", ";" or the
// end ("QUESTION $Q;" names $Q: the statement keeps its ";").
QString nameAt(const QString &line, qsizetype from)
{
    qsizetype end = from;
    while (end < line.size() && line.at(end) != QLatin1Char(' ') && line.at(end) != QLatin1Char(',')
           && line.at(end) != QLatin1Char('=') && line.at(end) != QLatin1Char(';'))
        ++end;
    return line.mid(from, end - from).toUpper();
}

// Takes `name` out of the first line where it stands at a word start.
void removeReference(const QString &name)
{
    if (!HasScriptKeyword(name, true)) {
        // Not at a word start (glued to what precedes it): cut it where it is.
        QString &line = ScriptOptions[0];
        // The search ignores case because the name was upper-cased when it was read, while the
        // line still has the script's spelling.
        const qsizetype at = line.indexOf(name, 0, Qt::CaseInsensitive);
        if (at >= 0)
            line.remove(at, name.size());
    }
}

// Gives -2 when the line has no "DB.", -1 when the field cannot be found, and otherwise the
// field's index. FindVariableReference passes these on unchanged.
int fieldReference()
{
    const QString line = ScriptOptions.value(0);
    const qsizetype at = line.toUpper().indexOf(QLatin1String("DB."));
    if (at < 0)
        return -2;
    const QString name = nameAt(line, at + 3);
    removeReference(QStringLiteral("DB.") + name);
    // The reference is filled in before the checks that can fail, so the caller can still show the
    // name in its message.
    CurrentReference = ScriptReference();
    CurrentReference.name = QStringLiteral("DB.") + name;
    CurrentReference.kind = 2;
    // A field counts as text (2) until its kind shows that it holds numbers (1).
    CurrentReference.valueType = 2;
    const DataSet &data = TheDataSet();
    if (!data.isOpen() || name.isEmpty())
        return -1;
    const int field = data.Table1.fieldIndex(name.toStdString());
    if (field < 0)
        return -1;
    const xbase::FieldKind kind = data.Table1.field(field).kind;
    // Integer fields count as numbers too: they hold counts and codes.
    if (kind == xbase::FieldKind::Float || kind == xbase::FieldKind::Currency || kind == xbase::FieldKind::Integer)
        CurrentReference.valueType = 1;
    CurrentReference.index = field;
    return field;
}

QString fieldText(int field)
{
    const xbase::Table &table = TheDataSet().Table1;
    // Without a current record there is nothing to read, and the field gives an empty text.
    if (!table.isOpen() || field < 0 || field >= table.fieldCount() || table.recordCount() == 0 || table.eof())
        return {};
    return QString::fromStdString(table.getText(field)).trimmed();
}

// The fraction of the day since midnight (or since `since`) times 100000,
// with one decimal.
QString dayFraction(qint64 milliseconds)
{
    // Noon is 43200000 ms, half a day, and gives "50000.0"; one minute gives "69.4". A whole day
    // would be 100000.
    return QString::number(double(milliseconds) / 86400000.0 * 100000.0, 'f', 1);
}

} // namespace

// Whichever of "$" and "DB." comes first in the line is the reference: "$X = DB.AGE" finds $X and
// leaves DB.AGE for a later call. With no "$" at all the field search decides, and gives -2 if it
// finds nothing either.
int FindVariableReference(int newType)
{
    if (ScriptOptions.isEmpty())
        return -2;
    const QString line = ScriptOptions[0];
    const qsizetype dollar = line.indexOf(QLatin1Char('$'));
    const qsizetype db = line.toUpper().indexOf(QLatin1String("DB."));
    if (dollar < 0 || (db >= 0 && db < dollar))
        return fieldReference();
    const QString name = QLatin1Char('$') + nameAt(line, dollar + 1);
    removeReference(name);
    int index = int(ScriptVarNames.indexOf(name));
    // Without a declared type an unknown name is not created and gives -1, which stops a mistyped
    // name from becoming a new variable. A name that exists keeps its type and value whatever type
    // is passed.
    if (index < 0 && (newType == 1 || newType == 2)) {
        ScriptVarNames << name;
        // The new value is the type letter alone, so the variable starts with empty text.
        ScriptVarValues << QString(newType == 1 ? QStringLiteral("S") : QStringLiteral("N"));
        index = int(ScriptVarNames.size()) - 1;
    }
    CurrentReference = ScriptReference();
    CurrentReference.name = name;
    CurrentReference.kind = 1;
    CurrentReference.index = index;
    // Mind the numbering: here 1 is a number and 2 a string, while in newType 1 is a string and 2
    // a number.
    CurrentReference.valueType = index >= 0 && ScriptVarValues[index].startsWith(QLatin1Char('N')) ? 1 : 2;
    return index;
}

int ReadDeclaredVariableType()
{
    // 0 means that no type was declared, in which case FindVariableReference creates nothing.
    int newType = 0;
    if (HasScriptKeyword(QStringLiteral("NUMERIC"), false))
        newType = 2;
    else if (HasScriptKeyword(QStringLiteral("STRING"), false))
        newType = 1;
    RemoveScriptKeyword(QStringLiteral("AS"));
    return newType;
}

bool FindVariableReferenceOrStop(int newType)
{
    const int found = FindVariableReference(newType);
    // The two failures have different messages: -2 means the statement names no variable, -1 that
    // the named one is unknown. Only the second has a name to show.
    if (found == -2) {
        ScriptError(GetIntlString(665));
        return false;
    }
    if (found == -1) {
        ScriptError(GetIntlString(666) + CurrentReference.name);
        return false;
    }
    return true;
}

QString GetReferenceValue(const QString &name)
{
    // A field by its own name: substitution in field order would replace a
    // shorter field's name inside a longer one.
    if (name.startsWith(QLatin1String("DB."), Qt::CaseInsensitive)) {
        const int field = TheDataSet().isOpen() ? TheDataSet().Table1.fieldIndex(name.mid(3).toUpper().toStdString()) : -1;
        if (field >= 0)
            return fieldText(field);
        ScriptError(GetIntlString(657) + name + GetIntlString(658));
        return {};
    }
    // A changed copy means that a system or script variable was replaced, and that text is the
    // answer.
    QString copy = name;
    SubstituteSystemVariables(copy);
    if (copy != name)
        return copy;
    if (name.startsWith(QLatin1String("DB."), Qt::CaseInsensitive)) {
        const int field = TheDataSet().isOpen() ? TheDataSet().Table1.fieldIndex(name.mid(3).toUpper().toStdString()) : -1;
        if (field >= 0)
            return fieldText(field);
    } else {
        // Reached when substitution changed nothing. It looks for upper-case names only, so "$x"
        // comes through here and is found as $X.
        const qsizetype index = ScriptVarNames.indexOf(name.toUpper());
        if (index >= 0)
            return ScriptVarValues[index].mid(1);
    }
    ScriptError(GetIntlString(657) + name + GetIntlString(658));
    return {};
}

bool StoreReferenceText(const QString &text)
{
    // Script variables live in memory and need neither an open file nor a right; these are asked
    // for fields only.
    if (CurrentReference.kind == 1) {
        if (CurrentReference.index < 0 || CurrentReference.index >= ScriptVarValues.size())
            return false;
        QString &value = ScriptVarValues[CurrentReference.index];
        // Keeps the type letter and replaces the text after it, so storing never changes a
        // variable's type.
        value = value.left(1) + text;
        return true;
    }
    DataSet &data = TheDataSet();
    if (!data.isOpen()) {
        ScriptError(GetIntlString(663));
        return false;
    }
    const QString refusal = AccessRightRefusal(DataRight::ModifyData);
    if (!refusal.isEmpty()) {
        ScriptError(refusal);
        return false;
    }
    try {
        // Blank text for a number field is stored as a blank cell instead of being handed on as
        // text to convert. mid(3) takes off the "DB." prefix.
        if (text.trimmed().isEmpty() && CurrentReference.valueType == 1)
            data.PutBlank(CurrentReference.name.mid(3));
        else
            data.WriteCellText(data.Table1.recno(), CurrentReference.index, text);
    } catch (const std::exception &e) {
        ScriptError(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// Replaces names in place, in a fixed order: system names, then script variables, then fields.
// Text that a variable brings in is therefore searched again for fields. The tests for "$" and
// "DB." let a line with neither pass at little cost.
void SubstituteSystemVariables(QString &text)
{
    if (text.contains(QLatin1Char('$'))) {
        // The clock only when a time is named: reading the local time asks
        // the time zone file's status each call, which a loop of LET and IF
        // would pay in every statement.
        QTime now;
        // The time is read on first use and then reused, so all times put into one text agree.
        const auto clock = [&now] {
            if (!now.isValid())
                now = QTime::currentTime();
            return now;
        };
        if (text.contains(QLatin1String("$$DELAY")))
            text.replace(QLatin1String("$$DELAY"), dayFraction(TimerStart.msecsTo(clock())));
        const xbase::Table &table = TheDataSet().Table1;
        const bool open = table.isOpen();
        const qint64 records = open ? qint64(table.recordCount()) : 0;
        if (text.contains(QLatin1String("$NB_RECORDS")))
            text.replace(QLatin1String("$NB_RECORDS"), QString::number(records));
        // Position 0 means that no record is current. Records count from 1, so it cannot be taken
        // for a real one.
        qint64 position = 0;
        if (open && records > 0 && !table.eof() && !table.bof())
            position = qint64(table.keyPosition());
        if (text.contains(QLatin1String("$CURRENT_"))) {
            const QDate today = QDate::currentDate();
            text.replace(QLatin1String("$CURRENT_TIME"), dayFraction(clock().msecsSinceStartOfDay()));
            text.replace(QLatin1String("$CURRENT_YEAR"), QString::number(today.year()));
            text.replace(QLatin1String("$CURRENT_MONTH"), QString::number(today.month()));
            text.replace(QLatin1String("$CURRENT_DAY"), QString::number(today.day()));
            // 1 for Sunday to 7 for Saturday.
            text.replace(QLatin1String("$CURRENT_WEEKDAY"), QString::number(today.dayOfWeek() % 7 + 1));
            text.replace(QLatin1String("$CURRENT_RECNO"), QString::number(position));
            text.replace(QLatin1String("$CURRENT_RECORD"), QString::number(position));
            text.replace(QLatin1String("$CURRENT_PAGENO"), QString::number(TheNotebook().CurrentPageNo));
            text.replace(QLatin1String("$CURRENT_CHARTNO"), QString::number(TheChartBook().CurrentGpage()));
        }
        // An open but empty table is at its first and its last record at once, so a loop that
        // waits for either ends straight away. With no table open both give 0.
        if (text.contains(QLatin1String("$FIRST_RECORD")))
            text.replace(QLatin1String("$FIRST_RECORD"),
                         QLatin1String(open && (records == 0 || table.bof() || position == 1) ? "1" : "0"));
        if (text.contains(QLatin1String("$LAST_RECORD")))
            text.replace(QLatin1String("$LAST_RECORD"),
                         QLatin1String(open && (records == 0 || table.eof() || position == records) ? "1" : "0"));
        // Most names are not in a given line: the search alone is cheaper
        // than a replacement that finds nothing.
        for (qsizetype i = 0; i < ScriptVarNames.size() && text.contains(QLatin1Char('$')); ++i)
            if (text.contains(ScriptVarNames[i]))
                text.replace(ScriptVarNames[i], ScriptVarValues[i].mid(1));
    }
    if (text.contains(QLatin1String("DB."), Qt::CaseInsensitive)) {
        const xbase::Table &table = TheDataSet().Table1;
        if (table.isOpen())
            for (int f = 0; f < table.fieldCount(); ++f) {
                const QString key = QStringLiteral("DB.") + QString::fromStdString(table.field(f).name);
                if (text.contains(key))
                    text.replace(key, fieldText(f));
            }
    }
}

// With allLines false only the first line is changed, and the lines below it keep their names as
// written.
void SubstituteInStatement(bool allLines)
{
    for (qsizetype i = 0; i < ScriptOptions.size() && (allLines || i == 0); ++i)
        SubstituteSystemVariables(ScriptOptions[i]);
}

const ScriptColorName *ScriptColorNames(int *count)
{
    // Red is in the lowest byte and blue in the highest: RED is 0x0000FF and BLUE 0xFF0000, which
    // is also the starting value of BoxTextColor. Swapping the bytes to the web order would
    // exchange the two.
    static const ScriptColorName names[] = {
        {"BLACK", 0x000000}, {"MAROON", 0x000080}, {"GREEN", 0x008000},   {"OLIVE", 0x008080},
        {"NAVY", 0x800000},  {"YELLOW", 0x00FFFF}, {"PURPLE", 0x800080},  {"TEAL", 0x808000},
        {"GRAY", 0x808080},  {"SILVER", 0xC0C0C0}, {"RED", 0x0000FF},     {"LIME", 0x00FF00},
        {"BLUE", 0xFF0000},  {"FUCHSIA", 0xFF00FF}, {"AQUA", 0xFFFF00},   {"WHITE", 0xFFFFFF},
    };
    if (count)
        *count = int(std::size(names));
    return names;
}

int ReadColorKeyword()
{
    int count = 0;
    const ScriptColorName *names = ScriptColorNames(&count);
    // The table's order decides, not the statement's: a line with both RED and BLACK gives BLACK.
    for (int i = 0; i < count; ++i)
        if (HasScriptKeyword(QLatin1String(names[i].name), true))
            return names[i].value;
    // 0 is the value of BLACK, so "no colour named" needs a negative number.
    return -1;
}

namespace {

// After the key found last: skips blanks and "=", and returns the word up to
// a blank (or ";" with stopAtSemicolon), cutting key and word out.
QString takeValueAfterKey(const QString &key, bool stopAtSemicolon)
{
    // Works on the line and place that FindScriptKeyword has just left in the shared variables, so
    // call it only right after a successful search.
    QString &line = ScriptOptions[FoundOptionItem];
    // The found position counts from 1, string positions from 0. For "PLOT SIZE = big X" and the
    // key SIZE, start is 5, the word is BIG, and "PLOT  X" remains.
    const qsizetype start = FoundOptionPos - 1;
    qsizetype i = start + key.size();
    while (i < line.size() && (line.at(i) == QLatin1Char(' ') || line.at(i) == QLatin1Char('=')))
        ++i;
    qsizetype end = i;
    while (end < line.size() && line.at(end) != QLatin1Char(' ')
           && !(stopAtSemicolon && line.at(end) == QLatin1Char(';')))
        ++end;
    const QString word = line.mid(i, end - i).toUpper();
    line.remove(start, end - start);
    return word;
}

} // namespace

QString TakeWordOption(const QString &key, const QString &def)
{
    if (!FindScriptKeyword(key))
        return def;
    // The word runs to the next blank and keeps a ";" that touches it.
    return takeValueAfterKey(key, false);
}

// Gives 0 when the key is absent, 1 for ON and 2 for OFF, so a caller can keep its own default for
// 0. Any other word is an error that also gives 0.
int TakeSwitchOption(const QString &key)
{
    if (!FindScriptKeyword(key))
        return 0;
    // Stopping at ";" lets "GRID ON;" read as ON and leaves the ";" in the statement.
    const QString word = takeValueAfterKey(key, true);
    if (word == QLatin1String("ON"))
        return 1;
    if (word == QLatin1String("OFF"))
        return 2;
    ScriptError(key + GetIntlString(656));
    return 0;
}

QString FormatScriptNumber(double value)
{
    // A whole number of up to 15 digits is written as the 'g' form would
    // write it, without the general conversion's cost: counters in loops
    // are stored this way in every statement.
    if (std::fabs(value) < 1e15 && value == std::trunc(value) && !(value == 0 && std::signbit(value)))
        return QString::number(static_cast<qint64>(value));
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written as "0.3".
    return QString::number(value, 'g', 15);
}
