/*
 * Draws onto the selected bitmap: nearest-pixel stretched copies, plain copies, pattern fills and
 * pen lines in copy or XOR mode. StretchCopy is the shared core. It clips the destination rows and
 * columns so both ends fall inside their bitmaps, maps each destination column to a source column
 * once, and picks a row writer by the shape of that map. StretchBlt and StretchDIBits both call
 * it, the latter with pixels and an optional mask from DecodeDib. The context holds only pointers
 * to its bitmap and palette and plain pen, mode and position values; each setter returns the
 * previous value so callers can restore it.
 */
#include "platform/gdi/DeviceContext.h"

#include "platform/gdi/Palette.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace gdi {

namespace {

// Source index of destination offset i in a span of `dst` pixels showing
// `src` pixels: the platform's integer nearest-pixel rule.
inline int32_t MapOffset(int64_t i, int64_t src, int64_t dst)
{
    // Example: 3 source pixels over 7 destination pixels map offsets 0 to 6 to 0,0,0,1,1,2,2
    // (i*3/7). The product is taken in 64 bits.
    return static_cast<int32_t>(i * src / dst);
}

// The destination offsets [first, last) of a stretched span whose pixels
// and whose source pixels both lie inside their bitmaps. Both mappings
// rise with i, so the offsets that qualify are one interval.
struct SpanClip {
    int32_t first = 0;
    int32_t last = 0;
};

SpanClip ClipSpan(int32_t pos, int32_t extent, int32_t dstLimit, int32_t srcPos, int32_t srcExtent,
    int32_t srcLimit)
{
    SpanClip clip;
    // The range starts as the offsets whose destination pixel is on the bitmap, and the loops then
    // move both ends inward until their source pixels are on it too. Example: pos -2, extent 10
    // and dstLimit 5 give [2, 7) before the source checks.
    int64_t first = std::max<int64_t>(0, -int64_t(pos));
    int64_t last = std::min<int64_t>(extent, int64_t(dstLimit) - pos);
    while (first < last && srcPos + MapOffset(first, srcExtent, extent) < 0)
        ++first;
    while (last > first && srcPos + MapOffset(last - 1, srcExtent, extent) >= srcLimit)
        --last;
    clip.first = static_cast<int32_t>(first);
    clip.last = static_cast<int32_t>(std::max(first, last));
    return clip;
}

// Destination columns [destX, destX + length) that all show source column sourceX.
struct Run {
    int32_t sourceX;
    int32_t destX;
    int32_t length;
};

// `count` source pixels, each written `L` times: the inner runs of a whole
// magnification, unrolled by the compiler for each L.
template <int L> void RepeatPixels(Pixel* out, const Pixel* in, size_t count)
{
    for (size_t k = 0; k < count; ++k) {
        const Pixel v = in[k];
        for (int j = 0; j < L; ++j)
            out[k * L + size_t(j)] = v;
    }
}

using RepeatFunction = void (*)(Pixel*, const Pixel*, size_t);

// The repeater for runs that between the first and the last all have one
// length below 8 and consecutive sources; null otherwise.
RepeatFunction UniformRepeater(const std::vector<Run>& runs)
{
    // Clipping may shorten the first and last runs, so only the inner ones are checked, and at
    // least one inner run is needed. Example: run lengths 1,3,3,3,2 with consecutive sources give
    // RepeatPixels<3> for the three inner runs.
    if (runs.size() < 3)
        return nullptr;
    const int32_t length = runs[1].length;
    for (size_t i = 2; i + 1 < runs.size(); ++i)
        if (runs[i].length != length || runs[i].sourceX != runs[i - 1].sourceX + 1)
            return nullptr;
    switch (length) {
    case 1:
        return RepeatPixels<1>;
    case 2:
        return RepeatPixels<2>;
    case 3:
        return RepeatPixels<3>;
    case 4:
        return RepeatPixels<4>;
    case 5:
        return RepeatPixels<5>;
    case 6:
        return RepeatPixels<6>;
    case 7:
        return RepeatPixels<7>;
    default:
        return nullptr;
    }
}

} // namespace

