/*
 * Paints either a decoded picture, stretched to the widget's current size, or a word-wrapped
 * message, on white. Setting one drops the other, and each change schedules a repaint.
 */
#include "ui/data/picture_view.h"

#include <QPaintEvent>
#include <QPainter>

TPictureView::TPictureView(QWidget *parent) : QWidget(parent)
{
    // paintEvent must fill every exposed pixel itself: with this attribute Qt does not erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPictureView::SetImage(const QImage &image)
{
    m_image = image;
    m_message.clear();
    update();
}

void TPictureView::SetMessage(const QString &message)
{
    m_image = QImage();
    m_message = message;
    update();
}

void TPictureView::Clear()
{
    m_image = QImage();
    m_message.clear();
    update();
}

void TPictureView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    painter.fillRect(exposed, Qt::white);
    if (!m_image.isNull() && width() > 0 && height() > 0) {
        // The exposed rectangle mapped back into picture pixels.
        const double sx = double(m_image.width()) / width();
        const double sy = double(m_image.height()) / height();
        // A 1000-pixel-wide picture in a 500-pixel widget gives sx = 2, so exposed x 100 reads
        // from picture x 200.
        const QRectF source(exposed.x() * sx, exposed.y() * sy, exposed.width() * sx, exposed.height() * sy);
        painter.drawImage(QRectF(exposed), m_image, source);
    } else if (!m_message.isEmpty()) {
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_message);
    }
}
