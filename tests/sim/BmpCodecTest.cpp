// The BMP reader behind LoadBMPFile: every kind it must take, decoded to the
// same pixels, and damaged files refused without reading past their end.

#include "board/BmpCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Colour-table entry i: blue i, green i + 100, red i + 150.
DibRgbQuad Entry(int i)
{
    return DibRgbQuad { uint8_t(i), uint8_t(i + 100), uint8_t(i + 150), 0 };
}

std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, uint16_t bitCount, uint32_t compression,
    const std::vector<uint8_t>& data)
{
    const uint32_t colours = bitCount <= 8 ? 1u << bitCount : 0u;
    const uint32_t offBits = 14 + 40 + colours * 4;
    std::vector<uint8_t> file(offBits + data.size());
    DibFileHeader header { DIB_FILE_TYPE, uint32_t(file.size()), 0, 0, offBits };
    DibInfoHeader info { 40, width, height, 1, bitCount, compression, uint32_t(data.size()), 0, 0,
        0, 0 };
    std::memcpy(file.data(), &header, 14);
    std::memcpy(file.data() + 14, &info, 40);
    for (uint32_t i = 0; i < colours; ++i) {
        const DibRgbQuad entry = Entry(int(i));
        std::memcpy(file.data() + 54 + i * 4, &entry, 4);
    }
    std::memcpy(file.data() + offBits, data.data(), data.size());
    return file;
}

struct Kind {
    const char* name;
    int32_t height; // negative: rows stored top-down
    uint16_t bitCount;
    uint32_t compression;
    std::vector<uint8_t> data;
    // Expected colour-table indices of the 4 x 2 picture, top row first;
    // for 24 and 32 bits the blue value, with green and red derived the same way.
    std::vector<int> expected;
};

class BmpKinds : public ::testing::TestWithParam<Kind> { };

TEST_P(BmpKinds, DecodeToTheSamePixels)
{
    const Kind& kind = GetParam();
    const std::vector<uint8_t> file
        = MakeBmp(4, kind.height, kind.bitCount, kind.compression, kind.data);
    kmsim::DecodedBmp picture;
    ASSERT_EQ(kmsim::DecodeBmp(file.data(), file.size(), picture), 0u);
    ASSERT_EQ(picture.width, 4);
    ASSERT_EQ(picture.height, 2);
    for (size_t i = 0; i < kind.expected.size(); ++i) {
        const DibRgbQuad want = Entry(kind.expected[i]);
        EXPECT_EQ(picture.bgr[i * 3], want.rgbBlue) << i;
        EXPECT_EQ(picture.bgr[i * 3 + 1], want.rgbGreen) << i;
        EXPECT_EQ(picture.bgr[i * 3 + 2], want.rgbRed) << i;
    }

    // Any cut through the file is refused or decoded without overrun.
    for (size_t length = 0; length < file.size(); ++length) {
        kmsim::DecodedBmp cut;
        const std::vector<uint8_t> part(file.begin(), file.begin() + long(length));
        kmsim::DecodeBmp(part.data(), part.size(), cut);
    }
}

std::vector<uint8_t> Direct(int bytesPerPixel, std::vector<int> bottomUp)
{
    std::vector<uint8_t> data;
    for (size_t row = 0; row < 2; ++row) {
        for (size_t x = 0; x < 4; ++x) {
            const DibRgbQuad c = Entry(bottomUp[row * 4 + x]);
            data.insert(data.end(), { c.rgbBlue, c.rgbGreen, c.rgbRed });
            if (bytesPerPixel == 4)
                data.push_back(0);
        }
    }
    return data;
}

INSTANTIATE_TEST_SUITE_P(Loader, BmpKinds,
    ::testing::Values(Kind { "mono", 2, 1, DIB_COMPRESSION_RGB, { 0x50, 0, 0, 0, 0xA0, 0, 0, 0 },
                          { 1, 0, 1, 0, 0, 1, 0, 1 } },
        Kind { "four", 2, 4, DIB_COMPRESSION_RGB, { 0x12, 0x34, 0, 0, 0x56, 0x78, 0, 0 },
            { 5, 6, 7, 8, 1, 2, 3, 4 } },
        Kind { "eight", 2, 8, DIB_COMPRESSION_RGB, { 1, 2, 3, 4, 9, 8, 7, 6 },
            { 9, 8, 7, 6, 1, 2, 3, 4 } },
        Kind { "eightTopDown", -2, 8, DIB_COMPRESSION_RGB, { 1, 2, 3, 4, 9, 8, 7, 6 },
            { 1, 2, 3, 4, 9, 8, 7, 6 } },
        Kind { "colour", 2, 24, DIB_COMPRESSION_RGB, Direct(3, { 1, 2, 3, 4, 5, 6, 7, 8 }),
            { 5, 6, 7, 8, 1, 2, 3, 4 } },
        Kind { "colour32", 2, 32, DIB_COMPRESSION_RGB, Direct(4, { 1, 2, 3, 4, 5, 6, 7, 8 }),
            { 5, 6, 7, 8, 1, 2, 3, 4 } },
        // Run of two 1s, run of two 2s, end of line; literal 3 2 1 (padded),
        // a run of one 0, end of picture.
        Kind { "rle8", 2, 8, DIB_COMPRESSION_RLE8,
            { 2, 1, 2, 2, 0, 0, 0, 3, 3, 2, 1, 0, 1, 0, 0, 1 }, { 3, 2, 1, 0, 1, 1, 2, 2 } },
        // Run of four alternating 1 2, end of line; literal 3 4 5 6, end.
        Kind { "rle4", 2, 4, DIB_COMPRESSION_RLE4, { 4, 0x12, 0, 0, 0, 4, 0x34, 0x56, 0, 1 },
            { 3, 4, 5, 6, 1, 2, 1, 2 } }),
    [](const auto& test) { return std::string(test.param.name); });

TEST(BmpLoader, RefusesDamagedOrForeignFiles)
{
    const std::vector<uint8_t> good
        = MakeBmp(4, 2, 8, DIB_COMPRESSION_RGB, { 1, 2, 3, 4, 5, 6, 7, 8 });
    const auto changed = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> file = good;
        file[at] = value;
        return file;
    };
    std::vector<uint8_t> huge = good;
    const int32_t wide = 100000;
    std::memcpy(huge.data() + 18, &wide, 4);

    const struct {
        const char* name;
        std::vector<uint8_t> file;
        uint32_t error;
    } cases[] = {
        { "not BM", changed(0, 'X'), KMERR_FILE_TYPE },
        { "bit count 2", changed(28, 2), KMERR_FILE_TYPE },
        { "RLE8 on 24 bits", MakeBmp(4, 2, 24, DIB_COMPRESSION_RLE8, { 0, 1 }), KMERR_FILE_TYPE },
        { "pixels cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), KMERR_FILE_TYPE },
        { "zero width", changed(18, 0), KMERR_FILE_TYPE },
        { "wider than a board image", huge, KMERR_FILE_BOARD },
    };
    for (const auto& c : cases) {
        kmsim::DecodedBmp picture;
        EXPECT_EQ(kmsim::DecodeBmp(c.file.data(), c.file.size(), picture), c.error) << c.name;
    }
}

} // namespace
