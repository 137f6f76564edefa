#pragma once
// The packed project archive (".kprj", legacy ".kpj"): a ZIP archive of the
// project's member files, all named "NtrProj" with their own extensions,
// stored without folders.
//
// Packing deflates each member from its mapped file straight into the
// mapped archive with the fastest deflate level and writes the archive under a temporary name in the target folder; only when
// it is complete and on disk does it replace the target (the old target
// becoming its backup first, when asked). A failed pack leaves the old
// archive as it was.
//
// Extraction never trusts the archive: every member name is checked first
// and the whole archive is refused when one is unsafe (an absolute name, a
// drive letter, "..", "\" separators leading out, a symbolic link). Only the
// known members are taken, matched without case and written under their
// canonical spelling into a fresh staging folder beside the target, each read
// to its end with its checksum confirmed, no more than its declared size, and
// only when the declared sizes fit in the free space. The staged members move
// into the target only when all of them were read whole; on any error the
// staging folder is removed and the target is untouched.
#include "platform/archive/raw_zip.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace project {

class ArchiveError : public std::runtime_error
{
public:
    explicit ArchiveError(const QString &reason) : std::runtime_error(reason.toStdString()) {}
    QString reason() const { return QString::fromUtf8(what()); }
};

// The members a save packs, in packing order: NtrProj.fpt, .dbf, .sup, .wpj,
// .opt, .str, .vlb, .set, .wpj.bak, .str.bak, .vlb.bak.
const QStringList &SavedMembers();
// The first eight of them: the members of a new project.
const QStringList &NewProjectMembers();
// The canonical spelling of a member name (compared without case), or an
// empty text for a name that is not a project member.
QString CanonicalMemberName(const QString &name);

// The file of folder named like `name` in any letter case; empty when there
// is none.
QString FindMemberFile(const QString &folder, const QString &name);

// Receives the percentage done.
using Progress = std::function<void(int percent)>;

// Packs the members of `members` found in folder (any letter case) into
// archivePath, stored under their canonical names. When backupPath is not
// empty and the archive exists, it becomes backupPath (an older backup is
// replaced) just before the new archive takes its place. `written` gets the
// name, size and CRC of each member packed. Throws ArchiveError; the old
// archive and backup are then unchanged.
void PackMembers(const QString &folder, const QStringList &members, const QString &archivePath,
                 const QString &backupPath, const Progress &progress = {},
                 std::vector<archive::WrittenMember> *written = nullptr);
// Checks an archive just packed against what was written: its central
// directory reads, and it holds exactly these members with their sizes and
// CRCs. Throws ArchiveError ("member <name> is damaged", ...).
void CheckPackedArchive(const QString &archivePath, const std::vector<archive::WrittenMember> &written);
// Moves the named members found in folder (any letter case) into a fresh
// staging folder beside targetFolder, under their canonical names, as
// StageProjectArchive would have extracted them, and returns that folder.
// Throws ArchiveError (the members moved so far go back).
QString StageMembersFrom(const QString &folder, const QStringList &members, const QString &targetFolder);

// Extracts the known members of an archive into a fresh staging folder
// beside targetFolder and returns that folder. Encrypted members are read
// with the password when one is given (Windows-1252 bytes), else refused.
// Throws ArchiveError with the reason ("not a ZIP archive", "NtrProj.dbf is
// missing", "unsafe member name <name>", "wrong password", "member <name> is
// damaged", ...); nothing is then left behind.
QString StageProjectArchive(const QString &archivePath, const QString &targetFolder,
                            const std::optional<QByteArray> &password, const Progress &progress = {});
// Moves staged members into targetFolder (created when missing) and removes
// the staging folder. Refuses, changing nothing, when the target still holds
// files of a project ("NtrProj.*" in any case). Throws ArchiveError.
void CommitStagedProject(const QString &stagingFolder, const QString &targetFolder);
// Removes a staging folder and what it holds.
void DiscardStagedProject(const QString &stagingFolder);
// Removes the staging folders left beside targetFolder by an interrupted run.
void RemoveStaleStagingFolders(const QString &targetFolder);
// Removes the temporary archives a packing killed midway left in the
// folders ("<name>.kprj.tmp-<8 hex digits>", also for .kpj), last changed
// before `before`; nothing else is touched. The count removed.
int RemoveStalePackTemporaries(const QStringList &folders, const QDateTime &before);

} // namespace project
