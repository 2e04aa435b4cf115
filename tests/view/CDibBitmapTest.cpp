/*
 * Tests CDibBitmap, which turns a DIB header and its bits, given in memory or read from a BMP
 * file, into a bitmap, a palette and optionally a packed copy of header, colour table and bits.
 * DibBlock builds each input byte by byte, so every expected pixel and size can be worked out from
 * its fields. LoadBmpFileTest writes such blocks to numbered files in a temporary directory and
 * loads them back. The tests also fix the call order: a second build needs Release first, and a
 * refused header leaves no palette, bitmap or packed copy behind.
 */
#include "view/CDibBitmap.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A packed DIB (header, colour table, bits) written field by field.
struct DibBlock {
    // The whole packed DIB: the info header, then tableEntries four-byte colour entries, then the
    // image bytes.
    std::vector<uint8_t> bytes;
    // Offset of the first image byte within bytes; Bits() and File() split the block here.
    size_t bitsOffset = 0;

    // Colour entry i is blue i, green 100 + i, red 200 - i, so an 8-bit index i reads back as
    // MakePixel(200 - i, 100 + i, i), and entry 1 gives (199, 101, 1). tableEntries sets how many
    // entries are written, apart from clrUsed, so a test can give a header a table it does not
    // declare or declare one it lacks.
    DibBlock(int32_t width, int32_t height, uint16_t bitCount, int32_t tableEntries,
        uint32_t clrUsed = 0, uint32_t compression = 0, std::vector<uint8_t> stream = {})
    {
        DibInfoHeader header {};
        header.biSize = sizeof header;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = bitCount;
        header.biCompression = compression;
        header.biClrUsed = clrUsed;
        // Zero for uncompressed blocks, whose stream is empty; for RLE blocks it is the stream
        // length.
        header.biSizeImage = uint32_t(stream.size());
        bitsOffset = sizeof header + 4 * size_t(tableEntries);
        // Uncompressed images take padded rows: a 3-pixel 8-bit row is 4 bytes, so a 3x2 image
        // takes 8. Compressed images take exactly the stream.
        const size_t image
            = compression ? stream.size() : DibRowBytes(width, bitCount) * size_t(height);
        // Zero-filled, so uncompressed bits and the fourth byte of each colour entry start at
        // zero.
        bytes.assign(bitsOffset + image, 0);
        std::memcpy(bytes.data(), &header, sizeof header);
        for (int32_t i = 0; i < tableEntries; ++i) {
            bytes[sizeof header + 4 * i + 0] = uint8_t(i); // blue
            bytes[sizeof header + 4 * i + 1] = uint8_t(100 + i); // green
            bytes[sizeof header + 4 * i + 2] = uint8_t(200 - i); // red
        }
        // Copies the RLE stream after the table; for uncompressed blocks the stream is empty and
        // nothing is copied.
        std::copy(stream.begin(), stream.end(), bytes.begin() + long(bitsOffset));
    }
    // Both pointers point into bytes and stay valid only while the block lives and bytes is not
    // resized; tests edit header fields in place through bytes.data().
    const DibInfo* Info() const { return reinterpret_cast<const DibInfo*>(bytes.data()); }
    const uint8_t* Bits() const { return bytes.data() + bitsOffset; }

    // As a file: 14-byte file header, then `gap` bytes between table and bits.
    QByteArray File(size_t gap = 0, uint16_t type = DIB_FILE_TYPE) const
    {
        DibFileHeader file {};
        file.bfType = type;
        file.bfSize = uint32_t(sizeof file + bytes.size() + gap);
        // bfOffBits counts the gap and so points at the real bits;
        // BitsAreTakenRightAfterTheColourTable shows the loader does not follow it.
        file.bfOffBits = uint32_t(sizeof file + bitsOffset + gap);
        QByteArray out(reinterpret_cast<const char*>(&file), sizeof file);
        out.append(reinterpret_cast<const char*>(bytes.data()), qsizetype(bitsOffset));
        // The gap is filled with 0x55, so a read that is shifted into it shows up as that index.
        out.append(QByteArray(qsizetype(gap), '\x55'));
        out.append(reinterpret_cast<const char*>(Bits()), qsizetype(bytes.size() - bitsOffset));
        return out;
    }
};

