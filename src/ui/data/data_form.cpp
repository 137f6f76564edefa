/*
 * Shows the open data file in a grid, with tabs for variable sets, a pane for memo, rich text and
 * picture fields, and the record position. The data set calls the window through hooks, and
 * tableReset rebuilds the display. A change of cell runs currentRowChanged, which moves the table
 * to the record, and then DataGridColEnter, which loads or closes the pane. Both grids work on one
 * DataGridModel, the second through a proxy that picks columns. Typed memo text waits in the pane
 * until commitMemo writes it, so it must run before the pane is reloaded or cleared.
 */
#include "ui/data/data_form.h"

#include "core/interaction.h"
#include "data/dm.h"
#include "core/message_boxes.h"
#include "core/preference_values.h"
#include "core/project_state.h"
#include "core/startup_state.h"
#include "core/shell_services.h"
#include "ui/data/case_desc_form.h"
#include "ui/data/data_grid_model.h"
#include "data/case_editing.h"
#include "data/data_set.h"
#include "data/grid_display.h"
#include "data/restructure.h"
#include "data/structure_file.h"
#include "data/variable_info.h"
#include "data/variable_sets.h"
#include "platform/rtf/rtf_reader.h"
#include "platform/xbase/table.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

TDataForm *DataForm = nullptr;

namespace {

// Page indexes in MemoPane; they must match the order in which the constructor adds the three
// pages.
constexpr int kMemoPageText = 0, kMemoPageRich = 1, kMemoPagePicture = 2;

QTableView *makeGrid(const QString &name, QWidget *parent)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setItemDelegate(new DataGridDelegate(grid));
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed);
    QHeaderView *rows = grid->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->setWordWrap(false);
    return grid;
}

} // namespace

