// The statistics window of one variable: what it shows, the refused
// transformation, a variable without valid cases or gone, and printing.
#include "ui/notebook/staton_field.h"

#include "core/interaction.h"
#include "core/report_columns.h"
#include "test_data_table.h"

#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList errorTexts()
{
    QStringList texts;
    for (const BoxRecord &b : InteractionService::instance().shownBoxes())
        if (b.kind == BoxKind::Error)
            texts << b.text;
    return texts;
}

TEST(StatonFieldTest, ShowsTheVariableAndRefusesAnExponentialThatOverflows)
{
    TestDataTable data("X,DOUBLE,8,1,NULL;E,DOUBLE,8,1,NULL");
    for (int i = 1; i <= 20; ++i)
        data.append({{"X", N(i * 40)}});
    TStatonField window;
    ASSERT_TRUE(window.LoadVariable(data.field("X")));
    EXPECT_EQ(window.windowTitle(), "Descriptive statistics for X");
    // By hand: the mean of 40, 80, ... 800 is 420.
    EXPECT_EQ(window.StMean->text(), FormatNumberColumn(9, 3, 420));
    EXPECT_EQ(window.StValid->text(), FormatNumberColumn(9, 0, 20));
    EXPECT_FALSE(window.Panel1->isHidden());
    EXPECT_TRUE(window.Label17->isHidden());

    window.ComboBox1->setCurrentIndex(1);  // square root
    EXPECT_EQ(window.statistics().currentTransform(), 1);
    window.ComboBox1->setCurrentIndex(7);  // exponential of up to 801
    EXPECT_EQ(errorTexts(), QStringList{"Unable to apply this transformation"});
    EXPECT_EQ(window.ComboBox1->currentIndex(), 1);
    EXPECT_EQ(window.statistics().currentTransform(), 1);

    // Printing the window (to a PDF file here).
    QTemporaryDir dir;
    const QString pdf = dir.filePath("stats.pdf");
    window.askPrint = [&pdf](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    window.PrintBtnClick();
    EXPECT_GT(QFileInfo(pdf).size(), 0);

    // No valid case: only "No valid cases".
    ASSERT_TRUE(window.LoadVariable(data.field("E")));
    EXPECT_TRUE(window.Panel1->isHidden());
    EXPECT_FALSE(window.Label17->isHidden());
    EXPECT_EQ(window.StMissing->text(), FormatNumberColumn(9, 0, 20));

    InteractionService::instance().clearShownBoxes();
    EXPECT_FALSE(window.LoadVariable(5));
    EXPECT_EQ(errorTexts(), QStringList{"Variable not found: 5"});
}

} // namespace
