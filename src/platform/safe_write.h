#pragma once
// The one way this program replaces a file: the new content goes to a
// temporary file in the same folder, is flushed and checked, synced to the
// disk and checked again, and only then takes the target's name. Any
// failure leaves the old file byte for byte and removes the temporary.
//
// QSaveFile::commit() alone is not enough: it can miss a write error of the
// bytes it still buffers (a full disk at commit) and rename an empty file
// over the user's one.
#include <QString>

#include <functional>

class QIODevice;
class QSaveFile;

namespace platform {

// Puts the content of the new file into the device; false (with a reason,
// or the device's error) abandons the file.
using SafeContentWriter = std::function<bool(QIODevice &device, QString *reason)>;

// Writes fileName through a temporary file. An existing file keeps its
// permissions. False with "Cannot write <file>: <reason>" in error.
bool SaveFileSafely(const QString &fileName, const SafeContentWriter &write, QString *error);
bool SaveFileSafely(const QString &fileName, const QByteArray &bytes, QString *error);

// The last steps of SaveFileSafely for a file its caller opened and filled
// piece by piece (a long export): the bytes flushed and checked, synced to
// the disk, then the rename. False with the reason (may be null); the file
// is then abandoned and its temporary removed.
bool CommitSafely(QSaveFile &file, QString *reason);

// Test seam: when set, it is asked when the buffered bytes of a new file
// are flushed; false makes the flush fail as a full disk would.
extern std::function<bool(const QString &fileName)> SafeWriteFlushCheck;

} // namespace platform
