#pragma once
// File routines shared by the start-up code, the project files and the
// data-file helpers: per-project settings, unpacking archives, deleting a
// data file with its companion files, the stored form of the data-file
// password, and the field-definition text from which new tables are built.
//
// Companion files share the data file's base name; their extensions are
// matched without regard to letter case.
#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

namespace xbase {
class Table;
}

// The field-definition list of the table being built: items
// "name,type,length,decimals;" (",NULL;" for fields that accept NULL).
extern QString PendingFieldDefs;
// The text long file operations show in the progress window.
extern QString ProgressCaption;
// Set by WriteProjectSetting: the project settings changed since the
// project was last packed.
extern bool ProjectSettingsModified;

// Deletes a file; when it is still there, makes it writable and deletes it
// again. True when the file is gone.
bool ForceDeleteFile(const QString &fileName);
// Deletes a file; the result is ignored.
void EraseFile(const QString &fileName);

// The existing file in path's folder whose name equals path's name without
// regard to case (the exact spelling first); path itself when none exists.
QString FindFileNoCase(const QString &path);

// The project settings file of the open data file: DataFileName with the
// extension ".wpj" (an existing file in any letter case). Empty when no data
// file is open.
QString ProjectSettingsFileName();
// A value of the project settings; empty when absent. Never reports errors.
QString ReadProjectSetting(const QString &section, const QString &key);
// Writes a value and sets ProjectSettingsModified. Never reports errors.
void WriteProjectSetting(const QString &section, const QString &key, const QString &value);

// Extracts every member of a ZIP archive into folder (created when
// missing), never overwriting a file that is there. Does nothing when the
// archive does not exist. The password is sent as Windows-1252 bytes. Any
// failure shows "Error extracting data from <archive> in <folder>" once;
// what was extracted stays. True when nothing failed.
bool UnzipArchive(const QString &archiveFile, const QString &folder, const QString &password);

// The password of one kind of protected archive: a setting of section
// "PREFERENCES" (defaultPassword when absent), as Windows-1252 bytes.
QByteArray ArchivePasswordSetting(const QString &key, const QString &defaultPassword);

// Deletes fileName and then its companion files B.STR, .VLB, .WPJ, .SET,
// .DBF, .DBF.BAK, .FPT.BAK, .OPT, .NOTE, .IDX and .FPT (B = the name
// without its extension). The packed projects B.KPJ and B.KPRJ go too, but
// only inside the per-user work folder: elsewhere they are the user's own.
void DeleteDataFileSet(const QString &fileName);

// False when the file does not exist; true when another open (of this or
// another program) holds the table engine's lock on it, or it cannot be
// opened for reading and writing.
bool IsFileInUse(const QString &fileName);

// The extension is ".kprj" or ".kpj", in any case.
bool IsPackedProjectName(const QString &fileName);

// The stored form of a data-file password: a salted PBKDF2-HMAC-SHA256
// digest "P2$<salt>$<key>" (base64, ASCII, no tab, under 100 characters). An
// empty password stays empty. Callers upper-case the password first.
QString ScramblePassword(const QString &text);
// Whether a typed password matches the stored form. An empty stored form
// matches only an empty password.
bool PasswordMatches(const QString &plain, const QString &stored);

// Empties PendingFieldDefs; true.
bool BeginFieldDefs();
// Appends one field: types "G" and "T" are written BINARY (and end ";"),
// "B" is written DOUBLE; every field but a BINARY one accepts NULL.
void AddTableFieldDef(const QString &name, const QString &type, int length, int decimals);

// Creates fileName as a Visual FoxPro table (memo blocks of 64 bytes) with
// the fields of PendingFieldDefs, then empties the list; true. The table
// engine's error (xbase::Error) reaches the caller.
bool CreateTableFromDefs(const QString &fileName);
// Natural order for an open table, its orders closed; errors are ignored.
void CloseTableIndexes(xbase::Table &table);

// The one-letter type of a table-engine field type code: 1 "N", 2 "D",
// 3 "C", 4 "M", 5 "T", 9 "B", 10 and 11 "I"; other codes give def.
QString AdsTypeLetter(int typeCode, const QString &def);

// ---- Saving a file without losing the old one ----

// Puts the content of a new file into the device; false (with a reason,
// or the device's error) abandons the file.
using FileContentWriter = std::function<bool(QIODevice &device, QString *reason)>;
// The writer of a block of bytes (which must outlive it).
FileContentWriter BytesWriter(const QByteArray &bytes);

// Writes bytes to a file through a temporary file in the same folder; the
// target is replaced only by a complete file.
bool WriteFileSafely(const QString &fileName, const QByteArray &bytes, QString *error);
bool WriteFileSafely(const QString &fileName, const FileContentWriter &write, QString *error);

// WriteFileSafely that keeps the file it replaces as backupName (one such
// copy; an existing one is replaced, whatever the letter case of its name).
// When anything fails, the old file and the old backup are left as they
// were. True when the file was written (error may then still say that the
// backup could not be renewed).
bool WriteFileKeepingBackup(const QString &fileName, const QByteArray &bytes, const QString &backupName,
                            QString *error);
bool WriteFileKeepingBackup(const QString &fileName, const FileContentWriter &write, const QString &backupName,
                            QString *error);

// Test seam: when set, it is asked before the bytes of a new file are
// written; false makes the write fail as a full disk would.
extern std::function<bool(const QString &fileName)> FileWriteCheck;

// fileName with its extension (the part after the last "." of the name)
// replaced by ext (with its dot), or ext appended when there is none.
QString ReplaceExtension(const QString &fileName, const QString &ext);
