#pragma once
// The data editor window: the open data table as a grid of cases by
// variables. DataGrid shows every variable; DataGrid2 only the members of
// the chosen variable set, and is hidden until a set is chosen.
#include "app/mdi_child.h"

class QTableView;

class TDataForm : public MdiChildForm
{
    Q_OBJECT
public:
    explicit TDataForm(QWidget *parent = nullptr);

    QTableView *DataGrid;
    QTableView *DataGrid2;
};

extern TDataForm *DataForm;
