#pragma once
// "Export charts": the dialog in which the user chooses how charts are
// exported: the format, the shown chart or every page, the folder, and the
// file name or the prefix of the numbered files. It writes nothing itself;
// the chart window reads the choice after OK.
//
// The folder, the format and the current/all choice are kept for the rest
// of the program run (the first opening shows the current folder, the
// bitmap format and "Current chart").
#include "ui/charts/chart_export.h"

#include <QDialog>

class QAbstractItemView;
class QAction;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class QTreeView;

class TExportChartDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TExportChartDlg(QWidget *parent = nullptr);
    ~TExportChartDlg() override;

    // Values kept for the program run.
    static QString ExportFolder;       // folder of the last export
    static QString ExportExtension;    // ".BMP", upper case with its dot
    static int ExportFormatIndex;
    static bool ExportCurrentOnly;
    // Back to the values of a new program run (tests).
    static void ResetRememberedValues();

    // The choice as OK left it.
    ExportChoice choice() const;
    // The folder chosen in the tree (ExportFolder while none is).
    QString selectedFolder() const;
    // Chooses a folder in the tree and lists its files.
    void selectFolder(const QString &folder);
    // The model under the file list (its root is the listed folder).
    QFileSystemModel *fileModel() const { return m_files; }
    QAbstractItemView *shownFileView() const;

    QLabel *Label1 = nullptr;              // "File type:"
    QComboBox *FilterComboBox1 = nullptr;  // the formats
    QToolButton *SelectView = nullptr;
    QMenu *ViewPopup = nullptr;
    QAction *LargeIcons1 = nullptr, *SmallIcons1 = nullptr, *List1 = nullptr, *Detail1 = nullptr;
    QTreeView *Treeview = nullptr;         // folders
    QListView *FileList = nullptr;         // icons, small icons, list
    QTreeView *FileDetails = nullptr;      // details
    QRadioButton *CurrentChart = nullptr;
    QRadioButton *AllCharts = nullptr;
    QLabel *Label2 = nullptr;              // "File &Name:"
    QLabel *Label5 = nullptr;              // "File &Prefix:"
    QLineEdit *Prefix = nullptr;
    QLabel *Label6 = nullptr;              // the sample name
    QPushButton *BitBtn2 = nullptr;        // OK
    QPushButton *BitBtn3 = nullptr;        // Cancel

    void FilterComboBox1Change();
    void CurrentChartClick();
    void AllChartsClick();
    void ResetButtons();
    // OK: refuses an unusable name ("Invalid name") and stays open.
    void BitBtn2Click();
    void SelectViewClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setViewStyle(QAction *item);
    void listFolder(const QString &folder);

    QFileSystemModel *m_folders = nullptr;
    QFileSystemModel *m_files = nullptr;
    QStackedWidget *m_fileViews = nullptr;
    bool m_firstActivation = true;
};
