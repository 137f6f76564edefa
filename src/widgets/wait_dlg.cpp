/*
 * Builds a frameless dialog that sizes itself to its message, and defines the global pointer by
 * which other code reaches it, null until something assigns it.
 */
#include "widgets/wait_dlg.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

TWaitDlg *WaitDlg = nullptr;

TWaitDlg::TWaitDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WaitDlg"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Box);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Plain text shows a message holding characters such as < as it stands instead of reading it
    // as markup.
    Label1->setTextFormat(Qt::PlainText);

    // The panel grows with the text, so the box always fits it.
    auto *inner = new QHBoxLayout(Panel1);
    inner->addWidget(Image1);
    inner->addWidget(Label1);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Panel1);
    // The dialog follows its layout's size hint, so a longer text resizes it and the user cannot.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}
