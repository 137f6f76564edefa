/*
 * Lets the user change the access rights and the full access password of the open data file.
 * RunSecurityDialog drives it: it checks the password if one is needed, loads a SecurityEditor
 * copy into the dialog, runs it, and after OK writes the result to DataAccessRights and saves.
 * Inside the dialog, showEditor() carries values from the copy to the controls and readControls()
 * carries them back. The globals change after the dialog has closed, except that KnownFilePassword
 * is already set when the opening password matches.
 */
#include "ui/data/security_dlg.h"

#include "core/file_helpers.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/project_state.h"
#include "data/data_set.h"
#include "data/side_file_text.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// May stay null: RunSecurityDialog then makes a dialog of its own for the one call.
TSecurityDlg *SecurityDlg = nullptr;

namespace {

QLineEdit *passwordEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("Password"));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

}  // namespace

TPasswordDlg::TPasswordDlg(const QString &label, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordDlg"));
    setWindowTitle(QStringLiteral("Password"));
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(label, this);
    Password = passwordEdit(this);
    Label1->setBuddy(Password);
    layout->addWidget(Label1);
    layout->addWidget(Password);
    auto *box = new QDialogButtonBox(this);
    box->addButton(QDialogButtonBox::Ok);
    box->addButton(QStringLiteral(" Cancel "), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
}

// TSecurityDlg::readControls() upper-cases its edit in the same way, so a new password typed as
// "Abc" and confirmed as "aBC" reaches the comparison as "ABC" on both sides.
QString TPasswordDlg::password() const
{
    return Password->text().toUpper();
}

// OK on an empty edit returns an empty string, which callers must keep apart from the empty
// optional of Cancel.
std::optional<QString> AskPassword(QWidget *parent, const QString &label)
{
    TPasswordDlg dialog(label, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.password();
}

TSecurityDlg::TSecurityDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SecurityDlg"));
    setWindowTitle(QStringLiteral("Security options"));
    auto *layout = new QVBoxLayout(this);
    RightsGroup = new QGroupBox(QStringLiteral("Default access to database"), this);
    auto *rights = new QVBoxLayout(RightsGroup);
    // Makes one ticked box inside RightsGroup. The indent of 20 marks the four rights that depend
    // on ModifyData.
    auto box = [&](const char *name, const char *caption, int indent) {
        auto *b = new QCheckBox(QString::fromLatin1(caption), RightsGroup);
        b->setObjectName(QString::fromLatin1(name));
        b->setChecked(true);
        if (indent)
            b->setContentsMargins(indent, 0, 0, 0);
        rights->addWidget(b);
        return b;
    };
    ModifyData = box("ModifyData", "&Modify data ", 0);
    CreateVar = box("CreateVar", "&Create new variables", 20);
    DeleteVar = box("DeleteVar", "&Delete existing variables", 20);
    CreateRecord = box("CreateRecord", "Create &new cases", 20);
    DeleteRecord = box("DeleteRecord", "Delete &existing cases", 20);
    ExportData = box("ExportData", "&Print or export data base", 0);
    ModifyStructure = box("ModifyStructure", "Modify variable information", 0);
    RightsGroup->installEventFilter(this);
    layout->addWidget(RightsGroup);
    // Disabling a box leaves its tick alone, so ticking ModifyData again brings back the earlier
    // choice of the four.
    connect(ModifyData, &QCheckBox::toggled, this, [this](bool on) {
        for (QCheckBox *b : {CreateVar, DeleteVar, CreateRecord, DeleteRecord})
            b->setEnabled(on);
    });

    auto *passwordGroup = new QGroupBox(QStringLiteral("&Full access password:"), this);
    auto *pl = new QVBoxLayout(passwordGroup);
    Password = passwordEdit(passwordGroup);
    pl->addWidget(Password);
    layout->addWidget(passwordGroup);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TSecurityDlg::OKBtnClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TSecurityDlg::load(const SecurityEditor &editor)
{
    m_editor = editor;
    showEditor();
}

void TSecurityDlg::showEditor()
{
    const AccessRights &r = m_editor->rights;
    ModifyData->setChecked(r.ModifyData);
    CreateVar->setChecked(r.CreateVar);
    DeleteVar->setChecked(r.DeleteVar);
    CreateRecord->setChecked(r.CreateRecord);
    DeleteRecord->setChecked(r.DeleteRecord);
    ExportData->setChecked(r.ExportData);
    ModifyStructure->setChecked(r.ModifyStructure);
    // setChecked emits toggled only when the state changes, so the four boxes are set here
    // whatever ModifyData showed before.
    for (QCheckBox *b : {CreateVar, DeleteVar, CreateRecord, DeleteRecord})
        b->setEnabled(r.ModifyData);
    Password->setText(m_editor->password);
}

// Writes to the copy in m_editor, which must be loaded; both callers test that first. Until
// RunSecurityDialog takes the result over, DataAccessRights stays as it was.
void TSecurityDlg::readControls()
{
    AccessRights &r = m_editor->rights;
    r.ModifyData = ModifyData->isChecked();
    r.CreateVar = CreateVar->isChecked();
    r.DeleteVar = DeleteVar->isChecked();
    r.CreateRecord = CreateRecord->isChecked();
    r.DeleteRecord = DeleteRecord->isChecked();
    r.ExportData = ExportData->isChecked();
    r.ModifyStructure = ModifyStructure->isChecked();
    m_editor->password = Password->text().toUpper();
}

void TSecurityDlg::toggleAll()
{
    if (!m_editor)
        return;
    // Must come before the toggle: showEditor() rewrites each control from m_editor, so ticks and
    // a password not yet read would be lost.
    readControls();
    m_editor->toggleAll();
    showEditor();
}

// A group box has no signal for a double click, hence the filter. Returning true ends the handling
// of that event; others go on to QDialog.
bool TSecurityDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == RightsGroup && event->type() == QEvent::MouseButtonDblClick) {
        toggleAll();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TSecurityDlg::OKBtnClick()
{
    if (!m_editor) {
        reject();
        return;
    }
    readControls();
    // Compares what readControls() has just stored, so the order matters. An unchanged password
    // closes the dialog with no second prompt; after a wrong confirmation it stays open with the
    // entries intact.
    if (m_editor->passwordChanged()) {
        const std::optional<QString> again
            = askPassword ? askPassword(GetIntlString(956)) : AskPassword(this, GetIntlString(956));
        if (!again)
            return;  // stays open, no message
        if (!m_editor->confirms(*again)) {
            ShowErrorMessage(GetIntlString(957));
            return;
        }
    }
    accept();
}

bool RunSecurityDialog(QWidget *parent, const PasswordAsker &ask, const std::function<int(QDialog &)> &exec)
{
    if (!DataAccessRights.Password.isEmpty() && !FullAccess) {
        const std::optional<QString> typed = ask ? ask(QStringLiteral("Enter &password:"))
                                                 : AskPassword(parent, QStringLiteral("Enter &password:"));
        if (!typed)
            return false;
        // AskPassword already returns upper case, but a replaced asker may not, so the text is
        // converted here too.
        if (!PasswordMatches(typed->toUpper(), DataAccessRights.Password)) {
            ShowErrorMessage(GetIntlString(632));
            return false;
        }
        // Kept in plain form because the SecurityEditor made below is built from the stored rights
        // together with this text.
        KnownFilePassword = typed->toUpper();
    }
    TSecurityDlg *dialog = SecurityDlg;
    // Declared outside the if so that a temporary dialog lives until the function returns; its
    // editor is still read after it closes.
    std::unique_ptr<TSecurityDlg> own;
    if (!dialog) {
        own = std::make_unique<TSecurityDlg>(parent);
        dialog = own.get();
    }
    if (ask)
        dialog->askPassword = ask;
    dialog->load(SecurityEditor(DataAccessRights, KnownFilePassword));
    const int result = exec ? exec(*dialog) : dialog->exec();
    const bool ok = result == QDialog::Accepted && dialog->editor();
    // The plain password leaves the edit once the dialog is closed.
    dialog->Password->clear();
    if (!ok)
        return false;
    // SaveStructure takes no argument, so the new rights have to be in DataAccessRights before the
    // call. If it throws, this copy puts the old ones back and the function returns false.
    const AccessRights before = DataAccessRights;
    DataAccessRights = dialog->editor()->accepted();
    try {
        SaveStructure();
    } catch (const std::exception &e) {
        DataAccessRights = before;
        ShowErrorMessage(QString::fromUtf8(e.what()));
        return false;
    }
    // Follows the save so that after a failure the known password still belongs to the restored
    // rights.
    KnownFilePassword = dialog->editor()->acceptedPlain();
    MarkDataModified();
    return true;
}
