/*
 * Turns picture files into rows of the side database and turns cell texts back into images, with
 * zoom arithmetic that works on plain integers and touches neither. On the way in,
 * PreparePictureFile checks and decodes a file, and StorePictureInCell saves the result under a
 * fresh key and hands over the new cell text. On the way out, ShowPictureCell parses the cell
 * text, looks up the key and decodes the row. Both directions go through decodeChecked, so a
 * picture meets the same limits when it is stored and when it is shown. Those limits are the one
 * piece of shared changeable state.
 */
#include "data/picture_cells.h"

#include "core/message_table.h"
#include "core/random_generator.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

// This only narrows what the dialog lists. PreparePictureFile goes by a file's content, so the
// extension does not decide how a picture is stored.
const char *const kPictureFileFilter =
    "All (*.gif;*.jpg;*.jpeg;*.bmp;*.png)|*.gif;*.jpg;*.jpeg;*.bmp;*.png|GIF Image (*.gif)|*.gif|"
    "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|"
    "PNG Image (*.png)|*.png";

PictureLimits &PictureCaps()
{
    // One object for the whole program, handed out by reference: a changed limit applies to every
    // later check.
    static PictureLimits limits;
    return limits;
}

namespace {

const QString kPrefix = QStringLiteral("IMG=");

// n / d rounded to the nearest integer, halves to the even one (n, d > 0).
std::int64_t roundHalfEven(std::int64_t n, std::int64_t d)
{
    std::int64_t q = n / d;
    // Comparing twice the remainder with d finds the half without fractions. 55 / 10 gives q = 5
    // and r2 = 10, a tie with q odd, so 6; 45 / 10 ties with q = 4, which stays.
    const std::int64_t r2 = (n % d) * 2;
    if (r2 > d || (r2 == d && (q % 2) != 0))
        ++q;
    return q;
}

QString damagedText()
{
    return QStringLiteral("Picture cannot be shown: damaged data");
}

QString overLimitText(const QSize &size)
{
    return QStringLiteral("Picture cannot be shown: %1 × %2 pixels is over the limit")
        .arg(size.width())
        .arg(size.height());
}

bool overLimit(const QSize &size)
{
    const PictureLimits &caps = PictureCaps();
    // Exactly at a limit is still accepted: with the default limits 10000 × 5000 passes and 10000
    // × 5001 does not. The product is taken in 64 bits so that large declared sides cannot
    // overflow it.
    return size.width() > caps.maxSide || size.height() > caps.maxSide ||
           qint64(size.width()) * size.height() > caps.maxPixels;
}

enum class DecodeFault { None, Damaged, TooLarge };

// Decodes with the size checked before any pixel is allocated; the result
// is 24-bit with transparent pixels on white.
QImage decodeChecked(const QByteArray &bytes, const QByteArray &format, DecodeFault &fault, QSize &size)
{
    // Qt's own guard against huge allocations, in megabytes.
    QImageReader::setAllocationLimit(256);
    fault = DecodeFault::None;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // An orientation stored in the picture is ignored. Applying it could swap width and height,
    // and the decoded image would then fail the comparison with the declared size below.
    reader.setAutoTransform(false);
    // Read from the header alone. The caller gets it even when the picture is refused, and uses it
    // in the "over the limit" messages.
    size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        fault = DecodeFault::Damaged;
        return {};
    }
    if (overLimit(size)) {
        fault = DecodeFault::TooLarge;
        return {};
    }
    // A JPEG cut short still decodes, grey below the cut: its last scan
    // must be closed by an end-of-image marker.
    if (format == "jpeg") {
        // The position matters, not just the presence: an end marker before the last scan, such as
        // that of an embedded thumbnail, does not count.
        const qsizetype scan = bytes.lastIndexOf(QByteArray("\xFF\xDA", 2));
        if (scan < 0 || bytes.lastIndexOf(QByteArray("\xFF\xD9", 2)) < scan) {
            fault = DecodeFault::Damaged;
            return {};
        }
    }
    const QImage image = reader.read();
    if (image.isNull() || image.size() != size) {
        fault = DecodeFault::Damaged;
        return {};
    }
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB888);
    // Transparent pixels on white.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage flat(argb.size(), QImage::Format_RGB888);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *src = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        uchar *dst = flat.scanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            const int a = qAlpha(src[x]);
            // Weighted mean of the colour and white, with 127 added for rounding. Black at alpha
            // 128 gives (0 + 255 * 127 + 127) / 255 = 127; alpha 0 gives 255 and alpha 255 gives c
            // unchanged.
            const auto blend = [a](int c) { return static_cast<uchar>((c * a + 255 * (255 - a) + 127) / 255); };
            dst[3 * x] = blend(qRed(src[x]));
            dst[3 * x + 1] = blend(qGreen(src[x]));
            dst[3 * x + 2] = blend(qBlue(src[x]));
        }
    }
    return flat;
}

