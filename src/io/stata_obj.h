#pragma once
// Access to Stata data files (.dta) of releases 113, 114 and 115 (the binary
// layout whose first byte is the release) and 117 and 118 (the tagged
// layout).
//
// Opening reads the description (variables, formats, labels, value labels
// and, for long strings, where each text lies) and leaves the observations
// in the file, which is memory-mapped: a cursor walks the observations and
// each read decodes one value from the mapped record, in the file's byte
// order, with Stata's missing codes reported as the program's missing
// values. Positions and counts are 64-bit.
//
// A damaged file is refused at open with one message ("The Stata file NAME
// is damaged: WHAT"): every count is checked against the file's size before
// anything is allocated from it, and nothing outside the file is read. A
// long-string reference that points outside the variables or observations
// is only met while reading; the read then throws StataError with the same
// kind of text.
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

#include "core/shared_state.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

class QSaveFile;

// A damaged file met after the open (a long-string reference out of range).
class StataError : public std::runtime_error
{
public:
    explicit StataError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// What a variable holds. Dates and date-times are numeric variables whose
// format marks them; their storage comes from vtypew8 (or vtypew).
enum StataVarType : std::uint8_t {
    vtString,    // str#
    vtStringL,   // strL
    vtbyte,
    vtLongInt,   // 4-byte integer
    vtSmallInt,  // 2-byte integer
    vtFloat,
    vtDate,      // a daily (or other %t) format
    vtDateTime,  // a date-time format in milliseconds
    vtDouble,
};

// Where one long string (GSO) lies.
struct TStrlsInfo
{
    bool sInternal = true;   // in the .dta file; false: in the temporary long-string file
    std::uint32_t sLen = 0;  // bytes of the text
    std::int64_t sPos = 0;   // position of its first byte
    std::uint8_t sT = 0;     // 130 text, 129 binary, 0 not set
};

struct VLabels
{
    std::int32_t vlNum = 0;
    QString vlName;
};
using TLabelList = std::vector<VLabels>;

// Names of value-label lists and variables compare without case.
struct StataNameLess
{
    bool operator()(const QString &a, const QString &b) const
    {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    }
};

struct TVarInfo
{
    QString valueLabelName;
    StataVarType VarType = vtDouble;
    QString vdesc;                 // variable label
    QString vformat;               // display format as stored
    QStringList vLabelList;        // scratch list of the grid export
    QString vname;
    std::int64_t vPosition = 0;    // offset of the value in the record
    std::int32_t vsize = 0;        // bytes of the value in the record
    // strL only: the GSOs of this variable present in the file, sorted by
    // observation number. Memory follows the long-string section, not K x N.
    std::vector<std::pair<std::uint64_t, TStrlsInfo>> vStrlsIndex;
    std::uint16_t vtypew = 0;      // type code of releases 117/118
    std::uint8_t vtypew8 = 0;      // type code of releases 113-115 (or its equivalent)
};

class TStataObj
{
public:
    TStataObj();
    ~TStataObj();  // Destroy
    TStataObj(const TStataObj &) = delete;
    TStataObj &operator=(const TStataObj &) = delete;

    // Reads the description of a file. False with one message for a file
    // that cannot be opened, a damaged one, or a tagged file of a release
    // other than 117 and 118 ("Invalid file or version."); false without a
    // message for a file that is no Stata file of these releases.
    bool OpenStataFile(const QString &FileName);
    // Whether the last OpenStataFile that failed said why (false for a file
    // that is no Stata file of these releases).
    bool openFailureShown() const { return m_openMessageShown; }
    void CloseStataFile();
    void ReindexVarAndPositions();

    void GoToRecord(std::int64_t recordNumInt);
    void First();
    inline void Next();
    void Prior();

    // Reads of the current observation. A variable out of range, an
    // unknown name, or a type the read does not serve gives the default
    // result. They throw StataError for a long-string reference beyond the
    // variables or observations.
    QString ReadVarAsString(int varNum, bool ReturnLabel);
    QString ReadVarAsString(const QString &VarName, bool ReturnLabel);
    QString ReadVarAsWideString(int varNum, bool ReturnLabel);
    QString ReadVarAsWideString(const QString &VarName, bool ReturnLabel);
    std::int32_t ReadVarAsInteger(int varNum, bool Original);
    std::int32_t ReadVarAsInteger(const QString &VarName, bool Original);
    inline double ReadVarAsFloat(int varNum, bool Original);
    double ReadVarAsFloat(const QString &VarName, bool Original);

    int IndexOfVar(const QString &VarName) const;
    int GetVarNo(const QString &VarName) const { return IndexOfVar(VarName); }
    void GetVarList(QStringList &AList) const;

