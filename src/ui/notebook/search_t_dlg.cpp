#include "ui/notebook/search_t_dlg.h"

TSearchTDlg *SearchTDlg = nullptr;

TSearchTDlg::TSearchTDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SearchTDlg"));
    setWindowTitle(QStringLiteral("Search Text"));
}
