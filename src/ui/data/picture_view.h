#pragma once
// The picture of the current picture cell, drawn at the size it is given
// (the picture's size times the zoom). Only the exposed part is painted,
// straight from the decoded picture: a zoomed copy of a large picture
// would cost memory for nothing. In place of a picture it shows a message.
#include <QImage>
#include <QString>
#include <QWidget>

class TPictureView : public QWidget
{
    Q_OBJECT
public:
    explicit TPictureView(QWidget *parent = nullptr);

    void SetImage(const QImage &image);
    const QImage &Image() const { return m_image; }
    void SetMessage(const QString &message);
    const QString &Message() const { return m_message; }
    void Clear();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    QString m_message;
};
