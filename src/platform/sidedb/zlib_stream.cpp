/*
 * Packs byte arrays into zlib streams and unpacks them, turning zlib errors into
 * std::runtime_error. Compression is one call into a buffer of worst-case size; decompression runs
 * in 64 KiB steps, because a stream does not state its output size.
 */
#include "platform/sidedb/zlib_stream.h"

#include <zlib.h>

#include <cstring>

namespace sidedb {

QByteArray zlibCompress(const QByteArray &data, int level)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                             reinterpret_cast<const Bytef *>(data.constData()), static_cast<uLong>(data.size()), level);
    if (rc != Z_OK)
        throw std::runtime_error("zlib compression failed");
    // compress2 has replaced the bound in size with the length really written, so the spare tail
    // is cut off.
    out.resize(static_cast<qsizetype>(size));
    return out;
}

QByteArray zlibUncompress(const QByteArray &stream, qint64 maxSize)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK)
        throw std::runtime_error("zlib could not start");
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    z.avail_in = static_cast<uInt>(stream.size());
    QByteArray out;
    char buffer[65536];
    int rc = Z_OK;
    // A full buffer can leave output pending inside zlib after the input is used up, so the loop
    // then runs again.
    do {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            throw std::runtime_error("damaged compressed data");
        }
        const auto produced = static_cast<qsizetype>(sizeof buffer - z.avail_out);
        // Checked before appending, so out never grows past maxSize; exactly maxSize bytes still
        // pass.
        if (maxSize >= 0 && out.size() + produced > maxSize) {
            inflateEnd(&z);
            throw std::runtime_error("compressed data are over the size limit");
        }
        out.append(buffer, produced);
    } while (rc != Z_STREAM_END && (z.avail_in > 0 || z.avail_out == 0));
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("incomplete compressed data");
    return out;
}

} // namespace sidedb