void StretchCopy(Bitmap& dst, int32_t x, int32_t y, int32_t width, int32_t height,
    const Bitmap& src, int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
    const uint8_t* mask)
{
    if (dst.IsNull() || src.IsNull() || width <= 0 || height <= 0 || sourceWidth <= 0
        || sourceHeight <= 0)
        return;
    const Bitmap source = src; // shares the pixels, so a blit onto itself reads the old ones
    // Columns and rows are clipped independently; an empty range in either means nothing is drawn.
    const SpanClip cols = ClipSpan(x, width, dst.Width(), sourceX, sourceWidth, source.Width());
    const SpanClip rows = ClipSpan(y, height, dst.Height(), sourceY, sourceHeight, source.Height());
    if (cols.first >= cols.last || rows.first >= rows.last)
        return;

    // One run per source column in view: the column map, precomputed once.
    std::vector<Run> runs;
    // Neighbouring destination columns that map to one source column merge into a run. Example: 7
    // columns over 3 source pixels from sourceX 0 and x 0 give runs (0, 0, 3), (1, 3, 2), (2, 5,
    // 2).
    for (int32_t i = cols.first; i < cols.last; ++i) {
        const int32_t sx = sourceX + MapOffset(i, sourceWidth, width);
        if (!runs.empty() && runs.back().sourceX == sx)
            ++runs.back().length;
        else
            runs.push_back({ sx, x + i, 1 });
    }

    // Short runs (small magnifications) copy faster pixel by pixel through
    // the column map than run by run.
    const bool shortRuns = (cols.last - cols.first) < int32_t(runs.size()) * 8;
    const RepeatFunction repeat = shortRuns ? UniformRepeater(runs) : nullptr;
    std::vector<int32_t> columnMap;
    // The column map is built only when no fixed-length repeater fits; it holds one source column
    // for each destination pixel in view.
    if (shortRuns && !repeat) {
        columnMap.reserve(size_t(cols.last - cols.first));
        for (const Run& run : runs)
            columnMap.insert(columnMap.end(), size_t(run.length), run.sourceX);
    }

    // Bits on the destination is called once here, so the destination detaches at most once for
    // the whole copy.
    Pixel* out = dst.Bits();
    const Pixel* in = source.Bits();
    const int64_t dstStride = dst.Width();
    const int64_t srcStride = source.Width();
    const int32_t left = x + cols.first;
    const auto spanBytes = static_cast<size_t>(cols.last - cols.first) * sizeof(Pixel);
    const bool oneToOne = width == sourceWidth;
    // Source row of the row just written; -1 matches no real row.
    int32_t previousSourceY = -1;
    for (int32_t j = rows.first; j < rows.last; ++j) {
        // Each destination row maps to one source row in the same way as the columns, so magnified
        // rows repeat.
        const int32_t sy = sourceY + MapOffset(j, sourceHeight, height);
        Pixel* row = out + (y + j) * dstStride;
        const Pixel* sourceRow = in + sy * srcStride;
        // With a mask, only runs whose source pixel is marked nonzero are written; the mask holds
        // one byte per source pixel with the source's stride. Masked rows never take the row-copy
        // shortcut below.
        if (mask) {
            const uint8_t* maskRow = mask + sy * srcStride;
            for (const Run& run : runs)
                if (maskRow[run.sourceX])
                    std::fill_n(row + run.destX, run.length, sourceRow[run.sourceX]);
            continue;
        }
        // A destination row that shows the same source row as the one above is copied from that
        // row, which is already written, instead of being rebuilt.
        if (sy == previousSourceY && j > rows.first) {
            std::memcpy(row + left, row - dstStride + left, spanBytes);
        } else if (oneToOne) {
            // Equal widths make every run one pixel long with consecutive sources, so the whole
            // row is one memcpy from the first visible source column.
            std::memcpy(row + left, sourceRow + runs.front().sourceX, spanBytes);
        } else if (repeat) {
            const Run& first = runs.front();
            const Run& last = runs.back();
            // The first and last runs are written on their own because clipping may have shortened
            // them; the repeater covers the runs.size() - 2 inner runs.
            std::fill_n(row + first.destX, first.length, sourceRow[first.sourceX]);
            repeat(row + runs[1].destX, sourceRow + runs[1].sourceX, runs.size() - 2);
            std::fill_n(row + last.destX, last.length, sourceRow[last.sourceX]);
        } else if (shortRuns) {
            Pixel* span = row + left;
            for (size_t i = 0; i < columnMap.size(); ++i)
                span[i] = sourceRow[columnMap[i]];
        } else {
            // Long runs: one fill per run.
            for (const Run& run : runs)
                std::fill_n(row + run.destX, run.length, sourceRow[run.sourceX]);
        }
        previousSourceY = sy;
    }
}

