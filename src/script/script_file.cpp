/*
 * Converts a script between a list of lines and the bytes of a file. The extension picks the
 * container: a protected name goes through a password archive with the script as its one written
 * entry, other names are plain files. Both kinds share the same line encoding, and a failure
 * returns false.
 */
#include "script/script_file.h"

#include "core/file_helpers.h"
#include "data/side_file_text.h"
#include "notebook/notebook_file.h"
#include "platform/archive/zip_archive.h"

#include <QFile>
#include <QFileInfo>

// The text after the last dot decides, in either case: "a.b.SCZ" is protected, "a.scz.BAK" is not.
bool IsProtectedScriptName(const QString &fileName)
{
    return QFileInfo(fileName).suffix().compare(QLatin1String("scz"), Qt::CaseInsensitive) == 0;
}

QString ScriptBackupName(const QString &fileName)
{
    return fileName + QStringLiteral(".BAK");
}

QByteArray EncodeScriptLines(const QStringList &lines)
{
    return EncodeSideFileLines(lines, SideTextEncoding::Utf8Bom);
}

QStringList DecodeScriptLines(const QByteArray &bytes)
{
    return DecodeSideFileLines(bytes);
}

// Reading and writing both take the password from here, so a protected script opens only under the
// value it was written with.
QByteArray ScriptArchivePassword()
{
    return ArchivePasswordSetting(QStringLiteral("ScriptArchivePassword"), QStringLiteral("K5t8W3"));
}

// The list is emptied first, so after a failure it holds no lines from an earlier script. error
// may be null.
bool ReadScriptFile(const QString &fileName, QStringList &lines, QString *error)
{
    lines.clear();
    QByteArray bytes;
    QString reason;
    if (IsProtectedScriptName(fileName)) {
        if (!archive::readMember(fileName, QLatin1String(kProtectedScriptEntry), ScriptArchivePassword(), bytes,
                                 reason)) {
            if (error)
                *error = reason;
            return false;
        }
    } else {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString());
            return false;
        }
        bytes = file.readAll();
        // readAll has no failure result of its own; without this test a partly read file would
        // pass as a complete script.
        if (file.error() != QFileDevice::NoError) {
            if (error)
                *error = QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString());
            return false;
        }
    }
    lines = DecodeScriptLines(bytes);
    return true;
}

bool WriteScriptFile(const QString &fileName, const QStringList &lines, QString *error)
{
    const QByteArray bytes = EncodeScriptLines(lines);
    if (IsProtectedScriptName(fileName)) {
        QString reason;
        if (archive::writeArchive(fileName, {{QLatin1String(kProtectedScriptEntry), bytes}}, ScriptArchivePassword(),
                                  reason))
            return true;
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(fileName, reason);
        return false;
    }
    return WriteFileKeepingBackup(fileName, bytes, ScriptBackupName(fileName), error);
}
