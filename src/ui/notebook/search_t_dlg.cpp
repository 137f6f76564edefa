/*
 * Builds the find and replace dialogs from shared helpers and carries their controls to and from
 * the settings file. Each dialog registers its widgets in its m_entries list; loading, saving and
 * the combo histories work through that list. On OK, accept first runs OKBtnClick, which updates
 * the histories and then saves, and only then closes the dialog. The searching is done elsewhere,
 * from the result of options() and the texts.
 */
#include "ui/notebook/search_t_dlg.h"

#include "core/form_settings.h"
#include "core/message_boxes.h"
#include "core/startup_state.h"
#include "widgets/dialog_helpers.h"
#include "widgets/widget_entries.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

TSearchTDlg *SearchTDlg = nullptr;

namespace {

const QString kSearchSection = QStringLiteral("SEARCH TEXT");
const QString kReplaceSection = QStringLiteral("REPLACE TEXT");

// NoInsert keeps the combo from adding typed texts by itself, so the history grows through
// addToHistory. The object name matters: addToHistory uses it to find the combo's settings entry.
QComboBox *historyCombo(const char *name, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(true);
    combo->setMaxVisibleItems(kMaxComboHistory);
    combo->setMaxCount(kMaxComboHistory);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumContentsLength(30);
    return combo;
}

// The group must come from frame, which gives it the layout used here. Radio buttons in the same
// box exclude each other, so Scope and Origin stay independent choices.
QRadioButton *radio(const char *name, const char *caption, QGroupBox *group)
{
    QRadioButton *button = NamedRadioButton(name, caption, group);
    group->layout()->addWidget(button);
    return button;
}

QGroupBox *frame(const char *caption, QWidget *parent)
{
    auto *group = new QGroupBox(QString::fromUtf8(caption), parent);
    new QVBoxLayout(group);
    return group;
}

// The Scope box of both dialogs: the notebook or the current page (checked).
QGroupBox *scopeBox(QDialog *dialog, QRadioButton *&notebook, QRadioButton *&thisPage)
{
    // The references are the calling dialog's own members, which are filled here. Both dialogs use
    // the same object names for these buttons; they stay apart in the settings file because each
    // dialog has its own section.
    QGroupBox *scope = frame("Scope", dialog);
    notebook = radio("Scope_NoteBook", "&Notebook", scope);
    thisPage = radio("Scope_ThisPage", "Current &page", scope);
    thisPage->setChecked(true);
    return scope;
}

// Lays a dialog out: the text rows, the Scope, Options and Origin boxes side
// by side, and OK and Cancel.
void layOut(QDialog *dialog, QFormLayout *form, QGroupBox *scope, QGroupBox *options, QGroupBox *origin)
{
    auto *row = new QHBoxLayout;
    row->addWidget(scope);
    row->addWidget(options);
    row->addWidget(origin);
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(form);
    layout->addLayout(row);
    layout->addWidget(OkCancelButtons(dialog));
}

void addToHistory(const SettingsEntryList &entries, QComboBox *combo)
{
    // A combo with no entry under its object name is passed over, so a renamed widget would lose
    // its history without any message.
    if (SettingsEntry *entry = entries.find(combo->objectName()))
        AddToComboHistory(*entry, combo->currentText(), kMaxComboHistory);
}

void saveSettings(const SettingsEntryList &entries, const QString &section)
{
    // Having no settings file is not an error: the dialog works, but its state is not kept.
    if (!MainIni)
        return;
    try {
        SaveFormSettings(entries, section);
    } catch (const std::exception &error) {
        // The command still runs; the user learns that the settings were not kept.
        ShowErrorMessage(QString::fromLocal8Bit(error.what()));
    }
}

} // namespace

