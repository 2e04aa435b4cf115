#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// Pixels as 0xRRGGBB, rows top-down.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    RgbImage() = default;
    RgbImage(int w, int h, uint32_t fill = 0)
        : width(w)
        , height(h)
        , pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill)
    {
    }
    uint32_t At(int x, int y) const { return pixels[Index(x, y)]; }
    void Set(int x, int y, uint32_t rgb) { pixels[Index(x, y)] = rgb; }
    size_t Index(int x, int y) const
    {
        return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
    }
    // The part at (x, y) of the given size; the part must lie inside.
    RgbImage Crop(int x, int y, int w, int h) const;
};

// Writes a binary PPM, for looking at a failed comparison.
bool WritePpm(const RgbImage& image, const std::string& path);

} // namespace e2e
