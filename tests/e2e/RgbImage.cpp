/*
 * Copies a rectangle out of an RgbImage and writes images as binary PPM files.
 */
#include "RgbImage.h"

#include <fstream>

namespace e2e {

RgbImage RgbImage::Crop(int x, int y, int w, int h) const
{
    // No bounds check is made; the rectangle must lie inside the source.
    RgbImage part(w, h);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            part.Set(col, row, At(x + col, y + row));
    return part;
}

bool WritePpm(const RgbImage& image, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    // The header is P6, the size and a maximum of 255, then three bytes per pixel: red from bits
    // 16–23, then green, then blue.
    out << "P6\n" << image.width << " " << image.height << "\n255\n";
    for (const uint32_t rgb : image.pixels) {
        const char bytes[3]
            = { static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8), static_cast<char>(rgb) };
        out.write(bytes, 3);
    }
    // False if the file did not open or any write failed.
    return static_cast<bool>(out);
}

} // namespace e2e