TDataForm::TDataForm(QWidget *parent)
    : MdiChildForm(2, QStringLiteral("Data - NONE"), parent), m_model(new DataGridModel(TheDataSet(), this)),
      m_setModel(new SetGridProxy(this))
{
    setObjectName(QStringLiteral("DataForm"));

    // The tool bar above the grids.
    auto *tools = new QWidget(this);
    auto *toolsLayout = new QHBoxLayout(tools);
    toolsLayout->setContentsMargins(2, 2, 2, 2);
    toolsLayout->setSpacing(2);
    EditVarBtn = new QToolButton(tools);
    EditVarBtn->setObjectName(QStringLiteral("EditVarBtn"));
    EditVarBtn->setText(QStringLiteral("Define"));
    EditVarBtn->setToolTip(QStringLiteral("Define variable"));
    EditVarBtn->setEnabled(false);
    TopPanel = new QLabel(tools);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setFrameShape(QFrame::Panel);
    TopPanel->setFrameShadow(QFrame::Sunken);
    TopPanel->setToolTip(QStringLiteral("Variable description"));
    QueryPanel = new QLabel(tools);
    QueryPanel->setObjectName(QStringLiteral("QueryPanel"));
    QueryPanel->setFrameShape(QFrame::Panel);
    QueryPanel->setFrameShadow(QFrame::Sunken);
    Panel1 = new QLabel(tools);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setMinimumWidth(120);
    toolsLayout->addWidget(EditVarBtn);
    connect(EditVarBtn, &QToolButton::clicked, this, &TDataForm::EditStructure);
    editStructure = [this] { EditStructure(); };
    toolsLayout->addWidget(TopPanel, 1);
    toolsLayout->addWidget(QueryPanel);
    toolsLayout->addWidget(Panel1);

    // The grids and the set tabs.
    auto *gridArea = new QWidget(this);
    auto *gridLayout = new QVBoxLayout(gridArea);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    DataGrid = makeGrid(QStringLiteral("DataGrid"), gridArea);
    DataGrid2 = makeGrid(QStringLiteral("DataGrid2"), gridArea);
    DataGrid->setModel(m_model);
    // The proxy reads the first grid's model and only picks and orders columns, so there is a
    // single copy of the data behind both grids.
    m_setModel->setSourceModel(m_model);
    DataGrid2->setModel(m_setModel);
    DataGrid2->hide();
    ViewSet = new QTabBar(gridArea);
    ViewSet->setObjectName(QStringLiteral("ViewSet"));
    ViewSet->setShape(QTabBar::RoundedSouth);
    ViewSet->setExpanding(false);
    gridLayout->addWidget(DataGrid, 1);
    gridLayout->addWidget(DataGrid2, 1);
    gridLayout->addWidget(ViewSet);

    // The memo pane.
    MemoPane = new QStackedWidget(this);
    MemoPane->setObjectName(QStringLiteral("MemoPane"));
    dBMemo1 = new QPlainTextEdit(MemoPane);
    dBMemo1->setObjectName(QStringLiteral("dBMemo1"));
    dBMemo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    dBMemo1->document()->setDocumentMargin(10);
    RichTextPage = new QWidget(MemoPane);
    auto *richLayout = new QVBoxLayout(RichTextPage);
    richLayout->setContentsMargins(0, 0, 0, 0);
    WPToolBar1 = new QToolBar(RichTextPage);
    WPToolBar1->setObjectName(QStringLiteral("WPToolBar1"));
    dbMemo2 = new QTextEdit(RichTextPage);
    dbMemo2->setObjectName(QStringLiteral("dbMemo2"));
    dbMemo2->setReadOnly(true);
    richLayout->addWidget(WPToolBar1);
    richLayout->addWidget(dbMemo2, 1);
    buildPicturePage();
    MemoPane->addWidget(dBMemo1);
    MemoPane->addWidget(RichTextPage);
    MemoPane->addWidget(PicturePage);

    MemoSplitter = new QSplitter(Qt::Vertical, this);
    MemoSplitter->setObjectName(QStringLiteral("MemoSplitter"));
    MemoSplitter->setChildrenCollapsible(false);
    MemoSplitter->addWidget(gridArea);
    MemoSplitter->addWidget(MemoPane);
    // The handle takes no room while the pane is hidden; DataGridColEnter widens it when the pane
    // opens.
    MemoSplitter->setHandleWidth(0);
    MemoPane->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(MemoSplitter, 1);

    // Every date keeps its century when it is shown or edited.
    const QString format = FourDigitYears(AdsDateFormat);
    if (!format.isEmpty()) {
        // The format is tried on the data set's table first and becomes the general default only
        // when that returns no error text.
        const std::string error = Data().Table1.setDateFormat(format.toStdString());
        if (!error.empty())
            ShowErrorMessage(format + QStringLiteral(" is not a valid format"));
        else
            xbase::Table::setDefaultDateFormat(format.toStdString());
    }

    // The model tells the window; the window tells the model.
    DataSet &data = Data();
    // These functions capture this window, so they must not outlive it; the destructor clears
    // them.
    data.hooks.tableReset = [this] { tableReset(); };
    data.hooks.refresh = [this] { setWindowTitle(Data().Caption); };
    data.hooks.currentColumn = [this] { return GridFieldIndex(); };
    data.hooks.collectDisplayWidths = [this] { return collectDisplayWidths(); };
    data.hooks.orderChanged = [this] { orderChanged(); };
    data.hooks.showCase = [this](std::uint32_t recno, int column) { showCase(recno, column); };
    data.hooks.caseDescription = [](const QString &text) {
        if (CaseDescForm)
            CaseDescForm->setTemplate(text);
    };
    SetTabs.changed = [this] { UpdateSets(); };
    UpdateSets();

    for (QTableView *grid : {DataGrid, DataGrid2}) {
        // setModel gives a grid its selection model, so this has to come after it. A model set
        // later would bring a new selection model without this connection.
        connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, grid](const QModelIndex &current, const QModelIndex &previous) {
                    // The row goes first because loadMemoPane reads the record the table stands
                    // on. Moving down one row within a memo column also enters the column again,
                    // so that the pane shows the new record's text.
                    if (current.row() != previous.row())
                        currentRowChanged(current.row());
                    if (current.column() != previous.column() || current.row() != previous.row())
                        DataGridColEnter(grid);
                });
        // A click on a header selects a cell in that column and keeps the current row, or takes
        // row 0 when there is none.
        connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [grid](int column) {
            const QModelIndex current = grid->currentIndex();
            grid->setCurrentIndex(grid->model()->index(current.isValid() ? current.row() : 0, column));
        });
        connect(grid->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
                [this](int column) { SortOnField(column); });
        if (QWidget *corner = grid->findChild<QAbstractButton *>())
            corner->installEventFilter(this);
    }
    QueryPanel->installEventFilter(this);
    Panel1->installEventFilter(this);
    connect(ViewSet, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_updatingTabs)
            ViewSetChange(index);
    });
    connect(MemoSplitter, &QSplitter::splitterMoved, this, [this](int position, int) { MemoSplitterMoved(position); });
    // Text put in by the program is not an edit. Without the flag, merely showing a memo would
    // mark it for writing back.
    connect(dBMemo1, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loadingMemo)
            m_memoDirty = true;
    });
    connect(m_model, &DataGridModel::rowsRemoved, this, [this] { UpdateRecNo(); });
    connect(m_model, &DataGridModel::cellEdited, this, [] { UpdateMainMenus(); });

    setupEditing();
    UpdateMainMenus();
}

