/*
 * Turns a table view's model into tab-separated UTF-8 text, taking the display text of the visible
 * columns for the header and then for each row. A null grid or one without a model gives an empty
 * array.
 */
#include "widgets/grid_tsv.h"

#include <QAbstractItemModel>
#include <QStringList>
#include <QTableView>

namespace {

QString cellText(const QAbstractItemModel *model, int row, int column, bool header)
{
    const QVariant v = header ? model->headerData(column, Qt::Horizontal, Qt::DisplayRole)
                              : model->data(model->index(row, column), Qt::DisplayRole);
    QString text = v.toString();
    // Replaces character by character, so a CR LF inside a cell becomes two blanks.
    for (QChar &ch : text)
        if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
            ch = QLatin1Char(' ');
    return text;
}

} // namespace

QByteArray GridToTsv(const QTableView *grid)
{
    QByteArray out;
    const QAbstractItemModel *model = grid ? grid->model() : nullptr;
    if (!model)
        return out;
    // Collected once, so that header and rows have the same columns in the same order.
    QList<int> shown;
    for (int c = 0; c < model->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            shown << c;
    auto row = [&](int r, bool header) {
        QStringList cells;
        for (int c : shown)
            cells << cellText(model, r, c, header);
        out += cells.join(QLatin1Char('\t')).toUtf8() + "\r\n";
    };
    // The row number is not used for the header.
    row(-1, true);
    for (int r = 0; r < model->rowCount(); ++r)
        row(r, false);
    return out;
}
