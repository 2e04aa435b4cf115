#pragma once

#include <QImage>

#include <cstdint>

namespace gdi {

// One screen pixel: 0xFFRRGGBB, the layout of QImage::Format_RGB32. The
// display is true colour, so every device-dependent bitmap holds these.
using Pixel = uint32_t;

inline constexpr Pixel kWhite = 0xFFFFFFFFu;
inline constexpr Pixel kBlack = 0xFF000000u;

inline constexpr Pixel MakePixel(uint8_t red, uint8_t green, uint8_t blue)
{
    return 0xFF000000u | (uint32_t(red) << 16) | (uint32_t(green) << 8) | uint32_t(blue);
}

// A device-dependent bitmap: rows top-down, no padding (stride = width).
// A new or reset bitmap is null; a created one starts black, like a fresh
// compatible bitmap. Copies share the pixels until either side writes.
class Bitmap {
public:
    // Anything larger is refused before memory is touched: the sizes come
    // from files and from the board and may be garbage.
    static constexpr int32_t kMaxExtent = 32767;
    static constexpr int64_t kMaxPixels = int64_t(1) << 27; // 512 MiB of pixels

    static bool IsAcceptableSize(int64_t width, int64_t height);

    Bitmap() = default;

    // False (and a null bitmap) for a refused size or a failed allocation.
    // A bitmap that already has this size and shares its pixels with no
    // copy keeps its storage: multi-megabyte blocks taken afresh cost a page
    // fault per page on their first write, far more than the fill itself.
    bool Create(int32_t width, int32_t height);
    // Create without the black: the pixels hold whatever they held, for a
    // caller that sets every one of them.
    bool Allocate(int32_t width, int32_t height);
    void Reset() { m_image = QImage(); }

    bool IsNull() const { return m_image.isNull(); }
    int32_t Width() const { return m_image.width(); }
    int32_t Height() const { return m_image.height(); }

    // Row y, Width() pixels. Call the writable form once per operation:
    // it detaches the image when a copy of it is still shared.
    Pixel* Bits();
    const Pixel* Bits() const;
    Pixel At(int32_t x, int32_t y) const { return Bits()[int64_t(y) * Width() + x]; }

    // The pixels as an image, shared until either side writes.
    const QImage& Image() const { return m_image; }

    // No copy shares the pixels, so writing them copies nothing.
    bool OwnsPixels() const { return !IsNull() && m_image.isDetached(); }
    // Both are views of one block of pixels (a copy not yet written to).
    bool SharesPixelsWith(const Bitmap& other) const
    {
        return !IsNull() && m_image.constBits() == other.m_image.constBits();
    }

private:
    QImage m_image;
};

} // namespace gdi
