/*
 * Builds and tears down the folders, the settings file and the font that the program shares.
 * InitialiseStartupState first fixes the folder names, then moves old files, creates the work
 * folders and puts a settings file in place, and only then creates the IniFile object on it. The
 * public pointers MainIni and IniFont borrow from owners private to this unit, so they are valid
 * only between initialising and finalising. FinaliseStartupState undoes this and may be followed
 * by a new start.
 */
#include "core/startup_state.h"

#include "core/date_format.h"
#include "core/file_helpers.h"
#include "core/message_boxes.h"
#include "core/project_state.h"
#include "core/preference_values.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "core/shared_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLocale>

#include <memory>

QString ExeFolder;
QString WindowsFolder;
QString AppDataFolder;
QString CommonAppMakerFolder;
QString SharedMakerFolder;
QString PlacemarksFolder;
QString ScratchText;
QString UserWorkFolder;
QString TempFolder;
QString ProjectWorkFolder;
QString IniFolder;
QString IniFileName;
bool IniCopiedAtStart = false;
QString AdsDateFormat;
bool LegacyAnsiMode = false;
IniFile *MainIni = nullptr;
QFont *IniFont = nullptr;
QString DataFileName;
QString CaseLabelVar;
QStringList AnalysisVarNames;
QStringList ScriptOptions;

namespace {

const char kIniName[] = "TOLVA32.INI";
const char kLexomindIni[] = "Lexomind.ini";
const char kMakerFolder[] = "Kernwick/";

QString g_userDataFolder;
bool g_userDataIsPrivateTemp = false;
bool g_initialised = false;
// Owner of the object MainIni points to. Code elsewhere uses the plain pointer and must not delete
// it or keep it past FinaliseStartupState.
std::unique_ptr<IniFile> g_mainIni;
std::unique_ptr<QFont> g_iniFont;

// An empty folder stays empty, so an unknown folder does not turn into the root "/".
QString withSlash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

// Copies a file into place and makes sure the copy is writable by its owner,
// since the program writes its settings there.
bool copyInto(const QString &source, const QString &target)
{
    // QFile::copy does not overwrite an existing file, so the target has to go first.
    if (QFileInfo::exists(target))
        QFile::remove(target);
    if (!QFile::copy(source, target))
        return false;
    QFile::setPermissions(target, QFile::permissions(target) | QFile::ReadOwner | QFile::WriteOwner
                                      | QFile::ReadUser | QFile::WriteUser);
    return true;
}

void makeFolder(const QString &folder)
{
    if (!folder.isEmpty())
        CreateFolderPath(folder);
}

void migrateCommonFolder()
{
    // Runs only while the old folder exists and the new one does not. Once the new folder is
    // there, later starts leave both alone.
    if (SharedMakerFolder.isEmpty() || !QFileInfo(CommonAppMakerFolder).isDir()
        || QFileInfo::exists(SharedMakerFolder))
        return;
    makeFolder(SharedMakerFolder);
    makeFolder(PlacemarksFolder);
    // The subfolder goes first: MoveFolderFiles ends by removing its source folder, and that fails
    // for the outer folder while Placemarks is still inside it. The two target folders are made
    // beforehand because copying a file does not create them.
    MoveFolderFiles(CommonAppMakerFolder + QLatin1String("Placemarks/"), PlacemarksFolder);
    MoveFolderFiles(CommonAppMakerFolder, SharedMakerFolder);
}

void setUpSettingsFolder(const QString &windowsFolder)
{
    // Without an application data folder the settings stay beside the program, and nothing is
    // copied.
    if (AppDataFolder.isEmpty()) {
        IniFolder = ExeFolder;
        return;
    }
    // AppDataFolder has no slash at its end while kMakerFolder has one: "/a" becomes
    // "/a/Kernwick/".
    IniFolder = AppDataFolder + QLatin1Char('/') + QLatin1String(kMakerFolder);
    makeFolder(IniFolder);
    // The custom menu file comes with the program like the settings file.
    const QString menuTarget = IniFolder + QStringLiteral("MENU.DEF");
    const QString menuShipped = ExeFolder + QStringLiteral("MENU.DEF");
    if (!ExeFolder.isEmpty() && !QFileInfo::exists(menuTarget) && QFileInfo(menuShipped).isFile())
        copyInto(menuShipped, menuTarget);
    const QString target = IniFolder + QLatin1String(kIniName);
    // An existing settings file is left as it is; a shipped one is used only when there is none.
    if (QFileInfo::exists(target))
        return;
    const QString fromProgram = ExeFolder + QLatin1String(kIniName);
    const QString fromSystem = withSlash(windowsFolder) + QLatin1String(kIniName);
    // The program folder comes before the system folder. Only a successful copy from the program
    // folder sets IniCopiedAtStart; a copy from the system folder leaves it false. If the first
    // copy fails, the system folder is not tried.
    if (!ExeFolder.isEmpty() && QFileInfo(fromProgram).isFile())
        IniCopiedAtStart = copyInto(fromProgram, target);
    else if (!windowsFolder.isEmpty() && QFileInfo(fromSystem).isFile())
        copyInto(fromSystem, target);
}

} // namespace

QString UserDataFolder()
{
    return g_userDataFolder;
}

bool IsStartupStateInitialised()
{
    return g_initialised;
}

