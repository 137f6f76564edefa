/*
 * Asks for a number of decimals and for the text to round, and remembers the number in the
 * settings file. The value is read when the dialog is made, held in range by RoundValueChange at
 * each change, and written by accept before the dialog closes. The rounding itself is left to the
 * caller, who reads the public controls.
 */
#include "ui/notebook/round_dlg.h"

#include "core/message_boxes.h"
#include "core/startup_state.h"
#include "platform/ini_file.h"
#include "widgets/dialog_helpers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("PREFERENCES");
const QString kKey = QStringLiteral("Round");
constexpr int kMaxDecimals = 6;

} // namespace

TRoundDlg::TRoundDlg(bool selectionAvailable, QWidget *parent)
    : QDialog(parent), RoundValue(new QSpinBox(this)), SelectedText(new QRadioButton(QStringLiteral("&Selected text"), this)),
      CurrentPage(new QRadioButton(QStringLiteral("&Current page"), this))
{
    setObjectName(QStringLiteral("RoundDlg"));
    setWindowTitle(QStringLiteral("Rounding"));
    RoundValue->setObjectName(QStringLiteral("RoundValue"));
    SelectedText->setObjectName(QStringLiteral("SelectedText"));
    CurrentPage->setObjectName(QStringLiteral("CurrentPage"));
    // A wider range than the one kept, so that a typed 9 or -1 reaches
    // RoundValueChange and is brought back into it instead of being refused.
    RoundValue->setRange(-99, 99);
    RoundValue->setValue(1);
    // Without a selection the first choice is disabled and the second checked, so exactly one of
    // the two is on.
    SelectedText->setEnabled(selectionAvailable);
    SelectedText->setChecked(selectionAvailable);
    CurrentPage->setChecked(!selectionAvailable);
    connect(RoundValue, &QSpinBox::valueChanged, this, &TRoundDlg::RoundValueChange);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Round to how many &decimals:"), RoundValue);
    QDialogButtonBox *buttons = OkCancelButtons(this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(SelectedText);
    layout->addWidget(CurrentPage);
    layout->addWidget(buttons);
    FormActivate();
}

void TRoundDlg::FormActivate()
{
    // A stored 250 is first cut to 99 by the spin box's range and then to 6 by RoundValueChange.
    RoundValue->setValue(MainIni ? MainIni->readInteger(kSection, kKey, 1) : 1);
    RoundValueChange();
}

void TRoundDlg::RoundValueChange()
{
    const int value = RoundValue->value();
    const int kept = std::clamp(value, 0, kMaxDecimals);
    // setValue sends valueChanged and so enters this method again: a typed 9 becomes 6, and the
    // second pass finds 6 already in range and stops.
    if (kept != value)
        RoundValue->setValue(kept);
}

void TRoundDlg::OKBtnClick()
{
    RoundValueChange();
    // Without a settings file nothing is written, and accept still closes the dialog with the
    // chosen number.
    if (!MainIni)
        return;
    try {
        MainIni->writeInteger(kSection, kKey, RoundValue->value());
    } catch (const IniError &error) {
        // The rounding is still done; the user learns that the value was not kept.
        ShowErrorMessage(error.message());
    }
}

void TRoundDlg::accept()
{
    OKBtnClick();
    QDialog::accept();
}
