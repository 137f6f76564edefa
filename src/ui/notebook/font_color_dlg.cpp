#include "ui/notebook/font_color_dlg.h"

TFontColorDlg *FontColorDlg = nullptr;

TFontColorDlg::TFontColorDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FontColorDlg"));
    setWindowTitle(QStringLiteral("Set font color"));
}
