/*
 * Each call overwrites one shared file with the input's bytes, stages it as an archive and
 * swallows the standard exceptions that a refusal throws.
 */
#include "archive_fuzz_harness.h"

#include "data/project_archive.h"

#include <QFile>
#include <QTemporaryDir>

void RunArchiveFuzzInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.kprj"));
    {
        // The inner scope closes the file before staging reads it.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    try {
        const QString staging =
            project::StageProjectArchive(path, dir.filePath(QStringLiteral("target")), QByteArray("secret"));
        project::DiscardStagedProject(staging);
    } catch (const std::exception &) {
    }
}
