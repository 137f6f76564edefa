#pragma once
// The editing state of the "Security options" dialog, without widgets: a
// working copy of the file's seven rights and the password edit. Nothing
// reaches the file's rights until the dialog is accepted, so Cancel leaves
// them exactly as they were.
#include "data/structure_file.h"

#include <QString>

class SecurityEditor
{
public:
    // stored: the file's rights with the stored password form; known: the
    // plain password when this session knows it (typed or given as an
    // argument), else empty.
    SecurityEditor(AccessRights stored, QString known);

    AccessRights rights;  // the boxes being edited
    QString password;     // the password edit

    // The four boxes that count only under "Modify data".
    bool dependentEnabled() const { return rights.ModifyData; }
    // A double click on the group: all seven checked, or all unchecked when
    // all were checked.
    void toggleAll();

    // Whether the edit (compared in upper case) differs from the password
    // the dialog opened with; a change needs confirmation.
    bool passwordChanged() const;
    // The confirmation of a changed password: true when it agrees (letter
    // case ignored).
    bool confirms(const QString &again) const;

    // The rights to store on OK: the boxes and, when the password changed,
    // its new stored form (empty removes the password).
    AccessRights accepted() const;
    // The plain password this session then knows.
    QString acceptedPlain() const;

private:
    AccessRights m_stored;
    QString m_remembered;
};
