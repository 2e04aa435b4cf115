/*
 * Draws the program's small bitmaps with a QPainter instead of loading them from files. Each
 * drawing starts from an opaque white RGB32 image, so untouched pixels stay white and can serve as
 * the colour key that ImageList::AddMasked makes transparent. DrawnBitmap picks the drawing by
 * resource id. The page and its mask share one outline path, so the two always cover the same
 * pixels.
 */
#include "platform/icons/DrawnBitmaps.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace platform {

namespace {

// Near-white fills: pure white would read as transparent.
const QColor kPaper(250, 250, 246);
const QColor kOutline(64, 64, 64);
const QColor kFolder(232, 190, 72);
const QColor kFolderDark(176, 132, 32);

// RGB32 carries no alpha, so every pixel starts fully opaque white and reads as background until
// something is drawn over it.
QImage WhiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Draws into the 16-pixel cell whose left edge is x, using only the top 16 rows; the strip places
// its cells at 0, 16, 32 and 48.
void DrawFixedDisk(QPainter& p, int x)
{
    p.setPen(kOutline);
    p.setBrush(QColor(180, 180, 188));
    p.drawRect(x + 1, 5, 13, 7);
    p.setBrush(QColor(120, 120, 128));
    p.drawRect(x + 1, 10, 13, 2);
    p.setPen(QColor(0, 200, 0));
    p.drawPoint(x + 12, 7);
}

void DrawRemovable(QPainter& p, int x)
{
    p.setPen(kOutline);
    p.setBrush(QColor(90, 110, 170));
    p.drawRect(x + 4, 4, 7, 10);
    p.setBrush(QColor(200, 200, 206));
    p.drawRect(x + 5, 1, 5, 3);
    p.setPen(QColor(230, 230, 236));
    p.drawLine(x + 6, 7, x + 9, 7);
}

// Antialiasing is switched off again at the end because the caller reuses the same painter for the
// next cell, which should stay pixel-sharp.
void DrawOptical(QPainter& p, int x)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(kOutline);
    p.setBrush(QColor(200, 210, 230));
    p.drawEllipse(QRectF(x + 1.5, 1.5, 13, 13));
    p.setBrush(QColor(150, 170, 210));
    p.drawEllipse(QRectF(x + 5.5, 5.5, 5, 5));
    p.setBrush(kPaper);
    // The small centre hole uses the near-white paper colour, so it stays opaque after white is
    // keyed out.
    p.drawEllipse(QRectF(x + 7, 7, 2, 2));
    p.setRenderHint(QPainter::Antialiasing, false);
}

// Reuses the fixed-disk drawing and adds a cable underneath and a block above it, all inside the
// same 16 x 16 cell.
void DrawNetwork(QPainter& p, int x)
{
    DrawFixedDisk(p, x);
    p.setPen(QPen(QColor(30, 60, 140), 1));
    p.drawLine(x + 7, 12, x + 7, 15);
    p.drawLine(x + 2, 15, x + 13, 15);
    p.fillRect(x + 4, 0, 8, 4, QColor(30, 60, 140));
}

// A 64 x 16 strip holding four 16 x 16 cells, meant to be cut apart by an image list 16 pixels
// wide.
QImage DriveStrip()
{
    QImage image = WhiteImage(64, 16);
    QPainter p(&image);
    DrawFixedDisk(p, 0);
    DrawRemovable(p, 16);
    DrawOptical(p, 32);
    DrawNetwork(p, 48);
    return image;
}

// Both folders share the tab and the dark outline. The open one paints a dark back panel and then
// a lighter front flap drawn as a slanted polygon over it.
QImage Folder(bool open)
{
    QImage image = WhiteImage(16, 16);
    QPainter p(&image);
    p.setPen(kFolderDark);
    p.setBrush(kFolderDark);
    p.drawRect(1, 3, 5, 2); // tab
    p.setBrush(kFolder);
    if (!open) {
        p.drawRect(1, 4, 13, 9);
    } else {
        p.setBrush(kFolderDark);
        p.drawRect(1, 4, 12, 9);
        p.setBrush(kFolder);
        p.drawPolygon(
            QPolygonF({ QPointF(3, 7), QPointF(15, 7), QPointF(13, 13), QPointF(1, 13) }));
    }
    return image;
}

// The sheet of the blank page: a portrait rectangle with a folded corner.
QPainterPath PageShape()
{
    QPainterPath path;
    path.moveTo(18, 6);
    path.lineTo(50, 6);
    path.lineTo(62, 18);
    path.lineTo(62, 74);
    path.lineTo(18, 74);
    path.closeSubpath();
    return path;
}

// The second polyline draws the two edges of the folded corner, from (50,6) down to (50,18) and
// across to (62,18).
QImage BlankPage()
{
    QImage image = WhiteImage(80, 80);
    QPainter p(&image);
    p.setPen(kOutline);
    p.setBrush(kPaper);
    p.drawPath(PageShape());
    p.drawPolyline(QPolygonF({ QPointF(50, 6), QPointF(50, 18), QPointF(62, 18) }));
    return image;
}

// The mask is black inside the page and white outside it; ImageList::Add turns the white part
// transparent.
QImage BlankPageMask()
{
    QImage image = WhiteImage(80, 80);
    QPainter p(&image);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    p.drawPath(PageShape());
    return image;
}

} // namespace

// An unknown id returns a null QImage. ImageList::AddMasked adds nothing for a null image and
// simply returns the current count.
QImage DrawnBitmap(int id)
{
    switch (id) {
    case kBitmapDriveStrip:
        return DriveStrip();
    case kBitmapBlankPage:
        return BlankPage();
    case kBitmapBlankPageMask:
        return BlankPageMask();
    case kBitmapFolderClosed:
        return Folder(false);
    case kBitmapFolderOpen:
        return Folder(true);
    default:
        return {};
    }
}

} // namespace platform
