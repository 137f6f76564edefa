/*
 * Unpacks ZIP archives into a folder, reads one member into memory and builds archives from
 * memory, all through libzip. Extraction goes member by member: the name is cleaned, its folders
 * are made and resolved, a file already there is put to the caller's decision, and then the data
 * goes through a temporary file to its final name. A failed member adds an error line and the loop
 * goes on; Stop ends it early. A new archive is assembled in a libzip buffer and handed to
 * SaveFileSafely() once complete.
 */
#include "platform/archive/zip_archive.h"

#include "platform/archive/zip_support.h"

#include "platform/safe_write.h"

#include <zip.h>

#include <algorithm>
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

// The path must exist. An empty result means failure, with the cause still in errno for the caller
// to read at once.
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
    // The separator keeps out siblings that begin alike: for root /data/in, /data/index does not
    // start with /data/in/. A root of / already ends in one.
    const QByteArray prefix = root.endsWith('/') ? root : root + '/';
    return path.startsWith(prefix);
}

// Creates the folders of a relative path (components separated by "/")
// below root and returns the canonical path of the deepest one, which must
// still lie inside root (a link inside the folder could lead elsewhere).
bool makeFolders(const QByteArray &root, const QString &relative, QByteArray &canonical, QString &error)
{
    // An empty relative path makes no folder and yields root itself, which serves files at the top
    // level of the archive.
    QByteArray current = root;
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        current += '/' + part.toUtf8();
        if (::mkdir(current.constData(), 0777) != 0 && errno != EEXIST) {
            error = systemError(errno);
            return false;
        }
    }
    // A link already in place passes mkdir() as existing, so the resolved path has to tell where
    // it leads. With root /t and a link /t/a to /var, the path a/ resolves to /var and is refused.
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
                 const QByteArray &target, bool replace, bool &keptExisting, QString &error)
{
    keptExisting = false;
    zip_file_t *file = password.isEmpty() ? zip_fopen_index(z, index, 0)
                                          : zip_fopen_index_encrypted(z, index, 0, password.constData());
    if (!file) {
        error = lastZipError(z);
        return false;
    }

    // Lying in the member's own folder, the temporary file can be renamed within one file system.
    // mkstemp() fills the final name into temp, which the rename and the removal below rely on.
    QByteArray temp = folder + "/.tolvara-unzip-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = systemError(errno);
        zip_fclose(file);
        return false;
    }

    // readOpenMember() closes the member on success and failure alike, so it must not be closed
    // again below.
    bool ok = readOpenMember(
        file, [fd](const char *p, zip_int64_t n, QString &reason) { return writeAll(fd, p, n, reason); }, error);

    // mkstemp() makes the file private to its owner, so the mode is widened here. Failing to set
    // the mode or the time does not fail the member.
    if (ok) {
        ::fchmod(fd, 0644);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z, index, 0, &st) == 0 && (st.valid & ZIP_STAT_MTIME)) {
            const struct utimbuf times = {st.mtime, st.mtime};
            ::utime(temp.constData(), &times);
        }
        // The data is flushed before the rename, so that a crash does not leave the final name on
        // unwritten content.
        if (::fsync(fd) != 0) {
            error = systemError(errno);
            ok = false;
        }
    }
    // The descriptor is closed in any case, but an error here counts only if nothing failed
    // before, so the first reason is kept.
    if (::close(fd) != 0 && ok) {
        error = systemError(errno);
        ok = false;
    }

    if (ok && replace) {
        // The old file goes only once the new one is complete.
        if (::rename(temp.constData(), target.constData()) == 0)
            return true;
        error = systemError(errno);
        ok = false;
    } else if (ok) {
        // Never replace a file that appeared meanwhile.
        int renameError = 0;
        if (renameNoReplace(temp, target, renameError))
            return true;
        // A taken name leaves ok true: the temporary file is removed and the caller counts the
        // member as kept, not as failed.
        if (renameError == EEXIST) {
            keptExisting = true;
        } else {
            error = systemError(renameError);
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
    // Catches C:/x and C:x alike, and with them a plain file name such as a:b.
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':'))
        return {};
    // System calls take the path as a C string and would stop at the NUL, so the name used would
    // differ from the one checked.
    if (path.contains(QChar(0)))
        return {};
    // Noted before the split, which drops empty parts and the trailing separator with them.
    const bool folder = path.endsWith(QLatin1Char('/'));
    QStringList kept;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return {};
        if (part != QLatin1String("."))
            kept << part;
    }
    // Names such as ./ have no component left.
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
    // An empty decision makes the other overload keep existing files.
    return extractAll(archivePath, folder, password, progress, {});
}