TEST(CDibBitmap, NewObjectHoldsNothing)
{
    CDibBitmap dib;
    EXPECT_EQ(dib.GetBitmap(), nullptr);
    EXPECT_EQ(dib.GetPalette(), nullptr);
    EXPECT_EQ(dib.PackedDib(), nullptr);
}

// Which palette each header ends with: its own of n entries, or the stock one.
TEST(CDibBitmap, PaletteChoice)
{
    // Each case gives the bit count, the entries written after the header, the clrUsed field and
    // the palette size expected.
    struct Case {
        const char* what;
        uint16_t bits;
        int32_t table;
        uint32_t clrUsed;
        int32_t ownEntries; // -1: stock
    };
    // Per these cases, a 24-bit header gets its own palette only when clrUsed names entries.
    // clrUsed above 256, or negative when read as signed, falls back to the stock palette. 1, 4
    // and 8-bit headers with clrUsed 0 take 2^bits entries.
    const Case cases[] = {
        { "24 bits, no table", 24, 0, 0, -1 },
        { "24 bits, clrUsed 5", 24, 5, 5, 5 },
        { "8 bits, clrUsed 300", 8, 256, 300, -1 },
        { "8 bits, clrUsed negative", 8, 256, 0xFFFFFFF0u, -1 },
        { "8 bits", 8, 256, 0, 256 },
        { "4 bits", 4, 16, 0, 16 },
        { "1 bit", 1, 2, 0, 2 },
    };
    for (const Case& c : cases) {
        DibBlock block(4, 2, c.bits, c.table, c.clrUsed);
        CDibBitmap dib;
        // One loop runs every case, so each check is tagged with the case name.
        ASSERT_TRUE(dib.CreateFromDib(block.Info(), block.Bits())) << c.what;
        ASSERT_NE(dib.GetPalette(), nullptr) << c.what;
        if (c.ownEntries < 0) {
            EXPECT_TRUE(dib.HasStockPalette()) << c.what;
            EXPECT_EQ(dib.GetPalette(), &gdi::StockDefaultPalette()) << c.what;
        } else {
            EXPECT_FALSE(dib.HasStockPalette()) << c.what;
            ASSERT_EQ(dib.GetPalette()->Size(), c.ownEntries) << c.what;
            // Entry 1 of the written table is blue 1, green 101, red 199.
            EXPECT_EQ(dib.GetPalette()->Entry(1), gdi::MakePixel(199, 101, 1)) << c.what;
        }
    }
}

TEST(CDibBitmap, PackedCopyOfAThreeByTwoEightBitImageHasEightImageBytes)
{
    DibBlock block(3, 2, 8, 256);
    // Rows are bottom-up and padded to 4 bytes, so the 3-pixel bottom row takes bytes 0 to 3 and
    // the top row starts at byte 4.
    block.bytes[block.bitsOffset + 4] = 42; // first pixel of the top row
    CDibBitmap dib;
    ASSERT_TRUE(dib.CreateFromDib(block.Info(), block.Bits()));
    // A 40-byte header, 256 four-byte entries, then 2 rows of 4 bytes.
    EXPECT_EQ(dib.PackedSize(), 40u + 1024u + 8u);
    EXPECT_EQ(dib.PackedHeader()->biWidth, 3);
    EXPECT_EQ(dib.PackedHeader()->biHeight, 2);
    EXPECT_EQ(dib.PackedBits()[4], 42);
    ASSERT_NE(dib.GetBitmap(), nullptr);
    // Index 42 maps through the table to red 158, green 142, blue 42; row 0 of the bitmap is the
    // top row.
    EXPECT_EQ(dib.GetBitmap()->At(0, 0), gdi::MakePixel(200 - 42, 142, 42));
}

