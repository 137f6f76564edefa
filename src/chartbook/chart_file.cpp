/*
 * Turns chart pages into the bytes of a chart book and back. Writing puts tag, header and texts
 * into one block and streams the two matrices behind it; reading walks the same order, converts
 * pages with the older tag, and checks the stored counts before it allocates the matrices. The
 * memory, device and file entry points share one page writer and one page reader. The header
 * offsets stand both in the function that fills them and in the one that reads them, so the two
 * must change together.
 */
#include "chartbook/chart_file.h"

#include "core/file_helpers.h"
#include "platform/codepage.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>
#include <QtEndian>

#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr int kMaxTextBytes = 255;
const char kUtf8Mark[] = "\xEF\xBB\xBF";

// ---- Little-endian fields ------------------------------------------------------------------

template <typename T>
void put(char *header, int offset, T value)
{
    // T sets how many bytes are written, so callers name it explicitly: the field then keeps its
    // width in the file whatever type the page member has.
    qToLittleEndian(value, header + offset);
}

void putDouble(char *header, int offset, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    put<quint64>(header, offset, bits);
}

void putFloat(char *header, int offset, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    put<quint32>(header, offset, bits);
}

template <typename T>
T get(const char *header, int offset)
{
    return qFromLittleEndian<T>(header + offset);
}