    QString GetLabel(const QString &VarName, std::int32_t Value) const;
    void AssociateLabelList(const QString &VarName, const QString &LabelListName);
    void AddLabel(const QString &LabelListName, std::int32_t labelNum, const QString &labelName);
    void CopyLabelLists(const std::map<QString, TLabelList, StataNameLess> &OtherLabelLists);

    // Whether the current observation's long string is its own, not a
    // reference to another observation's text.
    bool isStrlsOriginal(int varNum);
    bool isStrlsOriginal(const QString &VarName);

    // Evaluates Filter for every observation (stata_filter.cpp).
    void ApplyFilter();
    bool GetFilterStatus() const { return isFiltered; }

    // ---- Writing (stata_writer.cpp) ---------------------------------------
    // A new file of release 113 (VersionNo below 13), 117 (13) or 118 (14
    // and above): CreateStataFile, AddVariable for each variable (labels
    // with AddLabel and AssociateLabelList), StoreHeader, the observations
    // (Append, the SaveAs operations and Post(true)), FinalizeStataFile(true).
    // The file is written under a temporary name in the target's folder and
    // renamed over the target by FinalizeStataFile: a write that fails or is
    // never finalized leaves the target as it was. Texts go in
    // Windows-1252 ("?" for what it cannot hold, one warning with the count)
    // in 113 and 117, in UTF-8 in 118.

    // False with "Cannot create stata file." when the file cannot be made.
    bool CreateStataFile(const QString &FileName, std::uint8_t VersionNo);
    // The name passes FixStataName. Strings: str# of SizeOrDecimal bytes
    // (244 at most below 13, 2045 from 13, with a message), strL from 13;
    // float and double: SizeOrDecimal decimals. Refused with a message
    // beyond 32,767 variables.
    void AddVariable(const QString &AVarName, const QString &AVarDesc, StataVarType AVarType,
                     std::int32_t SizeOrDecimal);
    void AddVariable(const QString &AVarName, const QString &AVarDesc, StataVarType AVarType);
    // A copy of another file's variable, its storage made fit for the
    // release written.
    void AddVariable(const TVarInfo &AVarInfo);
    // A text made a Stata name: "%" as "PCT", accents folded, "_" for what
    // no name may hold, at most 32 characters.
    static void FixStataName(QString &VarName);
    // Every name fixed and unique: a name longer than 32 characters becomes
    // the label first; an empty one "Var" and the variable's number;
    // repeated ones get 2, 3 ... appended.
    void FixVariableNames();
    // Writes the description of the file; NRec is the count the header
    // holds until FinalizeStataFile writes the number of records written.
    void StoreHeader(std::int64_t NRec);
    // Completes the file (long strings, value labels, counts) and renames it
    // over the target. False with the system's reason when any write failed;
    // the target is then as it was.
    bool FinalizeStataFile(bool isNew);
    // Copies the observations of the file read to the file being written.
    void BlockMoveData();
    // Rewrites the file read with its current description, posted edits and
    // edited long strings (a file of release 114 or 115 as 113), through a
    // temporary file in its folder, then reads the saved file. False when
    // any step fails; the file read is then as it was.
    bool SaveStataFile();
    // The current time as "dd Mon yyyy hh:mm" with English month names.
    static QString StataTimestamp();
    // The clock StataTimestamp reads; tests set their own.
    static std::function<QDateTime()> StataClock;

    // ---- Record editing (stata_editing.cpp) -------------------------------
    // Edit loads the current observation into the record buffer (opening
    // the file read for writing the first time), Append starts a new record
    // of missing values; the reads take their values from the buffer until
    // Post, which writes it in place (NewFile false) or at the end of the
    // file being written (true), or until the cursor moves. A value that
    // does not fit the storage, or a text that is no number for a numeric
    // variable, leaves the field as it was.
    void Edit();
    void Append();
    void Post(bool NewFile);
    void SaveAsString(int varNum, const QString &Value);
    void SaveAsString(const QString &VarName, const QString &Value);
    void SaveAsInteger(int varNum, std::int32_t Value);
    void SaveAsInteger(const QString &VarName, std::int32_t Value);
    void SaveAsDouble(int varNum, double Value);
    void SaveAsDouble(const QString &VarName, double Value);
    // Value: days since 30 December 1899 with the time as a fraction.
    void SaveAsDate(int varNum, double Value);
    void SaveAsDate(const QString &VarName, double Value);