TEST(CDibBitmap, PackedCopyOfTwentyFourBitsHasNoTable)
{
    DibBlock block(2, 2, 24, 5, 5); // five entries in memory, none in the copy
    CDibBitmap dib;
    ASSERT_TRUE(dib.CreateFromDib(block.Info(), block.Bits()));
    // The 24-bit copy holds no colour table even though clrUsed is 5: the 40-byte header plus two
    // rows of 6 pixel bytes, each padded to 8.
    EXPECT_EQ(dib.PackedSize(), 40u + 16u);
}

TEST(CDibBitmap, ReleaseEmptiesAndAllowsARebuild)
{
    DibBlock block(2, 2, 8, 256);
    CDibBitmap dib;
    ASSERT_TRUE(dib.CreateFromDib(block.Info(), block.Bits()));
    // A second build on a filled object is refused; afterwards the palette is expected to be gone
    // while the packed copy stays.
    EXPECT_FALSE(dib.CreateFromDib(block.Info(), block.Bits())) << "rebuild needs Release first";
    EXPECT_EQ(dib.GetPalette(), nullptr);
    EXPECT_NE(dib.PackedDib(), nullptr) << "a failure leaves the packed copy alone";
    dib.Release();
    EXPECT_EQ(dib.GetBitmap(), nullptr);
    EXPECT_EQ(dib.PackedDib(), nullptr);
    EXPECT_TRUE(dib.CreateFromDib(block.Info(), block.Bits()));
}

// Rebuilds after Release reuse the memory of the last build; they must show
// only the new DIB, of the same size, a larger or a smaller one, and leave
// alone a bitmap that still shares the released pixels.
TEST(CDibBitmap, RebuildsShowOnlyTheNewDib)
{
    CDibBitmap dib;
    const gdi::Bitmap* shared = nullptr;
    gdi::Bitmap keep;
    struct Step {
        int32_t width, height;
        uint8_t value;
    };
    // The sizes run same, same, larger, smaller, same, and each value differs, so stale bytes from
    // an earlier build would show.
    const Step steps[] = { { 6, 4, 10 }, { 6, 4, 20 }, { 9, 5, 30 }, { 3, 2, 40 }, { 3, 2, 50 } };
    for (const Step& step : steps) {
        DibBlock block(step.width, step.height, 24, 0);
        // Every 24-bit pixel gets equal blue, green and red bytes, padding included, so each pixel
        // is a grey of that value.
        std::fill(block.bytes.begin() + long(block.bitsOffset), block.bytes.end(), step.value);
        dib.Release();
        ASSERT_TRUE(dib.CreateFromDib(block.Info(), block.Bits())) << int(step.value);
        const gdi::Bitmap* bitmap = dib.GetBitmap();
        ASSERT_NE(bitmap, nullptr);
        ASSERT_EQ(bitmap->Width(), step.width);
        for (int32_t y = 0; y < step.height; ++y)
            for (int32_t x = 0; x < step.width; ++x)
                ASSERT_EQ(bitmap->At(x, y), gdi::MakePixel(step.value, step.value, step.value))
                    << int(step.value) << " at " << x << "," << y;
        // Header plus padded rows: for example, 6 pixels times 3 bytes is 18, padded to 20, times
        // 4 rows gives 80, so 120 in all.
        ASSERT_EQ(dib.PackedSize(), 40u + DibRowBytes(step.width, 24) * size_t(step.height));
        EXPECT_EQ(dib.PackedHeader()->biWidth, step.width);
        EXPECT_EQ(dib.PackedBits()[0], step.value);
        if (step.value == 10) {
            // Copying the bitmap shares its pixels, and the later rebuilds must not write into
            // them.
            keep = *bitmap; // shares the pixels, as the view's canvas does
            shared = &keep;
        }
    }
    // (5, 3) is the far corner of the first 6x4 image.
    EXPECT_EQ(shared->At(5, 3), gdi::MakePixel(10, 10, 10)) << "a sharer keeps its pixels";
}

