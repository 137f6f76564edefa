// The File menu's data-file commands that work on the whole project: save
// as another name or kind, pack, backup and restore.
#include "app/main_window.h"

#include "core/file_helpers.h"
#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/project_state.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "data/case_editing.h"
#include "data/data_set.h"
#include "data/dm.h"
#include "data/packed_project.h"
#include "data/project_archive.h"
#include "data/project_settings.h"
#include "platform/archive/zip_archive.h"
#include "platform/archive/zip_writer.h"
#include "platform/xbase/table.h"
#include "ui/data/data_form.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QProgressBar>
#include <QTemporaryDir>

#include "app/main_file_commands.h"

namespace {

// Both Save as and Backup put this text in ProgressCaption before they start, because their
// percent callbacks read the caption from that shared variable each time they redraw the gauge.
const QString kStoring = QStringLiteral("Storing data file");

// Returns the chosen path, or an empty string when the dialog is cancelled. filterIndex counts
// from 1 in both directions: a value of 2 on entry preselects filters[1], and picking the first
// filter hands back 0 + 1 = 1. On cancel it keeps the value it came in with.
QString chooseFile(QWidget *parent, const QString &caption, const QString &start, const QStringList &filters,
                   bool save, int *filterIndex = nullptr)
{
    QFileDialog dialog(parent, caption, start);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Taking CaseSensitive out of the filter lets a pattern such as *.kprj also list SURVEY.KPRJ.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setNameFilters(filters);
    if (filterIndex && *filterIndex >= 1 && *filterIndex <= filters.size())
        dialog.selectNameFilter(filters[*filterIndex - 1]);
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A start that names a file is offered as the file name to save under; a plain folder only
        // sets where the dialog opens.
        if (!start.isEmpty() && !QFileInfo(start).isDir())
            dialog.selectFile(start);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    if (filterIndex)
        *filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return dialog.selectedFiles().first();
}

// The table and the side database let go of their files, so that they can
// be copied whole; ReOpenDataFile takes them again.
void releaseDataFiles(DataSet &data)
{
    // The pending edit has to be posted while the table is still open, and the indexes are closed
    // ahead of the table they belong to. Each step is skipped when its object does not exist or
    // the table is already closed.
    if (DataForm)
        DataForm->PostPendingEdit();
    if (data.Table1.isOpen()) {
        CloseTableIndexes(data.Table1);
        data.Table1.close();
    }
    if (DM)
        DM->CloseSUP();
}

void reopenDataFile()
{
    // The data window, when there is one, does the reopening itself so that its grids follow;
    // without it the data set is reopened directly.
    if (DataForm)
        DataForm->ReOpenDataFile();
    else
        TheDataSet().ReOpenDataFile();
}

} // namespace

QString ChangeFileExt(const QString &file, const QString &extension)
{
    // Only the last dot of the file name counts, so dots in folder names are left alone:
    // "/v1.2/survey.kpj" with ".kprj" gives "/v1.2/survey.kprj". A dot in first place is part of
    // the name, so ".survey" with ".zip" gives ".survey.zip". The folder part is cut from the text
    // as given, which keeps a relative path relative.
    const QFileInfo info(file);
    const QString name = info.fileName();
    const auto dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString folder = file.left(file.size() - name.size());
    return folder + base + extension;
}

QString BackupArchiveName(const QString &projectFile, const QDate &date)
{
    return ChangeFileExt(projectFile, QString()) + QStringLiteral(" (") + QLocale().toString(date, QStringLiteral("MMMM dd, yyyy"))
           + QStringLiteral(").zip");
}

QStringList BackupFiles(const QString &dataFile, bool packed)
{
    if (packed)
        return {dataFile};
    QStringList files{dataFile};
    const QFileInfo table(dataFile);
    const QDir folder = table.absoluteDir();
    // The base runs up to the last dot, so the table "survey.v2.dbf" looks for "survey.v2.FPT" and
    // the like.
    const QString base = table.completeBaseName();
    const QStringList listing = folder.entryList(QDir::Files | QDir::Hidden);
    // The folder listing is searched instead of testing each path, so that "survey.fpt" is found
    // on a file system that tells case apart. The name is stored as it is spelled on disk, and the
    // first match per extension ends the inner search.
    for (const char *extension : {".FPT", ".SUP", ".STR", ".SET", ".VLB", ".OPT", ".WPJ", ".NOTE"}) {
        const QString wanted = base + QLatin1String(extension);
        for (const QString &name : listing)
            if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
                files << folder.filePath(name);
                break;
            }
    }
    return files;
}

// ---- Save as ----------------------------------------------------------------------------------

