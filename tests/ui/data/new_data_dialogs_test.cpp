// The new-data chooser and the variable definitions form, driven through
// their controls with the file dialogs answered in code.
#include "core/file_history.h"
#include "core/project_state.h"
#include "core/startup_state.h"
#include "io/data_import_export.h"
#include "io/new_data_import.h"
#include "opening_support.h"
#include "ui/data/data_form.h"
#include "ui/data/new_dlg.h"
#include "ui/data/new_file_form.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

// Searches depth first: an action's own text is compared before its submenu is entered, and the
// first match wins. The text must match exactly, dots included; otherwise the result is null,
// which the callers dereference without a check.
QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction *found = entry(a->menu(), text))
                return found;
    }
    return nullptr;
}

class NewDataDialogsTest : public OpenedDataTest
{
protected:
    QString csv;
    void SetUp() override
    {
        OpenedDataTest::SetUp();
        csv = QStringLiteral(TOLVARA_FIXTURES "/io/people_quotes_missing.csv");
    }
    // These are globals that outlast a test, so they are put back before the base class tears
    // down. Without the reset of ImportExportHooks, a test that installed the editor's dialogs
    // would change which chooser entries the next one finds enabled.
    void TearDown() override
    {
        CreatingNewFile = false;
        ExcelSheetToTab = nullptr;
        ImportExportHooks = ImportExportDialogs();
        OpenedDataTest::TearDown();
    }

    // Defines a row through the form's controls.
    static void define(TNewFileForm &form, const QString &name, DefinitionKind kind,
                       const std::function<void()> &details = {})
    {
        // keyClicks adds to the text already there, so the field is emptied first. Typing sends
        // real key events, which puts the name through the field's input rules.
        form.varName->clear();
        QTest::keyClicks(form.varName, name);
        // The enum value serves as the combo box index, so the entries of DataType must stay in
        // the order of DefinitionKind.
        form.DataType->setCurrentIndex(static_cast<int>(kind));
        // The details come after the kind is chosen and before the click, because AddBtn can stay
        // disabled until they are given, as for a categorical variable without values. A click on
        // a disabled button does nothing.
        if (details)
            details();
        form.AddBtn->click();
    }
};

TEST_F(NewDataDialogsTest, ChooserEntriesAndButtons)
{
    TNewDlg dlg;
    EXPECT_FALSE(dlg.FromDCW->isEnabled());
    // isHidden is asked here because the dialog has not been shown: isVisible would be false for
    // its child widgets whether or not they were hidden on purpose.
    EXPECT_TRUE(dlg.FromQuery->isHidden());
    EXPECT_TRUE(dlg.CreateFromDocuments->isHidden());
    // ImportExportHooks holds no dialogs in this test, so the Excel entry is disabled and the
    // Access entry hidden. With InstallImportExportDialogs called, a later test finds both enabled
    // and visible.
    EXPECT_FALSE(entry(dlg.PopupMenu1, "MS Excel...")->isEnabled());
    EXPECT_FALSE(entry(dlg.PopupMenu1, "MS Access...")->isVisible());
    EXPECT_FALSE(entry(dlg.PopupMenu1, "Qualtrics...")->isEnabled());
    for (const char *on : {"Comma Separated Value...", "Tab Separated Value...", "SPSS data file...",
                           "Stata v8 to v17 data file...", "TripleS v1.2 ...", "ODBC Connection..."})
        EXPECT_TRUE(entry(dlg.PopupMenu1, on)->isEnabled()) << on;
}

