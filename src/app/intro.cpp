/*
 * Builds the splash window in code: title, version, web site label and a hidden OK button, stacked
 * in one layout. The site label reacts to the mouse only when an address is set; its releases then
 * pass through the event filter, which opens the site. OK closes the dialog as accepted.
 */
#include "app/intro.h"

#include "core/web_site.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TIntro *Intro = nullptr;

TIntro::TIntro(QWidget *parent) : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Intro"));
    setWindowTitle(QStringLiteral("Tolvara for Windows"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Tolvara"), this);
    QFont font = title->font();
    // Three times the default size: a 9 point font gives a 27 point title.
    font.setPointSize(font.pointSize() * 3);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    Label1 = new QLabel(QStringLiteral("Version 2.8.1"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    layout->addWidget(Label1);
    Label4 = new QLabel(QStringLiteral("Kernwick Web Site"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setAlignment(Qt::AlignCenter);
    // A link only while there is a site to open.
    if (!WebSiteAddress().isEmpty()) {
        Label4->setCursor(Qt::PointingHandCursor);
        QFont link = Label4->font();
        link.setUnderline(true);
        Label4->setFont(link);
        // QLabel has no clicked signal, so the dialog watches the label's events itself.
        Label4->installEventFilter(this);
    }
    layout->addWidget(Label4);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->hide();
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(OKButton, 0, Qt::AlignCenter);
    resize(420, 240);
}

bool TIntro::eventFilter(QObject *watched, QEvent *event)
{
    // Without an installed filter this never matches; returning true keeps the release from the
    // label.
    if (watched == Label4 && event->type() == QEvent::MouseButtonRelease) {
        OpenWebSite();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
