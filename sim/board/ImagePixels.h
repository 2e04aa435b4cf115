#pragma once

#include <kmdib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kmsim {

// An image held in the process in the board's own layout (DIB rows
// bottom-up, padded to 4 bytes; 24-bit BGR or 8-bit grey), ready to be put
// into board memory with one copy. Coordinates count from the top-left.
struct ImagePixels {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitCount = 24;
    std::vector<uint8_t> bits;

    static ImagePixels Colour(int32_t width, int32_t height);
    static ImagePixels Grey(int32_t width, int32_t height);

    uint32_t stride() const { return DibRowBytes(width, bitCount); }
    uint8_t* Row(int32_t y) { return bits.data() + size_t(height - 1 - y) * stride(); }
    const uint8_t* Row(int32_t y) const { return bits.data() + size_t(height - 1 - y) * stride(); }
    void SetRgb(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b);
    void SetGrey(int32_t x, int32_t y, uint8_t value);
};

// The pictures the demo shows, with a caption each: a colour gradient, a
// checkerboard of single pixels (shows the view's grid when zoomed), an
// 8-bit grey ramp and a 1600 x 1024 colour picture.
struct TestPattern {
    std::string caption;
    ImagePixels pixels;
};
std::vector<TestPattern> DemoPatterns();

} // namespace kmsim
