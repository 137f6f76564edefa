/*
 * Lets the user pick a table of an Access file, look at its first records and import it.
 * setDatabase comes first and fills the table list; choosing a table runs TableNamesChange, which
 * loads the columns and a limited number of rows into the preview model and enables the import
 * button. CreateBtnClick then hands the file name, the table and AccessImportTarget to
 * ImportAccessTable. The database is opened anew for each listing or preview, not kept open
 * between them. After the dialog closes, AccessImportDone tells whether the import succeeded.
 */
#include "ui/data/import_access_dlg.h"

#include "core/interaction.h"
#include "core/message_boxes.h"
#include "io/import_progress.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TImportAccessDlg *ImportAccessDlg = nullptr;

// Replaces the whole table inside a model reset, so views drop their old indexes. Each row must
// hold at least as many values as there are columns, because data() indexes them unchecked.
void AccessPreviewModel::setTable(const std::vector<AccessColumn> &columns, std::vector<std::vector<QString>> rows)
{
    beginResetModel();
    m_columns = columns;
    m_rows = std::move(rows);
    endResetModel();
}

int AccessPreviewModel::rowCount(const QModelIndex &parent) const
{
    // Two rows precede the records, the column names and the type codes. A valid parent has no
    // children, as the model is flat.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size()) + 2;
}

int AccessPreviewModel::columnCount(const QModelIndex &parent) const
{
    // Column 0 is extra and holds the record number.
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size()) + 1;
}

QVariant AccessPreviewModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const int row = index.row();
    const int column = index.column();
    // The first record is in row 2 and gets number 1; the two heading rows stay blank here.
    if (column == 0)
        return row >= 2 ? QVariant(QString::number(row - 1)) : QVariant();
    const AccessColumn &c = m_columns[static_cast<std::size_t>(column - 1)];
    if (row == 0)
        return c.name;
    if (row == 1)
        return QString::number(c.typeCode);
    // Undoes both shifts: row 2, column 1 is the first value of the first record.
    const auto &values = m_rows[static_cast<std::size_t>(row - 2)];
    return values[static_cast<std::size_t>(column - 1)];
}

TImportAccessDlg::TImportAccessDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportAccessDlg"));
    setWindowTitle(QStringLiteral("Import MS Access file"));

    MSFilename = new QLineEdit(this);
    MSFilename->setReadOnly(true);
    TableNames = new QComboBox(this);
    CreateBtn = new QPushButton(QStringLiteral("Import"), this);
    CreateBtn->setEnabled(false);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1 = new QPushButton(QStringLiteral("Preview >>"), this);
    PreviewGrid = new QTableView(this);
    preview = new AccessPreviewModel(this);
    PreviewGrid->setModel(preview);
    PreviewGrid->verticalHeader()->setDefaultSectionSize(20);
    PreviewGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PreviewGrid->setVisible(false);
    // Never put into the layout: the hidden list just holds the field names of the chosen table.
    FieldList = new QListWidget(this);
    FieldList->setVisible(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Filename:"), MSFilename);
    form->addRow(QStringLiteral("Table name:"), TableNames);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addStretch();
    buttons->addWidget(CreateBtn);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(PreviewGrid, 1);

    // activated fires on a choice by the user, not on changes from code, so filling the list in
    // setDatabase does not start a preview.
    connect(TableNames, &QComboBox::activated, this, &TImportAccessDlg::TableNamesChange);
    connect(Button1, &QPushButton::clicked, this, &TImportAccessDlg::Button1Click);
    connect(CreateBtn, &QPushButton::clicked, this, &TImportAccessDlg::CreateBtnClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

bool TImportAccessDlg::setDatabase(const QString &fileName)
{
    // Everything from an earlier file is reset before the open, so a failure leaves nothing of it
    // to import.
    AccessImportDone = false;
    MSFilename->setText(fileName);
    TableNames->clear();
    FieldList->clear();
    preview->setTable({}, {});
    CreateBtn->setEnabled(false);
    AccessDatabase db;
    QString reason;
    if (!db.open(fileName, reason)) {
        ShowImportError(fileName, reason);
        return false;
    }
    TableNames->addItems(db.tableNames());
    // Adding items to an empty combo box selects the first; clearing that makes the user choose,
    // which is what loads the preview.
    TableNames->setCurrentIndex(-1);
    return true;
}

void TImportAccessDlg::TableNamesChange()
{
    ScopedBusyIndicator busy;
    FieldList->clear();
    AccessFieldTypes.clear();
    AccessFieldSizes.clear();
    const QString table = TableNames->currentText();
    AccessDatabase db;
    QString reason;
    std::vector<AccessColumn> columns;
    std::vector<std::vector<QString>> rows;
    // The chain stops at the first step that fails, and reason then holds that step's message. The
    // row limit goes to readRows; the callback just turns values into text and collects them.
    if (!db.open(MSFilename->text(), reason) || !db.columns(table, columns, reason)
        || !db.readRows(
            table,
            [&rows](const std::vector<AccessValue> &row) {
                std::vector<QString> texts;
                texts.reserve(row.size());
                for (const AccessValue &v : row)
                    texts.push_back(AccessValueText(v));
                rows.push_back(std::move(texts));
                return true;
            },
            reason, kPreviewRecords)) {
        // Without this the preview would still show the previous table under the new name, with
        // the import enabled.
        preview->setTable({}, {});
        CreateBtn->setEnabled(false);
        ShowImportError(MSFilename->text(), reason);
        return;
    }
    for (const AccessColumn &c : columns) {
        FieldList->addItem(c.name);
        // Each entry is followed by a tab, the last one too. Types, sizes and FieldList share the
        // column order and are filled only after all reads succeeded.
        AccessFieldTypes += QString::number(c.typeCode) + QLatin1Char('\t');
        AccessFieldSizes += QString::number(c.size) + QLatin1Char('\t');
    }
    preview->setTable(columns, std::move(rows));
    CreateBtn->setEnabled(!table.isEmpty());
}

void TImportAccessDlg::Button1Click()
{
    // The button's own text is the state: ">>" means the preview is hidden and this click opens
    // it.
    const bool show = Button1->text().contains(QLatin1String(">>"));
    PreviewGrid->setVisible(show);
    Button1->setText(show ? QStringLiteral("Preview <<") : QStringLiteral("Preview >>"));
    adjustSize();
}

void TImportAccessDlg::CreateBtnClick()
{
    const QString table = TableNames->currentText();
    // Returns without a message; the caller has to set AccessImportTarget beforehand.
    if (table.isEmpty() || AccessImportTarget.isEmpty())
        return;
    AccessImportResult r;
    {
        // The inner block ends the busy indicator before any message box opens.
        ScopedBusyIndicator busy;
        r = ImportAccessTable(MSFilename->text(), table, AccessImportTarget);
    }
    // Shown whatever the outcome, since a successful import may have skipped something too.
    for (const QString &message : r.skipped)
        ShowMessageText(message);
    if (r.structureFailed) {
        ShowMessageText(QStringLiteral("Not successful"));
        return;
    }
    if (!r.ok) {
        // A stopped import is not reported as an error. As with the failures, the dialog stays
        // open for another try.
        if (!r.stopped)
            ShowImportError(MSFilename->text(), r.error);
        return;
    }
    // Set before accept() so that it is already true when the dialog's result reaches the caller.
    AccessImportDone = true;
    accept();
}
