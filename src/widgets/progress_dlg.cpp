/*
 * Draws the small always-on-top progress window and keeps the shared stop flags in step with it.
 * ShowState takes a complete snapshot each time: it sets the button through ShowStop or HideStop,
 * then the caption and the bar, and places the window only when it was hidden. A click on Stop
 * just raises StopRequested, which the running work has to notice for itself.
 */
#include "widgets/progress_dlg.h"

#include "core/message_boxes.h"
#include "core/shared_flags.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TProgressDlg *ProgressDlg = nullptr;

TProgressDlg::TProgressDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProgressDlg"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Box);

    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setMinimumWidth(300);

    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    StopButton = new QPushButton(tr("Stop"), Panel1);
    StopButton->setObjectName(QStringLiteral("StopButton"));
    StopButton->setToolTip(tr("Stop processing"));
    connect(StopButton, &QPushButton::clicked, this, &TProgressDlg::StopButtonClick);

    auto *inner = new QVBoxLayout(Panel1);
    inner->addWidget(Label1);
    inner->addWidget(ProgressBar1);
    inner->addWidget(StopButton, 0, Qt::AlignHCenter);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Panel1);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // Also starts the shared StopShown flag at false, to match the hidden button.
    HideStop();
}

void TProgressDlg::ShowStop()
{
    StopButton->setEnabled(true);
    StopButton->show();
    StopShown = true;
}

void TProgressDlg::HideStop()
{
    StopButton->setEnabled(false);
    StopButton->hide();
    StopShown = false;
}

// Takes the keyboard focus from whichever widget holds it, so a following Space does not press the
// button again.
void TProgressDlg::StopButtonClick()
{
    StopRequested = true;
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
}

void TProgressDlg::ShowState(const ProgressState &state)
{
    // The contents are reset before hiding, so the next run does not open with the old caption or
    // position.
    if (!state.visible) {
        Label1->clear();
        HideStop();
        ProgressBar1->setValue(0);
        hide();
        return;
    }
    if (state.stopShown)
        ShowStop();
    else
        HideStop();
    if (Label1->text() != state.caption)
        Label1->setText(state.caption);
    // QProgressBar ignores a value outside its range: 120 would leave the bar where it was.
    ProgressBar1->setValue(state.position);
    if (!isVisible()) {
        adjustSize();
        // Centred on the main window (the active one), else on the screen.
        const QWidget *owner = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
        const QRect area = owner ? owner->frameGeometry()
                                 : (screen() ? screen()->availableGeometry() : QRect(0, 0, 800, 600));
        // A 320x100 window over an 800x600 owner at (100, 100) goes to (499, 399) - (159, 49) =
        // (340, 350). The size must be adjusted to the new caption first, or rect() would give the
        // wrong centre.
        move(area.center() - rect().center());
        show();
    }
}