// Cancel at either file dialog imports nothing and leaves the chooser up;
// a finished import closes it.
TEST_F(NewDataDialogsTest, ChooserCancelsAndImports)
{
    const struct
    {
        // The order of the cases matters: the two cancelled ones expect no open data set and an
        // empty ProjectFileName, so the one that imports has to come last.
        bool giveSource, giveProject, imported;
    } cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.imported ? "imported" : c.giveSource ? "project cancelled" : "source cancelled");
        TNewDlg dlg;
        dlg.show();
        QString filterAsked, proposed;
        // An empty string stands for Cancel in both callbacks. They capture the case and the local
        // strings by reference, which works because the dialog lives no longer than this pass of
        // the loop.
        dlg.askImportFile = [&](const QString &filter) {
            filterAsked = filter;
            return c.giveSource ? csv : QString();
        };
        dlg.askProjectFile = [&](const QString &p) {
            proposed = p;
            return c.giveProject ? folder + "people" : QString();
        };
        recorded.clear();
        // trigger() runs the import before it returns, so the outcome can be checked on the next
        // lines without an event loop.
        entry(dlg.PopupMenu1, "Comma Separated Value...")->trigger();
        EXPECT_EQ(filterAsked, "Comma Separated Value (*.csv)");
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.imported);
        EXPECT_EQ(TheDataSet().isOpen(), c.imported);
        // The project question comes after the source question, so a name is proposed only once a
        // source was given. It is the source's base name with the project extension:
        // people_quotes_missing.csv gives people_quotes_missing.kprj.
        if (c.giveSource)
            EXPECT_EQ(proposed, "people_quotes_missing.kprj");
        if (c.imported) {
            // The answer "people" had no extension, and the import added .kprj. The recorded
            // command names the source file, not the project.
            EXPECT_EQ(ProjectFileName, folder + "people.kprj");
            EXPECT_EQ(recorded, QStringList{"IMPORT \"" + csv + "\";"});
            EXPECT_FALSE(DataModified);
        } else {
            EXPECT_TRUE(recorded.isEmpty());
            EXPECT_TRUE(ProjectFileName.isEmpty());
        }
    }
}

// With the data editor's dialogs installed, "MS Excel..." takes the sheet
// through the spreadsheet form (no screen: all of the first sheet) into a
// new project and "MS Access..." shows and goes through the Access dialog;
// a file either refuses makes no project.
TEST_F(NewDataDialogsTest, WorkbookAndAccessEntriesGoThroughTheEditorsDialogs)
{
    const QString notMdb = folder + "survey.mdb";
    QFile f(notMdb);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database");
    f.close();
    const QString books = QStringLiteral(TOLVARA_FIXTURES "/workbook/");
    // Called before the loop builds its choosers, so that both entries are available in each of
    // them.
    InstallImportExportDialogs();
    const struct
    {
        const char *entry, *filter;
        QString source;
        bool imported;
        // The text of the box expected on a refusal; null for the case that imports, where it is
        // not read.
        const char *box;
    } cases[] = {
        {"MS Excel...", "MS Excel (*.xls *.xlsx)", books + "three_by_two.xlsx", true, nullptr},
        {"MS Excel...", "MS Excel (*.xls *.xlsx)", books + "missing_sheet.xlsx", false,
         "Cannot import missing_sheet.xlsx: the workbook is damaged: xl/worksheets/sheet1.xml (missing part)"},
        {"MS Access...", "MS Access (*.mdb)", notMdb, false, "Cannot import survey.mdb: it is not an Access database"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        TNewDlg dlg;
        dlg.show();
        QAction *action = entry(dlg.PopupMenu1, c.entry);
        ASSERT_TRUE(action->isEnabled());
        ASSERT_TRUE(action->isVisible());
        QString filterAsked;
        dlg.askImportFile = [&](const QString &filter) {
            filterAsked = filter;
            return c.source;
        };
        // The same project name is answered in each case, including the refused ones, so a missing
        // sheet.kprj afterwards is due to the refusal and not to a cancelled dialog.
        dlg.askProjectFile = [&](const QString &) { return folder + "sheet"; };
        recorded.clear();
        action->trigger();
        EXPECT_EQ(filterAsked, c.filter);
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.imported);
        EXPECT_EQ(TheDataSet().isOpen(), c.imported);
        // The sheet's tab-separated text is a step only.
        EXPECT_FALSE(QFileInfo::exists(NewDataImportBase() + ".TAB"));
        if (c.imported) {
            // Rows 1 to 3 of the sheet: row 1 names the variables, two cases
            // remain (counted by hand from the fixture).
            EXPECT_EQ(TheDataSet().Table1.recordCount(), 2u);
            EXPECT_EQ(ProjectFileName, folder + "sheet.kprj");
            EXPECT_EQ(recorded, QStringList{"IMPORT \"" + c.source + "\";"});
            EXPECT_FALSE(DataModified);
            // The next cases expect no open data set and no sheet.kprj, so both are cleared away
            // here.
            TheDataSet().CloseDataFile();
            QFile::remove(folder + "sheet.kprj");
        } else {
            EXPECT_TRUE(recorded.isEmpty());
            EXPECT_TRUE(ProjectFileName.isEmpty());
            EXPECT_FALSE(QFileInfo::exists(folder + "sheet.kprj"));
            // Asserted first because back() on an empty container is undefined.
            ASSERT_FALSE(boxes().empty());
            EXPECT_EQ(boxes().back().text, c.box);
        }
    }
}

