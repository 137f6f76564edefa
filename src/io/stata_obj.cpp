/*
 * Opens Stata data files and gives their observations as text, integers or doubles. OpenStataFile
 * maps the file, chooses a reader by its first bytes and lets it fill the variables and label
 * lists; damage found on the way becomes a message and a closed object. The cursor, recordNum with
 * curRecordPos, then moves over the mapped records. The value methods reach a cell through
 * valueBytes, and numbers are decoded by storage code in storedNumber. While editMode is set, the
 * bytes come from bufByteArray instead of the map. Cursor methods call syncRecord after a move,
 * because m_record caches the current record's address.
 */
#include "io/stata_obj.h"

#include "io/stata_reader.h"
#include "io/stata_writer.h"

#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "core/startup_state.h"
#include "core/date_format.h"
#include "data/grid_display.h"
#include "platform/codepage.h"
#include "platform/xbase/date.h"

#include <QDate>
#include <QFileInfo>
#include <QSaveFile>
#include <QLocale>
#include <QTime>

#include <cmath>
#include <limits>

namespace stata {

// Stata keeps the top of each integer type for its missing codes: in a byte 100 is still a value,
// while 101 to 127 are missing.
bool isMissingByte(std::int8_t v) { return v > 100; }
bool isMissingInt(std::int16_t v) { return v > 32740; }
bool isMissingLong(std::int32_t v) { return v > 2147483620; }

// From 2^127 (bits 7F000000) up, and infinities and NaN; the largest valid
// float (bits 7EFFFFFF) is a value.
bool isMissingFloat(float v)
{
    // The finite test is needed as well, since a NaN compares false with everything and negative
    // infinity lies below the limit.
    return !std::isfinite(v) || v >= 0x1p127f;
}

// From 2^1023 (bits 7FE0000000000000) up, and infinities and NaN.
bool isMissingDouble(double v)
{
    return !std::isfinite(v) || v >= 0x1p1023;
}

} // namespace stata

namespace {

const QString kMissingText = QStringLiteral("Missing");

// Day 0 of Stata's dates, 1 January 1960, as a day number of the table engine.
const int kStataEpochDay = xbase::dayNumber(1960, 1, 1);
// 1 January of the year 1 and 31 December 9999, in Stata's days.
const double kFirstDay = xbase::dayNumber(1, 1, 1) - kStataEpochDay;
// Both limits are checked before a day is cast to int or formatted.
const double kLastDay = xbase::dayNumber(9999, 12, 31) - kStataEpochDay;

// Tells day counts from the other %t formats, such as weeks or months. setTypeFromFormat makes
// those vtDate too, but their numbers do not count days and must not be written as dates.
bool isDailyFormat(const QString &format)
{
    return format.contains(QLatin1String("%td")) || format.contains(QLatin1String("%-td"));
}

} // namespace

// ---------------------------------------------------------------------------
// Shared by both readers.

QString StataReader::text(std::string_view bytes) const
{
    return m_obj.decodeText(bytes.data(), bytes.size());
}

void StataReader::setTypeFromFormat(TVarInfo &var) const
{
    // Only numbers can be dates; a string keeps its storage whatever its format says.
    if (var.VarType == vtString || var.VarType == vtStringL)
        return;
    const QString &f = var.vformat;
    // Must be tested before the plain "%t" below, which "%tc" contains as well. The match depends
    // on case, so "%tC" falls through and becomes vtDate. The forms with a minus are the
    // left-aligned ones.
    if (f.contains(QLatin1String("%tc")) || f.contains(QLatin1String("%-tc")))
        var.VarType = vtDateTime;
    else if (f.contains(QLatin1String("%t")) || f.contains(QLatin1String("%d")) || f.contains(QLatin1String("%-t"))
             || f.contains(QLatin1String("%-d")))
        var.VarType = vtDate;
}

