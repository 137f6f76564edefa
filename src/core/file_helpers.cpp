/*
 * Holds the shared disk work: finding and deleting files, the project settings beside the data
 * file, unpacking archives, stored passwords, table definitions and saves that keep a backup. A
 * table is described in steps that share PendingFieldDefs: BeginFieldDefs, AddTableFieldDef for
 * each column, then CreateTableFromDefs, so only one table can be in preparation at a time. The
 * backup savers go through WriteFileSafely, which asks FileWriteCheck first. File names may differ
 * in letter case from what the program expects, so several functions compare them against a folder
 * listing.
 */
#include "core/file_helpers.h"

#include "core/message_boxes.h"
#include "core/settings_text.h"
#include "core/startup_state.h"
#include "platform/archive/zip_archive.h"
#include "platform/codepage.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/safe_write.h"
#include "platform/xbase/table.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// Entries of name, type, length and decimals, each closed by a semicolon.
QString PendingFieldDefs;
QString ProgressCaption;
bool ProjectSettingsModified = false;
// When set, WriteFileSafely asks it before each save; false stops the save before the file is
// touched.
std::function<bool(const QString &)> FileWriteCheck;

namespace {

QString errnoText()
{
    // Later library calls may change errno, so this must run right after the failure.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A second name for the current file, kept until the new one is in place:
// a hard link where the file system has them, else a copy.
bool keepOldFile(const QString &fileName, const QString &keptName, QString *reason)
{
    // Neither link nor QFile::copy overwrites an existing file, so a leftover from an earlier run
    // must go first.
    QFile::remove(keptName);
    if (::link(QFile::encodeName(fileName).constData(), QFile::encodeName(keptName).constData()) == 0)
        return true;
    if (QFile::copy(fileName, keptName))
        return true;
    if (reason)
        *reason = errnoText();
    return false;
}


// Companion files of a data file, in the order they are deleted.
const char *const kCompanionExtensions[] = {"STR", "VLB", "WPJ", "SET", "DBF", "DBF.BAK", "FPT.BAK",
                                            "OPT", "NOTE", "IDX", "FPT"};
const char *const kPackedExtensions[] = {"KPJ", "KPRJ"};

// The stored text does not record this count, so after a change passwords already stored no longer
// match.
constexpr int kPasswordIterations = 100000;
constexpr int kPasswordSaltBytes = 16;
constexpr int kPasswordKeyBytes = 32;
const QLatin1String kPasswordTag("P2$");

// Whether folder lies in (or is) root; both must exist.
bool isFolderWithin(const QString &folder, const QString &root)
{
    if (folder.isEmpty() || root.isEmpty())
        return false;
    // Canonical paths resolve links and "..", and are empty for a path that does not exist.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonicalFolder.isEmpty())
        return false;
    // The added slash keeps /home/work2 from counting as inside /home/work.
    return canonicalFolder == canonicalRoot || canonicalFolder.startsWith(canonicalRoot + QLatin1Char('/'));
}

// Deletes every file of the folder listing whose name is name, in any case.
void deleteNoCase(const QString &folder, const QStringList &listing, const QString &name)
{
    // The listing may be out of date: ForceDeleteFile accepts a name that is already gone. folder
    // must end in a slash.
    for (const QString &entry : listing)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            ForceDeleteFile(folder + entry);
}

QByteArray passwordBytes(const QString &text)
{
    return text.toUtf8();
}

QByteArray deriveKey(const QByteArray &password, const QByteArray &salt)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password, salt, kPasswordIterations,
                                              kPasswordKeyBytes);
}

bool constantTimeEqual(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differences are collected over the full length, so the time taken does not tell where the
    // first one is.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

bool ForceDeleteFile(const QString &fileName)
{
    QFile::remove(fileName);
    // exists follows links and is false for one whose target is gone; isSymLink catches that case.
    if (!QFileInfo::exists(fileName) && !QFileInfo(fileName).isSymLink())
        return true;
    // A second try with the owner's write permission set; the result is judged by whether the name
    // is still there.
    QFile::setPermissions(fileName, QFile::permissions(fileName) | QFile::WriteOwner | QFile::WriteUser);
    QFile::remove(fileName);
    return !QFileInfo::exists(fileName) && !QFileInfo(fileName).isSymLink();
}

void EraseFile(const QString &fileName)
{
    QFile::remove(fileName);
}

QString FindFileNoCase(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists())
        return path;
    const QDir dir = info.dir();
    // Only the last part of the path is matched this way; the folders must already be spelled as
    // on disk.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries)
        if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    // Unchanged when nothing matches, so it can serve as the name of a new file.
    return path;
}

