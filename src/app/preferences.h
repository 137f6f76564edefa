#pragma once
// The preferences dialog "Preferences". The values it edits live in the
// program's preference store (core/preference_values.h), which every part
// of the program reads; the dialog's controls carry the store's names.
//
// Each showing edits a copy: the controls are filled from the store when
// the dialog is shown. OK puts them into the store, writes section
// "PREFERENCES" (and the data-grid font under "DataGridFont") and applies
// them (SetPreferences). Cancel leaves the store as it was and undoes what
// the dialog changed at once (the grid and editor fonts).
#include <QDialog>
#include <QFont>
#include <QFontDialog>

#include <functional>

class PreferenceStore;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QWidget;

class TPreferences : public QDialog
{
    Q_OBJECT
public:
    explicit TPreferences(QWidget *parent = nullptr);

    // Applies the preferences to the other windows: notebook scroll bars,
    // toolbar, status bar and their hints, and the start folders of the
    // file dialogs when a folder preference changed since the dialog was
    // last shown. Does not write the settings file.
    void SetPreferences();

    // The grid-font description: "COURIER NEW Bold (12)".
    static QString FontDescription(const QFont &font);
    // A folder edit's text once the edit is left: trailing blanks and "/"
    // go ("/" alone stays).
    static QString TrimFolderText(const QString &text);

    // What the dialog asks (tests replace these): a font (fixed pitch only
    // when the options say so) and a folder.
    std::function<bool(QFont &font, QFontDialog::FontDialogOptions options)> askFont;
    std::function<QString(const QString &start)> askFolder;

    // The menu choice was clicked while the dialog was shown.
    bool menuChanged() const { return m_menuChanged; }

    QTabWidget *PageControl1;
    // Environment
    QCheckBox *BeepOnError, *ShortMenu, *ShowStatusBar, *ShowToolbar, *ShowHints, *PopUpGraph, *SaveDesktop,
        *ScrollBars, *PopUpStat, *AutoRecord;
    QRadioButton *Menu_Full, *Menu_Custom;
    QPushButton *Button2;
    // Directories/Backup
    QLineEdit *DataDirectory, *ListingDirectory, *ScriptDirectory;
    QSpinBox *CompressionFactor;
    // Printing
    QRadioButton *PMode_text, *PMode_Rich;
    QGroupBox *HeaderGroup, *PrintModeGroup;
    QLineEdit *HeaderLeft, *HeaderCenter, *HeaderRight;
    QRadioButton *PrintMode_Page, *PrintMode_Smart, *PrintMode_Economy;
    QSpinBox *LeftMargin, *Largeur, *NotebookFontSize;
    QRadioButton *ChartsPerPage_1, *ChartsPerPage_2, *ChartsPerPage_4, *ChartsPerPage_8;
    // Data
    QGroupBox *ConfirmationGroup, *DataFilesGroup;
    QCheckBox *ConfirmDelCase, *ConfirmDelVar, *ConfirmTransformation, *ConfirmNewVar;
    QSpinBox *MinCellWidth;
    QLabel *FontLabel;
    QPushButton *ChangeFontButton;
    QRadioButton *FileAccess_Exclusive, *FileAccess_Shared, *ScrollBar_3states, *ScrollBar_Proportional;
    QSpinBox *DefaultWidthx, *DefaultDecimal;
    QCheckBox *MakeBackup, *SetReadOnly;
    QPushButton *Button3;
    QPushButton *OkButton, *CancelButton;

    // Fills the controls from the store (what showing the dialog does).
    void FormActivate();
    // The controls into the store, written and applied (the OK button).
    void OkButtonClick();
    // Undoes what the dialog changed at once (the Cancel button).
    void CancelButtonClick();
    void ChangeFontClick();
    void EditorFontClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *control(const QString &name) const;
    void controlsFromStore(const PreferenceStore &store);
    void controlsToStore(PreferenceStore &store) const;
    void pModeClicked();
    void refreshFontLabel();
    QWidget *folderRow(QLineEdit *edit);

    QString m_shownData, m_shownListing, m_shownScript;
    bool m_menuChanged = false;
    bool m_fontsNoted = false;
    QFont m_gridFont, m_gridTitleFont, m_gridFont2, m_editorFont;
};

extern TPreferences *Preferences;