// Reads one table: the count, the length of the texts, an offset per label, a code per label, then
// the texts. Two labels with 7 bytes of text take 8 + 16 + 7 = 31 bytes. The reader must stand at
// the table's start and is left just behind its end; a size that does not fit throws StataDamage.
void StataReader::readLabelTable(std::int64_t length, const QString &name)
{
    const char *section = "the value labels";
    if (length < 8)
        throw StataDamage{QStringLiteral("the value-label table %1 is too short").arg(name)};
    const std::int64_t start = m_in.pos();
    m_in.need(length, section);
    const std::int64_t count = m_in.i32(section);
    const std::int64_t textLength = m_in.i32(section);
    // Checked before the vectors are sized, so a damaged count cannot ask for more memory than the
    // table's length accounts for.
    if (count < 0 || textLength < 0 || count > (length - 8) / 8 || 8 + count * 8 + textLength > length)
        throw StataDamage{QStringLiteral("the value-label table %1 holds more than its length").arg(name)};
    std::vector<std::int64_t> offsets(static_cast<std::size_t>(count));
    // Read unsigned, so an offset cannot be negative and the upper limit is the only test needed
    // below.
    for (auto &off : offsets)
        off = m_in.u32(section);
    TLabelList list(static_cast<std::size_t>(count));
    for (auto &entry : list)
        entry.vlNum = m_in.i32(section);
    const char *texts = reinterpret_cast<const char *>(m_in.take(textLength, section));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::int64_t off = offsets[i];
        if (off >= textLength)
            throw StataDamage{QStringLiteral("the value-label table %1 points beyond its texts").arg(name)};
        const char *p = texts + off;
        // A text ends at its NUL or, when it has none, at the end of the texts, so the search
        // never leaves the table.
        const void *nul = std::memchr(p, 0, static_cast<std::size_t>(textLength - off));
        const std::size_t size = nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - p)
                                     : static_cast<std::size_t>(textLength - off);
        list[i].vlName = text({p, size});
    }
    // The declared length may exceed what was used; going by it puts the reader at the next item.
    m_in.seek(start + length, section);
    m_obj.NbLabelsArray.push_back(static_cast<std::int32_t>(count));
    m_obj.vltLength = static_cast<std::int32_t>(length);
    m_obj.vltLength2 = static_cast<std::int32_t>(textLength);
    // Of two lists whose names differ only in case the first stands.
    m_obj.AllLabelLists.emplace(name, std::move(list));
    // A list whose name is already taken is not stored, yet it is counted here and in
    // NbLabelsArray.
    ++m_obj.NbLabels;
}

// Needs NbRecords and recordSize to be set. recordBytes relies on this check when it hands out
// addresses in the map without testing the file's end.
void StataReader::checkDataFits(std::int64_t start, std::int64_t end) const
{
    const std::int64_t room = end - start;
    const std::int64_t n = m_obj.NbRecords;
    // The room is divided rather than the count multiplied, since a damaged count could overflow
    // the product: 100 bytes hold 100 / 12 = 8 records of 12. With records of no bytes any count
    // would fit, so it is capped at eight times the file size.
    const std::int64_t size = m_obj.recordSize;
    if (room < 0 || (size > 0 && n > room / size) || (size == 0 && n > m_in.size() * 8))
        throw StataDamage{QStringLiteral("the observations (%1 of %2 bytes) run past the end of the data").arg(n).arg(size)};
}

// ---------------------------------------------------------------------------

TStataObj::TStataObj() = default;

TStataObj::~TStataObj()
{
    CloseStataFile();
}

// Sets a flag besides showing the text, so a caller can tell whether the user already knows the
// reason. Opens that fail without passing here have shown nothing.
void TStataObj::showOpenError(const QString &text)
{
    m_openMessageShown = true;
    ShowErrorMessage(text);
}

void TStataObj::damaged(const QString &what) const
{
    // For damage found while reading values, after the open; never returns. Both arguments go into
    // one arg call, so a "%1" inside the file name is not taken for a marker.
    throw StataError(QStringLiteral("The Stata file %1 is damaged: %2").arg(StataFilename, what));
}

QString TStataObj::decodeText(const char *bytes, std::size_t size) const
{
    // UTF-8 when the bytes are valid UTF-8 with at least one byte above 127,
    // else Windows-1252: current writers put UTF-8 into every release, older
    // ones the Windows code page, which is valid UTF-8 only by contrivance.
    const std::string_view view(bytes, size);
    if (codepage::looksLikeUtf8(view))
        return QString::fromUtf8(bytes, static_cast<qsizetype>(size));
    // Plain ASCII is the same in both encodings, so it skips the code page conversion.
    bool ascii = true;
    for (unsigned char c : view)
        if (c > 127) {
            ascii = false;
            break;
        }
    if (ascii)
        return QString::fromLatin1(bytes, static_cast<qsizetype>(size));
    return QString::fromStdString(codepage::decode(view));
}

