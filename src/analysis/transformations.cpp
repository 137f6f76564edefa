/*
 * Takes a COMPUTE or XCOMPUTE request from statement text to written cells.
 * ParseTransformStatement fills a TransformRequest, CheckTransformSyntax compiles its parts to
 * find errors, and RunTransform repeats that check before it creates, stores or writes anything.
 * Numeric formulas go through TransformExpression, while texts and conditions go through the table
 * engine, so the two kinds stay in separate optionals during a run. A run may reopen the table
 * after adding the target, which is why field indexes and compiled expressions are obtained after
 * that step. Failures come back as message text in the result.
 */
#include "analysis/transformations.h"

#include "analysis/analysis_data.h"
#include "analysis/transform_expression.h"
#include "core/file_helpers.h"
#include "core/message_table.h"
#include "core/shared_state.h"
#include "core/startup_state.h"
#include "data/data_operation.h"
#include "data/data_set.h"
#include "data/restructure.h"
#include "data/side_file_text.h"
#include "data/structure_file.h"
#include "data/variable_info.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/table.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

int StringVarLength = 10;

namespace {

// Letters and digits of any script count, as do "$" and "@", so a keyword that touches one of
// these is part of a longer name: "IF$" is not IF.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('@');
}

// The position of a keyword standing as a word outside literals ('...',
// "..." and [...]) at or after `from`; -1 when there is none.
qsizetype findKeyword(const QString &text, const QString &word, qsizetype from)
{
    // The quote or bracket that ends the literal being skipped; null outside literals. A literal
    // that is not closed swallows the rest of the text, and no keyword is found in it.
    QChar close;
    // The scan starts at 0 even when `from` is larger, because the quotes and brackets before
    // `from` decide whether the text after it lies inside a literal.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!close.isNull()) {
            if (c == close)
                close = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            close = c;
            continue;
        }
        if (c == QLatin1Char('[')) {
            close = QLatin1Char(']');
            continue;
        }
        if (i < from || text.mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            continue;
        const bool starts = i == 0 || !isWordChar(text.at(i - 1));
        const qsizetype after = i + word.size();
        // Both neighbours must be no word characters, so THEN is not found in "THENX" or "ATHEN";
        // the start and the end of the text count as boundaries.
        if (starts && (after >= text.size() || !isWordChar(text.at(after))))
            return i;
    }
    return -1;
}

bool isValidTargetName(const QString &name)
{
    // Lower case fails here, so the caller has to pass an upper-case name, as
    // ParseTransformStatement does.
    static const QRegularExpression pattern(QStringLiteral("^[A-Z][A-Z0-9_]{0,9}$"));
    return pattern.match(name).hasMatch();
}

// An engine expression of the wanted type; the caret position of the
// failure (1 when the type is wrong), 0 when it is sound.
int engineCheck(const xbase::Table &table, const QString &text, xbase::ExprType wanted)
{
    const xbase::CompileResult r = xbase::compile(text.toStdString(), table);
    // 0 means sound to the callers, so a compile error reported at position 0 is raised to 1.
    if (!r.ok())
        return std::max(1, r.error.position);
    return r.expression->type() == wanted ? 0 : 1;
}

QString syntaxErrorText()
{
    return GetIntlString(534);
}

} // namespace