TDataForm::~TDataForm()
{
    DataSet &data = Data();
    // Drops all hooks at once, since the data set could otherwise call into a destroyed window.
    data.hooks = DataSet::Hooks{};
    SetTabs.changed = nullptr;
}

DataSet &TDataForm::Data() const
{
    return TheDataSet();
}

bool TDataForm::OpenDataFile(const QString &DbFileName)
{
    return Data().OpenDataFile(DbFileName);
}

bool TDataForm::ReOpenDataFile()
{
    return Data().ReOpenDataFile();
}

// ---- Column helpers ---------------------------------------------------------------

QTableView *TDataForm::visibleGrid() const
{
    // isHidden() gives the widget's own state, so the answer holds while the whole window is not
    // on screen; isVisible() would then be false for both grids.
    return DataGrid2->isHidden() ? DataGrid : DataGrid2;
}

int TDataForm::GridSelectedIndex() const
{
    const QModelIndex current = visibleGrid()->currentIndex();
    return current.isValid() ? current.column() : -1;
}

int TDataForm::GridFieldIndex() const
{
    const int column = GridSelectedIndex();
    if (column < 0)
        return -1;
    if (visibleGrid() == DataGrid)
        return column;
    // In the set grid a column is a position within the set. With columns {4, 0, 7}, column 2
    // stands for field 7, and a column beyond the list gives -1.
    const std::vector<int> &columns = m_setModel->columns();
    return column < static_cast<int>(columns.size()) ? columns[static_cast<std::size_t>(column)] : -1;
}

void TDataForm::SetGridSelectedIndex(int Result)
{
    QTableView *grid = visibleGrid();
    const QModelIndex current = grid->currentIndex();
    // The row is kept, or row 0 is used when no cell is current. An invalid target leaves the
    // selection alone.
    const QModelIndex target = grid->model()->index(current.isValid() ? current.row() : 0, Result);
    if (target.isValid())
        grid->setCurrentIndex(target);
}

int TDataForm::GridFieldCount() const
{
    return visibleGrid()->model()->columnCount();
}

void TDataForm::SetGridSelectedPos(int FieldPos)
{
    if (visibleGrid() == DataGrid) {
        SetGridSelectedIndex(FieldPos);
        return;
    }
    const std::vector<int> &columns = m_setModel->columns();
    // The reverse of GridFieldIndex: with columns {4, 0, 7}, field 7 selects column 2. A field
    // outside the set changes nothing.
    const auto it = std::find(columns.begin(), columns.end(), FieldPos);
    if (it != columns.end())
        SetGridSelectedIndex(static_cast<int>(it - columns.begin()));
}

void TDataForm::GridSelectedFieldName(QString &Name) const
{
    const int field = GridFieldIndex();
    Name = field >= 0 && field < Data().FieldListBox.size() ? Data().FieldListBox[field] : QString();
}

// ---- Display ------------------------------------------------------------------------

int TDataForm::columnWidthFor(int Index) const
{
    // The width is the larger of the display width and the preferred minimum, counted in digits,
    // plus 4 pixels. Width 6 with a minimum of 8 and a 7-pixel digit gives 8 * 7 + 4 = 60. A
    // column without a dictionary entry counts as 10 characters. collectDisplayWidths reverses
    // this sum, so the two must change together.
    const int minimum = qBound(1, PreferenceNumber(QStringLiteral("MinCellWidth")), 255);
    const int characters = Index >= 0 && Index < VarInfoList.count() ? VarInfoList[Index].DisplayWidth : 10;
    return qMax(characters, minimum) * DataGrid->fontMetrics().horizontalAdvance(QLatin1Char('0')) + 4;
}

