/*
 * Fills the order grids of the GLM and multiple regression dialogs from the chosen X variables and
 * turns them into the arrays that hold the model's entry order. The Install functions hook this
 * into a DialogTable: restoring or choosing variables redraws the grid, and the spin button steps
 * the current row. Before OK the GLM grid goes through SetOrder, which also writes types and
 * orders to VarInfoList for SaveStructure; on acceptance the regression grid goes through
 * CopyMultRegEntryOrder. Script clauses reach the same two functions without the dialog reactions.
 */
#include "analysis/option_order_grids.h"

#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "core/text_format.h"
#include "data/structure_file.h"
#include "data/variable_info.h"
#include "analysis/chooser_model.h"
#include "analysis/option_set.h"

#include <stdexcept>

// Indexed by grid row from 0, in X list order; SetOrder fills this array and GlmTermOrder
// together.
std::array<bool, kGlmMaxX> GlmIsNominal{};
std::array<std::uint8_t, kGlmMaxX> GlmTermOrder{};
QString GlmInteractionText;
// Set when a type or order is changed by hand, and cleared only after SaveStructure has succeeded.
bool GlmOrderChanged = false;
// Indexed from 1: the first X variable is at 1, and element 0 stays 0.
std::array<std::int32_t, kMultRegMaxX + 1> MultRegEntryOrder{};

namespace {

const QString kGrid = QStringLiteral("OrderGrid");

enum GlmMethod { Regression = 0, NonExperimental = 1, Hierarchical = 2 };
enum MultRegMethod { HierarchicalEntry = 0, EnterAll = 4 };

QString nominalText()
{
    return GetIntlString(860);
}

QString quantitativeText()
{
    return GetIntlString(864);
}

bool readsQuantitative(const QString &cell)
{
    return cell.trimmed() == quantitativeText().trimmed();
}

// The dictionary order byte of a chosen variable; 0 when it is no variable.
int storedOrder(const QString &name)
{
    // The byte holds type and order together: 100 is added for a quantitative variable. So 3 is
    // nominal with order 3, 103 quantitative with order 3, and 100 quantitative with no order.
    const int field = FieldIndexOf(name);
    return field < 0 ? 0 : VarInfoList.at(field).QuantitativeOrder;
}

QString rowName(const QStringList &row)
{
    return row.value(0).mid(2);
}

// The Nominal and Quantitative buttons show the current row's type.
void showRowType(OptionSet &glm)
{
    const OptionGrid &g = glm.grid(kGrid);
    if (g.currentRow < 0)
        return;
    const bool quantitative = readsQuantitative(g.rows[g.currentRow].value(1));
    // While the guard is set, the changed reaction ignores these two buttons; otherwise showing a
    // row's type could count as a change by the user.
    glm.couplingGuard = true;
    glm.setChecked(QStringLiteral("Quantitative"), quantitative);
    glm.setChecked(QStringLiteral("Nominal"), !quantitative);
    glm.couplingGuard = false;
}

void stepGlmOrder(OptionSet &glm, int direction)
{
    OptionGrid &g = glm.grid(kGrid);
    if (glm.item(QStringLiteral("Method")) != Hierarchical || g.currentRow < 0)
        return;
    QString &cell = g.rows[g.currentRow][2];
    // A cell that is no number counts as the row number: stepping the third row up from such a
    // cell gives 3 + 1 = 4. At 1 or 6 a step outward changes nothing and does not mark the order
    // as changed.
    int order = 0;
    if (!ReadInteger(cell.trimmed(), order))
        order = g.currentRow + 1;
    order = std::clamp(order + direction, 1, 6);
    if (cell != QString::number(order)) {
        cell = QString::number(order);
        GlmOrderChanged = true;
        glm.gridChanged(kGrid);
    }
}

void stepMultRegOrder(OptionSet &multReg, int direction)
{
    OptionGrid &g = multReg.grid(kGrid);
    if (g.currentRow < 0)
        return;
    QString &cell = g.rows[g.currentRow][1];
    int step = 0;
    if (!ReadInteger(cell.trimmed(), step))
        step = g.currentRow + 1;
    // Regression steps run from 1 to 20 and are not kept in the dictionary, so no changed flag is
    // set.
    cell = QString::number(std::clamp(step + direction, 1, 20));
    multReg.gridChanged(kGrid);
}

} // namespace

// ---- GLM ------------------------------------------------------------------------------

