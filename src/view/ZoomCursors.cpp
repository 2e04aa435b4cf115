/*
 * Draws the click-zoom magnifier cursors in code and turns them into cursors. ZoomCursorPicture
 * lays a ring and a minus or plus bar on a 32 x 32 grid, then rings the black with white.
 * MakeCursor packs that grid into a bitmap and a mask, and ZoomCursor builds each cursor once and
 * hands out references to it.
 */
#include "view/ZoomCursors.h"

#include <QBitmap>

#include <cmath>

namespace view {

namespace {

constexpr int kCentre = 15;
constexpr double kRadius = 8.0; // 17 pixels across
constexpr int kBarHalfLength = 5; // 11 pixels
constexpr int kBarHalfWidth = 1; // 3 pixels

bool OnRing(int x, int y)
{
    // A pixel is on the ring when its distance from the centre is within half a pixel of the
    // radius.
    const double distance = std::hypot(double(x - kCentre), double(y - kCentre));
    return std::fabs(distance - kRadius) < 0.5;
}

bool OnBar(int x, int y, bool plus)
{
    const int dx = std::abs(x - kCentre);
    const int dy = std::abs(y - kCentre);
    const bool across = dx <= kBarHalfLength && dy <= kBarHalfWidth;
    const bool down = dx <= kBarHalfWidth && dy <= kBarHalfLength;
    // The horizontal bar, 11 by 3, is always drawn; the vertical one only for the plus.
    return across || (plus && down);
}

QCursor MakeCursor(const CursorPicture& picture)
{
    // One bit per pixel, least significant bit first: the bitmap's set bits
    // are black, the mask's set bits are opaque.
    constexpr int kRowBytes = kZoomCursorSize / 8;
    uchar bits[kZoomCursorSize * kRowBytes] = {};
    uchar mask[kZoomCursorSize * kRowBytes] = {};
    for (int y = 0; y < kZoomCursorSize; ++y)
        for (int x = 0; x < kZoomCursorSize; ++x) {
            const CursorPixel p = picture[size_t(y)][size_t(x)];
            // Rows are four bytes, so x 10 sets bit value 4 in its row's byte 1. White pixels get
            // the mask bit but no picture bit.
            const auto bit = static_cast<uchar>(1u << (x % 8));
            if (p != CursorPixel::Transparent)
                mask[y * kRowBytes + x / 8] |= bit;
            if (p == CursorPixel::Black)
                bits[y * kRowBytes + x / 8] |= bit;
        }
    const QSize size(kZoomCursorSize, kZoomCursorSize);
    return QCursor(QBitmap::fromData(size, bits, QImage::Format_MonoLSB),
        QBitmap::fromData(size, mask, QImage::Format_MonoLSB), 0, 0);
}

} // namespace

CursorPicture ZoomCursorPicture(int id)
{
    // Any id but the zoom-in one gets the minus.
    const bool plus = id == kZoomInCursorId;
    CursorPicture picture {};
    for (int y = 0; y < kZoomCursorSize; ++y)
        for (int x = 0; x < kZoomCursorSize; ++x)
            if (OnRing(x, y) || OnBar(x, y, plus))
                picture[size_t(y)][size_t(x)] = CursorPixel::Black;
    // The outline: every pixel touching black that is not black itself.
    CursorPicture outlined = picture;
    for (int y = 0; y < kZoomCursorSize; ++y)
        for (int x = 0; x < kZoomCursorSize; ++x) {
            // Neighbours are read from picture, not outlined, so new white pixels never grow
            // outlines of their own.
            if (picture[size_t(y)][size_t(x)] == CursorPixel::Black)
                continue;
            for (int ny = y - 1; ny <= y + 1; ++ny)
                for (int nx = x - 1; nx <= x + 1; ++nx)
                    if (nx >= 0 && ny >= 0 && nx < kZoomCursorSize && ny < kZoomCursorSize
                        && picture[size_t(ny)][size_t(nx)] == CursorPixel::Black)
                        outlined[size_t(y)][size_t(x)] = CursorPixel::White;
        }
    return outlined;
}

const QCursor& ZoomCursor(int id)
{
    // Kept to the end of the process: a cursor must not outlive the GUI
    // application in a static destructor.
    static const auto* zoomOut = new QCursor(MakeCursor(ZoomCursorPicture(kZoomOutCursorId)));
    static const auto* zoomIn = new QCursor(MakeCursor(ZoomCursorPicture(kZoomInCursorId)));
    static const auto* arrow = new QCursor(Qt::ArrowCursor);
    if (id == kZoomOutCursorId)
        return *zoomOut;
    if (id == kZoomInCursorId)
        return *zoomIn;
    return *arrow;
}

} // namespace view
