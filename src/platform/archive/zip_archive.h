#pragma once
// Reading ZIP archives: backups, packed projects and protected scripts.
//
// Extraction is defensive, because archives come from outside:
// - a member never lands outside the target folder: absolute names, drive
//   letters, ".." components and symbolic-link members are refused, and the
//   resolved folder of every member is checked to lie inside the target;
// - an existing file is never overwritten (the member is skipped), unless
//   the caller decides, member by member, to replace it: the member is then
//   read whole into a temporary file beside it, which is renamed over it;
// - each member is written to a temporary file and renamed into place only
//   after it was read to its end and libzip confirmed its checksum, so a
//   wrong password or a damaged archive never leaves a half-written file.
//   (A wrong traditional password can pass the open: only the last read or
//   the close notices it.)
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace archive {

struct ExtractResult
{
    bool opened = false;       // the archive could be read at all
    int extracted = 0;         // members written (files and folders)
    int keptExisting = 0;      // members skipped because the file was already there
    int replaced = 0;          // existing files replaced (counted in extracted too)
    bool stopped = false;      // the caller stopped the extraction at a member
    QStringList errors;        // one line per member that failed or was refused
    bool ok() const { return opened && errors.isEmpty(); }
};

// Receives the percentage of members done.
using ExtractProgress = std::function<void(int percent)>;

// What to do with a member whose file is already in the folder.
enum class ExistingFile { Keep, Replace, Stop };
// Asked with the member's path relative to the folder.
using ExistingFileDecision = std::function<ExistingFile(const QString &relativePath)>;

// Extracts every member of archivePath into folder, which must exist. The
// password is given as the bytes the archive was made with (empty for
// none); traditional and AES encryption are read. A member that fails does
// not stop the others.
ExtractResult extractAll(const QString &archivePath, const QString &folder, const QByteArray &password,
                         const ExtractProgress &progress = {});
// The same, asking `decide` for each member whose file exists (Stop ends
// the extraction there: that member and the rest stay unwritten). Refused
// and failed members are errors as above; a symbolic link in the folder is
// never replaced.
ExtractResult extractAll(const QString &archivePath, const QString &folder, const QByteArray &password,
                         const ExtractProgress &progress, const ExistingFileDecision &decide);

// The member path (with "/" separators, "\" read as one too) relative to the
// target folder, or an empty text when the name is unsafe: empty, absolute,
// with a drive letter or with a ".." component. "." components and repeated
// separators are dropped. A trailing "/" is kept (it marks a folder).
QString safeMemberPath(const QString &name);

// Reads one member fully into memory: the first member whose name equals
// memberName without regard to letter case. The member is read to its end
// and the close is checked, so a wrong password or damaged data never
// yields bytes. Members larger than maxSize are refused. Nothing is written
// to disk. False with the reason in error.
bool readMember(const QString &archivePath, const QString &memberName, const QByteArray &password,
                QByteArray &data, QString &error, qint64 maxSize = 64 * 1024 * 1024);

// One member of an archive built in memory.
struct MemoryMember
{
    QString name;
    QByteArray data;
};

// Builds a new archive from memory, every member encrypted with AES-256
// when a password is given, and puts it in place of archivePath through a
// temporary file in the same folder (an old archive is replaced only by a
// complete one). False with the reason in error.
bool writeArchive(const QString &archivePath, const QList<MemoryMember> &members, const QByteArray &password,
                  QString &error);

} // namespace archive
