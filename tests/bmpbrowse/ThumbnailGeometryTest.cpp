/*
 * Table tests for bmp::ThumbnailGeometry, which fits a picture into an 80 x 80 square: the long
 * side becomes 80, and the short side becomes 80 scaled by the ratio and truncated. The short side
 * is centred, with a truncated offset.
 */
#include "bmp/ThumbnailGeometry.h"

#include <gtest/gtest.h>

namespace {

struct GeometryCase {
    int w, h;
    bmp::ThumbRect expected;
};

TEST(ThumbnailGeometry, LongSideFillsShortSideCentredAndTruncated)
{
    // For 7 x 3 the short side is 80 * 3 / 7 = 34.28, truncated to 34, with offset (80 - 34) / 2 =
    // 23; small pictures are scaled up, so 1 x 1 fills the square.
    const GeometryCase cases[] = {
        { 640, 480, { 0, 10, 80, 60 } },
        { 480, 640, { 10, 0, 60, 80 } },
        { 7, 3, { 0, 23, 80, 34 } },
        { 3, 7, { 23, 0, 34, 80 } },
        // The short side truncates to 79 and its offset, one half, to 0.
        { 1000, 999, { 0, 0, 80, 79 } },
        { 80, 80, { 0, 0, 80, 80 } },
        { 1, 1, { 0, 0, 80, 80 } },
        { 4000, 4000, { 0, 0, 80, 80 } },
        // A short side of 0: nothing is drawn, the square stays white.
        { 100, 1, { 0, 40, 80, 0 } },
        { 1, 100, { 40, 0, 0, 80 } },
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const bmp::ThumbRect r = bmp::ThumbnailGeometry(c.w, c.h);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}

TEST(ThumbnailGeometry, SizesThatAreNotPositiveDrawNothing)
{
    // Any side of zero or less gives the empty ThumbRect.
    for (auto [w, h] : { std::pair { 0, 10 }, { 10, 0 }, { -5, 5 }, { 5, -5 } })
        EXPECT_EQ(bmp::ThumbnailGeometry(w, h), bmp::ThumbRect {});
}

} // namespace
