// Editing observations of a Stata file: the record buffer, the values
// stored into it and where it is written.
#include "io/stata_writer.h"

#include "core/message_boxes.h"

#include <QLocale>
#include <QSaveFile>

#include <cmath>
#include <limits>

// Edits one observation at a time in a byte buffer laid out like a record of the file. Edit fills
// the buffer from the current record, or Append fills it with missing values; the SaveAs methods
// convert values and store them at each variable's position, and Post writes the buffer out. The
// storing methods work only between Edit or Append and the next Post, while editMode is set. Long
// strings do not fit the record: it holds a reference, and the text waits in m_pendingStrls until
// Post has written the record.
void TStataObj::storeReference(unsigned char *p, std::uint64_t v, std::uint64_t o)
{
    // In the file's byte order.
    stata::putReference(p, v, o, StataVersion > 13, machineIsLittleEndian() == m_swap);
}

// The gate the SaveAs methods pass before storing. Only a call outside edit mode shows a message;
// an index out of range or a variable reaching past the buffer gives null silently. The pointer
// goes stale when Edit or Append refills the buffer.
unsigned char *TStataObj::editableValue(int varNum, const char *notEditing)
{
    if (!editMode) {
        ShowErrorMessage(QString::fromLatin1(notEditing));
        return nullptr;
    }
    if (varNum < 0 || varNum >= static_cast<int>(varList.size()))
        return nullptr;
    const TVarInfo &var = varList[static_cast<std::size_t>(varNum)];
    // In a buffer of 12 bytes, 4 bytes at position 8 just fit, while 4 bytes at position 10 are
    // refused.
    if (var.vPosition + var.vsize > static_cast<std::int64_t>(bufByteArray.size()))
        return nullptr;
    return bufByteArray.data() + var.vPosition;
}

// Stores a number in the variable's storage when it is a valid value there;
// otherwise the field stays as it was (no low bytes of a value too large,
// no number that would read as a missing code).
bool TStataObj::storeNumber(int varNum, double value)
{
    // Index and position are not checked here, so callers must have passed editableValue first.
    unsigned char *p = bufByteArray.data() + varList[static_cast<std::size_t>(varNum)].vPosition;
    const bool whole = std::isfinite(value) && value == std::trunc(value);
    switch (varList[static_cast<std::size_t>(varNum)].vtypew8) {
    case 251:
        // The range test comes before the cast, since converting a double outside the target
        // type's range is undefined. 100 is stored; 101, 2.5 and NaN leave the field alone.
        if (!whole || value < -127 || value > 100)
            return false;
        store(p, static_cast<std::int8_t>(value));
        return true;
    case 252:
        if (!whole || value < -32767 || value > 32740)
            return false;
        store(p, static_cast<std::int16_t>(value));
        return true;
    case 253:
        if (!whole || value < -2147483647.0 || value > 2147483620.0)
            return false;
        store(p, static_cast<std::int32_t>(value));
        return true;
    case 254: {
        if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
            return false;
        const auto f = static_cast<float>(value);
        // Tested after the conversion, because a float can be finite and still lie in the range of
        // missing codes, and because rounding to float can move a value.
        if (stata::isMissingFloat(f))
            return false;
        store(p, f);
        return true;
    }
    case 255:
        // Only negative infinity lies below the lowest finite double.
        if (stata::isMissingDouble(value) || value < -std::numeric_limits<double>::max())
            return false;
        store(p, value);
        return true;
    default:
        return false;
    }
}

void TStataObj::Edit()
{
    // Switched off first, so that every early return below leaves the SaveAs methods and Post
    // without effect.
    editMode = false;
    if (StataEof) {
        syncRecord();
        return;
    }
    const unsigned char *record = recordBytes();
    if (!record)
        return;
    // Post writes the observation back in place: the file is opened for
    // writing now, not when it was read.
    if (!m_editFile.isOpen()) {
        m_editFile.setFileName(StataFilename);
        if (!m_editFile.open(QIODevice::ReadWrite)) {
            ShowErrorMessage(QStringLiteral("Cannot open %1 for writing: %2").arg(StataFilename, m_editFile.errorString()));
            return;
        }
    }
    // A copy, so the stored values reach the file only through Post.
    bufByteArray.assign(record, record + recordSize);
    editMode = true;
    m_appended = false;
    // Texts saved in an earlier edit that was never posted must not be committed with this record.
    m_pendingStrls.clear();
    syncRecord();
}