void TDataForm::ApplyVariableDisplay(int Index)
{
    if (Index < 0 || Index >= m_model->columnCount())
        return;
    const bool key = Index < Data().FieldListBox.size() && IsKeyFieldName(Data().FieldListBox[Index]);
    // Key fields are hidden and not removed, so that column numbers in DataGrid stay equal to
    // field numbers, as GridFieldIndex expects.
    DataGrid->setColumnHidden(Index, key);
    DataGrid->horizontalHeader()->resizeSection(Index, columnWidthFor(Index));
}

void TDataForm::ResetGridDisplay()
{
    ScopedBusyIndicator busy;
    QHeaderView *header = DataGrid->horizontalHeader();
    // Painting is held back on the grid and its header while the columns are resized one by one,
    // and both are switched on again below.
    DataGrid->setUpdatesEnabled(false);
    header->setUpdatesEnabled(false);
    const int count = VarInfoList.count();
    for (int i = 0; i < count; ++i) {
        ApplyVariableDisplay(i);
        // The gauge moves at every tenth variable: with 250 of them, i = 50 shows 20. The division
        // cannot meet a zero count, as the loop would not run.
        if (i % 10 == 0)
            SetMainGauge(static_cast<int>(std::lround(100.0 * i / count)));
    }
    // Columns the dictionary does not describe still get a width.
    for (int i = count; i < m_model->columnCount(); ++i)
        ApplyVariableDisplay(i);
    const std::vector<int> &columns = m_setModel->columns();
    // Both the set's list and the proxy's column count limit the loop, so no section is resized
    // that the grid does not have.
    for (std::size_t c = 0; c < columns.size() && static_cast<int>(c) < m_setModel->columnCount(); ++c)
        DataGrid2->horizontalHeader()->resizeSection(static_cast<int>(c), columnWidthFor(columns[c]));
    header->setUpdatesEnabled(true);
    DataGrid->setUpdatesEnabled(true);
    SetMainGauge(0);
    m_model->refreshTexts();
}

void TDataForm::RefreshGrids()
{
    m_model->refreshTexts();
    DataGrid->viewport()->update();
    DataGrid2->viewport()->update();
}

void TDataForm::SetGridsReadOnly(bool readOnly)
{
    m_model->setEditable(!readOnly);
    dBMemo1->setReadOnly(readOnly);
    dbMemo2->setReadOnly(readOnly);
}

bool TDataForm::collectDisplayWidths()
{
    // A column the user widened keeps its width: the dictionary takes it.
    const int zero = DataGrid->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // Guards the division below against a font that gives the digit no width.
    if (zero <= 0)
        return false;
    bool changed = false;
    const int minimum = qMax(1, PreferenceNumber(QStringLiteral("MinCellWidth")));
    for (int i = 0; i < VarInfoList.count() && i < m_model->columnCount(); ++i) {
        // A hidden column reports width 0, which would be stored as a width of one character.
        if (DataGrid->isColumnHidden(i))
            continue;
        // Reverses columnWidthFor, rounding to the nearest character: 60 pixels with a 7-pixel
        // digit give (56 + 3) / 7 = 8. The upper bound of 255 lets the result fit the one-byte
        // DisplayWidth.
        const int characters = qBound(1, (DataGrid->columnWidth(i) - 4 + zero / 2) / zero, 255);
        VariableInfo &info = VarInfoList[i];
        // Compared with the width the grid would show by itself, so the minimum does not creep
        // into the dictionary. A variable of width 6 shown at a minimum of 8 measures 8 and keeps
        // its 6.
        if (characters != qMax<int>(info.DisplayWidth, minimum)) {
            info.DisplayWidth = static_cast<std::uint8_t>(characters);
            changed = true;
        }
    }
    return changed;
}

// ---- Table state --------------------------------------------------------------------

