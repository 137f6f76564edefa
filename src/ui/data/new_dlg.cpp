#include "ui/data/new_dlg.h"

TNewDlg *NewDlg = nullptr;

TNewDlg::TNewDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewDlg"));
}
