#pragma once
// The output notebook window: tabs of text pages written by the analyses.
#include "app/mdi_child.h"

class QTextEdit;

class TEditForm : public MdiChildForm
{
    Q_OBJECT
public:
    explicit TEditForm(QWidget *parent = nullptr);

    QTextEdit *Memo1;  // the page editor
};

extern TEditForm *EditForm;