// Returns false with the object closed again. CloseStataFile leaves m_openMessageShown alone, so
// the flag outlives the close on the failing paths.
bool TStataObj::OpenStataFile(const QString &FileName)
{
    CloseStataFile();
    editMode = false;
    m_openMessageShown = false;
    StataFilename = FileName;

    StataFile.setFileName(FileName);
    if (!StataFile.open(QIODevice::ReadOnly)) {
        showOpenError(QStringLiteral("Cannot open %1: %2").arg(FileName, StataFile.errorString()));
        StataFilename.clear();
        return false;
    }
    m_size = StataFile.size();
    // An empty file cannot be mapped. It goes on with a null map and ends as no Stata file.
    if (m_size > 0) {
        m_map = StataFile.map(0, m_size);
        if (!m_map) {
            // The message comes first because closing the file clears its error text.
            showOpenError(QStringLiteral("Cannot read %1: %2").arg(FileName, StataFile.errorString()));
            CloseStataFile();
            return false;
        }
    }

    ByteCursor in(m_map, m_size);
    StataReader reader(*this, in);
    try {
        // Releases 113 to 115 give their number as the very first byte, while the tagged ones
        // begin with text. The -1 keeps an empty file from being read.
        const int first = m_size > 0 ? m_map[0] : -1;
        if (first >= 113 && first <= 115) {
            reader.readRelease113();
        } else if (in.at("<stata_dta><header><release>")) {
            // Three digits or nothing: any other text is no release.
            if (in.remaining() < 3) {
                CloseStataFile();
                return false;
            }
            const char *digits = reinterpret_cast<const char *>(m_map + in.pos());
            const QString release = QString::fromLatin1(digits, 3);
            bool isNumber = false;
            const int number = release.toInt(&isNumber);
            // toInt alone would also take a sign, as in "+17", so the first character must be a
            // digit.
            if (!isNumber || !release.at(0).isDigit()) {
                CloseStataFile();
                return false;
            }
            // A proper release number that is not supported gets a message here; text that is no
            // release leaves silently above.
            if (number != 117 && number != 118) {
                showOpenError(QStringLiteral("Invalid file or version."));
                CloseStataFile();
                return false;
            }
            in.skip(3, "the header");
            reader.readTagged(number);
        } else {
            CloseStataFile();
            return false;
        }
    } catch (const StataDamage &d) {
        showOpenError(QStringLiteral("The Stata file %1 is damaged: %2").arg(FileName, d.what));
        CloseStataFile();
        return false;
    }
    // Taken over only now, because the byte order is learnt while the header is read.
    m_swap = in.swap();
    // How many records the map holds. NbRecords may later differ from it, and recordBytes checks
    // both.
    m_fileRecords = NbRecords;
    ReindexVarAndPositions();
    StataEof = false;
    return true;
}

// Puts the object back to its empty state and may be called when nothing is open. A new member
// that belongs to one file must be reset here, or it carries over into the next open.
void TStataObj::CloseStataFile()
{
    // The mapping is released while its file is still open, and the pointer is cleared so that no
    // second call unmaps it again.
    if (m_map)
        StataFile.unmap(const_cast<uchar *>(m_map));
    m_map = nullptr;
    m_size = 0;
    m_swap = false;
    StataFile.close();
    m_editFile.close();
    // A file being written and never finalized goes; the target stays.
    discardWrite();
    // Closed before it is removed below, since Windows does not delete an open file.
    strlsTempFile.close();
    AllLabelLists.clear();
    StataFilename.clear();
    NewStataFilename.clear();
    if (!StrlsTempFilename.isEmpty())
        QFile::remove(StrlsTempFilename);
    StrlsTempFilename.clear();
    NbVar = 0;
    NbRecords = 0;
    recordNum = 0;
    curRecordPos = 0;
    NbRecordFiltered = 0;
    StataBof = false;
    StataEof = false;
    Filter.clear();
    isFiltered = false;
    isCaseFiltered.clear();
    NbLabels = 0;
    NbLabelsArray.clear();
    sortlist.clear();
    varList.clear();
    VarIndex.clear();
    dataPosition = 0;
    recordSize = 0;
    mapIndex.fill(0);
    editMode = false;
    bufByteArray.clear();
    m_fast.clear();
    // It pointed into the map released above.
    m_record = nullptr;
    m_fileRecords = 0;
    m_editedStrls.clear();
    m_pendingStrls.clear();
    m_originalStrls.clear();
    m_relinkedStrls.clear();
    m_appended = false;
    m_recordsWritten = 0;
    m_replacedChars = 0;
    dataLabelStr.clear();
    dataLabelInt = 0;
}

