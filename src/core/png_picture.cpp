/*
 * Reads a PNG into a QImage and writes one back, on request with one colour made transparent.
 */
#include "core/png_picture.h"

#include "core/file_helpers.h"

#include <QBuffer>
#include <QImageReader>

bool LoadPngPicture(const QString &fileName, QImage &picture)
{
    QImageReader reader(fileName, "PNG");
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return false;
    picture = image;
    return true;
}

bool SaveBitmapAsPng(const QString &fileName, const QImage &bitmap, const QColor &transparent)
{
    if (bitmap.isNull())
        return false;
    QImage image = bitmap;
    if (transparent.isValid()) {
        // One 32-bit QRgb per pixel, with alpha; the cast of the scan line below relies on it.
        image = bitmap.convertToFormat(QImage::Format_ARGB32);
        // Alpha is masked out on both sides, so pixels match by colour alone.
        const QRgb key = transparent.rgb() & 0x00FFFFFF;
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] & 0x00FFFFFF) == key)
                    line[x] = 0;
        }
    }
    // Encoded in memory first, so a failed encoding never touches the file.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return false;
    return WriteFileSafely(fileName, bytes, nullptr);
}
