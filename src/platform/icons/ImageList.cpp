/*
 * Keeps equal-sized pixmaps in insertion order and builds each one's alpha channel from a colour
 * key or a separate mask. AddMasked slices a horizontal strip into cells, and Add takes one image
 * plus its mask. Both append, so earlier indices never change.
 */
#include "platform/icons/ImageList.h"

namespace platform {

ImageList::ImageList(int width, int height, int initialCapacity)
    : m_width(width)
    , m_height(height)
{
    if (initialCapacity > 0)
        m_images.reserve(static_cast<size_t>(initialCapacity));
}

int ImageList::AddMasked(const QImage& strip, QColor transparent)
{
    const int first = Count();
    if (strip.isNull() || m_width <= 0 || m_height <= 0)
        return first;
    // The alpha bits are masked off on both sides, so only the RGB values are compared with the
    // key.
    const QRgb key = transparent.rgb() & RGB_MASK;
    // Only whole cells are cut. For example, a 64-wide strip with width 16 gives 4 images, and any
    // leftover narrower than the width is dropped.
    for (int x = 0; x + m_width <= strip.width(); x += m_width) {
        QImage image = strip.copy(x, 0, m_width, m_height).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int i = 0; i < image.width(); ++i)
                if ((row[i] & RGB_MASK) == key)
                    row[i] = 0;
        }
        m_images.push_back(QPixmap::fromImage(image));
    }
    return first;
}

int ImageList::Add(const QImage& image, const QImage& mask)
{
    const int index = Count();
    QImage out = image.copy(0, 0, m_width, m_height).convertToFormat(QImage::Format_ARGB32);
    // The mask is turned into RGB32 so that each pixel can be read as a QRgb.
    const QImage bits = mask.copy(0, 0, m_width, m_height).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const auto* maskRow = reinterpret_cast<const QRgb*>(bits.constScanLine(y));
        for (int i = 0; i < out.width(); ++i)
            if (qGray(maskRow[i]) >= 128)
                row[i] = 0;
    }
    m_images.push_back(QPixmap::fromImage(out));
    return index;
}

} // namespace platform
