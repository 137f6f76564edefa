/*
 * Changes variables of the open data set: recoding by rule lists, numeric codes for texts, dummy
 * variables, ranks and simple arithmetic. The Run functions check operands and refusals first, add
 * fields where needed, and then write the records, through writePass except for ranks. Adding
 * fields reopens the data file, so target fields are looked up by name afterwards. Errors,
 * completion and the count of records whose values did not fit come back in a TransformRunResult.
 * Value labels and descriptions are kept in step with the new values, and separate functions give
 * the script lines that repeat an operation.
 */
#include "analysis/recodings.h"

#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "core/file_helpers.h"
#include "core/message_table.h"
#include "core/shared_state.h"
#include "core/startup_state.h"
#include "core/vmatrix.h"
#include "data/data_operation.h"
#include "data/data_set.h"
#include "data/restructure.h"
#include "data/structure_file.h"
#include "data/value_labels_file.h"
#include "data/variable_info.h"
#include "platform/xbase/table.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

// Zero switches this off. A positive number makes faultCheck throw once that many records are
// reached, after which it is zero again, so it strikes one pass.
int RecodeFaultAfterRecords = 0;

namespace {

// ---- Scanning a rule list ------------------------------------------------------

enum class Tok { End, Open, Close, Comma, Equals, Range, Number, Missing, Else, Bad };

// The number counts for Number and Missing; an Else token carries the missing value too, so its
// kind has to be tested. Positions start at 1, which leaves 0 free as ParseRecodeSpec's sign of
// success.
struct Token
{
    Tok kind = Tok::End;
    double number = 0;
    int position = 0;  // 1-based
};

// Cuts a rule list into tokens, one per call of next. Errors come back as Bad tokens with their
// position, not as exceptions, and at the end of the text each further call gives End again. The
// words are matched in capitals.
class SpecScanner
{
public:
    explicit SpecScanner(const QString &text) : m_text(text), m_separator(QLocale().decimalPoint().at(0)) {}

    Token next()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == QLatin1Char(' ') || m_text[m_pos] == QLatin1Char('\t')))
            ++m_pos;
        Token t;
        t.position = int(m_pos) + 1;
        if (m_pos >= m_text.size())
            return t;
        const QChar c = m_text[m_pos];
        // This test comes before the one for numbers, because a point is also a number character
        // and would start a number here.
        if (m_text.mid(m_pos, 2) == QLatin1String("..")) {
            m_pos += 2;
            t.kind = Tok::Range;
            return t;
        }
        if (isNumberChar(c)) {
            const qsizetype start = m_pos;
            // Stopping at two points makes "1..5" three tokens: 1, Range and 5. Without that test
            // the run would swallow the whole text and fail as a number.
            while (m_pos < m_text.size() && isNumberChar(m_text[m_pos])
                   && m_text.mid(m_pos, 2) != QLatin1String(".."))
                ++m_pos;
            QString number = m_text.mid(start, m_pos - start);
            // A comma gets into the number only where it is the decimal separator of the locale.
            // There "1,5" is the single value 1.5, while elsewhere it is 1, a comma and 5.
            number.replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            t.number = number.toDouble(&ok);
            // The run was collected by character, not by form, so something like "1-2" or a lone
            // point is caught here, as is a number too large for a double.
            t.kind = ok && std::isfinite(t.number) ? Tok::Number : Tok::Bad;
            return t;
        }
        for (const auto &[word, kind] : {std::pair{"MISSING", Tok::Missing}, std::pair{"SYSMIS", Tok::Missing},
                                         std::pair{"ELSE", Tok::Else}}) {
            const QLatin1String w(word);
            if (m_text.mid(m_pos, w.size()) == w) {
                m_pos += w.size();
                t.kind = kind;
                t.number = SystemMissingValue;
                return t;
            }
        }
        // The position moves on for an unknown character as well, so a caller that goes on reading
        // always reaches the end.
        ++m_pos;
        switch (c.unicode()) {
        case '(':
            t.kind = Tok::Open;
            break;
        case ')':
            t.kind = Tok::Close;
            break;
        case ',':
            t.kind = Tok::Comma;
            break;
        case '=':
            t.kind = Tok::Equals;
            break;
        default:
            t.kind = Tok::Bad;
        }
        return t;
    }

private:
    bool isNumberChar(QChar c) const
    {
        // A minus is accepted at each place in the run and the conversion sorts out the wrong
        // ones. A blank is never part of a number, even if the locale's separator were one, since
        // next skips blanks.
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('.')
               || (c == m_separator && c != QLatin1Char(' '));
    }

    const QString m_text;
    const QChar m_separator;
    qsizetype m_pos = 0;
};

// Gives text that SpecScanner reads back: the word SYSMIS for the missing value, otherwise a
// number with a decimal point whatever the locale.
QString valueText(double x)
{
    return x == SystemMissingValue ? QStringLiteral("SYSMIS") : QString::number(x, 'g', 15);
}

// One to ten characters, beginning with a capital letter. Lower case fails, so the caller has to
// convert the name first.
bool isValidName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Z][A-Z0-9_]{0,9}$"));
    return pattern.match(name).hasMatch();
}