// Lays the variables out one behind another: sizes 1, 2 and 8 give positions 0, 1 and 3 and a
// record of 11 bytes. To be called after each change to varList, as the name index, m_fast and
// recordSize are all derived from it.
void TStataObj::ReindexVarAndPositions()
{
    VarIndex.clear();
    std::int64_t position = 0;
    for (std::size_t i = 0; i < varList.size(); ++i) {
        // emplace keeps the first entry, so of two equal names the earlier variable is the one
        // found.
        VarIndex.emplace(varList[i].vname, static_cast<int>(i));
        varList[i].vPosition = position;
        position += varList[i].vsize;
    }
    recordSize = position;
    NbVar = static_cast<std::int32_t>(varList.size());
    m_fast.clear();
    for (const TVarInfo &var : varList)
        m_fast.push_back({var.vPosition, var.vtypew8});
    syncRecord();
}

void TStataObj::syncRecord()
{
    // Null while a record is edited, so nothing reads the mapped bytes in place of the edited
    // ones.
    m_record = editMode ? nullptr : recordBytes();
}

// ---------------------------------------------------------------------------
// Cursor

void TStataObj::First()
{
    // Records count from 1, and isCaseFiltered is indexed by the same number, which leaves its
    // element 0 unused.
    recordNum = 1;
    curRecordPos = dataPosition;
    editMode = false;
    StataEof = NbRecords <= 0;
    syncRecord();
    // Moves on when the filter rejects the first record. A filter list too short to cover it
    // counts as a rejection.
    if (isFiltered && !StataEof && !(isCaseFiltered.size() > 1 && isCaseFiltered[1]))
        Next();
}

void TStataObj::nextSlow()
{
    editMode = false;
    // Position 0 means that the cursor has not been placed on the data yet, so there is nothing to
    // step from.
    if (curRecordPos == 0) {
        syncRecord();
        return;
    }
    // On the last record just StataEof changes: the cursor stays where it is and its values remain
    // readable.
    auto forward = [this] {
        if (recordNum < NbRecords) {
            curRecordPos += recordSize;
            ++recordNum;
        } else {
            StataEof = true;
        }
    };
    if (!isFiltered) {
        forward();
    } else {
        // Steps at least once, then until a record passes the filter or the end is reached. At the
        // end the cursor may rest on a record the filter rejects, so StataEof must be checked
        // before reading.
        do {
            forward();
        } while (!StataEof
                 && !(recordNum >= 0 && static_cast<std::size_t>(recordNum) < isCaseFiltered.size()
                      && isCaseFiltered[static_cast<std::size_t>(recordNum)]));
    }
    syncRecord();
}

// Goes back one record without looking at the filter. On the first record it sets StataBof and
// stays.
void TStataObj::Prior()
{
    editMode = false;
    if (curRecordPos <= 0)
        return;
    if (recordNum <= 1) {
        StataBof = true;
        syncRecord();
        return;
    }
    curRecordPos -= recordSize;
    --recordNum;
    StataEof = false;
    syncRecord();
}

// Jumps to a record by number, ignoring the filter. With 11-byte records, record 3 starts 22 bytes
// after dataPosition. A number out of range leaves curRecordPos as it was, but recordBytes then
// returns null because it checks recordNum too.
void TStataObj::GoToRecord(std::int64_t recordNumInt)
{
    recordNum = recordNumInt;
    if (recordNumInt >= 1 && recordNumInt <= NbRecords)
        curRecordPos = dataPosition + (recordNumInt - 1) * recordSize;
    StataEof = recordNumInt > NbRecords;
    editMode = false;
    syncRecord();
}

// ---------------------------------------------------------------------------
// Values

template <typename T>
T TStataObj::load(const unsigned char *p) const
{
    // Copied rather than cast, because values are packed without padding and may lie at any
    // address.
    T v;
    std::memcpy(&v, p, sizeof(T));
    if (m_swap && sizeof(T) > 1)
        v = ByteCursor::swapped(v);
    return v;
}

