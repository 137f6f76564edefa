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

bool SaveFileSafely(const QString &fileName, const SafeContentWriter &write, QString *error)
{
    const bool existed = QFile::exists(fileName);
    QSaveFile file(fileName);
    QString reason;
    if (!file.open(QIODevice::WriteOnly)) {
        reason = file.errorString();
    } else {
        if (existed)
            file.setPermissions(QFile::permissions(fileName));
        if (!write(file, &reason)) {
            if (reason.isEmpty())
                reason = file.errorString();
        } else if (SafeWriteFlushCheck && !SafeWriteFlushCheck(fileName)) {
            reason = systemText(ENOSPC);
        } else if (!file.flush() || file.error() != QFileDevice::NoError) {
            reason = file.errorString();
        } else if (file.size() != file.pos()) {
            reason = QStringLiteral("the file is shorter than what was written");
        } else if (::fsync(file.handle()) != 0) {
            reason = systemText(errno);
        } else if (!file.commit()) {
            reason = file.errorString();
        }
        if (!reason.isEmpty())
            file.cancelWriting(); // the destructor removes the temporary file
    }
    if (reason.isEmpty())
        return true;
    if (error)
        *error = QStringLiteral("Cannot write %1: %2").arg(fileName, reason);
    return false;
}

bool SaveFileSafely(const QString &fileName, const QByteArray &bytes, QString *error)
{
    return SaveFileSafely(
        fileName, [&bytes](QIODevice &device, QString *) { return device.write(bytes) == bytes.size(); }, error);
}

} // namespace platform