void TDataForm::tableReset()
{
    commitMemo();
    // From here on commitMemo finds no field, so the old table's field number cannot be used on
    // the new one.
    m_memoField = -1;
    // The model is reset before the display, since ResetGridDisplay and the search for the first
    // column rely on its new column count.
    m_model->resetTable();
    setWindowTitle(Data().Caption);
    EditVarBtn->setEnabled(Data().isOpen());
    UpdateSets();
    if (Data().isOpen()) {
        ResetGridDisplay();
        // Back on the first case, in the first column shown.
        int first = 0;
        // Hidden key fields may come first, so the first column shown need not be column 0. If
        // every column is hidden, no cell is made current.
        while (first < m_model->columnCount() && DataGrid->isColumnHidden(first))
            ++first;
        if (m_model->rowCount() > 0 && first < m_model->columnCount())
            DataGrid->setCurrentIndex(m_model->index(0, first));
        // Brings back the set that was chosen, or tab 0 if that set no longer exists, and enters
        // the column in the grid shown.
        ViewSetChange(SetTabs.selected);
    } else {
        CloseMemoEdit();
        TopPanel->clear();
    }
    QueryPanel->setText(Data().QueryPanelText());
    UpdateRecNo();
}

void TDataForm::CaseDeleted()
{
    const xbase::Table &t = Data().Table1;
    // Column and record number are noted before the reset. The row is looked up afterwards by
    // record number, because row numbers may have shifted. A table standing before the first or
    // past the last record gives 0, and then no cell is chosen.
    const int column = DataGrid->currentIndex().isValid() ? DataGrid->currentIndex().column() : -1;
    const std::uint32_t recno = t.isOpen() && !t.eof() && !t.bof() ? t.recno() : 0;
    m_model->resetTable();
    const int row = recno > 0 ? m_model->rowOfRecno(recno) : -1;
    // The grid follows to the record the table stands on.
    if (row >= 0 && column >= 0)
        DataGrid->setCurrentIndex(m_model->index(row, column));
    UpdateRecNo();
}

void TDataForm::currentRowChanged(int row)
{
    // The pane still holds the memo of the row being left, so it is written before the table
    // moves.
    commitMemo();
    const std::uint32_t recno = m_model->recnoOfRow(row);
    // A record number of 0 stands for no record throughout this window.
    if (recno > 0) {
        try {
            Data().Table1.goToRecno(recno);
        } catch (const std::exception &e) {
            ShowErrorMessage(QString::fromUtf8(e.what()));
        }
    }
    UpdateRecNo();
}

void TDataForm::UpdateRecNo()
{
    try {
        const xbase::Table &t = Data().Table1;
        if (!t.isOpen()) {
            Panel1->clear();
            return;
        }
        const bool ordered = !t.orderName().empty();
        // With an order active the position within that order is shown, otherwise the record
        // number. Record 17 standing third in the order, among 40 rows, reads 3/40; without an
        // order it reads 17/40.
        const std::uint32_t k = t.eof() || t.bof() ? 0 : (ordered ? t.keyPosition() : t.recno());
        Panel1->setText(QStringLiteral("%1/%2").arg(k).arg(m_model->rowCount()));
    } catch (const std::exception &) {
    }
}

void TDataForm::PostPendingEdit()
{
    commitMemo();
    xbase::Table &t = Data().Table1;
    if (t.isOpen() && t.state() != xbase::Table::State::Browse) {
        try {
            t.post();
        } catch (const std::exception &e) {
            // The edit that could not be posted is given up, so the table is not left in an edit
            // state; the user learns why from the message.
            t.cancel();
            ShowErrorMessage(QString::fromUtf8(e.what()));
        }
    }
}

// ---- Column entry and memo pane -------------------------------------------------------

