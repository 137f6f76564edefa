#pragma once
// The new-data chooser: a blank project designed variable by variable, or
// a new project imported from a data file or an ODBC table.
// One instance, created at start-up and reached through NewDlg.
#include "io/data_dll.h"

#include <QDialog>

#include <functional>

class QAction;
class QMenu;
class QPushButton;

class TNewDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TNewDlg(QWidget *parent = nullptr);

    QPushButton *FromBlank;
    QPushButton *ImportBtn;
    QPushButton *FromDCW;
    QPushButton *CloseBtn;
    QPushButton *FromQuery;            // hidden
    QPushButton *CreateFromDocuments;  // hidden
    QMenu *PopupMenu1;
    QAction *ExcelEntry;
    QAction *AccessEntry;

    // Blank project: the variable definitions form in new-file mode.
    void CreateNewBtn();
    // Pops the import menu up at the import button's right edge.
    void ImportBtnClick();
    // An entry of the import menu, by its tag.
    void ImportFileClick(int tag);

    // What the chooser asks (tests replace these). The source (empty:
    // cancelled), with the entry's filter.
    std::function<QString(const QString &filter)> askImportFile;
    // The project to write, preset with `proposed` (empty: cancelled).
    std::function<QString(const QString &proposed)> askProjectFile;
    // The ODBC dialog with the project name.
    std::function<bool(OdbcImportChoice &)> askOdbc;
    // The variable definitions form, modal (unset: nothing).
    std::function<void()> showNewFileForm;

private:
    bool chooseFiles(int tag, QString &source, QString &project);
};

extern TNewDlg *NewDlg;

// The ODBC dialog: data sources, user and password, the tables of the
// source; then the project's name. False when cancelled.
bool AskOdbcImport(QWidget *parent, OdbcImportChoice &choice,
                   const std::function<QString(const QString &proposed)> &askProject);
