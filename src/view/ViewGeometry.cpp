/*
 * Works out, in whole numbers, what the image view needs: its scroll bars and ranges, where a
 * scroll request moves, and which part of the image each paint copies where. It also gives the
 * grid lines, the strips to erase, the image point under the mouse and the sizes to store. Every
 * function takes the client rectangle, magnification and scroll positions as arguments and keeps
 * no state. Sums run in 64 bits and saturate back to 32.
 */
#include "view/ViewGeometry.h"

#include <algorithm>
#include <limits>

namespace view {

int32_t Scale(int32_t extent, int32_t mag)
{
    const int64_t scaled = int64_t(extent) * mag;
    return static_cast<int32_t>(std::clamp<int64_t>(
        scaled, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

namespace {

int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(
        v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

ScrollRanges DecideScrollBars(const Rect& client, int32_t totalWidth, int32_t totalHeight,
    int32_t vBarWidth, int32_t hBarHeight, bool vShown, bool hShown)
{
    // The In values are the room a bar already takes from the client, and the Out values the room
    // a bar not yet shown would take. dx and dy are the spare room with every shown bar removed.
    const int64_t vIn = vShown ? vBarWidth : 0;
    const int64_t vOut = vBarWidth - vIn;
    const int64_t hIn = hShown ? hBarHeight : 0;
    const int64_t hOut = hBarHeight - hIn;
    const int64_t cw = client.Width();
    const int64_t ch = client.Height();
    const int64_t dx = cw + vIn - totalWidth;
    const int64_t dy = ch + hIn - totalHeight;

    ScrollRanges ranges;
    if (dx >= 0 && dy >= 0)
        return ranges;
    // One bar suffices only when the other axis keeps at least kScrollBarMargin spare. Take a 400
    // x 300 client, no bars, bars 16 wide and an image of 500 x 290: dx is -100 and dy only 10, so
    // both bars come, with hMax 500 - 400 + 16 = 116 and vMax 290 - 300 + 16 = 6.
    if (dx >= kScrollBarMargin && dy < 0) {
        ranges.vMax = Clamp32(std::max<int64_t>(0, totalHeight - ch - hIn));
    } else if (dx < 0 && dy >= kScrollBarMargin) {
        ranges.hMax = Clamp32(std::max<int64_t>(0, totalWidth - cw - vIn));
    } else {
        ranges.hMax = Clamp32(std::max<int64_t>(0, totalWidth - cw + vOut));
        ranges.vMax = Clamp32(std::max<int64_t>(0, totalHeight - ch + hOut));
    }
    return ranges;
}

int32_t ScrollTo(ScrollCode code, int32_t position, int32_t max, int32_t lineStep, int32_t pageStep,
    int32_t thumb)
{
    switch (code) {
    case ScrollCode::LineUp:
        return Clamp32(std::max<int64_t>(0, int64_t(position) - lineStep));
    case ScrollCode::LineDown:
        return Clamp32(std::min<int64_t>(int64_t(position) + lineStep, max));
    case ScrollCode::PageUp:
        return Clamp32(std::max<int64_t>(0, int64_t(position) - pageStep));
    case ScrollCode::PageDown:
        return Clamp32(std::min<int64_t>(int64_t(position) + pageStep, max));
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack:
        return thumb;
    case ScrollCode::Top:
        return 0;
    case ScrollCode::Bottom:
        return max;
    default:
        return position;
    }
}

namespace {

// A client extent raised to whole cells, plus one cell when the part of
// the first cell scrolled off would leave the far edge short.
int64_t DestinationSpan(int64_t clientExtent, int64_t scrolledOff, int64_t mag)
{
    // Example: extent 100, mag 15, 7 scrolled off. 100 rounds up to 105, and 105 - 7 = 98 falls
    // short of 100, so the span is 120.
    int64_t span = clientExtent > 0 ? (clientExtent + mag - 1) / mag * mag : 0;
    if (span - scrolledOff < clientExtent)
        span += mag;
    return span;
}

} // namespace

DrawRects ComputeDrawRects(const Rect& client, int32_t mag, int32_t hs, int32_t vs,
    int32_t imgWidth, int32_t imgHeight, int32_t scaledWidth, int32_t scaledHeight)
{
    // A magnification below 1 counts as 1. sx is the first image column shown and rx how much of
    // it is scrolled off, so dst starts rx left of the client. With mag 15, hs 37 and a client 100
    // wide from 0: sx is 2, rx 7, dw 120, and dst runs from -7 to 113.
    const int64_t m = std::max(mag, 1);
    const int64_t sx = hs / m;
    const int64_t rx = hs % m;
    const int64_t sy = vs / m;
    const int64_t ry = vs % m;
    const int64_t dw = DestinationSpan(client.Width(), rx, m);
    const int64_t dh = DestinationSpan(client.Height(), ry, m);
    const int64_t nw = m == 1 ? imgWidth : std::min<int64_t>(dw / m, imgWidth);
    const int64_t nh = m == 1 ? imgHeight : std::min<int64_t>(dh / m, imgHeight);

    DrawRects rects;
    rects.src = { Clamp32(sx), Clamp32(sy), Clamp32(std::min<int64_t>(sx + nw, imgWidth)),
        Clamp32(std::min<int64_t>(sy + nh, imgHeight)) };
    rects.dst = { Clamp32(client.left - rx), Clamp32(client.top - ry),
        Clamp32(client.left - rx + dw), Clamp32(client.top - ry + dh) };
    // The limits are applied to the edges as they stand, as the paint always did.
    if (rects.dst.Width() > scaledWidth)
        rects.dst.right = scaledWidth;
    if (rects.dst.Height() > scaledHeight)
        rects.dst.bottom = scaledHeight;
    return rects;
}

GridLines ComputeGridLines(const Rect& dst, int32_t mag, bool gridWanted)
{
    GridLines lines;
    // Magnifications below kGridMinMagnification give no lines, which also keeps mag away from
    // zero in the divisions below.
    if (!gridWanted || mag < kGridMinMagnification)
        return lines;
    // There are width / mag lines, the k-th at left + k * mag: a destination 120 wide at mag 15
    // gets 8.
    const int32_t nx = dst.Width() / mag + 1;
    const int32_t ny = dst.Height() / mag + 1;
    for (int32_t k = 1; k < nx; ++k)
        lines.xs.push_back(dst.left + k * mag);
    for (int32_t k = 1; k < ny; ++k)
        lines.ys.push_back(dst.top + k * mag);
    return lines;
}

std::vector<Fill> EraseStrips(int32_t cw, int32_t ch, int32_t mag, int32_t imgWidth,
    int32_t imgHeight, int32_t bmpWidth, int32_t bmpHeight)
{
    std::vector<Fill> strips;
    const int32_t scaledWidth = Scale(imgWidth, mag);
    const int32_t scaledHeight = Scale(imgHeight, mag);
    // Magnified views measure the image by its scaled size, magnification 1 by the bitmap's size.
    // The lower strip stops at that width because the right strip already spans the full height.
    if (mag > 1 && cw > scaledWidth)
        strips.push_back({ scaledWidth, 0, cw, ch });
    else if (mag == 1 && cw > bmpWidth)
        strips.push_back({ bmpWidth, 0, cw, ch });
    if (mag > 1 && ch > scaledHeight)
        strips.push_back({ 0, scaledHeight, scaledWidth, ch });
    else if (mag == 1 && ch > bmpHeight)
        strips.push_back({ 0, bmpHeight, bmpWidth, ch });
    return strips;
}

ImagePoint ImagePointAt(int32_t x, int32_t y, int32_t hs, int32_t vs, int32_t mag)
{
    const int64_t m = std::max(mag, 1);
    return { Clamp32((int64_t(hs) + x) / m), Clamp32((int64_t(vs) + y) / m) };
}

std::optional<int32_t> ZoomIndexAfter(int32_t mode, int32_t index)
{
    if (mode == 1)
        return std::min(index + 1, kZoomMax);
    if (mode == 2)
        return std::max(index - 1, 0);
    return std::nullopt;
}

std::optional<int32_t> CentredScroll(
    int32_t imagePos, int32_t clientEdge, int32_t scaledExtent, int32_t mag, int32_t rangeMax)
{
    if (clientEdge >= scaledExtent)
        return std::nullopt;
    const int64_t m = std::max(mag, 1);
    // This is the image column half a client extent before imagePos, in whole cells. imagePos 40,
    // edge 300 and mag 4 give 40 - 37 = 3 cells, which is scroll 12.
    const int64_t cells = std::max<int64_t>(0, imagePos - clientEdge / (2 * m));
    return Clamp32(std::min<int64_t>(cells * m, rangeMax));
}

int32_t FrameExtentFor(int32_t wanted, int32_t frame, int32_t view)
{
    return Clamp32(int64_t(wanted) + frame - view);
}

Size StoredViewSize(int32_t clientWidth, int32_t clientHeight, const ScrollRanges& ranges,
    int32_t vBarWidth, int32_t hBarArrow)
{
    return { Clamp32(int64_t(clientWidth) + (ranges.vMax > 0 ? hBarArrow : 0)),
        Clamp32(int64_t(clientHeight) + (ranges.hMax > 0 ? vBarWidth : 0)) };
}

} // namespace view
