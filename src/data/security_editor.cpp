/*
 * Holds editable rights and a password beside the values they opened with; passwords are compared
 * in upper case, and accepted() combines both sides into the rights to store.
 */
#include "data/security_editor.h"

#include "core/file_helpers.h"

// Members initialise in declaration order, so rights is copied before stored is moved from.
SecurityEditor::SecurityEditor(AccessRights stored, QString known)
    : rights(stored), password(known.toUpper()), m_stored(std::move(stored)), m_remembered(known.toUpper())
{
}

void SecurityEditor::toggleAll()
{
    AccessRights &r = rights;
    const bool all = r.ModifyData && r.CreateVar && r.DeleteVar && r.CreateRecord && r.DeleteRecord && r.ExportData
                     && r.ModifyStructure;
    r.ModifyData = r.CreateVar = r.DeleteVar = r.CreateRecord = r.DeleteRecord = r.ExportData = r.ModifyStructure = !all;
}

bool SecurityEditor::passwordChanged() const
{
    return password.toUpper() != m_remembered;
}

bool SecurityEditor::confirms(const QString &again) const
{
    return again.toUpper() == password.toUpper();
}

AccessRights SecurityEditor::accepted() const
{
    AccessRights out = rights;
    // An unchanged edit keeps the stored form as it came, so a file whose plain password is
    // unknown here does not lose it when the edit stays empty.
    if (!passwordChanged()) {
        out.Password = m_stored.Password;
        return out;
    }
    const QString plain = password.toUpper();
    out.Password = plain.isEmpty() ? QString() : ScramblePassword(plain);
    return out;
}

QString SecurityEditor::acceptedPlain() const
{
    return passwordChanged() ? password.toUpper() : m_remembered;
}
