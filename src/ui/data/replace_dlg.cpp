/*
 * Builds the text and value replacement dialogs from one build() function, with m_values telling
 * them apart. The value form restricts both boxes to numbers or nothing; the text form adds
 * matching options and needs a search text. build() creates and names the widgets, then gathers
 * them as settings entries, then loads the last settings. accept() checks the input, updates the
 * histories, saves the settings and finally keeps the two texts before closing.
 */
#include "ui/data/replace_dlg.h"

#include "core/form_settings.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "widgets/widget_entries.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Typing and pasting may leave a prefix of a number ("-", "1."): the
// check on OK decides.
const QRegularExpression &partialNumber()
{
    // Every part is optional, so "", "-", "1," and ".5" all match. There is no exponent: "1e5"
    // does not.
    static const QRegularExpression re(QStringLiteral("^-?[0-9]*([.,][0-9]*)?$"));
    return re;
}

// Separate sections keep the histories and choices of the two forms apart.
const QString kTextSection = QStringLiteral("REPLACE DATA TEXT");
const QString kValueSection = QStringLiteral("REPLACE VALUE");

QComboBox *historyBox(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setMaxCount(kMaxComboHistory);
    // Pressing Enter must not add the text to the list by itself; accept() adds it once the checks
    // have passed.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumContentsLength(30);
    return box;
}

} // namespace

bool IsReplaceValueText(const QString &text)
{
    if (text.isEmpty())
        return true;
    QString number = text;
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    number.toDouble(&ok);
    // Both tests are needed: "-" fits the pattern but is no number, while "1e5" is a number but
    // does not fit the pattern.
    return ok && partialNumber().match(text).hasMatch();
}

TReplaceDlg::TReplaceDlg(QWidget *parent) : QDialog(parent) { build(false); }

TReplaceDlg::TReplaceDlg(bool values, QWidget *parent) : QDialog(parent) { build(values); }

TReplaceValueDlg::TReplaceValueDlg(QWidget *parent) : TReplaceDlg(true, parent) {}

void TReplaceDlg::build(bool values)
{
    m_values = values;
    setObjectName(values ? QStringLiteral("ReplaceValueDlg") : QStringLiteral("ReplaceDlg"));
    setWindowTitle(values ? QStringLiteral("Remplacement de valeur") : QStringLiteral("Replace Text"));
    auto *layout = new QVBoxLayout(this);
    auto *findLabel = new QLabel(QStringLiteral("&Search:"), this);
    FindStr = historyBox(this, "FindStr");
    findLabel->setBuddy(FindStr);
    auto *replaceLabel = new QLabel(QStringLiteral("&Replace with:"), this);
    ReplaceStr = historyBox(this, "ReplaceStr");
    replaceLabel->setBuddy(ReplaceStr);
    layout->addWidget(findLabel);
    layout->addWidget(FindStr);
    layout->addWidget(replaceLabel);
    layout->addWidget(ReplaceStr);
    // The matching options are created in the text form alone; Options() relies on CaseSensitive
    // being null in the value form.
    if (values) {
        for (QComboBox *box : {FindStr, ReplaceStr})
            box->setValidator(new QRegularExpressionValidator(partialNumber(), box));
    } else {
        CaseSensitive = new QCheckBox(QStringLiteral("&Case sensitive"), this);
        CaseSensitive->setObjectName(QStringLiteral("CaseSensitive"));
        WholeWord = new QCheckBox(QStringLiteral("&Whole word"), this);
        WholeWord->setObjectName(QStringLiteral("WholeWord"));
        layout->addWidget(CaseSensitive);
        layout->addWidget(WholeWord);
    }
    PromptReplace = new QCheckBox(QStringLiteral("&Prompt on replace"), this);
    PromptReplace->setObjectName(QStringLiteral("PromptReplace"));
    PromptReplace->setChecked(true);
    layout->addWidget(PromptReplace);
    auto *scope = new QGroupBox(QStringLiteral("Scope"), this);
    auto *scopeLayout = new QVBoxLayout(scope);
    RdataBase = new QRadioButton(QStringLiteral("Entire &database"), scope);
    // Stored as Scope = Database or Variable.
    RdataBase->setObjectName(QStringLiteral("Scope_Database"));
    RVariable = new QRadioButton(QStringLiteral("Current &variable"), scope);
    RVariable->setObjectName(QStringLiteral("Scope_Variable"));
    // The default scope, which the settings loaded further down may change.
    RVariable->setChecked(true);
    scopeLayout->addWidget(RdataBase);
    scopeLayout->addWidget(RVariable);
    layout->addWidget(scope);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OKBtn = buttons->button(QDialogButtonBox::Ok);
    // Goes to this class's accept(), so the checks run before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &TReplaceDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TReplaceDlg::reject);
    // An empty text finds nothing in Replace Text; in Replace Value it
    // stands for the empty cells.
    if (!values) {
        OKBtn->setEnabled(false);
        connect(FindStr, &QComboBox::editTextChanged, this,
                [this](const QString &text) { OKBtn->setEnabled(!text.isEmpty()); });
    }
    layout->addWidget(buttons);
    // The entries are gathered after the widgets have their object names, because accept() looks
    // the two combo boxes up by those names.
    if (values)
        AddWidgetEntries(m_entries, {FindStr, ReplaceStr, RdataBase, RVariable, PromptReplace});
    else
        AddWidgetEntries(m_entries,
                         {FindStr, ReplaceStr, RdataBase, RVariable, CaseSensitive, WholeWord, PromptReplace});
    // A script sets Replace Text's boxes itself: the last dialog's do not
    // come back under it.
    if (MainIni && (values || !ScriptRunning))
        LoadFormSettings(m_entries, values ? kValueSection : kTextSection);
    // Set again after loading, so that the button agrees with whatever search text the settings
    // brought back.
    if (!values)
        OKBtn->setEnabled(!FindStr->currentText().isEmpty());
}