    // ---- Grid export (stata_grid.cpp) -------------------------------------
    // Writes a table of cell texts (row 0 the names, each further row an
    // observation) as a new file, the storage of each column inferred from
    // its texts; text columns of few repeated values become labelled
    // integers. From version 13, a text column longer than MaxStrLen bytes
    // (or than 2045) becomes a strL.
    bool GridToStataFile(const std::vector<QStringList> &AGrid, const QString &saveFileName,
                         std::uint8_t VersionNo, std::int32_t MaxStrLen);

    // Public state, read by callers directly.
    std::map<QString, TLabelList, StataNameLess> AllLabelLists;
    std::int64_t curRecordPos = 0;
    QString Filter;
    std::vector<bool> isCaseFiltered;
    bool isFiltered = false;
    std::int64_t NbRecordFiltered = 0;
    std::int64_t NbRecords = 0;
    std::int32_t NbVar = 0;
    std::int64_t recordNum = 0;
    bool StataBof = false;
    bool StataEof = false;
    QString StataFilename;
    std::vector<TVarInfo> varList;
    std::uint8_t StataVersion = 0;

    // The temporary long-string file of edited texts (unique, in the
    // program's private work folder); empty while none was made. Closing
    // and destroying the object delete it.
    QString StrlsTempFilename;

private:
    friend class StataReader;

    // The file's bytes of the current observation, or null when the cursor
    // stands on none.
    const unsigned char *recordBytes() const;
    // Keeps m_record in step with the cursor.
    void syncRecord();
    double readFloatSlow(int varNum, bool Original);
    void nextSlow();
    const unsigned char *valueBytes(int varNum) const;

    // The stored number of a numeric variable (dates by their storage) and
    // whether it is one of Stata's missing codes; false for strings.
    struct Stored
    {
        double value = 0;
        bool missing = false;
        bool integral = true;  // stored as byte, int or long
    };
    bool storedNumber(int varNum, Stored &out) const;

    QString numberText(double value, bool integral) const;
    QString labelFor(const TVarInfo &var, double value) const;
    QString dateText(double days) const;
    QString dateTimeText(double milliseconds) const;
    QString longString(int varNum);
    bool strlReference(int varNum, std::uint64_t &v, std::uint64_t &o) const;
    // The reference (v, o) stored at p in the file's layout and byte order.
    void decodeReference(const unsigned char *p, std::uint64_t &v, std::uint64_t &o) const;
    // The bytes of a long string as the index places them.
    QByteArray gsoBytes(const TStrlsInfo &info);
    QString decodeText(const char *bytes, std::size_t size) const;
    [[noreturn]] void damaged(const QString &what) const;
    void showOpenError(const QString &text);

    // Writing (stata_writer.cpp).
    int writeRelease() const { return StataVersion < 13 ? 113 : StataVersion == 13 ? 117 : 118; }
    bool beginWrite(const QString &FileName, std::uint8_t VersionNo, bool isNew);
    void fixNames(bool onlyInvalid);
    void declare(TVarInfo &var, StataVarType type, std::int32_t sizeOrDecimal, bool hasSize);
    // False with a message when the file holds as many variables as it can.
    bool roomForVariable() const;
    // A new variable declared by name, description and type (AddVariable).
    void addDeclared(const QString &name, const QString &desc, StataVarType type, std::int32_t sizeOrDecimal,
                     bool hasSize);
    // The declared variable placed after the last one.
    void appendVariable(TVarInfo &&var);
    void WriteOldHeader(std::int64_t NRec);
    void WriteTaggedHeader(std::int64_t NRec);
    void FinalizeOldFile();
    void FinalizeTaggedFile(bool isNew);
    void writeLabelTables(bool tagged);
    void writeGso(std::uint64_t v, std::uint64_t o, std::uint8_t type, const QByteArray &bytes);
    void writeReadStrls();
    void WriteStrLValue(int varIndex, const QString &text, std::int64_t o);
    // Takes a long-string text of observation o into the file's texts.
    void commitLongString(int varIndex, const QString &text, std::int64_t o);
    // Whether variable varIndex has a text (from the file or an edit) under
    // observation o.
    bool hasLongString(int varIndex, std::uint64_t o) const;
    bool ensureStrlsTemp(bool empty);
    // A text in the encoding of the release written: at most maxBytes bytes,
    // cut at a character boundary (no NUL added).
    QByteArray encodeText(const QString &text, qsizetype maxBytes);
    // A fixed-width field of `width` bytes: the text and NUL padding, with
    // room for one NUL at least.
    QByteArray fixedField(const QString &text, qsizetype width);
    // Rewriting into a release before 118: a text of the file read that
    // is UTF-8 (as current writers put into every release) in the code
    // page of the release written.
    void recodeField(unsigned char *p, std::int32_t width);
    QByteArray recodeLongString(QByteArray bytes);
    void discardWrite();