void DrawOrder(OptionSet &glm)
{
    UpdateSelectionCounts();
    OptionGrid &g = glm.grid(kGrid);
    // In a script run the types come from the rows as they stood, matched by position, so the old
    // rows are copied before the grid is cleared. Otherwise they come from the dictionary byte,
    // 100 or more being quantitative.
    const QList<QStringList> before = g.rows;
    g.header = QStringList{GetIntlString(861), GetIntlString(862), QLatin1Char(' ') + GetIntlString(863)};
    g.rows.clear();
    const QStringList &xs = TheChooser().IndepList;
    for (int i = 0; i < xs.size(); ++i) {
        QString type;
        if (ScriptRunning)
            type = readsQuantitative(before.value(i).value(1)) ? quantitativeText() : nominalText();
        else
            type = storedOrder(xs[i]) >= 100 ? quantitativeText() : nominalText();
        g.rows << QStringList{QChar(u'A' + i) + QStringLiteral("-") + xs[i], type, QString()};
    }
    AdjustOrder(glm, true);
    glm.setGridRow(kGrid, g.rows.isEmpty() ? -1 : 0);
}

void AdjustOrder(OptionSet &glm, bool useStored)
{
    OptionGrid &g = glm.grid(kGrid);
    const int method = glm.item(QStringLiteral("Method"));
    for (int i = 0; i < g.rows.size(); ++i) {
        QStringList &row = g.rows[i];
        while (row.size() < 3)
            row << QString();
        // The two fixed methods show their order in parentheses. Under the hierarchical method
        // with useStored false the cells are left alone, so steps made by hand survive a row
        // selection or a change of type.
        if (method == Regression) {
            row[2] = QStringLiteral("(6)");
        } else if (method == NonExperimental) {
            row[2] = readsQuantitative(row[1]) ? QStringLiteral("(1)") : QStringLiteral("(2)");
        } else if (useStored) {
            // A stored 103 gives 3. Both 0 and 100 mean no order and fall outside 1 to 6 (100 is
            // not reduced), so the row number is used.
            int order = storedOrder(rowName(row));
            if (order > 100)
                order -= 100;
            row[2] = QString::number(order >= 1 && order <= 6 ? order : i + 1);
        }
    }
    glm.setVisible(QStringLiteral("SpinButton1"), method == Hierarchical);
    glm.gridChanged(kGrid);
}

void MarkOrderRowsNominal(OptionSet &glm)
{
    // Rows that remain keep their order cell; name and type are rewritten for the whole grid.
    OptionGrid &g = glm.grid(kGrid);
    const QStringList &xs = TheChooser().IndepList;
    // The rows follow the X list, so a clause can name any X variable.
    while (g.rows.size() < xs.size())
        g.rows << QStringList{QString(), QString(), QString()};
    while (g.rows.size() > xs.size())
        g.rows.removeLast();
    for (int i = 0; i < g.rows.size(); ++i) {
        g.rows[i][0] = QChar(u'A' + i) + QStringLiteral("-") + xs[i];
        g.rows[i][1] = GetIntlString(553);
    }
    glm.gridChanged(kGrid);
}

void SetOrder(OptionSet &glm)
{
    const OptionGrid &g = glm.grid(kGrid);
    // The model arrays have kGlmMaxX elements, so a longer grid would write past their end.
    if (g.rows.size() > kGlmMaxX)
        throw std::out_of_range("a GLM model holds at most five X variables");
    const int method = glm.item(QStringLiteral("Method"));
    for (int i = 0; i < g.rows.size(); ++i) {
        const QStringList &row = g.rows[i];
        const bool nominal = row.value(1).trimmed() == nominalText();
        // The 6 stands for the regression method. It and the 2 or 1 below match the "(6)", "(2)"
        // and "(1)" that AdjustOrder shows.
        int order = 6;
        if (method == NonExperimental) {
            order = nominal ? 2 : 1;
        } else if (method == Hierarchical) {
            int cell = 0;
            order = ReadInteger(row.value(2).trimmed(), cell) ? std::clamp(cell, 1, 6) : i + 1;
        }
        GlmIsNominal[i] = nominal;
        GlmTermOrder[i] = static_cast<std::uint8_t>(order);
        const int field = FieldIndexOf(rowName(row));
        // Only the hierarchical method stores an order: a quantitative variable in group 3 is
        // stored as 103, under another method as 100, which later reads as no order.
        if (field >= 0)
            VarInfoList.at(field).QuantitativeOrder =
                static_cast<std::uint8_t>((nominal ? 0 : 100) + (method == Hierarchical ? order : 0));
    }
    GlmInteractionText = glm.text(QStringLiteral("Interaction"));
}

QChar FilterInteractionKey(QChar key)
{
    // Lower-case a to e become capitals, the form the interaction text uses. Backspace (8) and
    // blank pass as they are; a null character means the key is refused.
    if (key >= QLatin1Char('a') && key <= QLatin1Char('e'))
        return key.toUpper();
    if (key == QChar(8) || key == QLatin1Char(' ') || (key >= QLatin1Char('A') && key <= QLatin1Char('E')))
        return key;
    return {};
}

