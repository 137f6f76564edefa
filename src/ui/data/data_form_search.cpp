// Find and Find Again in the data grid: the visible grid's columns, in the
// grid's row order (filter and sort apply), deleted records skipped.
#include "ui/data/data_form.h"

#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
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
#include <cmath>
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

// Whether Find's text of a number cell holding `value` may read empty
// (the missing codes, or a number written like one): only findableText()
// says for sure. Written numbers stay within half a unit of their last
// decimal, and within 1e-9 relative, of the value.
bool nearMissingCode(double value)
{
    return value <= -1.6e308 || std::fabs(value - IntegerMissingValue) < 1.0;
}

// A searched column of Find and Replace Text, looked up once for the walk.
struct FindColumn
{
    int field = 0;
    NumberCellFormat number;       // kind None: a text, date, memo or blob
    bool numbersCanMatch = false;  // a number's text can hold the search
};

// Whether the search is in a number cell's text, decided without building
// a QString where that gives the same answer; nullopt where only
// findableText() can tell (not a number column, a value near a missing
// code, a number the general form writes).
std::optional<bool> numberCellHolds(const xbase::Table &t, std::uint32_t recno, const FindColumn &c,
                                    const QString &search, const TextMatchOptions &options)
{
    if (c.number.kind == NumberCellFormat::Kind::None)
        return std::nullopt;
    if (!c.numbersCanMatch)
        return false;
    const std::optional<double> value = t.getNumberAt(recno, c.field);
    if (!value)
        return false;  // NULL reads empty
    char digits[kNumberTextSize];
    const int length = NumberEditChars(c.number, *value, digits, sizeof digits);
    if (length < 0 || nearMissingCode(*value))
        return std::nullopt;
    char16_t text[kNumberTextSize];
    std::copy(digits, digits + length, text);
    return FindInCellText(QStringView(text, length), search, options) >= 0;
}

std::vector<FindColumn> findColumns(const xbase::Table &t, const std::vector<std::pair<int, int>> &columns,
                                    const QString &search, const TextMatchOptions &options)
{
    const bool numbersCanMatch = NumberTextCanContain(search, options);
    std::vector<FindColumn> plan;
    plan.reserve(columns.size());
    for (const auto &column : columns)
        plan.push_back({column.second, NumberCellFormatOf(t, column.second), numbersCanMatch});
    return plan;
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
    const std::vector<FindColumn> plan = findColumns(t, columns, search, options);
    // The walk asks for each cell of a row in turn: the row's record is
    // looked up once.
    int rowRead = -1;
    std::uint32_t rowRecno = 0;
    const GridCursor found = FindNextCell(
        m_model->rowCount(), static_cast<int>(columns.size()), current, SearchDlg->Scope(), fromTop,
        [&](int row, int column) {
            try {
                if (row != rowRead) {
                    rowRead = row;
                    rowRecno = 0;
                    const std::uint32_t recno = m_model->recnoOfRow(row);
                    if (recno != 0 && !t.isDeleted(recno))
                        rowRecno = recno;
                }
                if (rowRecno == 0)
                    return false;
                const FindColumn &c = plan[static_cast<std::size_t>(column)];
                if (const std::optional<bool> holds = numberCellHolds(t, rowRecno, c, search, options))
                    return *holds;
                const std::optional<QString> text = findableText(t, rowRecno, c.field);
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

// The search text of Replace Value, read once for the walk; "." and ","
// both read as the decimal point.
struct SearchedValue
{
    explicit SearchedValue(const QString &text) : empty(text.isEmpty())
    {
        QString b = text;
        b.replace(QLatin1Char(','), QLatin1Char('.'));
        number = b.toDouble(&ok);
    }
    bool empty;
    bool ok = false;
    double number = 0;
};

bool sameNumber(const QString &cell, const SearchedValue &value)
{
    QString a = cell;
    a.replace(QLatin1Char(','), QLatin1Char('.'));
    bool okA = false;
    const double x = a.toDouble(&okA);
    return okA && value.ok && x == value.number;
}

// Whether Replace Value takes the cell: the search's number, or an empty
// search and an empty cell, compared on the cell's clipboard text. Number
// cells are decided on their value where the text cannot differ: a written
// number stays within half a unit of its last decimal, and within 1e-9
// relative, of the value, so a value further from the search's never
// reads as it.
bool valueMatches(const xbase::Table &t, std::uint32_t recno, int field, const NumberCellFormat &format,
                  const SearchedValue &search)
{
    using Kind = NumberCellFormat::Kind;
    if (format.kind != Kind::None) {
        const std::optional<double> value = t.getNumberAt(recno, field);
        // What CellClipboardText() gives as an empty text.
        const bool empty = !value || *value == SystemMissingValue
                           || (format.kind == Kind::Integer && *value == IntegerMissingValue)
                           || (format.kind == Kind::Double && !std::isfinite(*value));
        if (search.empty)
            return empty;
        if (empty || !search.ok)
            return false;
        if (format.kind == Kind::Integer && std::fabs(*value) < 9e15)
            return static_cast<double>(static_cast<qint64>(*value)) == search.number;
        static constexpr double kHalfUnits[] = {1,     1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,
                                                1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17};
        if (format.kind == Kind::Double && format.decimals >= 0 && format.decimals < std::ssize(kHalfUnits)
            && std::fabs(*value - search.number) > 1e-9 * std::fabs(*value) + kHalfUnits[format.decimals])
            return false;
    }
    const QString cell = CellClipboardText(t, recno, field);
    return search.empty ? cell.isEmpty() : sameNumber(cell, search);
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

    const SearchedValue searchedValue(search);
    const std::vector<FindColumn> textColumns = findColumns(t, columns, search, options);
    std::vector<NumberCellFormat> formats(columns.size());
    for (int i : targets)
        formats[static_cast<std::size_t>(i)] = NumberCellFormatOf(t, columns[i].second);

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
                    if (!valueMatches(t, recno, field, formats[static_cast<std::size_t>(i)], searchedValue))
                        continue;
                    updated = replacement;
                } else {
                    if (numberCellHolds(t, recno, textColumns[static_cast<std::size_t>(i)], search, options) == false)
                        continue;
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
