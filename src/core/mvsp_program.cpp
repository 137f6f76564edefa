/*
 * Finds a runnable MVSP by trying the stored path, then the default location, then asking the
 * user, and stores what the last two yield in the settings. The work folder is prepared separately
 * from UserWorkFolder.
 */
#include "core/mvsp_program.h"

#include "core/external_programs.h"
#include "core/file_helpers.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/settings_text.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "platform/ini_file.h"
#include "platform/process.h"

#include <QDir>
#include <QFileInfo>

QString MvspProgramPath;
QString MvspWorkFolder;

namespace {

const QString kSection = QStringLiteral("MODULES");
const QString kKey = QStringLiteral("MVSP");

} // namespace

void ReloadMvspProgramPath()
{
    // The current path doubles as the default, so a missing key leaves it unchanged.
    if (MainIni)
        MvspProgramPath = IniReadText(*MainIni, kSection, kKey, MvspProgramPath);
}

QString DefaultMvspProgramPath()
{
    // cleanPath resolves the "..": "/opt/app" gives "/opt", which needs a slash, while "/app"
    // gives "/", which already has one.
    QString parent = QDir::cleanPath(ExeFolder + QStringLiteral("/.."));
    if (!parent.endsWith(QLatin1Char('/')))
        parent += QLatin1Char('/');
    return parent + QStringLiteral("MVSP/MVSPW.EXE");
}

bool LocateMvspProgram()
{
    // Without a settings file the path still holds for this run.
    const auto keep = [](const QString &path) {
        MvspProgramPath = path;
        if (MainIni)
            IniWriteText(*MainIni, kSection, kKey, path);
    };
    SetMvspWorkFolder();
    // A relative name would be found through whatever folder is current.
    if (QFileInfo(MvspProgramPath).isAbsolute() && process::isRunnable(MvspProgramPath))
        return true;
    const QString byDefault = FindFileNoCase(DefaultMvspProgramPath());
    if (process::isRunnable(byDefault)) {
        keep(byDefault);
        return true;
    }
    ShowErrorMessage(GetIntlString(1022));
    SetStatusPanel(4, GetIntlString(1023));
    const QString chosen = LocateProgram({}, GetIntlString(1022), QStringLiteral("MVSPW.EXE"));
    if (chosen.isEmpty())
        return false;
    keep(chosen);
    return true;
}

QString SetMvspWorkFolder()
{
    QString folder = UserWorkFolder;
    // An empty folder stays empty; adding a slash would turn it into the root.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The added slash counts: 79 characters without one just fit, 80 are refused.
    if (folder.size() > kMvspFolderLimit)
        return QStringLiteral("The work folder path is longer than 80 characters: ") + folder;
    MvspWorkFolder = folder;
    return {};
}

