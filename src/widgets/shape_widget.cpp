/*
 * Paints a bordered rectangle in two stored colours; each setter requests a repaint.
 */
#include "widgets/shape_widget.h"

#include <QPainter>

ShapeWidget::ShapeWidget(QWidget *parent) : QWidget(parent) {}

void ShapeWidget::setBrushColor(const QColor &color)
{
    m_brush = color;
    update();
}

void ShapeWidget::setPenColor(const QColor &color)
{
    m_pen = color;
    update();
}

void ShapeWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_pen);
    painter.setBrush(m_brush);
    // The outline would otherwise fall one pixel outside the right and bottom edges.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
