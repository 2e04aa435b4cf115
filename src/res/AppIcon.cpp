/*
 * Paints the application icon at any square size with coordinates proportional to that size, and
 * gathers several sizes into one QIcon. At size 32, for example, the body rectangle starts at
 * (1.92, 3.2) and is 28.16 x 21.76.
 */
#include "res/AppIcon.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace res {

QPixmap AppIconPixmap(int size)
{
    QPixmap pixmap(size, size);
    // A new QPixmap's contents are undefined, so it is cleared to transparent to keep the corners
    // outside the rounded body see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;

    // A board-green monitor with a grey-level picture and a magnifier: the
    // viewer of the board's images.
    QLinearGradient body(0, 0, 0, s);
    body.setColorAt(0, QColor(0x2e, 0x7d, 0x32));
    body.setColorAt(1, QColor(0x1b, 0x5e, 0x20));
    // The outline width scales with the size: 1 pixel at 32, and half a pixel at 16.
    painter.setPen(QPen(QColor(0x10, 0x3a, 0x14), s / 32));
    painter.setBrush(body);
    painter.drawRoundedRect(QRectF(s * 0.06, s * 0.10, s * 0.88, s * 0.68), s * 0.08, s * 0.08);

    const QRectF screen(s * 0.14, s * 0.18, s * 0.72, s * 0.52);
    QLinearGradient picture(screen.topLeft(), screen.bottomRight());
    picture.setColorAt(0, QColor(0x20, 0x20, 0x20));
    picture.setColorAt(1, QColor(0xf0, 0xf0, 0xf0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(picture);
    painter.drawRect(screen);

    painter.setBrush(QColor(0x1b, 0x5e, 0x20));
    painter.drawRect(QRectF(s * 0.40, s * 0.78, s * 0.20, s * 0.08));
    painter.drawRect(QRectF(s * 0.26, s * 0.86, s * 0.48, s * 0.06));

    // The magnifier is an unfilled ring with a handle running toward the lower right. Its pen is
    // s/14, which is about 2.3 pixels at 32.
    painter.setPen(QPen(QColor(0xff, 0xc1, 0x07), s / 14));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(s * 0.56, s * 0.40), s * 0.14, s * 0.14);
    painter.drawLine(QPointF(s * 0.66, s * 0.50), QPointF(s * 0.78, s * 0.62));
    return pixmap;
}

// QIcon picks the nearest of these seven sizes when it renders.
QIcon AppIcon()
{
    QIcon icon;
    for (const int size : { 16, 24, 32, 48, 64, 128, 256 })
        icon.addPixmap(AppIconPixmap(size));
    return icon;
}

} // namespace res