// The number is the field's present position in the table. It has to be asked for again after
// fields were added or deleted and the file reopened.
int fieldOf(const QString &name)
{
    const DataSet &data = TheDataSet();
    return data.isOpen() ? data.Table1.fieldIndex(name.toStdString()) : -1;
}

QString notNumericText(const QString &name)
{
    return name + QStringLiteral(" is not a numeric variable");
}

bool isNumericKind(const xbase::Field &f)
{
    return f.kind == xbase::FieldKind::Integer || f.kind == xbase::FieldKind::Float;
}

// A field of type N or F without decimals counts as whole too, whatever its kind. RunRank and
// RunQuickTransform ask this before they write, since such a field would lose the fractions.
bool holdsWholeNumbersOnly(const xbase::Field &f)
{
    return f.kind == xbase::FieldKind::Integer || ((f.type == 'N' || f.type == 'F') && f.decimals == 0);
}

// Stops a pass where a test asks for it.
void faultCheck(std::int64_t records)
{
    // The setting is cleared before the throw, so cleaning up or a later pass does not fail again.
    if (RecodeFaultAfterRecords > 0 && records >= RecodeFaultAfterRecords) {
        RecodeFaultAfterRecords = 0;
        throw xbase::Error("Injected failure after " + std::to_string(records) + " records");
    }
}

// Adds fields and opens the data file again; the reason when either fails.
QString addFields(const QStringList &items)
{
    DataSet &data = TheDataSet();
    try {
        // The indexes are closed before the structure of the file changes. If the change fails,
        // the file is opened again only when it was left closed; after a success it is reopened in
        // each case, so the new fields are seen.
        CloseTableIndexes(data.Table1);
        AddVariableFields(DataFileName, items);
    } catch (const std::exception &e) {
        if (!data.Table1.isOpen())
            data.ReOpenDataFile();
        return QString::fromUtf8(e.what());
    }
    return data.ReOpenDataFile() ? QString() : GetIntlString(6);
}

// Builds one field description with tabs between its parts, for example D1, N, 2 and 0 for a dummy
// variable.
QString fieldItem(const QString &name, const QString &letter, int size, int decimals)
{
    return name + QLatin1Char('\t') + letter + QLatin1Char('\t') + QString::number(size) + QLatin1Char('\t')
           + QString::number(decimals);
}

QString unknownVariable(const QString &name)
{
    return GetIntlString(659) + name;
}

// Writes the variables' label lines and dictionary; the reason on failure.
QString saveSideFiles(bool labels, bool structure)
{
    try {
        // The dictionary is written first, and a failure there skips the label file.
        if (structure)
            SaveStructure();
        if (labels)
            SaveValueLabels();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// The field of a variable of the open data set an operation reads; -1,
// with the refusal in `error`, when no file is open or no field has the name.
int operandField(const QString &name, QString &error)
{
    if (!TheDataSet().isOpen()) {
        error = GetIntlString(26);
        return -1;
    }
    const int field = fieldOf(name);
    // The second test protects the callers, which use the returned number as an index into
    // VarInfoList.
    if (field < 0 || field >= VarInfoList.count()) {
        error = unknownVariable(name);
        return -1;
    }
    return field;
}

// As operandField, for an operation that rewrites a numeric variable in place.
int numericOperandField(const QString &name, QString &error)
{
    // When operandField refuses, its own message stays in error and the kind is not looked at.
    const int field = operandField(name, error);
    if (field >= 0 && !isNumericKind(TheDataSet().Table1.field(field))) {
        error = notNumericText(name);
        return -1;
    }
    return field;
}

// Ends the writing of the current record: posted when its values were
// stored, otherwise cancelled and counted.
void endRecord(xbase::Table &table, bool stored, TransformRunResult &result)
{
    // A record is kept or dropped as a whole: if one of several values does not fit, the cancel
    // takes back the others too.
    if (stored) {
        table.post();
    } else {
        ++result.notStored;
        table.cancel();
    }
}

// A failure that stops a pass: the record being written is dropped and the
// failure becomes the result's error; the records written keep their values.
void stopPass(xbase::Table &table, TransformRunResult &result, const std::exception &e)
{
    table.cancel();
    result.error = QString::fromUtf8(e.what());
}

// One pass over the records in the order in force, writing each: `write`
// stores the values of the current record and says whether all fit, or
// gives std::nullopt to leave the record untouched (no post, no progress
// step). result.ran tells whether the pass reached the end.
template <class Write>
void writePass(xbase::Table &table, DataOperationScope &scope, TransformRunResult &result, Write write)
{
    try {
        const auto count = static_cast<std::int64_t>(table.recordCount());
        std::int64_t i = 1;
        // The counter moves on for untouched records as well, so the progress is measured against
        // the whole table. The next record is fetched in the loop header, which the continue below
        // still reaches.
        for (table.first(); !table.eof(); table.next(), ++i) {
            faultCheck(i);
            // There are three outcomes: true posts the record, false cancels and counts it, and no
            // value leaves it alone without counting it.
            const std::optional<bool> stored = write();
            if (!stored)
                continue;
            endRecord(table, *stored, result);
            scope.step(i, count);
        }
        // Reached only at the end of the table. After an exception ran keeps its starting value,
        // which RunNumericRecode uses to decide whether to undo its work.
        result.ran = true;
    } catch (const std::exception &e) {
        stopPass(table, result, e);
    }
}

// A value of the open table read for a pass over it.
struct ValidReader
{
    PassVariable variable;
    bool read(const xbase::Table &table, double &x) const
    {
        // The value is filled in even when the answer is false. RunRecode depends on this, as it
        // also recodes values that are not valid.
        x = ReadPassValue(table, variable);
        return variable.isValid(x);
    }
};

} // namespace

// ---- Rule lists -------------------------------------------------------------------

bool RecodeSpec::apply(double x, double &result) const
{
    // The rules are tried in order and the first match wins, with both limits included. With (1..3
    // = 1) (3..5 = 2) the value 3 becomes 1. Without a match the result is left as it was, so
    // callers set it beforehand.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const RecodeEntry &e = entries[i];
        if (e.isElse) {
            // ELSE takes effect as the last entry of the list and is passed over elsewhere, so it
            // cannot hide the rules after it.
            if (i + 1 == entries.size()) {
                result = e.value;
                return true;
            }
            continue;
        }
        if (e.from <= x && x <= e.to) {
            result = e.value;
            return true;
        }
    }
    return false;
}