TextMatchOptions TReplaceDlg::Options() const
{
    // The value form has no such boxes and gets the default options.
    if (!CaseSensitive)
        return {};
    return {CaseSensitive->isChecked(), WholeWord->isChecked()};
}

SearchScope TReplaceDlg::Scope() const
{
    return RdataBase->isChecked() ? SearchScope::Database : SearchScope::Variable;
}

void TReplaceDlg::accept()
{
    // Both texts are read before the history update, which works on these same boxes.
    const QString search = FindStr->currentText();
    const QString replacement = ReplaceStr->currentText();
    // Repeated here because accept() can be reached without the OK button, whose disabled state
    // would otherwise be the sole guard.
    if (!m_values && search.isEmpty())
        return;
    if (m_values) {
        // "-" or "." is not a number, and never taken for "empty".
        for (const QString &text : {search, replacement}) {
            // The first text that fails ends the attempt: the dialog stays open, and neither
            // history nor settings have changed.
            if (!IsReplaceValueText(text)) {
                ShowErrorMessage(GetIntlString(798) + text);
                return;
            }
        }
    }
    // The entry is updated rather than the box directly, and a box without an entry is passed
    // over.
    for (QComboBox *box : {FindStr, ReplaceStr})
        if (SettingsEntry *entry = m_entries.find(box->objectName()))
            AddToComboHistory(*entry, box == FindStr ? search : replacement, kMaxComboHistory);
    // Without a settings file nothing is saved, yet the histories above are still updated and the
    // replacement goes ahead.
    if (MainIni) {
        try {
            SaveFormSettings(m_entries, m_values ? kValueSection : kTextSection);
        } catch (const std::exception &error) {
            // The replace still runs; the user learns that the settings were not kept.
            ShowErrorMessage(QString::fromLocal8Bit(error.what()));
        }
    }
    // Set only once all checks have passed, and before the dialog closes, so a refused or
    // cancelled attempt leaves the earlier values alone.
    m_search = search;
    m_replacement = replacement;
    QDialog::accept();
}
