#include "platform/gdi/DeviceContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using gdi::Bitmap;
using gdi::DeviceContext;
using gdi::Pixel;

// A bitmap whose every pixel tells where it is.
Bitmap Numbered(int32_t width, int32_t height)
{
    Bitmap bitmap;
    EXPECT_TRUE(bitmap.Create(width, height));
    Pixel* bits = bitmap.Bits();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bits[y * width + x] = 0xFF000000u | uint32_t(y << 12) | uint32_t(x);
    return bitmap;
}

Bitmap Filled(int32_t width, int32_t height, Pixel colour)
{
    Bitmap bitmap;
    EXPECT_TRUE(bitmap.Create(width, height));
    std::fill_n(bitmap.Bits(), width * height, colour);
    return bitmap;
}

constexpr Pixel kGrey = 0xFF808080u;

struct StretchCase {
    int32_t x, y, w, h, sx, sy, sw, sh;
};

// Each destination pixel against the rule: source pixel floor(i*sw/w),
// drawn only when both pixels lie inside their bitmaps.
TEST(StretchBlt, MatchesThePerPixelNearestRule)
{
    const StretchCase cases[] = {
        { 0, 0, 40, 30, 0, 0, 20, 15 }, // x2
        { -7, -3, 150, 100, 2, 1, 3, 2 }, // x50 scrolled into a cell
        { 5, 4, 31, 17, 3, 2, 7, 5 }, // uneven ratio
        { 0, 0, 20, 20, 15, 10, 10, 10 }, // source runs off the bitmap
        { 30, 20, 45, 45, -4, -2, 9, 9 }, // source starts before it, dest past the edge
        { 0, 0, 10, 10, 0, 0, 20, 20 }, // shrinking
        { 1, 1, 38, 28, 0, 0, 20, 15 }, // 1:1 span copy along rows only
        { 0, 0, 20, 15, 0, 0, 20, 15 }, // 1:1
    };
    const Bitmap source = Numbered(20, 15);
    for (const StretchCase& c : cases) {
        Bitmap target = Filled(40, 30, kGrey);
        DeviceContext dst(target);
        DeviceContext src;
        Bitmap sourceCopy = source;
        src.SelectBitmap(&sourceCopy);
        ASSERT_TRUE(dst.StretchBlt(c.x, c.y, c.w, c.h, src, c.sx, c.sy, c.sw, c.sh));
        for (int32_t ty = 0; ty < 30; ++ty) {
            for (int32_t tx = 0; tx < 40; ++tx) {
                Pixel expected = kGrey;
                const int64_t i = tx - c.x;
                const int64_t j = ty - c.y;
                if (i >= 0 && i < c.w && j >= 0 && j < c.h) {
                    const int64_t px = c.sx + i * c.sw / c.w;
                    const int64_t py = c.sy + j * c.sh / c.h;
                    if (px >= 0 && px < 20 && py >= 0 && py < 15)
                        expected = source.At(int32_t(px), int32_t(py));
                }
                ASSERT_EQ(target.At(tx, ty), expected)
                    << "case " << c.x << "," << c.y << " " << c.w << "x" << c.h << " from " << c.sx
                    << "," << c.sy << " " << c.sw << "x" << c.sh << " at " << tx << "," << ty;
            }
        }
    }
}

TEST(BitBlt, CopiesTheOverlapOfBothBitmapsOnly)
{
    const Bitmap source = Numbered(10, 8);
    Bitmap sourceCopy = source;
    Bitmap target = Filled(12, 12, kGrey);
    DeviceContext dst(target);
    DeviceContext src;
    src.SelectBitmap(&sourceCopy);
    ASSERT_TRUE(dst.BitBlt(-2, 3, 20, 20, src, 4, 1));
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            const int32_t sx = x + 2 + 4;
            const int32_t sy = y - 3 + 1;
            const bool inside = y >= 3 && sx < 10 && sy < 8;
            EXPECT_EQ(target.At(x, y), inside ? source.At(sx, sy) : kGrey) << x << "," << y;
        }
}

TEST(PatBlt, WhitensTheClippedRectangle)
{
    Bitmap target = Filled(8, 6, kGrey);
    DeviceContext dc(target);
    ASSERT_TRUE(dc.PatBlt(5, -2, 100, 4, gdi::PatternOp::Whiteness));
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(target.At(x, y), (x >= 5 && y < 2) ? gdi::kWhite : kGrey);
}

TEST(PatBlt, WithoutABitmapDrawsNothing)
{
    DeviceContext dc;
    EXPECT_FALSE(dc.PatBlt(0, 0, 10, 10, gdi::PatternOp::Whiteness));
}

// Lines leave out their last point, in both directions, and XOR twice
// restores what lay under them.
TEST(LineTo, LeavesOutTheLastPointAndXorInverts)
{
    Bitmap target = Filled(10, 10, 0xFF102030u);
    DeviceContext dc(target);
    dc.SetLineMode(gdi::LineMode::XorPen);
    dc.SelectPen({ gdi::kWhite });
    dc.MoveTo(3, 11); // from below the bitmap up to the top row
    dc.LineTo(3, 0);
    dc.MoveTo(11, 4);
    dc.LineTo(0, 4);
    const Pixel inverted = 0xFFEFDFCFu;
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            const bool onV = x == 3 && y >= 1;
            const bool onH = y == 4 && x >= 1;
            const Pixel expected = (onV != onH) ? inverted : 0xFF102030u;
            EXPECT_EQ(target.At(x, y), expected) << x << "," << y;
        }
    EXPECT_EQ(dc.MoveTo(0, 0), QPoint(0, 4));
}

