#pragma once
// Reading and writing the text side files of a data table (.str, .vlb,
// .set, .wpj).
//
// Reading accepts what this program and older ones wrote: a UTF-8
// byte-order mark means UTF-8; without one the bytes are UTF-8 when they are
// valid UTF-8 holding non-ASCII sequences, else Windows-1252. LF or CR LF
// ends a line; a line end at the end of the file adds no empty line.
//
// Writing ends every line with CR LF and replaces the file atomically (a
// temporary file in the same folder renamed over the old one), so a failed
// save never damages the old file. Windows-1252 files get "?" for every
// character the code page lacks; the writer returns how many.
//
// Side files share the table's base name and are found whatever the case of
// their names; files created here get a lower-case extension.
#include <QString>
#include <QStringList>

#include <cstddef>
#include <stdexcept>

enum class SideTextEncoding {
    Utf8Bom,  // UTF-8 with a byte-order mark
    Ansi,     // Windows-1252, no byte-order mark
};

// The encoding of the open project's side files: Windows-1252 while a legacy
// project is open (LegacyAnsiMode), else UTF-8.
SideTextEncoding ProjectSideTextEncoding();

class SideFileError : public std::runtime_error
{
public:
    SideFileError(const QString &fileName, const QString &message);
    const QString &fileName() const { return m_fileName; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    QString m_fileName;
};

struct SideFileLines
{
    enum class State { Missing, Read, Unreadable };
    State state = State::Missing;
    QStringList lines;
    QString error;  // why an existing file could not be read
    bool exists() const { return state != State::Missing; }
};

// The bytes of a side file as text lines (see the rules above).
QStringList DecodeSideFileLines(const QByteArray &bytes);
SideFileLines ReadSideFileLines(const QString &path);

// The lines as file bytes, each ended by CR LF. `unencodable` receives the
// number of characters written as "?" (always 0 for UTF-8).
QByteArray EncodeSideFileLines(const QStringList &lines, SideTextEncoding encoding,
                               std::size_t *unencodable = nullptr);
// Writes the file atomically and returns the number of characters written as
// "?". Throws SideFileError naming the file when it cannot be written.
std::size_t WriteSideFile(const QString &path, const QStringList &lines, SideTextEncoding encoding);
// The same for bytes already encoded.
void WriteSideFileBytes(const QString &path, const QByteArray &bytes);

// The path with its extension (the part of the file name from the last
// ".") replaced by `extension`, which starts with its own ".".
QString WithExtension(const QString &path, const QString &extension);

// The side file of a table: the existing file named like the table with the
// given extension ("str", "vlb", ...) in any letter case, or, when there is
// none, the table's base name with the extension in lower case.
QString SideFilePath(const QString &tableFile, const QString &extension);

// The side file of the open data file (DataFileName). Throws SideFileError
// when no data file is open.
QString DataSideFilePath(const QString &extension);

// The warning shown once after a save that had to replace characters: names
// the file and the count.
void WarnUnencodableCharacters(const QString &path, std::size_t count);

// Texts kept on one line of a side file: TAB, CR and LF become blanks.
QString OneLineText(const QString &text);
// A long description on one line: every line break (CR LF, LF or CR) becomes
// "†"; a TAB becomes a blank.
QString EncodeLongDescription(const QString &text);
