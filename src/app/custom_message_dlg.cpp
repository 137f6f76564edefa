/*
 * Builds a bare dialog named like its global, which starts as null.
 */
#include "app/custom_message_dlg.h"

TCustomMessageDlg *CustomMessageDlg = nullptr;

TCustomMessageDlg::TCustomMessageDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CustomMessageDlg"));
    setWindowTitle(QStringLiteral(" "));
}