// Gives the start of the current record, or null when there is none to read. Every value method
// passes through here, so this is where edited and mapped records part.
const unsigned char *TStataObj::recordBytes() const
{
    if (editMode)
        return bufByteArray.size() >= static_cast<std::size_t>(recordSize) ? bufByteArray.data() : nullptr;
    // Records past m_fileRecords are not in the map, even when NbRecords counts them.
    if (!m_map || recordNum < 1 || recordNum > NbRecords || recordNum > m_fileRecords || curRecordPos < dataPosition)
        return nullptr;
    // The open checked that the whole data section lies inside the file.
    return m_map + curRecordPos;
}

const unsigned char *TStataObj::valueBytes(int varNum) const
{
    if (varNum < 0 || varNum >= static_cast<int>(varList.size()))
        return nullptr;
    const unsigned char *record = recordBytes();
    return record ? record + varList[static_cast<std::size_t>(varNum)].vPosition : nullptr;
}

// False means that the cell has no number at all: no record, a wrong index or a string. A missing
// code returns true with its raw value and the missing flag set, which lets callers choose between
// the two.
bool TStataObj::storedNumber(int varNum, Stored &out) const
{
    const unsigned char *p = valueBytes(varNum);
    if (!p)
        return false;
    const TVarInfo &var = varList[static_cast<std::size_t>(varNum)];
    if (var.VarType == vtString || var.VarType == vtStringL)
        return false;
    // Dates and date-times are decoded by their storage like the others.
    switch (var.vtypew8) {
    case 251: {
        // Signed, so the stored byte FF is -1 and not 255, which would pass for a missing code.
        const auto v = static_cast<std::int8_t>(*p);
        out = {double(v), stata::isMissingByte(v), true};
        return true;
    }
    case 252: {
        const auto v = load<std::int16_t>(p);
        out = {double(v), stata::isMissingInt(v), true};
        return true;
    }
    case 253: {
        const auto v = load<std::int32_t>(p);
        out = {double(v), stata::isMissingLong(v), true};
        return true;
    }
    case 254: {
        const auto v = load<float>(p);
        out = {double(v), stata::isMissingFloat(v), false};
        return true;
    }
    case 255: {
        const auto v = load<double>(p);
        out = {v, stata::isMissingDouble(v), false};
        return true;
    }
    default:
        return false;
    }
}

// Fractions use the locale's separator without grouping and 15 significant digits, which hides
// binary noise: 0.1 + 0.2 gives 0.3. A stored float of 0.1 still shows as 0.100000001490116, its
// real value.
QString TStataObj::numberText(double value, bool integral) const
{
    if (integral)
        return QString::number(static_cast<qint64>(value));
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

// Returns a null string when there is no label, which callers test with isNull. The first entry
// with the value wins; a fraction such as 1.5 matches none.
QString TStataObj::labelFor(const TVarInfo &var, double value) const
{
    const auto list = AllLabelLists.find(var.valueLabelName);
    if (var.valueLabelName.isEmpty() || list == AllLabelLists.end())
        return {};
    for (const VLabels &entry : list->second)
        if (double(entry.vlNum) == value)
            return entry.vlName;
    return {};
}

// The program's date format with four-digit years.
xbase::DateFormat StataDateFormat()
{
    // The program's own setting comes first and the system's short date is the fallback. Reading
    // and writing of date texts share this function, so both agree on the order of day and month.
    QString format = AdsDateFormat;
    if (format.isEmpty())
        format = ConvertDateFormat(QLocale().dateFormat(QLocale::ShortFormat));
    const auto parsed = xbase::DateFormat::fromText(FourDigitYears(format).toStdString());
    return parsed ? *parsed : xbase::DateFormat();
}

QString TStataObj::dateText(double days) const
{
    // Rounds down, not towards zero: -0.5 belongs to day -1, which is 31 December 1959.
    const double day = std::floor(days);
    // Outside the years 1 to 9999 no date can be written; the number stands.
    if (!(day >= kFirstDay && day <= kLastDay))
        return numberText(days, false);
    return QString::fromStdString(StataDateFormat().format(kStataEpochDay + static_cast<int>(day)));
}

QString TStataObj::dateTimeText(double milliseconds) const
{
    // Rounding down keeps the rest positive before 1960 as well: -1 ms is day -1 with 86399999 ms,
    // or 23:59:59.999. After 1960, 90000000 ms is day 1 at 01:00.
    const double days = std::floor(milliseconds / 86400000.0);
    if (!(days >= kFirstDay && days <= kLastDay))
        return numberText(milliseconds, false);
    const double rest = milliseconds - days * 86400000.0;
    // For a tiny negative value the rest can round up to a full 86400000, which is no valid time
    // of day; the limit prevents that.
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(std::min(rest, 86399999.0)));
    return dateText(days) + QLatin1Char(' ') + QLocale().toString(time, QLocale::ShortFormat);
}

