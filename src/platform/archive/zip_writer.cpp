/*
 * Packs files from disk into a ZIP archive under a temporary name and renames it over the target.
 * The member loop merely registers sources and settings; zip_close() then reads the files,
 * compresses them and writes. During that call libzip reports to onProgress(), which notes a
 * refusal in the shared WriteState, and asks onCancel(), which passes it on.
 */
#include "platform/archive/zip_writer.h"

#include "platform/archive/zip_support.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace archive {

namespace {

struct WriteState
{
    const WriteProgress *progress = nullptr;
    bool stopped = false;
};

// libzip ignores what this callback returns, so a stop is only noted here. The share is cut to a
// whole percentage: 0.507 gives 50. An empty progress function never stops the write.
void onProgress(zip_t *, double done, void *data)
{
    auto *state = static_cast<WriteState *>(data);
    if (state->progress && *state->progress && !(*state->progress)(static_cast<int>(done * 100.0)))
        state->stopped = true;
}

int onCancel(zip_t *, void *data)
{
    return static_cast<WriteState *>(data)->stopped ? 1 : 0;
}

} // namespace

bool writeFileArchive(const QString &archivePath, const QList<FileMember> &members, int level, QString &error,
                      const WriteProgress &progress)
{
    // A fresh name beside the target: libzip writes there (through its own
    // temporary file) and the result is renamed over the target at the end.
    const QFileInfo target(archivePath);
    // mkstemp() reserves the name by creating an empty file, which zip_open() then truncates.
    QByteArray temp = (target.absolutePath() + QStringLiteral("/.tolvara-zip-XXXXXX")).toUtf8();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = archivePath + QStringLiteral(": ") + systemError(errno);
        return false;
    }
    ::close(fd);

    int openError = 0;
    ZipHandle z(zip_open(temp.constData(), ZIP_TRUNCATE, &openError));
    if (!z) {
        ::unlink(temp.constData());
        error = archivePath + QStringLiteral(": ") + zipErrorText(openError);
        return false;
    }
    // Reasons are complete texts by the time this runs, so the archive they came from can go
    // first.
    auto fail = [&](const QString &reason) {
        z.reset();
        ::unlink(temp.constData());
        error = reason;
        return false;
    };
    for (const FileMember &member : members) {
        // A file that cannot be read is named before anything is written.
        QFile check(member.path);
        if (!check.open(QIODevice::ReadOnly))
            return fail(member.path + QStringLiteral(": ") + check.errorString());
        check.close();
        // The source keeps the path, not the content, so the file must stay in place until
        // zip_close().
        zip_source_t *source = zip_source_file(z.get(), QFileInfo(member.path).absoluteFilePath().toUtf8().constData(),
                                               0, -1);
        if (!source)
            return fail(member.path + QStringLiteral(": ") + lastZipError(z.get()));
        // Of two members with the same name, the later one replaces the earlier.
        const zip_int64_t index =
            zip_file_add(z.get(), member.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            return fail(member.path + QStringLiteral(": ") + lastZipError(z.get()));
        }
        const auto i = static_cast<zip_uint64_t>(index);
        // Levels above 9 are cut to 9; 0 and below store.
        const bool ok = level <= 0 ? zip_set_file_compression(z.get(), i, ZIP_CM_STORE, 0) == 0
                                   : zip_set_file_compression(z.get(), i, ZIP_CM_DEFLATE,
                                                              static_cast<zip_uint32_t>(qBound(1, level, 9)))
                                         == 0;
        if (!ok)
            return fail(member.path + QStringLiteral(": ") + lastZipError(z.get()));
    }

    // Has to outlive zip_close(), which runs both callbacks on it.
    WriteState state;
    state.progress = &progress;
    zip_register_progress_callback_with_state(z.get(), 0.01, onProgress, nullptr, &state);
    zip_register_cancel_callback_with_state(z.get(), onCancel, nullptr, &state);
    if (zip_close(z.get()) != 0) {
        const QString reason = state.stopped ? QStringLiteral("stopped") : lastZipError(z.get());
        return fail(archivePath + QStringLiteral(": ") + reason);
    }
    // zip_close() has freed the archive, so the handle must let go without discarding it again.
    z.release();
    // mkstemp made the file private; an archive is an ordinary file.
    ::chmod(temp.constData(), 0644);
    if (::rename(temp.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        // Saved first, because unlink() may change errno.
        const int e = errno;
        ::unlink(temp.constData());
        error = archivePath + QStringLiteral(": ") + systemError(e);
        return false;
    }
    return true;
}

} // namespace archive
