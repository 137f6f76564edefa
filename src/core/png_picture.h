#pragma once
// PNG pictures: the chart export and the data editor's picture cells read
// and write them here. Failure is reported only through the result.
#include <QColor>
#include <QImage>
#include <QString>

// Loads a PNG file into picture (which gets a copy of the image). False,
// with picture unchanged, on any error.
bool LoadPngPicture(const QString &fileName, QImage &picture);

// Writes bitmap as PNG; the pixels of the transparent colour become fully
// transparent, an invalid colour ("none") keeps the image opaque. Written
// through a temporary file. False on any error.
bool SaveBitmapAsPng(const QString &fileName, const QImage &bitmap, const QColor &transparent);
