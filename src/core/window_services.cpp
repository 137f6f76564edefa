/*
 * Forwards requests from the data code to a hook when one is installed, and otherwise to the
 * global window pointers or the chooser model. A hook replaces the default action entirely.
 * Requests that need a window do nothing when its pointer is null, while the chooser requests
 * still act on the shared model.
 */
#include "core/window_services.h"

#include "app/main_window.h"
#include "ui/notebook/choose_xy.h"
#include "analysis/chooser_model.h"
#include "ui/script/script_editor.h"

#include <QComboBox>
#include <QProgressBar>

WindowServices WindowHooks;

void RecordLine(const QString &S)
{
    if (WindowHooks.recordLine)
        WindowHooks.recordLine(S);
    else if (ScriptEditor)
        ScriptEditor->RecordLine(S);
}

void ClearChooserLists()
{
    if (WindowHooks.clearChooser) {
        WindowHooks.clearChooser();
        return;
    }
    ChooserModel &chooser = TheChooser();
    chooser.VarList.clear();
    chooser.IndepList.clear();
    chooser.DepList.clear();
    chooser.WeightVarName.clear();
    UpdateSelectionCounts();
}

void RefreshChooserLists()
{
    if (WindowHooks.refreshChooser) {
        WindowHooks.refreshChooser();
        return;
    }
    // Without the chooser window the refresh goes straight to the model.
    if (ChooseXY)
        ChooseXY->RefreshChooserVarList();
    else
        TheChooser().RefreshChooserVarList();
}

void SetGaugePosition(int percent)
{
    if (WindowHooks.setGauge)
        WindowHooks.setGauge(percent);
    else if (Main && Main->Gauge1)
        Main->Gauge1->setValue(percent);
}

void UpdateMainMenus()
{
    if (WindowHooks.updateMenus)
        WindowHooks.updateMenus();
    else if (Main)
        Main->UpdateMenusButtons();
}

void ShowDataWindow()
{
    if (WindowHooks.showDataWindow)
        WindowHooks.showDataWindow();
    else if (Main)
        Main->ShowDataWindowClick();
}

void ResetChooserSetFilter()
{
    if (WindowHooks.resetChooserSetFilter) {
        WindowHooks.resetChooserSetFilter();
        return;
    }
    // Entries above 4 of the type filter are the variable sets.
    ChooserModel &chooser = TheChooser();
    // Index 5, for example, goes back to 0, while 4 stays. The model is reset before the combo
    // box, because setCurrentIndex emits a signal and connected code then sees the new model
    // state.
    if (chooser.ListTypeIndex > 4)
        chooser.ListTypeIndex = 0;
    if (ChooseXY && ChooseXY->ListType && ChooseXY->ListType->currentIndex() > 4)
        ChooseXY->ListType->setCurrentIndex(0);
}
