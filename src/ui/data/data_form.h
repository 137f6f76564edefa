#pragma once
// The data editor window: the open data set (TheDataSet()) as a grid of
// cases by variables. DataGrid shows every variable (the key field
// "R3C_N0" hidden); DataGrid2 the members of the variable set chosen in the
// set tabs ViewSet, and is hidden under the first tab ("All"). Above the
// grids: the variable-definition button, the current variable's description
// (TopPanel), the filter (QueryPanel) and the case number (Panel1). Below
// them, the memo pane opens for memo, rich-text and picture variables.
//
// The window shows the model and forwards the user's actions to it; it
// cannot be closed, only emptied (File > Close).
#include "widgets/mdi_child.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class DataGridModel;
class QDialog;
struct QueryState;
class DataSet;
class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class TImageZoom;
class TPictureView;
class TReplaceDlg;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTableView;
class QTextEdit;
class QToolBar;
class QToolButton;
class SetGridProxy;

// Gives the Import and Export commands their dialogs (open and save
// dialogs, the spreadsheet form, the Access dialog) and the new-data
// chooser its workbook step; unattended runs get the commands' own answers.
void InstallImportExportDialogs();

class TDataForm : public MdiChildForm
{
    Q_OBJECT
public:
    explicit TDataForm(QWidget *parent = nullptr);
    ~TDataForm() override;

    DataSet &Data() const;
    DataGridModel *GridModel() const { return m_model; }
    SetGridProxy *SetModel() const { return m_setModel; }

    QTableView *DataGrid;
    QTableView *DataGrid2;
    QTabBar *ViewSet;
    QToolButton *EditVarBtn;
    QLabel *TopPanel;
    QLabel *QueryPanel;
    QLabel *Panel1;  // case number "k/N"
    QSplitter *MemoSplitter;
    QStackedWidget *MemoPane;
    QPlainTextEdit *dBMemo1;  // memo fields
    QWidget *RichTextPage;
    QToolBar *WPToolBar1;
    QTextEdit *dbMemo2;       // rich text of blob fields (read-only for now)
    QWidget *PicturePage;
    QToolBar *ImageToolBar;
    QScrollArea *ImagePanel;  // scrolls TheImage
    TPictureView *TheImage;   // the picture of the current picture cell
    TImageZoom *ImageBuffer;  // hidden: holds the decoded picture
    QAction *LoadButton, *SaveButton, *ZoomIn, *ZoomOut, *FitImage;
    QPlainTextEdit *DBMemo3;  // hidden: the picture cell's reference text
    int PictureZoomPercent = 100;

    // Memo pane state.
    bool MemoPaneOpen = false;
    bool RichTextPaneActive = false;
    bool PicturePaneActive = false;
    int MemoPanePercent = 75;  // share of the height above the pane, 10..100

    // ---- Opening (see DataSet) -------------------------------------------------
    bool OpenDataFile(const QString &DbFileName);
    bool ReOpenDataFile();

    // ---- Column helpers, always on the visible grid ---------------------------
    // Field index of the selected column (= index in VarInfoList); -1 none.
    int GridFieldIndex() const;
    int GridSelectedIndex() const;
    void SetGridSelectedIndex(int Result);
    int GridFieldCount() const;
    // Selects the column of the field at table position FieldPos.
    void SetGridSelectedPos(int FieldPos);
    void GridSelectedFieldName(QString &Name) const;
    QTableView *visibleGrid() const;

    // ---- Display ------------------------------------------------------------------
    // Column widths, alignment and formats of every variable, with the main
    // gauge showing the progress.
    void ResetGridDisplay();
    void ApplyVariableDisplay(int Index);
    // The width of a column: DisplayWidth (at least the preference
    // MinCellWidth) times the width of "0", plus 4 pixels.
    int columnWidthFor(int Index) const;
    // Labels or numbers switched (Grid view): both grids repaint.
    void RefreshGrids();
    // Grids and memo pane read-only without the right to modify data.
    void SetGridsReadOnly(bool readOnly);

    // ---- Current column, memo pane, set tabs, case panel ----------------------
    void DataGridColEnter(QTableView *grid);
    void CloseMemoEdit();
    // The user moved the splitter to `position` pixels from its top.
    void MemoSplitterMoved(int position);
    void ViewSetChange(int index);
    void UpdateSets();
    void UpdateRecNo();
    // The grid's current row became the table's current record.
    void currentRowChanged(int row);
    // A case was deleted: the grids show the table again, on the table's
    // current record and in the column they were in.
    void CaseDeleted();

    // ---- Events -------------------------------------------------------------------
    void FormActivate();
    void FormDeactivate();

    // ---- Routed commands (filled in by the commands that own them) -------------------------
    bool ExecuteChildCommand(ChildCommand command) override;
    void PrintClick();

    // Posts a pending edit of the table (menus opening, deactivation).
    void PostPendingEdit();

    // The memo pane's text as lines (a memo's stored lines, not its wrapped
    // ones), and lines stored into the field the pane shows, for the current
    // case (memo import and export).
    QStringList MemoLines() const;
    void AssignMemoLines(const QStringList &lines);

