/*
 * Offers the ways to start a project and carries out the chosen one: blank through
 * showNewFileForm, or imported through ImportFileClick, which learns the kind of source from the
 * menu entry's tag. Both first close the open data file and stop if it does not close. A blank
 * project or a file import that succeeds closes the chooser, while an ODBC import leaves it up.
 * Questions to the user go through the ask functions, which the constructor points at real dialogs
 * and which can be replaced afterwards.
 */
#include "ui/data/new_dlg.h"

#include "core/message_boxes.h"
#include "core/project_state.h"
#include "data/data_set.h"
#include "data/variable_definitions.h"
#include "data/variable_info.h"
#include "io/data_import_export.h"
#include "io/new_data_import.h"
#include "io/odbc_import.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TNewDlg *NewDlg = nullptr;

namespace {

// Returns the chosen path, or an empty string when the dialog is cancelled, which the callers take
// as a cancelled import. The default suffix is added by Qt to a name typed without one.
QString chooseProjectFile(QWidget *parent, const QString &proposed)
{
    QFileDialog dialog(parent, QString(), proposed, QStringLiteral("Project file (*.kprj)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("kprj"));
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace

TNewDlg::TNewDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewDlg"));
    setWindowTitle(QStringLiteral("New"));
    auto *layout = new QVBoxLayout(this);
    auto button = [this, layout](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // press one of them.
        b->setAutoDefault(false);
        layout->addWidget(b);
        return b;
    };
    FromBlank = button("FromBlank", "Create a &blank project (design structure)");
    ImportBtn = button("ImportBtn", "&Import from datafiles or web services");
    FromQuery = button("FromQuery", "&Import from a database query...");
    CreateFromDocuments = button("CreateFromDocuments", "Create a project from a list of documents/images");
    // Nothing takes the place of the outside conversion wizard.
    FromDCW = button("FromDCW", "Run Document Conversion &Wizard");
    CloseBtn = button("CloseBtn", "&Close");
    FromQuery->hide();
    CreateFromDocuments->hide();
    FromDCW->setEnabled(false);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The tag is captured by value, so each entry keeps its own after this helper has returned. It
    // is what ImportFileClick branches on.
    auto entry = [this](QMenu *menu, const char *caption, int tag) {
        QAction *a = menu->addAction(QString::fromUtf8(caption));
        a->setData(tag);
        connect(a, &QAction::triggered, this, [this, tag] { ImportFileClick(tag); });
        return a;
    };
    // Off (Access: hidden) until the main block gives the chooser the data
    // editor's import dialogs.
    ExcelEntry = entry(PopupMenu1, "MS Excel...", kNewFromExcel);
    ExcelEntry->setEnabled(static_cast<bool>(ExcelSheetToTab));
    entry(PopupMenu1, "Comma Separated Value...", kNewFromCsv);
    entry(PopupMenu1, "Tab Separated Value...", kNewFromTsv);
    AccessEntry = entry(PopupMenu1, "MS Access...", kNewFromAccess);
    AccessEntry->setVisible(static_cast<bool>(ImportExportHooks.runAccessDialog));
    QMenu *statistical = PopupMenu1->addMenu(QStringLiteral("Statistical Software"));
    entry(statistical, "SPSS data file...", kNewFromSpss);
    entry(statistical, "Stata v8 to v17 data file...", kNewFromStata);
    QMenu *survey = PopupMenu1->addMenu(QStringLiteral("Survey"));
    // The survey services were reached through the outside library: no
    // replacement.
    for (const char *service : {"Survey Monkey...", "Qualtrics...", "SurveyGizmo...", "Voxco...", "QuestionPro..."})
        survey->addAction(QString::fromUtf8(service))->setEnabled(false);
    entry(survey, "TripleS v1.2 ...", kNewFromTripleS);
    entry(PopupMenu1, "ODBC Connection...", kNewFromOdbc);

    connect(FromBlank, &QPushButton::clicked, this, &TNewDlg::CreateNewBtn);
    connect(ImportBtn, &QPushButton::clicked, this, &TNewDlg::ImportBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);

    askImportFile = [this](const QString &filter) {
        return QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    };
    askProjectFile = [this](const QString &proposed) { return chooseProjectFile(this, proposed); };
    // askProjectFile is read when the dialog is asked for, not now, so a replacement set later
    // also serves the ODBC import.
    askOdbc = [this](OdbcImportChoice &choice) { return AskOdbcImport(this, choice, askProjectFile); };
}

void TNewDlg::CreateNewBtn()
{
    // Nothing has been changed yet at this point, so a data file that does not close leaves the
    // program as it was.
    if (TheDataSet().isOpen() && !TheDataSet().CloseDataFile())
        return;
    // With this flag set, the variable definitions form writes a new project on Create instead of
    // adding to an open file. The list of variables is emptied along with it, since a new project
    // has none yet.
    CreatingNewFile = true;
    VarInfoList.clear();
    if (showNewFileForm)
        showNewFileForm();
    // The form opened the project it made: the chooser's work is done.
    if (TheDataSet().isOpen())
        accept();
}

void TNewDlg::ImportBtnClick()
{
    // The hooks may have been set after the constructor ran, so both entries are brought up to
    // date each time the menu opens.
    ExcelEntry->setEnabled(static_cast<bool>(ExcelSheetToTab));
    AccessEntry->setVisible(static_cast<bool>(ImportExportHooks.runAccessDialog));
    PopupMenu1->popup(ImportBtn->mapToGlobal(QPoint(ImportBtn->width(), 0)));
}

// Asks for the source and then for the project, whose name is proposed from the source. False
// means that one of them was cancelled or its function is unset; source may be filled by then, so
// the results count only on true.
bool TNewDlg::chooseFiles(int tag, QString &source, QString &project)
{
    source = askImportFile ? askImportFile(NewDataImportFilter(tag)) : QString();
    if (source.isEmpty())
        return false;
    const QString chosen = askProjectFile ? askProjectFile(ProposedProjectName(source)) : QString();
    if (chosen.isEmpty())
        return false;
    project = ProjectNameWithKprj(chosen);
    return true;
}

void TNewDlg::ImportFileClick(int tag)
{
    // The chooser stays up after an ODBC import with that project open; a
    // further import starts from no open file, as New does.
    if (TheDataSet().isOpen() && !TheDataSet().CloseDataFile())
        return;
    if (tag == kNewFromOdbc) {
        // The ODBC import asks through this hook only while it runs.
        OdbcImportDialog = askOdbc;
        // An empty name means that there is no project to open. The tests below run in order, so
        // OpenNewProject is tried only for a name whose file exists.
        const QString project = DataDllImportOdbcFile();
        OdbcImportDialog = nullptr;
        if (!project.isEmpty() && QFileInfo::exists(project) && OpenNewProject(project)) {
            DataSet &data = TheDataSet();
            // The template is stored in the data set first and then passed to the hook, if one is
            // set, so that both hold the same text.
            data.CaseDescTemplate = QStringLiteral("Case #{CASENUM}");
            if (data.hooks.caseDescription)
                data.hooks.caseDescription(data.CaseDescTemplate);
        }
        // The chooser stays open after an ODBC import.
        raise();
        return;
    }
    QString source, project;
    if (!chooseFiles(tag, source, project))
        return;
    // A failed import leaves the chooser open and brings it back to the front, so that another
    // source can be tried.
    if (ImportIntoNewProject(tag, source, project))
        accept();
    else
        raise();
}

// Runs in two steps: the dialog yields login and table, then askProject yields the project name.
// choice is written only once all of them are known, so a cancel at either step leaves the
// caller's values alone.
bool AskOdbcImport(QWidget *parent, OdbcImportChoice &choice,
                   const std::function<QString(const QString &proposed)> &askProject)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("ODBC Connection"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *form = new QFormLayout;
    dialog.setObjectName(QStringLiteral("OdbcDialog"));
    auto *sources = new QComboBox(&dialog);
    sources->setObjectName(QStringLiteral("DataSources"));
    sources->addItems(OdbcDataSources());
    auto *user = new QLineEdit(&dialog);
    user->setObjectName(QStringLiteral("UserName"));
    auto *password = new QLineEdit(&dialog);
    password->setObjectName(QStringLiteral("Password"));
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Data source:"), sources);
    form->addRow(QStringLiteral("User:"), user);
    form->addRow(QStringLiteral("Password:"), password);
    layout->addLayout(form);
    auto *connectBtn = new QPushButton(QStringLiteral("&Connect"), &dialog);
    connectBtn->setObjectName(QStringLiteral("ConnectBtn"));
    layout->addWidget(connectBtn);
    layout->addWidget(new QLabel(QStringLiteral("Tables:"), &dialog));
    auto *tables = new QListWidget(&dialog);
    tables->setObjectName(QStringLiteral("Tables"));
    layout->addWidget(tables);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // OK stays off until a table is current; the currentRowChanged handler below switches it on
    // and off.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    layout->addWidget(buttons);

    // Reads the fields at the moment of the call, so Connect uses what is typed by then and the
    // final choice what is there on OK.
    const auto login = [&] { return OdbcLogin{sources->currentText(), user->text(), password->text()}; };
    QObject::connect(connectBtn, &QPushButton::clicked, &dialog, [&] {
        // Clearing drops the current row, which also turns OK off until a table of the new list is
        // picked.
        tables->clear();
        QString error;
        tables->addItems(OdbcTables(login(), error));
        // Through the program's boxes: unattended runs and tests answer them.
        if (!error.isEmpty())
            ShowErrorMessage(error);
    });
    QObject::connect(tables, &QListWidget::currentRowChanged, &dialog,
                     [&](int row) { buttons->button(QDialogButtonBox::Ok)->setEnabled(row >= 0); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Without a data source there is nothing to connect to; the table list then stays empty and OK
    // stays off.
    if (sources->count() == 0)
        connectBtn->setEnabled(false);

    if (dialog.exec() != QDialog::Accepted || !tables->currentItem())
        return false;
    // The table's name is proposed for the project: a table "Orders" gives "Orders.kprj". The
    // dialog is closed by now, but its widgets live until this function returns and can still be
    // read.
    const QString project = askProject ? askProject(tables->currentItem()->text() + QStringLiteral(".kprj")) : QString();
    if (project.isEmpty())
        return false;
    choice.login = login();
    choice.table = tables->currentItem()->text();
    choice.project = project;
    return true;
}
