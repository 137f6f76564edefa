/*
 * Wraps the POSIX calls for table files: complete reads and writes at given offsets, opening under
 * a lock, and working out the names of memo and temporary files. Failures to open, lock, read or
 * write become an Error that starts from or contains the path, while the lookups simply return a
 * result. A descriptor returned from here is already locked and belongs to the caller, who must
 * close it.
 */
#include "platform/xbase/io.h"

#include "platform/file_lock.h"

#include "platform/xbase/error.h"
#include "platform/xbase/text_util.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace xbase::detail {

// pread may deliver fewer bytes than asked for, so the loop goes on until size is used up. The
// file position of fd is not moved.
void preadAll(int fd, void *buf, std::size_t size, uint64_t offset, const std::string &path)
{
    auto *p = static_cast<char *>(buf);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 means the end of the file: a range that reaches past it is an error, and
        // errno has nothing to say about it.
        if (n <= 0)
            throw Error(path + ": read error" + (n < 0 ? std::string(": ") + std::strerror(errno) : std::string()));
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
}

void pwriteAll(int fd, const void *buf, std::size_t size, uint64_t offset, const std::string &path)
{
    const auto *p = static_cast<const char *>(buf);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno, so EIO is reported in its place.
        if (n <= 0)
            throw Error(path + ": write error: " + std::strerror(n < 0 ? errno : EIO));
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
}

int openExclusive(const std::string &path, bool writable)
{
    const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        throw Error("Cannot open " + path + ": " + std::strerror(errno));
    if (!filelock::lockWhole(fd, writable)) {
        // Saved first because close may overwrite errno.
        const int err = errno;
        ::close(fd);
        // POSIX record locks report a conflict with another process by either of these codes.
        if (err == EAGAIN || err == EACCES)
            throw Error("Cannot open " + path + ": the file is in use");
        throw Error("Cannot lock " + path + ": " + std::strerror(err));
    }
    return fd;
}

int createExclusive(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw Error("Cannot create " + path + ": " + std::strerror(errno));
    if (!filelock::lockWhole(fd, true)) {
        ::close(fd);
        throw Error("Cannot create " + path + ": the file is in use");
    }
    return fd;
}

bool isLockedByOther(const std::string &path)
{
    if (!fileExists(path))
        return false;
    // A file this user cannot write counts as in use: it cannot be opened
    // for editing either.
    if (::access(path.c_str(), R_OK | W_OK) != 0)
        return true;
    return filelock::isLockedByOther(path);
}

bool fileExists(const std::string &path)
{
    struct stat st{};
    // stat follows links, so a link to a missing file counts as absent, and so does any other
    // failure. A folder counts as existing.
    return ::stat(path.c_str(), &st) == 0;
}

std::string memoPathFor(const std::string &tablePath)
{
    const std::size_t slash = tablePath.rfind('/');
    const std::size_t dot = tablePath.rfind('.');
    // A dot before the last slash belongs to a folder: "/data.d/items" has no extension.
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string base = hasExt ? tablePath.substr(0, dot) : tablePath;
    const std::string ext = hasExt ? tablePath.substr(dot) : std::string();
    // The memo extension follows the case of the table's: "ITEMS.DBF" leads to ".FPT", but
    // "items.Dbf" to ".fpt".
    const bool upper = !ext.empty() && ext == upperAscii(ext);
    const std::string preferred = base + (upper ? ".FPT" : ".fpt");
    if (fileExists(preferred))
        return preferred;
    const std::string folder = slash == std::string::npos ? std::string(".") : tablePath.substr(0, slash);
    const std::string wanted = (slash == std::string::npos ? base : base.substr(slash + 1)) + ".fpt";
    // Where file names are case-sensitive, "Items.FPT" beside "items.dbf" is found only by this
    // scan, and the first match wins. If the folder cannot be opened or holds no match, the
    // preferred name is returned although no such file exists.
    if (DIR *dir = ::opendir(folder.c_str())) {
        std::string found;
        while (const dirent *e = ::readdir(dir)) {
            if (equalsNoCase(e->d_name, wanted)) {
                found = (slash == std::string::npos ? std::string() : folder + "/") + e->d_name;
                break;
            }
        }
        ::closedir(dir);
        if (!found.empty())
            return found;
    }
    return preferred;
}

std::string temporaryPathBeside(const std::string &path)
{
    static std::mt19937_64 rng{std::random_device{}()};
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    for (;;) {
        char name[32];
        // The mask keeps 48 bits, which is 12 hex digits, so the name has 19 characters and fits
        // the buffer.
        std::snprintf(name, sizeof name, ".xb%012llx.tmp", static_cast<unsigned long long>(rng() & 0xFFFFFFFFFFFFull));
        const std::string candidate = folder + name;
        if (!fileExists(candidate))
            return candidate;
    }
}

} // namespace xbase::detail