QString ProjectSettingsFileName()
{
    if (DataFileName.isEmpty())
        return {};
    const QFileInfo info(DataFileName);
    const QString name = info.fileName();
    // The last dot counts: "survey.2.dbf" gives "survey.2.wpj".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    return FindFileNoCase(info.dir().filePath(base + QStringLiteral(".wpj")));
}

QString ReadProjectSetting(const QString &section, const QString &key)
{
    const QString fileName = ProjectSettingsFileName();
    if (fileName.isEmpty())
        return {};
    try {
        IniFile ini(fileName);
        return IniReadText(ini, section, key);
    } catch (const std::exception &) {
        return {};
    }
}

void WriteProjectSetting(const QString &section, const QString &key, const QString &value)
{
    const QString fileName = ProjectSettingsFileName();
    if (fileName.isEmpty())
        return;
    try {
        IniFile ini(fileName);
        IniWriteText(ini, section, key, value);
        ProjectSettingsModified = true;
    } catch (const std::exception &) {
        // The project settings are a convenience; a refused write must not
        // stop the command that made it.
    }
}

bool UnzipArchive(const QString &archiveFile, const QString &folder, const QString &password)
{
    CreateFolderPath(folder);
    // A missing archive counts as success with nothing extracted, so a caller that needs the files
    // must look for them.
    if (!QFileInfo::exists(archiveFile))
        return true;
    const QString archiveName = QFileInfo(archiveFile).fileName();
    ProgressCaption = QStringLiteral("Opening ") + archiveName;
    // Archive passwords are bytes, so accented letters depend on this encoding;
    // ArchivePasswordSetting uses the same one.
    const codepage::Encoded encoded = codepage::encode(password.toStdString());
    const archive::ExtractResult result
        = archive::extractAll(archiveFile, folder, QByteArray::fromStdString(encoded.bytes));
    if (!result.ok()) {
        ShowMessageText(QStringLiteral("Error extracting data from ") + archiveName + QStringLiteral(" in ")
                        + folder);
        return false;
    }
    return true;
}

void DeleteDataFileSet(const QString &fileName)
{
    ForceDeleteFile(fileName);
    const QFileInfo info(fileName);
    const QString folder = info.dir().path() + QLatin1Char('/');
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = (dot < 0 ? name : name.left(dot)) + QLatin1Char('.');
    const QStringList listing = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);

    for (const char *ext : kCompanionExtensions)
        deleteNoCase(folder, listing, base + QLatin1String(ext));
    // Packed projects are deleted only beside data in the work folder; elsewhere one with the same
    // base name stays.
    if (isFolderWithin(folder, UserWorkFolder))
        for (const char *ext : kPackedExtensions)
            deleteNoCase(folder, listing, base + QLatin1String(ext));
    // An index file can be recreated while the others go; try it once more.
    deleteNoCase(folder, QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 base + QStringLiteral("IDX"));
}

bool IsFileInUse(const QString &fileName)
{
    return xbase::Table::isFileInUse(QFile::encodeName(fileName).toStdString());
}

bool IsPackedProjectName(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix == QLatin1String("kprj") || suffix == QLatin1String("kpj");
}

QString ScramblePassword(const QString &text)
{
    // No password is stored as empty text, which PasswordMatches accepts only for an empty entry.
    if (text.isEmpty())
        return {};
    // A fresh salt makes the same password give a different text each time.
    QByteArray salt(kPasswordSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray key = deriveKey(passwordBytes(text), salt);
    // 16 salt bytes make 24 Base64 characters and 32 key bytes make 44, so 72 with the tag and the
    // separator. Base64 has no "$", so PasswordMatches can split on it.
    return kPasswordTag + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$')
           + QString::fromLatin1(key.toBase64());
}

bool PasswordMatches(const QString &plain, const QString &stored)
{
    if (stored.isEmpty())
        return plain.isEmpty();
    if (!stored.startsWith(kPasswordTag))
        return false;
    const QStringList parts = stored.mid(kPasswordTag.size()).split(QLatin1Char('$'));
    if (parts.size() != 2)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[0].toLatin1());
    const QByteArray key = QByteArray::fromBase64(parts[1].toLatin1());
    // fromBase64 skips characters it does not know, so damaged text can show up as a wrong length.
    if (salt.isEmpty() || key.size() != kPasswordKeyBytes)
        return false;
    return constantTimeEqual(deriveKey(passwordBytes(plain), salt), key);
}

bool BeginFieldDefs()
{
    PendingFieldDefs.clear();
    return true;
}