void TStataObj::Append()
{
    editMode = true;
    m_appended = true;
    m_pendingStrls.clear();
    if (stataFileWrite) {
        // The observation's number in the file being written.
        recordNum = m_recordsWritten + 1;
        // The count never shrinks: with 4 records written and NbRecords at 10, this is observation
        // 5 and the count stays 10.
        NbRecords = std::max(NbRecords, recordNum);
    } else {
        ++NbRecords;
        recordNum = NbRecords;
    }
    // The record ends where its farthest variable ends: 1 byte at 0, 2 at 1 and 8 at 3 make 11
    // bytes.
    std::int64_t size = 0;
    for (const TVarInfo &var : varList)
        size = std::max(size, var.vPosition + var.vsize);
    bufByteArray.assign(static_cast<std::size_t>(size), 0);
    for (const TVarInfo &var : varList) {
        if (var.VarType == vtString || var.VarType == vtStringL)
            continue;  // NUL bytes; a strL reference (0, 0)
        unsigned char *p = bufByteArray.data() + var.vPosition;
        // Stata's "." of the variable's storage.
        switch (var.vtypew8) {
        // These go through store directly, because storeNumber refuses missing codes.
        case 251: store(p, stata::kByteMissing); break;
        case 252: store(p, stata::kIntMissing); break;
        case 253: store(p, stata::kLongMissing); break;
        case 254: store(p, 0x1p127f); break;
        case 255: store(p, 0x1p1023); break;
        default: break;
        }
    }
    syncRecord();
}

void TStataObj::Post(bool NewFile)
{
    // A second Post, or one after a failed Edit, does nothing.
    if (!editMode)
        return;
    editMode = false;
    bool posted = false;
    if (NewFile) {
        if (stataFileWrite) {
            StataOutput(*stataFileWrite, m_writeError)
                .bytes(reinterpret_cast<const char *>(bufByteArray.data()), static_cast<qint64>(bufByteArray.size()));
            // Keeps step with Append, which numbers the next observation one above this count.
            ++m_recordsWritten;
            posted = true;
        }
    } else if (!m_appended && m_editFile.isOpen() && recordNum >= 1 && recordNum <= m_fileRecords) {
        // An appended observation has no place in the file read: only a
        // rewrite can add it.
        posted = m_editFile.seek(curRecordPos)
                 && m_editFile.write(reinterpret_cast<const char *>(bufByteArray.data()), recordSize) == recordSize
                 && m_editFile.flush();
        // A failed seek, a write shorter than recordSize or a failed flush all end here.
        if (!posted)
            ShowErrorMessage(QStringLiteral("Cannot write %1: %2").arg(StataFilename, m_editFile.errorString()));
        if (m_replacedChars > 0)
            ShowInfoMessage(QStringLiteral("%1 character(s) cannot be stored in the Windows-1252 code page and were "
                                           "written as \"?\".")
                                .arg(m_replacedChars));
        m_replacedChars = 0;
    }
    // The long strings of the record follow it; a record not written
    // takes its texts along.
    if (posted)
        for (const auto &[varNum, text] : m_pendingStrls)
            commitLongString(varNum, text, recordNum);
    // Cleared whether or not the record was written.
    m_pendingStrls.clear();
    m_appended = false;
    syncRecord();
}

// ---------------------------------------------------------------------------

