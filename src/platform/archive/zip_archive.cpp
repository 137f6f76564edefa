#include "platform/archive/zip_archive.h"

#include <zip.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace archive {

namespace {

struct ZipDiscard
{
    void operator()(zip_t *z) const { zip_discard(z); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;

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

QByteArray realPath(const QByteArray &path)
{
    char buffer[PATH_MAX];
    if (!::realpath(path.constData(), buffer))
        return {};
    return QByteArray(buffer);
}

bool isInside(const QByteArray &root, const QByteArray &path)
{
    if (path == root)
        return true;
    const QByteArray prefix = root.endsWith('/') ? root : root + '/';
    return path.startsWith(prefix);
}

bool isSymlinkMember(zip_t *z, zip_uint64_t index)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, index, 0, &opsys, &attributes) != 0)
        return false;
    return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

bool exists(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// Creates the folders of a relative path (components separated by "/")
// below root and returns the canonical path of the deepest one, which must
// still lie inside root (a link inside the folder could lead elsewhere).
bool makeFolders(const QByteArray &root, const QString &relative, QByteArray &canonical, QString &error)
{
    QByteArray current = root;
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        current += '/' + part.toUtf8();
        if (::mkdir(current.constData(), 0777) != 0 && errno != EEXIST) {
            error = systemError(errno);
            return false;
        }
    }
    canonical = realPath(current);
    if (canonical.isEmpty()) {
        error = systemError(errno);
        return false;
    }
    if (!isInside(root, canonical)) {
        error = QStringLiteral("leads outside the target folder");
        return false;
    }
    return true;
}

// Reads one member into a temporary file in folder and renames it to
// target. Returns false with the reason; the temporary file never stays.
bool writeMember(zip_t *z, zip_uint64_t index, const QByteArray &password, const QByteArray &folder,
                 const QByteArray &target, bool &keptExisting, QString &error)
{
    keptExisting = false;
    zip_file_t *file = password.isEmpty() ? zip_fopen_index(z, index, 0)
                                          : zip_fopen_index_encrypted(z, index, 0, password.constData());
    if (!file) {
        error = lastZipError(z);
        return false;
    }

    QByteArray temp = folder + "/.tolvara-unzip-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = systemError(errno);
        zip_fclose(file);
        return false;
    }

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
        const char *p = buffer.get();
        zip_int64_t left = n;
        while (left > 0) {
            const ssize_t written = ::write(fd, p, static_cast<size_t>(left));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                error = systemError(errno);
                ok = false;
                break;
            }
            p += written;
            left -= written;
        }
        if (!ok)
            break;
    }
    const int closeCode = zip_fclose(file);
    if (ok && closeCode != 0) {
        error = zipErrorText(closeCode);
        ok = false;
    }

    if (ok) {
        ::fchmod(fd, 0644);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z, index, 0, &st) == 0 && (st.valid & ZIP_STAT_MTIME)) {
            const struct utimbuf times = {st.mtime, st.mtime};
            ::utime(temp.constData(), &times);
        }
        if (::fsync(fd) != 0) {
            error = systemError(errno);
            ok = false;
        }
    }
    if (::close(fd) != 0 && ok) {
        error = systemError(errno);
        ok = false;
    }

    if (ok) {
        // Never replace a file that appeared meanwhile.
        if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
            return true;
        }
        if (errno == EEXIST) {
            keptExisting = true;
        } else if (errno == EINVAL || errno == ENOSYS) {
            // File systems without the no-replace rename: a hard link fails
            // in the same way when the name is taken.
            if (::link(temp.constData(), target.constData()) == 0) {
                ::unlink(temp.constData());
                return true;
            }
            if (errno == EEXIST)
                keptExisting = true;
            else {
                error = systemError(errno);
                ok = false;
            }
        } else {
            error = systemError(errno);
            ok = false;
        }
    }
    ::unlink(temp.constData());
    return ok;
}

} // namespace

QString safeMemberPath(const QString &name)
{
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return {};
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':'))
        return {};
    if (path.contains(QChar(0)))
        return {};
    const bool folder = path.endsWith(QLatin1Char('/'));
    QStringList kept;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return {};
        if (part != QLatin1String("."))
            kept << part;
    }
    if (kept.isEmpty())
        return {};
    QString result = kept.join(QLatin1Char('/'));
    if (folder)
        result += QLatin1Char('/');
    return result;
}

ExtractResult extractAll(const QString &archivePath, const QString &folder, const QByteArray &password,
                         const ExtractProgress &progress)
{
    ExtractResult result;
    int openError = 0;
    ZipHandle z(zip_open(archivePath.toUtf8().constData(), ZIP_RDONLY, &openError));
    if (!z) {
        result.errors << archivePath + QStringLiteral(": ") + zipErrorText(openError);
        return result;
    }
    result.opened = true;

    const QByteArray root = realPath(folder.toUtf8());
    if (root.isEmpty()) {
        result.errors << folder + QStringLiteral(": ") + systemError(errno);
        return result;
    }

    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char *rawName = zip_get_name(z.get(), index, ZIP_FL_ENC_GUESS);
        const QString name = rawName ? QString::fromUtf8(rawName) : QString();
        auto fail = [&](const QString &reason) { result.errors << name + QStringLiteral(": ") + reason; };

        const QString relative = safeMemberPath(name);
        if (relative.isEmpty()) {
            fail(QStringLiteral("unsafe member name refused"));
        } else if (isSymlinkMember(z.get(), index)) {
            fail(QStringLiteral("symbolic link refused"));
        } else if (relative.endsWith(QLatin1Char('/'))) {
            QByteArray canonical;
            QString error;
            if (makeFolders(root, relative, canonical, error))
                ++result.extracted;
            else
                fail(error);
        } else {
            const int slash = relative.lastIndexOf(QLatin1Char('/'));
            const QString parent = slash < 0 ? QString() : relative.left(slash);
            const QByteArray fileName = relative.mid(slash + 1).toUtf8();
            QByteArray canonical;
            QString error;
            bool kept = false;
            if (!makeFolders(root, parent, canonical, error)) {
                fail(error);
            } else if (exists(canonical + '/' + fileName)) {
                ++result.keptExisting;
            } else if (!writeMember(z.get(), index, password, canonical, canonical + '/' + fileName, kept,
                                    error)) {
                fail(error);
            } else if (kept) {
                ++result.keptExisting;
            } else {
                ++result.extracted;
            }
        }
        if (progress && count > 0)
            progress(static_cast<int>((i + 1) * 100 / count));
    }
    return result;
}

} // namespace archive
