/*
 * Shows a picture scaled by a percentage and scrolled by an offset counted in picture pixels. The
 * setters change the state and go through updateView, which computes the geometry with
 * ComputeScaleInfo, clamps the offset, sets up the scroll bars and asks for a repaint; paintEvent
 * then draws m_bitmap by the same geometry. Bar movements come back through valueChanged into the
 * offset. Two flags break the loops: m_updating while updateView changes the bars, m_drawing while
 * a paint is running.
 */
#include "ui/data/image_zoom.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>

#include <algorithm>

std::int64_t ZoomMulDiv(std::int64_t a, std::int64_t b, std::int64_t c)
{
    if (c == 0)
        return 0;
    // The sign is taken off first because integer division truncates toward zero; rounding is then
    // the same on both sides of it.
    std::int64_t n = a * b;
    const bool negative = (n < 0) != (c < 0);
    n = n < 0 ? -n : n;
    const std::int64_t d = c < 0 ? -c : c;
    // Doubling both terms adds exactly half of d even when d is odd. 5 × 1 / 2 gives (10 + 2) / 4
    // = 3, and −5 × 1 / 2 gives −3.
    const std::int64_t q = (2 * n + d) / (2 * d);
    return negative ? -q : q;
}

// Compares the client area, converted to picture pixels, with the picture, and settles on one of
// three cases: the picture covers the client, fits whole, or overflows on one axis. SrcOffset is
// zeroed on a fitting axis but not limited on the others, so a caller that stores it still needs
// ClampZoomOffset.
TScaleInfo ComputeScaleInfo(QSize client, QSize picture, int zoom, QPoint zoomOffset, TTypeScrollbar &kind)
{
    zoom = std::max(zoom, 1);
    const int w = std::max(client.width(), 0), h = std::max(client.height(), 0);
    const int pw = std::max(picture.width(), 0), ph = std::max(picture.height(), 0);
    TScaleInfo info;
    info.SrcOffset = zoomOffset;
    info.DstOffset = QPoint(0, 0);
    // The client area in picture pixels: 400 x 300 at zoom 200 shows 200 x 150 of the picture.
    info.SrcSize = QSize(int(ZoomMulDiv(w, 100, zoom)), int(ZoomMulDiv(h, 100, zoom)));
    if (info.SrcSize.width() <= pw && info.SrcSize.height() <= ph) {
        info.DstSize = QSize(w, h);
        kind = tsBoth;
        return info;
    }
    info.DstSize = QSize(int(ZoomMulDiv(pw, zoom, 100)), int(ZoomMulDiv(ph, zoom, 100)));
    const int right = std::min(w, info.DstSize.width());
    const int bottom = std::min(h, info.DstSize.height());
    // The scaled picture fits whole: 100 x 50 at zoom 200 is 200 x 100 in a client of 400 x 300.
    // Any offset is dropped.
    if (right == info.DstSize.width() && bottom == info.DstSize.height()) {
        info.SrcSize = QSize(pw, ph);
        info.SrcOffset = QPoint(0, 0);
        kind = tsNone;
        return info;
    }
    kind = tsNone;
    // From here one axis overflows and the other fits, since an overflow on both was caught by the
    // first test. A 1000 x 100 picture at zoom 100 in a 400 x 300 client shows 400 x 100 of its
    // pixels, with a horizontal bar.
    if (info.DstSize.width() == right) {
        info.SrcSize.setWidth(pw);
    } else {
        info.SrcSize.setWidth(int(ZoomMulDiv(right, ph, info.DstSize.height())));
        kind = tsHorz;
        info.SrcOffset.setY(0);
    }
    if (info.DstSize.height() == bottom) {
        info.SrcSize.setHeight(ph);
    } else {
        // Relies on the source width set just above, which is the full picture width when the
        // height overflows.
        info.SrcSize.setHeight(int(ZoomMulDiv(bottom, info.SrcSize.width(), info.DstSize.width())));
        kind = tsVert;
        info.SrcOffset.setX(0);
    }
    // Cut to the visible part last, because the divisions above need the full scaled size.
    info.DstSize = QSize(right, bottom);
    return info;
}

