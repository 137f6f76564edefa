#include "app/intro.h"

#include <QLabel>
#include <QVBoxLayout>

TIntro *Intro = nullptr;

TIntro::TIntro(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Intro"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Tolvara"), this);
    QFont font = title->font();
    font.setPointSize(font.pointSize() * 3);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    resize(420, 240);
}