void TStataObj::SaveAsString(int varNum, const QString &Value)
{
    unsigned char *p = editableValue(varNum, "Not in edit mode.");
    if (!p)
        return;
    const TVarInfo &var = varList[static_cast<std::size_t>(varNum)];
    switch (var.VarType) {
    case vtString: {
        const QByteArray bytes = encodeText(Value, var.vsize);
        // Zeroed first so that a shorter text leaves no tail of the old one: "ab" stored over
        // "wxyz" gives "ab" and NUL bytes. The copy relies on encodeText returning at most vsize
        // bytes.
        std::memset(p, 0, static_cast<std::size_t>(var.vsize));
        std::memcpy(p, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        break;
    }
    case vtStringL:
        // The record refers to its own text, which joins the file's texts
        // when the record is posted.
        if (Value.isEmpty()) {
            storeReference(p, 0, 0);
            m_pendingStrls[varNum] = QString();
        } else if (recordNum >= 1) {
            // The reference counts variables from 1: index 2 in observation 7 gives (3, 7). Post
            // commits the text under recordNum, so that number must not change in between.
            storeReference(p, static_cast<std::uint64_t>(varNum) + 1, static_cast<std::uint64_t>(recordNum));
            m_pendingStrls[varNum] = Value;
        }
        break;
    case vtbyte:
    case vtSmallInt:
    case vtLongInt: {
        bool ok = false;
        // Text that is no whole number, such as "12.5", leaves the field as it was; " 12 " is
        // stored as 12.
        const qlonglong x = Value.trimmed().toLongLong(&ok, 10);
        if (ok)
            storeNumber(varNum, static_cast<double>(x));
        break;
    }
    case vtFloat:
    case vtDouble: {
        bool ok = false;
        // Uses the default locale, so the decimal sign follows it.
        const double x = QLocale().toDouble(Value.trimmed(), &ok);
        if (ok)
            storeNumber(varNum, x);
        break;
    }
    case vtDate:
    case vtDateTime:
        break;  // dates go through SaveAsDate
    }
}

// The overloads by name do nothing, and show nothing, when the name is unknown.
void TStataObj::SaveAsString(const QString &VarName, const QString &Value)
{
    const int i = IndexOfVar(VarName);
    if (i >= 0)
        SaveAsString(i, Value);
}

void TStataObj::SaveAsInteger(int varNum, std::int32_t Value)
{
    // Only the check matters here; storeNumber finds the address itself.
    if (!editableValue(varNum, "Not in edit mode"))
        return;
    switch (varList[static_cast<std::size_t>(varNum)].VarType) {
    case vtString:
    case vtStringL:
        SaveAsString(varNum, QString::number(Value));
        break;
    case vtbyte:
    case vtSmallInt:
    case vtLongInt:
    case vtFloat:
    case vtDouble:
        storeNumber(varNum, Value);
        break;
    case vtDate:
    case vtDateTime:
        break;
    }
}

void TStataObj::SaveAsInteger(const QString &VarName, std::int32_t Value)
{
    const int i = IndexOfVar(VarName);
    if (i >= 0)
        SaveAsInteger(i, Value);
}

void TStataObj::SaveAsDouble(int varNum, double Value)
{
    if (!editableValue(varNum, "Not in edit mode"))
        return;
    switch (varList[static_cast<std::size_t>(varNum)].VarType) {
    case vtbyte:
    case vtSmallInt:
    case vtLongInt: {
        // To the nearest integer, halves to the even one.
        const double r = std::nearbyint(Value);
        // NaN fails both comparisons, and the bounds keep the cast defined. 2.5 arrives as 2 and
        // 3.5 as 4 in the default rounding mode; the narrower limits of the storage are left to
        // storeNumber.
        if (r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max())
            SaveAsInteger(varNum, static_cast<std::int32_t>(r));
        break;
    }
    case vtFloat:
    case vtDouble:
        storeNumber(varNum, Value);
        break;
    default:
        break;
    }
}

void TStataObj::SaveAsDouble(const QString &VarName, double Value)
{
    const int i = IndexOfVar(VarName);
    if (i >= 0)
        SaveAsDouble(i, Value);
}

void TStataObj::SaveAsDate(int varNum, double Value)
{
    if (!editableValue(varNum, "Not in edit mode") || !std::isfinite(Value))
        return;
    // Days since Stata's epoch, with the time of day as the fraction.
    const double sinceEpoch = Value - stata::epochDay();
    switch (varList[static_cast<std::size_t>(varNum)].VarType) {
    // Rounding down matters before the epoch: -0.25, 18:00 on 31 December 1959, becomes day -1,
    // where truncation would give day 0.
    case vtDate:
        // The day the moment falls on, also before 1960.
        storeNumber(varNum, std::floor(sinceEpoch));
        break;
    case vtDateTime:
        // Rounded because most times of day have no exact binary fraction of a day, and integer
        // storage takes whole numbers only.
        storeNumber(varNum, std::round(sinceEpoch * stata::kMillisecondsPerDay));
        break;
    default:
        break;
    }
}

void TStataObj::SaveAsDate(const QString &VarName, double Value)
{
    const int i = IndexOfVar(VarName);
    if (i >= 0)
        SaveAsDate(i, Value);
}
