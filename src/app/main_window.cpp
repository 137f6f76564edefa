#include "app/main_window.h"

#include "app/main_block.h"
#include "app/mdi_child.h"
#include "app/window_placement.h"
#include "charts/test_gr.h"
#include "notebook/edit_form.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

TMain *Main = nullptr;

TMain::TMain(QWidget *parent) : QMainWindow(parent), m_mdiArea(new QMdiArea(this))
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("Tolvara"));
    setCentralWidget(m_mdiArea);
    resize(1024, 720);
}

QMdiSubWindow *TMain::addMdiChild(MdiChildForm *child)
{
    QMdiSubWindow *sub = m_mdiArea->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    TrackNormalGeometry(sub);
    sub->show();
    return sub;
}

MdiChildForm *TMain::activeChild() const
{
    QMdiSubWindow *sub = m_mdiArea->activeSubWindow();
    return sub ? qobject_cast<MdiChildForm *>(sub->widget()) : nullptr;
}

void TMain::ShowGraphWindowClick()
{
    bringChildForward(TestGr);
}

void TMain::ShowAnalysisWindowClick()
{
    bringChildForward(EditForm);
}

void TMain::bringChildForward(MdiChildForm *child)
{
    if (!child)
        return;
    auto *sub = qobject_cast<QMdiSubWindow *>(child->parentWidget());
    if (!sub) {
        child->showNormal();
        child->raise();
        return;
    }
    if (sub->isMinimized())
        sub->showNormal();
    sub->show();
    child->show();
    m_mdiArea->setActiveSubWindow(sub);
}

void TMain::closeEvent(QCloseEvent *event)
{
    event->accept();
    RequestProgramEnd();
}
