/*
 * Turns libzip and system errors into text and carries out the steps shared by reading and writing
 * archives: draining an open member into a sink, writing bytes to a descriptor and renaming
 * without overwriting. Failures come back as false with a reason.
 */
#include "platform/archive/zip_support.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace archive {

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

QString lastZipError(zip_t *z)
{
    return QString::fromUtf8(zip_strerror(z));
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isSymlinkMember(zip_t *z, zip_uint64_t index)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, index, 0, &opsys, &attributes) != 0)
        return false;
    // The upper 16 bits hold the Unix mode: 0xA1FF masked with S_IFMT gives 0xA000, which is
    // S_IFLNK.
    return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

bool readOpenMember(zip_file_t *file, const MemberSink &sink, QString &error)
{
    bool ok = true;
    std::unique_ptr<char[]> buffer(new char[65536]);
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer.get(), 65536);
        if (n < 0) {
            error = QString::fromUtf8(zip_file_strerror(file));
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!sink(buffer.get(), n, error)) {
            ok = false;
            break;
        }
    }
    const int closeCode = zip_fclose(file);
    // The member is closed even after a failure, but the earlier reason is kept.
    if (ok && closeCode != 0) {
        error = zipErrorText(closeCode);
        ok = false;
    }
    return ok;
}

bool writeAll(int fd, const char *data, zip_int64_t size, QString &reason)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            reason = systemError(errno);
            return false;
        }
        // write() may take less than asked: after 40000 of 65536 bytes, the loop goes on with
        // 25536.
        data += written;
        size -= written;
    }
    return true;
}

bool renameNoReplace(const QByteArray &from, const QByteArray &to, int &error)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    error = errno;
    // EINVAL and ENOSYS mean the no-replace rename is unsupported here; other errors are final.
    if (error != EINVAL && error != ENOSYS)
        return false;
    // link() fails with EEXIST on a taken name, which keeps the no-replace rule.
    if (::link(from.constData(), to.constData()) != 0) {
        error = errno;
        return false;
    }
    ::unlink(from.constData());
    return true;
}

} // namespace archive
