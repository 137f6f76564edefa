#include "data/data_set.h"

#include "app/dm.h"
#include "app/file_helpers.h"
#include "app/message_boxes.h"
#include "app/message_table.h"
#include "app/project_state.h"
#include "app/startup_state.h"
#include "data/packed_project.h"
#include "data/project_archive.h"
#include "data/project_settings.h"
#include "data/structure_file.h"
#include "data/value_labels_file.h"
#include "data/variable_sets.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr int kDataCaption = 591;  // "Data - "

QString changedExtension(const QString &path, const QString &extension)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return info.dir().filePath((dot < 0 ? name : name.left(dot)) + extension);
}

} // namespace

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

void DataSet::reopenAt(std::uint32_t recno, int column)
{
    if (hooks.reopen) {
        hooks.reopen(recno, column);
        return;
    }
    try {
        Table1.open(DataFileName.toStdString());
        refreshFieldList();
        if (recno > 0 && recno <= Table1.physicalCount())
            Table1.goToRecno(recno);
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
        return;
    }
    if (DM) {
        try {
            DM->OpenSupDB();
        } catch (const std::exception &) {
            ShowErrorMessage(QStringLiteral("error message opening sup"));
        }
    }
}

bool DataSet::SaveNpkFile(const QString &SingleFileName, bool Reopen)
{
    std::uint32_t recno = 0;
    int column = -1;
    if (Table1.isOpen()) {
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
        project::PackMembers(ProjectWorkFolder, project::SavedMembers(), SingleFileName,
                             changedExtension(SingleFileName, ProjectFileExt + QStringLiteral(".bak")),
                             [](int percent) { ShowProgress(ProgressCaption, false, percent); });
        // After packing: the packed copy keeps its earlier value.
        ClearSupModified(DataFileName);

        ProjectFileName = SingleFileName;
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