QPoint ClampZoomOffset(QPoint offset, QSize picture, QSize srcSize)
{
    // A source wider than the picture would make the limit negative, and std::clamp requires low
    // <= high. Picture 1000 and source 400 allow offsets 0 to 600.
    const int maxX = std::max(0, picture.width() - srcSize.width());
    const int maxY = std::max(0, picture.height() - srcSize.height());
    return QPoint(std::clamp(offset.x(), 0, maxX), std::clamp(offset.y(), 0, maxY));
}

TImageZoom::TImageZoom(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    resize(105, 105);
    // Qt no longer erases the background before a paint, so paintEvent has to fill what the
    // picture leaves uncovered.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // actionTriggered arrives after the slider position has moved but before the value follows,
    // which lets scrollAction replace the step.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { scrollAction(Qt::Horizontal, action); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { scrollAction(Qt::Vertical, action); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Value changes made by updateView itself are ignored; the offset is already set then.
        if (!m_updating && value != m_offset.x()) {
            m_offset.setX(value);
            updateView();
        }
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_updating && value != m_offset.y()) {
            m_offset.setY(value);
            updateView();
        }
    });
}

QSize TImageZoom::clientSize() const
{
    return viewport()->size();
}

void TImageZoom::SetPicture(const QImage &picture)
{
    m_picture = picture;
    rebuildBitmap();
    updateView();
}

void TImageZoom::SetZoom(int zoom)
{
    m_zoom = std::max(zoom, 1);
    m_autoFit = false;
    updateView();
}

void TImageZoom::SetZoomOffset(QPoint offset)
{
    // Stored as given; updateView brings it into range.
    m_offset = offset;
    updateView();
}

void TImageZoom::SetAutoFit(bool on)
{
    if (on) {
        Fit();
        return;
    }
    m_autoFit = false;
    updateView();
}

void TImageZoom::SetScrollBar(bool on)
{
    m_scrollBar = on;
    updateView();
}

void TImageZoom::SetTransparent(bool on)
{
    m_transparent = on;
    rebuildBitmap();
    updateView();
}

void TImageZoom::rebuildBitmap()
{
    if (!m_transparent || m_picture.isNull()) {
        m_bitmap = m_picture;
        return;
    }
    // The transparent colour is the bottom-left pixel's.
    const QRgb key = m_picture.pixel(0, m_picture.height() - 1);
    // The cast to QRgb below needs 32-bit pixels, and clearing needs an alpha channel. The
    // conversion works on a copy, so m_picture keeps its colours.
    m_bitmap = m_picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < m_bitmap.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(m_bitmap.scanLine(y));
        // Alpha is forced to opaque on both sides, so the match is on red, green and blue alone.
        for (int x = 0; x < m_bitmap.width(); ++x)
            if ((line[x] | 0xFF000000u) == (key | 0xFF000000u))
                line[x] = 0;
    }
}

// Not const: it also refreshes m_kind, which updateView reads right after the call.
TScaleInfo TImageZoom::ScaleInfo()
{
    return ComputeScaleInfo(clientSize(), m_picture.size(), m_zoom, m_offset, m_kind);
}

int TImageZoom::XSrc2Pict(int x)
{
    const TScaleInfo s = ScaleInfo();
    // Scales to picture pixels, then adds the offset: with 200 source pixels over 400 on screen
    // and offset 50, x = 100 gives 50 + 50 = 100.
    return int(ZoomMulDiv(x, s.SrcSize.width(), s.DstSize.width()) + s.SrcOffset.x());
}

int TImageZoom::YSrc2Pict(int y)
{
    const TScaleInfo s = ScaleInfo();
    return int(ZoomMulDiv(y, s.SrcSize.height(), s.DstSize.height()) + s.SrcOffset.y());
}

QPoint TImageZoom::Src2Pict(QPoint p)
{
    return QPoint(XSrc2Pict(p.x()), YSrc2Pict(p.y()));
}

int TImageZoom::XPict2Src(int x)
{
    const TScaleInfo s = ScaleInfo();
    return int(ZoomMulDiv(x, s.DstSize.width(), s.SrcSize.width()) - s.SrcOffset.x());
}

int TImageZoom::YPict2Src(int y)
{
    const TScaleInfo s = ScaleInfo();
    return int(ZoomMulDiv(y, s.DstSize.height(), s.SrcSize.height()) - s.SrcOffset.y());
}

QPoint TImageZoom::Pict2Src(QPoint p)
{
    return QPoint(XPict2Src(p.x()), YPict2Src(p.y()));
}

