// Find and Find Again in the data grid: the visible grid's columns, in the
// grid's row order (filter and sort apply), deleted records skipped.
#include "ui/data/data_form.h"

#include "core/message_boxes.h"
#include "core/message_table.h"
#include "data/data_search.h"
#include "data/data_set.h"
#include "data/restructure.h"
#include "data/grid_display.h"
#include "platform/rtf/rtf_reader.h"
#include "platform/xbase/table.h"
#include "ui/data/data_grid_model.h"
#include "ui/data/search_dlg.h"

#include <QComboBox>
#include <QRadioButton>
#include <QTableView>
#include <QTextDocument>

#include <optional>
#include <vector>

namespace {

// What Find compares for a cell: the text an edit of it starts with, a
// memo's text, a rich text's plain text; missing codes read empty. Picture
// cells hold only references and are never searched (nullopt).
std::optional<QString> findableText(const xbase::Table &t, std::uint32_t recno, int field)
{
    const xbase::Field &f = t.field(field);
    if (f.type == 'M')
        return QString::fromStdString(t.getTextAt(recno, field));
    if (f.kind == xbase::FieldKind::Blob) {
        if (!IsNotImageField(t, QString::fromStdString(f.name)))
            return std::nullopt;
        const QString text = QString::fromStdString(t.getTextAt(recno, field));
        if (!LooksLikeRtf(text))
            return text;
        QTextDocument document;
        return ReadRtf(text, document) ? document.toPlainText() : text;
    }
    const QString text = GridEditText(t, recno, field);
    bool number = false;
    const double value = text.toDouble(&number);
    if (number && (value == -214748364.0 || value <= -1.659e308))
        return QString();
    return text;
}

} // namespace

void TDataForm::FindClick()
{
    if (!Data().isOpen())
        return;
    if (!SearchDlg) {
        SearchDlg = new TSearchDlg(this);
        connect(SearchDlg, &QObject::destroyed, [] { SearchDlg = nullptr; });
    }
    SearchDlg->SearchStr->setFocus();
    if (runDialog(*SearchDlg) != QDialog::Accepted)
        return;
    FindInGrid(false);
}

void TDataForm::FindAgainClick()
{
    if (!SearchDlg || SearchDlg->SearchText().isEmpty()) {
        FindClick();
        return;
    }
    FindInGrid(true);
}

bool TDataForm::FindInGrid(bool next)
{
    if (!SearchDlg || !Data().isOpen())
        return false;
    const xbase::Table &t = Data().Table1;
    QTableView *grid = visibleGrid();
    // The searched columns: grid column and field, in the grid's order.
    std::vector<std::pair<int, int>> columns;
    if (grid == DataGrid2) {
        const std::vector<int> &fields = m_setModel->columns();
        for (int c = 0; c < static_cast<int>(fields.size()); ++c)
            columns.emplace_back(c, fields[c]);
    } else {
        for (int f = 0; f < t.fieldCount(); ++f)
            if (!DataGrid->isColumnHidden(f))
                columns.emplace_back(f, f);
    }
    GridCursor current;
    const QModelIndex index = grid->currentIndex();
    if (index.isValid()) {
        current.row = index.row();
        for (int i = 0; i < static_cast<int>(columns.size()); ++i)
            if (columns[i].first == index.column())
                current.column = i;
    }
    const QString search = SearchDlg->SearchText();
    const TextMatchOptions options = SearchDlg->Options();
    const bool fromTop = !next && SearchDlg->TopOfFile->isChecked();
    const GridCursor found = FindNextCell(
        m_model->rowCount(), static_cast<int>(columns.size()), current, SearchDlg->Scope(), fromTop,
        [&](int row, int column) {
            try {
                const std::uint32_t recno = m_model->recnoOfRow(row);
                if (recno == 0 || t.isDeleted(recno))
                    return false;
                const std::optional<QString> text = findableText(t, recno, columns[column].second);
                return text && FindInCellText(*text, search, options) >= 0;
            } catch (const std::exception &) {
                return false;
            }
        });
    if (found.row < 0) {
        ShowInfoMessage(GetIntlString(621));
        return false;
    }
    grid->setCurrentIndex(grid->model()->index(found.row, columns[found.column].first));
    return true;
}
