/*
 * Tests the view's pixel readout: the text form of a point and colour, the byte offset of a pixel
 * in bottom-up DIB rows, reading one pixel at each bit count without touching memory outside the
 * rows, and the 32 by 32 magnifier pictures of the zoom cursors. Each test builds its header and
 * buffer by hand, so every expected value follows from the bytes it wrote.
 */
#include "view/PixelReadout.h"
#include "view/ZoomCursors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using view::PixelColour;

TEST(FormatReadout, PadsEachNumberToThree)
{
    // Each number is right-aligned in three places; a wider one such as 1234 is kept whole, not
    // cut.
    EXPECT_EQ(
        view::FormatReadout({ 5, 12 }, { 255, 0, 16 }), QString("(  5, 12)-(R:255,G:  0,B: 16)"));
    EXPECT_EQ(view::FormatReadout({ 1234, 0 }, {}), QString("(1234,  0)-(R:  0,G:  0,B:  0)"));
}

// Only size, width, height and bit count are set; every other field, compression included, is
// zero.
DibInfoHeader Header(int32_t width, int32_t height, uint16_t bits)
{
    DibInfoHeader header {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = bits;
    return header;
}

TEST(PixelByteOffset, TopRowOfAThreeWideImageIsTheLastStoredRow)
{
    for (const int32_t h : { 1, 2, 7 }) {
        // At 24 bits a 3-wide row is 9 bytes padded to 12, stored bottom-up: for height 7, pixel
        // (0, 0) is at 6 * 12 = 72, and (2, h-1) sits in the first stored row at 2 * 3 = 6.
        EXPECT_EQ(view::PixelByteOffset(Header(3, h, 24), 0, 0), int64_t(h - 1) * 12);
        EXPECT_EQ(view::PixelByteOffset(Header(3, h, 24), 2, h - 1), 6);
    }
    // Points past the right, bottom or left edge give no offset at all.
    EXPECT_FALSE(view::PixelByteOffset(Header(3, 2, 24), 3, 0));
    EXPECT_FALSE(view::PixelByteOffset(Header(3, 2, 24), 0, 2));
    EXPECT_FALSE(view::PixelByteOffset(Header(3, 2, 24), -1, 0));
}

// Every pixel of images of each bit count is read from a buffer exactly as
// long as the rows (the sanitizer catches any read past it), and shows the
// pixel's real colour.
TEST(ReadImagePixel, RealColoursAndNoReadOutsideTheRows)
{
    for (const uint16_t bits : std::initializer_list<uint16_t> { 1, 4, 8, 16, 24, 32 }) {
        const int32_t w = 5;
        const int32_t h = 3;
        const int32_t entries = bits <= 8 ? 1 << bits : 0;
        std::vector<uint8_t> info(sizeof(DibInfoHeader) + 4 * size_t(entries));
        const DibInfoHeader header = Header(w, h, bits);
        std::memcpy(info.data(), &header, sizeof header);
        // Entry i reads as red i+2, green i+1, blue i, so a palette lookup can be told apart from
        // a direct colour.
        for (int32_t i = 0; i < entries; ++i) {
            info[sizeof header + 4 * size_t(i) + 0] = uint8_t(i); // blue
            info[sizeof header + 4 * size_t(i) + 1] = uint8_t(i + 1); // green
            info[sizeof header + 4 * size_t(i) + 2] = uint8_t(i + 2); // red
        }
        const size_t rowBytes = DibRowBytes(w, bits);
        // The buffer is exactly rowBytes * h with no slack, so any read past the last row leaves
        // the allocation.
        auto data = std::make_unique<uint8_t[]>(rowBytes * h);
        std::memset(data.get(), 0, rowBytes * h);
        // The top-right pixel (4, 0) lives in the last stored row.
        uint8_t* top = data.get() + rowBytes * (h - 1);
        // Expected values are red, green, blue: at 8 bits, index 200 selects entry 200, giving
        // {202, 201, 200}.
        PixelColour expected;
        switch (bits) {
        case 1:
            top[0] = 0x08; // pixel 4 = 1
            expected = { 3, 2, 1 };
            break;
        case 4:
            top[2] = 0x90; // pixel 4 = 9
            expected = { 11, 10, 9 };
            break;
        case 8:
            top[4] = 200;
            expected = { 202, 201, 200 };
            break;
        case 16:
            // Little-endian 0x7C1F read as 5-5-5 gives red 31, green 0, blue 31, and 31 must read
            // as 255.
            top[8] = 0x1F; // blue 31
            top[9] = 0x7C; // red 31
            expected = { 255, 0, 255 };
            break;
        case 24:
            top[12] = 3;
            top[13] = 2;
            top[14] = 1;
            expected = { 1, 2, 3 };
            break;
        case 32:
            top[16] = 3;
            top[17] = 2;
            top[18] = 1;
            expected = { 1, 2, 3 };
            break;
        }
        const auto* dib = reinterpret_cast<const DibInfo*>(info.data());
        EXPECT_EQ(view::ReadImagePixel(dib, data.get(), 4, 0), expected) << bits;
        // Reads one pixel beyond each edge and discards the results; only the memory access is
        // under test.
        for (int32_t y = -1; y <= h; ++y)
            for (int32_t x = -1; x <= w; ++x)
                (void)view::ReadImagePixel(dib, data.get(), x, y);
        // An x equal to the width is outside and reads as the zero colour.
        EXPECT_EQ(view::ReadImagePixel(dib, data.get(), w, 0), PixelColour {});
    }
}

TEST(ReadImagePixel, CompressedBitsReadAsZero)
{
    DibInfoHeader header = Header(4, 4, 8);
    header.biCompression = DIB_COMPRESSION_RLE8;
    header.biSizeImage = 2;
    // Bytes after the header are 0xFF, so any colour table lookup would give a non-zero colour;
    // the zero result shows that the two-byte RLE stream is not read as raw pixels.
    std::vector<uint8_t> info(sizeof header + 1024, 0xFF);
    std::memcpy(info.data(), &header, sizeof header);
    const uint8_t stream[2] = { 0, 1 };
    EXPECT_EQ(view::ReadImagePixel(reinterpret_cast<const DibInfo*>(info.data()), stream, 0, 0),
        PixelColour {});
}

TEST(ZoomCursorPicture, MagnifierWithMinusAndPlus)
{
    using view::CursorPixel;
    for (const int id : { view::kZoomOutCursorId, view::kZoomInCursorId }) {
        const view::CursorPicture picture = view::ZoomCursorPicture(id);
        // The circle: 17 pixels across through the centre row and column.
        int left = 32, right = -1, topmost = 32, bottom = -1;
        for (int i = 0; i < 32; ++i) {
            if (picture[15][size_t(i)] == CursorPixel::Black) {
                left = std::min(left, i);
                right = std::max(right, i);
            }
            if (picture[size_t(i)][15] == CursorPixel::Black && id == view::kZoomOutCursorId) {
                topmost = std::min(topmost, i);
                bottom = std::max(bottom, i);
            }
        }
        EXPECT_EQ(left, 7);
        EXPECT_EQ(right, 23);
        if (id == view::kZoomOutCursorId) {
            EXPECT_EQ(topmost, 7);
            EXPECT_EQ(bottom, 23);
        }
        // The minus: 11 x 3 through the middle; white outline around it.
        for (int x = 10; x <= 20; ++x)
            for (int y = 14; y <= 16; ++y)
                EXPECT_EQ(picture[size_t(y)][size_t(x)], CursorPixel::Black);
        // White cells flank the minus at columns 9 and 21 and the ring at columns 6 and 8.
        EXPECT_EQ(picture[15][9], CursorPixel::White);
        EXPECT_EQ(picture[15][21], CursorPixel::White);
        EXPECT_EQ(picture[15][6], CursorPixel::White) << "outline outside the ring";
        EXPECT_EQ(picture[15][8], CursorPixel::White) << "outline inside the ring";
        EXPECT_EQ(picture[0][0], CursorPixel::Transparent);
        // The plus adds a 3 x 11 bar down the middle.
        const bool plus = id == view::kZoomInCursorId;
        // The plus's bar covers rows 10 to 20 in columns 14 to 16, and (13, 12) is part of its
        // white outline; in the minus-only picture these cells are neither.
        EXPECT_EQ(picture[10][15] == CursorPixel::Black, plus);
        EXPECT_EQ(picture[20][14] == CursorPixel::Black, plus);
        EXPECT_EQ(picture[12][13] == CursorPixel::White, plus);
        // Nothing black or white outside the circle's outline.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // The outline reaches at most 9 from the centre (column 6), so every cell farther
                // than 10 must be transparent.
                if (std::hypot(x - 15.0, y - 15.0) > 10.0) {
                    EXPECT_EQ(picture[size_t(y)][size_t(x)], CursorPixel::Transparent);
                }
            }
    }
}

} // namespace
