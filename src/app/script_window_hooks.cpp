/*
 * Fills the ScriptRunHooks callbacks and connects the script screen, so that a running script can
 * act on the program's windows. The callbacks capture nothing and read the global window pointers
 * when they run, so a window that is null at that time is skipped or replaced by a fallback. The
 * page-rendering callback itself calls screenSize, so that hook has to stay set.
 */
#include "app/script_window_hooks.h"

#include "app/main_window.h"
#include "chartbook/chart_book.h"
#include "script/script_interpreter.h"
#include "ui/charts/chart_renderer.h"
#include "ui/charts/test_gr.h"
#include "ui/data/data_form.h"
#include "ui/notebook/edit_form.h"
#include "ui/script/script_editor.h"
#include "ui/script/script_screen.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

namespace {

// Maps a script's window number to its form; a number outside 1 to 4 gives null, which placeWindow
// ignores.
MdiChildForm *childWindow(int window)
{
    switch (window) {
    case 1: return EditForm;
    case 2: return DataForm;
    case 3: return TestGr;
    case 4: return ScriptEditor;
    default: return nullptr;
    }
}

} // namespace

void ConnectScriptWindowHooks()
{
    ScriptRunHooks.screenSize = [] {
        const QScreen *screen = QGuiApplication::primaryScreen();
        return screen ? screen->size() : QSize(1024, 768);
    };
    ScriptRunHooks.placeWindow = [](int window, const ScriptWindowPlacement &p, int state, bool silent) {
        MdiChildForm *child = childWindow(window);
        if (!child)
            return;
        // Inside the MDI area the parent widget is the frame that carries position and size, so
        // that is moved rather than the form.
        QWidget *frame = child->parentWidget() ? child->parentWidget() : child;
        QRect g = frame->geometry();
        // Zero is a valid position but not a valid size. For example, left 0, top -1, width 400,
        // height 0 moves the frame to the left edge, makes it 400 wide and keeps its top and
        // height.
        if (p.left >= 0)
            g.moveLeft(p.left);
        if (p.top >= 0)
            g.moveTop(p.top);
        if (p.width > 0)
            g.setWidth(p.width);
        if (p.height > 0)
            g.setHeight(p.height);
        frame->setGeometry(g);
        if (!silent) {
            if (Main && Main->isHidden())
                Main->show();
            frame->show();
            child->show();
        }
        if (state == 1)
            frame->showMinimized();
        else if (state == 2)
            frame->showNormal();
        else if (state == 3)
            frame->showMaximized();
    };
    ScriptRunHooks.arrangeWindows = [](bool tile) {
        if (!Main)
            return;
        if (QMdiArea *area = Main->childArea())
            tile ? area->tileSubWindows() : area->cascadeSubWindows();
    };
    ScriptRunHooks.newNotebook = [] {
        if (EditForm)
            EditForm->ClearNoteBook();
    };
    ScriptRunHooks.newChartBook = [] {
        if (TestGr)
            TestGr->NewChartWindow();
        else
            TheChartBook().DeleteAllCharts();
    };
    ScriptRunHooks.applyPreferences = [] {
        if (Main)
            Main->ApplyBarPreferences();
    };
    ConnectScriptScreen([] {
        ChartBook &book = TheChartBook();
        GraphPage *page = book.AGpage();
        // Without a current page the script gets a null image.
        if (!page)
            return QImage();
        // Half the screen each way: the 1024 by 768 fallback gives 512 by 384.
        const QSize size = ScriptRunHooks.screenSize() / 2;
        return RenderPageImage(*page, TestGr ? TestGr->Preferences() : ReadChartPreferences(), size);
    });
}
