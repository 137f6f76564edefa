#include "platform/guard.h"

#include "platform/file_lock.h"

#include <QDir>
#include <QFile>
#include <QLockFile>

#include <fcntl.h>
#include <unistd.h>

InstanceGuard::InstanceGuard(const QString &folder, const QString &name)
    : m_lock(std::make_unique<QLockFile>(QDir(folder).filePath(name)))
{
    // No age makes a lock stale: only a holder that no longer runs does.
    m_lock->setStaleLockTime(0);
    m_acquired = m_lock->tryLock(0);
    if (!m_acquired && m_lock->error() != QLockFile::LockFailedError)
        m_error = QStringLiteral("Cannot create the lock file %1").arg(QDir(folder).filePath(name));
}

InstanceGuard::~InstanceGuard()
{
    if (m_acquired)
        m_lock->unlock();
}

bool FileLock::acquire(const QString &path)
{
    release();
    const QByteArray native = QFile::encodeName(path);
    // The same lock the table engine takes on its tables. A file the user
    // may only read can still be guarded, with a shared lock.
    bool writable = true;
    int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        writable = false;
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0)
        return false;
    if (!filelock::lockWhole(fd, writable)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

void FileLock::release()
{
    if (m_fd >= 0) {
        filelock::unlockWhole(m_fd);
        ::close(m_fd);
    }
    m_fd = -1;
    m_path.clear();
}

bool FileLock::isLockedByOther(const QString &path)
{
    return filelock::isLockedByOther(QFile::encodeName(path).toStdString());
}