// Without the packed copy the bitmap and the palette are built as ever.
TEST(CDibBitmap, BuildWithoutPackedCopyHasBitmapAndPalette)
{
    DibBlock block(3, 2, 8, 256);
    block.bytes[block.bitsOffset + 4] = 42;
    CDibBitmap dib;
    ASSERT_TRUE(dib.CreateFromDib(block.Info(), block.Bits()));
    dib.Release();
    // Skip drops only the packed copy; the bitmap and palette are built as with the default.
    ASSERT_TRUE(dib.CreateFromDib(block.Info(), block.Bits(), CDibBitmap::PackedCopy::Skip));
    EXPECT_EQ(dib.PackedDib(), nullptr);
    EXPECT_EQ(dib.PackedBits(), nullptr);
    EXPECT_EQ(dib.PackedSize(), 0u);
    ASSERT_NE(dib.GetBitmap(), nullptr);
    EXPECT_EQ(dib.GetBitmap()->At(0, 0), gdi::MakePixel(200 - 42, 142, 42));
    ASSERT_NE(dib.GetPalette(), nullptr);
    EXPECT_EQ(dib.GetPalette()->Size(), 256);
}

TEST(CDibBitmap, RefusedDibLeavesNoPaletteAndNoBitmap)
{
    DibBlock block(2, 2, 16, 0);
    // Compression value 3 on a 16-bit header is expected to be refused.
    reinterpret_cast<DibInfoHeader*>(block.bytes.data())->biCompression = 3;
    CDibBitmap dib;
    EXPECT_FALSE(dib.CreateFromDib(block.Info(), block.Bits()));
    EXPECT_EQ(dib.GetPalette(), nullptr);
    EXPECT_EQ(dib.GetBitmap(), nullptr);
    EXPECT_EQ(dib.PackedDib(), nullptr);
}

