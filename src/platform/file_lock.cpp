/*
 * Places, drops and probes fcntl locks that belong to one open of a file, so a probe by path opens
 * the file itself and sees locks of its own process too.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

namespace filelock {

bool lockWhole(int fd, bool exclusive)
{
    // OFD commands require l_pid to be 0, which the empty braces ensure.
    struct flock fl{};
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

void unlockWhole(int fd)
{
    struct flock fl{};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    ::fcntl(fd, F_OFD_SETLK, &fl);
}

bool isLockedByOther(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Asking as a writer shows any lock, shared ones included.
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // A query that fails counts as locked.
    const bool locked = ::fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

} // namespace filelock