double getDouble(const char *header, int offset)
{
    const quint64 bits = get<quint64>(header, offset);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float getFloat(const char *header, int offset)
{
    const quint32 bits = get<quint32>(header, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// ---- Matrices ------------------------------------------------------------------------------

// Writes rows x cols doubles of m by rows; cells m lacks are written as 0.
bool writeMatrix(QIODevice &out, const vmatrix *m, std::int64_t rows, int cols)
{
    if (rows <= 0 || cols <= 0)
        return true;
    // The column count must match exactly, since a wider matrix would put its extra cells between
    // the rows; surplus rows at the end do no harm because only the first ones are written.
    const bool whole = m && m->Cols() == cols && m->RowCount() >= rows;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    if (whole) {
        // The rows lie one after the other: one write for all of them.
        const qint64 bytes = qint64(rows) * cols * 8;
        return out.write(reinterpret_cast<const char *>(m->rowData(1)), bytes) == bytes;
    }
#endif
    // Row by row through a small buffer, padding what the matrix lacks.
    constexpr qsizetype kChunk = 1 << 16;
    QByteArray buffer;
    buffer.reserve(kChunk + 8);
    char cell[8];
    for (std::int64_t r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            putDouble(cell, 0, whole ? m->rowData(r)[c - 1] : (m ? m->GetValue(r, c) : 0.0));
            buffer.append(cell, 8);
        }
        // The size is tested after whole rows, so a block may run past the limit: rows of 10 cells
        // take 80 bytes, and the buffer goes out after 820 rows, at 65600 bytes. The last row
        // flushes whatever remains.
        if (buffer.size() >= kChunk || r == rows) {
            if (out.write(buffer) != buffer.size())
                return false;
            buffer.clear();
        }
    }
    return true;
}

// Reads rows x cols doubles by rows into a new matrix; the caller has
// checked that the file holds them.
bool readMatrix(QIODevice &in, std::int64_t rows, int cols, vmatrixptr &m)
{
    // The matrix is made even for a count of 0, so a page that was read has both matrices,
    // possibly empty. rowData(1) is not asked for in that case because there is no first row.
    m = std::make_unique<vmatrix>(rows, cols);
    if (rows <= 0 || cols <= 0)
        return true;
    const qint64 bytes = qint64(rows) * cols * 8;
    char *cells = reinterpret_cast<char *>(m->rowData(1));
    if (in.read(cells, bytes) != bytes)
        return false;
#if Q_BYTE_ORDER != Q_LITTLE_ENDIAN
    for (qint64 i = 0; i < bytes; i += 8) {
        const double v = getDouble(cells + i, 0);
        std::memcpy(cells + i, &v, 8);
    }
#endif
    return true;
}

// Bytes of a rows x cols block of doubles, -1 when it cannot be addressed.
std::int64_t blockBytes(std::int64_t rows, std::int64_t cols)
{
    // Negative counts give 0 just like empty ones, so ReadChartPages has to refuse them before it
    // asks for the size.
    if (rows <= 0 || cols <= 0)
        return 0;
    // rows and cols are at most 2^31: their product fits, the bytes may not.
    const std::int64_t cells = rows * cols;
    // Dividing the limit by 8 tests the byte count without forming it: 1000 rows of 10 columns are
    // 10000 cells and give 80000 bytes, while more than 2^60 - 1 cells give -1.
    if (cells > std::numeric_limits<std::int64_t>::max() / 8)
        return -1;
    return cells * 8;
}

} // namespace

// ---- Texts -----------------------------------------------------------------------------------

QByteArray EncodeChartText(const QString &text)
{
    const QString cut = text.left(kMaxTextBytes);
    const codepage::Encoded ansi = codepage::encode(cut.toStdString());
    // A Windows-1252 text that begins with the bytes of the UTF-8 mark
    // would read back as UTF-8: it takes the UTF-8 form as well.
    if (ansi.ok() && ansi.bytes.rfind(kUtf8Mark, 0) != 0)
        return QByteArray::fromStdString(ansi.bytes);

    QByteArray out(kUtf8Mark);
    // Whole code points are taken from the uncut text, so the limit never splits a character. With
    // 3 bytes for the mark, 252 remain: 84 characters of three bytes each fit exactly, and the
    // 85th ends the loop.
    const std::u32string chars = text.toStdU32String();
    for (char32_t ch : chars) {
        std::string one;
        codepage::appendUtf8(one, ch);
        if (out.size() + qsizetype(one.size()) > kMaxTextBytes)
            break;
        out.append(one.data(), qsizetype(one.size()));
    }
    return out;
}

QString DecodeChartText(QByteArrayView bytes)
{
    const std::string_view view(bytes.data(), std::size_t(bytes.size()));
    // A search at position 0 only is a test for the prefix. Bytes that begin with the mark but are
    // not valid UTF-8 after it are decoded as Windows-1252, so the mark then shows as ordinary
    // characters.
    if (view.rfind(kUtf8Mark, 0) == 0 && codepage::isValidUtf8(view.substr(3)))
        return QString::fromUtf8(bytes.sliced(3));
    return QString::fromStdString(codepage::decode(view));
}

// ---- Header ----------------------------------------------------------------------------------

QByteArray ChartPageHeader(const GraphPage &page)
{
    QByteArray bytes(kChartPageHeaderSize, '\0');
    char *h = bytes.data();
    const auto count = [](std::int64_t v) { return v < 0 ? 0 : v; };
    const bool hasStat = page.GStat != nullptr;
    put<qint32>(h, 0, page.GType);
    put<qint32>(h, 4, page.GNbX);
    put<qint32>(h, 8, page.GnbY);
    put<qint32>(h, 12, qint32(count(page.DataNbX)));
    put<qint32>(h, 16, qint32(count(page.DataNbY)));
    put<qint32>(h, 20, page.Grid);
    h[24] = char(page.GridXType);
    h[25] = char(page.GridYType);
    h[26] = char(page.GraphType);
    putDouble(h, 32, page.GXmin);
    putDouble(h, 40, page.GXMax);
    putDouble(h, 48, page.GXGap);
    putDouble(h, 56, page.GYmin);
    putDouble(h, 64, page.GYmax);
    putDouble(h, 72, page.GYgap);
    h[80] = char(page.Option1);
    h[81] = char(page.Option2);
    put<qint32>(h, 84, page.ToolPos);
    put<qint32>(h, 88, page.Angle3D);
    put<quint16>(h, 92, page.GrOptions);
    h[94] = char(page.Vide1);
    h[95] = char(page.Vide2);
    h[96] = char(page.Option3);
    h[97] = char(page.Option4);
    put<qint32>(h, 100, page.NbDecimals);
    h[104] = char(page.Depth3D);
    h[105] = char(page.Vide3);
    h[106] = char(page.GridY2Type);
    h[107] = char(page.LegendTopPos);
    h[108] = char(page.ShowDataPoint);
    h[109] = char(page.Shadow);
    h[110] = char(page.MarksNbDec);
    put<qint32>(h, 112, page.BarGap);
    putFloat(h, 116, page.OptionSingle);
    // Without a GStat matrix both counts become 0 whatever the page says, because no cells follow
    // for it.
    put<qint16>(h, 120, hasStat ? qint16(count(page.StatNbX)) : qint16(0));
    put<qint16>(h, 122, hasStat ? qint16(count(page.StatNbY)) : qint16(0));
    h[124] = char(page.DataType);
    // Adds the length byte to each encoded text: the texts "Sales" and "" give 6 + 1 = 7, with 2
    // as the text count. WriteChartPage uses the same encoder, so the sum agrees with the bytes
    // written. Reading does not use it.
    qint32 textBytes = 0;
    for (const QString &text : page.GLabels)
        textBytes += qint32(EncodeChartText(text).size()) + 1;
    put<qint32>(h, 136, qint32(page.GLabels.size()));
    put<qint32>(h, 140, textBytes);
    return bytes;
}

// Expects h just behind the two tag bytes. Nothing is checked here: the counts go into the page as
// stored, and ReadChartPages tests them before they are used. The texts and matrices are not
// touched.
std::int32_t ReadChartPageHeader(const char *h, GraphPage &page)
{
    page.GType = get<qint32>(h, 0);
    page.GNbX = get<qint32>(h, 4);
    page.GnbY = get<qint32>(h, 8);
    page.DataNbX = get<qint32>(h, 12);
    page.DataNbY = get<qint32>(h, 16);
    page.Grid = get<qint32>(h, 20);
    page.GridXType = std::uint8_t(h[24]);
    page.GridYType = std::uint8_t(h[25]);
    page.GraphType = std::uint8_t(h[26]);
    page.GXmin = getDouble(h, 32);
    page.GXMax = getDouble(h, 40);
    page.GXGap = getDouble(h, 48);
    page.GYmin = getDouble(h, 56);
    page.GYmax = getDouble(h, 64);
    page.GYgap = getDouble(h, 72);
    page.Option1 = std::uint8_t(h[80]);
    page.Option2 = std::uint8_t(h[81]);
    page.ToolPos = get<qint32>(h, 84);
    page.Angle3D = get<qint32>(h, 88);
    page.GrOptions = get<quint16>(h, 92);
    page.Vide1 = std::uint8_t(h[94]);
    page.Vide2 = std::uint8_t(h[95]);
    page.Option3 = std::uint8_t(h[96]);
    page.Option4 = std::uint8_t(h[97]);
    page.NbDecimals = get<qint32>(h, 100);
    page.Depth3D = std::uint8_t(h[104]);
    page.Vide3 = std::uint8_t(h[105]);
    page.GridY2Type = std::uint8_t(h[106]);
    page.LegendTopPos = std::uint8_t(h[107]);
    page.ShowDataPoint = std::uint8_t(h[108]);
    page.Shadow = std::uint8_t(h[109]);
    page.MarksNbDec = std::uint8_t(h[110]);
    page.BarGap = get<qint32>(h, 112);
    page.OptionSingle = getFloat(h, 116);
    page.StatNbX = get<qint16>(h, 120);
    page.StatNbY = get<qint16>(h, 122);
    page.DataType = std::uint8_t(h[124]);
    return get<qint32>(h, 136);
}

void ConvertOldChartPage(GraphPage &page)
{
    // Must run after the header is read, since the flags kept in GType move into the option bits:
    // 0x1000 for the legend, 0x100 for the 3-D view. A GType of 0x1100 turns both on; GType itself
    // is left as it is.
    page.setOptionBit(kLegendInvertedBit, false);
    page.setOptionBit(kLegendBit, (page.GType & 0x1000) != 0);
    page.setOptionBit(k3DBit, (page.GType & 0x100) != 0);
    page.setOptionBit(kConvertedBit, true);
    if (page.GraphType == 1) {
        page.Angle3D = 330360;
        page.Depth3D = 20;
    } else {
        page.Angle3D = 330350;
        page.Depth3D = 50;
    }
    // The older pages kept the logarithmic axes in Vide3.
    page.setOptionBit(kLogLeftBit, page.Vide3 >= 10);
    page.setOptionBit(kLogBottomBit, page.Vide3 == 1);
    if (page.GraphType == 8) {
        page.GYmax = 0;  // the count axis is computed again when drawn
        if (page.Option1 == 1)
            page.GraphType = 21;
    }
    page.LegendTopPos = 0;
}

// ---- Pages -----------------------------------------------------------------------------------

bool WriteChartPage(QIODevice &out, const GraphPage &page, QString *error)
{
    // Rows and columns are crossed between the two matrices: the data has DataNbY rows of DataNbX
    // cells, GStat has StatNbX rows of StatNbY. The reader uses the same pairing.
    const std::int64_t dataRows = std::max(0, page.DataNbY);
    const int dataCols = std::max(0, page.DataNbX);
    const std::int64_t statRows = page.GStat ? std::max<int>(0, page.StatNbX) : 0;
    const int statCols = page.GStat ? std::max<int>(0, page.StatNbY) : 0;
    // Tested before the first byte goes out, so a refused page leaves nothing behind on the
    // device.
    if (blockBytes(dataRows, dataCols) < 0 || blockBytes(statRows, statCols) < 0) {
        if (error)
            *error = QStringLiteral("The chart \"%1\" holds more numbers than a chart file can take")
                         .arg(ListTitleOf(page));
        return false;
    }
    QByteArray lead("S2", 2);
    lead += ChartPageHeader(page);
    for (const QString &text : page.GLabels) {
        const QByteArray bytes = EncodeChartText(text);
        lead += char(bytes.size());
        lead += bytes;
    }
    const bool written = out.write(lead) == lead.size() && writeMatrix(out, page.Gdata.get(), dataRows, dataCols)
                         && writeMatrix(out, page.GStat.get(), statRows, statCols);
    if (!written && error)
        *error = out.errorString();
    return written;
}

bool AppendChartPage(QByteArray &out, const GraphPage &page, QString *error)
{
    // Remembers the old end, so that a page written in part can be cut off again, whether the
    // write failed or memory ran out.
    const qsizetype start = out.size();
    bool written = false;
    try {
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly | QIODevice::Append);
        written = WriteChartPage(buffer, page, error);
    } catch (const std::bad_alloc &) {
        if (error)
            *error = QStringLiteral("Not enough memory to write the chart \"%1\"").arg(ListTitleOf(page));
    }
    if (!written)
        out.truncate(start);
    return written;
}