void AddTableFieldDef(const QString &name, const QString &type, int length, int decimals)
{
    QString written = type;
    if (type == QLatin1String("G") || type == QLatin1String("T"))
        written = QStringLiteral("BINARY");
    else if (type == QLatin1String("B"))
        written = QStringLiteral("DOUBLE");
    PendingFieldDefs += name + QLatin1Char(',') + written + QLatin1Char(',') + QString::number(length)
                        + QLatin1Char(',') + QString::number(decimals);
    // "AGE", "N", 3, 0 becomes "AGE,N,3,0,NULL;", while a "G" field "PIC" of length 10 becomes
    // "PIC,BINARY,10,0;" without NULL.
    PendingFieldDefs += written == QLatin1String("BINARY") ? QStringLiteral(";") : QStringLiteral(",NULL;");
}

bool CreateTableFromDefs(const QString &fileName)
{
    xbase::Table::create(QFile::encodeName(fileName).toStdString(), PendingFieldDefs.toStdString());
    // Leaves an empty list for the next table; when create throws, BeginFieldDefs has to clear it.
    PendingFieldDefs.clear();
    return true;
}

void CloseTableIndexes(xbase::Table &table)
{
    try {
        if (table.isOpen())
            table.clearOrder();
    } catch (const std::exception &) {
        // Closing orders is tidying up; nothing to report.
    }
}

QString AdsTypeLetter(int typeCode, const QString &def)
{
    switch (typeCode) {
    case 1: return QStringLiteral("N");
    case 2: return QStringLiteral("D");
    case 3: return QStringLiteral("C");
    case 4: return QStringLiteral("M");
    case 5: return QStringLiteral("T");
    case 9: return QStringLiteral("B");
    case 10:
    case 11: return QStringLiteral("I");
    default: return def;
    }
}

QByteArray ArchivePasswordSetting(const QString &key, const QString &defaultPassword)
{
    const QString password =
        MainIni ? IniReadText(*MainIni, QStringLiteral("PREFERENCES"), key, defaultPassword) : defaultPassword;
    return QByteArray::fromStdString(codepage::encode(password.toStdString()).bytes);
}

QString ReplaceExtension(const QString &fileName, const QString &ext)
{
    const qsizetype slash = fileName.lastIndexOf(u'/');
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // In "/data.v2/file" the last dot is at 5, before the slash at 8, so ext is added instead of
    // cutting the folder name.
    if (dot > slash)
        return fileName.left(dot) + ext;
    return fileName + ext;
}

bool WriteFileSafely(const QString &fileName, const FileContentWriter &write, QString *error)
{
    if (FileWriteCheck && !FileWriteCheck(fileName)) {
        if (error)
            *error = QStringLiteral("Cannot write %1: No space left on device").arg(fileName);
        return false;
    }
    return platform::SaveFileSafely(fileName, write, error);
}

bool WriteFileSafely(const QString &fileName, const QByteArray &bytes, QString *error)
{
    return WriteFileSafely(fileName, BytesWriter(bytes), error);
}

bool WriteFileKeepingBackup(const QString &fileName, const FileContentWriter &write, const QString &backupName,
                            QString *error)
{
    // An existing backup is replaced, whatever the letter case of its name.
    const QString backup = FindFileNoCase(backupName);
    // The copy gets a temporary name so the old backup survives until the new file is saved.
    const QString kept = backup + QStringLiteral(".tmp");
    // Noted before saving, since after a good save the file exists in either case.
    const bool hadFile = QFileInfo::exists(fileName);
    if (hadFile) {
        QString reason;
        if (!keepOldFile(fileName, kept, &reason)) {
            if (error)
                *error = QStringLiteral("Cannot write %1: %2").arg(backupName, reason);
            return false;
        }
    }
    if (!WriteFileSafely(fileName, write, error)) {
        if (hadFile)
            QFile::remove(kept);
        return false;
    }
    if (hadFile && std::rename(QFile::encodeName(kept).constData(), QFile::encodeName(backup).constData()) != 0) {
        // The file is saved; only its backup copy could not be renewed.
        const QString reason = errnoText();
        // errno was read first, as this removal may change it.
        QFile::remove(kept);
        if (error)
            *error = QStringLiteral("%1 was saved, but its backup %2 could not be written: %3")
                         .arg(QFileInfo(fileName).fileName(), backup, reason);
        // True with error filled: the save worked, so callers must look at the text even on
        // success.
        return true;
    }
    return true;
}

bool WriteFileKeepingBackup(const QString &fileName, const QByteArray &bytes, const QString &backupName,
                            QString *error)
{
    return WriteFileKeepingBackup(fileName, BytesWriter(bytes), backupName, error);
}

FileContentWriter BytesWriter(const QByteArray &bytes)
{
    // The writer holds a reference, not a copy, so bytes must live until the save is over.
    return [&bytes](QIODevice &device, QString *) { return device.write(bytes) == bytes.size(); };
}
