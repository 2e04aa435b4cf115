#pragma once

// The arithmetic of the image view, kept apart from the widget so that it
// can be checked case by case. Three units meet here:
//   image pixels   - coordinates in the board image (ix, iy);
//   display pixels - image pixels times the magnification M; scroll
//                    positions and ranges count these;
//   client pixels  - device coordinates in the view's client area, the
//                    widget without its scroll bars, (0, 0) top left.
// Image pixel (ix, iy) covers display pixels ix*M .. ix*M + M - 1 across
// and iy*M .. iy*M + M - 1 down.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace view {

// The magnifications, display pixels per image pixel.
inline constexpr std::array<int32_t, 7> kZoomTable { 1, 2, 4, 8, 15, 30, 50 };
inline constexpr int32_t kZoomMax = 6;
// Room kept for the other scroll bar when only one is wanted.
inline constexpr int32_t kScrollBarMargin = 20;
// The grid is drawn from this magnification up: 15, 30 and 50.
inline constexpr int32_t kGridMinMagnification = 10;
inline constexpr int32_t kPageStep = 10; // display pixels
inline constexpr int32_t kLineStep = 1; // display pixels

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

// An extent times the magnification, held below overflow.
int32_t Scale(int32_t extent, int32_t mag);

// Scroll-bar maxima (display pixels); 0 means the bar is hidden.
struct ScrollRanges {
    int32_t hMax = 0;
    int32_t vMax = 0;
    bool operator==(const ScrollRanges&) const = default;
};

// Which bars the view needs for a scaled image of total width x height in
// the client rectangle `client` (client pixels, as it is with the bars now
// shown). `vBarWidth` is the vertical bar's width, `hBarHeight` the
// horizontal bar's height; `vShown`, `hShown` whether they are shown now.
ScrollRanges DecideScrollBars(const Rect& client, int32_t totalWidth, int32_t totalHeight,
    int32_t vBarWidth, int32_t hBarHeight, bool vShown, bool hShown);

// Scroll-bar request codes, numbered as the platform numbers them (left and
// up share their values, as do right and down).
enum class ScrollCode {
    LineUp = 0,
    LineDown = 1,
    PageUp = 2,
    PageDown = 3,
    ThumbPosition = 4,
    ThumbTrack = 5,
    Top = 6,
    Bottom = 7,
    EndScroll = 8,
};

// The new scroll position (display pixels) for a request on a bar at
// `position` with range 0..`max`; `thumb` is the position a thumb request
// carries. Codes without a rule leave the position as it is.
int32_t ScrollTo(ScrollCode code, int32_t position, int32_t max, int32_t lineStep, int32_t pageStep,
    int32_t thumb);

// The source rectangle in canvas (image) pixels and the destination in
// client pixels of one paint, for scroll positions hs, vs in display pixels.
struct DrawRects {
    Rect src;
    Rect dst;
};
DrawRects ComputeDrawRects(const Rect& client, int32_t mag, int32_t hs, int32_t vs,
    int32_t imgWidth, int32_t imgHeight, int32_t scaledWidth, int32_t scaledHeight);

// The grid's line positions in client pixels: x of each vertical line and
// y of each horizontal one, one cell apart from the destination's corner,
// the destination's own edges left out. Empty unless the grid is wanted
// and the magnification reaches kGridMinMagnification.
struct GridLines {
    std::vector<int32_t> xs;
    std::vector<int32_t> ys;
};
GridLines ComputeGridLines(const Rect& dst, int32_t mag, bool gridWanted);

// A white fill: origin and extents in client pixels; extents may reach
// past the client area (the fill is clipped there).
struct Fill {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const Fill&) const = default;
};
// The strips of a client area cw x ch that the image does not cover: at
// most one to the right and one below.
std::vector<Fill> EraseStrips(int32_t cw, int32_t ch, int32_t mag, int32_t imgWidth,
    int32_t imgHeight, int32_t bmpWidth, int32_t bmpHeight);

// The image point under client point (x, y) with the view scrolled to
// (hs, vs) display pixels: integer division by M.
struct ImagePoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const ImagePoint&) const = default;
};
ImagePoint ImagePointAt(int32_t x, int32_t y, int32_t hs, int32_t vs, int32_t mag);

// The zoom index after a click-zoom of `mode` (1 in, 2 out) from `index`,
// held within the table; nullopt for any other mode.
std::optional<int32_t> ZoomIndexAfter(int32_t mode, int32_t index);

// The scroll position (display pixels) that brings image coordinate
// `imagePos` to the middle of a client extent ending at `clientEdge`, held
// to 0..`rangeMax`; nullopt when the scaled image fits (the position is
// then the scroll-bar update's to set).
std::optional<int32_t> CentredScroll(
    int32_t imagePos, int32_t clientEdge, int32_t scaledExtent, int32_t mag, int32_t rangeMax);

// The frame size that gives the view `wanted` client pixels along one
// axis, when a frame of `frame` gives it `view`.
int32_t FrameExtentFor(int32_t wanted, int32_t frame, int32_t view);

// The view size stored at exit: the client area plus the room of each
// shown bar, so that the next start gets the same image area.
struct Size {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const Size&) const = default;
};
Size StoredViewSize(int32_t clientWidth, int32_t clientHeight, const ScrollRanges& ranges,
    int32_t vBarWidth, int32_t hBarArrow);

} // namespace view
