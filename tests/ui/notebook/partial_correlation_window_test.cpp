/*
 * Drives a TOpRoveRozo window over a small PartialCorrelationModel and an OptionSet, and reads the
 * grid back after each change. The window and the test share the same model and options: a menu
 * action or RemoveControl changes the model's controls, the check boxes change the options, and
 * the grid has to follow both. Expected coefficients are taken from the model itself, so the
 * checks concern layout and formatting and not the statistics.
 */
#include "ui/notebook/partial_correlation_window.h"

#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "core/report_columns.h"
#include "stats/core/partial_correlation.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Three X variables and one Y with made-up cross-products: enough to see
// the grid follow the controls and the options.
PartialCorrelationModel makeModel()
{
    PartialCorrelationModel m({"A", "B C", "X:Y"}, {"D"});
    vmatrix cssp(4, 4);
    const double v[4][4] = {{4, 1, 1, 2}, {1, 3, 0.5, 1}, {1, 0.5, 2, 1}, {2, 1, 1, 5}};
    // SetValue counts rows and columns from 1 and the array from 0, hence the + 1 on both indexes.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            cssp.SetValue(i + 1, j + 1, v[i][j]);
    m.setCrossProducts(cssp, 30);
    return m;
}

QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

TEST(PartialCorrelationWindow, ControlsAndOptionsRedrawTheGrid)
{
    PartialCorrelationModel model = makeModel();
    OptionSet options(*FindDialogTable(QStringLiteral("OpRoveRozo")));
    TOpRoveRozo w(model, options);
    EXPECT_EQ(w.windowTitle(), "Partial correlation");
    // Row 0 stands before the first variable, which is why A is found in row 1.
    EXPECT_EQ(w.Matrix->rowCount(), 3 * 2 + 1);  // the coefficient and the empty line
    EXPECT_EQ(w.Matrix->columnCount(), 2);
    EXPECT_EQ(w.Matrix->item(1, 0)->text(), " A");
    EXPECT_EQ(actionTexts(w.PopupMenu1), QStringList({"Control for A", "Control for B C", "Control for X:Y"}));

    // The action carries the name: blanks and colons are no problem.
    w.PopupMenu1->actions().at(1)->trigger();
    // Lets work posted by the action run before the grid and the menu are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(model.controls(), QStringList({"B C"}));
    EXPECT_EQ(w.Panel1->text(), " B C");
    EXPECT_EQ(w.Matrix->rowCount(), 2 * 2 + 1);
    EXPECT_EQ(actionTexts(w.PopupMenu1), QStringList({"Control for A", "Control for X:Y", "-", "Restore B C"}));
    EXPECT_EQ(w.Matrix->item(1, 1)->text(), FormatNumberColumn(11, 4, model.partial("A", "D")));

    w.Probability->setChecked(true);
    w.Confidence->setChecked(true);
    w.Precision->setValue(2);
    EXPECT_TRUE(options.checked("Probability"));
    // The two options turn 2 lines per variable into 5, with the probability right under the
    // coefficient: 2 * 5 + 1 = 11 rows.
    EXPECT_EQ(w.Matrix->rowCount(), 2 * 5 + 1);
    EXPECT_EQ(w.Matrix->item(1, 1)->text(), FormatNumberColumn(11, 2, model.partial("A", "D")));
    EXPECT_TRUE(w.Matrix->item(2, 1)->text().startsWith(" P="));

    w.RemoveControl("B C");
    // A restored variable goes to the end and not back to its old place, so its block is the third
    // and starts at row 2 * 5 + 1 = 11.
    EXPECT_EQ(model.rowVars(), QStringList({"A", "X:Y", "B C"}));
    EXPECT_EQ(w.Matrix->item(2 * 5 + 1, 0)->text(), " B C");
}

} // namespace
