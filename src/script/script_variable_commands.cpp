/*
 * Changes the dictionary entries of the variables the statement chose: their options, value
 * labels, names or existence. Each command first checks the open file and the right, then takes
 * its text out of ScriptOptions, which leaves those lines empty. VARDEF and VLABELS parse
 * everything into local copies, change VarInfoList and save the side files; DELETE and RENAME hand
 * names to the variable management functions. An error found while parsing returns before the
 * dictionary is touched.
 */
#include "script/script_variable_commands.h"

#include "analysis/chooser_model.h"
#include "analysis/variable_management.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/script_options.h"
#include "core/shared_flags.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "data/data_operation.h"
#include "data/data_set.h"
#include "data/side_file_text.h"
#include "data/structure_editor.h"
#include "data/structure_file.h"
#include "data/value_labels_file.h"
#include "data/variable_info.h"
#include "script/script_readers.h"

#include <optional>

namespace {

// The open file and the right, or the run stops with the reason.
bool allowed(DataRight right)
{
    // The open file comes first, since a right is asked about the file that is open.
    // RequireOpenDataFile reports its own failure.
    if (!RequireOpenDataFile())
        return false;
    const QString refusal = AccessRightRefusal(right);
    if (refusal.isEmpty())
        return true;
    ScriptError(refusal);
    return false;
}

// The chosen variables (X, then Y) as dictionary indexes.
QList<int> chosenIndexes()
{
    // Names are matched without regard to case, and one that is not in the dictionary is left out.
    // A variable in both lists counts once, at its first place: X = A B with Y = B gives A, B.
    // VLABELS relies on this order, because the first variable becomes the owner of the labels.
    const ChooserModel &chooser = TheChooser();
    QList<int> indexes;
    for (const QString &name : chooser.IndepList + chooser.DepList)
        for (int i = 0; i < VarInfoList.count(); ++i)
            if (VarInfoList[i].Name.compare(name, Qt::CaseInsensitive) == 0) {
                if (!indexes.contains(i))
                    indexes << i;
                break;
            }
    return indexes;
}

QStringList chosenNames()
{
    QStringList names;
    for (int i : chosenIndexes())
        names << VarInfoList[i].Name;
    return names;
}

bool readNumber(const QString &text, double &value)
{
    // A decimal comma is accepted: "2,5" becomes 2.5. It is no thousands sign, so "1,000" reads as
    // 1 and "1,000,5" fails.
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    value = t.toDouble(&ok);
    return ok;
}

void saveSideFiles(bool structure, bool labels)
{
    // The side files are written from the dictionary as it now stands, so callers finish their
    // changes first. The data is marked as modified only when the saves asked for have succeeded.
    try {
        if (structure)
            SaveStructure();
        if (labels)
            SaveValueLabels();
    } catch (const SideFileError &e) {
        ScriptError(e.message());
        return;
    }
    MarkDataModified();
}

// Keeps "not given" apart from "given": an empty optional or -1 leaves the variable's own setting
// alone, while LABEL "" is a real value that empties the description.
struct VardefOptions
{
    std::optional<QString> label, key;
    std::optional<double> missing[3];
    int decimal = -1;
    int width = -1;
};

// Reads the options of a VARDEF statement; an error text when one is wrong.
QString parseVardef(const QString &statement, VardefOptions &o)
{
    // Walks the text once with the position i, which both lambdas share and move. In / LABEL "Age;
    // years" WIDTH=8 DECIMAL=2; the slash is skipped, the label is read between its quotes, and
    // the two numbers follow as words. The first ";" outside quotes ends the options, so the one
    // inside the label is kept. An option given twice takes its last value.
    const QString s = statement;
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < s.size() && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t') || s[i] == QLatin1Char('/')))
            ++i;
    };
    // A word ends at a blank, a tab or ";", but not at "/", so a slash inside a value belongs to
    // it.
    const auto word = [&] {
        const qsizetype start = i;
        while (i < s.size() && s[i] != QLatin1Char(' ') && s[i] != QLatin1Char('\t') && s[i] != QLatin1Char(';'))
            ++i;
        return s.mid(start, i - start);
    };
    while (true) {
        skipBlanks();
        if (i >= s.size() || s[i] == QLatin1Char(';'))
            break;
        const qsizetype start = i;
        while (i < s.size() && (s[i].isLetterOrNumber()))
            ++i;
        const QString key = s.mid(start, i - start).toUpper();
        // A character that can start no option, such as a stray comma, gives an empty key.
        // Returning here also keeps the loop from standing still on it.
        if (key.isEmpty())
            return QStringLiteral("Invalid option(s): ") + s.mid(start);
        while (i < s.size() && s[i] == QLatin1Char(' '))
            ++i;
        // The "=" is optional, with or without blanks around it: WIDTH 8, WIDTH=8 and WIDTH = 8
        // read alike.
        if (i < s.size() && s[i] == QLatin1Char('='))
            ++i;
        while (i < s.size() && s[i] == QLatin1Char(' '))
            ++i;
        if (key == QLatin1String("LABEL") || key == QLatin1String("KEY")) {
            QString text;
            if (i < s.size() && (s[i] == QLatin1Char('"') || s[i] == QLatin1Char('\''))) {
                const QChar quote = s[i];
                // The text ends at the next quote of the same kind, so the other kind can stand
                // inside it, as in "Father's age".
                const qsizetype end = s.indexOf(quote, i + 1);
                if (end < 0)
                    return QStringLiteral("Closing ") + quote + QStringLiteral(" character expected");
                text = s.mid(i + 1, end - i - 1);
                // Steps over the closing quote, so the next round starts on what follows it.
                i = end + 1;
            } else if (key == QLatin1String("KEY")) {
                // KEY may be a bare word; LABEL must be quoted.
                text = word();
            } else {
                return key + QStringLiteral(" string not found");
            }
            (key == QLatin1String("LABEL") ? o.label : o.key) = text;
            continue;
        }
        const QString value = word();
        int slot = -1;
        if (key == QLatin1String("MISSING"))
            slot = 0;
        else if (key == QLatin1String("MISSING2"))
            slot = 1;
        else if (key == QLatin1String("MISSING3"))
            slot = 2;
        // The slots 0 to 2 match the three missing values that VardefCommand fills from this
        // array.
        if (slot >= 0) {
            double number = 0;
            if (!readNumber(value, number))
                return QStringLiteral("Illegal value: ") + value;
            o.missing[slot] = number;
        } else if (key == QLatin1String("DECIMAL") || key == QLatin1String("WIDTH")) {
            bool ok = false;
            const int number = value.toInt(&ok);
            if (!ok)
                return QStringLiteral("Invalid integer");
            (key == QLatin1String("DECIMAL") ? o.decimal : o.width) = number;
        } else {
            return QStringLiteral("Invalid option(s): ") + key;
        }
    }
    return {};
}