// Returns 0 when the text is well formed, otherwise the 1-based position where reading stopped.
// For example, (1, 2..4 = 9) gives the entries 1..1 and 2..4, both with the value 9. After an
// error the entries read so far remain, so the list is usable only on 0. An empty text is accepted
// and gives no rules.
int ParseRecodeSpec(const QString &text, RecodeSpec &spec)
{
    spec.entries.clear();
    SpecScanner scanner(text);
    Token t = scanner.next();
    while (t.kind != Tok::End) {
        if (t.kind != Tok::Open)
            return t.position;
        // Marks where the entries of this group begin, as the new value is not known until the
        // closing part has been read.
        const std::size_t groupStart = spec.entries.size();
        bool previousIsValue = false;
        for (;;) {
            t = scanner.next();
            if (t.kind == Tok::Number || t.kind == Tok::Missing || t.kind == Tok::Else) {
                RecodeEntry e;
                e.from = e.to = t.number;
                e.isElse = t.kind == Tok::Else;
                spec.entries.push_back(e);
                previousIsValue = true;
            } else if (t.kind == Tok::Range) {
                const Token end = scanner.next();
                // A range must follow a single value directly. The flag is tested first, so back()
                // is not called on an empty list, and ELSE cannot start a range.
                if (!previousIsValue || spec.entries.back().isElse || end.kind != Tok::Number)
                    return end.position;
                // Clearing the flag refuses a second range on the same value, as in 1..3..5.
                spec.entries.back().to = end.number;
                previousIsValue = false;
            } else if (t.kind == Tok::Comma) {
                // A comma is not required between values, since blanks separate them too. It ends
                // the value before it, so a range cannot follow a comma.
                previousIsValue = false;
            } else if (t.kind == Tok::Equals) {
                break;
            } else {
                return t.position;
            }
        }
        // A group with nothing before the equals sign is refused at that sign.
        if (spec.entries.size() == groupStart)
            return t.position;
        const Token value = scanner.next();
        // The new value is a number or the missing value; ELSE makes no sense on this side.
        if (value.kind != Tok::Number && value.kind != Tok::Missing)
            return value.position;
        const Token close = scanner.next();
        if (close.kind != Tok::Close)
            return close.position;
        for (std::size_t i = groupStart; i < spec.entries.size(); ++i)
            spec.entries[i].value = value.number;
        t = scanner.next();
    }
    return 0;
}

// Writes one group per entry, so (1, 2 = 3) comes out as (1 = 3) (2 = 3). The order is kept, and
// with it the rule that the first match wins.
QString RecodeSpecText(const RecodeSpec &spec)
{
    QStringList groups;
    for (const RecodeEntry &e : spec.entries) {
        QString old = e.isElse ? QStringLiteral("ELSE") : valueText(e.from);
        if (!e.isElse && e.to != e.from)
            old += QStringLiteral("..") + valueText(e.to);
        groups << QLatin1Char('(') + old + QStringLiteral(" = ") + valueText(e.value) + QLatin1Char(')');
    }
    return groups.join(QLatin1Char(' '));
}

QString RecordedRecodeSpec(const QString &typed)
{
    // Where the comma is the decimal separator, the typed numbers would be read differently under
    // another locale, so the rules are written anew with points. A text that cannot be parsed is
    // recorded as typed.
    if (QLocale().decimalPoint() != QLatin1String(","))
        return typed.trimmed();
    RecodeSpec spec;
    return ParseRecodeSpec(typed, spec) == 0 ? RecodeSpecText(spec) : typed.trimmed();
}

