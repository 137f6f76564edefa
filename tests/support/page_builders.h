#pragma once
// Small chart pages for the tests, filled as an engine would fill them.
#include "chartbook/graph_page.h"

#include <QImage>
#include <QString>

#include <initializer_list>
#include <vector>

// A page of the given kind with a title and axis titles.
inline GraphPage makePage(int graphType, const QString &title = QStringLiteral("Title"))
{
    GraphPage p;
    p.GraphType = std::uint8_t(graphType);
    p.GLabels = {QStringLiteral("Left"), QStringLiteral("Right"), title, QStringLiteral("Bottom")};
    return p;
}

// A matrix from rows of values; gives the number of columns.
inline int fillMatrix(vmatrixptr &m, std::initializer_list<std::initializer_list<double>> rows)
{
    int cols = 0;
    for (const auto &r : rows)
        cols = std::max(cols, int(r.size()));
    NewMatrix(m, std::int64_t(rows.size()), cols);
    std::int64_t i = 1;
    for (const auto &r : rows) {
        int j = 1;
        for (double v : r)
            m->SetValue(i, j++, v);
        ++i;
    }
    return cols;
}

// Gdata from rows of values.
inline void setData(GraphPage &p, std::initializer_list<std::initializer_list<double>> rows)
{
    p.DataNbX = fillMatrix(p.Gdata, rows);
    p.DataNbY = int(rows.size());
}

// Gdata of one column.
inline void setColumn(GraphPage &p, const std::vector<double> &values)
{
    NewMatrix(p.Gdata, std::int64_t(values.size()), 1);
    for (std::size_t i = 0; i < values.size(); ++i)
        p.Gdata->SetValue(std::int64_t(i + 1), 1, values[i]);
    p.DataNbY = int(values.size());
    p.DataNbX = 1;
}

inline void setStat(GraphPage &p, std::initializer_list<std::initializer_list<double>> rows)
{
    p.StatNbY = std::int16_t(fillMatrix(p.GStat, rows));
    p.StatNbX = std::int16_t(rows.size());
}

// True when some pixel differs from the top-left one (the background).
inline bool hasDrawing(const QImage &image)
{
    if (image.isNull())
        return false;
    const QRgb background = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixel(x, y) != background)
                return true;
    return false;
}
