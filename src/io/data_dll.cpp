#include "io/data_dll.h"

#include "io/delimited_import.h"
#include "io/import_progress.h"
#include "io/spss_import.h"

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
        ShowImportError(sourceFile, r.error);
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
        ShowImportError(sourceFile, r.error);
    return r.ok ? 1 : 0;
}

QString DataDllRunConversionWizard()
{
    return {};
}
