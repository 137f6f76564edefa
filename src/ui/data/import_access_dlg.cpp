#include "ui/data/import_access_dlg.h"

TImportAccessDlg *ImportAccessDlg = nullptr;

TImportAccessDlg::TImportAccessDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportAccessDlg"));
    setWindowTitle(QStringLiteral("Import MS Access file"));
}