// False when the variable is no long string or there is no record; v and o are then left
// untouched.
bool TStataObj::strlReference(int varNum, std::uint64_t &v, std::uint64_t &o) const
{
    const unsigned char *p = valueBytes(varNum);
    if (!p || varList[static_cast<std::size_t>(varNum)].VarType != vtStringL)
        return false;
    decodeReference(p, v, o);
    return true;
}

// A reference fills 8 bytes and names a variable v and an observation o, both counted from 1. Up
// to StataVersion 13 they take 4 bytes each.
void TStataObj::decodeReference(const unsigned char *p, std::uint64_t &v, std::uint64_t &o) const
{
    if (StataVersion > 13) {
        // Release 118: v in the first 2 bytes, o in the next 6, each in the file's order.
        v = load<std::uint16_t>(p);
        std::uint64_t oo = 0;
        // No integer type has 6 bytes, so load cannot be used and the order is handled by hand.
        // The bytes 0 0 0 0 1 2 in a big-endian file give 258, as do 2 1 0 0 0 0 in a
        // little-endian one.
        unsigned char six[6];
        std::memcpy(six, p + 2, 6);
        // Swapping on a little-endian machine, or not swapping on a big-endian one, both mean a
        // big-endian file.
        const bool bigEndianFile = machineIsLittleEndian() == m_swap;
        if (bigEndianFile) {
            for (int i = 0; i < 6; ++i)
                oo = (oo << 8) | six[i];
        } else {
            for (int i = 5; i >= 0; --i)
                oo = (oo << 8) | six[i];
        }
        o = oo;
    } else {
        v = load<std::uint32_t>(p);
        o = load<std::uint32_t>(p + 4);
    }
}

// Finds a text either in the mapped file or in the temporary file. The mapped case wraps the bytes
// without copying, so the result must be used before the file is closed. The temporary file is
// opened on first use; any failure there gives an empty result.
QByteArray TStataObj::gsoBytes(const TStrlsInfo &info)
{
    if (info.sInternal) {
        // The open checked that every GSO lies inside the long strings.
        return QByteArray::fromRawData(reinterpret_cast<const char *>(m_map + info.sPos), info.sLen);
    }
    if (!strlsTempFile.isOpen()) {
        strlsTempFile.setFileName(StrlsTempFilename);
        if (StrlsTempFilename.isEmpty() || !strlsTempFile.open(QIODevice::ReadWrite))
            return {};
    }
    if (!strlsTempFile.seek(info.sPos))
        return {};
    return strlsTempFile.read(info.sLen);
}

// Follows the cell's reference to its text. Several cells may refer to one text, so v and o need
// not be this cell's own. A reference of zeros or one without an entry reads as empty, while one
// outside the data throws.
QString TStataObj::longString(int varNum)
{
    // A text given to the record being edited, not yet posted.
    if (editMode) {
        const auto pending = m_pendingStrls.find(varNum);
        if (pending != m_pendingStrls.end())
            return pending->second;
    }
    std::uint64_t v = 0, o = 0;
    if (!strlReference(varNum, v, o) || v == 0 || o == 0)
        return {};
    if (v > varList.size() || o > static_cast<std::uint64_t>(NbRecords))
        damaged(QStringLiteral("observation %1 of %2 refers to the long string (%3, %4), outside the data")
                    .arg(recordNum).arg(varList[static_cast<std::size_t>(varNum)].vname).arg(v).arg(o));
    const TStrlsInfo *info = nullptr;
    // An observation sharing a text whose own observation was given a new
    // one still reads the file's text.
    if (v != static_cast<std::uint64_t>(varNum) + 1 || o != static_cast<std::uint64_t>(recordNum)) {
        const auto original = m_originalStrls.find({v, o});
        if (original != m_originalStrls.end())
            info = &original->second;
    }
    if (!info) {
        const auto &index = varList[static_cast<std::size_t>(v - 1)].vStrlsIndex;
        // The binary search needs vStrlsIndex sorted by observation number.
        const auto it = std::lower_bound(index.begin(), index.end(), o,
                                         [](const auto &entry, std::uint64_t key) { return entry.first < key; });
        if (it == index.end() || it->first != o)
            return {};
        info = &it->second;
    }
    if (info->sT != 130)
        return {};
    const QByteArray bytes = gsoBytes(*info);
    // The stored length may include a closing NUL, which must not become part of the text.
    const int nul = bytes.indexOf('\0');
    return decodeText(bytes.constData(), static_cast<std::size_t>(nul >= 0 ? nul : bytes.size()));
}

