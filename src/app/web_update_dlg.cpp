/*
 * Runs an update source and shows its reports in a small dialog. Showing the dialog queues
 * startUpdate, which hands the source callbacks leading back to the WebUpdate1 methods. Button1
 * sets m_cancel, which the source can poll through WebUpdate1Cancel, and each start clears it
 * again.
 */
#include "app/web_update_dlg.h"

#include "core/message_boxes.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TWebUpdateDlg *WebUpdateDlg = nullptr;

TWebUpdateDlg::TWebUpdateDlg(QWidget *parent)
    : QDialog(parent), m_source(std::make_unique<PackageManagedUpdateSource>())
{
    setObjectName(QStringLiteral("WebUpdateDlg"));
    setWindowTitle(QStringLiteral("Web update"));
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Downloading files:"), this);
    layout->addWidget(Label1);
    Filelbl = new QLabel(QStringLiteral("File:"), this);
    Filelbl->setObjectName(QStringLiteral("Filelbl"));
    // The file label and the bar stay hidden until the first file progress arrives.
    Filelbl->hide();
    layout->addWidget(Filelbl);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->hide();
    layout->addWidget(ProgressBar1);
    Button1 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    layout->addWidget(Button1, 0, Qt::AlignCenter);
    Panel1 = new QLabel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(Panel1);
    connect(Button1, &QPushButton::clicked, this, &TWebUpdateDlg::Button1Click);
    resize(380, 160);
}

void TWebUpdateDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // After the window shows, so that the source's reports have a window.
    QTimer::singleShot(0, this, &TWebUpdateDlg::startUpdate);
}

void TWebUpdateDlg::startUpdate()
{
    m_cancel = false;
    Button1->setText(QStringLiteral("Cancel"));
    if (!m_source)
        return;
    // The callbacks capture this dialog, so it must outlive any use the source makes of them.
    WebUpdateEvents events;
    events.fileProgress = [this](const QString &f, qint64 s, qint64 p) { WebUpdate1FileProgress(f, s, p); };
    events.status = [this](const QString &t, int k) { WebUpdate1Status(t, k); };
    events.cancelRequested = [this] { return WebUpdate1Cancel(); };
    events.success = [this] { WebUpdate1Success(); };
    m_source->run(events);
}

void TWebUpdateDlg::WebUpdate1FileProgress(const QString &file, qint64 size, qint64 position)
{
    // The control file is no download the user waits for.
    if (file.toUpper().contains(QLatin1String(".INF")))
        return;
    Filelbl->setText(QStringLiteral("File progress: ") + QFileInfo(file).fileName());
    Filelbl->show();
    // The bar counts in int, so larger values are capped: a size of 3000000000 gives a maximum of
    // 2147483647. A size of 0 makes the bar a busy indicator.
    ProgressBar1->setMaximum(static_cast<int>(std::min<qint64>(size, INT_MAX)));
    ProgressBar1->setValue(static_cast<int>(std::min<qint64>(position, INT_MAX)));
    ProgressBar1->show();
}

// The text is shown for every kind. Kind 4 also shows a message and closes the dialog, 2 shows a
// message but leaves it open, and 3 closes it without one.
void TWebUpdateDlg::WebUpdate1Status(const QString &text, int kind)
{
    Panel1->setText(text);
    switch (kind) {
    case 4:
        ShowInfoMessage(QStringLiteral("No new version available"));
        reject();
        break;
    case 2: ShowInfoMessage(text + QStringLiteral("\r") + QStringLiteral("Update discontinued")); break;
    case 3:
        Button1->setText(QStringLiteral("Close"));
        reject();
        break;
    default: break;
    }
}

bool TWebUpdateDlg::WebUpdate1Cancel()
{
    Button1->setText(QStringLiteral("Close"));
    return m_cancel;
}

void TWebUpdateDlg::WebUpdate1Success()
{
    // After a cancel the dialog has already been rejected, so a late success must not announce
    // itself or accept.
    if (m_cancel)
        return;
    ShowInfoMessage(QStringLiteral("Update successful!"));
    accept();
}

void TWebUpdateDlg::Button1Click()
{
    // reject only hides the dialog, so the flag is what tells a source that is still running to
    // stop at its next poll.
    m_cancel = true;
    reject();
}
