#include "data/data_set.h"

#include "core/interaction.h"
#include "data/case_editing.h"
#include "data/dm.h"
#include "core/file_helpers.h"
#include "core/file_history.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/preference_values.h"
#include "core/project_state.h"
#include "core/settings_text.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "core/shell_services.h"
#include "data/packed_project.h"
#include "data/project_archive.h"
#include "data/project_settings.h"
#include "data/side_file_text.h"
#include "data/structure_file.h"
#include "data/value_labels_file.h"
#include "data/variable_info.h"
#include "data/variable_sets.h"
#include "platform/ini_file.h"
#include "platform/xbase/expression.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

bool SiblingProjectOpen = false;
bool BulkUpdateActive = false;

namespace {

constexpr int kDataCaption = 591;  // "Data - "
const QString kNoneCaption = QStringLiteral("Data - NONE");
const QString kSiblingTable = QStringLiteral("NTRPROJ.DBF");
const QString kOptions = QStringLiteral("OPTIONS");

bool samePath(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

QString projectWorkFolderOfUser()
{
    return UserWorkFolder.isEmpty() ? QString() : UserWorkFolder + QStringLiteral("Tolvara/");
}

// A value of section "OPTIONS" of a table's project file (".wpj" in any
// letter case); def when the file or the key is missing.
QString readWpjText(const QString &tableName, const QString &key, const QString &def)
{
    const QString path = SideFilePath(tableName, QStringLiteral("wpj"));
    if (!QFileInfo::exists(path))
        return def;
    try {
        IniFile ini(path);
        return IniReadText(ini, kOptions, key, def);
    } catch (const std::exception &) {
        return def;
    }
}

bool readWpjBool(const QString &tableName, const QString &key, bool def)
{
    const QString path = SideFilePath(tableName, QStringLiteral("wpj"));
    if (!QFileInfo::exists(path))
        return def;
    try {
        IniFile ini(path);
        return ini.readBool(kOptions, key, def);
    } catch (const std::exception &) {
        return def;
    }
}

// An index file left empty or unreadable by an older program would be
// taken for a real one by other readers of the table.
void dropUselessIndexFile(const QString &tableName)
{
    const QString idx = FindFileNoCase(WithExtension(tableName, QStringLiteral(".IDX")));
    const QFileInfo info(idx);
    if (!info.exists())
        return;
    QFile file(idx);
    if (info.size() == 0 || !file.open(QIODevice::ReadOnly))
        ForceDeleteFile(idx);
}

const QString kIndexFailure = QStringLiteral("Cannot create index file.  ");

// The engine's reason when a text does not compile into an order part of
// the right type (a logical condition, a key of any type but date and the
// other types); empty when it does.
QString orderPartError(const xbase::Table &table, const QString &text, bool condition)
{
    const xbase::CompileResult r = xbase::compile(text.toStdString(), table);
    if (!r.ok())
        return QString::fromStdString(r.error.message);
    const xbase::ExprType type = r.expression->type();
    if (condition && type != xbase::ExprType::Logical)
        return QStringLiteral("The filter is no logical expression");
    if (!condition && (type == xbase::ExprType::Date || type == xbase::ExprType::Other))
        return QStringLiteral("The sort key is of a type that cannot be sorted");
    return {};
}

void showOpeningProgress(const QString &name, int percent)
{
    ProgressCaption = QStringLiteral("Opening %1").arg(QFileInfo(name).fileName());
    if (percent < 100)
        ShowProgress(ProgressCaption, false, percent);
}

} // namespace

DataSet &TheDataSet()
{
    static DataSet dataSet;
    return dataSet;
}

void DataSet::refreshFieldList()
{
    FieldListBox.clear();
    if (!Table1.isOpen())
        return;
    for (int i = 0; i < Table1.fieldCount(); ++i)
        FieldListBox << QString::fromStdString(Table1.field(i).name);
}

void DataSet::readSideFiles()
{
    ReadStructure(Table1.isOpen() ? Table1.fields() : std::vector<xbase::Field>{});
    ReadValueLabels();
    ReadVariableSets(FieldListBox);
}

void DataSet::resetViews()
{
    if (hooks.tableReset)
        hooks.tableReset();
    if (hooks.refresh)
        hooks.refresh();
}

void DataSet::clearFilterAndSort()
{
    IsFilterActive = false;
    FilterStr.clear();
    IsSortActive = false;
    SortExp.clear();
}

QString DataSet::SetQueryAndSort()
{
    if (!Table1.isOpen())
        return {};
    QString reason;
    if (!IsFilterActive && !IsSortActive) {
        CloseTableIndexes(Table1);
    } else {
        ScopedBusyIndicator busy;
        const std::string key = IsSortActive && !SortExp.trimmed().isEmpty() ? SortExp.toStdString()
                                                                             : std::string("RECNO()");
        const std::string condition = IsFilterActive ? FilterStr.toStdString() : std::string();
        SetGaugeHook();
        try {
            reason = QString::fromStdString(Table1.setOrder(key, condition, IsSortActive && !IsSortAscending));
        } catch (const std::exception &e) {
            reason = QString::fromUtf8(e.what());
        }
        ClearGaugeHook();
    }
    if (hooks.orderChanged)
        hooks.orderChanged();
    return reason;
}

QueryState DataSet::queryState() const
{
    return {IsFilterActive, FilterStr, IsSortActive, SortExp, IsSortAscending};
}

bool DataSet::ApplyQueryState(const QueryState &state)
{
    const QueryState previous = queryState();
    IsFilterActive = state.IsFilterActive;
    FilterStr = state.FilterStr;
    IsSortActive = state.IsSortActive;
    SortExp = state.SortExp;
    IsSortAscending = state.IsSortAscending;
    const QString reason = SetQueryAndSort();
    if (reason.isEmpty())
        return true;
    // The engine kept the order it had: the flags go back to it, so that
    // analyses never take a filter for in force that is not.
    IsFilterActive = previous.IsFilterActive;
    FilterStr = previous.FilterStr;
    IsSortActive = previous.IsSortActive;
    SortExp = previous.SortExp;
    IsSortAscending = previous.IsSortAscending;
    if (hooks.orderChanged)
        hooks.orderChanged();
    ShowErrorMessage(kIndexFailure + reason);
    return false;
}

QString DataSet::QueryPanelText() const
{
    return IsFilterActive && Table1.isOpen() ? GetIntlString(600) + FilterStr : QString();
}

void DataSet::DeleteSort()
{
    CloseTableIndexes(Table1);
    if (DataFileName.isEmpty())
        return;
    const QString idx = FindFileNoCase(WithExtension(DataFileName, QStringLiteral(".IDX")));
    if (QFileInfo::exists(idx))
        ForceDeleteFile(idx);
}

void DataSet::SetGaugeHook()
{
    Table1.setProgressCallback([](int percent) {
        SetMainGauge(percent);
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    });
}

void DataSet::ClearGaugeHook()
{
    Table1.clearProgressCallback();
    SetMainGauge(0);
}

void DataSet::PutBlank(const QString &sFieldName)
{
    if (!Table1.isOpen())
        return;
    requireRight(DataRight::ModifyData);
    const int field = Table1.fieldIndex(sFieldName.toStdString());
    try {
        Table1.edit();
        if (field >= 0)
            StoreMissingValue(Table1, field);
        else
            ShowErrorMessage(sFieldName);
    } catch (const std::exception &) {
        ShowErrorMessage(sFieldName);
    }
    try {
        Table1.post();
    } catch (const std::exception &e) {
        Table1.cancel();
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

void MarkDataModified()
{
    DataModified = true;
    if (!BulkUpdateActive)
        UpdateMainMenus();
}

void DataSet::dropFailedOrderParts()
{
    // The filter or the sort no longer compiles (a variable it names went
    // away): that part is switched off and said so, its text kept for the
    // dialog; the other part stays in force.
    QStringList reasons;
    if (IsFilterActive) {
        const QString reason = orderPartError(Table1, FilterStr, true);
        if (!reason.isEmpty()) {
            IsFilterActive = false;
            reasons << reason;
        }
    }
    if (IsSortActive && !SortExp.trimmed().isEmpty()) {
        const QString reason = orderPartError(Table1, SortExp, false);
        if (!reason.isEmpty()) {
            IsSortActive = false;
            reasons << reason;
        }
    }
    const QString reason = SetQueryAndSort();
    if (!reason.isEmpty()) {
        IsFilterActive = false;
        IsSortActive = false;
        reasons << reason;
        SetQueryAndSort();
    }
    for (const QString &r : reasons)
        ShowErrorMessage(kIndexFailure + r);
}

void DataSet::closeTable()
{
    if (Table1.isOpen()) {
        CloseTableIndexes(Table1);
        try {
            Table1.close();
        } catch (const std::exception &e) {
            ShowErrorMessage(QString::fromUtf8(e.what()));
        }
    }
    if (DM)
        DM->CloseSUP();
}

void DataSet::openSideDatabase()
{
    if (!DM)
        return;
    try {
        DM->OpenSupDB();
    } catch (const std::exception &) {
        ShowErrorMessage(QStringLiteral("error message opening sup"));
    }
}

void DataSet::openTable(const QString &name)
{
    Table1.open(name.toStdString());
    InstallTableEvents(Table1);
    CloseTableIndexes(Table1);
    refreshFieldList();
}

bool DataSet::OpenDataFile(const QString &DbFileName)
{
    QString name = DbFileName;
    const QFileInfo given(name);
    const bool sibling = given.fileName().compare(kSiblingTable, Qt::CaseInsensitive) == 0;
    const bool looseTable = !sibling && given.suffix().toLower().contains(QLatin1String("dbf"));
    bool packed = IsPackedProjectName(name);

    if (!given.exists()) {
        ShowErrorMessage(GetIntlString(0) + QStringLiteral(": ") + name);
        return false;
    }

    // "File in use": another program (or copy) works on the project. This
    // copy's own open project is not refused.
    if (packed && !(m_projectLock.isHeld() && samePath(m_projectLock.path(), name))
        && (FileLock::isLockedByOther(name) || !given.isWritable())) {
        ShowErrorMessage(QStringLiteral("File in use"));
        return false;
    }

    const QString workFolder = sibling ? given.absolutePath() + QLatin1Char('/') : projectWorkFolderOfUser();
    if (workFolder.isEmpty()) {
        ShowErrorMessage(QStringLiteral("No work folder for the project files of %1").arg(name));
        return false;
    }

    // A loose table becomes a packed project beside it. Converting onto the
    // open project's own archive must first close that project. The
    // converted members are staged as they are: the archive just written
    // is not extracted again.
    QString staging;
    if (looseTable) {
        const QString target = WithExtension(name, QStringLiteral(".kprj"));
        if (isOpen() && samePath(target, ProjectFileName)) {
            if (!CloseDataFile())
                return false;
        }
        if (!AskConvertLegacyProject(name, workFolder, &staging))
            return false;
        packed = true;
    }

    // Stage and check everything before the open file is touched.
    if (packed) {
        QDir().mkpath(workFolder);
        try {
            if (staging.isEmpty())
                staging = project::StageProjectArchive(name, workFolder, std::nullopt,
                                                       [&name](int percent) { showOpeningProgress(name, percent); });
            ShowProgress(QString(), false, 0);
            xbase::Table check;
            check.open(project::FindMemberFile(staging, QStringLiteral("NtrProj.dbf")).toStdString(), true);
        } catch (const project::ArchiveError &e) {
            ShowProgress(QString(), false, 0);
            project::DiscardStagedProject(staging);
            ShowErrorMessage(ExtractionErrorText(name, workFolder, e.reason()));
            return false;
        } catch (const std::exception &e) {
            ShowProgress(QString(), false, 0);
            project::DiscardStagedProject(staging);
            ShowErrorMessage(ExtractionErrorText(name, workFolder, QString::fromUtf8(e.what())));
            return false;
        }
    } else if (sibling && !(isOpen() && samePath(DataFileName, name))) {
        try {
            xbase::Table check;
            check.open(name.toStdString(), true);
        } catch (const std::exception &e) {
            ShowErrorMessage(QString::fromUtf8(e.what()));
            return false;
        }
    }

    // Close the file that is open: with its save question when it changed.
    if (isOpen() || !DataFileName.isEmpty()) {
        if (DataModified || IsSupModified()) {
            if (!CloseDataFile()) {
                project::DiscardStagedProject(staging);
                return false;
            }
        } else {
            closeTable();
            resetViews();
        }
    }

    ScopedBusyIndicator busy;
    if (!sibling) {
        ProjectWorkFolder = workFolder;
        // Extraction never overwrites: members of the previous project left
        // in the folder would be opened in place of the new ones.
        if (!DeleteNpkTemp(true)) {
            project::DiscardStagedProject(staging);
            ShowErrorMessage(QStringLiteral("Tolvara cannot delete old temporary files.\r\n"
                                            "We recommended restarting your computer and reopening your project."));
            return false;
        }
        SiblingProjectOpen = false;
        try {
            project::CommitStagedProject(staging, ProjectWorkFolder);
        } catch (const project::ArchiveError &e) {
            project::DiscardStagedProject(staging);
            ShowErrorMessage(ExtractionErrorText(name, ProjectWorkFolder, e.reason()));
            return false;
        }
        ProjectFileName = name;
        SetProjectTextMode(QFileInfo(name).suffix().compare(QLatin1String("kpj"), Qt::CaseInsensitive) == 0);
        m_projectLock.acquire(name);
        name = ProjectWorkFolder + QStringLiteral("NtrProj.dbf");
    } else {
        m_projectLock.release();
        ProjectWorkFolder = workFolder;
        ProjectFileName = readWpjText(name, QStringLiteral("Public File Name"), QString());
        SetProjectTextMode(!ProjectFileName.contains(QLatin1String(".kprj"), Qt::CaseInsensitive));
        DataModified = readWpjBool(name, QStringLiteral("Modified"), false);
        SiblingProjectOpen = true;
    }

    CaseDescTemplate = readWpjText(name, QStringLiteral("Description"), QStringLiteral("Case #{CASENUM}"));
    if (hooks.caseDescription)
        hooks.caseDescription(CaseDescTemplate);

    DataFileName = name;
    clearFilterAndSort();
    Caption = GetIntlString(kDataCaption) + QFileInfo(ProjectFileName).fileName();

    VarInfoList.clear();
    CurVarInfo = nullptr;
    FieldListBox.clear();
    ClearChooserLists();
    CaseLabelVar.clear();

    dropUselessIndexFile(name);

    try {
        openTable(name);
    } catch (const std::exception &e) {
        DataFileName.clear();
        Caption = kNoneCaption;
        resetViews();
        ShowErrorMessage(QString::fromUtf8(e.what()));
        return false;
    }

    // Damaged side files never stop an open: their readers warn and keep
    // what they can.
    readSideFiles();
    try {
        EnsureProjectIni(name);
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    openSideDatabase();
    RefreshChooserLists();

    // A packed project is recorded by its own name, so that the line opens it
    // again later; a table opened in place by its path.
    RecordLine(QStringLiteral("OPEN \"%1\";").arg(packed ? ProjectFileName : DataFileName));
    AddToFileHistory(kDataFilesHistory, ProjectFileName);
    // The sibling product's own flag says whether its project changed.
    if (!sibling)
        DataModified = false;
    resetViews();
    UpdateMainMenus();
    if (!ScriptRunning)
        ShowDataWindow();
    return true;
}

bool DataSet::ReOpenDataFile()
{
    if (Table1.isOpen())
        CloseTableIndexes(Table1);
    if (DataFileName.isEmpty())
        return false;
    bool ok = true;
    try {
        Table1.open(DataFileName.toStdString());
        InstallTableEvents(Table1);
        refreshFieldList();
        if (!SetQueryAndSort().isEmpty())
            dropFailedOrderParts();
    } catch (const std::exception &e) {
        ok = false;
        if (DataModified || ProjectFileName.isEmpty()) {
            // Opening the archive afresh would throw away the unsaved work
            // copy; it stays for the next start's recovery.
            resetViews();
            ShowErrorMessage(QString::fromUtf8(e.what()));
            return false;
        }
    }
    if (!ok)
        return OpenDataFile(ProjectFileName);
    resetViews();
    openSideDatabase();
    return true;
}

bool DataSet::CloseDataFile()
{
    if (DataFileName.isEmpty() && !Table1.isOpen())
        return true;

    if (Table1.isOpen() && hooks.collectDisplayWidths && hooks.collectDisplayWidths()) {
        // Column widths are how the grid looks, not data: they go into the
        // dictionary, but alone they never make the close ask to save.
        const bool dataChanged = DataModified;
        try {
            SaveStructure();
        } catch (const std::exception &e) {
            ShowErrorMessage(QString::fromUtf8(e.what()));
        }
        DataModified = dataChanged;
    }
    CloseTableIndexes(Table1);

    if (SiblingProjectOpen) {
        // The sibling product's table is edited in place: nothing to pack,
        // and its folder is its own, never a work folder to empty. It learns
        // through its own flag that the data changed.
        try {
            IniFile ini(SideFilePath(DataFileName, QStringLiteral("wpj")));
            ini.writeBool(kOptions, QStringLiteral("Modified"), DataModified);
        } catch (const std::exception &e) {
            ShowErrorMessage(QString::fromUtf8(e.what()));
        }
    } else if (DataModified) {
        // Without a screen: No, so a batch run never saves what its script
        // did not, and a later OPEN still opens its file.
        const int answer = AskMessage(QStringLiteral("Data file changed!  Do you want to save?"), 3, mrNo);
        if (answer == mrCancel)
            return false;
        if (answer == mrYes && !SaveNpkFile(ProjectFileName, false)) {
            // The work copy is the only copy of the changes.
            ReOpenDataFile();
            return false;
        }
    }

    closeTable();
    DataFileName.clear();
    clearFilterAndSort();
    Caption = kNoneCaption;
    FieldListBox.clear();
    ClearChooserLists();
    VarSetList.clear();
    UpdateSets();
    if (!SiblingProjectOpen)
        DeleteNpkTemp(true);
    m_projectLock.release();
    ProjectFileName.clear();
    ProjectWorkFolder = projectWorkFolderOfUser();
    SiblingProjectOpen = false;
    DataModified = false;
    // A password or a read-only choice belongs to the file just closed.
    FullAccess = false;
    ReadOnlySession = false;
    KnownFilePassword.clear();
    resetViews();
    UpdateMainMenus();
    return true;
}

void DataSet::reopenAt(std::uint32_t recno, int column)
{
    if (hooks.reopen) {
        hooks.reopen(recno, column);
        return;
    }
    if (!ReOpenDataFile())
        return;
    try {
        if (recno > 0 && recno <= Table1.physicalCount())
            Table1.goToRecno(recno);
    } catch (const std::exception &) {
    }
}

bool DataSet::SaveNpkFile(const QString &SingleFileName, bool Reopen)
{
    std::uint32_t recno = 0;
    int column = -1;
    const bool wasOpen = Table1.isOpen();
    if (wasOpen) {
        if (!Table1.eof() && !Table1.bof())
            recno = Table1.recno();
        if (hooks.currentColumn)
            column = hooks.currentColumn();
    }

    bool ok = false;
    try {
        if (Table1.isOpen())
            Table1.close();
        if (DM)
            DM->CloseSUP();
        EnsureProjectIni(ProjectWorkFolder + QStringLiteral("NtrProj.DBF"));

        const QString suffix = QFileInfo(SingleFileName).suffix();
        const bool toKprj = suffix.compare(QLatin1String("kprj"), Qt::CaseInsensitive) == 0;
        const bool toKpj = suffix.compare(QLatin1String("kpj"), Qt::CaseInsensitive) == 0;
        if (toKprj || toKpj) {
            // Saving the open project as the other kind converts its members,
            // and only then does the program's text mode follow.
            if (toKpj != LegacyAnsiMode)
                ConvertProjectMembers(ProjectWorkFolder, toKpj);
            SetProjectTextMode(toKpj);
        }

        ProgressCaption = QStringLiteral("Storing data file");
        // The archive is replaced: the lock on the old one guards nothing.
        const bool relock = m_projectLock.isHeld() && samePath(m_projectLock.path(), SingleFileName);
        project::PackMembers(ProjectWorkFolder, project::SavedMembers(), SingleFileName,
                             WithExtension(SingleFileName, ProjectFileExt + QStringLiteral(".bak")),
                             [](int percent) { ShowProgress(ProgressCaption, false, percent); });
        // After packing: the packed copy keeps its earlier value.
        ClearSupModified(ProjectWorkFolder + QStringLiteral("NtrProj.dbf"));

        ProjectFileName = SingleFileName;
        if (relock || wasOpen)
            m_projectLock.acquire(SingleFileName);
        Caption = GetIntlString(kDataCaption) + QFileInfo(SingleFileName).fileName();
        if (hooks.refresh)
            hooks.refresh();
        ok = true;
    } catch (const std::exception &e) {
        ShowProgress(QString(), false, 0);
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    ShowProgress(QString(), false, 0);
    if (Reopen)
        reopenAt(recno, column);
    // A failed save keeps the changes marked, so the work copy is not thrown away.
    if (ok)
        DataModified = false;
    return ok;
}

void RecoverUnsavedProject()
{
    if (ProjectWorkFolder.isEmpty()
        || project::FindMemberFile(ProjectWorkFolder, QStringLiteral("NtrProj.dbf")).isEmpty())
        return;
    const QString table = ProjectWorkFolder + QStringLiteral("NtrProj.dbf");
    QString publicName = readWpjText(table, QStringLiteral("Public File Name"), QString()).trimmed();
    const bool legacy = !publicName.isEmpty() && !publicName.contains(QLatin1String(".kprj"), Qt::CaseInsensitive);

    // The name as stored may come from another system ("C:\...") or lack a
    // folder; the recovered file then goes to the data folder, never to
    // whatever the current folder is.
    QString base = publicName.isEmpty() ? QStringLiteral("Unknown") : publicName;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QFileInfo stored(base);
    QString folder = stored.absolutePath();
    if (publicName.isEmpty() || !QFileInfo(base).isAbsolute() || !QFileInfo(folder).isDir()) {
        folder = PreferenceText(QStringLiteral("DataDirectory"));
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QDir::homePath();
    }
    QString fileName = stored.fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        fileName = fileName.left(dot);
    const QString proposed = QDir(folder).filePath(fileName + QStringLiteral(" (recovered).kprj"));

    const bool yes = ConfirmBox(QStringLiteral("Tolvara was closed without saving the last open file!\r\n"
                                               "Do you want to recover the file ")
                                    + proposed,
                                mrYes);
    if (yes) {
        DataSet &data = TheDataSet();
        const QString savedDataFile = DataFileName;
        DataFileName = table;
        SetProjectTextMode(legacy);
        const bool saved = data.SaveNpkFile(proposed, false);
        DataFileName = savedDataFile;
        ProjectFileName.clear();
        data.Caption = kNoneCaption;
        ResetProjectState();
        if (!saved)
            return;  // the members stay for the next start
        ShowMessageText(proposed + QStringLiteral(" recovered!"));
    }
    DeleteNpkTemp(true);
}
