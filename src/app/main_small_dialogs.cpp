// The main window's small dialogs: the notebook text colours, the web
// site and the update dialog.
#include "app/main_window.h"
#include "app/web_update_dlg.h"
#include "core/web_site.h"
#include "ui/notebook/edit_form.h"
#include "ui/notebook/font_color_dlg.h"

#include <QAction>
#include <QTextEdit>
#include <QToolBar>

void TMain::ColorClick()
{
    if (!EditForm || !FontColorDlg || activeTag() != 3)
        return;
    // Just below the toolbar button, where the eye already is.
    QPoint where = mapToGlobal(QPoint(0, 0));
    if (QAction *button = item(QStringLiteral("ColorBtn")); button && TopToolBar)
        if (QWidget *w = TopToolBar->widgetForAction(button); w && w->isVisible())
            where = w->mapToGlobal(QPoint(0, w->height()));
    if (!FontColorDlg->executeAt(where))
        return;
    ApplySelectionColors(*EditForm->Memo1, FontColorDlg->FColor->color(), FontColorDlg->Bcolor->color());
    UpdateMenusButtons();
}

void TMain::WebSiteClick()
{
    OpenWebSite();
}

void TMain::Webupdate1Click()
{
    if (WebUpdateDlg)
        WebUpdateDlg->exec();
}
