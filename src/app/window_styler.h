#pragma once
// The colours of the program's own windows: a page colour for dialogs, the
// progress window, the toolbar and the status bar, a tab background for
// button panels, and a border colour for progress bars. They come from the
// desktop's colour scheme (the application palette): the page is the
// window colour tinted with the highlight colour, so the program's windows
// match each other in any scheme.
//
// Installed once by the main block, the styler colours each dialog when it
// is shown, as the windows did on activation.
#include <QColor>
#include <QObject>

class QWidget;

struct StylerColors
{
    QColor page;
    QColor tabBackground;
    QColor border;
};

// The colours for the application palette as it is now.
StylerColors CurrentStylerColors();

// Gives a window (and, for the progress window, its bar) the colours.
void ApplyStylerColors(QWidget *window);

class WindowStyler : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Colours every dialog when it is shown; also the main window's toolbar and
// status bar at once.
void InstallWindowStyler();
void RemoveWindowStyler();
