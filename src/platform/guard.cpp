#include "platform/guard.h"

#include <QDir>
#include <QFile>
#include <QLockFile>

#include <fcntl.h>
#include <sys/file.h>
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

namespace {
int openForLock(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // Read access is enough for flock; a file the user may only read can
    // still be guarded.
    return ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
}
} // namespace

bool FileLock::acquire(const QString &path)
{
    release();
    const int fd = openForLock(path);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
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
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
    m_fd = -1;
    m_path.clear();
}

bool FileLock::isLockedByOther(const QString &path)
{
    const int fd = openForLock(path);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!locked)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return locked;
}
