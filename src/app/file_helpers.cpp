/*
 * Removes a file in up to two attempts, judged by what remains on disk.
 */
#include "app/file_helpers.h"

#include <QFile>
#include <QFileInfo>

bool ForceDeleteFile(const QString &fileName)
{
    QFile::remove(fileName);
    // exists() follows links, so a dangling link needs isSymLink() to count as still there.
    if (!QFileInfo::exists(fileName) && !QFileInfo(fileName).isSymLink())
        return true;
    QFile::setPermissions(fileName, QFile::permissions(fileName) | QFile::WriteOwner | QFile::WriteUser);
    QFile::remove(fileName);
    return !QFileInfo::exists(fileName) && !QFileInfo(fileName).isSymLink();
}