ExtractResult extractAll(const QString &archivePath, const QString &folder, const QByteArray &password,
                         const ExtractProgress &progress, const ExistingFileDecision &decide)
{
    ExtractResult result;
    int openError = 0;
    ZipHandle z(zip_open(archivePath.toUtf8().constData(), ZIP_RDONLY, &openError));
    if (!z) {
        result.errors << archivePath + QStringLiteral(": ") + zipErrorText(openError);
        return result;
    }
    result.opened = true;

    // Resolved once, so that isInside() compares canonical paths on both sides.
    const QByteArray root = realPath(folder.toUtf8());
    if (root.isEmpty()) {
        result.errors << folder + QStringLiteral(": ") + systemError(errno);
        return result;
    }

    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        // A name libzip cannot give becomes an empty text, which safeMemberPath() refuses, so the
        // member still shows up as an error.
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
            // For a/b.txt slash is 1, the parent a and the file name b.txt. Without a separator
            // slash is -1: the parent is empty and mid(0) takes the whole name.
            const int slash = relative.lastIndexOf(QLatin1Char('/'));
            const QString parent = slash < 0 ? QString() : relative.left(slash);
            const QByteArray fileName = relative.mid(slash + 1).toUtf8();
            QByteArray canonical;
            QString error;
            bool kept = false;
            if (!makeFolders(root, parent, canonical, error)) {
                fail(error);
            } else {
                const QByteArray target = canonical + '/' + fileName;
                bool replace = false;
                bool write = true;
                struct stat st;
                // lstat() sees the link itself, so a dangling one counts as taken too. Folders and
                // other special files are kept without asking. If nothing is found, replace stays
                // false and writeMember() still gives way to a file that appears later.
                if (::lstat(target.constData(), &st) == 0) {
                    // A link is never followed or replaced.
                    const ExistingFile choice =
                        decide && !S_ISLNK(st.st_mode) && S_ISREG(st.st_mode) ? decide(relative) : ExistingFile::Keep;
                    // Leaves the member loop with the counts and errors gathered so far, without a
                    // last progress call.
                    if (choice == ExistingFile::Stop) {
                        result.stopped = true;
                        break;
                    }
                    replace = choice == ExistingFile::Replace;
                    write = replace;
                    if (!replace)
                        ++result.keptExisting;
                }
                if (write) {
                    if (!writeMember(z.get(), index, password, canonical, target, replace, kept, error)) {
                        fail(error);
                    } else if (kept) {
                        ++result.keptExisting;
                    } else {
                        ++result.extracted;
                        if (replace)
                            ++result.replaced;
                    }
                }
            }
        }
        // Counts members, not bytes, including refused and failed ones: three members report 33,
        // 66 and 100.
        if (progress && count > 0)
            progress(static_cast<int>((i + 1) * 100 / count));
    }
    return result;
}

bool readMember(const QString &archivePath, const QString &memberName, const QByteArray &password,
                QByteArray &data, QString &error, qint64 maxSize)
{
    data.clear();
    int openError = 0;
    ZipHandle z(zip_open(archivePath.toUtf8().constData(), ZIP_RDONLY, &openError));
    if (!z) {
        error = zipErrorText(openError);
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    zip_int64_t found = -1;
    for (zip_int64_t i = 0; i < count && found < 0; ++i) {
        const char *rawName = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (rawName && QString::fromUtf8(rawName).compare(memberName, Qt::CaseInsensitive) == 0)
            found = i;
    }
    if (found < 0) {
        error = memberName + QStringLiteral(" is not in the archive");
        return false;
    }
    const auto index = static_cast<zip_uint64_t>(found);
    // Refuses by the declared size before anything is read. A member without a known size goes on
    // to the limit in the sink below.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z.get(), index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)
        && st.size > static_cast<zip_uint64_t>(maxSize)) {
        error = memberName + QStringLiteral(" is too large");
        return false;
    }
    zip_file_t *file = password.isEmpty() ? zip_fopen_index(z.get(), index, 0)
                                          : zip_fopen_index_encrypted(z.get(), index, 0, password.constData());
    if (!file) {
        error = lastZipError(z.get());
        return false;
    }
    // Collected apart from data, because pieces arrive before the end of the member and its close
    // are checked; on failure data stays empty.
    QByteArray bytes;
    const bool ok = readOpenMember(
        file,
        [&](const char *p, zip_int64_t n, QString &reason) {
            // The declared size can lie: the limit holds for what comes out.
            if (bytes.size() + n > maxSize) {
                reason = memberName + QStringLiteral(" is too large");
                return false;
            }
            bytes.append(p, static_cast<qsizetype>(n));
            return true;
        },
        error);
    if (ok)
        data = bytes;
    return ok;
}