    // Record editing (stata_editing.cpp).
    unsigned char *editableValue(int varNum, const char *notEditing);
    bool storeNumber(int varNum, double value);
    void storeReference(unsigned char *p, std::uint64_t v, std::uint64_t o);
    template <typename T>
    void store(unsigned char *p, T value) const;

    template <typename T>
    T load(const unsigned char *p) const;

    // Private state.
    std::vector<unsigned char> bufByteArray;  // record buffer of edit mode
    std::int32_t dataLabelInt = 0;
    QString dataLabelStr;
    std::int64_t dataPosition = 0;
    bool editMode = false;
    std::array<std::int64_t, 14> mapIndex{};
    std::int32_t NbLabels = 0;
    std::vector<std::int32_t> NbLabelsArray;
    QString NewStataFilename;
    std::int64_t recordSize = 0;
    std::vector<std::int16_t> sortlist;
    QFile StataFile;
    const unsigned char *m_map = nullptr;
    std::int64_t m_size = 0;
    bool m_swap = false;  // the file's byte order differs from this machine's
    // The current observation in the mapped file (null on none), and each
    // variable's offset and type code: the read of a double in the file's
    // own byte order is decoded from them without further calls.
    const unsigned char *m_record = nullptr;
    struct FastVar
    {
        std::int64_t position;
        std::uint8_t code;
    };
    std::vector<FastVar> m_fast;
    QFile strlsTempFile;
    std::int64_t strlsPos = 0;
    QString timestampDate;
    std::int32_t timestampL = 0;
    std::map<QString, int, StataNameLess> VarIndex;
    std::int32_t vltLength = 0;
    std::int32_t vltLength2 = 0;
    bool m_openMessageShown = false;
    // Observations in the mapped file (NbRecords may grow by Append).
    std::int64_t m_fileRecords = 0;

    // The file being written (null while none is), its map, where its
    // observations begin and how many were written.
    std::unique_ptr<QSaveFile> stataFileWrite;
    bool m_writingNew = false;
    std::array<std::int64_t, 14> m_writeMap{};
    std::int64_t recordIndex = 0;
    std::int64_t m_recordsWritten = 0;
    // The first failure of a write to the file being written.
    QString m_writeError;
    // Characters written as "?" (releases 113 and 117), told once per file.
    std::size_t m_replacedChars = 0;
    // Long-string texts given by SaveAsString or the grid, keyed by (v, o),
    // until the file is finalized or closed.
    std::map<std::pair<std::uint64_t, std::uint64_t>, QString> m_editedStrls;
    // Long-string texts of the record buffer, by variable, taken into the
    // file's texts by Post and dropped with the buffer.
    std::map<int, QString> m_pendingStrls;
    // The file's own text of a GSO whose observation was given a new text:
    // the other observations that refer to it keep reading it, and a
    // rewrite gives them a GSO of their own holding it.
    std::map<std::pair<std::uint64_t, std::uint64_t>, TStrlsInfo> m_originalStrls;
    // During a rewrite: the references BlockMoveData turned to the
    // observation's own GSO, with the text that GSO takes.
    std::map<std::pair<std::uint64_t, std::uint64_t>, TStrlsInfo> m_relinkedStrls;
    // Where the observations of the file being written begin.
    std::int64_t m_writeDataPosition = 0;
    // The file read, opened for writing at the first Edit.
    QFile m_editFile;
    // The record buffer holds an appended observation, not one of the file.
    bool m_appended = false;
};

inline void TStataObj::Next()
{
    // The common step of an unfiltered walk, without a call.
    if (!isFiltered && !editMode && m_record && recordNum < NbRecords) {
        curRecordPos += recordSize;
        ++recordNum;
        m_record += recordSize;
        return;
    }
    nextSlow();
}

inline double TStataObj::ReadVarAsFloat(int varNum, bool Original)
{
    if (m_record && !m_swap && static_cast<std::size_t>(varNum) < m_fast.size()
        && m_fast[static_cast<std::size_t>(varNum)].code == 255) {
        double x;
        std::memcpy(&x, m_record + m_fast[static_cast<std::size_t>(varNum)].position, sizeof x);
        // Missing from 2^1023 up, and infinities and NaN.
        if (Original || (x < 0x1p1023 && x >= -std::numeric_limits<double>::max()))
            return x;
        return SystemMissingValue;
    }
    return readFloatSlow(varNum, Original);
}

// Stata's missing codes: a value above the largest valid one of its storage.
namespace stata {
bool isMissingByte(std::int8_t v);
bool isMissingInt(std::int16_t v);
bool isMissingLong(std::int32_t v);
bool isMissingFloat(float v);
bool isMissingDouble(double v);
} // namespace stata