void MoveFolderFiles(const QString &source, const QString &target)
{
    const QDir dir(source);
    if (!dir.exists())
        return;
    // Subfolders and symbolic links are not listed, so they stay in the source and keep the final
    // rmdir from removing it.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        // Each file is deleted only after its copy has succeeded, so an error on the way leaves it
        // in at least one of the two folders.
        if (!copyInto(entry.filePath(), withSlash(target) + entry.fileName()))
            return;
        if (!ForceDeleteFile(entry.filePath()))
            return;
    }
    QDir().rmdir(source);
}

void InitialiseStartupState(const QString &programFolder, const QString &windowsFolder)
{
    // A repeated start frees the old settings object and clears the old paths before new ones are
    // set.
    if (g_initialised)
        FinaliseStartupState();

    // The per-user data folder comes first: everything below hangs off it.
    g_userDataFolder = ChooseUserDataFolder(&g_userDataIsPrivateTemp);

    ExeFolder = withSlash(programFolder);
    WindowsFolder = withSlash(windowsFolder);
    AppDataFolder = GetAppDataPath();
    CommonAppMakerFolder = withSlash(GetCommonAppDataPath()) + QLatin1String(kMakerFolder);
    const QString commonDocumentsParent = GetCommonDocumentsPath();
    // An unknown parent leaves this empty, which also leaves PlacemarksFolder empty and switches
    // the migration off.
    SharedMakerFolder = commonDocumentsParent.isEmpty()
                            ? QString()
                            : withSlash(commonDocumentsParent) + QLatin1String(kMakerFolder);
    PlacemarksFolder = SharedMakerFolder.isEmpty() ? QString() : SharedMakerFolder + QLatin1String("Placemarks/");
    ScratchText = CommonAppMakerFolder + QLatin1String("Placemarks/");

    migrateCommonFolder();

    UserWorkFolder = g_userDataFolder;
    // With no user folder both work folders keep the empty text they have before a start, and
    // FinaliseStartupState then skips them.
    if (!UserWorkFolder.isEmpty()) {
        TempFolder = UserWorkFolder + QLatin1String("TolvaraTmp/");
        ProjectWorkFolder = UserWorkFolder + QLatin1String("Tolvara/");
        makeFolder(TempFolder);
        makeFolder(ProjectWorkFolder);
    }

    IniCopiedAtStart = false;
    setUpSettingsFolder(windowsFolder);

    const QString lexomindTarget = IniFolder + QLatin1String(kLexomindIni);
    const QString lexomindSource = ExeFolder + QLatin1String(kLexomindIni);
    // When IniFolder is the program folder, source and target are the same file and there is
    // nothing to copy.
    if (!ExeFolder.isEmpty() && IniFolder != ExeFolder && QFileInfo(lexomindSource).isFile()
        && !QFileInfo::exists(lexomindTarget))
        copyInto(lexomindSource, lexomindTarget);

    AdsDateFormat = ConvertDateFormat(QLocale::system().dateFormat(QLocale::ShortFormat)).left(15);

    resetSharedState();
    AnalysisVarNames.clear();
    ScriptOptions.clear();
    DataFileName.clear();
    CaseLabelVar.clear();
    LegacyAnsiMode = false;

    IniFileName = IniFolder + QLatin1String(kIniName);
    // Must come after setUpSettingsFolder, which sets IniFolder and may have just copied the file
    // that this object stands for.
    g_mainIni = std::make_unique<IniFile>(IniFileName);
    MainIni = g_mainIni.get();
    // A settings file that cannot be written (read-only, a folder, a full
    // disk) must not stop the program or a batch job: the settings live on
    // in memory for this session, and the user is told once. It is an error
    // all the same: a batch job that lost its settings ends with exit code 1.
    MainIni->keepChangesInMemoryOnFailure([](const QString &message) {
        ShowErrorMessage(message + QStringLiteral(". Settings changed in this session will not be kept."));
    });
    // The preferences are read from this file when first asked for.
    ForgetPreferences();
    g_iniFont = std::make_unique<QFont>();
    IniFont = g_iniFont.get();
    g_initialised = true;
}

void FinaliseStartupState()
{
    if (!g_initialised)
        return;
    // The public pointer is set to null before its owner is reset, so code that runs meanwhile
    // finds null and not a freed object. The same holds for MainIni below.
    IniFont = nullptr;
    g_iniFont.reset();
    MainIni = nullptr;
    g_mainIni.reset();
    ForgetPreferences();
    AnalysisVarNames.clear();

    // rmdir only removes a folder that is empty, which is exactly the rule.
    // A second copy of the program leaves the first copy's folders alone.
    if (!SecondInstance) {
        if (!TempFolder.isEmpty())
            QDir().rmdir(TempFolder);
        if (!ProjectWorkFolder.isEmpty())
            QDir().rmdir(ProjectWorkFolder);
        // Comes after the two folders above because they lie inside this one, and rmdir would fail
        // while either still exists.
        if (g_userDataIsPrivateTemp && !g_userDataFolder.isEmpty())
            QDir().rmdir(g_userDataFolder);
    }

    // The texts are cleared only now because the folder removal above still reads them.
    for (QString *text : {&ExeFolder, &AppDataFolder, &CommonAppMakerFolder, &SharedMakerFolder,
                          &PlacemarksFolder, &ScratchText, &UserWorkFolder, &TempFolder,
                          &ProjectWorkFolder, &IniFolder, &IniFileName, &AdsDateFormat,
                          &DataFileName, &CaseLabelVar})
        text->clear();
    ScriptOptions.clear();
    IniCopiedAtStart = false;
    LegacyAnsiMode = false;
    g_userDataFolder.clear();
    g_userDataIsPrivateTemp = false;
    g_initialised = false;
}