bool writeArchive(const QString &archivePath, const QList<MemoryMember> &members, const QByteArray &password,
                  QString &error)
{
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &zipError);
    if (!buffer) {
        error = QString::fromUtf8(zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        return false;
    }
    // The archive writes into the buffer; the buffer outlives the archive.
    zip_source_keep(buffer);
    // A successful open takes over one of the two references to the buffer. A failed one leaves
    // both here, hence the two frees.
    zip_t *z = zip_open_from_source(buffer, ZIP_TRUNCATE, &zipError);
    if (!z) {
        error = QString::fromUtf8(zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        zip_source_free(buffer);
        zip_source_free(buffer);
        return false;
    }
    zip_error_fini(&zipError);
    // For failures before zip_close(): discarding drops the archive with its reference to the
    // buffer, and the free gives up the one kept here.
    auto fail = [&](const QString &reason) {
        error = reason;
        zip_discard(z);
        zip_source_free(buffer);
        return false;
    };
    for (const MemoryMember &member : members) {
        // libzip frees the copy once the archive is written.
        void *copy = std::malloc(static_cast<size_t>(std::max<qsizetype>(member.data.size(), 1)));
        // An empty member asks for 1 byte, since malloc(0) may return null and would pass for a
        // lack of memory. The source still gets the true size 0.
        if (!copy)
            return fail(QStringLiteral("out of memory"));
        std::memcpy(copy, member.data.constData(), static_cast<size_t>(member.data.size()));
        // The final 1 hands the copy to the source. If that fails, the copy is freed by hand;
        // later, freeing the source frees it too, and once added the source belongs to the
        // archive.
        zip_source_t *source = zip_source_buffer(z, copy, static_cast<zip_uint64_t>(member.data.size()), 1);
        if (!source) {
            std::free(copy);
            return fail(lastZipError(z));
        }
        // With ZIP_FL_OVERWRITE a name that comes twice replaces the earlier member, so the last
        // one wins.
        const zip_int64_t index =
            zip_file_add(z, member.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            return fail(lastZipError(z));
        }
        if (!password.isEmpty()
            && zip_file_set_encryption(z, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, password.constData())
                   != 0)
            return fail(lastZipError(z));
    }
    // Compression, encryption and writing into the buffer happen here. A failed close leaves the
    // archive open, so it is discarded; a successful one frees z, which must not be used
    // afterwards.
    if (zip_close(z) != 0) {
        error = lastZipError(z);
        zip_discard(z);
        zip_source_free(buffer);
        return false;
    }

    QByteArray bytes;
    zip_stat_t st;
    zip_stat_init(&st);
    bool ok = zip_source_open(buffer) == 0;
    // A short read counts as failure, so a truncated archive is not saved.
    if (ok && zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
        bytes.resize(static_cast<qsizetype>(st.size));
        ok = zip_source_read(buffer, bytes.data(), st.size) == static_cast<zip_int64_t>(st.size);
    } else {
        ok = false;
    }
    // The error text belongs to the source and must be copied before the source is freed.
    if (!ok)
        error = QString::fromUtf8(zip_error_strerror(zip_source_error(buffer)));
    zip_source_close(buffer);
    zip_source_free(buffer);
    if (!ok)
        return false;

    QString reason;
    // Earlier failures have returned by now, so archivePath is first touched here.
    if (!platform::SaveFileSafely(archivePath, bytes, &reason)) {
        error = reason;
        return false;
    }
    return true;
}

} // namespace archive
