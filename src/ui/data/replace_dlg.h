#pragma once
// Replace Text and Replace Value in the data grid. Each dialog keeps its
// texts (newest first, at most 10) and its boxes in the settings file,
// sections "REPLACE DATA TEXT" and "REPLACE VALUE".
#include "core/settings_entry.h"
#include "data/data_search.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

class TReplaceDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TReplaceDlg(QWidget *parent = nullptr);

    QComboBox *FindStr;      // "&Search:"
    QComboBox *ReplaceStr;   // "&Replace with:"
    QCheckBox *CaseSensitive = nullptr;  // none in Replace Value
    QCheckBox *WholeWord = nullptr;
    QCheckBox *PromptReplace;
    QRadioButton *RdataBase;
    QRadioButton *RVariable;
    QPushButton *OKBtn;

    QString SearchText() const { return m_search; }
    QString ReplacementText() const { return m_replacement; }
    TextMatchOptions Options() const;
    SearchScope Scope() const;

    void accept() override;

protected:
    // Replace Value builds the same dialog without the two check boxes and
    // with number edits.
    TReplaceDlg(bool values, QWidget *parent);

private:
    void build(bool values);
    bool m_values = false;
    SettingsEntryList m_entries;
    QString m_search;
    QString m_replacement;
};

class TReplaceValueDlg : public TReplaceDlg
{
    Q_OBJECT
public:
    explicit TReplaceValueDlg(QWidget *parent = nullptr);
};

// Whether a value edit's text is a number ("." or "," as the decimal
// point, an optional leading "-"); the empty text stands for empty cells.
bool IsReplaceValueText(const QString &text);
