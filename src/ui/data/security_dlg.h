#pragma once
// Access rights of the open data file: "Security options" and the small
// "Password" dialog. One security dialog is created at start-up and reached
// through SecurityDlg; it edits a copy of the rights (SecurityEditor) so
// that Cancel changes nothing.
#include "data/security_editor.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

// Asks for a password: the edit shows "*" and OK turns the text into upper
// case. Empty optional on Cancel.
class TPasswordDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TPasswordDlg(const QString &label, QWidget *parent = nullptr);
    QLabel *Label1;
    QLineEdit *Password;
    QString password() const;
};

// The password asker the dialogs use; tests replace it.
using PasswordAsker = std::function<std::optional<QString>(const QString &label)>;
std::optional<QString> AskPassword(QWidget *parent, const QString &label);

class TSecurityDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TSecurityDlg(QWidget *parent = nullptr);

    QGroupBox *RightsGroup;
    QCheckBox *ModifyData, *CreateVar, *DeleteVar, *CreateRecord, *DeleteRecord, *ExportData, *ModifyStructure;
    QLineEdit *Password;
    // Replaces the confirmation prompt (tests); unset: TPasswordDlg.
    PasswordAsker askPassword;

    // Loads the editor into the controls.
    void load(const SecurityEditor &editor);
    // The editor after the dialog closed with OK.
    const std::optional<SecurityEditor> &editor() const { return m_editor; }
    // OK: asks to confirm a changed password; closes only when it agrees.
    void OKBtnClick();
    // A double click on the group of rights.
    void toggleAll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readControls();
    void showEditor();
    std::optional<SecurityEditor> m_editor;
};

extern TSecurityDlg *SecurityDlg;

// File > Security: asks the password first when the file has one and this
// session has no full access; on OK stores the rights, saves the structure
// file and marks the data modified. True when the rights were stored.
// exec runs the dialog (tests answer it in code); unset: QDialog::exec.
bool RunSecurityDialog(QWidget *parent, const PasswordAsker &ask = {},
                       const std::function<int(QDialog &)> &exec = {});
