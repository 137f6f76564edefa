#pragma once
// Base of the four child windows of the main window. Tag names the child
// to the main window's command routing: 1 chart window, 2 data editor,
// 3 notebook, 4 script editor.
#include <QWidget>

class MdiChildForm : public QWidget
{
    Q_OBJECT
public:
    // Puts the window into the main window's MDI area when the main window
    // exists (it is always created first).
    MdiChildForm(int tag, const QString &caption, QWidget *parent = nullptr);

    const int Tag;
};