// The ODBC entry: the table becomes an open project, nothing is recorded,
// cases are described by number, and the chooser stays up.
TEST_F(NewDataDialogsTest, OdbcTableBecomesAnOpenProjectAndTheChooserStays)
{
    // The driver is a plugin that may be absent, so the test is skipped rather than failed.
    if (!QSqlDatabase::isDriverAvailable("QODBC"))
        GTEST_SKIP() << "Qt's ODBC driver (libqt6sql6-odbc) is not installed";
    const QString database = folder + "sample.sqlite";
    // Working on a copy in the test's own folder keeps the shared fixture unchanged whatever the
    // connection does to the file.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOLVARA_FIXTURES "/io/odbc/odbc_sample.sqlite"), database));
    QFile ini(folder + "odbc.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[TolvaraSample]\nDriver=SQLite3\nDatabase=" + database + "\n").toUtf8());
    ini.close();
    // unixODBC reads the user's data sources from the file named in ODBCINI. It has to be written,
    // closed and set before the connection is made.
    qputenv("ODBCINI", ini.fileName().toUtf8());

    TNewDlg dlg;
    dlg.show();
    // Stands in for the ODBC dialog: it fills in the choice and returns true for accepted. The
    // project is given without extension and comes out as people.kprj.
    dlg.askOdbc = [this](OdbcImportChoice &choice) {
        choice.login = {"TolvaraSample", "", ""};
        choice.table = "people";
        choice.project = folder + "people";
        return true;
    };
    recorded.clear();
    entry(dlg.PopupMenu1, "ODBC Connection...")->trigger();
    // Unset before the first assertion that follows, because a failing ASSERT returns at once and
    // would leave the variable set for later tests.
    qunsetenv("ODBCINI");
    ASSERT_TRUE(TheDataSet().isOpen());
    EXPECT_EQ(ProjectFileName, folder + "people.kprj");
    // The first entry of FieldListBox is not a column of the table, so mid(1) skips it.
    // BlankProjectIsCreatedOpenedAndNotModified shows it as "R3C_N0".
    EXPECT_EQ(TheDataSet().FieldListBox.mid(1), (QStringList{"ID", "SCORE", "NAME", "BORN", "BIG"}));
    EXPECT_EQ(TheDataSet().CaseDescTemplate, "Case #{CASENUM}");
    EXPECT_TRUE(recorded.isEmpty());
    EXPECT_FALSE(DataModified);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_NE(dlg.result(), QDialog::Accepted);
}

