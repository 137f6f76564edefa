#include "ui/data/case_desc_form.h"

TCaseDescForm *CaseDescForm = nullptr;

TCaseDescForm::TCaseDescForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CaseDescForm"));
    setWindowTitle(QStringLiteral("Case description"));
}
