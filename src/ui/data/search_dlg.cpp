/*
 * Builds the search dialog in code and holds on to what was last confirmed with OK. A press of OK
 * runs accept(), which moves the text to the top of the drop-down history, stores it in
 * m_confirmed and closes the dialog. Options() and Scope() read the buttons at the moment of the
 * call, while SearchText() returns the stored text, so typing alone does not change it.
 */
#include "ui/data/search_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TSearchDlg *SearchDlg = nullptr;

namespace {
// Upper limit of the drop-down list: with ten texts in it, an eleventh different one put on top
// pushes the bottom one out.
constexpr int kHistory = 10;
}

TSearchDlg::TSearchDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SearchDlg"));
    setWindowTitle(QStringLiteral("Search"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("&Search:"), this);
    SearchStr = new QComboBox(this);
    SearchStr->setObjectName(QStringLiteral("SearchStr"));
    SearchStr->setEditable(true);
    SearchStr->setMaxCount(kHistory);
    // Without NoInsert the combo box would add the text itself when Enter is pressed, outside the
    // order that accept() keeps.
    SearchStr->setInsertPolicy(QComboBox::NoInsert);
    SearchStr->setMinimumContentsLength(30);
    label->setBuddy(SearchStr);
    CaseSensitive = new QCheckBox(QStringLiteral("&Case sensitive"), this);
    CaseSensitive->setObjectName(QStringLiteral("CaseSensitive"));
    WholeWord = new QCheckBox(QStringLiteral("&Whole word"), this);
    WholeWord->setObjectName(QStringLiteral("WholeWord"));
    auto *scope = new QGroupBox(QStringLiteral("Scope"), this);
    auto *scopeLayout = new QVBoxLayout(scope);
    RdataBase = new QRadioButton(QStringLiteral("Entire &database"), scope);
    RdataBase->setObjectName(QStringLiteral("RdataBase"));
    RVariable = new QRadioButton(QStringLiteral("Current &variable"), scope);
    RVariable->setObjectName(QStringLiteral("RVariable"));
    // Radio buttons exclude each other within one parent, so the scope pair and the origin pair
    // each keep their own checked button.
    RVariable->setChecked(true);
    scopeLayout->addWidget(RdataBase);
    scopeLayout->addWidget(RVariable);
    auto *origin = new QGroupBox(QStringLiteral("Origin"), this);
    auto *originLayout = new QVBoxLayout(origin);
    FromCursor = new QRadioButton(QStringLiteral("From c&ursor"), origin);
    FromCursor->setObjectName(QStringLiteral("FromCursor"));
    FromCursor->setChecked(true);
    TopOfFile = new QRadioButton(QStringLiteral("From &top of file"), origin);
    TopOfFile->setObjectName(QStringLiteral("TopOfFile"));
    originLayout->addWidget(FromCursor);
    originLayout->addWidget(TopOfFile);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OKBtn = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &TSearchDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TSearchDlg::reject);
    // There is nothing to look for in an empty text.
    OKBtn->setEnabled(false);
    connect(SearchStr, &QComboBox::editTextChanged, this,
            [this](const QString &text) { OKBtn->setEnabled(!text.isEmpty()); });
    layout->addWidget(label);
    layout->addWidget(SearchStr);
    layout->addWidget(CaseSensitive);
    layout->addWidget(WholeWord);
    layout->addWidget(scope);
    layout->addWidget(origin);
    layout->addWidget(buttons);
}

TextMatchOptions TSearchDlg::Options() const
{
    return {CaseSensitive->isChecked(), WholeWord->isChecked()};
}

SearchScope TSearchDlg::Scope() const
{
    return RdataBase->isChecked() ? SearchScope::Database : SearchScope::Variable;
}

void TSearchDlg::accept()
{
    const QString text = SearchStr->currentText();
    if (text.isEmpty())
        return;
    // Newest first, each text once.
    const int old = SearchStr->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Taking the old entry out before the insert spares the others: with 10 texts and this one at
    // row 4, the list goes to 9 and back to 10. "abc" and "ABC" count as two entries.
    if (old >= 0)
        SearchStr->removeItem(old);
    SearchStr->insertItem(0, text);
    // Removing the current row changes the edit, so row 0 is selected to show the confirmed text
    // again.
    SearchStr->setCurrentIndex(0);
    m_confirmed = text;
    QDialog::accept();
}
