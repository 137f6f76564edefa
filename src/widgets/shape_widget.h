#pragma once
// A small coloured rectangle: a brush (fill) colour and a pen (border) colour,
// used where a dialog shows a chosen colour.
#include <QColor>
#include <QWidget>

class ShapeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ShapeWidget(QWidget *parent = nullptr);

    QColor brushColor() const { return m_brush; }
    void setBrushColor(const QColor &color);
    QColor penColor() const { return m_pen; }
    void setPenColor(const QColor &color);

    QSize sizeHint() const override { return {32, 20}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_brush = Qt::white;
    QColor m_pen = Qt::black;
};
