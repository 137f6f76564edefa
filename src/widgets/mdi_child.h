#pragma once
// Base of the four child windows of the main window. Tag names the child
// to the main window's command routing: 1 chart window, 2 data editor,
// 3 notebook, 4 script editor.
#include <QWidget>

// The shared commands of the main window's Edit and File menus and its
// toolbar that go to the active child window.
enum class ChildCommand { Cut, Copy, Paste, Delete, SelectAll, Find, FindAgain, Replace, Print, New, Open, Save };

class MdiChildForm : public QWidget
{
    Q_OBJECT
public:
    // Puts the window into the main window's MDI area when the main window
    // exists (it is always created first).
    MdiChildForm(int tag, const QString &caption, QWidget *parent = nullptr);

    const int Tag;

    // Runs a shared command routed by the main window. A window overrides
    // this for the commands it has and returns true for those; the
    // placeholder ignores every command (false), and the main window then
    // falls back to what it knows of the window.
    virtual bool ExecuteChildCommand(ChildCommand command)
    {
        (void)command;
        return false;
    }
};