// A picture that came from a PNG is read as a bitmap, because PreparePictureFile converted it
// before storing. An unknown type gives an empty name, which DecodeStoredPicture reports as
// damaged data.
QByteArray formatOfType(int type)
{
    switch (type) {
    case sidedb::BitmapPicture:
    case sidedb::PngAsBitmapPicture:
        return "bmp";
    case sidedb::JpegPicture:
        return "jpeg";
    case sidedb::GifPicture:
        return "gif";
    default:
        return {};
    }
}

} // namespace

PictureReference ParsePictureReference(const QString &cellText)
{
    PictureReference ref;
    if (cellText.isEmpty())
        return ref;
    // From here on each early return means Invalid; only a key that passes every test changes it.
    ref.kind = PictureReferenceKind::Invalid;
    QString first = cellText.section(QLatin1Char('\t'), 0, 0);
    if (first.startsWith(kPrefix))
        first = first.mid(kPrefix.size());
    first = first.trimmed();
    // Ten digits are enough for the largest key and always fit 64 bits, so the conversion below
    // cannot overflow. Leading zeros count towards the ten.
    if (first.isEmpty() || first.size() > 10)
        return ref;
    // Checked by hand because toLongLong would also take a sign.
    for (const QChar c : first)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return ref;
    const qint64 key = first.toLongLong();
    if (key >= qint64(kPictureKeyLimit))
        return ref;
    ref.kind = PictureReferenceKind::Valid;
    ref.key = key;
    return ref;
}

// The second and third fields survive a change of picture: key 7 with the old text "IMG=5", TAB,
// "a", TAB, "b" keeps "a" and "b". Both TABs are written even when the old text is empty.
QString PictureReferenceText(std::int64_t key, const QString &oldCellText)
{
    return kPrefix + QString::number(key) + QLatin1Char('\t') + oldCellText.section(QLatin1Char('\t'), 1, 1) +
           QLatin1Char('\t') + oldCellText.section(QLatin1Char('\t'), 2, 2);
}

// Looks at the prefix only, so it differs from ParsePictureReference: "IMG=abc" is true here but
// Invalid there, and a bare "42" is false here but Valid there.
bool IsPictureReference(const QString &cellText)
{
    return cellText.startsWith(kPrefix);
}

int ZoomInPercent(int zoom)
{
    return static_cast<int>(roundHalfEven(std::int64_t(zoom) + 10, 10) * 10);
}

int ZoomOutPercent(int zoom)
{
    // 21 is the lowest zoom that still steps: (21 - 10) / 10 rounds to 1, giving 10. From 20 down
    // the zoom stays as it is.
    if (zoom < 21)
        return zoom;
    return static_cast<int>(roundHalfEven(std::int64_t(zoom) - 10, 10) * 10);
}

int ZoomedSide(int side, int zoom)
{
    if (side <= 0 || zoom <= 0)
        return 0;
    return static_cast<int>(roundHalfEven(std::int64_t(side) * zoom, 100));
}

int FitWindowPercent(int w, int h, int pw, int ph)
{
    if (pw <= 0 || ph <= 0)
        return 0;
    // Rounding down keeps the zoomed picture inside the window. A 200 × 100 picture in 500 × 150
    // gives 250 and 150, so 150. A negative window side counts as 0, and the result is then 1.
    const std::int64_t zx = std::int64_t(std::max(w, 0)) * 100 / pw;
    const std::int64_t zy = std::int64_t(std::max(h, 0)) * 100 / ph;
    return static_cast<int>(std::max<std::int64_t>(1, std::min(zx, zy)));
}