QString statementAfterList()
{
    // Lines are joined with a blank, so an option may start on a new line. The shared lines are
    // emptied because the whole rest of the statement is now in the returned text.
    QString text = ScriptOptions.join(QLatin1Char(' '));
    ScriptOptions.clear();
    return text;
}

} // namespace

void VardefCommand()
{
    if (StopRequested || !allowed(DataRight::ModifyStructure))
        return;
    VardefOptions o;
    // The parse is complete before the loop starts, so a wrong last option leaves every variable
    // unchanged.
    const QString error = parseVardef(statementAfterList(), o);
    if (!error.isEmpty()) {
        ScriptError(error);
        return;
    }
    for (int index : chosenIndexes()) {
        VariableInfo &v = VarInfoList[index];
        if (o.label)
            v.Description = *o.label;
        // Pointers to the three fields let one loop fill those that were given and pass over the
        // rest. Numbers are stored as text with up to 15 significant digits.
        QString *missing[] = {&v.Missing1, &v.Missing2, &v.Missing3};
        for (int k = 0; k < 3; ++k)
            if (o.missing[k])
                *missing[k] = QString::number(*o.missing[k], 'g', 15);
        if (o.key)
            v.KeyValue = *o.key;
        // A number outside the range is not stored, which also keeps it within the byte it is cast
        // to. -1, meaning not given, falls out the same way.
        if (o.decimal >= 0 && o.decimal <= 15)
            v.Decimal = static_cast<std::uint8_t>(o.decimal);
        if (o.width >= 1 && o.width <= 255)
            v.DisplayWidth = static_cast<std::uint8_t>(o.width);
        // The decimals must fit the display width.
        if (v.Decimal > v.DisplayWidth - 2) {
            if (v.DisplayWidth >= 2)
                v.Decimal = static_cast<std::uint8_t>(v.DisplayWidth - 2);
            else
                v.DisplayWidth = static_cast<std::uint8_t>(v.Decimal + 4);
        }
    }
    saveSideFiles(true, false);
}

