/*
 * Lets the user look through a workbook's sheets, pick one whole or a cell range of it, and writes
 * those cells to the tab-separated file ExcelImportFileName. load reads the workbook into
 * m_workbook and builds one grid per sheet. Sheet i has the same position in m_workbook.sheets, in
 * PageList and among the tabs, and OkBtnClick relies on that to find the cells. The preview models
 * point into m_workbook instead of copying it, so the grids must go before the workbook is read
 * again.
 */
#include "ui/data/import_excel_form.h"

#include "core/message_boxes.h"
#include "io/import_progress.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <climits>

// Both counts are taken once, so the model suits a sheet that does not change while it is shown.
// They are capped at INT_MAX because Qt's models count in int: an unsigned 3,000,000,000 would
// otherwise turn negative.
SheetPreviewModel::SheetPreviewModel(const SheetData *sheet, QObject *parent)
    : QAbstractTableModel(parent), m_sheet(sheet),
      m_rows(static_cast<int>(std::min<std::uint32_t>(sheet->rowCount(), INT_MAX))),
      m_columns(static_cast<int>(std::min<std::uint32_t>(sheet->columnCount(), INT_MAX)))
{
}

int SheetPreviewModel::rowCount(const QModelIndex &parent) const
{
    // Qt passes a valid parent to ask for the children of a cell; a flat table has none.
    return parent.isValid() ? 0 : m_rows;
}

int SheetPreviewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

// The cells are held sparsely, as a map of rows that each map columns to text, keyed from 0 like
// the model's indexes. A row or cell that is absent gives an empty QVariant and shows blank.
QVariant SheetPreviewModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const auto r = m_sheet->rows.find(static_cast<std::uint32_t>(index.row()));
    if (r == m_sheet->rows.end())
        return {};
    const auto c = r->second.find(static_cast<std::uint32_t>(index.column()));
    return c == r->second.end() ? QVariant() : QVariant(c->second);
}

QVariant SheetPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return SheetColumnName(static_cast<std::uint32_t>(section));
    return QString::number(section + 1);
}

TImportExcelForm::TImportExcelForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportExcelForm"));
    setWindowTitle(QStringLiteral("Import "));

    pnlTop = new QWidget(this);
    PageList = new QComboBox(pnlTop);
    rbAll = new QRadioButton(QStringLiteral("All"), pnlTop);
    rbRange = new QRadioButton(QStringLiteral("Range"), pnlTop);
    edRange = new QLineEdit(pnlTop);
    // Cell ranges only: letters, digits and the colon.
    edRange->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9:]*")), edRange));
    OkBtn = new QPushButton(QStringLiteral("Import"), pnlTop);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), pnlTop);
    PreviewBtn = new QPushButton(QStringLiteral("Preview >>"), pnlTop);
    PageControl1 = new QTabWidget(this);

    auto *top = new QHBoxLayout(pnlTop);
    top->addWidget(new QLabel(QStringLiteral("Sheet:"), pnlTop));
    top->addWidget(PageList, 1);
    top->addWidget(rbAll);
    top->addWidget(rbRange);
    auto *rangeLabel = new QLabel(QStringLiteral("Range:"), pnlTop);
    top->addWidget(rangeLabel);
    top->addWidget(edRange);
    top->addStretch();
    top->addWidget(PreviewBtn);
    top->addWidget(OkBtn);
    top->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pnlTop);
    layout->addWidget(PageControl1, 1);

    rbAll->setChecked(true);
    edRange->setVisible(false);
    rangeLabel->setVisible(false);
    PageControl1->setVisible(false);
    OkBtn->setDefault(true);

    connect(rbRange, &QRadioButton::toggled, this, [this, rangeLabel](bool on) {
        edRange->setVisible(on);
        rangeLabel->setVisible(on);
    });
    // setText moves the cursor to the end, so its place is kept and put back; otherwise typing in
    // the middle of the range would jump. textEdited reports user edits only, so the setText here
    // does not call this handler again.
    connect(edRange, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int cursor = edRange->cursorPosition();
        edRange->setText(text.toUpper());
        edRange->setCursorPosition(cursor);
    });
    // The sheet list and the tabs drive each other. This does not loop, because setting an index
    // that is already current emits nothing.
    connect(PageList, &QComboBox::currentIndexChanged, PageControl1, &QTabWidget::setCurrentIndex);
    connect(PageControl1, &QTabWidget::currentChanged, PageList, &QComboBox::setCurrentIndex);
    connect(OkBtn, &QPushButton::clicked, this, &TImportExcelForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(PreviewBtn, &QPushButton::clicked, this, &TImportExcelForm::PreviewBtnClick);
}

bool TImportExcelForm::load(const QString &fileName)
{
    // The old grids go first, since their models point at cells of the m_workbook about to be
    // refilled. removeTab only detaches a page, hence the delete; the model is the grid's child
    // and goes with it.
    PageList->clear();
    while (PageControl1->count() > 0) {
        QWidget *tab = PageControl1->widget(0);
        PageControl1->removeTab(0);
        delete tab;
    }
    m_fileName = fileName;
    QString reason;
    if (!ReadWorkbookFile(fileName, m_workbook, reason)) {
        ShowImportError(fileName, reason);
        return false;
    }
    for (std::size_t i = 0; i < m_workbook.sheets.size(); ++i) {
        const WorkbookSheet &sheet = m_workbook.sheets[i];
        auto *grid = new QTableView;
        grid->setObjectName(QStringLiteral("Grid%1").arg(i));
        grid->setModel(new SheetPreviewModel(&sheet.cells, grid));
        grid->verticalHeader()->setDefaultSectionSize(21);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        PageControl1->addTab(grid, sheet.name);
        PageControl1->widget(static_cast<int>(i))->setObjectName(QStringLiteral("Tab%1").arg(i));
        PageList->addItem(sheet.name);
    }
    PageList->setCurrentIndex(0);
    return true;
}

void TImportExcelForm::PreviewBtnClick()
{
    // isHidden tells whether the tabs themselves were hidden, whatever the state of the form
    // around them.
    const bool show = PageControl1->isHidden();
    PageControl1->setVisible(show);
    PreviewBtn->setText(show ? QStringLiteral("<< Preview") : QStringLiteral("Preview >>"));
    adjustSize();
    if (show)
        resize(width(), pnlTop->sizeHint().height() * 5 + 5 + PageControl1->sizeHint().height());
}

void TImportExcelForm::OkBtnClick()
{
    // The index is -1 when no sheet is listed, as after a failed load; Import then does nothing.
    const int index = PageList->currentIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= m_workbook.sheets.size())
        return;
    const SheetData &sheet = m_workbook.sheets[static_cast<std::size_t>(index)].cells;
    SheetRange range = WholeSheetRange(sheet);
    if (rbRange->isChecked()) {
        // The validator checks characters, not their order, so whether the text really forms a
        // range is settled here. On a refusal the form stays open for a correction.
        const std::optional<SheetRange> chosen = ParseSheetRange(edRange->text());
        if (!chosen) {
            ShowMessageText(QStringLiteral("Not a valid range"));
            return;
        }
        range = *chosen;
    }
    QString error;
    // accept comes only after the file is written, so an Accepted result tells the caller that
    // there is a file to import.
    if (!WriteSheetTabFile(sheet, range, ExcelImportFileName, &error)) {
        ShowImportError(m_fileName, error);
        return;
    }
    accept();
}