// Moves label lines along with their values. With the rule (1 = 5) the line "1 = 'Low'" becomes "5
// = 'Low'"; everything after the value is copied unchanged. A value without a matching rule keeps
// its line.
QStringList RecodeValueLabels(const QStringList &lines, const RecodeSpec &spec)
{
    const auto valueEnd = [](const QString &line) {
        qsizetype end = 0;
        while (end < line.size() && line[end] != QLatin1Char(' ') && line[end] != QLatin1Char('\t'))
            ++end;
        return end;
    };
    // Dropped lines become empty entries and are not erased, so the indices used by labelled stay
    // right during the loop.
    std::vector<std::optional<QString>> out(lines.begin(), lines.end());
    // Looks at the lines as they stand now, including those already moved. With (1, 2 = 5) the
    // label of 1 moves to 5, and the label of 2 then finds 5 taken and keeps its place.
    const auto labelled = [&](double y, std::size_t except) {
        for (std::size_t j = 0; j < out.size(); ++j)
            if (j != except && out[j] && StrToValue(out[j]->left(valueEnd(*out[j]))) == y)
                return true;
        return false;
    };
    for (std::size_t i = 0; i < out.size(); ++i) {
        const QString line = *out[i];
        const qsizetype end = valueEnd(line);
        const double x = StrToValue(line.left(end));
        double y;
        // A line that does not begin with a usable value is passed over and kept.
        if (x == SystemMissingValue || !spec.apply(x, y))
            continue;
        if (y == SystemMissingValue) {
            // Values that become missing have no label any more.
            out[i].reset();
        } else if (y != x && !labelled(y, i)) {
            out[i] = QString::number(y, 'g', 15) + line.mid(end);
        }
    }
    QStringList result;
    for (const auto &line : out)
        if (line)
            result << *line;
    return result;
}

QStringList RecodeRecordedLines(const RecodeRequest &request)
{
    QStringList lines;
    // Recoding into another variable is recorded as a copy followed by a recode of the copy. That
    // gives what RunRecode does, where values without a rule are carried over.
    if (request.target != request.source)
        lines << QStringLiteral("COMPUTE ") + request.target + QStringLiteral(" = ") + request.source + QLatin1Char(';');
    lines << QStringLiteral("RECODE ") + request.target + QLatin1Char(' ') + RecordedRecodeSpec(request.spec)
                 + QLatin1Char(';');
    return lines;
}

// Checks the source, the target and the rules before anything is changed, so a refusal up to that
// point leaves the data as they were. The labels are adjusted after the pass.
TransformRunResult RunRecode(const RecodeRequest &request)
{
    TransformRunResult result;
    xbase::Table &table = TheDataSet().Table1;
    const int source = operandField(request.source, result.error);
    if (source < 0)
        return result;
    if (!isNumericKind(table.field(source))) {
        result.error = IsTextType(VarInfoList[source].VarType) ? QStringLiteral("Cannot recode string variable")
                                                               : notNumericText(request.source);
        return result;
    }
    const bool creates = fieldOf(request.target) < 0;
    result.error = DataOperationRefusal(request.target, creates);
    if (!result.error.isEmpty())
        return result;
    RecodeSpec spec;
    // The position of the first error is added to the message, so the user can find the place in
    // the typed rules.
    if (const int at = ParseRecodeSpec(request.spec, spec)) {
        result.error = GetIntlString(624) + QString::number(at);
        return result;
    }
    if (creates && !isValidName(request.target)) {
        result.error = GetIntlString(808) + request.target;
        return result;
    }
    if (!creates && IsTextType(VarInfoList[fieldOf(request.target)].VarType)) {
        result.error = GetIntlString(696);
        return result;
    }
    if (creates) {
        const xbase::Field &f = table.field(source);
        // A new target takes the size and decimals of the source, so copied values have the room
        // they had there.
        result.error = addFields({fieldItem(request.target, QStringLiteral("N"), FieldSizeOf(f), f.decimals)});
        if (!result.error.isEmpty())
            return result;
    }
    // Asked for only now, because a new target had no field before addFields.
    const int target = fieldOf(request.target);
    const bool inPlace = target == source;
    ValidReader reader{PreparePassVariable(source, false)};
    {
        DataOperationScope scope(request.target);
        scope.setResultColumn(target);
        writePass(table, scope, result, [&]() -> std::optional<bool> {
            double x;
            // The answer of read is not used: missing values go through the rules as well, which
            // lets MISSING and ELSE apply to them.
            reader.read(table, x);
            // The value itself is the starting result, so another target receives a copy where no
            // rule matches. In place there is nothing to change then, and the record is not
            // written.
            double y = x;
            if (!spec.apply(x, y) && inPlace)
                return std::nullopt;
            return StoreNumber(table, target, y);
        });
    }
    MarkDataModified();
    VariableInfo &info = VarInfoList[target];
    const QStringList labels = VarInfoList.labelsOf(target);
    const QStringList moved = RecodeValueLabels(labels, spec);
    // A variable whose labels were linked to another one gets lines of its own and loses the link,
    // so the other variable's labels do not change. Without a change and without a link the files
    // are not written.
    if (moved != labels || info.LinkToVar >= 0) {
        info.ValueLabel = moved;
        info.LinkToVar = -1;
        const QString error = saveSideFiles(true, true);
        // A failure of the pass is the more important message and is not replaced by one from
        // saving.
        if (result.error.isEmpty())
            result.error = error;
    }
    return result;
}

// ---- NUMRECODE --------------------------------------------------------------------------