void TDataForm::DataGridColEnter(QTableView *grid)
{
    try {
        const bool open = Data().isOpen() && grid->currentIndex().isValid();
        if (!open) {
            if (MemoPaneOpen)
                CloseMemoEdit();
            return;
        }
        // m_memoField still names the field being left, so this must come before it is set anew
        // below.
        commitMemo();
        const int field = GridFieldIndex();
        if (field < 0 || field >= Data().Table1.fieldCount()) {
            if (MemoPaneOpen)
                CloseMemoEdit();
            return;
        }
        if (field < VarInfoList.count()) {
            CurVarInfo = &VarInfoList[field];
            TopPanel->setText(QStringLiteral(" ") + CurVarInfo->Description);
            TopPanel->setToolTip(CurVarInfo->Description.isEmpty() ? QStringLiteral("Variable description")
                                                                   : CurVarInfo->Description);
        }
        const xbase::Field &f = Data().Table1.field(field);
        // Only memo fields and blobs have a page in the pane; entering another column closes it.
        if (f.type != 'M' && f.kind != xbase::FieldKind::Blob) {
            CloseMemoEdit();
            return;
        }
        m_memoField = field;
        const bool wasOpen = MemoPaneOpen;
        // Type M is shown as plain text, a blob that is not an image as rich text, and the
        // remaining blobs as pictures.
        if (f.type == 'M') {
            MemoPane->setCurrentIndex(kMemoPageText);
            RichTextPaneActive = false;
            PicturePaneActive = false;
        } else if (IsNotImageField(Data().Table1, QString::fromStdString(f.name))) {
            MemoPane->setCurrentIndex(kMemoPageRich);
            RichTextPaneActive = true;
            PicturePaneActive = false;
        } else {
            MemoPane->setCurrentIndex(kMemoPagePicture);
            RichTextPaneActive = false;
            PicturePaneActive = true;
        }
        loadMemoPane();
        MemoPaneOpen = true;
        UpdateMainMenus();
        // The splitter is placed only when the pane opens, so moving between memo cells keeps the
        // height the user gave it.
        if (!wasOpen || MemoPane->isHidden()) {
            // The percentage is the grid's share. Above 95 the pane would hardly show, so it opens
            // at 70.
            if (MemoPanePercent > 95)
                MemoPanePercent = 70;
            MemoPane->show();
            MemoSplitter->setHandleWidth(3);
            placeMemoPane();
        }
    } catch (const std::exception &) {
        // A column that cannot be entered leaves the pane as it was.
    }
}

void TDataForm::placeMemoPane()
{
    const int height = MemoSplitter->height();
    // A share of 70 in a splitter 500 pixels high gives 350 to the grid and 150 to the pane.
    const int above = static_cast<int>(std::lround(MemoPanePercent / 100.0 * height));
    MemoSplitter->setSizes({above, qMax(0, height - above)});
}

void TDataForm::CloseMemoEdit()
{
    // Must come before the clearing below, as commitMemo takes the text from dBMemo1.
    commitMemo();
    m_memoField = -1;
    // Keeps the clearing from counting as an edit that empties the memo.
    m_loadingMemo = true;
    dBMemo1->clear();
    dbMemo2->clear();
    DBMemo3->clear();
    LoadMMFile();
    m_loadingMemo = false;
    // Noted before the flag is cleared: this also runs on entering plain columns, where the pane
    // was already closed and the menus need no update.
    const bool wasOpen = MemoPaneOpen;
    MemoPaneOpen = false;
    RichTextPaneActive = false;
    PicturePaneActive = false;
    MemoSplitter->setHandleWidth(0);
    MemoPane->hide();
    if (wasOpen)
        UpdateMainMenus();
}

void TDataForm::MemoSplitterMoved(int position)
{
    const int height = MemoSplitter->height();
    // While the pane is hidden, or the splitter is 150 pixels high or less, the position is not
    // taken as the user's choice.
    if (MemoPane->isHidden() || height <= 150)
        return;
    // A handle at 300 of 400 pixels is stored as 75. The grid's share is held between 10 and 100.
    MemoPanePercent = qBound(10, static_cast<int>(std::lround(position * 100.0 / height)), 100);
}

void TDataForm::loadMemoPane()
{
    const xbase::Table &t = Data().Table1;
    // The record is remembered with the field, so commitMemo writes to the memo that was loaded
    // even if the table has since moved.
    m_memoRecno = t.isOpen() && !t.eof() && !t.bof() ? t.recno() : 0;
    m_loadingMemo = true;
    m_memoDirty = false;
    dBMemo1->setReadOnly(!hasRight(DataRight::ModifyData));
    dbMemo2->setReadOnly(!hasRight(DataRight::ModifyData));
    m_richDirty = false;
    try {
        if (m_memoRecno == 0 || m_memoField < 0) {
            dBMemo1->clear();
            dbMemo2->clear();
            DBMemo3->clear();
            LoadMMFile();
        } else if (MemoPane->currentIndex() == kMemoPageText) {
            QString text = QString::fromStdString(t.getTextAt(m_memoRecno, m_memoField));
            // The edit works with bare line feeds; commitMemo turns them back into CR LF.
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            dBMemo1->setPlainText(text);
        } else if (MemoPane->currentIndex() == kMemoPageRich) {
            const QString text = QString::fromStdString(t.getTextAt(m_memoRecno, m_memoField));
            // Text that is not RTF, or RTF that cannot be read, is shown as it is stored.
            if (!LooksLikeRtf(text) || !ReadRtf(text, *dbMemo2->document()))
                dbMemo2->setPlainText(text);
        } else if (!BulkUpdateActive) {
            // During a bulk update this step is skipped and the picture page keeps what it had.
            DBMemo3->setPlainText(QString::fromStdString(t.getBytesAt(m_memoRecno, m_memoField)));
            LoadMMFile();
        }
    } catch (const std::exception &e) {
        // m_loadingMemo is still set, so emptying the edit after a failed read does not lead to an
        // empty memo being written back.
        dBMemo1->clear();
        dbMemo2->setPlainText(QString::fromUtf8(e.what()));
    }
    // Placed after the catch so that a failed load cannot leave the flag set, which would make
    // later typing go unnoticed.
    m_loadingMemo = false;
}