bool WriteProjectCopy(const QString &target, bool toLegacy, QString &error)
{
    DataSet &data = TheDataSet();
    // The copies live in a temporary folder that QTemporaryDir deletes when this function returns,
    // by whichever path.
    QTemporaryDir staging(UserWorkFolder + QStringLiteral("SaveAs-XXXXXX"));
    if (!staging.isValid()) {
        error = staging.errorString();
        return false;
    }
    const QString copy = staging.path() + QLatin1Char('/');
    // A failed copy is noted in this flag instead of returning at once, because the data files are
    // released from here on and must be reopened before the function may leave.
    bool copied = true;
    releaseDataFiles(data);
    try {
        EnsureProjectIni(ProjectWorkFolder + QStringLiteral("NtrProj.DBF"));
        for (const QString &member : project::SavedMembers()) {
            // A member without a file in the work folder is skipped and is no error. The copy
            // takes the name from the member list, however the file found is spelled.
            const QString file = project::FindMemberFile(ProjectWorkFolder, member);
            if (!file.isEmpty() && !QFile::copy(file, copy + member)) {
                error = QStringLiteral("Cannot copy %1").arg(file);
                copied = false;
                break;
            }
        }
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        copied = false;
    }
    // The open project goes on at once; the copy is converted and packed.
    reopenDataFile();
    if (!copied)
        return false;
    try {
        // With LegacyAnsiMode false and toLegacy true the copied members are converted; when both
        // are the same they are packed as copied. Only the staging copies are touched, so the open
        // project's files keep their form.
        if (toLegacy != LegacyAnsiMode) {
            // The side files are read in the open project's text mode.
            ConvertProjectMembers(copy, toLegacy);
        }
        ProgressCaption = kStoring;
        project::PackMembers(copy, project::SavedMembers(), target, target + QStringLiteral(".bak"),
                             [](int percent) { ShowProgress(ProgressCaption, false, percent); });
        ShowProgress(QString(), false, 0);
        ClearSupModified(copy + QStringLiteral("NtrProj.dbf"));
    } catch (const std::exception &e) {
        // The gauge is cleared here as well as after a successful pack, so a failure does not
        // leave it standing at its last percentage.
        ShowProgress(QString(), false, 0);
        error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

void TMain::SaveACopyAsClick()
{
    if (!DataFileName.isEmpty() && !hasRight(DataRight::ExportData)) {
        ShowErrorMessage(AccessRightError(DataRight::ExportData).text());
        return;
    }
    if (DataFileName.isEmpty() || SiblingProjectOpen || ProjectFileName.isEmpty())
        return;
    // The edit is posted before the name is asked for, so the cell being typed in is part of what
    // gets copied.
    if (DataForm)
        DataForm->PostPendingEdit();
    QString file;
    // Kind 1 is the .kprj project and kind 2 the legacy .kpj; the numbers match the order of the
    // two filters below. The starting value preselects the kind of the open project.
    int kind = LegacyAnsiMode ? 2 : 1;
    const bool chosen =
        askSaveDataAs ? askSaveDataAs(ProjectFileName, file, kind) : [&] {
            file = chooseFile(this, QStringLiteral("Save as"), ProjectFileName,
                              {QStringLiteral("Tolvara projects (*.kprj)"), QStringLiteral("Legacy projects (*.kpj)")},
                              true, &kind);
            return !file.isEmpty();
        }();
    if (!chosen || file.isEmpty()) {
        UpdateMenusButtons();
        return;
    }
    const bool toLegacy = kind == 2;
    // The chosen kind decides the extension, not the one typed: "survey.kprj" saved with the
    // second filter becomes "survey.kpj".
    const QString target = ChangeFileExt(file, toLegacy ? QStringLiteral(".kpj") : QStringLiteral(".kprj"));

    QString error;
    if (!WriteProjectCopy(target, toLegacy, error)) {
        // The old project stays open, under its name and mode, still modified.
        ShowErrorMessage(error);
        UpdateMenusButtons();
        return;
    }
    // The changes are in the new file: the old project closes without its
    // save question, and the new one opens in its place.
    DataModified = false;
    if (TheDataSet().CloseDataFile())
        openDataFile(target);
    UpdateMenusButtons();
}

// ---- Pack -------------------------------------------------------------------------------------------

void TMain::PackFileClick()
{
    DataSet &data = TheDataSet();
    if (DataFileName.isEmpty() || !data.isOpen())
        return;
    if (!ConfirmBox(GetIntlString(745)))
        return;
    if (DataForm)
        DataForm->PostPendingEdit();
    {
        ScopedBusyIndicator busy;
        try {
            // DataModified is set only once pack has returned; an exception goes to the message
            // instead and leaves the flag as it was. The inner block ends the busy indicator
            // before the table is reopened, which happens after success and failure alike.
            CloseTableIndexes(data.Table1);
            data.Table1.pack();
            DataModified = true;
        } catch (const std::exception &e) {
            ShowErrorMessage(QString::fromUtf8(e.what()));
        }
    }
    // Filter and sort apply again, and the grids show the packed table.
    reopenDataFile();
    UpdateMenusButtons();
}

// ---- Backup -----------------------------------------------------------------------------------------

void TMain::BackupClick()
{
    if (!DataFileName.isEmpty() && !hasRight(DataRight::ExportData)) {
        ShowErrorMessage(AccessRightError(DataRight::ExportData).text());
        return;
    }
    if (DataFileName.isEmpty())
        return;
    // A packed project is backed up as its single file. With a sibling project open, or a project
    // name that is not a packed one, the source is the loose table, and BackupFiles adds its side
    // files.
    const bool packed = !SiblingProjectOpen && IsPackedProjectName(ProjectFileName);
    const QString source = packed ? ProjectFileName : DataFileName;
    const QString proposed = BackupArchiveName(source, QDate::currentDate());
    QString file = askBackupFile ? askBackupFile(proposed)
                                 : chooseFile(this, QStringLiteral("Backup"), proposed,
                                              {QStringLiteral("Archive file (*.ZIP)")}, true);
    if (file.isEmpty())
        return;
    // The test ignores case: "copy.ZIP" stays as it is, while "copy" becomes "copy.zip" and
    // "copy.dat" becomes "copy.dat.zip".
    if (QFileInfo(file).suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) != 0)
        file += QStringLiteral(".zip");

    DataSet &data = TheDataSet();
    releaseDataFiles(data);
    QString error;
    bool ok = false;
    {
        ScopedBusyIndicator busy;
        ProgressCaption = kStoring;
        // Each member pairs the name inside the archive, without a folder, with the path to read
        // from, so the archive is flat.
        QList<archive::FileMember> members;
        for (const QString &path : BackupFiles(source, packed))
            members.push_back({QFileInfo(path).fileName(), path});
        ok = archive::writeFileArchive(file, members, 9, error, [](int percent) {
            ShowProgress(ProgressCaption, false, percent);
            return true;
        });
        ShowProgress(QString(), false, 0);
    }
    // The data file is open again, whatever happened.
    reopenDataFile();
    if (!ok)
        ShowErrorMessage(error);
    UpdateMenusButtons();
}

// ---- Restore ----------------------------------------------------------------------------------------

void TMain::RestoreClick()
{
    // Both questions are asked before the data file is closed, so cancelling either one leaves the
    // open project alone. The folder question starts in the folder of the chosen archive.
    const QString projectFolder = ProjectFileName.isEmpty() ? QString() : QFileInfo(ProjectFileName).absolutePath();
    const QString archiveFile = askRestoreArchive
                                    ? askRestoreArchive(projectFolder)
                                    : chooseFile(this, QStringLiteral("Restore"), projectFolder,
                                                 {QStringLiteral("Archive files (*.ZIP)")}, false);
    if (archiveFile.isEmpty())
        return;
    const QString start = QFileInfo(archiveFile).absolutePath();
    const QString folder = askRestoreFolder ? askRestoreFolder(start)
                                            : QFileDialog::getExistingDirectory(this, QStringLiteral("Restore into"), start);
    if (folder.isEmpty())
        return;
    // The data file closes properly first; its Cancel ends the restore.
    if (!TheDataSet().CloseDataFile()) {
        UpdateMenusButtons();
        return;
    }
    UpdateMenusButtons();

    bool replaceAll = false;
    // Called for a member whose file already exists. replaceAll is captured by reference so that
    // an "All" answer outlives the call: with three existing files, answering Yes and then All
    // replaces the third without asking. No, or an answer not listed, keeps that one file and goes
    // on, while Cancel stops the extraction.
    const auto decide = [&replaceAll](const QString &member) {
        if (replaceAll)
            return archive::ExistingFile::Replace;
        // Unattended, an existing file is kept.
        switch (AskMessage(GetIntlString(1007) + member + QLatin1Char('?'), 4, mrNo)) {
        case mrYes:
            return archive::ExistingFile::Replace;
        case mrAll:
            replaceAll = true;
            return archive::ExistingFile::Replace;
        case mrCancel:
            return archive::ExistingFile::Stop;
        default:
            return archive::ExistingFile::Keep;
        }
    };
    archive::ExtractResult result;
    {
        ScopedBusyIndicator busy;
        result = archive::extractAll(archiveFile, folder, QByteArray(), [](int) {}, decide);
    }
    Gauge1->setValue(0);
    // The errors collected during extraction are joined into one message, one per line, instead of
    // one box for each.
    if (!result.ok())
        ShowErrorMessage(ExtractionErrorText(archiveFile, folder, result.errors.join(QStringLiteral("\r\n"))));
    UpdateMenusButtons();
}