QString NumRecodeRecordedLine(const QString &source, const QString &target)
{
    return QStringLiteral("NUMRECODE ") + source + QStringLiteral(" INTO ") + target + QLatin1Char(';');
}

// Gives each distinct text a code in the order of first appearance, ignoring case and outer
// blanks; blank texts get none. The texts b, a, B receive 0, 1, 0, or 1, 2, 1 with startAtOne. In
// place, the codes first go to a helper field that replaces the source at the end.
TransformRunResult RunNumericRecode(const QString &sourceName, const QString &targetName, bool startAtOne)
{
    TransformRunResult result;
    DataSet &data = TheDataSet();
    xbase::Table &table = data.Table1;
    const int source = operandField(sourceName, result.error);
    if (source < 0)
        return result;
    if (!IsTextType(VarInfoList[source].VarType)) {
        result.error = GetIntlString(614);
        return result;
    }
    // Copied now, because an in-place run deletes the source field before the description is
    // needed again.
    const QString description = VarInfoList[source].Description;
    const bool inPlace = sourceName == targetName;
    const int existing = fieldOf(targetName);
    // An in-place run counts as creating a field too, since the codes need a field of their own.
    const bool creates = inPlace || existing < 0;
    result.error = DataOperationRefusal(targetName, creates);
    if (result.error.isEmpty() && !inPlace && existing < 0 && !isValidName(targetName))
        result.error = GetIntlString(808) + targetName;
    if (result.error.isEmpty() && !inPlace && existing >= 0 && !isNumericKind(table.field(existing)))
        result.error = GetIntlString(696);
    if (!result.error.isEmpty())
        return result;

    // In place the codes go into a field of their own first, under a name
    // that no field holds, so a failure leaves the texts as they were.
    QString writeName = targetName;
    if (inPlace) {
        // The first test holds for the source's own name, so the search starts at NUMREC_1 and
        // goes on to the first name no field has.
        for (int n = 1; fieldOf(writeName) >= 0 || writeName == targetName; ++n)
            writeName = QStringLiteral("NUMREC_") + QString::number(n);
    }
    if (creates) {
        result.error = addFields({fieldItem(writeName, QStringLiteral("I"), 4, 0)});
        if (!result.error.isEmpty())
            return result;
    }
    const int target = fieldOf(writeName);
    // Asked for again, as addFields may have reopened the file since the first lookup.
    const int from = fieldOf(sourceName);
    QStringList texts;
    {
        DataOperationScope scope(writeName);
        scope.setResultColumn(target);
        writePass(table, scope, result, [&]() -> std::optional<bool> {
            const QString text = QString::fromStdString(table.getText(from)).trimmed();
            if (text.isEmpty())
                return std::nullopt;
            qsizetype code = -1;
            // A linear search that keeps the order of appearance. The spelling met first is the
            // one that becomes the label. The time grows with the number of distinct texts.
            for (qsizetype k = 0; k < texts.size() && code < 0; ++k)
                if (texts[k].compare(text, Qt::CaseInsensitive) == 0)
                    code = k;
            if (code < 0) {
                code = texts.size();
                texts << text;
            }
            return StoreNumber(table, target, double(code + (startAtOne ? 1 : 0)));
        });
    }
    MarkDataModified();
    // The pass did not finish, so the helper field is removed and the source keeps its texts. A
    // failure of this removal is swallowed, which leaves the error of the pass as the one
    // reported.
    if (!result.ran && inPlace) {
        try {
            CloseTableIndexes(table);
            DeleteVariableFields(DataFileName, {writeName});
        } catch (const std::exception &) {
        }
        data.ReOpenDataFile();
        return result;
    }
    if (inPlace && result.ran) {
        try {
            CloseTableIndexes(table);
            // The source has to go before the rename, because its name is the one the helper field
            // takes.
            DeleteVariableFields(DataFileName, {sourceName});
            RenameVariable(DataFileName, writeName, targetName);
        } catch (const std::exception &e) {
            result.error = QString::fromUtf8(e.what());
        }
        // The file is reopened after a failure too, and an earlier error keeps its place in the
        // result.
        if (!data.ReOpenDataFile() && result.error.isEmpty())
            result.error = GetIntlString(6);
        if (!result.error.isEmpty())
            return result;
    }
    // Deleting the source can shift the fields behind it, so the number is looked up by the final
    // name.
    const int done = fieldOf(targetName);
    if (done < 0)
        return result;
    VariableInfo &info = VarInfoList[done];
    QStringList labels;
    for (qsizetype k = 0; k < texts.size(); ++k)
        labels << QString::number(k + (startAtOne ? 1 : 0)) + QStringLiteral(" = '") + texts[k] + QLatin1Char('\'');
    info.ValueLabel = labels;
    info.LinkToVar = -1;
    info.Description = description;
    const QString error = saveSideFiles(true, true);
    if (result.error.isEmpty())
        result.error = error;
    return result;
}

// ---- DUMMY -----------------------------------------------------------------------------

QString DefaultDummyPrefix(const QString &name)
{
    // Six characters leave four for the number within the ten that isValidName allows.
    return name.left(6);
}

