/*
 * Shows a small frameless notice in the middle of the primary screen and hides it by a single-shot
 * timer. Execute only starts the timer and shows the window, so the notice goes away once the
 * event loop runs again.
 */
#include "widgets/flash_dlg.h"

#include "core/interaction.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TFlashDlg *FlashDlg = nullptr;

TFlashDlg::TFlashDlg(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Tool), Panel1(new QLabel(this)), Timer1(new QTimer(this))
{
    setObjectName(QStringLiteral("FlashDlg"));
    setFixedSize(223, 41);
    setModal(false);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFrameShape(QFrame::Panel);
    QFont bold = Panel1->font();
    bold.setBold(true);
    Panel1->setFont(bold);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);
    Timer1->setInterval(500);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        hide();
    });
}

void TFlashDlg::Execute(const QString &S, int Interval)
{
    Timer1->setInterval(Interval);
    // Starting a running timer restarts it, so a second notice replaces the first and gets its
    // full interval.
    Timer1->start();
    Panel1->setText(S);
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    show();
    // The beep is left out in non-interactive runs, though the window is still shown.
    if (InteractionService::instance().isInteractive())
        QApplication::beep();
}
