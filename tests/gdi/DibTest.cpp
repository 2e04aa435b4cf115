#include "platform/gdi/Dib.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using gdi::Bitmap;
using gdi::MakePixel;
using gdi::Pixel;

// A BITMAPINFO with its colour table, and the bits apart from it.
struct TestDib {
    std::vector<uint8_t> info;
    std::vector<uint8_t> bits;

    TestDib(int32_t width, int32_t height, uint16_t bitCount, uint32_t compression = 0,
        int32_t tableEntries = -1)
    {
        if (tableEntries < 0)
            tableEntries = bitCount <= 8 ? 1 << bitCount : 0;
        info.resize(sizeof(DibInfoHeader) + 4 * size_t(tableEntries));
        DibInfoHeader header {};
        header.biSize = sizeof header;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = bitCount;
        header.biCompression = compression;
        std::memcpy(info.data(), &header, sizeof header);
        for (int32_t i = 0; i < tableEntries; ++i) { // entry i: red i, green 2i, blue 255-i
            uint8_t* quad = info.data() + sizeof header + 4 * i;
            quad[0] = uint8_t(255 - i);
            quad[1] = uint8_t(2 * i);
            quad[2] = uint8_t(i);
        }
        if (compression == 0)
            bits.assign(DibRowBytes(width, bitCount) * size_t(height < 0 ? -height : height), 0);
    }
    DibInfoHeader& Header() { return *reinterpret_cast<DibInfoHeader*>(info.data()); }
    const DibInfo* Info() const { return reinterpret_cast<const DibInfo*>(info.data()); }
    void SetStream(std::vector<uint8_t> stream)
    {
        bits = std::move(stream);
        Header().biSizeImage = uint32_t(bits.size());
    }
};

Pixel TableColour(int32_t i)
{
    return MakePixel(uint8_t(i), uint8_t(2 * i), uint8_t(255 - i));
}

Bitmap Decode(const TestDib& dib)
{
    Bitmap out;
    EXPECT_TRUE(
        gdi::CreateBitmapFromDib(dib.Info(), dib.bits.data(), gdi::DibColors::Rgb, nullptr, out));
    return out;
}

