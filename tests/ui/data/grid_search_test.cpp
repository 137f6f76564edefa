// Find in the data grid: the cell texts it compares (memo, rich text,
// missing codes, never picture references) and what happens without a
// match.
#include "core/interaction.h"
#include "core/preference_values.h"
#include "ui/data/data_form.h"
#include "ui/data/data_grid_model.h"
#include "ui/data/search_dlg.h"

#include "opening_support.h"

#include <QComboBox>
#include <QRadioButton>
#include <QTableView>

namespace {

class GridSearchTest : public OpenedDataTest
{
protected:
    TDataForm *form = nullptr;
    void SetUp() override
    {
        OpenedDataTest::SetUp();
        openSurvey();
        ShowValueLabels = false;
        form = new TDataForm;
        form->resize(800, 600);
        form->show();
        TheDataSet().ReOpenDataFile();
        InteractionService::instance().clearShownBoxes();
    }
    void TearDown() override
    {
        delete form;  // and the search dialog with it
        OpenedDataTest::TearDown();
    }
    static int field(const char *name) { return TheDataSet().Table1.fieldIndex(name); }
    // Runs Find as if the user typed the text and pressed OK.
    bool find(const QString &text, bool database, bool top)
    {
        form->execDialog = [&](QDialog &dialog) {
            auto &dlg = static_cast<TSearchDlg &>(dialog);
            dlg.SearchStr->setEditText(text);
            (database ? dlg.RdataBase : dlg.RVariable)->setChecked(true);
            (top ? dlg.TopOfFile : dlg.FromCursor)->setChecked(true);
            dlg.accept();
            return int(QDialog::Accepted);
        };
        const QModelIndex before = form->DataGrid->currentIndex();
        form->FindClick();
        return form->DataGrid->currentIndex() != before;
    }
    QModelIndex at() const { return form->DataGrid->currentIndex(); }
};

TEST_F(GridSearchTest, FindLandsOnTheCellAndSaysWhenNothingMatches)
{
    form->DataGrid->setCurrentIndex(form->GridModel()->index(0, field("AGE")));
    ASSERT_TRUE(find("FIRST", true, true));  // a memo's text, without case
    EXPECT_EQ(at().column(), field("NOTE"));
    EXPECT_EQ(at().row(), 0);
    ASSERT_TRUE(find("hello", true, true));  // the plain text of a rich text
    EXPECT_EQ(at().column(), field("DOC"));

    // Picture references and missing codes are not searched.
    const QModelIndex before = at();
    EXPECT_FALSE(find("IMG", true, true));
    EXPECT_FALSE(find("-214748364", true, true));
    EXPECT_EQ(at(), before);
    ASSERT_GE(boxes().size(), 2u);
    EXPECT_EQ(boxes().back().text, "Search string not found");

    // The current variable from the top: case 1's own column first.
    form->DataGrid->setCurrentIndex(form->GridModel()->index(2, field("AGE")));
    ASSERT_TRUE(find("34.5", false, true));
    EXPECT_EQ(at(), form->GridModel()->index(0, field("AGE")));
}

TEST_F(GridSearchTest, NumbersAreFoundInTheTextsTheyAreWrittenWith)
{
    // INCOME (two decimals) of case 1 holds 1234.5, shown "1234.50"; a
    // value of eleven integer digits is written with an exponent.
    form->DataGrid->setCurrentIndex(form->GridModel()->index(2, field("AGE")));
    ASSERT_TRUE(find("4.50", true, true));
    EXPECT_EQ(at(), form->GridModel()->index(0, field("INCOME")));

    TheDataSet().Table1.goToRecno(3);
    TheDataSet().Table1.edit();
    TheDataSet().Table1.setNumber(field("INCOME"), 12345678901.2);
    TheDataSet().Table1.post();
    for (const char *text : {"E+10", "e+10", "1.23456789"}) {
        form->DataGrid->setCurrentIndex(form->GridModel()->index(0, field("AGE")));
        ASSERT_TRUE(find(QString::fromLatin1(text), true, true)) << text;
        EXPECT_EQ(at(), form->GridModel()->index(2, field("INCOME"))) << text;
    }
    // A search no number's text can hold finds nothing in number cells.
    form->DataGrid->setCurrentIndex(form->GridModel()->index(0, field("AGE")));
    EXPECT_FALSE(find("34.5x", true, true));
}

} // namespace
