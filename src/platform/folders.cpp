/*
 * Turns environment variables into absolute folder paths and creates the folders the program
 * writes to. The Get functions only compute a path, and an empty string travels up through them as
 * "cannot be told", so callers must test for it before appending anything. ChooseUserDataFolder
 * joins both halves: it resolves candidates, creates the program's subfolder, proves it writable
 * with a test file and otherwise falls back to a fresh temporary folder.
 */
#include "platform/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kMakerFolder[] = "Kernwick";
const char kWriteTestFile[] = "TestWrite.txt";

// An environment path that is set, not empty and absolute; else empty.
QString absoluteEnvPath(const char *name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty() || !QDir::isAbsolutePath(value))
        return {};
    return value;
}

QString withoutTrailingSlash(QString path)
{
    // The size test keeps "/" itself from becoming empty, while "/data//" becomes "/data".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString homeSubfolder(const char *sub)
{
    const QString home = absoluteEnvPath("HOME");
    if (home.isEmpty())
        return {};
    return withoutTrailingSlash(home) + QLatin1Char('/') + QLatin1String(sub);
}

QString firstDataDir()
{
    const QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    // Empty parts are skipped, so ":/usr/share" yields "/usr/share". A relative first entry gives
    // the default even when an absolute one follows it.
    for (const QString &entry : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(entry))
            return withoutTrailingSlash(entry);
        break;  // only the first entry counts
    }
    return QStringLiteral("/usr/local/share");
}

QString parentOf(const QString &path)
{
    // "/usr/local/share" gives "/usr/local", but "/share" gives an empty string, since its slash
    // is at index 0. Callers thus never get "/" as a parent.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return {};
    return path.left(slash);
}

QString userDirOrHome(QStandardPaths::StandardLocation location, const char *fallback)
{
    // Qt takes the root folder as home when HOME is unset, so this test has to come before Qt is
    // asked.
    if (absoluteEnvPath("HOME").isEmpty())
        return {};
    const QString path = QStandardPaths::writableLocation(location);
    if (!path.isEmpty() && QDir::isAbsolutePath(path))
        return withoutTrailingSlash(path);
    return homeSubfolder(fallback);
}

// Creates the test file exclusively and removes it again. A stale test file
// left by a crash is removed once and the test repeated.
bool canCreateFileIn(const QString &folder)
{
    // The name is appended directly, so the folder must end with "/".
    const QByteArray path = QFile::encodeName(folder + QLatin1String(kWriteTestFile));
    for (int attempt = 0; attempt < 2; ++attempt) {
        // O_EXCL makes the open fail on anything already there, a link included, so success proves
        // that a new entry could be made.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(path.constData());
            return true;
        }
        // Only an existing entry that could be removed leads to the second attempt; errors such as
        // a missing permission end the test at once.
        if (errno != EEXIST || ::unlink(path.constData()) != 0)
            return false;
    }
    return false;
}

} // namespace

QString GetShellFolderPath(ShellFolder folder)
{
    switch (folder) {
    case ShellFolder::AppData: {
        const QString config = absoluteEnvPath("XDG_CONFIG_HOME");
        return config.isEmpty() ? homeSubfolder(".config") : withoutTrailingSlash(config);
    }
    case ShellFolder::LocalAppData: {
        const QString data = absoluteEnvPath("XDG_DATA_HOME");
        return data.isEmpty() ? homeSubfolder(".local/share") : withoutTrailingSlash(data);
    }
    case ShellFolder::CommonAppData:
        return firstDataDir();
    case ShellFolder::CommonDocuments: {
        // With the default data folder this is "/usr/local" plus "/Documents".
        const QString parent = parentOf(firstDataDir());
        return parent.isEmpty() ? QString() : parent + QLatin1String("/Documents");
    }
    case ShellFolder::Personal:
        return userDirOrHome(QStandardPaths::DocumentsLocation, "Documents");
    case ShellFolder::Desktop:
        return userDirOrHome(QStandardPaths::DesktopLocation, "Desktop");
    }
    return {};
}

QString GetAppDataPath() { return GetShellFolderPath(ShellFolder::AppData); }
QString GetLocalAppDataPath() { return GetShellFolderPath(ShellFolder::LocalAppData); }
QString GetCommonAppDataPath() { return GetShellFolderPath(ShellFolder::CommonAppData); }
QString GetPersonalFolderPath() { return GetShellFolderPath(ShellFolder::Personal); }
QString GetDesktopPath() { return GetShellFolderPath(ShellFolder::Desktop); }

QString GetCommonDocumentsPath()
{
    return parentOf(GetShellFolderPath(ShellFolder::CommonDocuments));
}

QString GetWindowsFolder()
{
    return QStringLiteral("/etc/");
}

QString MakePrivateTempFolder()
{
    QString base = absoluteEnvPath("TMPDIR");
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QStringLiteral("/tmp");
    // mkdtemp replaces the six X characters inside this buffer, so the final name is read back
    // from templ after the call.
    QByteArray templ = QFile::encodeName(withoutTrailingSlash(base) + QLatin1String("/Kernwick-XXXXXX"));
    if (!::mkdtemp(templ.data()))
        return {};
    return QFile::decodeName(templ) + QLatin1Char('/');
}

bool CreateFolderPath(const QString &path, unsigned mode)
{
    const QString clean = withoutTrailingSlash(path);
    if (clean.isEmpty() || !QDir::isAbsolutePath(clean))
        return false;
    // An existing folder counts as success and keeps its permissions, whatever mode asks for.
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = parentOf(clean);
    // Parents made by mkpath get default permissions; mode applies only to the mkdir below, where
    // the umask still narrows it.
    if (!parent.isEmpty() && !QFileInfo(parent).isDir() && !QDir().mkpath(parent))
        return false;
    if (::mkdir(QFile::encodeName(clean).constData(), mode) == 0)
        return true;
    // Another process may have created the folder since the check above, which is as good as
    // creating it here. A plain file of that name still fails.
    return errno == EEXIST && QFileInfo(clean).isDir();
}

QString ChooseUserDataFolder(bool *usedFallback)
{
    if (usedFallback)
        *usedFallback = false;

    // A fresh account has no local data folder yet; without creating it the
    // search would fall through to a common folder shared with other users.
    const QString local = GetLocalAppDataPath();
    // The result is not needed: if creation fails, the search below finds no such folder and moves
    // on.
    if (!local.isEmpty() && !QFileInfo::exists(local))
        CreateFolderPath(local, 0700);

    QString candidate;
    // The search settles on the first path that exists, not the first that is usable. If the test
    // in that one fails, the later ones are not tried and the temporary folder is taken.
    for (ShellFolder f : {ShellFolder::LocalAppData, ShellFolder::CommonAppData, ShellFolder::CommonDocuments}) {
        const QString path = GetShellFolderPath(f);
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            candidate = path;
            break;
        }
    }
    if (!candidate.isEmpty()) {
        const QString folder = candidate + QLatin1Char('/') + QLatin1String(kMakerFolder) + QLatin1Char('/');
        if (CreateFolderPath(folder) && QFileInfo(folder).isDir() && canCreateFileIn(folder))
            return folder;
    }
    if (usedFallback)
        *usedFallback = true;
    // Each call that gets here makes another folder, so a caller must keep the result to find its
    // files again.
    return MakePrivateTempFolder();
}