TEST(Dib, TwentyFourBitRowsAreStoredBottomUp)
{
    TestDib dib(3, 2, 24);
    // Stored row 0 is the bottom row; each row is 9 bytes padded to 12.
    const uint8_t bottom[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    const uint8_t top[] = { 10, 11, 12, 13, 14, 15, 16, 17, 18 };
    std::memcpy(dib.bits.data(), bottom, 9);
    std::memcpy(dib.bits.data() + 12, top, 9);
    const Bitmap out = Decode(dib);
    EXPECT_EQ(out.At(0, 1), MakePixel(3, 2, 1));
    EXPECT_EQ(out.At(2, 1), MakePixel(9, 8, 7));
    EXPECT_EQ(out.At(0, 0), MakePixel(12, 11, 10));
    EXPECT_EQ(out.At(1, 0), MakePixel(15, 14, 13));
}

TEST(Dib, TopDownRowsAreStoredTopFirst)
{
    TestDib dib(1, -2, 8);
    dib.bits[0] = 7; // top
    dib.bits[4] = 9;
    const Bitmap out = Decode(dib);
    EXPECT_EQ(out.At(0, 0), TableColour(7));
    EXPECT_EQ(out.At(0, 1), TableColour(9));
}

TEST(Dib, IndexedPixelsGoThroughTheColourTable)
{
    TestDib one(10, 1, 1);
    one.bits[0] = 0b10100000;
    one.bits[1] = 0b01000000; // pixel 9
    const Bitmap a = Decode(one);
    EXPECT_EQ(a.At(0, 0), TableColour(1));
    EXPECT_EQ(a.At(1, 0), TableColour(0));
    EXPECT_EQ(a.At(2, 0), TableColour(1));
    EXPECT_EQ(a.At(9, 0), TableColour(1));

    TestDib four(3, 1, 4);
    four.bits[0] = 0xA3;
    four.bits[1] = 0xF0;
    const Bitmap b = Decode(four);
    EXPECT_EQ(b.At(0, 0), TableColour(0xA));
    EXPECT_EQ(b.At(1, 0), TableColour(3));
    EXPECT_EQ(b.At(2, 0), TableColour(0xF));

    // A short table (biClrUsed 4): indices past it are black.
    TestDib eight(2, 1, 8, 0, 4);
    eight.Header().biClrUsed = 4;
    eight.bits[0] = 3;
    eight.bits[1] = 200;
    const Bitmap c = Decode(eight);
    EXPECT_EQ(c.At(0, 0), TableColour(3));
    EXPECT_EQ(c.At(1, 0), gdi::kBlack);
}

TEST(Dib, PaletteIndicesReferToTheSelectedPalette)
{
    TestDib dib(2, 1, 1, 0, 0);
    dib.info.resize(dib.info.size() + 4);
    const uint16_t indices[] = { 2, 0 };
    std::memcpy(dib.info.data() + sizeof(DibInfoHeader), indices, sizeof indices);
    dib.bits[0] = 0b01000000;
    const gdi::Palette palette({ MakePixel(1, 1, 1), MakePixel(2, 2, 2), MakePixel(3, 3, 3) });
    Bitmap out;
    ASSERT_TRUE(gdi::CreateBitmapFromDib(
        dib.Info(), dib.bits.data(), gdi::DibColors::PaletteIndices, &palette, out));
    EXPECT_EQ(out.At(0, 0), MakePixel(3, 3, 3));
    EXPECT_EQ(out.At(1, 0), MakePixel(1, 1, 1));
}

// RLE8: runs, an absolute run with its pad byte, a delta, end of line and
// end of bitmap; rows count from the bottom.
TEST(Dib, Rle8StreamPaintsWhatItNamesAndSkipsTheRest)
{
    TestDib dib(6, 3, 8, DIB_COMPRESSION_RLE8);
    dib.SetStream({
        3, 5, // bottom row: 5 5 5
        0, 3, 7, 8, 9, 0, // absolute 7 8 9 + pad
        0, 0, // end of line
        0, 2, 2, 1, // delta: skip row 1, land at x 2 of row 2
        2, 4, // 4 4 at x 2,3 of the top row
        0, 1, // end of bitmap
        9, 9, // never read
    });
    Bitmap target;
    ASSERT_TRUE(target.Create(6, 3));
    std::fill_n(target.Bits(), 18, gdi::kWhite);
    gdi::DeviceContext dc(target);
    ASSERT_EQ(
        dc.StretchDIBits(0, 0, 6, 3, 0, 0, 6, 3, dib.bits.data(), dib.Info(), gdi::DibColors::Rgb),
        3);
    const int32_t expectedBottom[] = { 5, 5, 5, 7, 8, 9 };
    for (int32_t x = 0; x < 6; ++x) {
        EXPECT_EQ(target.At(x, 2), TableColour(expectedBottom[x]));
        EXPECT_EQ(target.At(x, 1), gdi::kWhite) << "skipped row stays";
        EXPECT_EQ(target.At(x, 0), (x == 2 || x == 3) ? TableColour(4) : gdi::kWhite);
    }
    // Made into a bitmap, skipped pixels are black.
    const Bitmap made = Decode(dib);
    EXPECT_EQ(made.At(0, 1), gdi::kBlack);
    EXPECT_EQ(made.At(3, 0), TableColour(4));
}

TEST(Dib, Rle4RunsAlternateNibbles)
{
    TestDib dib(5, 1, 4, DIB_COMPRESSION_RLE4);
    dib.SetStream({ 3, 0x12, 0, 3, 0xAB, 0xC0, 0, 1 }); // 1 2 1 | absolute A B (C cut off)
    const Bitmap out = Decode(dib);
    const int32_t expected[] = { 1, 2, 1, 0xA, 0xB };
    for (int32_t x = 0; x < 5; ++x)
        EXPECT_EQ(out.At(x, 0), TableColour(expected[x])) << x;
}

TEST(Dib, TruncatedRleStreamKeepsWhatItPainted)
{
    TestDib dib(4, 2, 8, DIB_COMPRESSION_RLE8);
    dib.SetStream({ 2, 6, 0, 4, 1 }); // absolute run of 4 with only 1 byte left
    const Bitmap out = Decode(dib);
    EXPECT_EQ(out.At(1, 1), TableColour(6));
    EXPECT_EQ(out.At(2, 1), gdi::kBlack);
}

// Every width from 1 to 40 crosses the wide steps of the row converters
// and their tails; each pixel must match the byte-by-byte reading, and
// bytes past the pixels (the row padding) must not leak into any pixel.
TEST(Dib, TwentyFourBitRowsOfEveryWidthMatchTheBytes)
{
    for (int32_t width = 1; width <= 40; ++width) {
        TestDib dib(width, 3, 24);
        for (size_t i = 0; i < dib.bits.size(); ++i)
            dib.bits[i] = uint8_t(i * 37 + 11);
        const size_t stride = DibRowBytes(width, 24);
        const Bitmap out = Decode(dib);
        ASSERT_EQ(out.Width(), width);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = dib.bits.data() + stride * size_t(2 - y) + 3 * size_t(x);
                ASSERT_EQ(out.At(x, y), MakePixel(p[2], p[1], p[0]))
                    << "width " << width << " at " << x << "," << y;
            }
    }
}