void TDataForm::commitMemo()
{
    // Rich text has its own flag, m_richDirty, so it is handled before the early return for plain
    // text.
    commitRichText();
    if (!m_memoDirty)
        return;
    // Cleared before the write, so a call that comes back here meanwhile does not write twice. A
    // refused text is therefore not tried again.
    m_memoDirty = false;
    xbase::Table &t = Data().Table1;
    if (m_memoField < 0 || m_memoRecno == 0 || !t.isOpen())
        return;
    // A pane's refusal only beeps: the menus show the state.
    gridWrite([this, &t] {
        // A field that is gone or is no memo returns true: there is nothing to write, which is not
        // a refusal.
        if (m_memoField >= t.fieldCount() || t.field(m_memoField).type != 'M')
            return true;
        // Memos keep their lines ended by CR LF, as other programs expect.
        QString text = dBMemo1->toPlainText();
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        if (!Data().StoreMemoText(m_memoRecno, m_memoField, text))
            return false;
        // The row is looked up by record number, because the grid may already stand on another
        // one.
        m_model->recordWritten(m_memoRecno, m_model->rowOfRecno(m_memoRecno));
        UpdateMainMenus();
        return true;
    });
}

// ---- Set tabs -------------------------------------------------------------------------

void TDataForm::UpdateSets()
{
    // Removing and adding tabs sends currentChanged. The flag keeps those signals from reaching
    // ViewSetChange, which would overwrite SetTabs.selected halfway through.
    m_updatingTabs = true;
    while (ViewSet->count() > 0)
        ViewSet->removeTab(ViewSet->count() - 1);
    QStringList captions = SetTabs.captions;
    if (captions.isEmpty())
        captions << QStringLiteral("All");
    for (const QString &caption : captions)
        ViewSet->addTab(caption);
    // A choice beyond the last tab moves to the last one: 3 with two tabs becomes 1.
    const int selected = qBound(0, SetTabs.selected, ViewSet->count() - 1);
    ViewSet->setCurrentIndex(selected);
    m_updatingTabs = false;
    // Since the signals were held back, ViewSetChange is called here when the choice had to be
    // adjusted, or when a set is chosen but its grid is not showing.
    if (selected != SetTabs.selected || (selected > 0 && !DataGrid2->isVisible() && Data().isOpen()))
        ViewSetChange(selected);
}

void TDataForm::ViewSetChange(int index)
{
    commitMemo();
    // Tab 0 shows the whole file and tab n shows VarSetList[n - 1], so tab 2 is the second set. An
    // index without a set falls back to tab 0.
    if (index <= 0 || index - 1 >= VarSetList.size()) {
        SetTabs.selected = 0;
        DataGrid2->hide();
        DataGrid->show();
        if (!m_updatingTabs && ViewSet->currentIndex() != 0) {
            // The tab bar is moved back under the flag, so that this method is not entered again
            // through the signal.
            m_updatingTabs = true;
            ViewSet->setCurrentIndex(0);
            m_updatingTabs = false;
        }
        ResetChooserSetFilter();
        DataGridColEnter(DataGrid);
        return;
    }
    SetTabs.selected = index;
    std::vector<int> fields;
    // Members are names and are matched to field numbers without regard to case, in the set's own
    // order. A member the file lacks is left out, so fields may end up shorter than the set.
    for (const QString &member : VarSetList[index - 1].Members) {
        for (int f = 0; f < Data().FieldListBox.size(); ++f) {
            if (Data().FieldListBox[f].compare(member, Qt::CaseInsensitive) == 0) {
                fields.push_back(f);
                break;
            }
        }
    }
    // Without a current cell the row is -1, which becomes 0.
    const int row = qMax(0, DataGrid->currentIndex().row());
    m_setModel->setColumns(fields);
    for (std::size_t c = 0; c < fields.size(); ++c)
        DataGrid2->horizontalHeader()->resizeSection(static_cast<int>(c), columnWidthFor(fields[c]));
    // The grids change places before a cell is chosen, because DataGridColEnter finds the field
    // through the visible grid.
    DataGrid->hide();
    DataGrid2->show();
    if (!fields.empty() && row < m_setModel->rowCount())
        DataGrid2->setCurrentIndex(m_setModel->index(row, 0));
    // Called directly as well, since an unchanged cell or an empty set sends no signal. With no
    // current cell it closes the memo pane.
    DataGridColEnter(DataGrid2);
}