PreparedPicture PreparePictureFile(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const PictureLimits &caps = PictureCaps();
    if (!QFileInfo::exists(fileName))
        throw PictureError(fileName + GetIntlString(658));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw PictureError(QStringLiteral("%1: %2").arg(fileName, file.errorString()));
    // Tested before readAll, so an oversized file is never loaded into memory.
    if (file.size() > caps.maxFileBytes)
        throw PictureError(QStringLiteral("%1 is larger than the limit of %2 MB for pictures")
                               .arg(fileName)
                               .arg(caps.maxFileBytes / (1024 * 1024)));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw PictureError(QStringLiteral("%1: %2").arg(fileName, file.errorString()));

    QBuffer probe;
    probe.setData(bytes);
    probe.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&probe).toLower();
    PreparedPicture prepared;
    if (format == "bmp")
        prepared.type = sidedb::BitmapPicture;
    else if (format == "jpeg" || format == "jpg")
        prepared.type = sidedb::JpegPicture;
    else if (format == "gif")
        prepared.type = sidedb::GifPicture;
    else if (format == "png")
        prepared.type = sidedb::PngAsBitmapPicture;
    else
        throw PictureError(QStringLiteral("%1 is not a picture that can be stored (BMP, JPEG, GIF or PNG)").arg(name));

    DecodeFault fault;
    QSize size;
    // Both spellings become "jpeg", the only one for which decodeChecked looks for the end marker.
    const QImage image = decodeChecked(bytes, format == "jpg" ? QByteArray("jpeg") : format, fault, size);
    if (fault == DecodeFault::TooLarge)
        throw PictureError(QStringLiteral("%1: %2 × %3 pixels is over the limit of %4 pixels (%5 per side)")
                               .arg(name)
                               .arg(size.width())
                               .arg(size.height())
                               .arg(caps.maxPixels)
                               .arg(caps.maxSide));
    if (fault != DecodeFault::None)
        throw PictureError(QStringLiteral("%1: the picture data are damaged").arg(name));
    prepared.width = image.width();
    prepared.height = image.height();
    // The decoded image is already 24-bit on white, so the bitmap written here has no transparency
    // left. The other kinds are decoded only as a check, and their original bytes are kept.
    if (prepared.type == sidedb::PngAsBitmapPicture) {
        QBuffer out(&prepared.content);
        out.open(QIODevice::WriteOnly);
        if (!image.save(&out, "BMP"))
            throw PictureError(QStringLiteral("%1: the picture could not be converted").arg(name));
    } else {
        prepared.content = bytes;
    }
    return prepared;
}

QString StorePictureInCell(sidedb::SideDatabase &db, const PreparedPicture &picture, const QString &oldCellText,
                           const std::function<void(const QString &)> &postCell,
                           const std::function<std::uint32_t()> &drawKey)
{
    // A given drawKey replaces the random draw. It has to yield an unused key sooner or later, or
    // the loop below does not end.
    const auto draw = [&]() -> std::int64_t { return drawKey ? drawKey() : RandomBelow(kPictureKeyLimit); };
    std::int64_t key = draw();
    while (db.pictureKeyExists(key))
        key = draw();
    sidedb::Picture row;
    row.info = QStringLiteral("%1\t%2\t%3").arg(key).arg(picture.width).arg(picture.height);
    row.type = picture.type;
    row.content = picture.content;
    row.randomKey = key;
    // The row is stored before the cell is posted, so the cell never names a key without a
    // picture. If this throws, the cell has not been touched.
    db.storePicture(row);
    const QString text = PictureReferenceText(key, oldCellText);
    try {
        postCell(text);
    } catch (...) {
        try {
            db.deletePictures(key);
        } catch (const std::exception &) {
            // The row stays as an orphan nothing refers to.
        }
        // Passes on the exception from postCell, even when the clean-up above failed as well.
        throw;
    }
    // Only now is the old picture unreferenced.
    const PictureReference old = ParsePictureReference(oldCellText);
    // The old text may name a key that had no row, and the draw may then have picked that same
    // key. Deleting it would remove the picture just stored.
    if (old.kind == PictureReferenceKind::Valid && old.key != key) {
        try {
            db.deletePictures(old.key);
        } catch (const std::exception &) {
            // An orphan row costs space, not data.
        }
    }
    return text;
}

QImage DecodeStoredPicture(int type, const QByteArray &content)
{
    const QByteArray format = formatOfType(type);
    if (format.isEmpty())
        throw PictureError(damagedText());
    DecodeFault fault;
    QSize size;
    QImage image = decodeChecked(content, format, fault, size);
    if (fault == DecodeFault::TooLarge)
        throw PictureError(overLimitText(size));
    if (fault != DecodeFault::None)
        throw PictureError(damagedText());
    return image;
}

// Reports problems as a message instead of throwing: a failed lookup and undecodable bytes each
// become text for the panel. An empty cell gives neither image nor message.
ShownPicture ShowPictureCell(const QString &cellText,
                             const std::function<std::optional<sidedb::Picture>(std::int64_t)> &lookup)
{
    ShownPicture shown;
    const PictureReference ref = ParsePictureReference(cellText);
    if (ref.kind == PictureReferenceKind::Empty)
        return shown;
    if (ref.kind == PictureReferenceKind::Invalid) {
        shown.message = QStringLiteral("Picture cannot be shown: the reference is not valid");
        return shown;
    }
    std::optional<sidedb::Picture> picture;
    try {
        picture = lookup(ref.key);
    } catch (const std::exception &) {
        shown.message = damagedText();
        return shown;
    }
    // The lookup worked but no row has this key, which is told apart from a row that cannot be
    // read.
    if (!picture) {
        shown.message = kGraphicNotFound;
        return shown;
    }
    try {
        shown.image = DecodeStoredPicture(picture->type, picture->content);
    } catch (const PictureError &e) {
        shown.message = e.text();
    }
    return shown;
}