// The board's monochrome images carry the grey ramp, which takes a path of
// its own; a table that differs from it in one entry takes the general one.
TEST(Dib, EightBitGreyRampAndNearRampOfEveryWidth)
{
    for (const bool ramp : { true, false }) {
        for (int32_t width = 1; width <= 40; ++width) {
            TestDib dib(width, 2, 8);
            for (uint32_t v = 0; v < 256; ++v)
                std::memset(dib.info.data() + sizeof(DibInfoHeader) + 4 * v, int(v), 3);
            if (!ramp)
                dib.info[sizeof(DibInfoHeader) + 4 * 200 + 1] = 7; // entry 200's green
            for (size_t i = 0; i < dib.bits.size(); ++i)
                dib.bits[i] = uint8_t(i * 29 + 190);
            const size_t stride = DibRowBytes(width, 8);
            const Bitmap out = Decode(dib);
            for (int32_t y = 0; y < 2; ++y)
                for (int32_t x = 0; x < width; ++x) {
                    const uint8_t v = dib.bits[stride * size_t(1 - y) + size_t(x)];
                    const Pixel want
                        = !ramp && v == 200 ? MakePixel(200, 7, 200) : MakePixel(v, v, v);
                    ASSERT_EQ(out.At(x, y), want)
                        << (ramp ? "ramp" : "near ramp") << ", width " << width << " at " << x;
                }
        }
    }
}

// Bitmaps of 8 MiB and more are written around the caches; rows of an odd
// width start at every alignment. The pixels are the same.
TEST(Dib, LargeDibsMatchTheBytesToo)
{
    const int32_t width = 2047;
    const int32_t height = 1025;
    for (const uint16_t bits : { uint16_t(24), uint16_t(8) }) {
        TestDib dib(width, height, bits);
        if (bits == 8)
            for (uint32_t v = 0; v < 256; ++v)
                std::memset(dib.info.data() + sizeof(DibInfoHeader) + 4 * v, int(v), 3);
        for (size_t i = 0; i < dib.bits.size(); ++i)
            dib.bits[i] = uint8_t((i * 131) >> 3);
        const size_t stride = DibRowBytes(width, bits);
        const Bitmap out = Decode(dib);
        ASSERT_EQ(out.Height(), height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p
                    = dib.bits.data() + stride * size_t(height - 1 - y) + size_t(x) * (bits / 8);
                const Pixel want
                    = bits == 8 ? MakePixel(p[0], p[0], p[0]) : MakePixel(p[2], p[1], p[0]);
                ASSERT_EQ(out.At(x, y), want) << bits << " bits at " << x << "," << y;
            }
    }
}

// A bitmap brought along is written over in place when it has the DIB's
// size and no copy shares it; a copy that shares it keeps its pixels.
TEST(Dib, DecodesIntoTheStorageBroughtAlongUnlessShared)
{
    TestDib dib(5, 4, 24);
    std::fill(dib.bits.begin(), dib.bits.end(), uint8_t(0x40));
    Bitmap out;
    ASSERT_TRUE(out.Create(5, 4));
    const Pixel* storage = out.Bits();
    ASSERT_TRUE(
        gdi::CreateBitmapFromDib(dib.Info(), dib.bits.data(), gdi::DibColors::Rgb, nullptr, out));
    EXPECT_EQ(static_cast<const Bitmap&>(out).Bits(), storage);
    EXPECT_EQ(out.At(4, 3), MakePixel(0x40, 0x40, 0x40));

    const Bitmap shared = out;
    std::fill(dib.bits.begin(), dib.bits.end(), uint8_t(0x80));
    ASSERT_TRUE(
        gdi::CreateBitmapFromDib(dib.Info(), dib.bits.data(), gdi::DibColors::Rgb, nullptr, out));
    EXPECT_EQ(out.At(0, 0), MakePixel(0x80, 0x80, 0x80));
    EXPECT_EQ(shared.At(0, 0), MakePixel(0x40, 0x40, 0x40));

    // An RLE stream that skips pixels leaves them black, also in reused storage.
    TestDib rle(4, 1, 8, DIB_COMPRESSION_RLE8);
    rle.SetStream({ 2, 5, 0, 1 });
    Bitmap reused;
    ASSERT_TRUE(reused.Create(4, 1));
    gdi::DeviceContext(reused).PatBlt(0, 0, 4, 1, gdi::PatternOp::Whiteness);
    ASSERT_TRUE(gdi::CreateBitmapFromDib(
        rle.Info(), rle.bits.data(), gdi::DibColors::Rgb, nullptr, reused));
    EXPECT_EQ(reused.At(1, 0), TableColour(5));
    EXPECT_EQ(reused.At(2, 0), gdi::kBlack);
    EXPECT_EQ(reused.At(3, 0), gdi::kBlack);
}