TSearchTDlg::TSearchTDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SearchTDlg"));
    setWindowTitle(QStringLiteral("Search Text"));
    FindString = historyCombo("FindString", this);
    QGroupBox *scope = scopeBox(this, Scope_NoteBook, Scope_ThisPage);
    QGroupBox *optionsBox = frame("Options", this);
    CaseSensitive = NamedCheckBox("CaseSensitive", "&Case sensitive", optionsBox);
    WholeWord = NamedCheckBox("WholeWord", "&Whole word only", optionsBox);
    optionsBox->layout()->addWidget(CaseSensitive);
    optionsBox->layout()->addWidget(WholeWord);
    QGroupBox *origin = frame("Origin", this);
    Origin_FromStart = radio("Origin_FromStart", "From &beginning", origin);
    Origin_CurrentPos = radio("Origin_CurrentPos", "Current p&osition", origin);
    Origin_CurrentPos->setChecked(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Text to find:"), FindString);
    layOut(this, form, scope, optionsBox, origin);

    // The list takes the widget pointers, so the widgets must exist by now. Loading comes after
    // the defaults are set: stored values replace them, and without a settings file Current page
    // and Current position stay checked.
    AddWidgetEntries(m_entries, {FindString, Scope_NoteBook, Scope_ThisPage, CaseSensitive, WholeWord,
                                 Origin_FromStart, Origin_CurrentPos});
    if (MainIni)
        LoadFormSettings(m_entries, kSearchSection);
}

TextSearchOptions TSearchTDlg::options() const
{
    // The values are filled by position, in the order of the fields of TextSearchOptions. All four
    // are bool, so two exchanged values would still compile. One button of each radio pair is
    // enough, as false means the other one.
    return {Scope_NoteBook->isChecked(), CaseSensitive->isChecked(), WholeWord->isChecked(),
            Origin_FromStart->isChecked()};
}

void TSearchTDlg::OKBtnClick()
{
    // The text is read before the history is updated, so FindExpression gets what the user
    // confirmed, whatever the update does to the combo. Saving comes last and so includes the new
    // history.
    const QString text = FindString->currentText();
    addToHistory(m_entries, FindString);
    ReplaceAllStr = false;
    FindExpression = text;
    saveSettings(m_entries, kSearchSection);
}

void TSearchTDlg::accept()
{
    OKBtnClick();
    QDialog::accept();
}

TReplaceTDlg::TReplaceTDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReplaceTDlg"));
    setWindowTitle(QStringLiteral("Replace Text"));
    FindStr = historyCombo("FindStr", this);
    ReplaceStr = historyCombo("ReplaceStr", this);
    QGroupBox *scope = scopeBox(this, Scope_NoteBook, Scope_ThisPage);
    QGroupBox *optionsBox = frame("Options", this);
    CaseSensitive = NamedCheckBox("CaseSensitive", "&Case sensitive", optionsBox);
    WholeWord = NamedCheckBox("WholeWord", "&Whole word only", optionsBox);
    PromptReplace = NamedCheckBox("PromptReplace", "&Prompt on replace", optionsBox);
    PromptReplace->setChecked(true);
    for (QWidget *w : {static_cast<QWidget *>(CaseSensitive), static_cast<QWidget *>(WholeWord),
                       static_cast<QWidget *>(PromptReplace)})
        optionsBox->layout()->addWidget(w);
    QGroupBox *origin = frame("Origin", this);
    Origin_FromStart = radio("Origin_FromStart", "From &beginning", origin);
    Origin_CurrentPosition = radio("Origin_CurrentPosition", "Current p&osition", origin);
    Origin_CurrentPosition->setChecked(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Text to find:"), FindStr);
    form->addRow(QStringLiteral("&Replace with:"), ReplaceStr);
    layOut(this, form, scope, optionsBox, origin);

    AddWidgetEntries(m_entries, {FindStr, ReplaceStr, Scope_NoteBook, Scope_ThisPage, CaseSensitive, WholeWord,
                                 PromptReplace, Origin_FromStart, Origin_CurrentPosition});
    // Runs after the defaults are set and the entries registered; earlier it would find an empty
    // list and restore nothing.
    FormActivate();
}

// PromptReplace is not part of the result; a caller has to read that check box itself.
TextSearchOptions TReplaceTDlg::options() const
{
    return {Scope_NoteBook->isChecked(), CaseSensitive->isChecked(), WholeWord->isChecked(),
            Origin_FromStart->isChecked()};
}

// A later call would put the stored values over whatever the user has changed since.
void TReplaceTDlg::FormActivate()
{
    if (MainIni)
        LoadFormSettings(m_entries, kReplaceSection);
}

void TReplaceTDlg::OKBtnClick()
{
    ReplaceAllStr = false;
    // Both histories are updated before the save, so the new texts are written with it. Unlike the
    // find dialog, this one keeps no separate copy of the confirmed text; it stays in the combos.
    addToHistory(m_entries, FindStr);
    addToHistory(m_entries, ReplaceStr);
    saveSettings(m_entries, kReplaceSection);
}

void TReplaceTDlg::accept()
{
    OKBtnClick();
    QDialog::accept();
}
