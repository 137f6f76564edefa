// The dialogs of the data editor's Import and Export commands, given to the
// commands through their hook table; without a screen the hooks stay unset
// and the commands take their unattended answers.
#include "ui/data/data_form.h"

#include "core/interaction.h"
#include "core/preference_values.h"
#include "core/project_state.h"
#include "core/file_history.h"
#include "io/data_import_export.h"
#include "io/import_export_commands.h"
#include "io/new_data_import.h"
#include "ui/data/import_access_dlg.h"
#include "ui/data/import_excel_form.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// Two semicolons end one entry of the file dialog's filter list. The first entry, shown at the
// start, repeats the patterns of all the later ones, so a new format has to be added both there
// and in an entry of its own.
const QString kImportFilter = QStringLiteral(
    "All Supported Formats (*.xls *.xlsx *.sav *.dta *.mdb *.db *.csv *.tab *.dat *.tsv *.txt *.xml *.sss);;"
    "SPSS Windows (*.sav);;Stata (*.dta);;MS Access (*.mdb *.db);;Excel (*.xls *.xlsx);;"
    "Comma delimited (*.csv);;Tab delimited (*.tab *.tsv);;Text (*.dat *.txt);;Triple-S (*.sss *.xml)");

// Null when none of the application's windows is active; the dialogs then open without a parent.
QWidget *dialogParent()
{
    return QApplication::activeWindow();
}

// The preferred folder counts only while it exists as a directory. An empty path, or one that has
// gone since it was remembered, falls back to the DataDirectory preference.
QString startFolder(const QString &preferred)
{
    if (!preferred.isEmpty() && QFileInfo(preferred).isDir())
        return preferred;
    return PreferenceText(QStringLiteral("DataDirectory"));
}

} // namespace

void InstallImportExportDialogs()
{
    ImportExportHooks.askImportFile = []() -> QString {
        if (!InteractionService::instance().isInteractive())
            return {};
        // An empty history gives an empty string here, which startFolder turns into the preference
        // folder. With "/data/a.sav" as the latest entry the dialog opens in "/data".
        const QString last = FileHistoryEntries(kImportFilesHistory).value(0);
        QFileDialog dialog(dialogParent(), QStringLiteral("Import data"),
                           startFolder(last.isEmpty() ? QString() : QFileInfo(last).path()),
                           kImportFilter);
        dialog.setFileMode(QFileDialog::ExistingFile);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    // Unattended, the proposed name is the answer; on screen a cancelled dialog gives an empty
    // string.
    ImportExportHooks.askProjectFile = [](const QString &proposed) -> QString {
        if (!InteractionService::instance().isInteractive())
            return proposed;
        // The overwrite question comes from the command itself.
        return QFileDialog::getSaveFileName(dialogParent(), QStringLiteral("Save project"), proposed,
                                            QStringLiteral("Project (*.kprj)"), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };
    ImportExportHooks.runSpreadsheetForm = [](const QString &workbook, const QString &tabFile) -> bool {
        TImportExcelForm form(dialogParent());
        form.ExcelImportFileName = tabFile;
        // Only the last letter decides: "a.XLSX" goes to LoadXLSX and "a.xls" to LoadXLS.
        const bool loaded = workbook.endsWith(QLatin1String("x"), Qt::CaseInsensitive) ? form.LoadXLSX(workbook)
                                                                                        : form.LoadXLS(workbook);
        if (!loaded)
            return false;
        if (!InteractionService::instance().isInteractive()) {
            // The form is never shown on this path, so its result is whatever OkBtnClick set.
            form.OkBtnClick();  // all of the first sheet
            return form.result() == QDialog::Accepted;
        }
        return form.exec() == QDialog::Accepted;
    };
    // File > Data > New... takes a workbook's sheet through the same form.
    ExcelSheetToTab = [](const QString &workbook, const QString &tabFile) {
        // The hook is looked up at each call, so one installed later is used here too, and an
        // unset hook answers false.
        return ImportExportHooks.runSpreadsheetForm && ImportExportHooks.runSpreadsheetForm(workbook, tabFile);
    };
    ImportExportHooks.runAccessDialog = [](const QString &database, const QString &targetBase) -> bool {
        TImportAccessDlg local(dialogParent());
        // The shared dialog is preferred when it exists; the local one serves otherwise and lives
        // until this function returns.
        TImportAccessDlg &dlg = ImportAccessDlg ? *ImportAccessDlg : local;
        dlg.AccessImportTarget = targetBase;
        if (!dlg.setDatabase(database))
            return false;
        if (!InteractionService::instance().isInteractive()) {
            // Unattended, the first table is imported, and a database without tables ends as a
            // failure. The handlers are called directly, in the order a user would cause them:
            // choose the table, then create.
            if (dlg.TableNames->count() == 0)
                return false;
            dlg.TableNames->setCurrentIndex(0);
            dlg.TableNamesChange();
            dlg.CreateBtnClick();
        } else {
            dlg.exec();
        }
        // Success is read from the dialog's own flag, because exec's result is not looked at.
        return dlg.AccessImportDone;
    };
    ImportExportHooks.askExportFile = [](int &filterIndex) -> QString {
        if (!InteractionService::instance().isInteractive())
            return {};
        // The export starts beside the open project, or in the preference folder when there is
        // none.
        const QString folder = ProjectFileName.isEmpty() ? startFolder({}) : QFileInfo(ProjectFileName).path();
        const QStringList filters = ExportFilterNames();
        QFileDialog dialog(dialogParent(), QStringLiteral("Export data"), folder, filters.join(QLatin1String(";;")));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // filterIndex counts from 1 while the list counts from 0: 1 selects filters[0]. An index
        // outside the list gives an empty name.
        dialog.selectNameFilter(filters.value(filterIndex - 1));
        if (dialog.exec() != QDialog::Accepted)
            return {};
        // Handed back counted from 1 again, so the third filter returns 3 and a name not in the
        // list returns 0. A cancelled dialog leaves the caller's index untouched.
        filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
        return dialog.selectedFiles().value(0);
    };
}

bool TDataForm::Import1Click(const QString &fileName)
{
    return ImportDataFile(fileName);
}

bool TDataForm::Export1Click(const QString &fileName)
{
    // The grid stays still while the table is read case by case.
    setEnabled(false);
    const bool ok = ExportDataFile(fileName);
    setEnabled(true);
    return ok;
}