void TImageZoom::Fit()
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
    m_offset = QPoint(0, 0);
    m_autoFit = true;
    const QSize client = clientSize();
    // An empty picture has no zoom that fits it, and a quotient truncated
    // to 0 would divide by zero later.
    if (m_picture.width() > 0 && m_picture.height() > 0) {
        const std::int64_t zx = std::int64_t(client.width()) * 100 / m_picture.width();
        const std::int64_t zy = std::int64_t(client.height()) * 100 / m_picture.height();
        // The smaller quotient makes both sides fit, and truncation keeps the result from
        // overshooting. Client 400 x 300 and picture 1000 x 500 give 40 and 60, so zoom 40 and a
        // drawing of 400 x 200.
        m_zoom = int(std::max<std::int64_t>(1, std::min(zx, zy)));
    }
    // A slot on painted() may call this; asking for an update there would make each paint cause
    // the next.
    if (!m_drawing)
        viewport()->update();
}

void TImageZoom::updateView()
{
    // Changing a bar's policy can resize the viewport and re-enter through resizeEvent, and
    // setValue re-enters through valueChanged.
    if (m_drawing || m_updating)
        return;
    m_updating = true;
    TScaleInfo s = ScaleInfo();
    if (m_scrollBar) {
        // Takes over the zero that ComputeScaleInfo sets on an axis that fits, so a stale offset
        // does not return later.
        m_offset = s.SrcOffset;
        m_offset = ClampZoomOffset(m_offset, m_picture.size(), s.SrcSize);
        const bool horz = m_kind == tsHorz || m_kind == tsBoth;
        const bool vert = m_kind == tsVert || m_kind == tsBoth;
        setHorizontalScrollBarPolicy(horz ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(vert ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        QScrollBar *hb = horizontalScrollBar();
        QScrollBar *vb = verticalScrollBar();
        // The range ends where the last picture pixel is in view: picture 1000 and source 400 give
        // 0 to 600. It is set before the value, which the bar would otherwise limit to the old
        // range.
        hb->setRange(0, horz ? std::max(0, m_picture.width() - s.SrcSize.width()) : 0);
        hb->setPageStep(std::max(1, s.SrcSize.width()));
        hb->setValue(m_offset.x());
        vb->setRange(0, vert ? std::max(0, m_picture.height() - s.SrcSize.height()) : 0);
        vb->setPageStep(std::max(1, s.SrcSize.height()));
        vb->setValue(m_offset.y());
    } else {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Hiding the bars may have enlarged the viewport, so the geometry is computed again.
        s = ScaleInfo();
        m_offset = ClampZoomOffset(m_offset, m_picture.size(), s.SrcSize);
    }
    m_updating = false;
    viewport()->update();
}

void TImageZoom::scrollAction(Qt::Orientation orientation, int action)
{
    // A page is half the client extent in the bar's direction, counted in
    // picture pixels.
    QScrollBar *bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    const int half = (orientation == Qt::Horizontal ? clientSize().width() : clientSize().height()) / 2;
    // Still the value from before the action. Other actions return below and keep the bar's own
    // handling.
    int position = bar->value();
    if (action == QAbstractSlider::SliderPageStepAdd)
        position += half;
    else if (action == QAbstractSlider::SliderPageStepSub)
        position -= half;
    else
        return;
    // Replaces the step the bar had chosen: client width 400 and value 100 lead to 300, whatever
    // the page step. The new value reaches m_offset through valueChanged.
    bar->setSliderPosition(std::clamp(position, bar->minimum(), bar->maximum()));
}

void TImageZoom::paintEvent(QPaintEvent *)
{
    m_drawing = true;
    QPainter painter(viewport());
    const TScaleInfo s = ScaleInfo();
    const QRect target(QPoint(0, 0), s.DstSize);
    if (!m_bitmap.isNull() && !target.isEmpty())
        painter.drawImage(target, m_bitmap, QRect(s.SrcOffset, s.SrcSize));
    // Emitted with m_drawing still set, so a slot that changes zoom or offset starts no new
    // update. The target was fixed before and stays valid for the fill below.
    emit painted();
    // With no picture the target is empty and the whole viewport turns white.
    const QRegion rest = QRegion(viewport()->rect()).subtracted(QRegion(target));
    for (const QRect &r : rest)
        painter.fillRect(r, Qt::white);
    m_drawing = false;
}

void TImageZoom::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateView();
    emit resized();
}