// ReturnLabel matters for plain numbers alone: it gives the label instead of the number and
// "Missing" instead of an empty text. Strings ignore it, and a missing date is empty either way.
QString TStataObj::ReadVarAsString(int varNum, bool ReturnLabel)
{
    const unsigned char *p = valueBytes(varNum);
    if (!p)
        return {};
    const TVarInfo &var = varList[static_cast<std::size_t>(varNum)];
    switch (var.VarType) {
    case vtString: {
        // A string that fills its whole width has no NUL, so the search must stop at vsize.
        const void *nul = std::memchr(p, 0, static_cast<std::size_t>(var.vsize));
        const std::size_t size = nul ? static_cast<std::size_t>(static_cast<const unsigned char *>(nul) - p)
                                     : static_cast<std::size_t>(var.vsize);
        return decodeText(reinterpret_cast<const char *>(p), size);
    }
    case vtStringL:
        return longString(varNum);
    case vtDate:
    case vtDateTime: {
        Stored s;
        if (!storedNumber(varNum, s) || s.missing)
            return {};
        if (var.VarType == vtDateTime)
            return dateTimeText(s.value);
        if (isDailyFormat(var.vformat))
            return dateText(s.value);
        return numberText(s.value, s.integral);
    }
    default: {
        Stored s;
        if (!storedNumber(varNum, s))
            return {};
        if (s.missing)
            return ReturnLabel ? kMissingText : QString();
        if (ReturnLabel) {
            const QString label = labelFor(var, s.value);
            if (!label.isNull())
                return label;
        }
        return numberText(s.value, s.integral);
    }
    }
}

QString TStataObj::ReadVarAsString(const QString &VarName, bool ReturnLabel)
{
    const int i = IndexOfVar(VarName);
    return i < 0 ? QString() : ReadVarAsString(i, ReturnLabel);
}

QString TStataObj::ReadVarAsWideString(int varNum, bool ReturnLabel)
{
    // Differs from ReadVarAsString in one case: a missing date stored in 4 bytes reads "Missing",
    // even when no label was asked for.
    const unsigned char *p = valueBytes(varNum);
    if (p && varList[static_cast<std::size_t>(varNum)].VarType == vtDate && varList[static_cast<std::size_t>(varNum)].vsize == 4) {
        Stored s;
        if (storedNumber(varNum, s) && s.missing)
            return kMissingText;
    }
    return ReadVarAsString(varNum, ReturnLabel);
}

QString TStataObj::ReadVarAsWideString(const QString &VarName, bool ReturnLabel)
{
    const int i = IndexOfVar(VarName);
    return i < 0 ? QString() : ReadVarAsWideString(i, ReturnLabel);
}

// Without Original, whatever cannot be given as an integer becomes IntegerMissingValue. With it, a
// cell without a usable integer gives 0 and a missing code comes back as its raw number, such as
// 101 for a byte.
std::int32_t TStataObj::ReadVarAsInteger(int varNum, bool Original)
{
    const std::int32_t fallback = Original ? 0 : IntegerMissingValue;
    Stored s;
    if (!storedNumber(varNum, s))
        return fallback;
    const StataVarType type = varList[static_cast<std::size_t>(varNum)].VarType;
    // Floats, doubles and date-times are refused even when their value is whole.
    const bool served = type == vtbyte || type == vtSmallInt || type == vtLongInt || type == vtDate;
    if (!served)
        return fallback;
    if (!Original && s.missing)
        return IntegerMissingValue;
    // A date stored as a number that is no whole 32-bit integer has none to give.
    if (!(s.value == std::trunc(s.value)) || s.value < -2147483648.0 || s.value > 2147483647.0)
        return fallback;
    return static_cast<std::int32_t>(s.value);
}

