/*
 * Locates and decodes one pixel of an uncompressed device-independent bitmap for the readout pane.
 * PixelByteOffset turns image coordinates into a byte offset using the header's layout.
 * ReadImagePixel starts from that offset and decodes the bytes by bit depth, and FormatReadout
 * turns the point and colour into the pane's text.
 */
#include "view/PixelReadout.h"

#include "platform/gdi/Dib.h"

#include <cstdio>

namespace view {

std::optional<int64_t> PixelByteOffset(const DibInfoHeader& header, int32_t ix, int32_t iy)
{
    const auto layout = gdi::ReadDibLayout(header);
    if (!layout || layout->compression != DIB_COMPRESSION_RGB)
        return std::nullopt;
    if (ix < 0 || iy < 0 || ix >= layout->width || iy >= layout->height)
        return std::nullopt;
    // Bottom-up rows store the last image row first: with height 4, iy 0 is stored row 3.
    const int64_t row = layout->bottomUp ? layout->height - 1 - iy : iy;
    return row * layout->rowBytes + int64_t(ix) * layout->bitCount / 8;
}

PixelColour ReadImagePixel(const DibInfo* info, const void* bits, int32_t ix, int32_t iy)
{
    if (!info || !bits)
        return {};
    const auto offset = PixelByteOffset(info->bmiHeader, ix, iy);
    if (!offset)
        return {};
    const uint8_t* p = static_cast<const uint8_t*>(bits) + *offset;
    const int32_t bitCount = info->bmiHeader.biBitCount;
    if (bitCount == 24 || bitCount == 32)
        return { p[2], p[1], p[0] };
    if (bitCount == 16) {
        const uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8);
        auto expand = [](uint32_t c) { return int32_t((c << 3) | (c >> 2)); };
        // Five bits widen to eight by repeating their top bits below them: 31 gives 255, 16 gives
        // 132.
        return { expand((v >> 10) & 31u), expand((v >> 5) & 31u), expand(v & 31u) };
    }
    // 1, 4 or 8 bits: the index, then its entry in the colour table.
    const int32_t bitInByte = int32_t((int64_t(ix) * bitCount) % 8);
    const uint32_t mask = (1u << bitCount) - 1u;
    // Pixels fill a byte from its high bits: at 4 bits, ix 3 reads byte 1 with bitInByte 4 and
    // shift 0, its low nibble, while ix 2 reads the high nibble of the same byte.
    const uint32_t index = (uint32_t(*p) >> (8 - bitCount - bitInByte)) & mask;
    const auto layout = gdi::ReadDibLayout(info->bmiHeader);
    if (!layout || index >= uint32_t(layout->tableEntries))
        return {};
    const uint8_t* quad
        = reinterpret_cast<const uint8_t*>(info) + info->bmiHeader.biSize + 4 * index;
    return { quad[2], quad[1], quad[0] };
}

QString FormatReadout(const ImagePoint& point, const PixelColour& colour)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%3d,%3d)-(R:%3d,G:%3d,B:%3d)", point.x, point.y, colour.red,
        colour.green, colour.blue);
    return QString::fromLatin1(text);
}

} // namespace view