TEST_F(NewDataDialogsTest, FormEntryRules)
{
    // Set before the form is built. With false, as in AddModeExtendsTheOpenFile, the same form
    // adds its rows to the open file instead of creating one.
    CreatingNewFile = true;
    TNewFileForm form;
    EXPECT_EQ(form.VarGrid->horizontalHeaderItem(0)->text(), " VARIABLE NAME");
    EXPECT_TRUE(form.isInteger->isChecked());
    EXPECT_EQ(form.StringLen->value(), 10);
    EXPECT_EQ(form.StringLen->maximum(), 1000);
    EXPECT_EQ(form.VarNbDec->maximum(), 16);
    // Typed upper-case; a digit cannot come first; at most 10 characters.
    QTest::keyClicks(form.varName, "2nd");
    // The refused key is dropped on its own and typing goes on, so "2nd" loses the 2 and becomes
    // "ND".
    EXPECT_EQ(form.varName->text(), "ND");
    form.varName->clear();
    QTest::keyClicks(form.varName, "abcdefghijkl");
    EXPECT_EQ(form.varName->text(), "ABCDEFGHIJ");

    // A categorical variable needs values (or a link) before it can be added.
    form.varName->setText("SEX");
    form.DataType->setCurrentIndex(static_cast<int>(DefinitionKind::Nominal));
    EXPECT_FALSE(form.AddBtn->isEnabled());
    // Replaces running the value editor: the callback gets the editor to fill in, and true means
    // it was accepted.
    form.runValueEditor = [](TValueEditForm &editor) {
        EXPECT_EQ(editor.LinkTo->itemText(0), "<none>");
        // Four lines go in and two values come out: the second "b" and the blank line are dropped.
        // The order is that of first appearance, not alphabetical, hence "b" before "a".
        editor.Memo1->setPlainText("b\na\nb\n\n");
        return true;
    };
    form.EditBtn->click();
    ASSERT_EQ(form.ValueList->count(), 2);
    EXPECT_EQ(form.ValueList->item(1)->text(), "a");
    EXPECT_TRUE(form.AddBtn->isEnabled());
    form.AddBtn->click();
    ASSERT_EQ(form.rows().size(), 1u);
    EXPECT_EQ(form.rows()[0].values, (QStringList{"b", "a"}));

    // Refusals show their message and add nothing.
    for (const char *name : {"SEX", "ORDER"}) {
        // Cleared for each name so that the count of 1 below is this refusal's own box. "SEX" is
        // refused because the grid already has it, "ORDER" because it is reserved.
        InteractionService::instance().clearShownBoxes();
        define(form, name, DefinitionKind::Date);
        EXPECT_EQ(form.rows().size(), 1u) << name;
        ASSERT_EQ(shownBoxes().size(), 1u) << name;
    }
    EXPECT_EQ(shownBoxes().back().text, "ORDER is a reserved word. Please use another name!");

    // The value editor offers the grid's own-valued categorical rows.
    define(form, "SEX2", DefinitionKind::Nominal, [&form] {
        form.runValueEditor = [](TValueEditForm &editor) {
            EXPECT_EQ(editor.LinkTo->count(), 2);
            editor.LinkTo->setCurrentIndex(editor.LinkTo->findText("SEX"));
            EXPECT_TRUE(editor.Memo1->isReadOnly());
            EXPECT_EQ(editor.Memo1->toPlainText(), "b\na");
            return true;
        };
        form.EditBtn->click();
    });
    ASSERT_EQ(form.rows().size(), 2u);
    // A linked row stores the name of its source after an "@" in place of values of its own.
    EXPECT_EQ(form.rows()[1].extraData(), "@SEX");
}

TEST_F(NewDataDialogsTest, BlankProjectIsCreatedOpenedAndNotModified)
{
    CreatingNewFile = true;
    TNewFileForm form;
    form.show();
    define(form, "SCORE", DefinitionKind::Numeric, [&form] {
        // These run after define() has chosen Numeric and before it clicks Add, so the new row
        // picks up the float setting and its 3 decimals.
        form.isFloat->setChecked(true);
        form.VarNbDec->setValue(3);
    });
    ASSERT_EQ(form.VarGrid->rowCount(), 1);
    EXPECT_EQ(form.VarGrid->item(0, 1)->text(), "Float (3)");

    // Cancel in the save dialog keeps the form and its rows.
    form.askSaveProject = [](bool &) { return QString(); };
    // The empty path counts as Cancel. The form has to survive this, because the same rows are
    // used for the second click below.
    form.CreateBtn->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.rows().size(), 1u);
    EXPECT_FALSE(TheDataSet().isOpen());

    form.askSaveProject = [this](bool &legacy) {
        // legacy is passed by reference and is part of the answer; with false, the path without
        // extension becomes a .kprj project.
        legacy = false;
        return folder + "blank";
    };
    form.CreateBtn->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    ASSERT_TRUE(TheDataSet().isOpen());
    EXPECT_EQ(ProjectFileName, folder + "blank.kprj");
    EXPECT_EQ(TheDataSet().Caption, "Data - blank.kprj");
    // The newest file is entry 0 of the history. value(0) gives an empty string on an empty list,
    // so a missing entry fails the check without a crash.
    EXPECT_EQ(FileHistoryEntries(kDataFilesHistory).value(0), folder + "blank.kprj");
    EXPECT_FALSE(DataModified);
    EXPECT_EQ(TheDataSet().FieldListBox, (QStringList{"R3C_N0", "SCORE"}));
    // The 3 decimals set in the form have to arrive in two places, the table's field and the entry
    // in VarInfoList.
    const int score = TheDataSet().Table1.fieldIndex("SCORE");
    EXPECT_EQ(TheDataSet().Table1.field(score).type, 'B');
    EXPECT_EQ(TheDataSet().Table1.field(score).decimals, 3);
    EXPECT_EQ(VarInfoList.find("SCORE")->Decimal, 3);
}