bool EncodeChartPages(const std::vector<const GraphPage *> &pages, QByteArray &out, QString *error)
{
    // Pages are appended to what out already holds, and null entries are skipped. After a failure
    // the pages encoded before it stay in out.
    for (const GraphPage *page : pages) {
        if (page && !AppendChartPage(out, *page, error))
            return false;
    }
    return true;
}

ChartFileReadResult ReadChartPages(QIODevice &device)
{
    // The counts are checked against what the device still holds, so a
    // device of unknown length is read whole first.
    if (device.isSequential()) {
        const QByteArray all = device.readAll();
        return ReadChartPages(QByteArrayView(all));
    }
    ChartFileReadResult result;
    const qint64 size = device.size();
    // Moves the result out with the pages read so far, so it may be used just once, directly in a
    // return statement. The page under construction is still a local and is dropped.
    const auto damaged = [&result](int pageNumber, const QString &what) {
        result.valid = false;
        result.damage = QStringLiteral("page %1: %2").arg(pageNumber).arg(what);
        return std::move(result);
    };
    char lead[kChartPageLead];
    while (device.pos() < size) {
        const int number = int(result.pages.size()) + 1;
        const qint64 got = device.read(lead, std::min<qint64>(kChartPageLead, size - device.pos()));
        const QByteArrayView tag(lead, std::min<qint64>(2, std::max<qint64>(0, got)));
        const bool current = tag == QByteArrayView("S2");
        if (!current && tag != QByteArrayView("SX"))
            return damaged(number, QStringLiteral("it does not begin with a chart tag"));
        if (got < kChartPageLead)
            return damaged(number, QStringLiteral("its header is cut short"));
        GraphPage page;
        const std::int32_t textCount = ReadChartPageHeader(lead + 2, page);
        if (!current)
            ConvertOldChartPage(page);

        // Every count against the bytes left, before anything is allocated.
        const qint64 left = size - device.pos();
        // Negative counts must go first, because blockBytes would report them as an empty block
        // and they would pass the size test.
        if (page.DataNbX < 0 || page.DataNbY < 0 || page.StatNbX < 0 || page.StatNbY < 0 || textCount < 0)
            return damaged(number, QStringLiteral("it holds a negative count"));
        // Each text takes at least its length byte, so there cannot be more texts than bytes left;
        // this bounds the reserve below.
        if (textCount > left)
            return damaged(number, QStringLiteral("it holds more texts than the file has bytes"));
        const std::int64_t dataBytes = blockBytes(page.DataNbY, page.DataNbX);
        const std::int64_t statBytes = blockBytes(page.StatNbX, page.StatNbY);
        if (dataBytes < 0 || statBytes < 0 || dataBytes + statBytes > left)
            return damaged(number, QStringLiteral("its numbers go beyond the end of the file"));

        page.GLabels.reserve(textCount);
        char text[256];
        for (std::int32_t i = 0; i < textCount; ++i) {
            unsigned char length = 0;
            if (!device.getChar(reinterpret_cast<char *>(&length))
                || device.read(text, length) != qint64(length))
                return damaged(number, QStringLiteral("its texts are cut short"));
            page.GLabels.push_back(DecodeChartText(QByteArrayView(text, length)));
        }
        // The first test counted the texts' bytes as available too. Now that they are consumed,
        // the matrices must fit into what is really left before they are allocated.
        if (dataBytes + statBytes > size - device.pos())
            return damaged(number, QStringLiteral("its numbers are cut short"));
        if (!readMatrix(device, page.DataNbY, page.DataNbX, page.Gdata)
            || !readMatrix(device, page.StatNbX, page.StatNbY, page.GStat))
            return damaged(number, QStringLiteral("its numbers could not be read"));
        result.pages.push_back(std::move(page));
    }
    return result;
}

