#pragma once
// A picture shown at a zoom percentage, optionally fitted to the control,
// with scroll bars over the part that does not fit. The data editor keeps
// one, hidden, as the holder of the decoded picture of a picture cell.
//
// The geometry is a set of pure functions so that it can be checked
// without a window. Products and quotients use 64-bit intermediates,
// rounded half away from zero.
#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QSize>

#include <cstdint>

enum TTypeScrollbar { tsNone, tsHorz, tsVert, tsBoth };

struct TScaleInfo
{
    QSize SrcSize;
    QPoint SrcOffset;
    QSize DstSize;
    QPoint DstOffset;
};

// a × b / c, rounded half away from zero (0 when c is 0).
std::int64_t ZoomMulDiv(std::int64_t a, std::int64_t b, std::int64_t c);
// The drawing of a picture in a client area at zoom (>= 1) and offset; kind
// receives the scroll bars the drawing needs.
TScaleInfo ComputeScaleInfo(QSize client, QSize picture, int zoom, QPoint zoomOffset, TTypeScrollbar &kind);
// The offset kept within 0 .. picture − source size on each axis.
QPoint ClampZoomOffset(QPoint offset, QSize picture, QSize srcSize);

class TImageZoom : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TImageZoom(QWidget *parent = nullptr);

    const QImage &Picture() const { return m_picture; }
    void SetPicture(const QImage &picture);
    int Zoom() const { return m_zoom; }
    // Values below 1 become 1; switches AutoFit off.
    void SetZoom(int zoom);
    QPoint ZoomOffset() const { return m_offset; }
    void SetZoomOffset(QPoint offset);
    bool AutoFit() const { return m_autoFit; }
    void SetAutoFit(bool on);
    bool ScrollBar() const { return m_scrollBar; }
    void SetScrollBar(bool on);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool on);
    TTypeScrollbar ScrollKind() const { return m_kind; }

    TScaleInfo ScaleInfo();
    int XSrc2Pict(int x);
    int YSrc2Pict(int y);
    QPoint Src2Pict(QPoint p);
    int XPict2Src(int x);
    int YPict2Src(int y);
    QPoint Pict2Src(QPoint p);
    // Fits the whole picture into the control (an empty picture keeps its
    // zoom: there is nothing to fit).
    void Fit();

signals:
    void painted();   // after each paint (OnPaint)
    void resized();   // after each resize (OnResize)

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int, int) override {}

private:
    void updateView();
    void rebuildBitmap();
    void scrollAction(Qt::Orientation orientation, int action);
    QSize clientSize() const;

    QImage m_picture;
    QImage m_bitmap;  // what is drawn: the picture, its transparent colour cleared when Transparent
    int m_zoom = 100;
    QPoint m_offset;
    bool m_autoFit = false;
    bool m_scrollBar = false;
    bool m_transparent = false;
    bool m_drawing = false;
    bool m_updating = false;
    TTypeScrollbar m_kind = tsNone;
};