TEST(Dib, RefusedHeaders)
{
    struct Case {
        const char* what;
        uint16_t bits;
        uint32_t compression;
        int32_t width, height;
        uint32_t sizeImage;
    };
    const Case cases[] = {
        { "bit fields", 16, 3, 2, 2, 0 },
        { "jpeg", 24, 4, 2, 2, 0 },
        { "rle8 on 4 bits", 4, DIB_COMPRESSION_RLE8, 2, 2, 8 },
        { "rle4 on 8 bits", 8, DIB_COMPRESSION_RLE4, 2, 2, 8 },
        { "rle without its length", 8, DIB_COMPRESSION_RLE8, 2, 2, 0 },
        { "top-down rle", 8, DIB_COMPRESSION_RLE8, 2, -2, 8 },
        { "2 bits", 2, 0, 2, 2, 0 },
        { "zero width", 24, 0, 0, 2, 0 },
        { "negative width", 24, 0, -5, 2, 0 },
        { "zero height", 24, 0, 5, 0, 0 },
        { "huge", 24, 0, 100000, 100000, 0 },
    };
    for (const Case& c : cases) {
        DibInfoHeader header {};
        header.biSize = sizeof header;
        header.biBitCount = c.bits;
        header.biCompression = c.compression;
        header.biWidth = c.width;
        header.biHeight = c.height;
        header.biSizeImage = c.sizeImage;
        EXPECT_FALSE(gdi::ReadDibLayout(header)) << c.what;
    }
    DibInfoHeader small {};
    small.biSize = 12;
    small.biBitCount = 24;
    small.biWidth = small.biHeight = 1;
    EXPECT_FALSE(gdi::ReadDibLayout(small)) << "core header";
}

// For a bottom-up DIB the source rectangle counts rows from the bottom.
TEST(Dib, StretchDIBitsSourceOriginIsTheBottomRowOfBottomUpImages)
{
    TestDib dib(1, 4, 8);
    for (uint8_t stored = 0; stored < 4; ++stored)
        dib.bits[stored * 4] = uint8_t(10 + stored);
    Bitmap target;
    ASSERT_TRUE(target.Create(1, 2));
    gdi::DeviceContext dc(target);
    dc.StretchDIBits(0, 0, 1, 2, 0, 1, 1, 2, dib.bits.data(), dib.Info(), gdi::DibColors::Rgb);
    EXPECT_EQ(target.At(0, 0), TableColour(12)); // stored rows 1..2, upper one first
    EXPECT_EQ(target.At(0, 1), TableColour(11));
}

TEST(Palette, StockPaletteHasTheTwentyStaticColours)
{
    const gdi::Palette& stock = gdi::StockDefaultPalette();
    EXPECT_EQ(stock.Size(), 20);
    EXPECT_EQ(stock.Entry(0), gdi::kBlack);
    EXPECT_EQ(stock.Entry(19), gdi::kWhite);
    EXPECT_EQ(&stock, &gdi::StockDefaultPalette());

    gdi::PaletteSlot slot;
    EXPECT_TRUE(slot.AttachStock());
    EXPECT_TRUE(slot.IsStock());
    EXPECT_FALSE(slot.Attach(std::make_unique<gdi::Palette>(std::vector<Pixel> { 1 })));
    slot.DeleteObject();
    EXPECT_EQ(slot.Get(), nullptr);
    EXPECT_EQ(gdi::StockDefaultPalette().Size(), 20); // still there
}

} // namespace
