/*
 * Builds a modal-style question box whose four buttons exist from the start and each end the
 * dialog with their own mr result through done(). The caller sets the label text and DlgType
 * before showing it, because showEvent reads DlgType to decide which of the extra buttons appear.
 */
#include "widgets/confirme_dlg.h"

#include "core/interaction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TConfirmeDlg::TConfirmeDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfirmeDlg"));
    setWindowTitle(tr("Confirm"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);

    auto makeButton = [this](const char *name, const QString &caption, int result) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        return button;
    };
    YesBtn = makeButton("YesBtn", tr("&Yes"), mrYes);
    NoBtn = makeButton("NoBtn", tr("&No"), mrNo);
    CancelBtn = makeButton("CancelBtn", tr("Cancel"), mrCancel);
    AllBtn = makeButton("AllBtn", tr("All"), mrAll);
    YesBtn->setDefault(true);
    CancelBtn->hide();
    AllBtn->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {YesBtn, NoBtn, CancelBtn, AllBtn})
        buttons->addWidget(b);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(buttons);
    // Ties the dialog to its size hint, so it follows the question's length and the visible
    // buttons and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TConfirmeDlg::showEvent(QShowEvent *event)
{
    // DlgType 3 shows Cancel but not All; 4 shows both.
    CancelBtn->setVisible(DlgType >= 3);
    AllBtn->setVisible(DlgType >= 4);
    QDialog::showEvent(event);
    YesBtn->setFocus();
}

void TConfirmeDlg::reject()
{
    // The base class would finish with QDialog::Rejected instead of the mr code that callers
    // compare.
    done(mrCancel);
}
