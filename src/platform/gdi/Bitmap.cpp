/*
 * Size checks and allocation for Bitmap: Create is Allocate plus a black fill, and Allocate reuses
 * unshared storage of the same size.
 */
#include "platform/gdi/Bitmap.h"

namespace gdi {

bool Bitmap::IsAcceptableSize(int64_t width, int64_t height)
{
    // The product is taken in 64 bits after both sides are bounded, so it cannot overflow: 32767
    // by 32767 is about 1.07e9, well over the 2^27 limit.
    return width > 0 && height > 0 && width <= kMaxExtent && height <= kMaxExtent
        && width * height <= kMaxPixels;
}

bool Bitmap::Create(int32_t width, int32_t height)
{
    if (!Allocate(width, height))
        return false;
    m_image.fill(kBlack);
    return true;
}

bool Bitmap::Allocate(int32_t width, int32_t height)
{
    if (OwnsPixels() && Width() == width && Height() == height)
        return true;
    // The old image goes before the new one is made, so both never hold memory at once, and a
    // refused size leaves the bitmap null.
    m_image = QImage();
    if (!IsAcceptableSize(width, height))
        return false;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return false;
    m_image = std::move(image);
    return true;
}

Pixel* Bitmap::Bits()
{
    return IsNull() ? nullptr : reinterpret_cast<Pixel*>(m_image.bits());
}

const Pixel* Bitmap::Bits() const
{
    return IsNull() ? nullptr : reinterpret_cast<const Pixel*>(m_image.constBits());
}

} // namespace gdi