Bitmap* DeviceContext::SelectBitmap(Bitmap* bitmap)
{
    // The context keeps only the pointer and draws into whatever bitmap it points at; with null,
    // every drawing call does nothing.
    Bitmap* previous = m_target;
    m_target = bitmap;
    return previous;
}

const Palette* DeviceContext::SelectPalette(const Palette* palette, bool)
{
    const Palette* previous = m_palette;
    m_palette = palette;
    return previous;
}

int32_t DeviceContext::RealizePalette()
{
    // With no palette selected, the size of the stock default palette is reported.
    return m_palette ? m_palette->Size() : StockDefaultPalette().Size();
}

StretchMode DeviceContext::SetStretchMode(StretchMode mode)
{
    return std::exchange(m_stretchMode, mode);
}

LineMode DeviceContext::SetLineMode(LineMode mode)
{
    return std::exchange(m_lineMode, mode);
}

Pen DeviceContext::SelectPen(Pen pen)
{
    return std::exchange(m_pen, pen);
}

QPoint DeviceContext::MoveTo(int32_t x, int32_t y)
{
    return std::exchange(m_current, QPoint(x, y));
}

void DeviceContext::Plot(int32_t x, int32_t y)
{
    if (!m_target || m_target->IsNull() || x < 0 || y < 0 || x >= m_target->Width()
        || y >= m_target->Height())
        return;
    Pixel& p = m_target->Bits()[int64_t(y) * m_target->Width() + x];
    // XOR flips the pen's colour bits in the pixel and keeps alpha at FF; copy mode writes the pen
    // colour with alpha forced to FF. Example: pixel FF00FF00 XOR pen 00FFFFFF gives FFFF00FF.
    p = m_lineMode == LineMode::XorPen ? ((p ^ m_pen.colour) & 0x00FFFFFFu) | 0xFF000000u
                                       : m_pen.colour | 0xFF000000u;
}

void DeviceContext::HorizontalSpan(int32_t y, int32_t x0, int32_t x1)
{
    if (!m_target || m_target->IsNull() || y < 0 || y >= m_target->Height())
        return;
    // The span is half-open, [x0, x1), and clamped to the bitmap; an empty or fully off-bitmap
    // span draws nothing.
    x0 = std::max(x0, 0);
    x1 = std::min(x1, m_target->Width());
    if (x0 >= x1)
        return;
    Pixel* row = m_target->Bits() + int64_t(y) * m_target->Width();
    if (m_lineMode == LineMode::XorPen) {
        const Pixel flip = m_pen.colour & 0x00FFFFFFu;
        // flip holds no alpha bits, so XOR keeps each pixel's alpha as it was.
        for (int32_t x = x0; x < x1; ++x)
            row[x] ^= flip;
    } else {
        std::fill(row + x0, row + x1, m_pen.colour | 0xFF000000u);
    }
}

void DeviceContext::VerticalSpan(int32_t x, int32_t y0, int32_t y1)
{
    if (!m_target || m_target->IsNull() || x < 0 || x >= m_target->Width())
        return;
    y0 = std::max(y0, 0);
    y1 = std::min(y1, m_target->Height());
    if (y0 >= y1)
        return;
    const int64_t stride = m_target->Width();
    // The clamping above puts y0 inside the bitmap here, so the first pixel is on it.
    Pixel* p = m_target->Bits() + y0 * stride + x;
    if (m_lineMode == LineMode::XorPen) {
        const Pixel flip = m_pen.colour & 0x00FFFFFFu;
        for (int32_t y = y0; y < y1; ++y, p += stride)
            *p ^= flip;
    } else {
        const Pixel colour = m_pen.colour | 0xFF000000u;
        for (int32_t y = y0; y < y1; ++y, p += stride)
            *p = colour;
    }
}