TransformCheck CheckTransformSyntax(const TransformRequest &request, const xbase::Table &table)
{
    TransformCheck check;
    // Fills the shared `check` and returns a copy, so each failing test ends the function with one
    // statement and the first failure wins.
    const auto failAt = [&](TransformCheck::Part part, const QString &message, int position) {
        check.part = part;
        check.message = message;
        check.position = position;
        return check;
    };
    const QString thenText = request.thenText.trimmed();
    const QString elseText = request.elseText.trimmed();
    if (request.text) {
        // An empty text value is not compiled: RunTransform then has no expression for those cases
        // and leaves their cells alone.
        if (!thenText.isEmpty()) {
            if (const int at = engineCheck(table, thenText, xbase::ExprType::String))
                return failAt(TransformCheck::Part::Then, syntaxErrorText(), at);
        }
        if (request.conditional && !elseText.isEmpty()) {
            if (const int at = engineCheck(table, elseText, xbase::ExprType::String))
                return failAt(TransformCheck::Part::Else, syntaxErrorText(), at);
        }
    } else {
        TransformError error;
        // A numeric THEN is required, unlike the text one, so it is refused before the evaluator
        // is asked.
        if (thenText.isEmpty())
            return failAt(TransformCheck::Part::Then, syntaxErrorText(), 1);
        // The compiled formula is dropped; only `error` matters here. RunTransform compiles again
        // once the table has its final fields.
        TransformExpression::compile(thenText, table, error);
        if (error.failed())
            return failAt(TransformCheck::Part::Then, TransformErrorText(error.EvalErrorCode), error.EvalErrorPosition);
        if (request.conditional && !elseText.isEmpty()) {
            TransformExpression::compile(elseText, table, error);
            if (error.failed())
                return failAt(TransformCheck::Part::Else, TransformErrorText(error.EvalErrorCode),
                              error.EvalErrorPosition);
        }
    }
    if (request.conditional) {
        const QString condition = request.ifText.trimmed();
        // An empty condition is failed at position 1 without asking the engine.
        const int at = condition.isEmpty() ? 1 : engineCheck(table, condition, xbase::ExprType::Logical);
        if (at)
            return failAt(TransformCheck::Part::If, syntaxErrorText(), at);
    }
    if (!isValidTargetName(request.target))
        return failAt(TransformCheck::Part::Name, GetIntlString(808) + request.target, 1);
    return check;
}

QStringList TransformRecordedLines(const TransformRequest &request)
{
    const QString word = request.text ? QStringLiteral("XCOMPUTE ") : QStringLiteral("COMPUTE ");
    const QString thenText = request.thenText.trimmed();
    const QString elseText = request.elseText.trimmed();
    if (!request.conditional)
        return {word + request.target + QStringLiteral(" = ") + thenText + QLatin1Char(';')};
    QStringList lines{word + request.target + QStringLiteral(" IF ") + request.ifText.trimmed()};
    if (elseText.isEmpty()) {
        // The lengths are of the trimmed texts without the words around them: 50 + 29 characters
        // share one line, 50 + 30 are split in two. The ";" goes on the last line only.
        lines << QStringLiteral("  THEN ") + thenText + QLatin1Char(';');
    } else if (thenText.size() + elseText.size() >= 80) {
        lines << QStringLiteral("  THEN ") + thenText;
        lines << QStringLiteral("  ELSE ") + elseText + QLatin1Char(';');
    } else {
        lines << QStringLiteral("  THEN ") + thenText + QStringLiteral(" ELSE ") + elseText + QLatin1Char(';');
    }
    return lines;
}

QString TransformFormulaText(const TransformRequest &request)
{
    if (!request.conditional)
        return request.thenText.trimmed();
    return QStringLiteral("IF ") + request.ifText.trimmed() + QStringLiteral(" THEN ") + request.thenText.trimmed()
           + QStringLiteral(" ELSE ") + request.elseText.trimmed();
}

