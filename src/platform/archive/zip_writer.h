#pragma once
// Writing ZIP archives of files on disk (backups): the files are streamed
// from disk into the archive, never held whole in memory.
//
// The archive is written under a temporary name in the target's folder and
// renamed over the target only once it is complete, so a failed or stopped
// write leaves neither a broken archive nor a damaged older one.
#include <QList>
#include <QString>

#include <functional>

namespace archive {

// One member: the name it gets in the archive and the file it comes from.
struct FileMember
{
    QString name;
    QString path;
};

// Receives the percentage written; false stops the write (it then fails).
using WriteProgress = std::function<bool(int percent)>;

// Writes the files into archivePath with deflate at `level` (0 stores
// them, 1 to 9 compress). False with the reason in error; the target is
// then as it was before.
bool writeFileArchive(const QString &archivePath, const QList<FileMember> &members, int level, QString &error,
                      const WriteProgress &progress = {});

} // namespace archive