void DeviceContext::LineTo(int32_t x, int32_t y)
{
    // The current position moves to the end point even when nothing is drawn.
    const QPoint from = std::exchange(m_current, QPoint(x, y));
    const int32_t x0 = from.x();
    const int32_t y0 = from.y();
    if (x0 == x && y0 == y)
        return;
    if (x0 == x) {
        // Straight lines draw rows [y0, y) going down or (y, y0] going up, so the end point is
        // left out either way. Example: from y0 5 to y 2 the rows drawn are 3, 4 and 5.
        if (y0 < y)
            VerticalSpan(x, y0, y);
        else
            VerticalSpan(x, y + 1, y0 + 1);
        return;
    }
    if (y0 == y) {
        if (x0 < x)
            HorizontalSpan(y, x0, x);
        else
            HorizontalSpan(y, x + 1, x0 + 1);
        return;
    }
    // Bresenham along the major axis; the end point itself is not drawn.
    const int64_t dx = std::abs(int64_t(x) - x0);
    const int64_t dy = std::abs(int64_t(y) - y0);
    const int32_t stepX = x > x0 ? 1 : -1;
    const int32_t stepY = y > y0 ? 1 : -1;
    int32_t px = x0;
    int32_t py = y0;
    if (dx >= dy) {
        // Example: from (0,0) to (4,2), dx is 4, dy is 2 and error starts at 0; the loop plots
        // (0,0), (1,0), (2,1), (3,1) and leaves (4,2) undrawn.
        int64_t error = 2 * dy - dx;
        for (int64_t i = 0; i < dx; ++i) {
            // Plot clips each pixel, so a line running off the bitmap still costs one step per
            // pixel along its major axis.
            Plot(px, py);
            if (error > 0) {
                py += stepY;
                error -= 2 * dx;
            }
            error += 2 * dy;
            px += stepX;
        }
    } else {
        int64_t error = 2 * dx - dy;
        for (int64_t i = 0; i < dy; ++i) {
            Plot(px, py);
            if (error > 0) {
                px += stepX;
                error -= 2 * dy;
            }
            error += 2 * dx;
            py += stepY;
        }
    }
}

void DeviceContext::DrawVerticalLines(const std::vector<int32_t>& xs, int32_t fromY, int32_t toY)
{
    if (xs.empty())
        return;
    // The current position ends at the last x and toY, as a LineTo to that point would leave it,
    // even when nothing is drawn.
    m_current = QPoint(xs.back(), toY);
    if (fromY == toY || !m_target || m_target->IsNull())
        return;
    // LineTo leaves out the end point: rows [fromY, toY) going down, or
    // (toY, fromY] going up.
    int32_t y0 = fromY < toY ? fromY : toY + 1;
    int32_t y1 = fromY < toY ? toY : fromY + 1;
    y0 = std::max(y0, 0);
    y1 = std::min(y1, m_target->Height());
    // Off-bitmap columns are dropped once instead of being tested in every row. Duplicate x values
    // stay, so in XOR mode a repeated column flips twice and shows unchanged.
    std::vector<int32_t> visible;
    for (const int32_t x : xs)
        if (x >= 0 && x < m_target->Width())
            visible.push_back(x);
    if (y0 >= y1 || visible.empty())
        return;
    const int64_t stride = m_target->Width();
    Pixel* bits = m_target->Bits();
    const Pixel flip = m_pen.colour & 0x00FFFFFFu;
    const Pixel colour = m_pen.colour | 0xFF000000u;
    const bool xorPen = m_lineMode == LineMode::XorPen;
    // Going row by row draws all the lines in one pass over each row, instead of walking each line
    // down through memory.
    for (int32_t y = y0; y < y1; ++y) {
        Pixel* row = bits + y * stride;
        if (xorPen) {
            for (const int32_t x : visible)
                row[x] ^= flip;
        } else {
            for (const int32_t x : visible)
                row[x] = colour;
        }
    }
}

bool DeviceContext::PatBlt(int32_t x, int32_t y, int32_t width, int32_t height, PatternOp op)
{
    if (!m_target || m_target->IsNull())
        return false;
    int64_t left = x;
    int64_t top = y;
    int64_t right = int64_t(x) + width;
    int64_t bottom = int64_t(y) + height;
    // A negative width or height swaps the corners, so each axis covers [min, max). Example: x 10
    // with width -4 fills columns 6 to 9.
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, m_target->Width());
    bottom = std::min<int64_t>(bottom, m_target->Height());
    // A rectangle wholly off the bitmap still counts as success; false means only that no bitmap
    // is selected.
    if (left >= right || top >= bottom)
        return true;
    // Every op other than Whiteness fills black.
    const Pixel colour = op == PatternOp::Whiteness ? kWhite : kBlack;
    const int64_t stride = m_target->Width();
    Pixel* bits = m_target->Bits();
    for (int64_t row = top; row < bottom; ++row)
        std::fill(bits + row * stride + left, bits + row * stride + right, colour);
    return true;
}

