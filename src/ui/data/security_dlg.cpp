#include "ui/data/security_dlg.h"

TSecurityDlg *SecurityDlg = nullptr;

TSecurityDlg::TSecurityDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SecurityDlg"));
    setWindowTitle(QStringLiteral("Security options"));
}
