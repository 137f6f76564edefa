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

} // namespace
