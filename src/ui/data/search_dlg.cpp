#include "ui/data/search_dlg.h"

TSearchDlg *SearchDlg = nullptr;

TSearchDlg::TSearchDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SearchDlg"));
    setWindowTitle(QStringLiteral("Search"));
}