void VlabelsCommand()
{
    if (StopRequested || !allowed(DataRight::ModifyStructure))
        return;
    const QList<int> indexes = chosenIndexes();
    if (indexes.isEmpty())
        return;
    const int first = indexes.first();
    // Works on a copy of the labels. An error in a later line returns with the dictionary as it
    // was, even if earlier lines were fine.
    QStringList labels = VarInfoList.labelsOf(first);
    for (int n = 1; n < ScriptOptions.size(); ++n) {
        QString line = ScriptOptions[n].trimmed();
        ScriptOptions[n].clear();
        if (line.endsWith(QLatin1Char(';')))
            line = line.chopped(1).trimmed();
        if (!line.contains(QLatin1Char('=')))
            continue;
        qsizetype i = 0;
        // Collects the characters a number may have; readNumber then decides whether they form
        // one, so "1-2" is refused there.
        while (i < line.size() && (line[i].isDigit() || line[i] == QLatin1Char(',') || line[i] == QLatin1Char('-')
                                   || line[i] == QLatin1Char('.')))
            ++i;
        const QString valueText = line.left(i);
        double value = 0;
        if (valueText.isEmpty() || !readNumber(valueText, value)) {
            ScriptError(GetIntlString(675));
            return;
        }
        while (i < line.size() && (line[i] == QLatin1Char(' ') || line[i] == QLatin1Char('=')))
            ++i;
        const QString rest = line.mid(i);
        // The length is tested because a lone quote would both begin and end the text, and would
        // pass for an empty label.
        if (rest.size() < 2 || (rest[0] != QLatin1Char('\'') && rest[0] != QLatin1Char('"')) || !rest.endsWith(rest[0])) {
            ScriptError(GetIntlString(676));
            return;
        }
        const QString label = rest.mid(1, rest.size() - 2);
        const LabelPlacement place = PlaceValueLabel(labels, value);
        // A blank label removes the entry for that value; when the value has none, there is
        // nothing to do.
        if (label.trimmed().isEmpty()) {
            if (place.kind == LabelPlacement::Replace)
                labels.removeAt(place.row);
            continue;
        }
        // Entries are stored in one form, whichever quotes the script used: 2 = "Male" becomes 2 =
        // 'Male'. The value keeps the spelling it was typed with.
        const QString newLine = valueText + QStringLiteral(" = '") + label + QLatin1Char('\'');
        if (place.kind == LabelPlacement::Replace)
            labels[place.row] = newLine;
        else
            labels.insert(place.row, newLine);
    }
    ScriptOptions.clear();
    VariableInfo &head = VarInfoList[first];
    head.ValueLabel = labels;
    // The first variable holds the list itself and must not link elsewhere. The others drop their
    // own lists and point to its index, so they share one set of labels.
    head.LinkToVar = -1;
    for (int k = 1; k < indexes.size(); ++k) {
        VariableInfo &v = VarInfoList[indexes[k]];
        v.ValueLabel.clear();
        v.LinkToVar = first;
    }
    saveSideFiles(indexes.size() > 1, true);
}

void DeleteCommand()
{
    if (StopRequested || !allowed(DataRight::DeleteVar))
        return;
    ScriptOptions.clear();
    // Names are passed, not indexes, since an index no longer fits once a variable before it is
    // gone.
    const QString error = DeleteVariables(chosenNames());
    if (!error.isEmpty())
        ScriptError(error);
}

int TakeRenameTarget(QStringList &words, QString &name)
{
    name.clear();
    if (words.isEmpty())
        return -99;
    name = words.takeFirst().toUpper();
    // The name is emptied here but kept when it is invalid. Both return -99, and RenameCommand
    // tells the end of the list from a bad name by this.
    if (name.isEmpty() || name == QLatin1String("/")) {
        name.clear();
        return -99;
    }
    for (int i = 0; i < VarInfoList.count(); ++i)
        if (VarInfoList[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    // The check shows text 808 itself.
    if (!CheckVariableName(name))
        return -99;
    return -1;
}

void RenameCommand()
{
    if (StopRequested || !allowed(DataRight::ModifyStructure))
        return;
    // The old names are copied before any renaming, so the later loop does not depend on a
    // dictionary that changes under it.
    const QStringList oldNames = chosenNames();
    QString text = statementAfterList();
    text.replace(QLatin1Char(';'), QLatin1Char(' '));
    text.replace(QLatin1Char('/'), QLatin1Char(' '));
    QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList newNames;
    while (!words.isEmpty()) {
        QString name;
        const int target = TakeRenameTarget(words, name);
        if (target == -99) {
            if (!name.isEmpty()) {
                // The box named the invalid name: the run ends there.
                StopRequested = true;
                HideScriptBackground();
                return;
            }
            break;
        }
        // Two equal new names would clash at the second rename.
        if (target >= 0 || newNames.contains(name)) {
            // A new name that any variable already has is refused, even one that is itself being
            // renamed: RENAME A B / B A stops here. Names are upper case by now, so "age" and
            // "AGE" count as equal.
            ScriptError(GetIntlString(657) + name + GetIntlString(670));
            return;
        }
        newNames << name;
    }
    // The names pair up by position, so both lists must have the same length. All new names have
    // been checked before the first rename.
    if (newNames.size() != oldNames.size()) {
        ScriptError(GetIntlString(671));
        return;
    }
    for (int i = 0; i < oldNames.size(); ++i) {
        const QString error = RenameOneVariable(oldNames[i], newNames[i], false);
        if (!error.isEmpty()) {
            ScriptError(error);
            return;
        }
    }
}
