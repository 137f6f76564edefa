#pragma once
// Where a window sits, kept in the settings section "DESKTOP" under a key
// the caller chooses ("Data", "Notebook" ...). The value is ten integers:
// flags, show command (1 normal, 2 minimised, 3 maximised), minimised
// position x, y and maximised position x, y (both -1,-1), and the normal
// rectangle left, top, right, bottom, where right = left + width and
// bottom = top + height. For a child window of the main window's MDI area
// the rectangle is its sub-window's geometry in the area.
#include <QString>

#include <stdexcept>

class QMdiSubWindow;
class QWidget;

struct WindowPlacement
{
    int flags = 0;
    int showCommand = 1;
    int minX = -1, minY = -1;
    int maxX = -1, maxY = -1;
    int left = 0, top = 0, right = 0, bottom = 0;

    QString toString() const;
    // Throws std::invalid_argument unless the text holds exactly ten
    // integers separated by commas.
    static WindowPlacement parse(const QString &text);
};

// Writes the placement of form's window (its MDI sub-window when it has
// one); nothing when form is none.
void SaveWindowPlacement(const QString &key, QWidget *form);

// Reads the placement (def when the key is absent) and applies it when its
// right edge lies beyond its left. A value without ten integers throws
// std::invalid_argument and leaves the window where it was.
void RestoreWindowPlacement(const QString &key, QWidget *form, const QString &def = {});

// Lets a sub-window remember its normal geometry while it is minimised or
// maximised, so that its placement can be saved in those states too. The
// main window does this for each child.
void TrackNormalGeometry(QMdiSubWindow *window);
