/*
 * Creates a table's ".wpj" settings file when it has none, and reads or resets one flag kept in
 * it. Reading takes the open data file's settings, while creating and clearing go by the table
 * name the caller passes.
 */
#include "data/project_settings.h"

#include "core/file_helpers.h"
#include "core/project_state.h"
#include "core/settings_text.h"
#include "data/side_file_text.h"
#include "platform/ini_file.h"

#include <QFileInfo>

namespace {
const QString kOptions = QStringLiteral("OPTIONS");
const QString kSupModified = QStringLiteral("SUP Modified");
} // namespace

QStringList DefaultProjectIniLines(const QString &publicFileName)
{
    return {QStringLiteral("[DATA]"),
            QStringLiteral("Single=0"),
            QString(),
            QStringLiteral("[OPTIONS]"),
            QStringLiteral("Description=Case #{CASENUM}"),
            QStringLiteral("Case Panel=33"),
            QStringLiteral("Variable Panel=33"),
            QStringLiteral("Public File Name=") + OneLineText(publicFileName)};
}

bool EnsureProjectIni(const QString &tableName)
{
    if (!tableName.toUpper().contains(QLatin1String(".DBF")))
        return false;
    const QString path = SideFilePath(tableName, QStringLiteral("wpj"));
    // An existing file is left alone, so a repeated call never puts the defaults over changed
    // settings.
    if (QFileInfo::exists(path))
        return false;
    const std::size_t replaced
        = WriteSideFile(path, DefaultProjectIniLines(ProjectFileName), ProjectSideTextEncoding());
    // The file is already on disk here, so the warning does not alter the result.
    WarnUnencodableCharacters(path, replaced);
    return true;
}

bool IsSupModified()
{
    return ReadProjectSetting(kOptions, kSupModified) == QLatin1String("T");
}

void ClearSupModified(const QString &tableName)
{
    IniFile ini(SideFilePath(tableName, QStringLiteral("wpj")));
    ini.writeBytes(kOptions, kSupModified, "F");
}
