#pragma once
// The Access import dialog (caption "Import MS Access file"): the tables of
// a database (without the system tables "MSys..."), a preview of the one
// chosen (names in row 0, type codes in row 1, record numbers in column 0)
// and Import, which makes the new data file under AccessImportTarget.
// One instance, created at start-up and reached through ImportAccessDlg.
//
// The caller sets AccessImportTarget (the target without extension),
// calls setDatabase and shows the dialog; the import succeeded when
// AccessImportDone is set after it closed.
#include "io/access_reader.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;

class AccessPreviewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setTable(const std::vector<AccessColumn> &columns, std::vector<std::vector<QString>> rows);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::vector<AccessColumn> m_columns;
    std::vector<std::vector<QString>> m_rows;
};

class TImportAccessDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TImportAccessDlg(QWidget *parent = nullptr);

    static constexpr int kPreviewRecords = 100000;

    QString AccessImportTarget;
    bool AccessImportDone = false;
    // Each column's type code and size of the table previewed, each
    // followed by a tab.
    QString AccessFieldTypes;
    QString AccessFieldSizes;

    QLineEdit *MSFilename;
    QComboBox *TableNames;
    QPushButton *CreateBtn;
    QPushButton *BitBtn2;
    QPushButton *Button1;
    QTableView *PreviewGrid;
    QListWidget *FieldList;
    AccessPreviewModel *preview;

    // Lists the database's tables; false with "Cannot import <file>:
    // <reason>" shown when it cannot be read.
    bool setDatabase(const QString &fileName);
    void TableNamesChange();
    void Button1Click();
    void CreateBtnClick();
};

extern TImportAccessDlg *ImportAccessDlg;
