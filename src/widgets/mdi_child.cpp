#include "widgets/mdi_child.h"

#include "app/main_window.h"

MdiChildForm::MdiChildForm(int tag, const QString &caption, QWidget *parent) : QWidget(parent), Tag(tag)
{
    setWindowTitle(caption);
    if (Main)
        Main->addMdiChild(this);
}