    // ---- Cell editing, clipboard, pop-up, cases (data_form_editing.cpp) --------
    // The cell clipboard of the grids (the panes also copy the system
    // clipboard's text into it).
    QString dbClipBrd;
    QMenu *PopupMenu1;
    QAction *Cut1, *Copy1, *Paste1, *Delete1, *VariableProperties1, *Statistic1, *GridView1, *Numeric1,
        *ValueLabels1, *NewCase1, *DeleteCase1, *N1;
    // Edit > Cut, Copy, Paste and Delete in the data window: the open pane
    // when it has the focus, else the selected cell of the grid.
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void Delete1Click();
    // Deletes the current case (after text 583 when the preference
    // ConfirmDelCase asks for it).
    void DeleteCase1Click();
    // Appends a new case and makes it current.
    void NewCase1Click();
    // Fills the pop-up menu for the selected column; its label items store
    // the number before the first blank of their caption.
    void PopupMenu1Popup();
    void DynamicMenuClick(const QString &labelLine);
    // Grid view: numbers or value labels.
    void Numeric1Click();
    void ValueLabels1Click();
    // "Variable Statistics" of the selected column: text 626 for a
    // non-numeric variable, else openStatistics.
    void Statistic1Click();
    // Moves the grid one case down; past the last case appends a new one
    // when appendPastLast.
    void MoveToNextCase(QTableView *grid, bool appendPastLast);
    // The statistics window of a field (filled by the main block).
    std::function<void(int field)> openStatistics;
    // The structure editor for the selected variable (filled when it exists).
    std::function<void()> editStructure;

    // ---- Variables (data_form_variables.cpp) -------------------------------------
    // The structure editor on the selected variable ("Define Variable", the
    // "Define" button and "Variable Properties").
    void EditStructure();
    // "Delete Variables": the dialog, then one restructure.
    void Delte1Click();
    // "Reorder Variables": the order dialog, then one restructure.
    void ReorderVariablesClick();
    // Data > Sets of Variables and Case Labels.
    void SetsOfVariablesClick();
    void RecordLabelsClick();
    // "Go To": the chosen variable's column is selected; its index, or -1
    // when nothing was chosen.
    int GotoVariableClick();

    // ---- Transformations, filter and sort (data_form_operations.cpp) ----------
    // The numeric and the alphanumeric transformation (dialog, recorded
    // lines, run), the filter and the sort dialogs.
    void Transform1Click();
    void STransform1Click();
    void FilterClick();
    void Sort1Click();
    // A double click on a column title (a column of the visible grid) sorts
    // by it, the same title again reverses; memo and binary columns beep.
    void SortOnField(int column);
    // The corner button: back to the record order.
    void SortOnRecordOrder();
    // A click on the filter panel opens the filter dialog.
    void QueryPanelClick();
    // ---- Recodings and aggregation (data_form_recodings.cpp) ------------------
    // Of the variable selected in the grid: RECODE, NUMRECODE, DUMMY, RANK
    // and the quick transformations 1 to 8; the aggregated project.
    void Recode1Click();
    void NumericRecoding();
    void Dummyrecoding1Click();
    void Rank1Click();
    void QTransform(int TypeOfQuick);
    void Aggregate();
    // The Import and Export commands (io/data_import_export.h): fileName
    // empty asks for the file.
    bool Import1Click(const QString &fileName = {});
    bool Export1Click(const QString &fileName = {});
    // Shows a modal dialog and gives its result (tests answer here).
    std::function<int(QDialog &)> execDialog;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void tableReset();
    void orderChanged();
    void showCase(std::uint32_t recno, int column);
    void runTransform(bool text);
    QString selectedVariable();
    void applyOrder(const QueryState &state);
    int runDialog(QDialog &dialog);
    void placeMemoPane();
    void commitMemo();
    void loadMemoPane();
    // ---- Picture cells (data_form_pictures.cpp) ----
    void buildPicturePage();
    void sizeTheImage();
public:
    // Shows the picture of the current case (always 0).
    int LoadMMFile();
    void LoadButtonClick();
    // Stores a picture file into the current case's picture cell; false
    // (after the message) when nothing changed.
    bool LoadPictureFile(const QString &fileName);
    void ZoomInClick();
    void ZoomOutClick();
    void FitImageClick();
    // ---- Find in the grid (data_form_search.cpp) ----
    // Find asks for the text (SearchDlg); Find Again goes on from the found
    // cell, or asks when nothing was searched yet.
    void FindClick();
    void FindAgainClick();
    // One search with the dialog's settings; false (after text 621) when
    // nothing matched, the grid then where it was.
    bool FindInGrid(bool next);
    // Replace Text and Replace Value ask for their texts and walk the cases
    // the grid showed when the walk began, each once.
    void ReplaceTextClick();
    void ReplaceValueClick();
    // One walk with the dialog's settings (values: Replace Value); false
    // when nothing was replaced.
    bool ReplaceInGrid(const TReplaceDlg &dialog, bool values);
private:
    // The columns Find and Replace visit: grid column and field, in the
    // visible grid's order.
    std::vector<std::pair<int, int>> searchedColumns(const QTableView *grid) const;
    bool collectDisplayWidths();
    void setupEditing();
    bool editingEventFilter(QObject *watched, QEvent *event);
    void followRecord(std::uint32_t recno);
    bool paneHasFocus(QWidget *pane) const;
    // Whether a memo pane has the keyboard focus.
    bool memoPaneHasFocus() const;
    // Whether the file's rights let the data change; a refusal from a key
    // or a pane only beeps.
    bool mayModifyOrBeep() const;
    // Runs a write from the grid, a pane or the pop-up menu: false after a
    // beep when the rights refuse it or `write` gives false (the cell cannot
    // take the value), false after the failure's box when it throws
    // otherwise.
    bool gridWrite(const std::function<bool()> &write);
    void commitRichText();
    std::uint32_t currentRecno() const;

    DataGridModel *m_model;
    SetGridProxy *m_setModel;
    int m_memoField = -1;
    std::uint32_t m_memoRecno = 0;
    bool m_memoDirty = false;
    bool m_loadingMemo = false;
    bool m_updatingTabs = false;
    bool m_sortingOnField = false;
    bool m_richDirty = false;
    int m_lastEditRow = -1;
};

extern TDataForm *DataForm;
