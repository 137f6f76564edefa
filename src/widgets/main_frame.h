#pragma once
// What the windows below the main window need of it: the frame itself (its
// font, its place, its enabling), the area that holds the child windows,
// the program's arguments and the end of the program. TMain implements it
// and registers itself while it exists; every caller copes with none (tests
// that build one window alone, headless runs before the frame exists).
#include <QStringList>

#include <functional>

class QMdiArea;
class QObject;
class QWidget;
class MdiChildForm;

class MainFrame
{
public:
    virtual ~MainFrame() = default;

    // The main window itself.
    virtual QWidget *frameWindow() = 0;
    // The area that holds the child windows.
    virtual QMdiArea *childArea() = 0;
    // Puts a child window into the area.
    virtual void addChildWindow(MdiChildForm *child) = 0;
    // The program's arguments as the frame took them (the first is the program).
    virtual QStringList programArguments() const = 0;
    // Ends the program the way File > Exit does.
    virtual void exitProgram() = 0;
    // The Record button comes up: recording has stopped.
    virtual void recordingStopped() = 0;
    // Runs `slot` (queued, while `context` lives) once the first activation
    // (recovery offer, command-line data file) has finished.
    virtual void whenFirstActivationFinished(QObject *context, std::function<void()> slot) = 0;
    // The folder the main window's open dialog last showed for notebooks;
    // empty when it has shown none.
    virtual QString openDialogFolder() const { return {}; }
};

// The main window, or null while there is none.
MainFrame *TheMainFrame();
void SetMainFrame(MainFrame *frame);