QString DummyPrefixRefusal(const QString &prefix)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Z][A-Z0-9_]{0,5}$"));
    // Capitals are made before the test, so a prefix typed in lower case passes; PlanDummy,
    // RunDummy and the recorded line convert it the same way.
    if (pattern.match(prefix.toUpper()).hasMatch())
        return {};
    return GetIntlString(808) + prefix;
}

QString DummyRecordedLine(const DummyRequest &request)
{
    QString line = QStringLiteral("DUMMY ") + request.variable + QStringLiteral("/PREFIX=\"") + request.prefix.toUpper()
                   + QLatin1Char('"');
    // EFFECT goes before LAST when both are set, the same precedence PlanDummy uses.
    if (request.effect)
        line += QStringLiteral(" EFFECT");
    else if (request.last)
        line += QStringLiteral(" LAST");
    return line + QLatin1Char(';');
}

// Works out the values, the variable names and the number of fields already there, without
// changing the data. RunDummy calls it again, so the plan shown in the question and the one
// carried out follow the same rules.
DummyPlan PlanDummy(const DummyRequest &request)
{
    DummyPlan plan;
    DataSet &data = TheDataSet();
    xbase::Table &table = data.Table1;
    if (!data.isOpen()) {
        plan.error = GetIntlString(26);
        return plan;
    }
    const QString prefix = request.prefix.toUpper();
    plan.error = DummyPrefixRefusal(prefix);
    if (!plan.error.isEmpty())
        return plan;
    const int source = operandField(request.variable, plan.error);
    if (source < 0)
        return plan;
    // The pass below moves through the table, so the place is remembered; 0 stands for not being
    // on a record, and then nothing is restored.
    const std::uint32_t current = table.eof() || table.bof() ? 0 : table.recno();
    try {
        // A text variable is not read. Its list of values stays empty and is refused below for
        // having fewer than two.
        if (!IsTextType(VarInfoList[source].VarType)) {
            ValidReader reader{PreparePassVariable(source)};
            for (table.first(); !table.eof(); table.next()) {
                double x;
                if (!reader.read(table, x))
                    continue;
                // Values count as equal when their fifteen-digit texts are. RunDummy compares the
                // same texts, so both places must format alike.
                const QString text = QString::number(x, 'g', 15);
                if (!plan.values.contains(text))
                    plan.values << text;
            }
        }
    } catch (const std::exception &e) {
        plan.error = QString::fromUtf8(e.what());
    }
    if (current > 0)
        table.goToRecno(current);
    if (!plan.error.isEmpty())
        return plan;
    if (plan.values.size() < 2) {
        plan.error = GetIntlString(627);
        return plan;
    }
    // The order is that of texts, not of numbers: 1, 2 and 10 are sorted as 1, 10, 2. It decides
    // which variable gets which number and which value is the last.
    std::sort(plan.values.begin(), plan.values.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // Three values give two variables, with the last value as the reference, or three with LAST.
    // EFFECT always leaves the last value without a variable, since it is coded -1 instead.
    const qsizetype k = !request.effect && request.last ? plan.values.size() : plan.values.size() - 1;
    for (qsizetype m = 1; m <= k; ++m) {
        const QString name = prefix + QString::number(m);
        plan.names << name;
        const int at = fieldOf(name);
        // Writing to this name would overwrite the variable the dummies are computed from.
        if (at == source) {
            plan.error = GetIntlString(808) + name;
            return plan;
        }
        if (at >= 0)
            ++plan.existing;
    }
    for (const QString &name : plan.names) {
        plan.error = DataOperationRefusal(name, fieldOf(name) < 0);
        if (!plan.error.isEmpty())
            return plan;
        if (fieldOf(name) >= 0 && !isNumericKind(table.field(fieldOf(name)))) {
            plan.error = notNumericText(name);
            return plan;
        }
    }
    // Fields that are there already take no new place, so they are taken off before the limit is
    // tested.
    if (VarInfoList.count() + plan.names.size() - plan.existing > kMaxVariables)
        plan.error = GetIntlString(625);
    return plan;
}

QString DummyQuestion(const DummyPlan &plan)
{
    return GetIntlString(590) + QString::number(plan.names.size() - plan.existing) + GetIntlString(581)
           + QString::number(plan.existing) + GetIntlString(595);
}

// Creates the missing fields, describes them, and then fills the whole set of dummies in one pass,
// so a record is either complete or not written.
TransformRunResult RunDummy(const DummyRequest &request)
{
    TransformRunResult result;
    const DummyPlan plan = PlanDummy(request);
    if (!plan.error.isEmpty()) {
        result.error = plan.error;
        return result;
    }
    DataSet &data = TheDataSet();
    xbase::Table &table = data.Table1;
    QStringList items;
    // Two places are enough for the values 1, 0 and -1. Fields that exist keep their format and
    // are overwritten.
    for (const QString &name : plan.names)
        if (fieldOf(name) < 0)
            items << fieldItem(name, QStringLiteral("N"), 2, 0);
    if (!items.isEmpty()) {
        result.error = addFields(items);
        if (!result.error.isEmpty())
            return result;
    }
    std::vector<int> fields;
    for (qsizetype m = 0; m < plan.names.size(); ++m) {
        fields.push_back(fieldOf(plan.names[m]));
        // The names say nothing about the values, so the description does, for example "X = 10".
        VarInfoList[fields.back()].Description = request.variable + QStringLiteral(" = ") + plan.values[m];
    }
    // The dictionary is saved before the pass; if that fails, no record has been given a value.
    result.error = saveSideFiles(false, true);
    if (!result.error.isEmpty())
        return result;
    const int source = fieldOf(request.variable);
    ValidReader reader{PreparePassVariable(source)};
    const QString lastValue = plan.values.back();
    {
        DataOperationScope scope(request.prefix.toUpper());
        scope.setResultColumn(fields.front());
        writePass(table, scope, result, [&]() -> std::optional<bool> {
            double x;
            const bool valid = reader.read(table, x);
            const QString text = valid ? QString::number(x, 'g', 15) : QString();
            bool stored = true;
            for (std::size_t m = 0; m < fields.size(); ++m) {
                double v = SystemMissingValue;
                // For the sorted values 1, 10 and 2 without LAST, the value 1 gives 1 0 and the
                // value 10 gives 0 1. The last value 2 gives 0 0, or -1 -1 with EFFECT. A value
                // that is not valid leaves the missing value in all of them.
                if (valid)
                    v = text == plan.values[qsizetype(m)] ? 1.0 : request.effect && text == lastValue ? -1.0 : 0.0;
                // StoreNumber stands first in the condition, so the remaining fields are still
                // tried after one has failed.
                stored = StoreNumber(table, fields[m], v) && stored;
            }
            return stored;
        });
    }
    MarkDataModified();
    return result;
}

// ---- RANK ---------------------------------------------------------------------------------

QString RankRecordedLine(const QString &variable)
{
    return QStringLiteral("RANK ") + variable + QLatin1Char(';');
}

QString WholeNumberRefusal(const QString &name)
{
    return name + QStringLiteral(" holds whole numbers only: the results need decimals");
}

// A rank depends on the whole set of values, so they are read completely before the first is
// overwritten. The writing goes by record number and therefore does not use writePass.
TransformRunResult RunRank(const QString &name)
{
    TransformRunResult result;
    xbase::Table &table = TheDataSet().Table1;
    const int field = numericOperandField(name, result.error);
    if (field < 0)
        return result;
    result.error = DataOperationRefusal(name, false);
    if (!result.error.isEmpty())
        return result;
    ValidReader reader{PreparePassVariable(field)};
    DataOperationScope scope(name);
    scope.setResultColumn(field);
    try {
        // One read of each valid value with its record, in the order in
        // force; each rank goes back to its own record.
        std::vector<std::pair<double, std::uint32_t>> read;
        for (table.first(); !table.eof(); table.next()) {
            double x;
            if (reader.read(table, x))
                read.emplace_back(x, table.recno());
        }
        const auto count = static_cast<std::int64_t>(read.size());
        // Without a single valid value nothing is ranked or written, and the run still counts as
        // complete.
        if (count > 0) {
            vmatrix m(count, 2);
            // Column 1 holds the value and column 2 its record number, which a double represents
            // exactly. RankColumn puts the ranks in column 1, and column 2 still tells where each
            // belongs.
            for (std::int64_t r = 1; r <= count; ++r)
                m.SetPair(r, read[std::size_t(r - 1)].first, double(read[std::size_t(r - 1)].second));
            RankColumn(m, count, 1);
            // Tested before the first write, so this refusal leaves the data unchanged. Whole
            // ranks are accepted even in a field without decimals.
            if (holdsWholeNumbersOnly(table.field(field))) {
                for (std::int64_t r = 1; r <= count; ++r)
                    if (m.GetValue(r, 1) != std::floor(m.GetValue(r, 1))) {
                        result.error = WholeNumberRefusal(name);
                        return result;
                    }
            }
            for (std::int64_t r = 1; r <= count; ++r) {
                faultCheck(r);
                // The matrix need not be in table order after the ranking, so the record is found
                // by its number.
                table.goToRecno(static_cast<std::uint32_t>(m.GetValue(r, 2)));
                endRecord(table, StoreNumber(table, field, m.GetValue(r, 1)), result);
                scope.step(r, count);
            }
        }
        result.ran = true;
    } catch (const std::exception &e) {
        stopPass(table, result, e);
    }
    MarkDataModified();
    return result;
}

// ---- Quick transformations --------------------------------------------------------------

QString QuickTransformRecordedLine(QuickKind kind, const QString &v, const QString &constantText)
{
    QString head = QStringLiteral("COMPUTE ") + v + QStringLiteral(" = ");
    // A ten-character name gives 21 characters here, so the cut does not touch it.
    head = head.left(50);
    switch (kind) {
    case QuickKind::RemoveMean:
        return head + v + QStringLiteral(" - VMEAN(") + v + QStringLiteral(");");
    case QuickKind::Studentize:
        return head + QStringLiteral("ZSCORE(") + v + QStringLiteral(");");
    case QuickKind::AddConstant:
        return head + v + QLatin1Char('+') + constantText.trimmed() + QLatin1Char(';');
    case QuickKind::Logarithm:
        return head + QStringLiteral("LN(") + v + QStringLiteral(");");
    case QuickKind::SquareRoot:
        return head + QStringLiteral("SQRT(") + v + QStringLiteral(");");
    case QuickKind::Inverse:
        return head + QStringLiteral("1/") + v + QLatin1Char(';');
    case QuickKind::Exponential:
        return head + QStringLiteral("EXP(") + v + QStringLiteral(");");
    case QuickKind::Reverse:
        // The same formula as high - x + low in RunQuickTransform, so repeating the command gives
        // the same reversal.
        return head + QStringLiteral("VMAX(") + v + QStringLiteral(")-") + v + QStringLiteral("+VMIN(") + v
               + QStringLiteral(");");
    }
    return {};
}

// Some kinds need statistics of the whole variable, so a reading pass comes first for them and the
// writing pass follows. The refusals all come before either pass.
TransformRunResult RunQuickTransform(QuickKind kind, const QString &name, const QString &constantText)
{
    TransformRunResult result;
    xbase::Table &table = TheDataSet().Table1;
    const int field = numericOperandField(name, result.error);
    if (field < 0)
        return result;
    double constant = 0;
    if (kind == QuickKind::AddConstant) {
        constant = StrToValue(constantText.trimmed());
        // Text that is not a number is refused here, before the field is examined or a record is
        // touched.
        if (constant == SystemMissingValue || !std::isfinite(constant)) {
            result.error = GetIntlString(798) + constantText;
            return result;
        }
    }
    result.error = DataOperationRefusal(name, false);
    if (!result.error.isEmpty())
        return result;
    // Reversing whole numbers gives whole numbers, and so does adding a whole constant. The other
    // kinds can give fractions and are refused for a field without decimals.
    const bool needsDecimals = kind != QuickKind::Reverse
                               && (kind != QuickKind::AddConstant || constant != std::floor(constant));
    if (needsDecimals && holdsWholeNumbersOnly(table.field(field))) {
        result.error = WholeNumberRefusal(name);
        return result;
    }
    ValidReader reader{PreparePassVariable(field)};
    DataOperationScope scope(name);
    scope.setResultColumn(field);
    // The statistics of the valid values over the cases in force.
    std::int64_t n = 0;
    double mean = 0, m2 = 0, low = 0, high = 0;
    bool gathered = false;
    try {
        if (kind == QuickKind::RemoveMean || kind == QuickKind::Studentize || kind == QuickKind::Reverse) {
            for (table.first(); !table.eof(); table.next()) {
                double x;
                if (!reader.read(table, x))
                    continue;
                ++n;
                // Updates mean and sum of squares value by value, which avoids the large sums that
                // lose precision. For 2 and 4 the mean goes from 2 to 3 and m2 from 0 to 2 * (4 -
                // 3) = 2, so sd is the root of 2/1, about 1.414.
                const double delta = x - mean;
                mean += delta / double(n);
                m2 += delta * (x - mean);
                // The first value sets both limits; starting from the zeros above would put a
                // false 0 into a variable that lies wholly above or below it.
                low = n == 1 ? x : std::min(low, x);
                high = n == 1 ? x : std::max(high, x);
            }
        }
        // Also set for the kinds that need no statistics. After a failed reading pass it stays
        // false, so nothing is written from half-gathered figures.
        gathered = true;
    } catch (const std::exception &e) {
        stopPass(table, result, e);
    }
    // Fewer than two values, or equal ones, give 0, and Studentize then stores 0 instead of
    // dividing by it.
    const double sd = n > 1 && m2 > 0 ? std::sqrt(m2 / double(n - 1)) : 0.0;
    if (gathered) {
        writePass(table, scope, result, [&]() -> std::optional<bool> {
            double x;
            // Values that are not valid stay as they are in the record.
            if (!reader.read(table, x))
                return std::nullopt;
            double y = SystemMissingValue;
            switch (kind) {
            case QuickKind::RemoveMean:
                y = x - mean;
                break;
            case QuickKind::Studentize:
                y = sd > 0 ? (x - mean) / sd : 0.0;
                break;
            case QuickKind::AddConstant:
                y = x + constant;
                break;
            case QuickKind::Logarithm:
                // Outside the domain of the function the result is missing; zero is refused for
                // the logarithm and the inverse but allowed for the square root.
                y = x > 0 ? std::log(x) : SystemMissingValue;
                break;
            case QuickKind::SquareRoot:
                y = x >= 0 ? std::sqrt(x) : SystemMissingValue;
                break;
            case QuickKind::Inverse:
                y = x != 0 ? 1.0 / x : SystemMissingValue;
                break;
            case QuickKind::Exponential:
                y = std::exp(x);
                break;
            case QuickKind::Reverse:
                // Mirrors the value within the observed range: with a lowest value of 1 and a
                // highest of 5, a 2 becomes 4.
                y = high - x + low;
                break;
            }
            // Catches overflow, for example the exponential of 1000, which would otherwise be
            // stored as infinity.
            if (!std::isfinite(y))
                y = SystemMissingValue;
            return StoreNumber(table, field, y);
        });
    }
    MarkDataModified();
    return result;
}
