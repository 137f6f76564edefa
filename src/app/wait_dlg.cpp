/*
 * Defines the global dialog pointer, null until assigned, and names the dialog.
 */
#include "app/wait_dlg.h"

TWaitDlg *WaitDlg = nullptr;

TWaitDlg::TWaitDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WaitDlg"));
}