class LoadBmpFileTest : public ::testing::Test {
protected:
    // Each call writes a new file, f0.bmp, f1.bmp and so on, so cases in one test never overwrite
    // each other.
    QString Write(const QByteArray& content)
    {
        const QString path = m_dir.filePath(QString("f%1.bmp").arg(m_count++));
        QFile file(path);
        // EXPECT rather than ASSERT, because the helper returns a value; a failed open then shows
        // up as a failed load.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    QTemporaryDir m_dir;
    int m_count = 0;
};

TEST_F(LoadBmpFileTest, ReadsTheBitCountsItKnows)
{
    for (const uint16_t bits : std::initializer_list<uint16_t> { 1, 4, 8, 24 }) {
        // Palettised depths get a full 2^bits table, and 24 bits gets none.
        DibBlock block(5, 3, bits, bits <= 8 ? 1 << bits : 0);
        CDibBitmap dib;
        EXPECT_TRUE(dib.LoadBmpFile(Write(block.File()))) << bits;
        ASSERT_NE(dib.PackedHeader(), nullptr);
        EXPECT_EQ(dib.PackedHeader()->biWidth, 5);
        EXPECT_EQ(dib.GetBitmap()->Height(), 3);
    }
}

TEST_F(LoadBmpFileTest, RefusesWhatItCannotReadSafely)
{
    DibBlock eight(5, 3, 8, 256);
    const QByteArray whole = eight.File();
    struct Case {
        const char* what;
        QByteArray content;
    };
    // Every case must fail to load and leave no bitmap.
    const Case cases[] = {
        { "16 bits", DibBlock(4, 4, 16, 0).File() },
        { "32 bits", DibBlock(4, 4, 32, 0).File() },
        { "not BM", eight.File(0, 0x4142) },
        { "empty", QByteArray() },
        { "file header only", whole.left(14) },
        { "cut in the info header", whole.left(30) },
        { "cut in the colour table", whole.left(14 + 40 + 500) },
        { "one image byte short", whole.left(whole.size() - 1) },
        { "huge claimed size",
            [] {
                DibBlock b(4, 4, 24, 0);
                // 30000 x 30000 at 3 bytes per pixel claims about 2.7 GB of bits, against a
                // 102-byte file.
                reinterpret_cast<DibInfoHeader*>(b.bytes.data())->biWidth = 30000;
                reinterpret_cast<DibInfoHeader*>(b.bytes.data())->biHeight = 30000;
                return b.File();
            }() },
        { "negative width",
            [] {
                DibBlock b(4, 4, 24, 0);
                reinterpret_cast<DibInfoHeader*>(b.bytes.data())->biWidth = -4;
                return b.File();
            }() },
        { "rle stream longer than the file",
            [] {
                DibBlock b(4, 2, 8, 256, 0, DIB_COMPRESSION_RLE8, { 4, 1, 0, 1 });
                // The stream holds 4 bytes, but the header claims 5000.
                reinterpret_cast<DibInfoHeader*>(b.bytes.data())->biSizeImage = 5000;
                return b.File();
            }() },
        { "24 bits, clrUsed entries past the end",
            [] {
                // clrUsed 200 asks for 800 bytes of table after the header, but the file holds
                // only the 4-byte image there.
                DibBlock b(1, 1, 24, 0, 200);
                return b.File();
            }() },
    };
    for (const Case& c : cases) {
        CDibBitmap dib;
        EXPECT_FALSE(dib.LoadBmpFile(Write(c.content))) << c.what;
        EXPECT_EQ(dib.GetBitmap(), nullptr) << c.what;
    }
    CDibBitmap missing;
    // A path that was never written, so the file cannot be opened.
    EXPECT_FALSE(missing.LoadBmpFile(m_dir.filePath("none.bmp")));
}

// bfOffBits is not followed: the bits are taken right after the colour
// table, so a gap there shifts the picture by the gap's bytes.
TEST_F(LoadBmpFileTest, BitsAreTakenRightAfterTheColourTable)
{
    DibBlock block(4, 1, 8, 256);
    for (uint8_t x = 0; x < 4; ++x)
        block.bytes[block.bitsOffset + x] = uint8_t(10 + x);
    CDibBitmap dib;
    ASSERT_TRUE(dib.LoadBmpFile(Write(block.File(4))));
    const uint8_t gapByte = 0x55;
    // With a 4-byte gap, the 4-pixel row is read from the gap, so every index is 0x55 and the real
    // bits are left trailing.
    EXPECT_EQ(dib.PackedBits()[0], gapByte);
    // Index 0x55 is 85, which maps to red 115, green 185, blue 85.
    EXPECT_EQ(dib.GetBitmap()->At(0, 0), gdi::MakePixel(200 - gapByte, 100 + gapByte, gapByte));
}

TEST_F(LoadBmpFileTest, DecodesRle8)
{
    // RLE8 stream: a run of 4 pixels of index 1, end of line, a run of 2 of index 7, end of
    // bitmap. The image is bottom-up, so the first row filled is bitmap row 1.
    DibBlock block(4, 2, 8, 256, 0, DIB_COMPRESSION_RLE8, { 4, 1, 0, 0, 2, 7, 0, 1 });
    CDibBitmap dib;
    ASSERT_TRUE(dib.LoadBmpFile(Write(block.File())));
    const gdi::Bitmap* bitmap = dib.GetBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->At(3, 1), gdi::MakePixel(199, 101, 1)); // bottom row, colour 1
    EXPECT_EQ(bitmap->At(1, 0), gdi::MakePixel(193, 107, 7));
    EXPECT_EQ(bitmap->At(2, 0), gdi::kBlack); // skipped by end of bitmap
    // The packed copy keeps the 40-byte header, the 1024-byte table and 8 image bytes.
    EXPECT_EQ(dib.PackedSize(), 40u + 1024u + 8u);
}

} // namespace
