/*
 * Defines the global dialog pointer, null until assigned, and names the dialog.
 */
#include "app/progress_dlg.h"

TProgressDlg *ProgressDlg = nullptr;

TProgressDlg::TProgressDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProgressDlg"));
}