TEST_F(NewDataDialogsTest, AddModeExtendsTheOpenFile)
{
    ASSERT_TRUE(TheDataSet().OpenDataFile(survey));
    CreatingNewFile = false;
    TNewFileForm form;
    // Dropped here so that a box shown while the file was opened cannot count as the refusal
    // checked below.
    InteractionService::instance().clearShownBoxes();
    // AGE is not in the form's grid, which is still empty, but in the open file, so names are
    // checked against both.
    define(form, "AGE", DefinitionKind::Numeric);
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_EQ(shownBoxes()[0].text, "Variable name already exists");

    // The open file's labelled variables come first among the links.
    form.varName->setText("GRADE");
    form.DataType->setCurrentIndex(static_cast<int>(DefinitionKind::Nominal));
    form.runValueEditor = [](TValueEditForm &editor) {
        EXPECT_EQ(editor.LinkTo->itemText(1), "SEX");
        editor.LinkTo->setCurrentIndex(1);
        EXPECT_EQ(editor.Memo1->toPlainText(), "Male\nFemale");
        return true;
    };
    form.EditBtn->click();
    form.AddBtn->click();
    define(form, "SEEN", DefinitionKind::Date);
    ASSERT_EQ(form.rows().size(), 2u);
    // No askSaveProject is set here: the rows go into the file that is already open. It is then
    // marked as modified, unlike a newly created project.
    form.CreateBtn->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(TheDataSet().isOpen());
    EXPECT_TRUE(DataModified);
    EXPECT_GE(TheDataSet().FieldListBox.indexOf("SEEN"), 0);
    // In the open file the link is kept as the position of SEX in VarInfoList, not as the "@" name
    // that a form row uses.
    EXPECT_EQ(VarInfoList.find("GRADE")->LinkToVar, VarInfoList.indexOf("SEX"));
}

} // namespace

