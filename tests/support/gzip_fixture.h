#pragma once
// Fixtures kept gzipped (tests/fixtures/<kind>/<name>.gz): their bytes, and
// a copy unpacked into a folder for code that opens files by name. The
// binary links ZLIB::ZLIB.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <zlib.h>

// The unpacked bytes of TOLVARA_FIXTURES/<kind>/<name>.gz; empty when the
// file is missing or damaged.
inline QByteArray gunzipFixture(const QString &kind, const QString &name)
{
    QFile file(QStringLiteral(TOLVARA_FIXTURES "/") + kind + QLatin1Char('/') + name + QStringLiteral(".gz"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray packed = file.readAll();
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    z.avail_in = static_cast<uInt>(packed.size());
    QByteArray out;
    char buffer[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : QByteArray();
}

// Unpacks <name>.gz into the folder as <name>; its path, or "" on failure.
inline QString unpackFixture(const QString &kind, const QString &name, const QString &folder)
{
    const QByteArray bytes = gunzipFixture(kind, name);
    QFile out(folder + QLatin1Char('/') + name);
    if (bytes.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return {};
    return out.fileName();
}
