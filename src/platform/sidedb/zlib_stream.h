#pragma once
// zlib streams (RFC 1950: header, deflate data, Adler-32), the form the
// compressed columns of the side database hold.
#include <QByteArray>

#include <stdexcept>

namespace sidedb {

// Compresses with a zlib level from 0 (stored) to 9 (smallest).
QByteArray zlibCompress(const QByteArray &data, int level);
// Decompresses a whole stream; throws std::runtime_error when it is damaged
// or incomplete, or when its output would pass maxSize bytes (a negative
// maxSize: no limit). A few kilobytes of stream can inflate to gigabytes, so
// readers of outside data give a limit.
QByteArray zlibUncompress(const QByteArray &stream, qint64 maxSize = -1);

} // namespace sidedb