// The ODBC dialog driven through its controls: the sources of a private
// odbc.ini, a failed connection (its message never holds the password),
// the tables of a good one, and the project name proposed from the table.
TEST_F(NewDataDialogsTest, OdbcDialogListsSourcesConnectsAndChoosesATable)
{
    if (!QSqlDatabase::isDriverAvailable("QODBC"))
        GTEST_SKIP() << "Qt's ODBC driver (libqt6sql6-odbc) is not installed";
    const QString database = folder + "sample.sqlite";
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOLVARA_FIXTURES "/io/odbc/odbc_sample.sqlite"), database));
    QFile ini(folder + "odbc.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Two sources are written: one names a driver that does not exist, so connecting to it fails
    // without any server, and the other leads to the copied database.
    ini.write(("[TolvaraBroken]\nDriver=NoSuchDriver\n\n[TolvaraSample]\nDriver=SQLite3\nDatabase=" + database
               + "\n").toUtf8());
    ini.close();
    qputenv("ODBCINI", ini.fileName().toUtf8());

    QStringList offered;
    QString proposed;
    bool cancelFirst = true;
    // Runs while AskOdbcImport blocks in its modal dialog, which is why it finds the dialog
    // through activeModalWidget. It must return void, since ASSERT macros leave the function with
    // a plain return, and such a return ends this lambda but not the test.
    const auto drive = [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        if (cancelFirst) {
            dialog->reject();
            return;
        }
        auto *sources = dialog->findChild<QComboBox *>("DataSources");
        auto *tables = dialog->findChild<QListWidget *>("Tables");
        auto *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        for (int i = 0; i < sources->count(); ++i)
            offered << sources->itemText(i);
        dialog->findChild<QLineEdit *>("UserName")->setText("ann");
        dialog->findChild<QLineEdit *>("Password")->setText("s3cret");
        sources->setCurrentText("TolvaraBroken");
        dialog->findChild<QPushButton *>("ConnectBtn")->click();
        // The failed connection leaves the list empty and the dialog usable, so the good source
        // can be tried in the same run.
        EXPECT_EQ(tables->count(), 0);
        sources->setCurrentText("TolvaraSample");
        dialog->findChild<QPushButton *>("ConnectBtn")->click();
        // A connection alone does not enable OK; that takes a selected table, as the check after
        // setCurrentItem shows.
        EXPECT_FALSE(ok->isEnabled());
        const auto found = tables->findItems("people", Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        tables->setCurrentItem(found[0]);
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
    };
    const auto askProject = [&](const QString &name) {
        proposed = name;
        return folder + "people";
    };

    OdbcImportChoice choice;
    // Queued before the call because AskOdbcImport does not return until the dialog closes. The
    // zero timer fires once the dialog's own event loop runs.
    QTimer::singleShot(0, drive);
    EXPECT_FALSE(AskOdbcImport(nullptr, choice, askProject));
    // askProject would have set this, so an empty value shows that a cancelled dialog does not go
    // on to ask for a project.
    EXPECT_TRUE(proposed.isEmpty());

    cancelFirst = false;
    InteractionService::instance().clearShownBoxes();
    QTimer::singleShot(0, drive);
    const bool accepted = AskOdbcImport(nullptr, choice, askProject);
    // Unset ahead of the assertion, which would otherwise skip it on failure.
    qunsetenv("ODBCINI");
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(offered.contains("TolvaraSample"));
    EXPECT_TRUE(offered.contains("TolvaraBroken"));
    // The proposal is built from the chosen table's name, while the choice keeps the path just as
    // askProject returned it, without extension.
    EXPECT_EQ(proposed, "people.kprj");
    EXPECT_EQ(choice.login.dataSource, "TolvaraSample");
    EXPECT_EQ(choice.login.user, "ann");
    EXPECT_EQ(choice.table, "people");
    EXPECT_EQ(choice.project, folder + "people");
    // One error is expected from two connection attempts, that of the broken source. The password
    // was already filled in when it failed, so its absence from the message is a real check.
    const QStringList errors = errorTexts();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Cannot import from TolvaraBroken: ")) << errors[0].toStdString();
    EXPECT_FALSE(errors[0].contains("s3cret"));
}

TEST_F(NewDataDialogsTest, FormCountsTheRowsItReadsAndShowsTheSelectedRowWhite)
{
    CreatingNewFile = true;
    TNewFileForm form;
    form.show();
    // Both colour groups are checked because Qt takes the inactive one when the window loses
    // focus, and the selected row has to stay white then too.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        EXPECT_EQ(form.VarGrid->palette().color(group, QPalette::HighlightedText), QColor(Qt::white));
    define(form, "A", DefinitionKind::Date);
    define(form, "B", DefinitionKind::Boolean);
    define(form, "C", DefinitionKind::Date);
    std::vector<std::int64_t> counter;
    // Collects each number the hook receives. Three rows must give 1, 2, 3: the count moves with
    // each row read and is not reported just once as a total.
    ShellHooks.showCaseCount = [&counter](std::int64_t n) { counter.push_back(n); };
    form.askSaveProject = [this](bool &legacy) {
        legacy = false;
        return folder + "three";
    };
    form.CreateBtn->click();
    // Creating the project runs within the click, so the counter is complete by the time it is
    // compared.
    ASSERT_TRUE(TheDataSet().isOpen());
    EXPECT_EQ(counter, (std::vector<std::int64_t>{1, 2, 3}));
}
