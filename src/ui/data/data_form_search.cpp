// Find and Find Again in the data grid: the visible grid's columns, in the
// grid's row order (filter and sort apply), deleted records skipped.
#include "ui/data/data_form.h"

#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/shell_services.h"
#include "data/case_editing.h"
#include "data/variable_info.h"
#include "core/message_table.h"
#include "data/data_search.h"
#include "data/data_set.h"
#include "data/restructure.h"
#include "data/grid_display.h"
#include "platform/rtf/rtf_reader.h"
#include "platform/xbase/table.h"
#include "ui/data/data_grid_model.h"
#include "ui/data/replace_dlg.h"
#include "ui/data/search_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTableView>
#include <QTextDocument>

#include <algorithm>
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

std::vector<std::pair<int, int>> TDataForm::searchedColumns(const QTableView *grid) const
{
    const xbase::Table &t = Data().Table1;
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
    return columns;
}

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
    const std::vector<std::pair<int, int>> columns = searchedColumns(grid);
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

// ---- Replace Text and Replace Value ------------------------------------------------

namespace {

TReplaceDlg *ReplaceTextDialog = nullptr;
TReplaceDlg *ReplaceValueDialog = nullptr;

// "." and "," both read as the decimal point.
bool sameNumber(const QString &cell, const QString &value)
{
    QString a = cell;
    QString b = value;
    a.replace(QLatin1Char(','), QLatin1Char('.'));
    b.replace(QLatin1Char(','), QLatin1Char('.'));
    bool okA = false;
    bool okB = false;
    const double x = a.toDouble(&okA);
    const double y = b.toDouble(&okB);
    return okA && okB && x == y;
}

} // namespace

void TDataForm::ReplaceTextClick()
{
    if (!Data().isOpen())
        return;
    if (!ReplaceTextDialog) {
        ReplaceTextDialog = new TReplaceDlg(this);
        connect(ReplaceTextDialog, &QObject::destroyed, [] { ReplaceTextDialog = nullptr; });
    }
    ReplaceTextDialog->FindStr->setFocus();
    if (runDialog(*ReplaceTextDialog) == QDialog::Accepted)
        ReplaceInGrid(*ReplaceTextDialog, false);
}

void TDataForm::ReplaceValueClick()
{
    if (!Data().isOpen())
        return;
    if (!ReplaceValueDialog) {
        ReplaceValueDialog = new TReplaceValueDlg(this);
        connect(ReplaceValueDialog, &QObject::destroyed, [] { ReplaceValueDialog = nullptr; });
    }
    ReplaceValueDialog->FindStr->setFocus();
    if (runDialog(*ReplaceValueDialog) == QDialog::Accepted)
        ReplaceInGrid(*ReplaceValueDialog, true);
}

