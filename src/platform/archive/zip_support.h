#pragma once
// Small libzip and file helpers shared by the archive readers and writers:
// the ZIP readers here and the packed project archive.
#include <QByteArray>
#include <QString>

#include <zip.h>

#include <functional>
#include <memory>

namespace archive {

struct ZipDiscard
{
    void operator()(zip_t *z) const { zip_discard(z); }
};
// An open archive, discarded unless closed and released.
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;

// The text of a libzip error code.
QString zipErrorText(int code);
// The text of the last error of an open archive.
QString lastZipError(zip_t *z);
// The text of an errno value.
QString systemError(int error);

// A member stored as a Unix symbolic link.
bool isSymlinkMember(zip_t *z, zip_uint64_t index);

// Receives each piece read; false (with the reason) stops the reading.
using MemberSink = std::function<bool(const char *data, zip_int64_t size, QString &reason)>;
// Reads an open member to its end, handing each piece to sink, and closes
// it. A wrong password or damaged data can show only at the last read or at
// the close, so both are checked. False with the reason in error.
bool readOpenMember(zip_file_t *file, const MemberSink &sink, QString &error);

// Writes all the bytes to fd (retrying interrupted writes). False with the
// system's reason.
bool writeAll(int fd, const char *data, zip_int64_t size, QString &reason);

// rename() that never replaces an existing file (a hard link stands in on
// file systems without the no-replace rename). False with errno in error,
// EEXIST when the target is taken.
bool renameNoReplace(const QByteArray &from, const QByteArray &to, int &error);

} // namespace archive
