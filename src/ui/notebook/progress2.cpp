/*
 * Shows how far a run has come and turns Cancel into a stop request. The window does not drive the
 * run: its constructor puts callbacks into the global ShellHooks, and the running code reports
 * through them. The case count and the status line also process pending events, which lets a click
 * on Cancel through while the run occupies the thread. Showing the window disables the main
 * window, and hiding it enables it again.
 */
#include "ui/notebook/progress2.h"

#include "core/message_table.h"
#include "core/shell_services.h"
#include "widgets/main_frame.h"
#include "core/shared_flags.h"
#include "notebook/run_protocol.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TProgress2 *Progress2 = nullptr;

TProgress2::TProgress2(QWidget *parent)
    : QDialog(parent), ShowNbAnal(new QLabel(QStringLiteral("1 of 1"), this)),
      ShowNbCases(new QLabel(QStringLiteral("0"), this)), TaskName(new QLabel(QStringLiteral("reading data"), this)),
      BitBtn2(new QPushButton(QStringLiteral(" Cancel "), this))
{
    setObjectName(QStringLiteral("Progress2"));
    setWindowTitle(QStringLiteral("Execute"));
    // These flags give a title bar without a close button, which leaves Cancel and Esc to the
    // user.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    ShowNbAnal->setObjectName(QStringLiteral("ShowNbAnal"));
    ShowNbCases->setObjectName(QStringLiteral("ShowNbCases"));
    TaskName->setObjectName(QStringLiteral("TaskName"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Number of analysis:"), this), 0, 0);
    grid->addWidget(ShowNbAnal, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Number of cases:"), this), 1, 0);
    grid->addWidget(ShowNbCases, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Status:"), this), 2, 0);
    grid->addWidget(TaskName, 2, 1);
    grid->setColumnMinimumWidth(1, 160);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    connect(BitBtn2, &QPushButton::clicked, this, &TProgress2::BitBtn2Click);

    ShellHooks.setProgressTask = [this](const QString &text) { SetTask(text); };
    // Paints the number at once and then processes events on each call, without the time limit
    // that SetTask has.
    ShellHooks.showCaseCount = [this](std::int64_t count) {
        ShowNbCases->setText(QString::number(count));
        ShowNbCases->repaint();
        QCoreApplication::processEvents();
    };
    ShellHooks.runPageStarted = [this](int index, int total) {
        ShowNbCases->setText(QStringLiteral("0"));
        ShowRun();
        ShowNbAnal->setText(QString::number(index) + GetIntlString(559) + QString::number(total));
    };
    ShellHooks.runPageEnded = [this] { HideRun(); };
    ShellHooks.runEnded = [this] {
        HideRun();
        ShowNbAnal->setText(GetIntlString(535));
    };
}

TProgress2::~TProgress2()
{
    // The callbacks hold a pointer to this window, so they must be gone before it is.
    ShellHooks.setProgressTask = nullptr;
    ShellHooks.showCaseCount = nullptr;
    ShellHooks.runPageStarted = nullptr;
    ShellHooks.runPageEnded = nullptr;
    ShellHooks.runEnded = nullptr;
}

void TProgress2::ShowRun()
{
    if (!isVisible())
        show();
}

void TProgress2::HideRun()
{
    if (isVisible())
        hide();
}

void TProgress2::BitBtn2Click()
{
    // Hiding comes first, so the main window is enabled again before events are processed below.
    // The flags only ask for a stop: the interrupted code goes on when this method returns and has
    // to look at them itself.
    HideRun();
    StopRequested = true;
    ScriptRunning = false;
    RestoreRunCursor();
    QCoreApplication::processEvents();
}

void TProgress2::SetTask(const QString &text)
{
    TaskName->setText(text + QStringLiteral("..."));
    TaskName->repaint();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // m_lastEvents starts at 0, so the first call processes events. Calls 200 and 499 ms later
    // only repaint; one at 500 ms processes again. The time is stored first, so a SetTask made
    // from an event handler does not process events once more.
    if (now - m_lastEvents >= 500) {
        m_lastEvents = now;
        QCoreApplication::processEvents();
    }
}

void TProgress2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (MainFrame *frame = TheMainFrame())
        frame->frameWindow()->setEnabled(false);
}

void TProgress2::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (MainFrame *frame = TheMainFrame())
        frame->frameWindow()->setEnabled(true);
}

void TProgress2::reject()
{
    // Esc cancels like the button
    BitBtn2Click();
}
