#pragma once
// The main window's commands, declared once: name (the menu item's or
// button's name, also its key in "MENU.DEF"), caption, shortcut, where it
// sits (a menu, or the toolbar), its handler, and the rules that show and
// enable it. TMain builds its menu bar, pop-up menu and toolbar from this
// table and applies the rules whenever the active child window, the data
// file or its access rights change.
//
// A command whose handler belongs to a feature not built yet has no handler
// and stays disabled. The analysis items name the command of the notebook's
// command table instead (notebook/command_table.h): such an item is enabled
// once that command has a handler.
#include "widgets/mdi_child.h"

#include <QString>

#include <functional>
#include <vector>

class TMain;

// What the rules look at.
struct MenuContext
{
    int tag = 0;                 // active child window's Tag; 0 none
    bool shortMenu = false;      // preference ShortMenu
    bool dataOpen = false;       // DataFileName is not empty
    bool dataModified = false;
    bool siblingOpen = false;
    bool projectNamed = false;   // ProjectFileName is not empty
    bool memoPaneOpen = false;
    bool chartHasPages = false;
    int chartKind = -1;          // GraphType of the shown chart page; -1 none
    int showDataPoint = 0;       // its data-label style
    bool chartZoomArmed = false; // the next drag on the chart zooms
    bool scriptHasText = false;
    bool scriptReadOnly = false;  // a read-only or protected script is shown
    bool scriptRunning = false;
    bool clipboardText = false;
    // The notebook's own state (see TEditForm::MenuState).
    bool notebookSelection = false;
    bool notebookPages = false;   // more than one node in its tree
    bool notebookModified = false;
    bool notebookFindAgain = false;  // its last search found something
    // Access rights: the check box (`box`) or FullAccess (`right`).
    bool fullAccess = false;
    bool boxModifyData = true, boxCreateVar = true, boxDeleteVar = true, boxCreateRecord = true,
         boxDeleteRecord = true, boxExportData = true, boxModifyStructure = true;

    bool right(bool box) const { return box || fullAccess; }
    bool modifyData() const { return dataOpen && right(boxModifyData); }
};

enum class CommandKind { Menu, Item, Separator, Button };

struct CommandDef
{
    const char *name;
    const char *caption;   // "&File"; the button's hint for buttons
    CommandKind kind = CommandKind::Item;
    const char *parent = nullptr;  // menu name; "TopToolBar" for buttons; "PopupMenu1"
    const char *shortcut = nullptr;
    void (TMain::*handler)() = nullptr;
    // Shown / enabled; unset means always. `visible` is asked only for the
    // items whose custom-menu Tag is 0.
    std::function<bool(const MenuContext &)> visible{};
    std::function<bool(const MenuContext &)> enabled{};
    int icon = -1;  // a QStyle::StandardPixmap for buttons; -1: text
    // An analysis item: the word of its command in the command table.
    const char *command = nullptr;
    // Choosing the item makes it what "Previous Analysis..." (F5) repeats.
    bool remembered = false;
    // Off the menu by design; "MENU.DEF" can show it. Its shortcut works
    // either way.
    bool hidden = false;
};

const std::vector<CommandDef> &MainCommands();

// Where a shared command goes, by the active child's Tag: nowhere, to the
// child window, or to a command of the main window itself.
enum class RouteTarget { None, Child, Main };

struct RouteRow
{
    ChildCommand command;
    RouteTarget chart, data, notebook, script;
    // The main window's command for the Main cells (by Tag 2 and 3).
    void (TMain::*dataAction)() = nullptr;
    void (TMain::*notebookAction)() = nullptr;
};

const std::vector<RouteRow> &RoutingTable();
RouteTarget RouteFor(const RouteRow &row, int tag);
