/*
 * Paints each toolbar icon at run time into a transparent 16 x 15 pixmap with antialiasing off, so
 * every line and fill lands on whole pixels. ToolbarImage picks the drawing routine by command id.
 * The routines use fixed pixel coordinates, the Fill and Frame helpers and a fixed set of colours.
 * An id with no routine gives a fully transparent image.
 */
#include "frame/ToolbarImages.h"

#include "frame/CommandIds.h"

#include <QPainter>
#include <QPolygon>

#include <cmath>
#include <numbers>

namespace frame {
namespace {

// Matches the icon size the main frame sets on its toolbar, so icons are shown unscaled.
constexpr int kWidth = 16;
constexpr int kHeight = 15;

// The sixteen colours of the classic toolbar palette that the pictures use.
const QColor kBlack(0, 0, 0);
const QColor kNavy(0, 0, 128);
const QColor kBlue(0, 0, 255);
const QColor kOlive(128, 128, 0);
const QColor kYellow(255, 255, 0);
const QColor kGray(128, 128, 128);
const QColor kSilver(192, 192, 192);
const QColor kWhite(255, 255, 255);
const QColor kTeal(0, 128, 128);
const QColor kCyan(0, 255, 255);

void Fill(QPainter& p, int x, int y, int w, int h, const QColor& colour)
{
    p.fillRect(x, y, w, h, colour);
}

// With the one-pixel pen, drawRect of w-1 by h-1 outlines exactly w by h pixels; for example w =
// 13 at x = 1 covers columns 1 to 13.
void Frame(QPainter& p, int x, int y, int w, int h, const QColor& colour)
{
    p.setPen(colour);
    p.setBrush(Qt::NoBrush);
    p.drawRect(x, y, w - 1, h - 1);
}

void DrawOpenFolder(QPainter& p)
{
    // Back of the folder with its tab.
    const QPolygon back({ { 0, 3 }, { 4, 3 }, { 5, 4 }, { 11, 4 }, { 11, 11 }, { 0, 11 } });
    p.setPen(kBlack);
    p.setBrush(kYellow);
    p.drawPolygon(back);
    // Front flap, tilted open.
    const QPolygon flap({ { 2, 7 }, { 15, 7 }, { 12, 11 }, { 0, 11 } });
    p.setBrush(kOlive);
    p.drawPolygon(flap);
}

// For the save icon (size 13 at 1,1), the label is 9 by 5 from (3,2), the shutter is 6 by 4 from
// (4,9), and its navy slot is column 5, rows 10 and 11.
void DrawDisk(QPainter& p, int x, int y, int size)
{
    // A floppy disk `size` pixels square: body, label and shutter.
    Fill(p, x, y, size, size, kNavy);
    Frame(p, x, y, size, size, kBlack);
    const int inner = size - 4;
    Fill(p, x + 2, y + 1, inner, size / 2 - 1, kWhite);
    const int shutterWidth = size / 2;
    const int shutterHeight = size / 3;
    Fill(p, x + (size - shutterWidth) / 2, y + size - 1 - shutterHeight, shutterWidth,
        shutterHeight, kSilver);
    Fill(p, x + (size - shutterWidth) / 2 + 1, y + size - shutterHeight, 1, shutterHeight - 2,
        kNavy);
}

void DrawSave(QPainter& p)
{
    DrawDisk(p, 1, 1, 13);
    // Lines on the label.
    p.setPen(kGray);
    p.drawLine(4, 3, 10, 3);
    p.drawLine(4, 5, 10, 5);
}

void DrawGear(QPainter& p, int cx, int cy)
{
    // A wheel of radius 3 with eight teeth and a hole, drawn pixel by pixel:
    // at this size a drawn circle smears into a blob.
    static const char* const kGear[] = {
        "...kkk...", //
        ".kkkdkkk.", //
        ".kddddsk.", //
        "kkdkkkdkk", //
        "kddk.kdsk", //
        "kkdkkkdkk", //
        ".kdddddk.", //
        ".kkkdkkk.", //
        "...kkk...",
    };
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            const char c = kGear[y][x];
            // '.' cells stay transparent; 'k' is black, 'd' is gray and any other letter is
            // silver. Cell (4,4) lands on (cx, cy).
            if (c == '.')
                continue;
            Fill(p, cx - 4 + x, cy - 4 + y, 1, 1, c == 'k' ? kBlack : c == 'd' ? kGray : kSilver);
        }
    }
}

