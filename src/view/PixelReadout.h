#pragma once

#include "view/ViewGeometry.h"

#include <kmdib.h>

#include <QString>

#include <cstdint>
#include <optional>

namespace view {

struct PixelColour {
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    bool operator==(const PixelColour&) const = default;
};

// Byte offset in the bits of the first byte of image pixel (ix, iy): rows
// bottom-up (top-down for a negative height), each padded to 32 bits.
// nullopt outside the image, or for bits that are not plain rows.
std::optional<int64_t> PixelByteOffset(const DibInfoHeader& header, int32_t ix, int32_t iy);

// The colour of image pixel (ix, iy) as the image holds it: three bytes
// for 24 bits, the colour-table entry for 8 bits or fewer. All zero
// outside the image or for compressed bits. Every read stays inside the
// rows the header describes.
PixelColour ReadImagePixel(const DibInfo* info, const void* bits, int32_t ix, int32_t iy);

// The text of the readout pane: "(%3d,%3d)-(R:%3d,G:%3d,B:%3d)".
QString FormatReadout(const ImagePoint& point, const PixelColour& colour);

} // namespace view
