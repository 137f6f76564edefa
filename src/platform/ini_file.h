#pragma once
// The settings file: a Windows-style INI file read and written key by key.
//
// Behaviour (what users of the old profile functions rely on):
// - Section and key names compare without regard to ASCII case.
// - A value is read trimmed of blanks and tabs, losing one matching pair of
//   surrounding double or single quotes. Keys are written "key=value".
// - The first of duplicate sections or keys wins, for reading and writing.
// - A key written into a missing section appends the section at the end; a
//   new key goes after the last line of its section.
// - Lines this class does not understand (comments, text without "=", lines
//   before the first section, binary junk) are kept byte for byte.
// - The file is written with CR LF; LF alone and a leading UTF-8 byte-order
//   mark are accepted (the mark is kept). No line length limit.
// - Values are raw bytes: which encoding they hold is the caller's business
//   (see IniWriteText / IniReadText in the application layer).
// - Every write reaches the disk at once, as a temporary file renamed over the
//   old one, so a failed write never damages the file. A Batch groups the
//   writes of one operation into a single file write.
// - The file is read again whenever it changed on disk since it was last read
//   or written, so two objects on one file (or two programs) see each other's
//   writes.
// - A missing file reads as empty; the first write creates it. A write that
//   fails throws IniError naming the file; the object then forgets its
//   unwritten changes, so what it shows is again what the disk holds.
//
// Not thread-safe: the program uses it from the user-interface thread only.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

class IniError : public std::runtime_error
{
public:
    IniError(const QString &fileName, const QString &message);
    const QString &fileName() const { return m_fileName; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    QString m_fileName;
};

class IniFile
{
public:
    explicit IniFile(const QString &fileName);
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    const QString &fileName() const { return m_fileName; }

    // Raw value bytes, or def when the section or key is missing.
    QByteArray readBytes(const QString &section, const QString &key, const QByteArray &def = {}) const;
    void writeBytes(const QString &section, const QString &key, const QByteArray &value);

    // Integers: decimal with an optional sign, or hexadecimal written "$1F"
    // or "0x1F"; anything else gives def. Booleans are integers, true when
    // not 0, and are written "1" / "0".
    int readInteger(const QString &section, const QString &key, int def) const;
    void writeInteger(const QString &section, const QString &key, int value);
    bool readBool(const QString &section, const QString &key, bool def) const;
    void writeBool(const QString &section, const QString &key, bool value);

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    // Key names of a section in file order (first spelling of duplicates).
    QStringList readSection(const QString &section) const;
    QStringList readSections() const;

    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);

    // Groups writes: while at least one Batch is open, writes stay in memory
    // and reads see them; when the last one ends the file is written once.
    // commit() ends the batch and throws IniError when the write fails; a
    // Batch destroyed without commit() (an exception is passing) still writes
    // what was done so far and swallows a write error.
    // From now on a write that fails keeps every change in memory for the
    // rest of the object's life (reads see them, the disk is not tried
    // again) and calls warn once with the reason, in place of throwing.
    void keepChangesInMemoryOnFailure(std::function<void(const QString &message)> warn)
    {
        m_onWriteFailure = std::move(warn);
    }
    // A write failed and the changes live in memory only.
    bool isMemoryOnly() const { return m_memoryOnly; }

    class Batch
    {
    public:
        explicit Batch(IniFile &ini);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
        void commit();

    private:
        IniFile *m_ini;
    };

private:
    struct Stamp
    {
        bool exists = false;
        quint64 device = 0, inode = 0;
        qint64 size = 0, mtimeNs = 0, ctimeNs = 0;
        bool operator==(const Stamp &) const = default;
    };
    struct KeyLine
    {
        int line = -1;
        QByteArray value;  // raw text after "=", untrimmed
    };

    static Stamp stampOf(const QString &fileName);
    void refresh() const;  // reads the file again when it changed on disk
    void load() const;
    void changed();        // writes the file unless a batch is open
    void flush();
    void endBatch(bool reportErrors);

    int findSection(const QString &section) const;            // header line, -1 when missing
    int sectionEnd(int header) const;                         // first line after the section
    KeyLine findKey(int header, const QString &key) const;

    QString m_fileName;
    mutable std::vector<QByteArray> m_lines;  // without line ends
    mutable bool m_bom = false;
    mutable bool m_loaded = false;
    mutable bool m_unreadable = false;  // exists but could not be read: never overwrite it
    mutable Stamp m_stamp;
    int m_batchDepth = 0;
    bool m_dirty = false;
    bool m_memoryOnly = false;
    std::function<void(const QString &message)> m_onWriteFailure;
};
