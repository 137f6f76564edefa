#pragma once
// The notebook's find and replace dialogs. "Search Text" lives for the
// whole run (one instance, SearchTDlg) and keeps the text last confirmed,
// for Find Again; "Replace Text" is made for each use. Both keep their
// controls in the settings file, "Search Text" in section "SEARCH TEXT",
// "Replace Text" in "REPLACE TEXT", with the last ten texts of each combo.
#include "core/settings_entry.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QRadioButton;

// The scope, case and whole-word settings both dialogs share.
struct TextSearchOptions
{
    bool wholeNotebook = false;  // Scope_NoteBook, else the current page
    bool caseSensitive = false;
    bool wholeWord = false;
    bool fromStart = false;      // Origin_FromStart, else the caret
};

class TSearchTDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TSearchTDlg(QWidget *parent = nullptr);

    QComboBox *FindString;         // "&Text to find:", the last ten texts
    QRadioButton *Scope_NoteBook;  // "&Notebook"
    QRadioButton *Scope_ThisPage;  // "Current &page" (the default)
    QCheckBox *CaseSensitive;
    QCheckBox *WholeWord;
    QRadioButton *Origin_FromStart;   // "From &beginning"
    QRadioButton *Origin_CurrentPos;  // "Current p&osition" (the default)

    // The text last confirmed with OK; Find Again looks for it.
    QString FindExpression;
    bool ReplaceAllStr = false;

    TextSearchOptions options() const;
    const SettingsEntryList &entries() const { return m_entries; }

    // OK: the text goes to the top of its history, becomes FindExpression,
    // and the controls are saved. Runs before the dialog closes with OK.
    void OKBtnClick();
    void accept() override;

private:
    SettingsEntryList m_entries;
};

class TReplaceTDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TReplaceTDlg(QWidget *parent = nullptr);

    QComboBox *FindStr;            // "&Text to find:"
    QComboBox *ReplaceStr;         // "&Replace with:"
    QRadioButton *Scope_NoteBook;
    QRadioButton *Scope_ThisPage;  // the default
    QCheckBox *CaseSensitive;
    QCheckBox *WholeWord;
    QCheckBox *PromptReplace;      // "&Prompt on replace", checked by default
    QRadioButton *Origin_FromStart;
    QRadioButton *Origin_CurrentPosition;  // the default

    bool ReplaceAllStr = false;

    TextSearchOptions options() const;
    const SettingsEntryList &entries() const { return m_entries; }

    // Restores the controls from the settings file (done when the dialog is
    // made).
    void FormActivate();
    // OK: both texts go to the top of their histories and the controls are
    // saved.
    void OKBtnClick();
    void accept() override;

private:
    SettingsEntryList m_entries;
};

extern TSearchTDlg *SearchTDlg;