QString ParseTransformStatement(const QString &statement, TransformRequest &request)
{
    QString text = statement.trimmed();
    if (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    text = text.trimmed();
    qsizetype end = 0;
    // The target ends at a blank, a tab or "=", so "T=A*2" gives T and leaves "=A*2" as the rest.
    while (end < text.size() && text.at(end) != QLatin1Char(' ') && text.at(end) != QLatin1Char('=')
           && text.at(end) != QLatin1Char('\t'))
        ++end;
    request.target = text.left(end).toUpper();
    if (request.target.isEmpty())
        return GetIntlString(665);
    QString rest = text.mid(end).trimmed();
    const bool equals = rest.startsWith(QLatin1Char('='));
    if (equals)
        rest = rest.mid(1).trimmed();
    // IF has to be the first word of the rest; a plain formula that merely contains IF further on
    // stays a formula. The "=" before IF is optional.
    if (findKeyword(rest, QStringLiteral("IF"), 0) == 0) {
        const qsizetype then = findKeyword(rest, QStringLiteral("THEN"), 2);
        if (then < 0)
            return syntaxErrorText();
        const qsizetype otherwise = findKeyword(rest, QStringLiteral("ELSE"), then + 4);
        request.conditional = true;
        request.ifText = rest.mid(2, then - 2).trimmed();
        // For "IF A>1 THEN 5 ELSE 6", `then` is 7 and `otherwise` is 14: the condition is the 5
        // characters from 2, THEN the 3 characters from 11 and ELSE everything from 18, each
        // trimmed. A length of -1 takes the text to its end when there is no ELSE.
        request.thenText = rest.mid(then + 4, otherwise < 0 ? -1 : otherwise - then - 4).trimmed();
        request.elseText = otherwise < 0 ? QString() : rest.mid(otherwise + 4).trimmed();
        return {};
    }
    if (!equals)
        return GetIntlString(695);
    // The request may be reused, so parts left from an earlier conditional statement are cleared.
    // `text` and `stringSize` are not touched; the caller sets them.
    request.conditional = false;
    request.ifText.clear();
    request.elseText.clear();
    request.thenText = rest;
    return {};
}

TransformRunResult RunTransform(const TransformRequest &request)
{
    TransformRunResult result;
    DataSet &data = TheDataSet();
    xbase::Table &table = data.Table1;
    // False when no file is open, so the field lookup is not made on a closed table; the refusal
    // below handles that case.
    const bool creates = data.isOpen() && table.fieldIndex(request.target.toStdString()) < 0;

    // Everything that can refuse, before anything is created or written.
    result.error = DataOperationRefusal(request.target, creates);
    if (!result.error.isEmpty())
        return result;
    try {
        // Checked against the table before a new target exists, so a faulty request leaves no
        // empty variable behind.
        const TransformCheck check = CheckTransformSyntax(request, table);
        if (check.failed()) {
            result.error = check.message;
            return result;
        }
    } catch (const AnalysisError &e) {
        // Thrown by the evaluator's compile when a missing-value text is no number; it refuses the
        // run like a syntax error.
        result.error = e.text();
        return result;
    }

    if (creates) {
        try {
            CloseTableIndexes(table);
            if (request.text)
                AddNewVariable(DataFileName, request.target, QStringLiteral("C"),
                               std::clamp(request.stringSize, 1, 254), 0);
            else
                AddNewVariable(DataFileName, request.target, QStringLiteral("B"), 8, 2);
        } catch (const std::exception &e) {
            result.error = QString::fromUtf8(e.what());
            // The failure can come before or after the table was closed, so it is reopened only
            // when it is closed.
            if (!table.isOpen())
                data.ReOpenDataFile();
            return result;
        }
        if (!data.ReOpenDataFile()) {
            result.error = GetIntlString(6);
            return result;
        }
    }
    // Looked up after the reopening, since a new target had no index before. The same index is
    // used for VarInfoList, hence the second bound.
    const int target = table.fieldIndex(request.target.toStdString());
    if (target < 0 || target >= VarInfoList.count()) {
        result.error = GetIntlString(744) + QStringLiteral(": ") + request.target;
        return result;
    }

    if (!request.text) {
        VariableInfo &info = VarInfoList[target];
        const QString formula = TransformFormulaText(request);
        info.Formula = formula;
        // A description beginning with "=" is taken for an earlier formula and replaced; any other
        // text is kept. THEN "A * 2" gives "=A * 2".
        if (info.Description.isEmpty() || info.Description.startsWith(QLatin1Char('=')))
            info.Description = QLatin1Char('=') + formula;
        try {
            // Saved before the pass, so a dictionary that cannot be written ends the run before
            // any cell is changed.
            SaveStructure();
        } catch (const std::exception &e) {
            result.error = QString::fromUtf8(e.what());
            return result;
        }
    }

    // Compiled once, against the table as it is now (a new field moved
    // nothing, but the table was reopened).
    const QString thenText = request.thenText.trimmed();
    // Without a condition a leftover ELSE is ignored, in line with CheckTransformSyntax, which
    // does not check it then.
    const QString elseText = request.conditional ? request.elseText.trimmed() : QString();
    TransformError unused;
    // An optional left empty means "no expression for this branch", which the loop reads as "keep
    // the cell".
    std::optional<TransformExpression> thenFormula, elseFormula;
    std::optional<xbase::Expression> thenString, elseString, condition;
    try {
        if (request.text) {
            if (!thenText.isEmpty())
                thenString = xbase::compile(thenText.toStdString(), table).expression;
            if (!elseText.isEmpty())
                elseString = xbase::compile(elseText.toStdString(), table).expression;
        } else {
            thenFormula = TransformExpression::compile(thenText, table, unused);
            if (!elseText.isEmpty())
                elseFormula = TransformExpression::compile(elseText, table, unused);
        }
        if (request.conditional)
            condition = xbase::compile(request.ifText.trimmed().toStdString(), table).expression;
    } catch (const AnalysisError &e) {
        result.error = e.text();
        return result;
    }

    DataOperationScope scope(request.target);
    scope.setResultColumn(target);
    try {
        // The column statistics and the neighbours of LAG and NEXT, over the
        // cases of the order in force, before the first write.
        GatherColumnData(table, {thenFormula ? &*thenFormula : nullptr, elseFormula ? &*elseFormula : nullptr});
        // One context serves the whole pass: it carries the random generator and its seeded flag
        // from case to case, so a new one per case would start the draws afresh each time.
        TransformContext context;
        context.caseCount = static_cast<std::int64_t>(table.recordCount());
        std::int64_t i = 1;
        for (table.first(); !table.eof(); table.next(), ++i) {
            context.caseNumber = i;
            // Without a condition every case takes THEN.
            const bool useThen = !condition || condition->evalLogical();
            // Three outcomes: written and stored is posted, not stored is counted and cancelled,
            // and neither tried nor failed leaves the record as it is. `stored` starts true so
            // that a branch without an expression is not counted as a failure.
            bool stored = true;
            bool written = false;
            if (request.text) {
                const std::optional<xbase::Expression> &e = useThen ? thenString : elseString;
                if (e) {
                    written = true;
                    try {
                        const std::optional<std::string> value = e->evalString();
                        // An expression without a value is stored as missing, through StoreNumber
                        // even though the target is text.
                        stored = value ? StoreText(table, target, *value) : StoreNumber(table, target, SystemMissingValue);
                    } catch (const xbase::Error &) {
                        // An engine error here costs this one case only: it is counted and the
                        // pass goes on. Errors thrown outside this inner try stop the pass.
                        stored = false;
                    }
                }
            } else {
                const std::optional<TransformExpression> &f = useThen ? thenFormula : elseFormula;
                if (f) {
                    written = true;
                    stored = StoreNumber(table, target, f->evaluate(table, context));
                }
            }
            if (!stored) {
                ++result.notStored;
                // Drops the pending change before moving on, so the refused value does not reach
                // the record.
                table.cancel();
            } else if (written) {
                table.post();
            }
            scope.step(i, context.caseCount);
        }
        // Reached only when the loop has come to its end; a pass stopped by an exception leaves
        // `ran` false with `error` set.
        result.ran = true;
    } catch (const std::exception &e) {
        // A write error stops the pass; the cases written keep their values.
        table.cancel();
        result.error = QString::fromUtf8(e.what());
    }
    // Also done after a stopped pass, because earlier cases may already be posted.
    MarkDataModified();
    return result;
}
