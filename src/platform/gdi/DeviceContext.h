#pragma once

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dib.h"

#include <QPoint>

#include <vector>

namespace gdi {

class Palette;

// How a stretch picks source pixels. Every mode takes the nearest source
// pixel: destination pixel i of a span of dw pixels shows source pixel
// floor(i * sw / dw) of a span of sw. When enlarging, which is all the view
// ever does, the modes agree; the value is kept for callers that set it.
enum class StretchMode { BlackOnWhite = 1, WhiteOnBlack = 2, ColorOnColor = 3, Halftone = 4 };

// Blit raster operations in use.
enum class RasterOp { SrcCopy };
// Pattern fills without a brush.
enum class PatternOp { Whiteness, Blackness };
// How a pen combines with what lies under it.
enum class LineMode { CopyPen, XorPen };

// A solid pen one pixel wide.
struct Pen {
    Pixel colour = kBlack;
};

// A drawing surface: the bitmap selected into it, with its palette, stretch
// mode, pen, line mode and current point. All drawing is clipped to the
// bitmap; a context without a bitmap draws nothing. Coordinates are the
// bitmap's pixels, (0, 0) top left; extents must be positive to draw.
//
// Threading: a context and the bitmaps it touches belong to one thread.
class DeviceContext {
public:
    // A memory context with nothing selected.
    DeviceContext() = default;
    // A context drawing on `target`, such as a window's client pixels.
    explicit DeviceContext(Bitmap& target)
        : m_target(&target)
    {
    }
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // Returns the bitmap selected before; null selects none.
    Bitmap* SelectBitmap(Bitmap* bitmap);
    Bitmap* Target() const { return m_target; }

    // The palette that palette-indexed DIB colours refer to. Returns the
    // one selected before (null: the stock default palette applies).
    const Palette* SelectPalette(const Palette* palette, bool forceBackground);
    // Entries mapped; on the true-colour display this maps nothing further.
    int32_t RealizePalette();
    const Palette* SelectedPalette() const { return m_palette; }

    StretchMode SetStretchMode(StretchMode mode);
    StretchMode GetStretchMode() const { return m_stretchMode; }
    LineMode SetLineMode(LineMode mode);
    Pen SelectPen(Pen pen);

    // The current point moves; the previous one is returned.
    QPoint MoveTo(int32_t x, int32_t y);
    // A line from the current point up to, not including, (x, y), which
    // becomes the current point.
    void LineTo(int32_t x, int32_t y);

    // The same pixels as MoveTo(x, fromY) then LineTo(x, toY) for each x in
    // turn, drawn in one pass down the rows so that many long vertical
    // lines cost no more than the rows they cross. The current point ends
    // at the last line's end.
    void DrawVerticalLines(const std::vector<int32_t>& xs, int32_t fromY, int32_t toY);

    bool PatBlt(int32_t x, int32_t y, int32_t width, int32_t height, PatternOp op);
    // Source pixels outside the source bitmap leave the destination as it is.
    bool BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const DeviceContext& source,
        int32_t sourceX, int32_t sourceY, RasterOp op = RasterOp::SrcCopy);
    bool StretchBlt(int32_t x, int32_t y, int32_t width, int32_t height,
        const DeviceContext& source, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
        int32_t sourceHeight, RasterOp op = RasterOp::SrcCopy);
    // Draws a DIB, stretched like StretchBlt. For a bottom-up DIB the source
    // rectangle's y counts rows from the bottom of the image, for a top-down
    // one from the top. Pixels an RLE stream skips are left as they are.
    // Returns the number of source rows, 0 when the DIB is refused.
    int32_t StretchDIBits(int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX,
        int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, const void* bits,
        const DibInfo* info, DibColors usage, RasterOp op = RasterOp::SrcCopy);

private:
    void Plot(int32_t x, int32_t y);
    void HorizontalSpan(int32_t y, int32_t x0, int32_t x1); // [x0, x1)
    void VerticalSpan(int32_t x, int32_t y0, int32_t y1); // [y0, y1)

    Bitmap* m_target = nullptr;
    const Palette* m_palette = nullptr;
    StretchMode m_stretchMode = StretchMode::BlackOnWhite;
    LineMode m_lineMode = LineMode::CopyPen;
    Pen m_pen;
    QPoint m_current;
};

// The nearest-pixel copy behind StretchBlt: destination rectangle of `dst`
// from source rectangle of `src`, with the mapping and clipping described at
// StretchMode. `mask`, when given, has one byte per source pixel and only
// pixels marked nonzero are copied.
void StretchCopy(Bitmap& dst, int32_t x, int32_t y, int32_t width, int32_t height,
    const Bitmap& src, int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
    const uint8_t* mask = nullptr);

} // namespace gdi
