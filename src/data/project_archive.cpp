/*
 * Packs the project's member files into one ZIP archive and unpacks such an archive again, so that
 * a failure midway leaves no half-written project behind. Packing writes a temporary archive
 * beside the target and renames it into place. Unpacking runs in two steps: StageProjectArchive
 * fills a fresh hidden folder beside the target, then CommitStagedProject renames its files into
 * the target, and a caller that gives up in between calls DiscardStagedProject. The two steps
 * share nothing but the staging folder's path. Two further functions clear away what interrupted
 * runs left, recognising it by the names made here.
 */
#include "data/project_archive.h"

#include "core/file_helpers.h"
#include "platform/archive/raw_zip.h"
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

// Spelled as in SavedMembers, since it is compared exactly with names that CanonicalMemberName has
// already normalised.
const QString kDbfMember = QStringLiteral("NtrProj.dbf");

// Flushes a file or folder to disk. A failed fsync counts only for a file, because some file
// systems do not support it on a folder.
void syncPath(const QString &path, bool folder)
{
    const int fd = ::open(path.toUtf8().constData(), (folder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw ArchiveError(QStringLiteral("%1: %2").arg(path, systemError(errno)));
    const int rc = ::fsync(fd);
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (rc != 0 && !folder)
        throw ArchiveError(QStringLiteral("%1: %2").arg(path, systemError(error)));
}

// Ends the writing of fd: synced while the writing went well, then closed.
// A failure of either makes the result false with "<path>: <system error>".
bool syncAndClose(int fd, const QString &path, bool ok, QString &reason)
{
    // After a failed write the flush is skipped, but the descriptor is still closed and the first
    // reason is kept: both branches write `reason` only while `ok` holds.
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

// Appends a random 32-bit number as eight zero-padded hex digits: 255 gives
// "<archive>.tmp-000000ff". RemoveStalePackTemporaries matches this form, so the two must change
// together.
QString uniqueTempName(const QString &archivePath)
{
    for (;;) {
        const QString name = archivePath + QStringLiteral(".tmp-%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                           QLatin1Char('0'));
        // exists() follows links and is false for a dangling one, hence the separate test. The
        // name may still be taken before it is used; O_EXCL in PackMembers settles that.
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return name;
    }
}

// Reads one member to its end into a new file. Returns false with the
// reason; the caller removes the staging folder.
// Output beyond this size must stay within kMaxInflationRatio times the
// member's compressed size: a zip bomb is stopped before it fills the disk.
constexpr zip_uint64_t kInflationFreeBytes = 100ull * 1024 * 1024;
// Compared by integer division: a member of 200,000 compressed bytes may grow to 200,000,999 bytes
// and is stopped at 200,001,000. Below kInflationFreeBytes the ratio is not looked at.
constexpr zip_uint64_t kMaxInflationRatio = 1000;
// A table this large has its header checked from the stream; a smaller one
// costs little to write and is checked when it is opened.
constexpr zip_uint64_t kCheckedTableBytes = 16ull * 1024 * 1024;

// Streams one member through libzip, which covers encrypted members and those that have no
// matching raw entry. Each chunk passes the size, ratio and header checks before it is written, so
// the file never grows beyond `declared`. A `compressed` of 0 means unknown and turns the ratio
// check off here.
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
    // A missing password gives the same reason as a wrong one, so a caller can ask for it in both
    // cases by one text.
    if (encrypted && !password) {
        reason = wrongPassword;
        return false;
    }
    // Opened by index, not by name, so that with several copies of a member the one chosen by
    // StageProjectArchive is read.
    zip_file_t *file = encrypted ? zip_fopen_index_encrypted(z, index, 0, password->constData())
                                 : zip_fopen_index(z, index, 0);
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(z));
        reason = code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD ? wrongPassword : damaged;
        return false;
    }
    // O_EXCL and O_NOFOLLOW make the open fail if anything, even a link, already has this name: a
    // member never writes over or through an existing file.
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
            // Set on entry and cleared only at the successful end, so after a failure it tells
            // whether this callback stopped the reading, with its own reason, or the reading
            // itself failed.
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
                // Capping each chunk loses nothing: a header is at most 65,535 bytes long, so a
                // chunk long enough to be cut already completes the header and ends the collecting
                // in this same call.
                head.append(p, static_cast<qsizetype>(std::min<zip_int64_t>(n, 65536 + 32)));
                const auto *bytes = reinterpret_cast<const std::uint8_t *>(head.constData());
                // Bytes 8 and 9 of a DBF file hold the header length, low byte first: 0x28 0x01
                // means 296 bytes are needed. Until the fixed 32-byte part is there the length is
                // not read, and a stated length under 32 is raised to 32.
                const std::size_t needed = head.size() >= 32 ? std::max<std::size_t>(32, xbase::detail::readLe16(bytes + 8)) : 32;
                if (static_cast<std::size_t>(head.size()) >= needed || total >= declared) {
                    headChecked = true;
                    try {
                        // Gets the declared size of the whole table, as the rest of it has not
                        // arrived yet.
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
    return syncAndClose(fd, path, ok, reason);
}

// Inflates an unencrypted member straight from the mapped archive into its
// mapped file, never past its declared size. Same reasons as stageMember.
bool stageRawMember(const archive::MappedFile &mapped, const archive::RawMember &raw, const QString &canonical,
                    const QString &path, QString &reason)
{
    const QString damaged = QStringLiteral("member %1 is damaged").arg(canonical);
    bool isDamage = false;
    if (!archive::inflateMemberToFile(mapped, raw, path.toUtf8(), reason, isDamage)) {
        // Only damage gets the uniform text; for other failures the reason that
        // inflateMemberToFile gave, such as a system error, is passed on.
        if (isDamage)
            reason = damaged;
        return false;
    }
    if (canonical == kDbfMember && raw.size >= kCheckedTableBytes) {
        // The same header check as for a streamed table.
        const int fd = ::open(path.toUtf8().constData(), O_RDONLY | O_CLOEXEC);
        // Room for the longest header that a 16-bit length can state, the same limit as in
        // stageMember.
        std::vector<std::uint8_t> head(65536 + 32);
        const ssize_t n = fd < 0 ? -1 : ::pread(fd, head.data(), head.size(), 0);
        if (fd >= 0)
            ::close(fd);
        try {
            xbase::detail::parseHeader(head.data(), n < 0 ? 0 : static_cast<std::size_t>(n), raw.size,
                                       canonical.toStdString());
        } catch (const std::exception &e) {
            reason = QStringLiteral("member %1 is damaged: %2").arg(canonical, QString::fromUtf8(e.what()));
            return false;
        }
    }
    return true;
}

// "/home/u/Plan/" gives ".Plan.staging-". cleanPath drops the trailing slash, without which
// fileName() would be empty and targets in one parent would share a prefix.
// RemoveStaleStagingFolders finds its folders by this text.
QString stagingPrefix(const QString &targetFolder)
{
    return QStringLiteral(".") + QFileInfo(QDir::cleanPath(targetFolder)).fileName() + QStringLiteral(".staging-");
}

} // namespace

// The order matters: it is the packing order, and NewProjectMembers takes the first eight entries
// by position. A new member belongs after them unless new projects are to have it too.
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
    // A folder that bears a member's name counts as not found.
    return QFileInfo(path).isFile() ? path : QString();
}

const QStringList &NewProjectMembers()
{
    static const QStringList names = SavedMembers().mid(0, 8);
    return names;
}

// "NTRPROJ.DBF" gives "NtrProj.dbf". Callers then compare the result exactly, and an empty result
// marks a file that is no part of a project.
QString CanonicalMemberName(const QString &name)
{
    for (const QString &known : SavedMembers())
        if (known.compare(name, Qt::CaseInsensitive) == 0)
            return known;
    return {};
}

// Members without a file are left out silently; only a folder with none of them is an error. Names
// are stored as spelled in `members`, so that list should use the spelling of SavedMembers.
void PackMembers(const QString &folder, const QStringList &members, const QString &archivePath,
                 const QString &backupPath, const Progress &progress, std::vector<archive::WrittenMember> *written)
{
    QList<QPair<QString, QString>> found;  // file on disk, name in the archive
    for (const QString &member : members) {
        const QString path = FindMemberFile(folder, member);
        if (!path.isEmpty())
            found.append({path, member});
    }
    if (found.isEmpty())
        throw ArchiveError(QStringLiteral("%1 holds no project files").arg(folder));

    // In the archive's own folder, because a rename replaces the target in one step only within
    // one file system.
    const QString temp = uniqueTempName(archivePath);
    const QByteArray tempBytes = temp.toUtf8();
    const int fd = ::open(tempBytes.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        throw ArchiveError(QStringLiteral("Unable to create %1: %2").arg(temp, systemError(errno)));
    QList<archive::PackedFile> files;
    for (const auto &[path, name] : found)
        files.append({name, path});
    std::vector<archive::WrittenMember> packed;
    QString error;
    bool ok = false;
    try {
        // The fraction is cut to a whole percentage: 0.257 reports 25. The caller's progress may
        // throw to cancel, which the catch below relies on.
        ok = archive::writeDeflatedArchive(fd, archivePath, files, 1, packed, error, [&progress](double done) {
            if (progress)
                progress(static_cast<int>(done * 100));
        });
    } catch (...) {
        // A progress that stops the packing leaves no temporary archive.
        ::close(fd);
        QFile::remove(temp);
        throw;
    }
    // Must come before the renames: otherwise a crash could leave the new name pointing at data
    // that never reached the disk, with the old archive already replaced.
    ok = syncAndClose(fd, temp, ok, error);
    if (!ok) {
        QFile::remove(temp);
        throw ArchiveError(QStringLiteral("Unable to write %1: %2").arg(archivePath, error));
    }

    bool movedToBackup = false;
    const QByteArray target = archivePath.toUtf8();
    const QByteArray backup = backupPath.toUtf8();
    try {
        if (!backupPath.isEmpty() && QFileInfo::exists(archivePath)) {
            // link() fails when the new name exists, so an older backup has to go first.
            if (QFileInfo::exists(backupPath) && ::unlink(backup.constData()) != 0)
                throw ArchiveError(QStringLiteral("Unable to delete %1: %2").arg(backupPath, systemError(errno)));
            // A hard link keeps the old archive in place until the new one
            // replaces it in one step.
            if (::link(target.constData(), backup.constData()) != 0) {
                // Taken where the file system has no hard links. For a moment no file then bears
                // the archive's name, so the flag makes the handler below move the old one back if
                // the last rename fails.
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
    // The rename is a change to the folder, so the folder is flushed too for it to survive a power
    // loss.
    syncPath(QFileInfo(archivePath).absolutePath(), true);
    if (written)
        *written = std::move(packed);
}

// Works in two passes: the first checks the whole directory and picks the members without writing
// anything, the second creates the staging folder and fills it. A refused archive therefore leaves
// nothing on disk from the first pass.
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
        const archive::RawMember *raw;  // where it lies, when it can be inflated in one piece
    };
    // The members' bytes are read straight from the mapped archive where
    // its directory says the same as libzip's.
    archive::MappedFile mapped;
    std::vector<archive::RawMember> rawMembers;
    QString mapError;
    // Not an error: with an empty list each member is simply streamed through libzip.
    if (!mapped.open(archivePath, mapError) || !archive::listRawMembers(mapped, rawMembers))
        rawMembers.clear();
    std::vector<Entry> entries;
    zip_uint64_t totalSize = 0;
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char *raw = zip_get_name(z.get(), index, ZIP_FL_ENC_GUESS);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        const QString safe = archive::safeMemberPath(name);
        // Tested before the filter below, so one bad name refuses the archive even if that entry
        // would have been skipped.
        if (safe.isEmpty() || archive::isSymlinkMember(z.get(), index))
            throw ArchiveError(QStringLiteral("unsafe member name %1").arg(name));
        // Members lie at the top level only: "sub/NtrProj.dbf" is skipped, not taken as the table.
        const QString canonical = safe.contains(QLatin1Char('/')) ? QString() : CanonicalMemberName(safe);
        if (canonical.isEmpty())
            continue;  // not a project member: skipped
        bool duplicate = false;
        // Compared by canonical name, so "NTRPROJ.DBF" and "NtrProj.dbf" are copies of one member.
        for (const Entry &e : entries)
            duplicate = duplicate || e.canonical == canonical;
        if (duplicate)
            continue;  // the first copy of a member counts
        zip_stat_t st;
        zip_stat_init(&st);
        // The size is indispensable: it bounds what gets written and feeds the free-space check.
        if (zip_stat_index(z.get(), index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            throw ArchiveError(QStringLiteral("member %1 is damaged").arg(canonical));
        const bool encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        const zip_uint64_t compressed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        const archive::RawMember *rawMember = nullptr;
        if (!encrypted && index < rawMembers.size()) {
            const archive::RawMember &r = rawMembers[index];
            const char *rawName = zip_get_name(z.get(), index, ZIP_FL_ENC_RAW);
            // The raw entry is used only if name, method, CRC and both sizes agree with libzip's
            // view, and only for stored (0) or deflated (8) data. On any difference the member is
            // streamed.
            if (rawName && r.name == QByteArray(rawName) && !r.encrypted() && (r.method == 0 || r.method == 8)
                && (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == r.method && (st.valid & ZIP_STAT_CRC)
                && st.crc == r.crc && st.size == r.size && compressed == r.compressedSize)
                rawMember = &r;
        }
        entries.push_back({index, canonical, st.size, compressed, encrypted, rawMember});
        totalSize += st.size;
    }
    bool hasTable = false;
    for (const Entry &e : entries)
        hasTable = hasTable || e.canonical == kDbfMember;
    if (!hasTable)
        throw ArchiveError(QStringLiteral("NtrProj.dbf is missing"));

    const QString parent = QFileInfo(QDir::cleanPath(targetFolder)).absolutePath();
    QDir().mkpath(parent);
    // Beside the target, so that CommitStagedProject can move the files by renaming. mkdtemp
    // replaces the six X in this buffer with the name it really created.
    QByteArray pattern = (parent + QLatin1Char('/') + stagingPrefix(targetFolder) + QStringLiteral("XXXXXX")).toUtf8();
    if (!::mkdtemp(pattern.data()))
        throw ArchiveError(QStringLiteral("%1: %2").arg(parent, systemError(errno)));
    const QString staging = QString::fromUtf8(pattern);
    try {
        struct statvfs fs;
        // 1,000 free blocks of 4,096 bytes allow 4,096,000 bytes in total. If statvfs itself
        // fails, the check is skipped and a full disk shows up as a write error.
        if (::statvfs(pattern.constData(), &fs) == 0
            && totalSize > static_cast<zip_uint64_t>(fs.f_bavail) * static_cast<zip_uint64_t>(fs.f_frsize))
            throw ArchiveError(QStringLiteral("not enough free space in %1").arg(parent));
        zip_uint64_t done = 0;
        for (const Entry &e : entries) {
            QString reason;
            const QString path = staging + QLatin1Char('/') + e.canonical;
            // A member that says it inflates past the zip-bomb limit is
            // streamed: the streaming checks stop it at its first bytes.
            const bool bombLike = e.size > kInflationFreeBytes && e.size / kMaxInflationRatio > e.compressed;
            const bool staged = e.raw && !bombLike ? stageRawMember(mapped, *e.raw, e.canonical, path, reason)
                                      : stageMember(z.get(), e.index, e.canonical, e.size, e.compressed, e.encrypted,
                                                    password, path, reason);
            if (!staged)
                throw ArchiveError(reason);
            done += e.size;
            // Weighted by size, not by count: members of 30 and 90 bytes report 25 and then 100.
            if (progress && totalSize > 0)
                progress(static_cast<int>(done * 100 / totalSize));
        }
    } catch (...) {
        DiscardStagedProject(staging);
        throw;
    }
    return staging;
}

// Compares directory entries only and does not inflate the data. The equal count together with a
// match for each written name rules out extra members.
void CheckPackedArchive(const QString &archivePath, const std::vector<archive::WrittenMember> &written)
{
    int error = 0;
    ZipHandle z(zip_open(archivePath.toUtf8().constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!z)
        throw ArchiveError(QStringLiteral("%1: %2").arg(archivePath, zipErrorText(error)));
    if (zip_get_num_entries(z.get(), 0) != static_cast<zip_int64_t>(written.size()))
        throw ArchiveError(QStringLiteral("%1 does not hold the members written").arg(archivePath));
    for (const archive::WrittenMember &m : written) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(z.get(), m.name.toUtf8().constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)
            || !(st.valid & ZIP_STAT_CRC) || st.size != m.size || st.crc != m.crc)
            throw ArchiveError(QStringLiteral("member %1 is damaged").arg(m.name));
    }
}

QString StageMembersFrom(const QString &folder, const QStringList &members, const QString &targetFolder)
{
    const QString parent = QFileInfo(QDir::cleanPath(targetFolder)).absolutePath();
    QDir().mkpath(parent);
    QByteArray pattern = (parent + QLatin1Char('/') + stagingPrefix(targetFolder) + QStringLiteral("XXXXXX")).toUtf8();
    if (!::mkdtemp(pattern.data()))
        throw ArchiveError(QStringLiteral("%1: %2").arg(parent, systemError(errno)));
    const QString staging = QString::fromUtf8(pattern);
    QList<QPair<QString, QString>> moved;  // from, to
    for (const QString &member : members) {
        const QString from = FindMemberFile(folder, member);
        // A member the folder lacks is passed over, and unlike StageProjectArchive nothing here
        // insists on the table being present.
        if (from.isEmpty())
            continue;
        // Needs names known to SavedMembers; for others the canonical name is empty and no file
        // name results.
        const QString to = staging + QLatin1Char('/') + CanonicalMemberName(member);
        int renameError = 0;
        if (!archive::renameNoReplace(from.toUtf8(), to.toUtf8(), renameError)) {
            // The files go back before the staging folder is discarded. These are the originals,
            // not copies, so the other order would delete them.
            for (const auto &[back, there] : moved)
                ::rename(there.toUtf8().constData(), back.toUtf8().constData());
            DiscardStagedProject(staging);
            throw ArchiveError(QStringLiteral("%1: %2").arg(to, systemError(renameError)));
        }
        moved.append({from, to});
    }
    return staging;
}

void CommitStagedProject(const QString &stagingFolder, const QString &targetFolder)
{
    QDir().mkpath(targetFolder);
    const QDir target(targetFolder);
    // Hidden and system entries and folders count too. The dot belongs to the prefix:
    // "ntrproj.old" blocks the commit, "NtrProject.txt" does not.
    for (const QString &entry : target.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (entry.startsWith(QLatin1String("NtrProj."), Qt::CaseInsensitive))
            throw ArchiveError(QStringLiteral("the folder still holds files of another project"));

    const QStringList staged = QDir(stagingFolder).entryList(QDir::Files | QDir::Hidden);
    QStringList moved;
    for (const QString &name : staged) {
        int error = 0;
        // Never replaces an existing file, so one that appeared after the check above stops the
        // commit.
        if (!archive::renameNoReplace(QDir(stagingFolder).filePath(name).toUtf8(), target.filePath(name).toUtf8(),
                                      error)) {
            for (const QString &done : moved)
                QFile::remove(target.filePath(done));
            throw ArchiveError(QStringLiteral("%1: %2").arg(target.filePath(name), systemError(error)));
        }
        moved << name;
    }
    // rmdir removes only an empty folder, so anything not moved stays on disk.
    QDir().rmdir(stagingFolder);
    syncPath(target.absolutePath(), true);
}

void DiscardStagedProject(const QString &stagingFolder)
{
    if (!stagingFolder.isEmpty())
        QDir(stagingFolder).removeRecursively();
}

// Goes by name alone, with no regard to age, so it must not run while a staging for the same
// target is in progress. The prefix ends in ".staging-", so cleaning up for "Plan" leaves the
// folders of "Plan2" alone.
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
        // An empty path is skipped because QDir would take it as the current directory. Cleaning
        // first makes "/a/b/" and "/a/b" one folder, searched once.
        if (folder.isEmpty() || seen.contains(clean))
            continue;
        seen << clean;
        const QDir dir(clean);
        for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
            if (!ours.match(info.fileName()).hasMatch() || info.isSymLink())
                continue;
            // A file changed exactly at `before` is kept.
            if (info.lastModified() >= before)
                continue;  // another copy may be packing it right now
            // A file that cannot be removed is neither counted nor reported, and the search goes
            // on.
            if (QFile::remove(info.absoluteFilePath()))
                ++removed;
        }
    }
    return removed;
}

} // namespace project
