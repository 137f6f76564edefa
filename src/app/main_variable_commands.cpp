// The Data menu's variable commands: they forward to the data editor.
#include "app/main_window.h"

#include "ui/data/data_form.h"
#include "data/data_set.h"
#include "ui/data/new_file_form.h"
#include "ui/data/security_dlg.h"

void TMain::DefineVariableClick()
{
    if (DataForm)
        DataForm->EditStructure();
}

void TMain::DeleteVariablesClick()
{
    // The menus are refreshed afterwards even when there is no data window to forward to.
    if (DataForm)
        DataForm->Delte1Click();
    UpdateMenusButtons();
}

void TMain::AddVariablesClick()
{
    if (!TheDataSet().isOpen())
        return;
    // This flag outlives the dialog, so it is cleared before the form is built and both its
    // constructor and exec() see false.
    CreatingNewFile = false;
    TNewFileForm form(this);
    form.exec();
    UpdateMenusButtons();
}

void TMain::ReorderVariablesClick()
{
    if (DataForm)
        DataForm->ReorderVariablesClick();
    UpdateMenusButtons();
}

void TMain::GotoVariableClick()
{
    if (DataForm)
        DataForm->GotoVariableClick();
}

void TMain::SetsOfVariablesClick()
{
    if (DataForm)
        DataForm->SetsOfVariablesClick();
    UpdateMenusButtons();
}

void TMain::RecordLabelsClick()
{
    if (DataForm)
        DataForm->RecordLabelsClick();
}

void TMain::SecurityClick()
{
    // Only a true result refreshes the menus, unlike the delete and reorder commands, which
    // refresh whatever happened.
    if (RunSecurityDialog(this))
        UpdateMenusButtons();
}
