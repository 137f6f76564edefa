/*
 * Answers the data-conversion entries with the program's own importers, or with an empty result
 * where there is none. The file imports return 1 or 0 and show a failure themselves, but stay
 * silent when the user stopped. The ODBC import goes through the work folder: dialog, clean-up,
 * import, packing.
 */
#include "io/data_dll.h"

#include "core/message_boxes.h"
#include "core/project_state.h"
#include "core/startup_state.h"
#include "data/data_set.h"
#include "data/packed_project.h"
#include "io/delimited_import.h"
#include "io/import_progress.h"
#include "io/new_data_import.h"
#include "io/spss_import.h"

#include <QDir>

std::function<bool(OdbcImportChoice &)> OdbcImportDialog;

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
    // Stopping is the user's own choice, so it returns 0 without a message.
    if (!r.ok && !r.stopped)
        ShowImportError(sourceFile, r.error);
    return r.ok ? 1 : 0;
}

QString DataDllImportOdbcFile()
{
    if (!OdbcImportDialog)
        return {};
    // The import works in the open project's work folder.
    if (TheDataSet().isOpen() || !DataFileName.isEmpty()) {
        ShowErrorMessage(QStringLiteral("Close the open data file before a new one is imported"));
        return {};
    }
    OdbcImportChoice choice;
    if (!OdbcImportDialog(choice))
        return {};
    // Nothing is touched before the dialog is confirmed, so cancelling leaves folder and text mode
    // as they were.
    QDir().mkpath(ProjectWorkFolder);
    if (!DeleteNpkTemp(true)) {
        ShowErrorMessage(QStringLiteral("Tolvara cannot delete old temporary files."));
        return {};
    }
    SetProjectTextMode(false);
    const OdbcImportResult r = ImportOdbcTable(choice.login, choice.table, NewDataImportBase());
    if (!r.ok) {
        // An error that already begins "Cannot import" is shown as it is; others are worded by
        // OdbcErrorText with the login.
        if (!r.stopped)
            ShowErrorMessage(r.error.startsWith(QLatin1String("Cannot import"))
                                 ? r.error
                                 : OdbcErrorText(choice.login, r.error));
        DeleteNpkTemp(true);
        return {};
    }
    const QString project = ProjectNameWithKprj(choice.project);
    return PackNewProject(project, false) ? project : QString();
}

int DataDllImportSpssFile(const QString &sourceFile, const QString &targetFile)
{
    QString target = targetFile;
    // ImportSpssFile gets the name without its extension: "C:/w/data.dbf" becomes "C:/w/data". A
    // name without ".dbf" passes unchanged.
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