void InstallGlmReactions(DialogTable &table)
{
    table.afterRestore = [](OptionSet &s) { DrawOrder(s); };
    table.chosen = [](OptionSet &s) { DrawOrder(s); };
    table.changed = [](OptionSet &s, const QString &name) {
        if (name == QLatin1String("Method")) {
            // Orders are loaded from the dictionary again, so returning to the hierarchical method
            // replaces steps that SetOrder has not yet stored.
            AdjustOrder(s, true);
        } else if ((name == QLatin1String("Nominal") || name == QLatin1String("Quantitative")) && !s.couplingGuard
                   && s.checked(name)) {
            OptionGrid &g = s.grid(kGrid);
            if (g.currentRow < 0)
                return;
            g.rows[g.currentRow][1] = name == QLatin1String("Nominal") ? nominalText() : quantitativeText();
            GlmOrderChanged = true;
            // Passing false updates the "(1)" or "(2)" of the new type but keeps hierarchical
            // orders set by hand.
            AdjustOrder(s, false);
        }
    };
    table.rowSelected = [](OptionSet &s, const QString &) {
        AdjustOrder(s, false);
        showRowType(s);
    };
    table.stepped = [](OptionSet &s, int direction) { stepGlmOrder(s, direction); };
    table.beforeOk = [](OptionSet &s) {
        // Beyond five X variables the dialog refuses OK below.
        if (NbVarX() > kGlmMaxX)
            return;
        SetOrder(s);
        // Without a data file name nothing is saved. If saving fails, the message is shown and the
        // flag stays set, so the next OK tries again.
        if (GlmOrderChanged && !DataFileName.isEmpty()) {
            try {
                SaveStructure();
                GlmOrderChanged = false;
            } catch (const std::exception &error) {
                ShowErrorMessage(QString::fromLocal8Bit(error.what()));
            }
        }
    };
}

// ---- Multiple regression ----------------------------------------------------------------

void RedrawOrderMult(OptionSet &multReg)
{
    UpdateSelectionCounts();
    OptionGrid &g = multReg.grid(kGrid);
    g.header = QStringList{GetIntlString(861), QLatin1Char(' ') + GetIntlString(863)};
    g.rows.clear();
    const QStringList &xs = TheChooser().IndepList;
    // By default each variable enters in a step of its own, 1, 2, 3 and so on; earlier steps are
    // discarded.
    for (int i = 0; i < xs.size(); ++i)
        g.rows << QStringList{xs[i], QString::number(i + 1)};
    g.currentRow = g.rows.isEmpty() ? -1 : 0;
    multReg.gridChanged(kGrid);
}

bool CopyMultRegEntryOrder(const OptionSet &multReg)
{
    const OptionGrid &g = multReg.grid(kGrid);
    // The steps are collected in a local array, so a cell that is no number leaves
    // MultRegEntryOrder as it was. Elements past the last row become 0.
    std::array<std::int32_t, kMultRegMaxX + 1> steps{};
    for (int i = 0; i < g.rows.size() && i < kMultRegMaxX; ++i) {
        const QString cell = g.rows[i].value(1).trimmed();
        int step = 0;
        if (!ReadInteger(cell, step)) {
            ShowErrorMessage(GetIntlString(801) + QStringLiteral(": ") + cell);
            return false;
        }
        steps[std::size_t(i) + 1] = step;
    }
    MultRegEntryOrder = steps;
    return true;
}

void InstallMultRegReactions(DialogTable &table)
{
    table.afterRestore = [](OptionSet &s) { RedrawOrderMult(s); };
    table.chosen = [](OptionSet &s) { RedrawOrderMult(s); };
    table.stepped = [](OptionSet &s, int direction) { stepMultRegOrder(s, direction); };
    table.accepted = [](OptionSet &s) { return CopyMultRegEntryOrder(s); };
    table.update = [](OptionSet &s) {
        // The method decides what the third page holds.
        const int method = s.item(QStringLiteral("Method"));
        const QString page = QStringLiteral("Order");
        // Methods other than the two named here show the criteria, hierarchical entry shows the
        // order grid in their place, and EnterAll needs neither, so its page is hidden.
        s.setVisible(QStringLiteral("CriteriaGroup"), method != HierarchicalEntry && method != EnterAll);
        s.setVisible(QStringLiteral("OrderGroup"), method == HierarchicalEntry);
        s.setVisible(QStringLiteral("SpinButton1"), method == HierarchicalEntry);
        s.setPageVisible(page, method != EnterAll);
        s.setPageCaption(page, method == HierarchicalEntry ? GetIntlString(863) : GetIntlString(867));
    };
}
