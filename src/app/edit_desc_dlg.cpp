/*
 * Starts the global as null; the constructor sets the object name.
 */
#include "app/edit_desc_dlg.h"

TEditDescDlg *EditDescDlg = nullptr;

TEditDescDlg::TEditDescDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditDescDlg"));
}
