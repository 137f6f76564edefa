// The case description form and where the data window uses it: the case
// panel's tooltip and the double click that opens the form. Expected texts
// are worked out by hand from the survey fixture
// (tests/fixtures/data/make_opening_fixtures.py): record 1 AGE 34.5 SEX 1
// (Male), record 2 AGE 61 SEX missing, record 3 AGE NULL SEX 2 (Female).
#include "core/interaction.h"
#include "core/preference_values.h"
#include "core/startup_state.h"
#include "data/case_description.h"
#include "data/restructure.h"
#include "ui/data/case_desc_form.h"
#include "ui/data/data_form.h"
#include "ui/data/data_grid_model.h"

#include "opening_support.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>

namespace {

class CaseDescFormTest : public OpenedDataTest
{
protected:
    TDataForm *form = nullptr;
    QString sib;
    void SetUp() override
    {
        OpenedDataTest::SetUp();
        ShowValueLabels = true;
        CaseDescForm = new TCaseDescForm;
        form = new TDataForm;
        form->resize(800, 600);
        form->show();
        // The sibling's project table opens in place, with its settings file.
        sib = folder + "sib/";
        copyTree(folder + "sibling/", sib);
        IniFile(sib + "NtrProj.WPJ").writeBytes("OPTIONS", "Description", "{CASENUM}: {AGE} years, {SEX}");
        QFile labels(sib + "NtrProj.vlb");
        ASSERT_TRUE(labels.open(QIODevice::WriteOnly));
        labels.write("SEX\t2\r\n1 = 'Male'\r\n2 = 'Female'\r\n\r\n");
        labels.close();
        ASSERT_TRUE(TheDataSet().OpenDataFile(sib + "NTRPROJ.DBF"));
        InteractionService::instance().clearShownBoxes();
    }
    void TearDown() override
    {
        delete form;
        delete CaseDescForm;
        CaseDescForm = nullptr;
        OpenedDataTest::TearDown();
    }
    QString panelTip()
    {
        QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), form->Panel1->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(form->Panel1, &tip);
        return form->Panel1->toolTip();
    }
};

TEST_F(CaseDescFormTest, PanelTipDescribesTheCurrentCaseRightAfterOpening)
{
    const QString expected[] = {"1: 34.5 years, Male", "2: 61.0 years, ", "3:  years, Female"};
    for (int row = 0; row < 3; ++row) {
        form->DataGrid->setCurrentIndex(form->GridModel()->index(row, 1));
        EXPECT_EQ(panelTip(), expected[row]) << row;
    }
    EXPECT_EQ(CaseDescForm->DescString->text(), "{CASENUM}: {AGE} years, {SEX}");
}

TEST_F(CaseDescFormTest, DoubleClickOpensTheFormWithTheMarkers)
{
    int shown = 0;
    form->execDialog = [&](QDialog &dialog) {
        ++shown;
        EXPECT_EQ(&dialog, CaseDescForm);
        QStringList items;
        for (int i = 0; i < CaseDescForm->VarList->count(); ++i)
            items << CaseDescForm->VarList->item(i)->text();
        EXPECT_EQ(items, QStringList({"CASENUM", "AGE", "SEX", "INCOME", "NAME", "BIRTH", "GENDER2"}));
        return int(QDialog::Rejected);
    };
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(2, 2), form->Panel1->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->Panel1, &click);
    EXPECT_EQ(shown, 1);

    // Without an open file the panel opens nothing.
    ASSERT_TRUE(TheDataSet().CloseDataFile());
    QApplication::sendEvent(form->Panel1, &click);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(panelTip(), "");
}

TEST_F(CaseDescFormTest, EditingClickingApplyingAndABlankTemplate)
{
    TCaseDescForm &f = *CaseDescForm;
    f.prepare();
    f.show();

    // A clicked marker takes the selection's place and is selected.
    f.DescString->setText("Case X of {SEX}");
    f.DescString->setSelection(5, 1);
    f.VarListClick(f.VarList->item(0));
    EXPECT_EQ(f.DescString->text(), "Case {CASENUM} of {SEX}");
    EXPECT_EQ(f.DescString->selectedText(), "{CASENUM}");
    EXPECT_EQ(TheDataSet().CaseDescTemplate, "Case {CASENUM} of {SEX}");
    EXPECT_EQ(panelTip(), "Case 1 of Male");

    // Blanks: neither button, and the dialog stays.
    f.DescString->setText("   ");
    EXPECT_FALSE(f.ApplyBtn->isEnabled());
    EXPECT_FALSE(f.BitBtn2->isEnabled());
    f.reject();
    EXPECT_TRUE(f.isVisible());
    f.close();
    EXPECT_TRUE(f.isVisible());

    // Apply keeps the template in the settings file and marks the data
    // changed, so that saving packs it.
    f.DescString->setText("No. {CASENUM}");
    DataModified = false;
    f.ApplyBtn->click();
    EXPECT_EQ(IniFile(sib + "NtrProj.WPJ").readBytes("OPTIONS", "Description"), "No. {CASENUM}");
    EXPECT_TRUE(DataModified);
    f.BitBtn2->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(errorTexts().isEmpty());
}

TEST_F(CaseDescFormTest, AnUnwritableSettingsFileShowsItsError)
{
    // A folder stands where the settings file would be written.
    const QString wpj = sib + "NtrProj.WPJ";
    ASSERT_TRUE(QFile::rename(wpj, sib + "saved.txt"));
    ASSERT_TRUE(QDir().mkdir(sib + "NTRPROJ.wpj"));
    CaseDescForm->DescString->setText("x {CASENUM}");
    CaseDescForm->ApplyBtnClick();
    QDir().rmdir(sib + "NTRPROJ.wpj");
    QFile::rename(sib + "saved.txt", wpj);
    const QStringList errors = errorTexts();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("NTRPROJ.wpj")) << errors[0].toStdString();
    EXPECT_EQ(TheDataSet().CaseDescTemplate, "x {CASENUM}");
}

} // namespace

namespace {

TEST_F(CaseDescFormTest, ARenamedVariableLeavesItsMarkerAsText)
{
    RenameVariable(DataFileName, "AGE", "YEARS");
    ASSERT_TRUE(TheDataSet().ReOpenDataFile());
    form->DataGrid->setCurrentIndex(form->GridModel()->index(0, 1));
    EXPECT_EQ(panelTip(), "1: {AGE} years, Male");
    CaseDescForm->prepare();
    EXPECT_EQ(CaseDescForm->VarList->item(1)->text(), "YEARS");
}

} // namespace
