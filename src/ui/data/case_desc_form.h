#pragma once
// Description of the current case.
// One instance, created at start-up and reached through CaseDescForm.
#include <QDialog>

class TCaseDescForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCaseDescForm(QWidget *parent = nullptr);
};

extern TCaseDescForm *CaseDescForm;
