/*
 * Builds two small modal forms, one asking for a name and a position, the other for a position
 * only. They hold no logic: the answer is read from their public widgets after the dialog closes.
 */
#include "ui/notebook/notebook_dialogs.h"

#include "widgets/dialog_helpers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

TTabEdit::TTabEdit(QWidget *parent)
    : QDialog(parent), TabName(new QLineEdit(this)), isBefore(new QRadioButton(QStringLiteral("Before"), this)),
      isAfter(new QRadioButton(QStringLiteral("After current item"), this))
{
    setObjectName(QStringLiteral("TabEdit"));
    setWindowTitle(QStringLiteral("Tabs edition"));
    TabName->setObjectName(QStringLiteral("TabName"));
    // Radio buttons with the same parent exclude each other, so checking one here means that
    // exactly one of the two is set whenever the answer is read.
    isBefore->setChecked(true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), TabName);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(isBefore);
    layout->addWidget(isAfter);
    layout->addWidget(OkCancelButtons(this));
}

TNewPage::TNewPage(QWidget *parent)
    : QDialog(parent), Before(new QRadioButton(QStringLiteral("&Before"), this)),
      After(new QRadioButton(QStringLiteral("&After current page"), this))
{
    setObjectName(QStringLiteral("NewPage"));
    setWindowTitle(QStringLiteral("Insert page"));
    // Preset for the same reason: the dialog cannot be accepted without a position.
    Before->setChecked(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Before);
    layout->addWidget(After);
    layout->addWidget(OkCancelButtons(this));
}
