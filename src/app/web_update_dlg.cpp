#include "app/web_update_dlg.h"

TWebUpdateDlg *WebUpdateDlg = nullptr;

TWebUpdateDlg::TWebUpdateDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WebUpdateDlg"));
    setWindowTitle(QStringLiteral("Web update"));
}
