/*
 * Builds the data window with two grids stacked in one layout without margins; the second starts
 * hidden, and both are children of the form, which deletes them with itself.
 */
#include "data/data_form.h"

#include <QTableView>
#include <QVBoxLayout>

TDataForm *DataForm = nullptr;

TDataForm::TDataForm(QWidget *parent)
    : MdiChildForm(2, QStringLiteral("Data - NONE"), parent), DataGrid(new QTableView(this)),
      DataGrid2(new QTableView(this))
{
    setObjectName(QStringLiteral("DataForm"));
    DataGrid->setObjectName(QStringLiteral("DataGrid"));
    DataGrid2->setObjectName(QStringLiteral("DataGrid2"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DataGrid);
    layout->addWidget(DataGrid2);
    DataGrid2->hide();
}
