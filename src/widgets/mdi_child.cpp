/*
 * Builds a child window and registers it with the main window when one exists.
 */
#include "widgets/mdi_child.h"

#include "widgets/main_frame.h"

MdiChildForm::MdiChildForm(int tag, const QString &caption, QWidget *parent) : QWidget(parent), Tag(tag)
{
    setWindowTitle(caption);
    if (MainFrame *frame = TheMainFrame())
        frame->addChildWindow(this);
}