void DrawAutoSaveSettings(QPainter& p)
{
    // The disk fills rows 5 to 14, down to the pixmap's last row. The gear spans columns 7 to 15
    // and is drawn after the disk, so it overpaints the disk's top right corner.
    DrawDisk(p, 0, 5, 10);
    DrawGear(p, 11, 4);
}

void DrawMagnifier(QPainter& p, bool plus)
{
    // Lens.
    p.setPen(kBlack);
    p.setBrush(kWhite);
    p.drawEllipse(1, 1, 9, 9);
    p.setPen(kCyan);
    p.drawPoint(3, 4);
    p.drawPoint(4, 3);
    // Handle.
    p.setPen(QPen(kOlive, 2));
    p.drawLine(10, 10, 14, 14);
    // Sign in the lens.
    p.setPen(kBlue);
    // The minus sign is two lines thick; the plus adds a two-pixel-wide vertical bar across it.
    p.drawLine(4, 6, 8, 6);
    p.drawLine(4, 5, 8, 5);
    if (plus) {
        p.drawLine(6, 3, 6, 8);
        p.drawLine(5, 3, 5, 8);
    }
}

void DrawGrid(QPainter& p)
{
    Fill(p, 1, 1, 14, 13, kWhite);
    p.setPen(kTeal);
    // Runs for x = 1 and x = 14 only, which are the left and right borders.
    for (int x = 1; x <= 14; x += 13)
        p.drawLine(x, 1, x, 13);
    // 13 / 3 is 4, so the inner lines fall at x = 5 and x = 10.
    for (int x = 1 + 13 / 3; x < 14; x += 13 / 3 + 1)
        p.drawLine(x, 1, x, 13);
    for (int y = 1; y <= 13; y += 4)
        p.drawLine(1, y, 14, y);
    p.drawLine(1, 13, 14, 13);
}

void DrawAbout(QPainter& p)
{
    // A speech bubble holding an "i".
    p.setPen(kBlack);
    p.setBrush(kWhite);
    p.drawRect(1, 0, 13, 10);
    const QPolygon tail({ { 4, 10 }, { 4, 14 }, { 8, 10 } });
    p.drawPolygon(tail);
    // Erases the bubble's bottom edge over the tail so the bubble and tail read as one shape.
    p.setPen(kWhite);
    p.drawLine(5, 10, 7, 10);
    Fill(p, 7, 2, 2, 2, kBlue);
    Fill(p, 7, 5, 2, 4, kBlue);
    Fill(p, 6, 5, 1, 1, kBlue);
    Fill(p, 6, 8, 4, 1, kBlue);
}

} // namespace

QPixmap ToolbarImage(int commandId)
{
    QPixmap image(kWidth, kHeight);
    // Pixels that no routine paints stay transparent and let the toolbar show through.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    switch (commandId) {
    case ID_FILE_OPEN_BMP:
        DrawOpenFolder(p);
        break;
    case ID_FILE_SAVE_BMP:
        DrawSave(p);
        break;
    case ID_AUTOSAVE_SETTINGS:
        DrawAutoSaveSettings(p);
        break;
    case ID_ZOOM_IN:
        DrawMagnifier(p, true);
        break;
    case ID_ZOOM_OUT:
        DrawMagnifier(p, false);
        break;
    case ID_GRID:
        DrawGrid(p);
        break;
    case ID_APP_ABOUT:
        DrawAbout(p);
        break;
    default:
        break;
    }
    p.end();
    return image;
}

} // namespace frame
