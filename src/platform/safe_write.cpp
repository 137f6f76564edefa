/*
 * Replaces files through QSaveFile so that a failed write leaves the target alone. SaveFileSafely
 * opens the temporary file, lets a callback fill it and passes it to CommitSafely, which checks,
 * syncs and renames it.
 */
#include "platform/safe_write.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace platform {

std::function<bool(const QString &fileName)> SafeWriteFlushCheck;

namespace {

QString systemText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

bool CommitSafely(QSaveFile &file, QString *reason)
{
    // Each test runs only if those before it passed, and the first failure sets the reason. The
    // sync must precede commit(), or the new name could reach the disk before the content does.
    QString why;
    if (SafeWriteFlushCheck && !SafeWriteFlushCheck(file.fileName()))
        why = systemText(ENOSPC);
    else if (!file.flush() || file.error() != QFileDevice::NoError)
        why = file.errorString();
    else if (file.size() != file.pos())
        why = QStringLiteral("the file is shorter than what was written");
    else if (::fsync(file.handle()) != 0)
        why = systemText(errno);
    else if (file.commit())
        return true;
    else
        why = file.errorString();
    file.cancelWriting(); // the destructor removes the temporary file
    if (reason)
        *reason = why;
    return false;
}

bool SaveFileSafely(const QString &fileName, const SafeContentWriter &write, QString *error)
{
    const bool existed = QFile::exists(fileName);
    QSaveFile file(fileName);
    QString reason;
    if (!file.open(QIODevice::WriteOnly)) {
        reason = file.errorString();
    } else {
        // A new file has nothing to copy from and keeps the permissions QSaveFile gave it.
        if (existed)
            file.setPermissions(QFile::permissions(fileName));
        if (!write(file, &reason)) {
            if (reason.isEmpty())
                reason = file.errorString();
            file.cancelWriting(); // the destructor removes the temporary file
        } else {
            // The return value can be dropped: a failure fills reason, which is tested below.
            CommitSafely(file, &reason);
        }
    }
    if (reason.isEmpty())
        return true;
    if (error)
        *error = QStringLiteral("Cannot write %1: %2").arg(fileName, reason);
    return false;
}

bool SaveFileSafely(const QString &fileName, const QByteArray &bytes, QString *error)
{
    // A short write counts as failure; an empty array succeeds and gives an empty file.
    return SaveFileSafely(
        fileName, [&bytes](QIODevice &device, QString *) { return device.write(bytes) == bytes.size(); }, error);
}

} // namespace platform
