#include "data/project_archive.h"

#include "core/file_helpers.h"
#include "platform/archive/zip_archive.h"
#include "platform/archive/zip_support.h"
#include "platform/xbase/format.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace project {

namespace {

using archive::lastZipError;
using archive::systemError;
using archive::zipErrorText;
using archive::ZipHandle;

const QString kDbfMember = QStringLiteral("NtrProj.dbf");

void syncPath(const QString &path, bool folder)
{
    const int fd = ::open(path.toUtf8().constData(), (folder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw ArchiveError(QStringLiteral("%1: %2").arg(path, systemError(errno)));
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (rc != 0 && !folder)
        throw ArchiveError(QStringLiteral("%1: %2").arg(path, systemError(error)));
}

void packProgress(zip_t *, double done, void *state)
{
    const auto *progress = static_cast<const Progress *>(state);
    if (progress && *progress)
        (*progress)(static_cast<int>(done * 100));
}

QString uniqueTempName(const QString &archivePath)
{
    for (;;) {
        const QString name = archivePath + QStringLiteral(".tmp-%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                           QLatin1Char('0'));
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return name;
    }
}

// Reads one member to its end into a new file. Returns false with the
// reason; the caller removes the staging folder.
// Output beyond this size must stay within kMaxInflationRatio times the
// member's compressed size: a zip bomb is stopped before it fills the disk.
constexpr zip_uint64_t kInflationFreeBytes = 100ull * 1024 * 1024;
constexpr zip_uint64_t kMaxInflationRatio = 1000;
// A table this large has its header checked from the stream; a smaller one
// costs little to write and is checked when it is opened.
constexpr zip_uint64_t kCheckedTableBytes = 16ull * 1024 * 1024;

bool stageMember(zip_t *z, zip_uint64_t index, const QString &canonical, zip_uint64_t declared,
                 zip_uint64_t compressed, bool encrypted, const std::optional<QByteArray> &password,
                 const QString &path, QString &reason)
{
    // The table's header is checked as soon as it has arrived, before the
    // rest of a (possibly huge) table is written.
    const bool isTable = canonical == kDbfMember && declared >= kCheckedTableBytes;
    QByteArray head;
    bool headChecked = !isTable;
    const QString damaged = QStringLiteral("member %1 is damaged").arg(canonical);
    const QString wrongPassword = QStringLiteral("wrong password");
    if (encrypted && !password) {
        reason = wrongPassword;
        return false;
    }
    zip_file_t *file = encrypted ? zip_fopen_index_encrypted(z, index, 0, password->constData())
                                 : zip_fopen_index(z, index, 0);
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(z));
        reason = code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD ? wrongPassword : damaged;
        return false;
    }
    const int fd = ::open(path.toUtf8().constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = QStringLiteral("%1: %2").arg(path, systemError(errno));
        zip_fclose(file);
        return false;
    }
    zip_uint64_t total = 0;
    bool refused = false;  // stopped here, not by the reading
    bool ok = archive::readOpenMember(
        file,
        [&](const char *p, zip_int64_t n, QString &why) {
            refused = true;
            total += static_cast<zip_uint64_t>(n);
            if (total > declared) {
                // More than it said it holds: a crafted or damaged member.
                why = damaged;
                return false;
            }
            if (compressed > 0 && total > kInflationFreeBytes && total / kMaxInflationRatio > compressed) {
                why = QStringLiteral("member %1 inflates more than %2 times: refused").arg(canonical).arg(kMaxInflationRatio);
                return false;
            }
            if (!headChecked) {
                head.append(p, static_cast<qsizetype>(std::min<zip_int64_t>(n, 65536 + 32)));
                const auto *bytes = reinterpret_cast<const std::uint8_t *>(head.constData());
                const std::size_t needed = head.size() >= 32 ? std::max<std::size_t>(32, xbase::detail::readLe16(bytes + 8)) : 32;
                if (static_cast<std::size_t>(head.size()) >= needed || total >= declared) {
                    headChecked = true;
                    try {
                        xbase::detail::parseHeader(bytes, static_cast<std::size_t>(head.size()), declared,
                                                   canonical.toStdString());
                    } catch (const std::exception &e) {
                        // Garbage from a wrong password that passed the check byte.
                        why = encrypted ? wrongPassword
                                        : QStringLiteral("member %1 is damaged: %2").arg(canonical, QString::fromUtf8(e.what()));
                        return false;
                    }
                    head.clear();
                }
            }
            if (!archive::writeAll(fd, p, n, why)) {
                why = QStringLiteral("%1: %2").arg(path, why);
                return false;
            }
            refused = false;
            return true;
        },
        reason);
    // The checksum is confirmed only by the last read and the close.
    if ((!ok && !refused) || (ok && total != declared)) {
        ok = false;
        reason = encrypted ? wrongPassword : damaged;
    }
    if (ok && ::fsync(fd) != 0) {
        reason = QStringLiteral("%1: %2").arg(path, systemError(errno));
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        reason = QStringLiteral("%1: %2").arg(path, systemError(errno));
        ok = false;
    }
    return ok;
}

QString stagingPrefix(const QString &targetFolder)
{
    return QStringLiteral(".") + QFileInfo(QDir::cleanPath(targetFolder)).fileName() + QStringLiteral(".staging-");
}

} // namespace

const QStringList &SavedMembers()
{
    static const QStringList names = {
        QStringLiteral("NtrProj.fpt"),     QStringLiteral("NtrProj.dbf"),     QStringLiteral("NtrProj.sup"),
        QStringLiteral("NtrProj.wpj"),     QStringLiteral("NtrProj.opt"),     QStringLiteral("NtrProj.str"),
        QStringLiteral("NtrProj.vlb"),     QStringLiteral("NtrProj.set"),     QStringLiteral("NtrProj.wpj.bak"),
        QStringLiteral("NtrProj.str.bak"), QStringLiteral("NtrProj.vlb.bak"),
    };
    return names;
}

QString FindMemberFile(const QString &folder, const QString &name)
{
    const QString path = FindFileNoCase(QDir(folder).filePath(name));
    return QFileInfo(path).isFile() ? path : QString();
}

const QStringList &NewProjectMembers()
{
    static const QStringList names = SavedMembers().mid(0, 8);
    return names;
}

QString CanonicalMemberName(const QString &name)
{
    for (const QString &known : SavedMembers())
        if (known.compare(name, Qt::CaseInsensitive) == 0)
            return known;
    return {};
}

void PackMembers(const QString &folder, const QStringList &members, const QString &archivePath,
                 const QString &backupPath, const Progress &progress)
{
    QList<QPair<QString, QString>> found;  // file on disk, name in the archive
    for (const QString &member : members) {
        const QString path = FindMemberFile(folder, member);
        if (!path.isEmpty())
            found.append({path, member});
    }
    if (found.isEmpty())
        throw ArchiveError(QStringLiteral("%1 holds no project files").arg(folder));

    const QString temp = uniqueTempName(archivePath);
    const QByteArray tempBytes = temp.toUtf8();
    int error = 0;
    ZipHandle z(zip_open(tempBytes.constData(), ZIP_CREATE | ZIP_EXCL, &error));
    if (!z)
        throw ArchiveError(QStringLiteral("Unable to create %1: %2").arg(temp, zipErrorText(error)));
    for (const auto &[path, name] : found) {
        zip_source_t *source = zip_source_file(z.get(), path.toUtf8().constData(), 0, 0);
        if (!source)
            throw ArchiveError(QStringLiteral("%1: %2").arg(path, lastZipError(z.get())));
        const zip_int64_t index = zip_file_add(z.get(), name.toLatin1().constData(), source, ZIP_FL_ENC_GUESS);
        if (index < 0) {
            zip_source_free(source);
            throw ArchiveError(QStringLiteral("%1: %2").arg(path, lastZipError(z.get())));
        }
        zip_set_file_compression(z.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
    }
    zip_register_progress_callback_with_state(z.get(), 0.01, packProgress, nullptr,
                                              const_cast<Progress *>(&progress));
    if (zip_close(z.get()) != 0) {
        const QString text = lastZipError(z.get());
        QFile::remove(temp);
        throw ArchiveError(QStringLiteral("Unable to write %1: %2").arg(archivePath, text));
    }
    z.release();  // closed

    bool movedToBackup = false;
    const QByteArray target = archivePath.toUtf8();
    const QByteArray backup = backupPath.toUtf8();
    try {
        syncPath(temp, false);
        if (!backupPath.isEmpty() && QFileInfo::exists(archivePath)) {
            if (QFileInfo::exists(backupPath) && ::unlink(backup.constData()) != 0)
                throw ArchiveError(QStringLiteral("Unable to delete %1: %2").arg(backupPath, systemError(errno)));
            // A hard link keeps the old archive in place until the new one
            // replaces it in one step.
            if (::link(target.constData(), backup.constData()) != 0) {
                if (::rename(target.constData(), backup.constData()) != 0)
                    throw ArchiveError(QStringLiteral("Unable to keep %1 as %2: %3")
                                           .arg(archivePath, backupPath, systemError(errno)));
                movedToBackup = true;
            }
        }
        if (::rename(tempBytes.constData(), target.constData()) != 0)
            throw ArchiveError(QStringLiteral("Unable to write %1: %2").arg(archivePath, systemError(errno)));
    } catch (...) {
        QFile::remove(temp);
        if (movedToBackup)
            ::rename(backup.constData(), target.constData());
        throw;
    }
    syncPath(QFileInfo(archivePath).absolutePath(), true);
}

QString StageProjectArchive(const QString &archivePath, const QString &targetFolder,
                            const std::optional<QByteArray> &password, const Progress &progress)
{
    int error = 0;
    ZipHandle z(zip_open(archivePath.toUtf8().constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!z) {
        if (error == ZIP_ER_NOZIP || error == ZIP_ER_INCONS)
            throw ArchiveError(QStringLiteral("not a ZIP archive"));
        throw ArchiveError(zipErrorText(error));
    }

    struct Entry
    {
        zip_uint64_t index;
        QString canonical;
        zip_uint64_t size;
        zip_uint64_t compressed;  // 0: not known
        bool encrypted;
    };
    std::vector<Entry> entries;
    zip_uint64_t totalSize = 0;
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char *raw = zip_get_name(z.get(), index, ZIP_FL_ENC_GUESS);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        const QString safe = archive::safeMemberPath(name);
        if (safe.isEmpty() || archive::isSymlinkMember(z.get(), index))
            throw ArchiveError(QStringLiteral("unsafe member name %1").arg(name));
        const QString canonical = safe.contains(QLatin1Char('/')) ? QString() : CanonicalMemberName(safe);
        if (canonical.isEmpty())
            continue;  // not a project member: skipped
        bool duplicate = false;
        for (const Entry &e : entries)
            duplicate = duplicate || e.canonical == canonical;
        if (duplicate)
            continue;  // the first copy of a member counts
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z.get(), index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            throw ArchiveError(QStringLiteral("member %1 is damaged").arg(canonical));
        const bool encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        const zip_uint64_t compressed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        entries.push_back({index, canonical, st.size, compressed, encrypted});
        totalSize += st.size;
    }
    bool hasTable = false;
    for (const Entry &e : entries)
        hasTable = hasTable || e.canonical == kDbfMember;
    if (!hasTable)
        throw ArchiveError(QStringLiteral("NtrProj.dbf is missing"));

    const QString parent = QFileInfo(QDir::cleanPath(targetFolder)).absolutePath();
    QDir().mkpath(parent);
    QByteArray pattern = (parent + QLatin1Char('/') + stagingPrefix(targetFolder) + QStringLiteral("XXXXXX")).toUtf8();
    if (!::mkdtemp(pattern.data()))
        throw ArchiveError(QStringLiteral("%1: %2").arg(parent, systemError(errno)));
    const QString staging = QString::fromUtf8(pattern);
    try {
        struct statvfs fs;
        if (::statvfs(pattern.constData(), &fs) == 0
            && totalSize > static_cast<zip_uint64_t>(fs.f_bavail) * static_cast<zip_uint64_t>(fs.f_frsize))
            throw ArchiveError(QStringLiteral("not enough free space in %1").arg(parent));
        zip_uint64_t done = 0;
        for (const Entry &e : entries) {
            QString reason;
            if (!stageMember(z.get(), e.index, e.canonical, e.size, e.compressed, e.encrypted, password,
                             staging + QLatin1Char('/') + e.canonical, reason))
                throw ArchiveError(reason);
            done += e.size;
            if (progress && totalSize > 0)
                progress(static_cast<int>(done * 100 / totalSize));
        }
    } catch (...) {
        DiscardStagedProject(staging);
        throw;
    }
    return staging;
}

void CommitStagedProject(const QString &stagingFolder, const QString &targetFolder)
{
    QDir().mkpath(targetFolder);
    const QDir target(targetFolder);
    for (const QString &entry : target.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (entry.startsWith(QLatin1String("NtrProj."), Qt::CaseInsensitive))
            throw ArchiveError(QStringLiteral("the folder still holds files of another project"));

    const QStringList staged = QDir(stagingFolder).entryList(QDir::Files | QDir::Hidden);
    QStringList moved;
    for (const QString &name : staged) {
        int error = 0;
        if (!archive::renameNoReplace(QDir(stagingFolder).filePath(name).toUtf8(), target.filePath(name).toUtf8(),
                                      error)) {
            for (const QString &done : moved)
                QFile::remove(target.filePath(done));
            throw ArchiveError(QStringLiteral("%1: %2").arg(target.filePath(name), systemError(error)));
        }
        moved << name;
    }
    QDir().rmdir(stagingFolder);
    syncPath(target.absolutePath(), true);
}

void DiscardStagedProject(const QString &stagingFolder)
{
    if (!stagingFolder.isEmpty())
        QDir(stagingFolder).removeRecursively();
}

void RemoveStaleStagingFolders(const QString &targetFolder)
{
    const QString parent = QFileInfo(QDir::cleanPath(targetFolder)).absolutePath();
    const QString prefix = stagingPrefix(targetFolder);
    const QDir dir(parent);
    for (const QString &entry : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (entry.startsWith(prefix) && !QFileInfo(dir.filePath(entry)).isSymLink())
            DiscardStagedProject(dir.filePath(entry));
}

int RemoveStalePackTemporaries(const QStringList &folders, const QDateTime &before)
{
    // Exactly the names uniqueTempName makes for a project archive.
    static const QRegularExpression ours(QStringLiteral("^.+\\.(kprj|kpj)\\.tmp-[0-9a-f]{8}$"),
                                         QRegularExpression::CaseInsensitiveOption);
    int removed = 0;
    QStringList seen;
    for (const QString &folder : folders) {
        const QString clean = QDir::cleanPath(folder);
        if (folder.isEmpty() || seen.contains(clean))
            continue;
        seen << clean;
        const QDir dir(clean);
        for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
            if (!ours.match(info.fileName()).hasMatch() || info.isSymLink())
                continue;
            if (info.lastModified() >= before)
                continue;  // another copy may be packing it right now
            if (QFile::remove(info.absoluteFilePath()))
                ++removed;
        }
    }
    return removed;
}

} // namespace project