std::int32_t TStataObj::ReadVarAsInteger(const QString &VarName, bool Original)
{
    const int i = IndexOfVar(VarName);
    // An unknown name gives the missing value even with Original, unlike an index out of range,
    // which gives 0.
    return i < 0 ? IntegerMissingValue : ReadVarAsInteger(i, Original);
}

// Unlike ReadVarAsInteger this serves all numeric storages, dates included. With Original a
// missing code is returned as a plain number, so the caller has to recognise it.
double TStataObj::readFloatSlow(int varNum, bool Original)
{
    Stored s;
    if (!storedNumber(varNum, s))
        return Original ? 0.0 : SystemMissingValue;
    if (!Original && s.missing)
        return SystemMissingValue;
    return s.value;
}

double TStataObj::ReadVarAsFloat(const QString &VarName, bool Original)
{
    const int i = IndexOfVar(VarName);
    return i < 0 ? SystemMissingValue : ReadVarAsFloat(i, Original);
}

// ---------------------------------------------------------------------------
// Names and value labels

int TStataObj::IndexOfVar(const QString &VarName) const
{
    const auto it = VarIndex.find(VarName);
    return it == VarIndex.end() ? -1 : it->second;
}

void TStataObj::GetVarList(QStringList &AList) const
{
    AList.clear();
    for (const TVarInfo &var : varList)
        AList.append(var.vname);
}

QString TStataObj::GetLabel(const QString &VarName, std::int32_t Value) const
{
    // The fallback when the variable, its list or the value is not found: the number itself as
    // text.
    QString result = QString::number(Value);
    for (const TVarInfo &var : varList) {
        if (var.vname != VarName)
            continue;
        const auto list = AllLabelLists.find(var.valueLabelName);
        if (list != AllLabelLists.end())
            for (const VLabels &entry : list->second)
                if (entry.vlNum == Value)
                    return entry.vlName;
        break;
    }
    return result;
}

// Also replaces the display format so that the labels fit: at least 8 and at most 40 wide, so a
// longest label of 12 gives "%-12.0g". The list should be in place before the call, or the width
// stays 8.
void TStataObj::AssociateLabelList(const QString &VarName, const QString &LabelListName)
{
    for (TVarInfo &var : varList) {
        if (var.vname != VarName)
            continue;
        var.valueLabelName = LabelListName;
        var.vformat = QStringLiteral("%-8.0g");
        const auto list = AllLabelLists.find(LabelListName);
        if (list != AllLabelLists.end()) {
            qsizetype width = 8;
            for (const VLabels &entry : list->second)
                width = std::max(width, entry.vlName.size());
            var.vformat = QStringLiteral("%-%1.0g").arg(std::min<qsizetype>(width, 40));
        }
    }
}

// In an existing list an empty name removes every entry with that number, and any other name is
// appended. Lookups take the first match, so to replace a label remove the old one first.
void TStataObj::AddLabel(const QString &LabelListName, std::int32_t labelNum, const QString &labelName)
{
    const auto it = AllLabelLists.find(LabelListName);
    if (it == AllLabelLists.end()) {
        AllLabelLists.emplace(LabelListName, TLabelList{VLabels{labelNum, labelName}});
        return;
    }
    TLabelList &list = it->second;
    if (labelName.isEmpty())
        std::erase_if(list, [labelNum](const VLabels &e) { return e.vlNum == labelNum; });
    else
        list.push_back(VLabels{labelNum, labelName});
}

void TStataObj::CopyLabelLists(const std::map<QString, TLabelList, StataNameLess> &OtherLabelLists)
{
    // Replaces all lists at once; the variables keep their list names, which may then match
    // nothing.
    AllLabelLists = OtherLabelLists;
}

// Tells whether the cell refers to its own text and not to one shared from another cell: the first
// variable in observation 5 must hold (1, 5). A cell that has no reference counts as original.
bool TStataObj::isStrlsOriginal(int varNum)
{
    std::uint64_t v = 0, o = 0;
    if (!strlReference(varNum, v, o))
        return true;
    return v == static_cast<std::uint64_t>(varNum) + 1 && recordNum > 0 && o == static_cast<std::uint64_t>(recordNum);
}

bool TStataObj::isStrlsOriginal(const QString &VarName)
{
    const int i = IndexOfVar(VarName);
    return i < 0 ? true : isStrlsOriginal(i);
}
