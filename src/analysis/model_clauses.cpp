/*
 * Translates between the order grid and Interaction edit of two dialogs and the text of script
 * option items. The writers go from the OptionSet to the recorded list; the readers take clauses
 * out of the shared ScriptOptions and store them in the grid or the edit. HasScriptKeyword leaves
 * the place it found in FoundOptionItem and FoundOptionPos, which the readers use right after the
 * call. The order reader scans from the first option item on, so the covariate and interaction
 * readers must run before it and remove their own names.
 */
#include "analysis/model_clauses.h"

#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/script_options.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "core/text_format.h"
#include "analysis/chooser_model.h"
#include "analysis/option_order_grids.h"
#include "analysis/option_set.h"

namespace {

const QString kGrid = QStringLiteral("OrderGrid");
// These Method values must agree with Hierarchical and HierarchicalEntry in
// option_order_grids.cpp, which decide there whether the spin button shows.
constexpr int kGlmHierarchical = 2;
constexpr int kMultRegHierarchical = 0;
constexpr int kMaxMultRegGroup = 22;
// An exclusive bound: the order reader stops when its counter reaches 21, so 20 is the highest
// group number it stores.
constexpr int kLastOrderGroup = 21;

// The name in a GLM grid row ("A-NAME").
QString glmRowName(const QStringList &row)
{
    return row.value(0).mid(2);
}

// The position of an X variable in the X list (compared without case), -1
// when it is none.
int xIndexOf(const QString &name)
{
    // The position found serves as the grid row and, for the GLM, as the interaction letter, so
    // grid rows must stand in X list order.
    const QStringList &xs = TheChooser().IndepList;
    for (int i = 0; i < xs.size(); ++i)
        if (xs[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool holdsGroup(const QString &cell, int group)
{
    int value = 0;
    return ReadInteger(cell.trimmed(), value) && value == group;
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

// ---- Writers -------------------------------------------------------------------------------

void AddMultRegOrderClause(const OptionSet &multReg, QStringList &recorded)
{
    const OptionGrid &g = multReg.grid(kGrid);
    const int rows = std::min<int>(int(g.rows.size()), NbVarX());
    recorded << QStringLiteral("ORDER");
    // An empty group leaves no parentheses. Steps 1, 1 and 3 for X1, X2 and X3 record ORDER, (X1
    // X2) and (X3); read back, X3 is in group 2, so the sequence is kept while the numbers close
    // up.
    for (int group = 1; group <= kMaxMultRegGroup; ++group) {
        QStringList names;
        for (int i = 0; i < rows; ++i)
            if (holdsGroup(g.rows[i].value(1), group))
                names << g.rows[i].value(0);
        if (!names.isEmpty())
            recorded << QLatin1Char('(') + names.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
}

void AddGlmCovariatesClause(const OptionSet &glm, QStringList &recorded)
{
    const QString quantitative = GetIntlString(272).trimmed();
    QStringList names;
    for (const QStringList &row : glm.grid(kGrid).rows)
        if (row.value(1).trimmed() == quantitative)
            names << glmRowName(row);
    if (!names.isEmpty())
        recorded << QStringLiteral("COVAR(") + names.join(QLatin1Char(' ')) + QLatin1Char(')');
}

void AddGlmInteractionsClause(const OptionSet &glm, QStringList &recorded)
{
    // Trimming drops the leading blank that ReadGlmInteractionsClause puts before the terms; left
    // in, it would record an empty item.
    const QString text = glm.text(QStringLiteral("Interaction")).trimmed();
    if (text.isEmpty())
        return;
    const QStringList &xs = TheChooser().IndepList;
    recorded << QStringLiteral("INTERACTION (");
    QString term;
    // A blank closes a term. With the X list X1, X2, X3 the text "AB AC" records "INTERACTION (",
    // "X1*X2" and, after the loop, "X1*X3)".
    for (const QChar c : text) {
        if (c == QLatin1Char(' ')) {
            recorded << term;
            term.clear();
            continue;
        }
        if (!term.isEmpty())
            term += QLatin1Char('*');
        const int letter = c.toUpper().unicode() - u'A';
        if (letter >= 0 && letter < kGlmMaxX && letter < xs.size())
            term += xs[letter];
    }
    recorded << term + QLatin1Char(')');
}

void AddGlmOrderClause(const OptionSet &glm, QStringList &recorded)
{
    const OptionGrid &g = glm.grid(kGrid);
    QString text = QStringLiteral("ORDER(");
    // The ">" goes in before group 6 because the reader sets its counter to 6 there. Without it, a
    // group 6 behind two smaller groups would be read as group 3.
    for (int group = 1; group <= 6; ++group) {
        if (group == 6)
            text += QStringLiteral(" > ");
        QStringList names;
        for (const QStringList &row : g.rows)
            if (holdsGroup(row.value(2), group))
                names << glmRowName(row);
        if (!names.isEmpty())
            text += QLatin1Char('(') + names.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    // With group 6 empty the sign is cut again and the trim drops the blank before it:
    // "ORDER((X1)(X2) > " ends as "ORDER((X1)(X2))".
    if (text.endsWith(QLatin1String("> ")))
        text.chop(2);
    recorded << text.trimmed() + QLatin1Char(')');
}

void AddModelClauses(int analysisType, const OptionSet &set, QStringList &recorded)
{
    if (analysisType == 6) {
        AddGlmCovariatesClause(set, recorded);
        AddGlmInteractionsClause(set, recorded);
        if (set.item(QStringLiteral("Method")) == kGlmHierarchical)
            AddGlmOrderClause(set, recorded);
    } else if (analysisType == 9 && set.item(QStringLiteral("Method")) == kMultRegHierarchical) {
        AddMultRegOrderClause(set, recorded);
    }
}

// ---- Readers -------------------------------------------------------------------------------

void ReadGlmCovariatesClause(OptionSet &glm)
{
    // Starting from nominal keeps a row that COVAR does not name from holding on to an earlier
    // quantitative type.
    OptionGrid &g = glm.grid(kGrid);
    for (QStringList &row : g.rows)
        if (row.size() > 1)
            row[1] = GetIntlString(553);
    if (HasScriptKeyword(QStringLiteral("COVAR"), false)) {
        QString &line = ScriptOptions[FoundOptionItem];
        const qsizetype pos = std::min<qsizetype>(FoundOptionPos - 1, line.size());
        QString text = line.mid(pos);
        const qsizetype close = text.indexOf(QLatin1Char(')'));
        if (close >= 0)
            text.truncate(close + 1);
        // The clause is consumed: nothing of it is left for the other readers.
        line.remove(pos, text.size());
        while (!text.isEmpty() && text.back() != QLatin1Char(' ') && text.back() != QLatin1Char(')'))
            text.chop(1);
        while (!text.isEmpty() && (text.back() == QLatin1Char(' ') || text.back() == QLatin1Char(')')))
            text.chop(1);
        while (!text.isEmpty() && (text.front() == QLatin1Char(' ') || text.front() == QLatin1Char('(')))
            text.remove(0, 1);
        // Blanks around the list and the name make this a whole-word test: "(X10 X2)" becomes "
        // X10 X2 ", which does not contain " X1 ". A listed name that matches no row is passed
        // over.
        text = QLatin1Char(' ') + text.toUpper() + QLatin1Char(' ');
        for (QStringList &row : g.rows)
            if (row.size() > 1 && text.contains(QLatin1Char(' ') + glmRowName(row).toUpper() + QLatin1Char(' ')))
                row[1] = GetIntlString(272);
    }
    glm.gridChanged(kGrid);
}

void ReadGlmInteractionsClause(OptionSet &glm)
{
    if (!HasScriptKeyword(QStringLiteral("INTERACTION"), false))
        return;
    // The clause runs from the keyword to the first ")", over as many lines
    // as it takes; each piece leaves its line.
    QStringList pieces;
    // FoundOptionPos counts from 1. It applies to the first item alone; later items are read from
    // their start.
    qsizetype pos = FoundOptionPos - 1;
    for (int item = FoundOptionItem; item < ScriptOptions.size() && !StopRequested; ++item) {
        QString &line = ScriptOptions[item];
        pos = std::min(pos, line.size());
        const qsizetype close = line.indexOf(QLatin1Char(')'), pos);
        const qsizetype end = close < 0 ? line.size() : close + 1;
        pieces << line.mid(pos, end - pos);
        line.remove(pos, end - pos);
        pos = 0;
        if (close >= 0)
            break;
    }
    QString interaction;
    for (QString piece : pieces) {
        piece.remove(QLatin1Char('('));
        piece.remove(QLatin1Char(')'));
        // The split below is at blanks, so those beside "*" must go first: "X1 * X2" becomes "X1*
        // X2", then "X1*X2".
        piece.replace(QLatin1String(" *"), QLatin1String("*"));
        piece.replace(QLatin1String("* "), QLatin1String("*"));
        QStringList terms;
        QStringList unknown;
        for (const QString &term : piece.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            QString letters;
            for (const QString &factor : term.split(QLatin1Char('*'), Qt::SkipEmptyParts)) {
                // A factor past the first kGlmMaxX X variables counts as unknown too, as it has no
                // letter. The unknown names of a piece share one message.
                const int x = xIndexOf(factor);
                if (x < 0 || x >= kGlmMaxX)
                    unknown << factor;
                else
                    letters += QChar(u'A' + x);
            }
            terms << letters;
        }
        if (!unknown.isEmpty()) {
            ScriptError(GetIntlString(577) + unknown.join(QLatin1Char(' ')));
            return;
        }
        if (!terms.isEmpty())
            interaction += QLatin1Char(' ') + terms.join(QLatin1Char(' '));
    }
    glm.setText(QStringLiteral("Interaction"), interaction);
}

void ReadOrderClause(OptionSet &set, int mode)
{
    // Both calls fill the order column first, so a variable the clause leaves out keeps a default:
    // its row number in mode 1, and in mode 2, under the hierarchical method, its stored order or
    // else its row number.
    if (mode == 1)
        RedrawOrderMult(set);
    else
        AdjustOrder(set, true);
    // A "/" left in a line would become a token of its own, be looked up as a variable name and
    // end the script with an error.
    for (QString &line : ScriptOptions)
        line.remove(QLatin1Char('/'));
    if (!HasScriptKeyword(QStringLiteral("ORDER"), false))
        return;
    OptionGrid &g = set.grid(kGrid);
    const int column = mode == 1 ? 1 : 2;
    int group = 1;
    // Every item from the first on is read as the clause's tokens: a
    // character that is no letter, digit or "_", or a run of those.
    for (int item = 0; item < ScriptOptions.size() && group < kLastOrderGroup && !StopRequested; ++item) {
        QString &line = ScriptOptions[item];
        qsizetype at = 0;
        while (at < line.size() && group < kLastOrderGroup) {
            if (line.at(at) == QLatin1Char(' ')) {
                ++at;
                continue;
            }
            qsizetype end = at + 1;
            if (isWordChar(line.at(at)))
                while (end < line.size() && isWordChar(line.at(end)))
                    ++end;
            const QString token = line.mid(at, end - at);
            // In "(X1 X2)(X3) > (X4)" X1 and X2 get group 1, the first ")" makes it 2 for X3, the
            // next makes it 3, and ">" sets 6 for X4. A "(" changes nothing, so an outer pair
            // around the groups does not shift the numbers.
            if (token == QLatin1String(")")) {
                ++group;
            } else if (token == QLatin1String(">")) {
                group = 6;
            } else if (token != QLatin1String("(")) {
                const int x = xIndexOf(token);
                if (x < 0 || x >= g.rows.size()) {
                    line.remove(0, at);
                    ScriptError(GetIntlString(546) + token);
                    return;
                }
                while (g.rows[x].size() <= column)
                    g.rows[x] << QString();
                g.rows[x][column] = QString::number(group);
            }
            at = end;
        }
        // Characters from the point where the group limit stopped the scan stay in the line.
        line.remove(0, at);
    }
    set.gridChanged(kGrid);
    if (mode == 2) {
        // SetOrder throws for more rows than kGlmMaxX, so a longer grid is not handed to it.
        if (g.rows.size() <= kGlmMaxX)
            SetOrder(set);
    } else {
        CopyMultRegEntryOrder(set);
    }
}

void ReadModelClauses(int analysisType, OptionSet &set)
{
    if (analysisType == 6) {
        // The order reader ends in SetOrder, which copies types and interaction text as well, so
        // both must be in place before it runs.
        ReadGlmCovariatesClause(set);
        if (!StopRequested)
            ReadGlmInteractionsClause(set);
        if (!StopRequested && set.item(QStringLiteral("Method")) == kGlmHierarchical)
            ReadOrderClause(set, 2);
    } else if (analysisType == 9 && set.item(QStringLiteral("Method")) == kMultRegHierarchical) {
        ReadOrderClause(set, 1);
    }
}
