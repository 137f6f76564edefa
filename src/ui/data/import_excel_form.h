#pragma once
// The spreadsheet import form (caption "Import "): every sheet of a
// workbook in a preview, a sheet and either all of it or a cell range
// chosen, the chosen cells written as the tab-separated file the caller
// then imports with the delimited import and deletes.
//
// The caller sets ExcelImportFileName, loads the workbook, shows the form
// and, on Accepted, imports that file.
#include "io/workbook_reader.h"

#include <QAbstractTableModel>
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

// The preview of one sheet: heads A, B, ... and row numbers 1, 2, ...,
// as many as the sheet's used cells reach.
class SheetPreviewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit SheetPreviewModel(const SheetData *sheet, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const SheetData *m_sheet;
    int m_rows;
    int m_columns;
};

class TImportExcelForm : public QDialog
{
    Q_OBJECT
public:
    explicit TImportExcelForm(QWidget *parent = nullptr);

    // Fill the form from a workbook (both readers are chosen by the file's
    // first bytes). False, with the box "Cannot import <file>: <reason>"
    // shown, when it cannot be read.
    bool LoadXLS(const QString &excelFileName) { return load(excelFileName); }
    bool LoadXLSX(const QString &excelFileName) { return load(excelFileName); }

    QString ExcelImportFileName;

    QComboBox *PageList;
    QRadioButton *rbAll;
    QRadioButton *rbRange;
    QLineEdit *edRange;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;
    QPushButton *PreviewBtn;
    QWidget *pnlTop;
    QTabWidget *PageControl1;

    const WorkbookData &workbook() const { return m_workbook; }
    void OkBtnClick();
    void PreviewBtnClick();

private:
    bool load(const QString &fileName);

    WorkbookData m_workbook;
    QString m_fileName;
};
