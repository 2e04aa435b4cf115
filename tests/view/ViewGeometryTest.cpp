/*
 * Tests the pure geometry behind the zoomable image view. It covers which scroll bars to show and
 * their ranges, how each scroll code moves a position, the source and destination rectangles of a
 * zoomed paint, and where grid lines fall. It also covers which strips around the image to erase,
 * how a client point maps to an image pixel, zoom steps, centring, stored sizes and overflow.
 * Every function takes plain numbers, so each case is a worked example.
 */
#include "view/ViewGeometry.h"

#include <gtest/gtest.h>

namespace {

using namespace view;

constexpr int32_t kBar = 17; // a scroll-bar extent

TEST(DecideScrollBars, DecisionTable)
{
    // cw and ch are the client size as passed, already reduced by any bar flagged as shown;
    // expected holds hMax, then vMax.
    struct Case {
        const char* what;
        int32_t cw, ch, total_w, total_h;
        bool vShown, hShown;
        ScrollRanges expected;
    };
    // For 500 x 495 against 640 x 480, the horizontal bar is needed and its 17 rows leave 478 <
    // 480, so vMax is 2 and the vertical bar takes 17 from the width: hMax 157. At 499 the height
    // left is 482, so vMax is held at 0 while the width still pays for the vertical bar.
    const Case cases[] = {
        { "fits", 700, 500, 640, 480, false, false, { 0, 0 } },
        { "fits exactly", 640, 480, 640, 480, false, false, { 0, 0 } },
        { "too tall, room across", 700, 400, 640, 480, false, false, { 0, 80 } },
        { "too wide, room down", 1000, 1100, 1280, 960, false, false, { 280, 0 } },
        { "too wide, dy 0..19: both", 500, 495, 640, 480, false, false, { 140 + kBar, kBar - 15 } },
        { "too wide, dy 19: both, the range held at 0", 500, 499, 640, 480, false, false,
            { 140 + kBar, 0 } },
        { "too wide, dy 20: one", 500, 500, 640, 480, false, false, { 140, 0 } },
        { "too tall, dx 0..19: both", 650, 400, 640, 480, false, false, { kBar - 10, 80 + kBar } },
        { "too tall, dx 20: one", 660, 400, 640, 480, false, false, { 0, 80 } },
        { "too big both ways", 300, 200, 640, 480, false, false, { 340 + kBar, 280 + kBar } },
        // With the bars shown the client is smaller; the allowances give it back.
        { "vertical shown, now fits", 700 - kBar, 500, 640, 480, true, false, { 0, 0 } },
        { "both shown, stays both", 300 - kBar, 200 - kBar, 640, 480, true, true,
            { 340 + kBar, 280 + kBar } },
        { "horizontal shown, one stays", 1000, 1100 - kBar, 1280, 960, false, true, { 280, 0 } },
    };
    for (const Case& c : cases) {
        const ScrollRanges got = DecideScrollBars(
            { 0, 0, c.cw, c.ch }, c.total_w, c.total_h, kBar, kBar, c.vShown, c.hShown);
        EXPECT_EQ(got.hMax, c.expected.hMax) << c.what;
        EXPECT_EQ(got.vMax, c.expected.vMax) << c.what;
    }
}

// The decision does not change once the bars it chose are shown.
TEST(DecideScrollBars, StableOnceTheBarsAreShown)
{
    // Sweeps client sizes around 640 x 480 in steps of 3, crossing the sizes where one bar or both
    // appear.
    for (int32_t cw = 600; cw <= 680; cw += 3)
        for (int32_t ch = 440; ch <= 520; ch += 3) {
            const ScrollRanges first
                = DecideScrollBars({ 0, 0, cw, ch }, 640, 480, kBar, kBar, false, false);
            const bool v = first.vMax > 0;
            const bool h = first.hMax > 0;
            const ScrollRanges again = DecideScrollBars(
                { 0, 0, cw - (v ? kBar : 0), ch - (h ? kBar : 0) }, 640, 480, kBar, kBar, v, h);
            EXPECT_EQ(again, first) << cw << "x" << ch;
        }
}

TEST(ScrollTo, EveryCode)
{
    struct Case {
        ScrollCode code;
        int32_t position, max, thumb, expected;
    };
    // A line moves by 1 and a page by 10, clamped to 0..max; both thumb codes take the thumb
    // value, while EndScroll and unknown codes keep the position.
    const Case cases[] = {
        { ScrollCode::LineUp, 5, 100, 0, 4 },
        { ScrollCode::LineUp, 0, 100, 0, 0 },
        { ScrollCode::LineDown, 5, 100, 0, 6 },
        { ScrollCode::LineDown, 100, 100, 0, 100 },
        { ScrollCode::PageUp, 25, 100, 0, 15 },
        { ScrollCode::PageUp, 4, 100, 0, 0 },
        { ScrollCode::PageDown, 25, 100, 0, 35 },
        { ScrollCode::PageDown, 95, 100, 0, 100 },
        { ScrollCode::ThumbPosition, 5, 100, 77, 77 },
        { ScrollCode::ThumbTrack, 5, 100, 33, 33 },
        { ScrollCode::Top, 50, 100, 0, 0 },
        { ScrollCode::Bottom, 50, 100, 0, 100 },
        { ScrollCode::EndScroll, 50, 100, 7, 50 },
        { static_cast<ScrollCode>(42), 50, 100, 7, 50 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollTo(c.code, c.position, c.max, kLineStep, kPageStep, c.thumb), c.expected)
            << int(c.code) << " from " << c.position;
}

// Every client pixel that shows part of the image must lie in the
// destination, and the nearest-pixel stretch of the source onto it must
// pick the image pixel under it: (scroll + client) / M.
TEST(ComputeDrawRects, CoverEveryVisibleCellWithTheRightPixel)
{
    const int32_t imgW = 37;
    const int32_t imgH = 23;
    // Scroll positions step by mag / 3 + 1 so that several offsets inside a cell are hit; the
    // vertical scroll is half the horizontal one, or 0 once that would pass the image.
    for (const int32_t mag : kZoomTable) {
        for (const int32_t cw : { 1, 29, 100, 333 }) {
            const int32_t ch = cw / 2 + 1;
            const int32_t scaledW = imgW * mag;
            const int32_t scaledH = imgH * mag;
            for (int32_t hs = 0; hs <= std::max(0, scaledW - cw); hs += std::max(1, mag / 3 + 1)) {
                const int32_t vs = hs / 2 < scaledH ? hs / 2 : 0;
                const DrawRects r
                    = ComputeDrawRects({ 0, 0, cw, ch }, mag, hs, vs, imgW, imgH, scaledW, scaledH);
                // At factor 1 only the source origin is checked, and it must equal the scroll
                // position.
                if (mag == 1) {
                    EXPECT_EQ(r.src.left, hs);
                    EXPECT_EQ(r.src.top, vs);
                    continue;
                }
                for (int32_t cy = 0; cy < ch; ++cy)
                    for (int32_t cx = 0; cx < cw; ++cx) {
                        const int64_t dx = int64_t(hs) + cx;
                        const int64_t dy = int64_t(vs) + cy;
                        if (dx >= scaledW || dy >= scaledH)
                            continue;
                        ASSERT_TRUE(cx >= r.dst.left && cx < r.dst.right && cy >= r.dst.top
                            && cy < r.dst.bottom)
                            << "M " << mag << " cw " << cw << " hs " << hs << " at " << cx;
                        // Maps the client pixel back through an integer stretch, as a
                        // nearest-pixel blit would: for M 4 and hs 10, cx 0 is display pixel 10,
                        // which is image pixel 2.
                        const int64_t px
                            = r.src.left + int64_t(cx - r.dst.left) * r.src.Width() / r.dst.Width();
                        const int64_t py
                            = r.src.top + int64_t(cy - r.dst.top) * r.src.Height() / r.dst.Height();
                        ASSERT_EQ(px, dx / mag) << "M " << mag << " cw " << cw << " hs " << hs;
                        ASSERT_EQ(py, dy / mag) << "M " << mag << " cw " << cw << " vs " << vs;
                    }
                // Only the cells in view, plus at most one of margin.
                EXPECT_LE(r.src.Width(), cw / mag + 2);
            }
        }
    }
}

TEST(ComputeDrawRects, SteppedExample)
{
    // M 4, scrolled 10 across: first cell 2 with 2 display pixels off.
    const DrawRects r = ComputeDrawRects({ 0, 0, 30, 20 }, 4, 10, 0, 100, 100, 400, 400);
    // Eight cells from 2 span -2 + 8 * 4 = 30, exactly the width; the height needs 20 / 4 = 5
    // cells.
    EXPECT_EQ(r.src, (Rect { 2, 0, 10, 5 }));
    EXPECT_EQ(r.dst, (Rect { -2, 0, 30, 20 }));
    // 31 across: 32 - 2 falls short of 31, so one more cell.
    const DrawRects wider = ComputeDrawRects({ 0, 0, 31, 20 }, 4, 10, 0, 100, 100, 400, 400);
    EXPECT_EQ(wider.src, (Rect { 2, 0, 11, 5 }));
    EXPECT_EQ(wider.dst, (Rect { -2, 0, 34, 20 }));
}

TEST(ComputeGridLines, OnlyAtFifteenThirtyAndFiftyOnCellBoundaries)
{
    for (const int32_t mag : kZoomTable) {
        // Seven whole cells plus 3 % mag pixels, e.g. 7 * 15 + 3 = 108 at M 15, so at most factors
        // the scroll stops part-way into a cell.
        const int32_t hs = 7 * mag + 3 % mag;
        const DrawRects r
            = ComputeDrawRects({ 0, 0, 400, 300 }, mag, hs, 0, 100, 100, 100 * mag, 100 * mag);
        const GridLines lines = ComputeGridLines(r.dst, mag, true);
        const bool drawn = mag == 15 || mag == 30 || mag == 50;
        EXPECT_EQ(!lines.xs.empty(), drawn) << mag;
        // With the grid switched off there are no lines at any factor.
        EXPECT_TRUE(ComputeGridLines(r.dst, mag, false).xs.empty());
        for (const int32_t x : lines.xs)
            EXPECT_EQ((hs + x) % mag, 0) << "vertical line off a cell boundary at M " << mag;
        for (size_t i = 1; i < lines.xs.size(); ++i)
            EXPECT_EQ(lines.xs[i] - lines.xs[i - 1], mag);
        if (drawn) {
            EXPECT_GE(lines.xs.back(), 400 - mag) << "lines run to the client's right edge";
        }
    }
}

TEST(EraseStrips, TheCasesOfTheTable)
{
    using Strips = std::vector<Fill>;
    // Client 700 x 500 over a 640 x 480 image at 1 gives a right strip the full client height and
    // a bottom strip under the image only.
    EXPECT_EQ(EraseStrips(700, 500, 1, 640, 480, 640, 480),
        (Strips { { 640, 0, 700, 500 }, { 0, 480, 640, 500 } }));
    // At 2 the image is 1280 x 960, wider than the client, so only the strip below it remains,
    // still 1280 wide.
    EXPECT_EQ(EraseStrips(1000, 1100 - kBar, 2, 640, 480, 640, 480),
        (Strips { { 0, 960, 1280, 1100 - kBar } }));
    EXPECT_EQ(EraseStrips(600, 400, 1, 640, 480, 640, 480), Strips {});
    // At 1 the canvas size counts, above 1 the scaled image.
    EXPECT_EQ(EraseStrips(700, 400, 1, 300, 200, 650, 480), (Strips { { 650, 0, 700, 400 } }));
    // At 2 the 300 x 200 image scales to 600 x 400, and the strips start there, not at the 650 x
    // 480 canvas.
    EXPECT_EQ(EraseStrips(700, 500, 2, 300, 200, 650, 480),
        (Strips { { 600, 0, 700, 500 }, { 0, 400, 600, 500 } }));
}

TEST(ImagePointAt, ScrolledAtFourReadsTwentySeven)
{
    // (100 + 10) / 4 = 27; at 50, client 49 is still image pixel 0 and client 50 starts pixel 1.
    EXPECT_EQ(ImagePointAt(10, 0, 100, 0, 4), (ImagePoint { 27, 0 }));
    EXPECT_EQ(ImagePointAt(3, 7, 0, 0, 1), (ImagePoint { 3, 7 }));
    EXPECT_EQ(ImagePointAt(49, 50, 0, 0, 50), (ImagePoint { 0, 1 }));
}

TEST(ZoomIndexAfter, StepsAndEnds)
{
    // Code 1 steps the index up and code 2 steps it down, stopping at 0; six steps up from 0 reach
    // factor 50, the next returns kZoomMax, and any other code gives no index.
    int32_t index = 0;
    for (int i = 0; i < 6; ++i)
        index = *ZoomIndexAfter(1, index);
    EXPECT_EQ(kZoomTable[size_t(index)], 50);
    EXPECT_EQ(ZoomIndexAfter(1, index), kZoomMax);
    EXPECT_EQ(ZoomIndexAfter(2, 0), 0);
    EXPECT_EQ(ZoomIndexAfter(2, 3), 2);
    EXPECT_FALSE(ZoomIndexAfter(0, 3));
    EXPECT_FALSE(ZoomIndexAfter(3, 3));
}

TEST(CentredScroll, BringsThePointToTheMiddleWithinTheRange)
{
    // 640 wide at 4 in a client 400 wide: range 2160.
    EXPECT_EQ(CentredScroll(100, 400, 2560, 4, 2160), (100 - 400 / 8) * 4);
    EXPECT_EQ(CentredScroll(10, 400, 2560, 4, 2160), 0);
    EXPECT_EQ(CentredScroll(630, 400, 2560, 4, 2160), 2160);
    EXPECT_FALSE(CentredScroll(100, 2560, 2560, 4, 0)) << "fits: left to the bar update";
}

TEST(StoredViewSize, AddsTheRoomOfEachShownBar)
{
    // A horizontal range above 0 adds the fourth argument to the height, and a vertical one adds
    // the fifth to the width: 483 + 17 = 500 and 383 + 17 = 400.
    EXPECT_EQ(StoredViewSize(483, 383, { 10, 10 }, kBar, kBar), (Size { 500, 400 }));
    EXPECT_EQ(StoredViewSize(483, 400, { 0, 10 }, kBar, 16), (Size { 499, 400 }));
    EXPECT_EQ(StoredViewSize(500, 383, { 10, 0 }, 18, kBar), (Size { 500, 401 }));
    EXPECT_EQ(StoredViewSize(500, 400, { 0, 0 }, kBar, kBar), (Size { 500, 400 }));
}

TEST(FrameExtentFor, MakesUpTheDifference)
{
    // Returns the wanted extent plus the frame minus client difference: 512 + (1000 - 980) = 532.
    EXPECT_EQ(FrameExtentFor(512, 1000, 980), 532);
    EXPECT_EQ(FrameExtentFor(512, 532, 510), 534);
}

TEST(Scale, HeldBelowOverflow)
{
    EXPECT_EQ(Scale(640, 50), 32000);
    // 640 * 50 = 32000, while a product past the int32 range is held at its maximum.
    EXPECT_EQ(Scale(0x7FFFFFFF, 50), 0x7FFFFFFF);
}

} // namespace
