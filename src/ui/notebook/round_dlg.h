#pragma once
// "Rounding": how many decimals the numbers of the notebook page (or of its
// selected text) are rounded to. The number is kept in section
// "PREFERENCES", key "Round", between 0 and 6.
#include <QDialog>

class QRadioButton;
class QSpinBox;

class TRoundDlg : public QDialog
{
    Q_OBJECT
public:
    // The selected text is offered only when the page editor has one.
    explicit TRoundDlg(bool selectionAvailable, QWidget *parent = nullptr);

    QSpinBox *RoundValue;        // "Round to how many &decimals:"
    QRadioButton *SelectedText;  // "&Selected text" (the default)
    QRadioButton *CurrentPage;   // "&Current page"

    // Reads the number of decimals from the settings file (1 when missing
    // or no number).
    void FormActivate();
    // Keeps the value between 0 and 6: below 0 becomes 0, 7 or more 6.
    void RoundValueChange();
    // Writes the number of decimals back. Runs before the dialog closes
    // with OK.
    void OKBtnClick();
    void accept() override;
};
