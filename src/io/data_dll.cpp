#include "io/data_dll.h"

#include "core/message_boxes.h"
#include "io/delimited_import.h"
#include "io/spss_import.h"

#include <QFileInfo>

namespace {

void showImportError(const QString &sourceFile, const QString &reason)
{
    ShowErrorMessage(QStringLiteral("Cannot import ") + QFileInfo(sourceFile).fileName() + QStringLiteral(": ")
                     + reason);
}

} // namespace

bool LoadDataDll()
{
    return true;
}

void UnloadDataDll() {}
void DataDllCreateForms() {}
void DataDllDestroyForms() {}
void DataDllSetUnicode() {}
void DataDllSetFormsColor(unsigned) {}
void DataDllSetFormsScreen(int) {}
void DataDllMatchMainForm() {}

QString DataDllImport(const QString &)
{
    return {};
}

int DataDllImportDataFile(const QString &sourceFile, const QString &kind, const QString &targetName)
{
    const DelimitedImportResult r
        = ImportDelimitedText(sourceFile, targetName, kind.compare(QLatin1String("tab"), Qt::CaseInsensitive) == 0);
    if (!r.ok && !r.stopped)
        showImportError(sourceFile, r.error);
    return r.ok ? 1 : 0;
}

QString DataDllImportOdbcFile()
{
    return {};
}

int DataDllImportSpssFile(const QString &sourceFile, const QString &targetFile)
{
    QString target = targetFile;
    if (target.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive))
        target.chop(4);
    const SpssImportResult r = ImportSpssFile(sourceFile, target);
    if (!r.ok && !r.stopped)
        showImportError(sourceFile, r.error);
    return r.ok ? 1 : 0;
}

QString DataDllRunConversionWizard()
{
    return {};
}
