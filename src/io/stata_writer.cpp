// Writing Stata files: release 113 (the layout of Stata 8 to 12) and the
// tagged releases 117 and 118, new or rewritten from the file read.
#include "io/stata_writer.h"

#include "io/stata_reader.h"
#include "io/text_export.h"
#include "io/variable_names.h"

#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/startup_state.h"
#include "platform/codepage.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include <unistd.h>

// The source of the time stamp, replaceable so that a caller can fix the time written.
// StataTimestamp falls back to the current time when it is set to an empty function.
std::function<QDateTime()> TStataObj::StataClock = [] { return QDateTime::currentDateTime(); };

namespace {

// Observations and long strings move in pieces of this size.
constexpr qint64 kPiece = 4 << 20;
constexpr int kMaxVariables = 32767;
constexpr int kMaxNameLength = 32;
// Longest text of a value label or a long string that the writer keeps.
constexpr qsizetype kMaxLabelText = 32000;
// Just under 2^31, so the text and the NUL added after it still fit the 4-byte length of a GSO.
constexpr qsizetype kMaxLongString = 0x7FFFFFF0;

// Plain ASCII letters on purpose: QChar's own letter test would accept accented letters too.
// FixStataName folds accents before it comes to this test.
bool isNameLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool isNameCharacter(QChar c)
{
    return isNameLetter(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

// A name is valid with 1 to 32 characters, the first a letter or an underscore and the rest
// letters, digits or underscores. It says nothing about repeats, which fixNames handles
// separately.
bool isValidName(const QString &name)
{
    if (name.isEmpty() || name.size() > kMaxNameLength || !(isNameLetter(name.front()) || name.front() == QLatin1Char('_')))
        return false;
    return std::all_of(name.begin(), name.end(), isNameCharacter);
}

// name followed by the number, its end given up when both would pass 32
// characters.
QString numbered(const QString &name, int number)
{
    const QString digits = QString::number(number);
    // A short name just grows, "age" with 2 giving "age2". A 32-character name loses its last
    // character to make room for the digit, so the result stays within the limit.
    return name.left(kMaxNameLength - digits.size()) + digits;
}

// Control characters count as well as spaces, so stray NULs or tabs at the ends of a name are
// dropped and do not turn into underscores.
bool isTrimmed(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Control;
}

// The system's reason for a failed write. A write that stopped part-way
// (the disk filled up) reports none; one more byte at the end meets the
// error again. The file is thrown away afterwards.
QString systemReason(QFileDevice &file, const QString &fallback)
{
    const int fd = file.handle();
    if (fd >= 0) {
        const off_t end = ::lseek(fd, 0, SEEK_END);
        const char byte = 0;
        // The extra byte goes after the end, so it needs new space just as the failed write did.
        // When it succeeds there is no system error to report and the caller's fallback text is
        // used.
        if (end >= 0 && ::pwrite(fd, &byte, 1, end) < 0)
            return QString::fromLocal8Bit(std::strerror(errno));
    }
    return fallback;
}

} // namespace

namespace stata {

// Turns a one-byte type code into the two-byte code of the tagged releases. String widths 1 to 244
// mean the same in both and pass through unchanged; the numeric codes run in the opposite
// direction, 251 to 65530 and 255 to 65526.
std::uint16_t taggedCode(std::uint8_t code113)
{
    switch (code113) {
    case 251: return 65530;
    case 252: return 65529;
    case 253: return 65528;
    case 254: return 65527;
    case 255: return 65526;
    default: return code113;
    }
}

// Writes the 8-byte reference that an observation holds for a long string: v then o, 2 + 6 bytes
// in release 118 and 4 + 4 in release 117. With v = 3 and o = 5, release 118, least significant
// byte first, the bytes are 03 00 05 00 00 00 00 00.
void putReference(unsigned char *p, std::uint64_t v, std::uint64_t o, bool release118, bool bigEndian)
{
    auto put = [bigEndian](unsigned char *at, std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            at[bigEndian ? size - 1 - i : i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
    };
    const int vBytes = release118 ? 2 : 4;
    put(p, v, vBytes);
    put(p + vBytes, o, 8 - vBytes);
}

} // namespace stata

// ---------------------------------------------------------------------------

void StataOutput::failed()
{
    // The first error is kept, since later ones tend to follow from it. Nothing is thrown: the
    // writing methods carry on, and FinalizeStataFile looks at the text before it commits.
    if (m_error.isEmpty())
        m_error = m_out.errorString().isEmpty() ? QStringLiteral("the write failed") : m_out.errorString();
}

// A short write counts as a failure too. A length of zero writes nothing and reports no error.
void StataOutput::bytes(const char *p, qint64 n)
{
    if (n > 0 && m_out.write(p, n) != n)
        failed();
}

void StataOutput::zeros(qint64 n)
{
    static const QByteArray block(4096, '\0');
    while (n > 0) {
        const qint64 piece = std::min<qint64>(n, block.size());
        bytes(block.constData(), piece);
        n -= piece;
    }
}

// Writes the low bytes of v, least significant first, whatever the machine's own order is. The
// size may be at most 8, the length of the buffer.
void StataOutput::le(std::uint64_t v, int size)
{
    char b[8];
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    bytes(b, size);
}

// Overwrites a number written earlier, such as the record count or a map entry, and goes back to
// where writing stood. Without the second seek the next write would land in the middle of the
// file.
void StataOutput::patch(std::int64_t pos, std::uint64_t v, int size)
{
    const std::int64_t end = m_out.pos();
    if (!m_out.seek(pos))
        failed();
    le(v, size);
    if (!m_out.seek(end))
        failed();
}

// ---------------------------------------------------------------------------
// Texts

QByteArray TStataObj::encodeText(const QString &text, qsizetype maxBytes)
{
    if (writeRelease() == 118) {
        QByteArray bytes = text.toUtf8();
        if (bytes.size() > maxBytes) {
            // Never half a character: step back over continuation bytes.
            qsizetype cut = maxBytes;
            // bytes[cut] is the first byte to go. If it is a continuation byte, its character
            // began earlier and has to go whole: when the limit falls between the two bytes of an
            // accented letter, cut moves back one and the letter is dropped.
            while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
                --cut;
            bytes.truncate(cut);
        }
        return bytes;
    }
    // One byte per character in Windows-1252.
    QString kept = text;
    // The limit counts code points, since each becomes one byte. Cutting the QString itself could
    // split a surrogate pair, because it counts UTF-16 units.
    const QList<uint> codes = text.toUcs4();
    if (codes.size() > maxBytes)
        kept = QString::fromUcs4(reinterpret_cast<const char32_t *>(codes.constData()), maxBytes);
    const codepage::Encoded encoded = codepage::encode(kept.toStdString());
    // Adds up over the whole write. beginWrite sets the count to zero and FinalizeStataFile
    // reports it once.
    m_replacedChars += encoded.unencodable;
    return QByteArray::fromStdString(encoded.bytes);
}

// Gives exactly width bytes. The text may take up width - 1 of them, so at least one NUL ends it:
// a field of 33 holds up to 32 bytes of text.
QByteArray TStataObj::fixedField(const QString &text, qsizetype width)
{
    QByteArray bytes = encodeText(text, width - 1);
    bytes.append(QByteArray(width - bytes.size(), '\0'));
    return bytes;
}

// Recodes a string inside an observation, in place. The text may fill the whole width with no NUL
// after it, so the limit here is width and not width - 1 as in fixedField. A field that does not
// look like UTF-8 is left as it is.
void TStataObj::recodeField(unsigned char *p, std::int32_t width)
{
    const void *nul = std::memchr(p, 0, static_cast<std::size_t>(width));
    const std::size_t size = nul ? static_cast<std::size_t>(static_cast<const unsigned char *>(nul) - p)
                                 : static_cast<std::size_t>(width);
    const std::string_view view(reinterpret_cast<const char *>(p), size);
    if (!codepage::looksLikeUtf8(view))
        return;
    const QByteArray bytes = encodeText(QString::fromUtf8(view.data(), static_cast<qsizetype>(size)), width);
    std::memset(p, 0, static_cast<std::size_t>(width));
    std::memcpy(p, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Recodes a long text for the releases with one byte per character. Bytes that do not look like
// UTF-8 are returned unchanged; otherwise the text is cut at its first NUL and gets a new one.
// Callers use it for GSOs of type 130 and copy other types untouched.
QByteArray TStataObj::recodeLongString(QByteArray bytes)
{
    if (writeRelease() == 118)
        return bytes;
    const qsizetype nul = bytes.indexOf('\0');
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(nul >= 0 ? nul : bytes.size()));
    if (!codepage::looksLikeUtf8(view))
        return bytes;
    QByteArray recoded = encodeText(QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size())), kMaxLongString);
    recoded.append('\0');
    return recoded;
}

QString TStataObj::StataTimestamp()
{
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The month names are a fixed table, so the stamp does not depend on the user's language. It
    // is 17 characters long, which with a NUL fills the 18-byte field of release 113.
    const QDateTime now = StataClock ? StataClock() : QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return QString::asprintf("%02d %s %04d %02d:%02d", d.day(), months[(d.month() + 11) % 12], d.year(), t.hour(),
                             t.minute());
}

// ---------------------------------------------------------------------------
// Names

void TStataObj::FixStataName(QString &VarName)
{
    QString name = VarName;
    // Done first, since a percent sign would otherwise end up as an underscore. The steps in order
    // turn " 1st %" into " 1st PCT", "1st PCT", "_1st PCT" and at last "_1st_PCT".
    name.replace(QLatin1Char('%'), QStringLiteral("PCT"));
    qsizetype from = 0, to = name.size();
    while (from < to && isTrimmed(name.at(from)))
        ++from;
    while (to > from && isTrimmed(name.at(to - 1)))
        --to;
    name = FoldAccents(name.mid(from, to - from));
    if (!name.isEmpty()) {
        if (!isNameLetter(name.front()) && name.front() != QLatin1Char('_'))
            name.prepend(QLatin1Char('_'));
        for (QChar &c : name)
            if (!isNameCharacter(c))
                c = QLatin1Char('_');
        // An underscore put in front can meet one that replaced a bad character: "-x" becomes
        // "_-x", then "__x", and here "_x".
        name.replace(QStringLiteral("__"), QStringLiteral("_"));
        name.truncate(kMaxNameLength);
    }
    // A name with nothing left after trimming stays empty here; fixNames replaces it by "Var" and
    // the variable's number.
    VarName = name;
}

// Makes the names valid first and unique second, since two different names can become equal once
// they are fixed. With onlyInvalid the valid names pass the first step unchanged, but a repeated
// one may still get a number.
void TStataObj::fixNames(bool onlyInvalid)
{
    for (std::size_t i = 0; i < varList.size(); ++i) {
        TVarInfo &var = varList[i];
        if (onlyInvalid && isValidName(var.vname))
            continue;
        // A long name is kept as the label rather than lost.
        if (var.vname.size() > kMaxNameLength)
            var.vdesc = var.vname;
        FixStataName(var.vname);
        if (var.vname.isEmpty())
            var.vname = QStringLiteral("Var") + QString::number(i + 1);
    }
    // Repeated names are found among the fixed ones; a number given never
    // takes another variable's name.
    QSet<QString> all;
    for (const TVarInfo &var : varList)
        all.insert(var.vname);
    // Names already given out in this pass. The first variable with a name keeps it, and later
    // ones are numbered.
    QSet<QString> used;
    for (TVarInfo &var : varList) {
        if (used.contains(var.vname)) {
            for (int n = 2;; ++n) {
                const QString candidate = numbered(var.vname, n);
                // Checking against all names as well keeps a number from taking a later variable's
                // name: with a, a, a2 the second a becomes a3, and a2 stays as it is.
                if (!used.contains(candidate) && !all.contains(candidate)) {
                    var.vname = candidate;
                    break;
                }
            }
        }
        used.insert(var.vname);
        all.insert(var.vname);
    }
}

void TStataObj::FixVariableNames()
{
    fixNames(false);
    ReindexVarAndPositions();
}

// ---------------------------------------------------------------------------
// Declarations

void TStataObj::declare(TVarInfo &var, StataVarType type, std::int32_t sizeOrDecimal, bool hasSize)
{
    // Sets the format, the size and both type codes together, so that they cannot disagree. The
    // size decides the record layout and the codes go into the header.
    auto numeric = [&var](const QString &format, int size, std::uint16_t code, std::uint8_t code8) {
        var.vformat = format;
        var.vsize = size;
        var.vtypew = code;
        var.vtypew8 = code8;
    };
    auto decimalFormat = [&] {
        // Without a size two decimals are used, while a given 0 really means none. A negative
        // number is taken as 0.
        const int d = hasSize ? std::max(sizeOrDecimal, 0) : 2;
        // The width is at least 10 and leaves room for the point and a leading digit: 2 decimals
        // give "%10.2f", 9 give "%11.9f". Since the width has two digits, the "%10" made by the
        // first arg is a higher place marker than %2, so the second arg fills %2.
        return QStringLiteral("%%1.%2f").arg(std::max(10, d + 2)).arg(d);
    };
    // Sets VarType too, because the long-string case falls back on it when the release has no long
    // strings.
    auto shortString = [&](int size, const QString &format) {
        var.VarType = vtString;
        var.vformat = format;
        var.vsize = size;
        var.vtypew = static_cast<std::uint16_t>(size);
        var.vtypew8 = static_cast<std::uint8_t>(std::min(size, 244));
    };
    var.VarType = type;
    switch (type) {
    case vtString: {
        // Without a size: the widest string every release holds.
        int size = hasSize ? std::max(sizeOrDecimal, 1) : 244;
        // The limit depends on the release: 244 characters before version 13 and 2045 from then
        // on. Both limits tell the user that the size was reduced.
        if (StataVersion < 13 && size > 244) {
            ShowInfoMessage(QStringLiteral("Size reduced to 244 characters"));
            size = 244;
        } else if (StataVersion >= 13 && size > 2045) {
            ShowInfoMessage(QStringLiteral("Size reduced to 2045 characters"));
            size = 2045;
        }
        shortString(size, QStringLiteral("%%1s").arg(size));
        break;
    }
    case vtStringL:
        if (StataVersion < 13) {
            ShowInfoMessage(QStringLiteral("Long strings are not supported in STATA 8 to 12. "
                                           "Long strings are converted to short strings."));
            shortString(244, QStringLiteral("%-244s"));
        } else {
            numeric(QStringLiteral("%10s"), 8, 32768, 0);
        }
        break;
    case vtbyte: numeric(QStringLiteral("%8.0g"), 1, 65530, 251); break;
    case vtLongInt: numeric(QStringLiteral("%8.0g"), 4, 65528, 253); break;
    case vtSmallInt: numeric(QStringLiteral("%8.0g"), 2, 65529, 252); break;
    case vtFloat: numeric(decimalFormat(), 4, 65527, 254); break;
    case vtDate: numeric(QStringLiteral("%td"), 4, 65528, 253); break;
    case vtDateTime:
        if (StataVersion < 13) {
            // Release 113 knows no date-times.
            ShowInfoMessage(QStringLiteral("DateTime format is not supported in STATA 8 to 12. "
                                           "DateTime format is converted to Date format."));
            // The type was set to vtDateTime before the switch, so it has to be put back to match
            // the 4-byte date storage chosen here.
            var.VarType = vtDate;
            numeric(QStringLiteral("%td"), 4, 65528, 253);
        } else {
            // A date-time counts milliseconds, which soon outgrow 4 bytes, so it is stored as a
            // double.
            numeric(QStringLiteral("%tc"), 8, 65526, 255);
        }
        break;
    case vtDouble: numeric(decimalFormat(), 8, 65526, 255); break;
    }
}

bool TStataObj::roomForVariable() const
{
    if (varList.size() >= static_cast<std::size_t>(kMaxVariables)) {
        ShowErrorMessage(QStringLiteral("Too many variables for a Stata file"));
        return false;
    }
    return true;
}

// Places the variable right after the last one, so sizes 4 and 8 put a third variable at 12. The
// size must therefore be final before the call, and NbVar is kept equal to the length of the list.
void TStataObj::appendVariable(TVarInfo &&var)
{
    var.vPosition = varList.empty() ? 0 : varList.back().vPosition + varList.back().vsize;
    varList.push_back(std::move(var));
    NbVar = static_cast<std::int32_t>(varList.size());
}

void TStataObj::addDeclared(const QString &name, const QString &desc, StataVarType type,
                            std::int32_t sizeOrDecimal, bool hasSize)
{
    if (!roomForVariable())
        return;
    TVarInfo var;
    var.vname = name;
    FixStataName(var.vname);
    var.vdesc = desc;
    declare(var, type, sizeOrDecimal, hasSize);
    // Entered before the move below, which takes the name out of var, and with the index that var
    // is about to get. emplace does not replace an entry, so a repeated name keeps pointing at the
    // first variable until the names are fixed and reindexed.
    VarIndex.emplace(var.vname, static_cast<int>(varList.size()));
    appendVariable(std::move(var));
}

void TStataObj::AddVariable(const QString &AVarName, const QString &AVarDesc, StataVarType AVarType,
                            std::int32_t SizeOrDecimal)
{
    // The flag tells a given 0 from no value at all: 0 here means no decimals, or the smallest
    // string width of 1, while the overload without a size gets the defaults of declare.
    addDeclared(AVarName, AVarDesc, AVarType, SizeOrDecimal, true);
}

void TStataObj::AddVariable(const QString &AVarName, const QString &AVarDesc, StataVarType AVarType)
{
    addDeclared(AVarName, AVarDesc, AVarType, 0, false);
}

// Copies the description of a variable, often from another Stata object. Its position and its
// index of long strings are not taken over, because they belong to the source's records.
void TStataObj::AddVariable(const TVarInfo &AVarInfo)
{
    if (!roomForVariable())
        return;
    TVarInfo var;
    var.vname = AVarInfo.vname;
    FixStataName(var.vname);
    var.VarType = AVarInfo.VarType;
    var.vtypew = AVarInfo.vtypew;
    var.vtypew8 = AVarInfo.vtypew8;
    var.vformat = AVarInfo.vformat;
    var.vdesc = AVarInfo.vdesc;
    var.vsize = AVarInfo.vsize;
    var.valueLabelName = AVarInfo.valueLabelName;

    // The storage made fit for the release written: a variable read from
    // another release may carry only one of the two type codes, or a width
    // this release cannot hold.
    switch (var.VarType) {
    case vtString: {
        // declare puts in a default format along with the new width, so the variable's own format
        // is saved and put back unless it is empty.
        const QString format = var.vformat;
        declare(var, vtString, var.vsize, true);
        if (!format.isEmpty())
            var.vformat = format;
        break;
    }
    case vtStringL:
        declare(var, vtStringL, 0, false);
        break;
    case vtDateTime:
        if (StataVersion < 13) {
            declare(var, vtDateTime, 0, false);
            break;
        }
        [[fallthrough]];
    default: {
        // The one-byte code is the leading one. If it holds no numeric code it is derived from the
        // two-byte code, with double for anything unknown; the other code and the size then follow
        // from it, so the three agree.
        std::uint8_t code = var.vtypew8;
        if (code < 251) {
            switch (var.vtypew) {
            case 65530: code = 251; break;
            case 65529: code = 252; break;
            case 65528: code = 253; break;
            case 65527: code = 254; break;
            default: code = 255; break;
            }
        }
        var.vtypew8 = code;
        var.vtypew = stata::taggedCode(code);
        var.vsize = code == 251 ? 1 : code == 252 ? 2 : code == 255 ? 8 : 4;
        break;
    }
    }
    appendVariable(std::move(var));
}

// ---------------------------------------------------------------------------
// The file being written

bool TStataObj::ensureStrlsTemp(bool empty)
{
    if (StrlsTempFilename.isEmpty()) {
        // A unique name in the program's own work folder: two objects or two
        // copies of the program never share one.
        QString folder = UserWorkFolder;
        if (folder.isEmpty() || !QDir(folder).exists())
            folder = QDir::tempPath() + QLatin1Char('/');
        QTemporaryFile temp(folder + QStringLiteral("tempStata-XXXXXX.strls"));
        // The QTemporaryFile is only there to claim a unique name. It is destroyed at the end of
        // this block and would otherwise delete the file that strlsTempFile is about to open.
        temp.setAutoRemove(false);
        if (!temp.open())
            return false;
        StrlsTempFilename = temp.fileName();
        // A fresh name has to reach the open call below, even if strlsTempFile is still open on an
        // earlier file.
        empty = true;
    }
    if (strlsTempFile.isOpen() && !empty)
        return true;
    strlsTempFile.close();
    strlsTempFile.setFileName(StrlsTempFilename);
    QIODevice::OpenMode mode = QIODevice::ReadWrite;
    if (empty)
        mode |= QIODevice::Truncate;
    return strlsTempFile.open(mode);
}

void TStataObj::discardWrite()
{
    // Destroying an uncommitted QSaveFile removes its temporary file.
    stataFileWrite.reset();
}

// Resets what belongs to a single write and opens the target as a QSaveFile, which leaves an
// existing file untouched until commit. A new file starts with no edited long strings; a rewrite
// keeps them, since they are the edits to be saved.
bool TStataObj::beginWrite(const QString &FileName, std::uint8_t VersionNo, bool isNew)
{
    discardWrite();
    StataVersion = VersionNo;
    NewStataFilename = FileName;
    m_writingNew = isNew;
    m_recordsWritten = 0;
    m_replacedChars = 0;
    m_writeError.clear();
    m_writeMap.fill(0);
    m_writeDataPosition = 0;
    recordIndex = 0;
    m_relinkedStrls.clear();

    auto out = std::make_unique<QSaveFile>(FileName);
    bool ok = !FileName.isEmpty() && !QFileInfo(FileName).isDir() && out->open(QIODevice::WriteOnly);
    if (ok && isNew) {
        m_editedStrls.clear();
        ok = ensureStrlsTemp(true);
    }
    if (!ok) {
        ShowErrorMessage(QStringLiteral("Cannot create stata file."));
        NewStataFilename.clear();
        return false;
    }
    // Set only on success. The later steps test this pointer, so after a failed start they do
    // nothing.
    stataFileWrite = std::move(out);
    return true;
}

bool TStataObj::CreateStataFile(const QString &FileName, std::uint8_t VersionNo)
{
    return beginWrite(FileName, VersionNo, true);
}

// Call it once, after the variables are complete and before the observations are written. Names
// are settled first, then positions, then the header, because each step uses the one before. NRec
// is provisional: the finalizing step puts in the number of records written.
void TStataObj::StoreHeader(std::int64_t NRec)
{
    editMode = false;
    if (!stataFileWrite)
        return;
    // A new file never holds an invalid or repeated name; a file rewritten
    // keeps the names it was read with.
    if (m_writingNew)
        fixNames(true);
    NbRecords = NRec;
    ReindexVarAndPositions();
    if (writeRelease() == 113)
        WriteOldHeader(NRec);
    else
        WriteTaggedHeader(NRec);
}

// Writes the layout that readRelease113 reads: lists of one field for all variables, one list
// after the other, and not one descriptor for each variable.
void TStataObj::WriteOldHeader(std::int64_t NRec)
{
    StataOutput out(*stataFileWrite, m_writeError);
    out.u8(113);
    out.u8(2);  // least significant byte first
    out.u8(1);
    out.u8(0);
    out.u16(static_cast<std::uint16_t>(varList.size()));
    // Remembered so that FinalizeOldFile can overwrite the count.
    recordIndex = out.pos();
    out.u32(static_cast<std::uint32_t>(std::clamp<std::int64_t>(NRec, 0, 0xFFFFFFFF)));
    out.bytes(fixedField(dataLabelStr, 81));
    out.bytes(fixedField(StataTimestamp(), 18));
    for (const TVarInfo &var : varList)
        out.u8(var.vtypew8);
    for (const TVarInfo &var : varList)
        out.bytes(fixedField(var.vname, 33));
    // One 2-byte entry for each variable and one more to end the list; all zeros means that the
    // data are not marked as sorted.
    out.zeros(2 * (static_cast<qint64>(varList.size()) + 1));
    for (const TVarInfo &var : varList)
        out.bytes(fixedField(var.vformat, 12));
    for (const TVarInfo &var : varList)
        out.bytes(fixedField(var.valueLabelName, 33));
    for (const TVarInfo &var : varList)
        out.bytes(fixedField(var.vdesc, 81));
    out.zeros(5);  // no expansion fields
    // Also the sign that a description was stored: FinalizeStataFile refuses to finish while this
    // is 0.
    m_writeDataPosition = out.pos();
}

// Writes everything up to the open "<data>" tag. The observations follow directly, and
// FinalizeTaggedFile closes the tag, adds the remaining sections and fills in the map.
void TStataObj::WriteTaggedHeader(std::int64_t NRec)
{
    const bool r118 = writeRelease() == 118;
    StataOutput out(*stataFileWrite, m_writeError);
    out.tag("<stata_dta><header><release>");
    out.tag(r118 ? "118" : "117");
    out.tag("</release><byteorder>LSF</byteorder><K>");
    out.u16(static_cast<std::uint16_t>(varList.size()));
    out.tag("</K><N>");
    recordIndex = out.pos();
    if (r118)
        out.u64(static_cast<std::uint64_t>(std::max<std::int64_t>(NRec, 0)));
    else
        out.u32(static_cast<std::uint32_t>(std::clamp<std::int64_t>(NRec, 0, 0xFFFFFFFF)));
    out.tag("</N><label>");
    // The limits match the length fields below: 80 bytes fit a one-byte length, while 320 need the
    // two bytes of release 118.
    const QByteArray label = encodeText(dataLabelStr, r118 ? 320 : 80);
    if (r118)
        out.u16(static_cast<std::uint16_t>(label.size()));
    else
        out.u8(static_cast<std::uint8_t>(label.size()));
    out.bytes(label);
    out.tag("</label><timestamp>");
    const QByteArray stamp = StataTimestamp().toLatin1();
    out.u8(static_cast<std::uint8_t>(stamp.size()));
    out.bytes(stamp);
    out.tag("</timestamp></header>");

    m_writeMap.fill(0);
    m_writeMap[1] = out.pos();
    out.tag("<map>");
    // The map stands before the sections it describes, so room is kept for its 14 entries of 8
    // bytes, 112 in all, and filled in at the end. Entry 0 stays 0, the start of the file.
    out.zeros(14 * 8);
    out.tag("</map>");

    const int nameWidth = r118 ? 129 : 33;
    // Taken before the opening tag, as are the positions of the sections below, because the reader
    // looks for the tag exactly at the mapped position.
    m_writeMap[2] = out.pos();
    out.tag("<variable_types>");
    for (const TVarInfo &var : varList)
        out.u16(var.vtypew);
    out.tag("</variable_types>");
    m_writeMap[3] = out.pos();
    out.tag("<varnames>");
    for (const TVarInfo &var : varList)
        out.bytes(fixedField(var.vname, nameWidth));
    out.tag("</varnames>");
    m_writeMap[4] = out.pos();
    out.tag("<sortlist>");
    out.zeros(2 * (static_cast<qint64>(varList.size()) + 1));
    out.tag("</sortlist>");
    m_writeMap[5] = out.pos();
    out.tag("<formats>");
    for (const TVarInfo &var : varList)
        out.bytes(fixedField(var.vformat, r118 ? 57 : 49));
    out.tag("</formats>");
    m_writeMap[6] = out.pos();
    out.tag("<value_label_names>");
    for (const TVarInfo &var : varList)
        out.bytes(fixedField(var.valueLabelName, nameWidth));
    out.tag("</value_label_names>");
    m_writeMap[7] = out.pos();
    out.tag("<variable_labels>");
    for (const TVarInfo &var : varList)
        out.bytes(fixedField(var.vdesc, r118 ? 321 : 81));
    out.tag("</variable_labels>");
    m_writeMap[8] = out.pos();
    out.tag("<characteristics></characteristics>");
    m_writeMap[9] = out.pos();
    out.tag("<data>");
    m_writeDataPosition = out.pos();
}

// Copies the observations from the mapped file. Source and target use the same positions and
// record size, so the variables must be those of the file read. StoreHeader has to come first, and
// writeReadStrls later uses the list of relinked strings built here.
void TStataObj::BlockMoveData()
{
    if (!stataFileWrite || !m_map || recordSize <= 0)
        return;
    const std::int64_t total = m_fileRecords * recordSize;
    const unsigned char *from = m_map + dataPosition;
    StataOutput out(*stataFileWrite, m_writeError);
    m_relinkedStrls.clear();
    // An observation that shares a long string whose own observation was
    // given a new text gets a GSO of its own holding the file's text.
    const bool relink = !m_writingNew && !m_originalStrls.empty();
    const bool r118 = StataVersion > 13;
    // String fields need a look when the release written keeps one byte per character, since the
    // file may hold UTF-8 in them.
    const bool recode = !r118 && std::any_of(varList.begin(), varList.end(),
                                              [](const TVarInfo &var) { return var.VarType == vtString; });
    // With nothing to turn around, relink or recode, the bytes go out as they are, without a copy
    // of each piece.
    if (!m_swap && !relink && !recode) {
        for (std::int64_t off = 0; off < total; off += kPiece)
            out.bytes(reinterpret_cast<const char *>(from + off), std::min<std::int64_t>(kPiece, total - off));
        m_recordsWritten = m_fileRecords;
        return;
    }
    // Gives an observation its own reference when the text it shares was edited elsewhere. Say
    // observations 1 and 5 of variable 2 both refer to (2, 1) and observation 1 gets a new text:
    // observation 5 is turned to (2, 5), and the old text is noted for it. An observation that
    // refers to itself or already has its own GSO is left alone.
    auto relinked = [&](std::size_t varIndex, std::int64_t obs, const unsigned char *source, unsigned char *target) {
        std::uint64_t v = 0, o = 0;
        decodeReference(source, v, o);
        const auto original = m_originalStrls.find({v, o});
        const std::pair<std::uint64_t, std::uint64_t> own{varIndex + 1, static_cast<std::uint64_t>(obs)};
        if (original == m_originalStrls.end() || std::pair{v, o} == own
            || hasLongString(static_cast<int>(varIndex), own.second) || m_relinkedStrls.count(own))
            return false;
        m_relinkedStrls.emplace(own, original->second);
        stata::putReference(target, own.first, own.second, r118, false);
        return true;
    };
    // The file read may be big-endian; the file written is not: each
    // number and each half of a long-string reference is turned around.
    const std::int64_t perPiece = std::max<std::int64_t>(1, kPiece / recordSize);
    // Holds a copy, since the fields are changed in place and the mapped file must stay as it is.
    // A piece is made of whole records, and of at least one even if a record is larger than
    // kPiece.
    std::vector<unsigned char> piece;
    for (std::int64_t first = 0; first < m_fileRecords; first += perPiece) {
        const std::int64_t count = std::min(perPiece, m_fileRecords - first);
        piece.assign(from + first * recordSize, from + (first + count) * recordSize);
        for (std::int64_t r = 0; r < count; ++r) {
            unsigned char *record = piece.data() + r * recordSize;
            const unsigned char *source = from + (first + r) * recordSize;
            for (std::size_t i = 0; i < varList.size(); ++i) {
                const TVarInfo &var = varList[i];
                unsigned char *p = record + var.vPosition;
                if (var.VarType == vtString) {
                    if (recode)
                        recodeField(p, var.vsize);
                    continue;
                }
                if (var.VarType == vtStringL) {
                    // Observations count from 1, hence the + 1. A relinked reference is already
                    // written least significant byte first, so it must skip the swap below.
                    if (relink && relinked(i, first + r + 1, source + var.vPosition, p))
                        continue;
                    if (m_swap) {
                        // v and o are two numbers and are turned around separately; reversing all
                        // 8 bytes at once would exchange them.
                        const int vBytes = r118 ? 2 : 4;
                        std::reverse(p, p + vBytes);
                        std::reverse(p + vBytes, p + 8);
                    }
                } else if (m_swap) {
                    std::reverse(p, p + var.vsize);
                }
            }
        }
        out.bytes(reinterpret_cast<const char *>(piece.data()), count * recordSize);
    }
    m_recordsWritten = m_fileRecords;
}

// Writes one GSO in the layout that readTagged expects. The length covers the bytes as given, so
// for type 130 the caller must already have added the closing NUL.
void TStataObj::writeGso(std::uint64_t v, std::uint64_t o, std::uint8_t type, const QByteArray &bytes)
{
    StataOutput out(*stataFileWrite, m_writeError);
    out.tag("GSO");
    out.u32(static_cast<std::uint32_t>(v));
    if (writeRelease() == 118)
        out.u64(o);
    else
        out.u32(static_cast<std::uint32_t>(o));
    out.u8(type);
    out.u32(static_cast<std::uint32_t>(bytes.size()));
    out.bytes(bytes);
}

// Adds the text to the end of the temporary file and points the variable's index at it. An older
// text of the same observation stays in the file unused. On a failed write the method returns
// before the index or the edited texts change, so both keep their last good state.
void TStataObj::WriteStrLValue(int varIndex, const QString &text, std::int64_t o)
{
    if (varIndex < 0 || varIndex >= static_cast<int>(varList.size()) || o < 1)
        return;
    if (!ensureStrlsTemp(false)) {
        ShowErrorMessage(QStringLiteral("Cannot write the long strings to %1: %2")
                             .arg(StrlsTempFilename, strlsTempFile.errorString()));
        return;
    }
    const bool r118 = StataVersion > 13;
    QByteArray bytes = encodeText(text, kMaxLongString);
    bytes.append('\0');
    const std::int64_t start = strlsTempFile.size();
    QString error;
    if (!strlsTempFile.seek(start))
        error = strlsTempFile.errorString();
    StataOutput out(strlsTempFile, error);
    out.tag("GSO");
    out.u32(static_cast<std::uint32_t>(varIndex + 1));
    if (r118)
        out.u64(static_cast<std::uint64_t>(o));
    else
        out.u32(static_cast<std::uint32_t>(o));
    out.u8(130);
    out.u32(static_cast<std::uint32_t>(bytes.size()));
    out.bytes(bytes);
    if (error.isEmpty() && !strlsTempFile.flush())
        error = strlsTempFile.errorString();
    if (!error.isEmpty()) {
        ShowErrorMessage(QStringLiteral("Cannot write the long strings to %1: %2").arg(StrlsTempFilename, error));
        return;
    }

    TStrlsInfo info;
    info.sT = 130;
    info.sLen = static_cast<std::uint32_t>(bytes.size());
    // The text begins after the GSO header: 3 + 4 + 8 + 1 + 4 = 20 bytes in release 118 and 16
    // with the 4-byte o.
    info.sPos = start + (r118 ? 20 : 16);
    info.sInternal = false;
    auto &index = varList[static_cast<std::size_t>(varIndex)].vStrlsIndex;
    const auto key = static_cast<std::uint64_t>(o);
    // Inserting at this place keeps the index sorted with one entry per observation, as the other
    // searches need.
    auto it = std::lower_bound(index.begin(), index.end(), key,
                               [](const auto &entry, std::uint64_t k) { return entry.first < k; });
    if (it != index.end() && it->first == key)
        it->second = info;
    else
        index.insert(it, {key, info});
    // The text is kept unencoded, so that the finalizing step can encode it for the release it
    // writes.
    m_editedStrls[{static_cast<std::uint64_t>(varIndex) + 1, key}] = text;
}

// True when this observation has a GSO of its own, edited or in the index. varIndex must be valid,
// as it is used without a check; an entry of type 0 counts as none.
bool TStataObj::hasLongString(int varIndex, std::uint64_t o) const
{
    if (m_editedStrls.count({static_cast<std::uint64_t>(varIndex) + 1, o}))
        return true;
    const auto &index = varList[static_cast<std::size_t>(varIndex)].vStrlsIndex;
    const auto it = std::lower_bound(index.begin(), index.end(), o,
                                     [](const auto &entry, std::uint64_t k) { return entry.first < k; });
    return it != index.end() && it->first == o && it->second.sT != 0;
}

// Takes over an edited text for one observation. The file's own entry is put aside in
// m_originalStrls the first time it is replaced, because other observations may refer to it;
// BlockMoveData finds it there and an emptied text brings it back.
void TStataObj::commitLongString(int varIndex, const QString &text, std::int64_t o)
{
    if (varIndex < 0 || varIndex >= static_cast<int>(varList.size()) || o < 1)
        return;
    const std::pair<std::uint64_t, std::uint64_t> key{static_cast<std::uint64_t>(varIndex) + 1,
                                                      static_cast<std::uint64_t>(o)};
    auto &index = varList[static_cast<std::size_t>(varIndex)].vStrlsIndex;
    const auto it = std::lower_bound(index.begin(), index.end(), key.second,
                                     [](const auto &entry, std::uint64_t k) { return entry.first < k; });
    const bool present = it != index.end() && it->first == key.second;
    if (text.isEmpty()) {
        // The observation refers to no text now; the file's own text comes
        // back for the observations that still refer to it.
        m_editedStrls.erase(key);
        const auto original = m_originalStrls.find(key);
        if (original != m_originalStrls.end()) {
            if (present)
                it->second = original->second;
            m_originalStrls.erase(original);
        } else if (present && !it->second.sInternal) {
            index.erase(it);
        }
        return;
    }
    // Other observations may share the file's text of this GSO: they keep it.
    if (present && it->second.sInternal && !m_originalStrls.count(key))
        m_originalStrls.emplace(key, it->second);
    // Must follow the saving of the original, because this call overwrites the index entry.
    WriteStrLValue(varIndex, text, o);
}

// Every long string an observation of the file read refers to, from the
// edited texts where there is one, else as the file (or the temporary
// file) holds it.
void TStataObj::writeReadStrls()
{
    // The set merges observations that share a text, so it is written once, and it yields the keys
    // in the order of v and then o.
    std::set<std::pair<std::uint64_t, std::uint64_t>> keys;
    std::vector<std::int64_t> strlOffsets;
    for (const TVarInfo &var : varList)
        if (var.VarType == vtStringL)
            strlOffsets.push_back(var.vPosition);
    if (!strlOffsets.empty() && m_map) {
        for (std::int64_t n = 0; n < m_fileRecords; ++n) {
            const unsigned char *record = m_map + dataPosition + n * recordSize;
            for (std::int64_t off : strlOffsets) {
                std::uint64_t v = 0, o = 0;
                decodeReference(record + off, v, o);
                // References outside the data, such as (0, 0), name no text and are passed over.
                // The test also keeps v - 1 a valid index further down.
                if (v >= 1 && v <= varList.size() && o >= 1 && o <= static_cast<std::uint64_t>(m_fileRecords))
                    keys.insert({v, o});
            }
        }
    }
    // These keys exist only in the records just written, not in the mapped file, so the loop above
    // cannot find them.
    for (const auto &[key, info] : m_relinkedStrls)
        keys.insert(key);
    for (const auto &[v, o] : keys) {
        // The order of the searches decides which text wins: a relinked one, then an edited one,
        // then the one in the index.
        const auto relinked = m_relinkedStrls.find({v, o});
        if (relinked != m_relinkedStrls.end()) {
            const TStrlsInfo &info = relinked->second;
            writeGso(v, o, info.sT, info.sT == 130 ? recodeLongString(gsoBytes(info)) : gsoBytes(info));
            continue;
        }
        const auto edited = m_editedStrls.find({v, o});
        if (edited != m_editedStrls.end()) {
            QByteArray bytes = encodeText(edited->second, kMaxLongString);
            bytes.append('\0');
            writeGso(v, o, 130, bytes);
            continue;
        }
        const auto &index = varList[static_cast<std::size_t>(v - 1)].vStrlsIndex;
        const auto it = std::lower_bound(index.begin(), index.end(), o,
                                         [](const auto &entry, std::uint64_t k) { return entry.first < k; });
        // A reference to a GSO the file lacks stays as it was.
        if (it == index.end() || it->first != o || it->second.sT == 0)
            continue;
        const TStrlsInfo &info = it->second;
        writeGso(v, o, info.sT, info.sT == 130 ? recodeLongString(gsoBytes(info)) : gsoBytes(info));
    }
}

// Writes one table for each label list, with the texts joined and NUL-ended behind two parallel
// arrays of offsets and values. The labels "No" and "Yes" give 7 bytes of text with offsets 0 and
// 3.
void TStataObj::writeLabelTables(bool tagged)
{
    StataOutput out(*stataFileWrite, m_writeError);
    const int nameWidth = writeRelease() == 118 ? 129 : 33;
    for (const auto &[name, list] : AllLabelLists) {
        QByteArray texts;
        std::vector<std::uint32_t> offsets;
        for (const VLabels &entry : list) {
            offsets.push_back(static_cast<std::uint32_t>(texts.size()));
            texts += encodeText(entry.vlName, kMaxLabelText);
            texts += '\0';
        }
        const std::uint32_t n = static_cast<std::uint32_t>(list.size());
        if (tagged)
            out.tag("<lbl>");
        // The length leaves out the name and the 3 bytes of padding: two 4-byte counts, 8 bytes
        // for each label and the texts. Two labels with 7 bytes of text give 8 + 16 + 7 = 31.
        out.u32(8 + 8 * n + static_cast<std::uint32_t>(texts.size()));
        out.bytes(fixedField(name, nameWidth));
        out.zeros(3);
        out.u32(n);
        out.u32(static_cast<std::uint32_t>(texts.size()));
        for (std::uint32_t off : offsets)
            out.u32(off);
        // The values must run in the same order as the offsets, since the position in the array is
        // what joins them.
        for (const VLabels &entry : list)
            out.u32(static_cast<std::uint32_t>(entry.vlNum));
        out.bytes(texts);
        if (tagged)
            out.tag("</lbl>");
    }
}

// This layout holds no long strings, so the label tables follow the observations directly and run
// to the end of the file.
void TStataObj::FinalizeOldFile()
{
    writeLabelTables(false);
    StataOutput(*stataFileWrite, m_writeError).patch(recordIndex, static_cast<std::uint64_t>(m_recordsWritten), 4);
}

// Closes the data, writes the long strings and value labels, and fills in the numbers that were
// unknown when the header was written. It must run after the last observation, because it writes
// at the current end of the file.
void TStataObj::FinalizeTaggedFile(bool isNew)
{
    const bool r118 = writeRelease() == 118;
    StataOutput out(*stataFileWrite, m_writeError);
    out.tag("</data>");
    m_writeMap[10] = out.pos();
    out.tag("<strls>");
    if (isNew) {
        // In the order of (v, o), and only for observations written.
        for (const auto &[key, text] : m_editedStrls) {
            // A text may have been stored for an observation that was never written. Such a GSO
            // would name an observation outside the data, which readTagged refuses.
            if (key.first > varList.size() || key.second > static_cast<std::uint64_t>(m_recordsWritten))
                continue;
            QByteArray bytes = encodeText(text, kMaxLongString);
            bytes.append('\0');
            writeGso(key.first, key.second, 130, bytes);
        }
    } else {
        writeReadStrls();
    }
    out.tag("</strls>");
    m_writeMap[11] = out.pos();
    out.tag("<value_labels>");
    writeLabelTables(true);
    out.tag("</value_labels>");
    m_writeMap[12] = out.pos();
    out.tag("</stata_dta>");
    m_writeMap[13] = out.pos();

    out.patch(recordIndex, static_cast<std::uint64_t>(m_recordsWritten), r118 ? 8 : 4);
    // The entries start 5 bytes after the position of the map, behind the tag "<map>". This has to
    // wait until entry 13, the length of the file, is known.
    for (int i = 0; i < 14; ++i)
        out.patch(m_writeMap[1] + 5 + 8 * i, static_cast<std::uint64_t>(m_writeMap[static_cast<std::size_t>(i)]), 8);
}

// Finishes the write and reports whether the target was replaced. On an error the uncommitted file
// is dropped with stataFileWrite, and a file already at that name stays as it was.
bool TStataObj::FinalizeStataFile(bool isNew)
{
    editMode = false;
    if (!stataFileWrite)
        return false;
    if (m_writeDataPosition == 0) {
        // Without its description the file would be no Stata file.
        discardWrite();
        ShowErrorMessage(QStringLiteral("Cannot write %1: its description was never stored").arg(NewStataFilename));
        return false;
    }
    if (writeRelease() == 113)
        FinalizeOldFile();
    else
        FinalizeTaggedFile(isNew);

    // Every byte must be in the file before it takes the target's name:
    // QSaveFile alone may commit a file whose flush failed.
    QString error = m_writeError;
    if (error.isEmpty() && !stataFileWrite->flush())
        error = stataFileWrite->errorString();
    if (!error.isEmpty())
        error = systemReason(*stataFileWrite, error);
    // patch returns to the end after its writes, so position and size must agree; a difference
    // means that bytes are missing.
    if (error.isEmpty() && stataFileWrite->size() != stataFileWrite->pos())
        error = QStringLiteral("the file is shorter than what was written");
    if (error.isEmpty() && !stataFileWrite->commit())
        error = stataFileWrite->errorString();
    stataFileWrite.reset();
    if (!error.isEmpty()) {
        // The edited long strings stay for another try.
        ShowErrorMessage(QStringLiteral("Cannot write %1: %2").arg(NewStataFilename, error));
        return false;
    }
    // Cleared only once the file is in place, since until then these are the only record of the
    // edits.
    m_editedStrls.clear();
    if (isNew) {
        strlsTempFile.close();
        if (!StrlsTempFilename.isEmpty())
            QFile::remove(StrlsTempFilename);
        StrlsTempFilename.clear();
    }
    WarnReplacedCharacters(m_replacedChars, NewStataFilename);
    m_replacedChars = 0;
    return true;
}

// Rewrites the open file from its own mapped bytes and then opens it again. The old file can be
// read throughout, because the new one replaces it only at the commit in FinalizeStataFile. False
// means that nothing was open, the write failed or the saved file could not be opened.
bool TStataObj::SaveStataFile()
{
    if (StataFilename.isEmpty() || !StataFile.isOpen())
        return false;
    ScopedBusyIndicator busy;
    // An observation edited and not posted is not saved.
    editMode = false;
    if (m_editFile.isOpen())
        m_editFile.flush();
    const QString file = StataFilename;
    // Versions below 13 are all written in the one old layout, under the number 8.
    const std::uint8_t version = StataVersion < 13 ? 8 : StataVersion;
    if (!beginWrite(file, version, false))
        return false;
    StoreHeader(m_fileRecords);
    // Must come between the header and the finalizing step: it needs the positions set by
    // StoreHeader and leaves the record count and the relinked strings for FinalizeStataFile.
    BlockMoveData();
    if (!FinalizeStataFile(false)) {
        syncRecord();
        return false;
    }

    // Read the saved file, so that every position describes what is on
    // disk; the cursor and the filter stay where they were.
    const QString filter = Filter;
    const bool filtered = isFiltered;
    // The saved file holds the same observations in the same order, so these flags still fit it
    // after it is opened again.
    const std::vector<bool> passing = isCaseFiltered;
    const std::int64_t passingCount = NbRecordFiltered;
    const std::int64_t current = recordNum;
    if (!OpenStataFile(file))
        return false;
    Filter = filter;
    isFiltered = filtered;
    isCaseFiltered = passing;
    NbRecordFiltered = passingCount;
    if (current >= 1)
        GoToRecord(current);
    return true;
}