bool DeviceContext::BitBlt(int32_t x, int32_t y, int32_t width, int32_t height,
    const DeviceContext& source, int32_t sourceX, int32_t sourceY, RasterOp)
{
    if (!m_target || m_target->IsNull() || !source.m_target || source.m_target->IsNull())
        return false;
    if (width <= 0 || height <= 0)
        return true;
    // Pixels copied onto themselves change nothing; writing them would only
    // make a bitmap that shares another's pixels copy them all first.
    if (m_target->SharesPixelsWith(*source.m_target) && x == sourceX && y == sourceY)
        return true;
    const Bitmap from = *source.m_target; // shares the pixels; see StretchCopy
    // Columns [c0, c1) are offsets from x where both the destination and the source column lie
    // inside their bitmaps, and rows are clipped the same way. Example: x -3, sourceX 0 and width
    // 10 on 8-wide bitmaps give c0 3 and c1 min(10, 11, 8) = 8.
    const int64_t c0 = std::max<int64_t>({ 0, -int64_t(x), -int64_t(sourceX) });
    const int64_t c1 = std::min<int64_t>(
        { width, int64_t(m_target->Width()) - x, int64_t(from.Width()) - sourceX });
    const int64_t r0 = std::max<int64_t>({ 0, -int64_t(y), -int64_t(sourceY) });
    const int64_t r1 = std::min<int64_t>(
        { height, int64_t(m_target->Height()) - y, int64_t(from.Height()) - sourceY });
    if (c0 >= c1 || r0 >= r1)
        return true;
    Pixel* out = m_target->Bits();
    const Pixel* in = from.Bits();
    const auto bytes = static_cast<size_t>(c1 - c0) * sizeof(Pixel);
    // The source rows are read through from, which keeps the old pixels when m_target->Bits()
    // detaches a shared bitmap, so a copy within one bitmap reads unchanged data.
    for (int64_t r = r0; r < r1; ++r)
        std::memcpy(out + (y + r) * m_target->Width() + x + c0,
            in + (sourceY + r) * from.Width() + sourceX + c0, bytes);
    return true;
}

bool DeviceContext::StretchBlt(int32_t x, int32_t y, int32_t width, int32_t height,
    const DeviceContext& source, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
    int32_t sourceHeight, RasterOp)
{
    if (!m_target || m_target->IsNull() || !source.m_target || source.m_target->IsNull())
        return false;
    StretchCopy(*m_target, x, y, width, height, *source.m_target, sourceX, sourceY, sourceWidth,
        sourceHeight);
    return true;
}

int32_t DeviceContext::StretchDIBits(int32_t x, int32_t y, int32_t width, int32_t height,
    int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, const void* bits,
    const DibInfo* info, DibColors usage, RasterOp)
{
    DecodedDib decoded;
    // The bits are decoded before the target is checked; a failed decode returns 0 rows.
    if (!DecodeDib(info, bits, usage, m_palette, decoded))
        return 0;
    if (!m_target || m_target->IsNull() || sourceHeight <= 0)
        return 0;
    const int32_t rows = decoded.pixels.Height();
    // A positive biHeight means rows stored bottom-up, so sourceY counts from the bottom. Example:
    // with 100 rows, sourceY 10 and sourceHeight 20, the copy starts at row 70 of the decoded
    // pixels.
    const bool bottomUp = info->bmiHeader.biHeight > 0;
    const int64_t top = bottomUp ? int64_t(rows) - sourceY - sourceHeight : sourceY;
    // top is computed in 64 bits and refused when it does not fit in int32.
    if (top < INT32_MIN || top > INT32_MAX)
        return 0;
    StretchCopy(*m_target, x, y, width, height, decoded.pixels, sourceX, static_cast<int32_t>(top),
        sourceWidth, sourceHeight, decoded.written.empty() ? nullptr : decoded.written.data());
    // Returns the requested source height, not the number of rows left after clipping.
    return sourceHeight;
}

} // namespace gdi