TEST(LineTo, DiagonalStopsBeforeTheEnd)
{
    Bitmap target = Filled(6, 6, gdi::kBlack);
    DeviceContext dc(target);
    dc.SelectPen({ gdi::kWhite });
    dc.MoveTo(0, 0);
    dc.LineTo(4, 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(target.At(i, i), gdi::kWhite);
    EXPECT_EQ(target.At(4, 4), gdi::kBlack);
}

TEST(Bitmap, RefusesSizesBeforeAllocating)
{
    Bitmap bitmap;
    EXPECT_FALSE(bitmap.Create(0, 10));
    EXPECT_FALSE(bitmap.Create(10, -1));
    EXPECT_FALSE(bitmap.Create(40000, 2));
    EXPECT_FALSE(bitmap.Create(30000, 30000));
    EXPECT_TRUE(bitmap.IsNull());
    EXPECT_TRUE(bitmap.Create(3, 2));
    EXPECT_EQ(bitmap.At(2, 1), gdi::kBlack);
}

// Creating again at the same size keeps the storage and starts black again;
// a copy that shares the pixels keeps them, and Allocate keeps the pixels.
TEST(Bitmap, CreateAgainReusesUnsharedStorage)
{
    Bitmap bitmap;
    ASSERT_TRUE(bitmap.Create(4, 3));
    gdi::DeviceContext(bitmap).PatBlt(0, 0, 4, 3, gdi::PatternOp::Whiteness);
    const gdi::Pixel* storage = std::as_const(bitmap).Bits();
    ASSERT_TRUE(bitmap.Allocate(4, 3));
    EXPECT_EQ(std::as_const(bitmap).Bits(), storage);
    EXPECT_EQ(bitmap.At(3, 2), gdi::kWhite);
    ASSERT_TRUE(bitmap.Create(4, 3));
    EXPECT_EQ(std::as_const(bitmap).Bits(), storage);
    EXPECT_EQ(bitmap.At(3, 2), gdi::kBlack);

    gdi::DeviceContext(bitmap).PatBlt(0, 0, 4, 3, gdi::PatternOp::Whiteness);
    const Bitmap copy = bitmap;
    EXPECT_TRUE(copy.SharesPixelsWith(bitmap));
    EXPECT_FALSE(bitmap.OwnsPixels());
    ASSERT_TRUE(bitmap.Create(4, 3));
    EXPECT_EQ(bitmap.At(0, 0), gdi::kBlack);
    EXPECT_EQ(copy.At(0, 0), gdi::kWhite);
    EXPECT_FALSE(copy.SharesPixelsWith(bitmap));

    ASSERT_TRUE(bitmap.Create(5, 3));
    EXPECT_EQ(bitmap.Width(), 5);
    EXPECT_EQ(bitmap.At(4, 2), gdi::kBlack);
}

// A blit of a bitmap's pixels onto a bitmap that shares them, at the same
// place, leaves both sharing; anywhere else it writes (and unshares) as usual.
TEST(BitBlt, OntoSharedPixelsAtTheSamePlaceChangesNothing)
{
    Bitmap source;
    ASSERT_TRUE(source.Create(4, 2));
    source.Bits()[0] = gdi::kWhite;
    Bitmap target = source;
    gdi::DeviceContext from(source);
    gdi::DeviceContext to(target);
    EXPECT_TRUE(to.BitBlt(0, 0, 4, 2, from, 0, 0));
    EXPECT_TRUE(target.SharesPixelsWith(source));
    EXPECT_TRUE(to.BitBlt(1, 0, 3, 2, from, 0, 0));
    EXPECT_FALSE(target.SharesPixelsWith(source));
    EXPECT_EQ(target.At(1, 0), gdi::kWhite);
    EXPECT_EQ(target.At(0, 0), gdi::kWhite);
    EXPECT_EQ(source.At(1, 0), gdi::kBlack);
}

} // namespace

namespace {

// One pass down the rows paints what the lines drawn one by one paint,
// duplicates and lines off the bitmap included.
TEST(DrawVerticalLines, SamePixelsAsLineByLine)
{
    const std::vector<int32_t> xs { -3, 0, 4, 4, 9, 15 };
    for (const auto& [from, to] : std::vector<std::pair<int32_t, int32_t>> {
             { 13, 0 }, { 0, 13 }, { 5, 5 }, { -4, 3 }, { 20, 11 } }) {
        for (const gdi::LineMode mode : { gdi::LineMode::XorPen, gdi::LineMode::CopyPen }) {
            Bitmap one = Numbered(10, 12);
            Bitmap batch = Numbered(10, 12);
            DeviceContext a(one);
            DeviceContext b(batch);
            for (DeviceContext* dc : { &a, &b }) {
                dc->SetLineMode(mode);
                dc->SelectPen({ 0xFF00FF0Fu });
            }
            for (const int32_t x : xs) {
                a.MoveTo(x, from);
                a.LineTo(x, to);
            }
            b.DrawVerticalLines(xs, from, to);
            for (int32_t y = 0; y < 12; ++y)
                for (int32_t x = 0; x < 10; ++x)
                    ASSERT_EQ(one.At(x, y), batch.At(x, y))
                        << from << "->" << to << " at " << x << "," << y;
            EXPECT_EQ(a.MoveTo(0, 0), b.MoveTo(0, 0));
        }
    }
}

} // namespace