ChartFileReadResult ReadChartPages(QByteArrayView bytes)
{
    // fromRawData does not copy, so the caller's bytes must stay alive during the call; the buffer
    // is opened for reading only and leaves them unchanged.
    QByteArray raw = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer buffer(&raw);
    buffer.open(QIODevice::ReadOnly);
    return ReadChartPages(buffer);
}

QString ChartBackupName(const QString &fileName)
{
    return ReplaceExtension(fileName, QStringLiteral("._HX"));
}

bool ReadChartFile(const QString &fileName, ChartFileReadResult &result, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString());
        return false;
    }
    // Read into a local, so the caller's result stays as it was when the file fails. Damage in the
    // content is not a failure here: the call returns true with valid set to false.
    ChartFileReadResult read = ReadChartPages(file);
    // A device error can show up as a page cut short, so the file's own state is asked before the
    // damage is passed on.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString());
        return false;
    }
    result = std::move(read);
    return true;
}

bool WriteChartFile(const QString &fileName, const QByteArray &bytes, QString *error)
{
    return WriteFileKeepingBackup(fileName, BytesWriter(bytes), ChartBackupName(fileName), error);
}

bool WriteChartFile(const QString &fileName, const std::vector<const GraphPage *> &pages, QString *error,
                    const std::function<void(int, int)> &progress)
{
    // Runs inside WriteFileKeepingBackup on the new file; returning false hands the failed page's
    // error on through reason. Null pages write nothing but are counted in the progress, which
    // still ends at n of n.
    const auto write = [&](QIODevice &device, QString *reason) {
        const int count = int(pages.size());
        for (int i = 0; i < count; ++i) {
            if (progress)
                progress(i + 1, count);
            if (pages[std::size_t(i)] && !WriteChartPage(device, *pages[std::size_t(i)], reason))
                return false;
        }
        return true;
    };
    return WriteFileKeepingBackup(fileName, write, ChartBackupName(fileName), error);
}
