#pragma once
// The chart-book file (.CHX): the pages of a chart book, one after the
// other, with no file header. Each page is
//
//   the tag "S2" (pages of the older format carry "SX"),
//   a header of 152 bytes (below),
//   the texts: for each, a length byte L and L bytes of text,
//   Gdata: DataNbY rows of DataNbX doubles, row 1 first,
//   GStat: StatNbX rows of StatNbY doubles, nothing when either count is 0.
//
// Numbers are little-endian, doubles and the single IEEE 754. Header
// offsets (padding and reserved bytes are written as zero):
//
//     0 GType      i32     80 Option1    u8     105 Vide3         u8
//     4 GNbX       i32     81 Option2    u8     106 GridY2Type    u8
//     8 GnbY       i32     84 ToolPos    i32    107 LegendTopPos  u8
//    12 DataNbX    i32     88 Angle3D    i32    108 ShowDataPoint u8
//    16 DataNbY    i32     92 GrOptions  u16    109 Shadow        u8
//    20 Grid       i32     94 Vide1      u8     110 MarksNbDec    u8
//    24 GridXType  u8      95 Vide2      u8     112 BarGap        i32
//    25 GridYType  u8      96 Option3    u8     116 OptionSingle  f32
//    26 GraphType  u8      97 Option4    u8     120 StatNbX       i16
//    32..72 GXmin GXMax    100 NbDecimals i32    122 StatNbY       i16
//       GXGap GYmin GYmax  104 Depth3D    u8     124 DataType      u8
//       GYgap (f64)                              136 text count    i32
//                                                140 sum of (L + 1) i32
//   padding 27-31, 82-83, 98-99, 111, 125-127; reserved 128-135, 144-151.
//
// Texts are Windows-1252. A text that code page cannot carry is written as
// the bytes EF BB BF and its UTF-8, cut at a character boundary to 255
// bytes in all; a text read back that starts so and is valid UTF-8 is
// taken as UTF-8. Longer texts are cut to 255 characters.
//
// Reading checks every count against the bytes left before it allocates,
// so a damaged file never makes it allocate more than the file holds; the
// pages before the damage are kept, the damaged one is dropped.
#include "chartbook/graph_page.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QIODevice;

inline constexpr int kChartPageHeaderSize = 152;
// The bytes of a page before its texts: the tag and the header.
inline constexpr int kChartPageLead = 2 + kChartPageHeaderSize;

// What reading a book found.
struct ChartFileReadResult
{
    // The complete pages, in file order.
    std::vector<GraphPage> pages;
    // False when the bytes were damaged; pages then holds the pages before
    // the damage.
    bool valid = true;
    // Why the damage was refused: the page (from 1) and what was wrong.
    QString damage;
};

// Decodes every page of a book.
ChartFileReadResult ReadChartPages(QByteArrayView bytes);
// The same from a device (read to its end).
ChartFileReadResult ReadChartPages(QIODevice &device);

// Writes one page. False (error set) when the page cannot be written: a
// matrix too large to address, or the device's error.
bool WriteChartPage(QIODevice &out, const GraphPage &page, QString *error);
// The same appended to bytes (left unchanged on failure).
bool AppendChartPage(QByteArray &out, const GraphPage &page, QString *error);
// The bytes of a whole book.
bool EncodeChartPages(const std::vector<const GraphPage *> &pages, QByteArray &out, QString *error);

// A page's header as written (the counts of the texts filled in).
QByteArray ChartPageHeader(const GraphPage &page);
// Reads a header into page (its first 144 bytes; counts, options, axes).
// Returns the text count stored at offset 136.
std::int32_t ReadChartPageHeader(const char *header, GraphPage &page);
// The conversion a page of the older "SX" format gets.
void ConvertOldChartPage(GraphPage &page);

// One text as the file stores it (without the length byte), and back.
QByteArray EncodeChartText(const QString &text);
QString DecodeChartText(QByteArrayView bytes);

// The backup of a book file: its extension replaced by "._HX".
QString ChartBackupName(const QString &fileName);

// Reads a book file. False, with an error naming the file and the reason,
// when it cannot be read at all; damage inside it is in the result.
bool ReadChartFile(const QString &fileName, ChartFileReadResult &result, QString *error);
// Writes a book's bytes through a temporary file in the same folder; only a
// complete new file replaces the old one, which then becomes the backup
// (an older backup is replaced). When anything fails both stay as they
// were and the error names the file and the reason.
bool WriteChartFile(const QString &fileName, const QByteArray &bytes, QString *error);
// The same, the pages written straight into the new file; progress(i, n)
// is called before page i of n.
bool WriteChartFile(const QString &fileName, const std::vector<const GraphPage *> &pages, QString *error,
                    const std::function<void(int, int)> &progress = {});
