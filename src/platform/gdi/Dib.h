#pragma once

#include "platform/gdi/Bitmap.h"

#include <kmdib.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace gdi {

class Palette;

// What the colour table of a DIB of 8 bits or fewer holds: RGB quads, or
// 16-bit indices into the palette selected in the target device context.
enum class DibColors { Rgb, PaletteIndices };

// The facts of a DIB header that the converters rely on, checked once.
struct DibLayout {
    int32_t width = 0;
    int32_t height = 0; // rows, always positive
    bool bottomUp = true;
    int32_t bitCount = 0;
    uint32_t compression = DIB_COMPRESSION_RGB;
    int32_t tableEntries = 0; // colour table entries the pixels index
    int64_t rowBytes = 0; // one stored row, whole 32-bit words
    // Bytes the bits must hold: all rows, or the RLE stream's biSizeImage.
    int64_t bitsBytes = 0;
};

// Null for a header the converters do not take: a short biSize, sizes out
// of range, a bit count other than 1, 4, 8, 16, 24, 32, or a compression
// other than none, RLE8 on 8 bits and RLE4 on 4 bits (both bottom-up, with
// their stream length in biSizeImage).
std::optional<DibLayout> ReadDibLayout(const DibInfoHeader& header);

// A DIB turned into screen pixels, rows top-down. An RLE stream may leave
// pixels out (end of line, delta); `written` then marks, one byte per pixel,
// those it set. Empty `written`: every pixel was set.
struct DecodedDib {
    Bitmap pixels;
    std::vector<uint8_t> written;
};

// Converts `bits` (laid out as `info` says, at least bitsBytes long) through
// the colour table behind `info`'s header. `selected` is the palette that
// PaletteIndices refer to. False (and null pixels) for a header ReadDibLayout
// refuses. Pixels `out` already holds at the DIB's size are written over in
// place.
bool DecodeDib(const DibInfo* info, const void* bits, DibColors usage, const Palette* selected,
    DecodedDib& out);

// A device-dependent bitmap initialised from a DIB; pixels an RLE stream
// skips stay black. False and a null bitmap when the DIB is refused. The
// storage of `out`, when it has the DIB's size, is used again.
bool CreateBitmapFromDib(
    const DibInfo* info, const void* bits, DibColors usage, const Palette* selected, Bitmap& out);

} // namespace gdi