// ---- Events ---------------------------------------------------------------------------

void TDataForm::FormActivate()
{
    EditVarBtn->setEnabled(Data().isOpen());
    if (Data().isOpen())
        setWindowTitle(Data().Caption);
    const bool hints = PreferenceChecked(QStringLiteral("ShowHints"));
    // An empty tool tip shows nothing, which is how the preference turns the hint off.
    EditVarBtn->setToolTip(hints ? QStringLiteral("Define variable") : QString());
}

void TDataForm::FormDeactivate()
{
    // Leaving the window writes the waiting memo text and posts the record being edited.
    PostPendingEdit();
}

void TDataForm::resizeEvent(QResizeEvent *event)
{
    MdiChildForm::resizeEvent(event);
    // A window narrower than 389 pixels gives the panel width 0 instead of a negative one.
    QueryPanel->setFixedWidth(qMax(0, width() - 389));
    if (!Data().isOpen() || !MemoPaneOpen) {
        MemoPane->hide();
        MemoSplitter->setHandleWidth(0);
    } else {
        // The grid's share is a percentage, so the sizes are worked out again for the new height.
        placeMemoPane();
    }
}

void TDataForm::closeEvent(QCloseEvent *event)
{
    // The data window is emptied by File > Close, never closed.
    event->ignore();
}

// ---- Routed commands -------------------------------------------------------------------

bool TDataForm::ExecuteChildCommand(ChildCommand command)
{
    // True tells the caller that the command was dealt with here, false that this window does not
    // know it.
    switch (command) {
    case ChildCommand::Print:
        PostPendingEdit();
        PrintClick();
        return true;
    case ChildCommand::Cut:
        Cut1Click();
        return true;
    case ChildCommand::Copy:
        Copy1Click();
        return true;
    case ChildCommand::Paste:
        Paste1Click();
        return true;
    case ChildCommand::Delete:
        Delete1Click();
        return true;
    case ChildCommand::Find:
        FindClick();
        return true;
    case ChildCommand::FindAgain:
        FindAgainClick();
        return true;
    default:
        return false;
    }
}

QStringList TDataForm::MemoLines() const
{
    // The page shown decides which editor is read. An empty text gives one empty line, not an
    // empty list.
    if (MemoPane->currentIndex() == kMemoPageText)
        return dBMemo1->toPlainText().split(QLatin1Char('\n'));
    if (MemoPane->currentIndex() == kMemoPageRich)
        return dbMemo2->toPlainText().split(QLatin1Char('\n'));
    return DBMemo3->toPlainText().split(QLatin1Char('\n'));
}

void TDataForm::AssignMemoLines(const QStringList &lines)
{
    xbase::Table &t = Data().Table1;
    if (!MemoPaneOpen || m_memoField < 0 || m_memoRecno == 0 || !t.isOpen())
        return;
    // The new lines replace the whole memo, so unsaved typing is dropped; otherwise the next
    // commitMemo would write it over them.
    m_memoDirty = false;
    try {
        if (!Data().StoreMemoText(m_memoRecno, m_memoField, lines.join(QStringLiteral("\r\n"))))
            QApplication::beep();
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    m_model->refreshTexts();
    // Reads the memo back from the table, so after a refused store the pane shows the stored text
    // again.
    loadMemoPane();
    UpdateMainMenus();
}

void TDataForm::PrintClick()
{
    // The data sheet is not printed.
}