bool TDataForm::ReplaceInGrid(const TReplaceDlg &dialog, bool values)
{
    if (!Data().isOpen())
        return false;
    PostPendingEdit();
    xbase::Table &t = Data().Table1;
    QTableView *grid = visibleGrid();
    const std::vector<std::pair<int, int>> columns = searchedColumns(grid);
    if (columns.empty())
        return false;
    const QModelIndex start = grid->currentIndex();
    const int startRow = start.isValid() ? start.row() : 0;
    const int startColumn = start.isValid() ? start.column() : columns.front().first;
    const std::uint32_t startRecno = start.isValid() ? m_model->recnoOfRow(start.row()) : 0;
    int currentColumn = 0;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i)
        if (columns[i].first == startColumn)
            currentColumn = i;

    // The columns written: Replace Value only numbers; Replace Text leaves
    // pictures, rich text and binary data alone (their cells hold
    // references and markup). Read-only variables are never written.
    std::vector<int> targets;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        if (dialog.Scope() == SearchScope::Variable && i != currentColumn)
            continue;
        const xbase::Field &f = t.field(columns[i].second);
        const VariableInfo *info = VarInfoList.find(QString::fromStdString(f.name));
        if (info && info->ReadOnly)
            continue;
        if (values ? !f.isNumeric() : (f.kind == xbase::FieldKind::Blob || f.isBinaryMemo()))
            continue;
        targets.push_back(i);
    }
    const QString search = dialog.SearchText();
    const QString replacement = dialog.ReplacementText();
    const TextMatchOptions options = dialog.Options();
    if (values) {
        // Every column must take the new value before any cell changes.
        for (int i : targets) {
            const QString refusal = CellTextRefusal(t, columns[i].second, replacement);
            if (!refusal.isEmpty()) {
                ShowErrorMessage(refusal);
                return false;
            }
        }
    }

    // The walk visits the cases shown now, each once, even when a write
    // moves a case within the order or out of the filter.
    std::vector<std::uint32_t> recnos;
    recnos.reserve(static_cast<std::size_t>(m_model->rowCount()));
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (const std::uint32_t recno = m_model->recnoOfRow(row))
            recnos.push_back(recno);

    bool all = !dialog.PromptReplace->isChecked();
    bool found = false;
    bool stopped = false;
    int replaced = 0;
    int lastPercent = -1;
    const std::size_t total = recnos.size();
    for (std::size_t k = 0; k < total && !stopped; ++k) {
        if (k % 20 == 0 && total > 0) {
            const int percent = static_cast<int>(k * 100 / total);
            if (percent != lastPercent) {
                SetMainGauge(percent);
                lastPercent = percent;
            }
        }
        const std::uint32_t recno = recnos[k];
        for (int i : targets) {
            if (t.isDeleted(recno))
                break;
            const int field = columns[i].second;
            const xbase::Field &f = t.field(field);
            QString updated;
            try {
                if (values) {
                    const QString cell = CellClipboardText(t, recno, field);
                    if (search.isEmpty() ? !cell.isEmpty() : !sameNumber(cell, search))
                        continue;
                    updated = replacement;
                } else {
                    const std::optional<QString> cell = findableText(t, recno, field);
                    if (!cell)
                        continue;
                    int count = 0;
                    updated = ReplaceInCellText(*cell, search, replacement, options, &count);
                    if (count == 0)
                        continue;
                }
            } catch (const std::exception &) {
                continue;
            }
            found = true;
            if (!all) {
                const int row = m_model->rowOfRecno(recno);
                if (row >= 0)
                    grid->setCurrentIndex(grid->model()->index(row, columns[i].first));
                const int answer = AskMessage(GetIntlString(values ? 618 : 617), 4);
                if (answer == mrCancel) {
                    stopped = true;
                    break;
                }
                if (answer == mrNo)
                    continue;
                if (answer == mrAll)
                    all = true;
            }
            try {
                Data().WriteCellText(recno, field, updated);
            } catch (const IllegalCellValue &) {
                // The cell stays as it was; the cells replaced before stay.
                ShowErrorMessage(GetIntlString(798) + updated + QStringLiteral(" (") +
                                 QString::fromStdString(f.name) + QStringLiteral(", case ") +
                                 QString::number(recno) + QLatin1Char(')'));
                stopped = true;
                break;
            } catch (const std::exception &e) {
                ShowErrorMessage(QString::fromUtf8(e.what()));
                stopped = true;
                break;
            }
            ++replaced;
            m_model->recordWritten(recno, m_model->rowOfRecno(recno));
        }
    }
    SetMainGauge(0);
    if (!found)
        ShowInfoMessage(GetIntlString(621));
    // Back to the remembered cell, or the nearest row when its case left
    // the filter.
    if (m_model->rowCount() > 0) {
        int row = startRecno ? m_model->rowOfRecno(startRecno) : -1;
        if (row < 0)
            row = std::min(startRow, m_model->rowCount() - 1);
        grid->setCurrentIndex(grid->model()->index(row, startColumn));
    }
    return replaced > 0;
}
