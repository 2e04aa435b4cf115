/*
 * Builds in-process images in DIB layout, and the demo's test patterns. Colour and Grey allocate
 * zeroed pixel rows of stride bytes each. The setters write through Row, which flips y so callers
 * address pixels from the top. DemoPatterns fills four images with computed patterns for the
 * viewer.
 */
#include "ImagePixels.h"

namespace kmsim {

ImagePixels ImagePixels::Colour(int32_t width, int32_t height)
{
    // The stride includes row padding: width 5 at 24 bits is 15 bytes, padded to 16, so each row
    // takes 16 bytes.
    ImagePixels image { width, height, 24, {} };
    image.bits.assign(size_t(image.stride()) * size_t(height), 0);
    return image;
}

ImagePixels ImagePixels::Grey(int32_t width, int32_t height)
{
    ImagePixels image { width, height, 8, {} };
    image.bits.assign(size_t(image.stride()) * size_t(height), 0);
    return image;
}

void ImagePixels::SetRgb(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b)
{
    // Colour pixels are stored blue, green, red; x must lie in 0..width-1 and y in 0..height-1.
    uint8_t* p = Row(y) + size_t(x) * 3;
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

void ImagePixels::SetGrey(int32_t x, int32_t y, uint8_t value)
{
    Row(y)[x] = value;
}

std::vector<TestPattern> DemoPatterns()
{
    std::vector<TestPattern> patterns;

    ImagePixels gradient = ImagePixels::Colour(640, 480);
    for (int32_t y = 0; y < gradient.height; ++y) {
        for (int32_t x = 0; x < gradient.width; ++x)
            gradient.SetRgb(x, y, static_cast<uint8_t>(x * 255 / 639),
                static_cast<uint8_t>(y * 255 / 479), static_cast<uint8_t>(255 - x * 255 / 639));
    }
    patterns.push_back({ "colour gradient 640x480", std::move(gradient) });

    ImagePixels checker = ImagePixels::Colour(64, 48);
    for (int32_t y = 0; y < checker.height; ++y) {
        for (int32_t x = 0; x < checker.width; ++x) {
            // Alternates every pixel: (0,0) is white, while (1,0) and (0,1) are red.
            if ((x + y) % 2 == 0)
                checker.SetRgb(x, y, 255, 255, 255);
            else
                checker.SetRgb(x, y, 200, 0, 0);
        }
    }
    patterns.push_back({ "pixel checkerboard 64x48", std::move(checker) });

    ImagePixels ramp = ImagePixels::Grey(256, 64);
    for (int32_t y = 0; y < ramp.height; ++y) {
        for (int32_t x = 0; x < ramp.width; ++x)
            ramp.SetGrey(x, y, static_cast<uint8_t>(x));
    }
    patterns.push_back({ "grey ramp 256x64 (8-bit)", std::move(ramp) });

    ImagePixels large = ImagePixels::Colour(1600, 1024);
    for (int32_t y = 0; y < large.height; ++y) {
        for (int32_t x = 0; x < large.width; ++x) {
            // Blocks of 100 columns by 128 rows alternate; x=150, y=0 gives an odd sum, so that
            // block uses the falling red ramp and blue 192.
            const bool band = ((x / 100) + (y / 128)) % 2 == 0;
            large.SetRgb(x, y, static_cast<uint8_t>(band ? x % 256 : 255 - x % 256),
                static_cast<uint8_t>(y % 256), static_cast<uint8_t>(band ? 64 : 192));
        }
    }
    patterns.push_back({ "colour picture 1600x1024", std::move(large) });
    return patterns;
}

} // namespace kmsim
