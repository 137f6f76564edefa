/*
 * Starts the global as null; the constructor sets the object name.
 */
#include "app/flash_dlg.h"

TFlashDlg *FlashDlg = nullptr;

TFlashDlg::TFlashDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FlashDlg"));
}
