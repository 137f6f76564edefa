#pragma once
// "Tools Setup" (TInstallAddon), the list of the Tools menu's add-on tools,
// and "Tool Properties" (TAddonInstallDlg), one tool's record. Both work on
// the GUI-free list model; the main window stores the list and rebuilds the
// menu when Tools Setup closes. Also the stop window of a waited program.
#include "core/addon_tools.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

class TAddonInstallDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TAddonInstallDlg(QWidget *parent = nullptr);

    // The record edited; the controls are set from it when shown, and it
    // takes their values on a good OK.
    AddonInfoType TempAddon;

    QGroupBox *GroupBox2 = nullptr, *GroupBox1 = nullptr;
    QLineEdit *AddonTitle = nullptr, *AddonProgram = nullptr, *AddonParam = nullptr;
    QPushButton *Button1 = nullptr;
    QCheckBox *IsWait = nullptr, *IsModule = nullptr;
    QComboBox *TypeOfModule = nullptr;
    QCheckBox *Dictionnary = nullptr, *RemoveMissing = nullptr, *Minimized = nullptr, *IncludeRecNum = nullptr;
    QPushButton *OKBtn = nullptr, *CancelBtn = nullptr, *HelpBtn = nullptr;

    // The file chooser of "..." (tests replace it): the chosen path, empty
    // when cancelled.
    std::function<QString(QWidget *parent, const QString &current)> browse;

    // Sets the controls from TempAddon.
    void loadControls();
    // OK: checks the controls' record; a failure is shown and the dialog
    // stays open.
    void accept() override;

private:
    void showModuleGroup(bool show);
};

class TInstallAddon : public QDialog
{
    Q_OBJECT
public:
    explicit TInstallAddon(std::vector<AddonInfoType> list, QWidget *parent = nullptr);

    QListWidget *ListOfAddons = nullptr;
    QPushButton *Button1 = nullptr, *EditBtn = nullptr, *DeleteBtn = nullptr;
    QToolButton *SpeedButton2 = nullptr, *SpeedButton1 = nullptr;  // up, down
    QPushButton *OKBtn = nullptr, *HelpBtn = nullptr;

    const AddonListModel &model() const { return m_model; }

    // Runs Tool Properties modally on the record (tests replace it): true
    // on OK, with the record changed.
    std::function<bool(QWidget *parent, AddonInfoType &record)> editRecord;

    void addTool();
    void editTool();
    void deleteTool();
    void moveUp();
    void moveDown();

private:
    void refresh();
    AddonListModel m_model;
};

// The window of a waited outside program: its name and a Stop button.
class TProgramStopDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TProgramStopDlg(QWidget *parent = nullptr);
    void showFor(const QString &programName);
    bool stopPressed() const { return m_stop; }

    QLabel *ProgramLabel = nullptr;
    QPushButton *StopBtn = nullptr;

    // Closing the window (Esc, the title bar) stops as Stop does.
    void reject() override;

private:
    bool m_stop = false;
};
