#pragma once
// Picture cells: a blob cell holds only a reference text, "IMG=" + key,
// optionally followed by a TAB and a second field and a TAB and a third
// field; the picture itself is a row of "MM" in the side database whose
// MMRandomKey is that key. This unit reads and writes the reference text,
// checks and converts picture files before they are stored, decodes stored
// pictures for the viewer, and holds the viewer's zoom arithmetic.
//
// Pictures come from outside (files, side databases made elsewhere), so
// every decode is checked against PictureCaps() before pixels are
// allocated: a small file can declare billions of pixels and a short zlib
// stream can inflate without bound.
#include "platform/sidedb/side_database.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

// Limits on pictures read; tests lower them.
struct PictureLimits
{
    qint64 maxFileBytes = qint64(256) * 1024 * 1024;     // a picture file
    qint64 maxPixels = 50000000;                         // width × height
    int maxSide = 32767;                                 // either side
    qint64 maxContentBytes = sidedb::kMaxPictureContentBytes;  // MMContent inflated
};
PictureLimits &PictureCaps();

// Keys are drawn in 0 .. kPictureKeyLimit - 1.
inline constexpr std::uint32_t kPictureKeyLimit = 2147483647u;

// The file dialog's filter, in the program's "text|pattern|..." form.
extern const char *const kPictureFileFilter;

// ---- Reference text ----------------------------------------------------------
enum class PictureReferenceKind { Empty, Valid, Invalid };
struct PictureReference
{
    PictureReferenceKind kind = PictureReferenceKind::Empty;
    std::int64_t key = 0;
};
// The first TAB field without a leading "IMG=", read as a key in
// 0 .. kPictureKeyLimit - 1. An empty cell is Empty; "IMG=", "IMG=abc",
// "IMG=-5" or a key out of range is Invalid.
PictureReference ParsePictureReference(const QString &cellText);
// "IMG=" + key + TAB + the old text's second field + TAB + its third field.
QString PictureReferenceText(std::int64_t key, const QString &oldCellText);
// True for a text that is a picture reference ("IMG=" at its start).
bool IsPictureReference(const QString &cellText);

// ---- Zoom ----------------------------------------------------------------------
// Steps of ten, rounded with halves to the even ten: 100 -> 110, 35 -> 40,
// 45 -> 60. Zoom out works only from 21 on (else the zoom is returned).
int ZoomInPercent(int zoom);
int ZoomOutPercent(int zoom);
// A side in pixels at a zoom, rounded with halves to even: 13 at 50 -> 6.
int ZoomedSide(int side, int zoom);
// The zoom that fits a picture of pw × ph into w × h: the smaller of the
// two integer quotients, at least 1; 0 for an empty picture (not fitted).
int FitWindowPercent(int w, int h, int pw, int ph);

// ---- Files to store ------------------------------------------------------------
// A picture that cannot be stored or shown; text() is the message.
class PictureError : public std::runtime_error
{
public:
    explicit PictureError(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

struct PreparedPicture
{
    int type = sidedb::BitmapPicture;  // MMType
    QByteArray content;                // MMContent before compression
    int width = 0;
    int height = 0;
};
// Reads, checks and decodes a picture file. Its kind comes from its
// content: BMP, JPEG and GIF keep the file's bytes (types 0, 1, 2); PNG is
// stored as a 24-bit bitmap with transparency on white (type 3). Throws
// PictureError with a message naming the file.
PreparedPicture PreparePictureFile(const QString &fileName);

// Stores a prepared picture under a fresh key (drawn until no row has it),
// hands the new cell text to postCell, and only then deletes the rows of
// the key the old text referred to. When postCell throws, the new row is
// deleted again and the exception passes on: cell and pictures stay as
// they were. Returns the new cell text.
QString StorePictureInCell(sidedb::SideDatabase &db, const PreparedPicture &picture, const QString &oldCellText,
                           const std::function<void(const QString &)> &postCell,
                           const std::function<std::uint32_t()> &drawKey = {});

// ---- Showing -------------------------------------------------------------------
struct ShownPicture
{
    QImage image;     // 24-bit; null when nothing is shown
    QString message;  // shown in the panel in place of a picture
};
// Decodes stored picture bytes by the format their MMType names; throws
// PictureError with the viewer's text when they are damaged or too large.
QImage DecodeStoredPicture(int type, const QByteArray &content);
// What the viewer shows for a cell text; lookup finds a key's picture (it
// may throw, e.g. for a damaged compressed row).
ShownPicture ShowPictureCell(const QString &cellText,
                             const std::function<std::optional<sidedb::Picture>(std::int64_t)> &lookup);

inline const QString kGraphicNotFound = QStringLiteral("LOADMM: Graphic not found!");
