#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>

#include <vector>

namespace platform {

// A row of equally sized images with their transparency, as the drive box,
// the folder tree and the thumbnail list show them. Image i keeps index i.
class ImageList {
public:
    ImageList(int width, int height, int initialCapacity = 0);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Count() const { return static_cast<int>(m_images.size()); }
    const QPixmap& Image(int index) const { return m_images.at(static_cast<size_t>(index)); }

    // Cuts `strip` into images of the list's width; every pixel of exactly the
    // colour `transparent` becomes see-through. Index of the first image added.
    int AddMasked(const QImage& strip, QColor transparent);
    // One image whose mask is black where it is opaque and white elsewhere.
    int Add(const QImage& image, const QImage& mask);

private:
    int m_width;
    int m_height;
    std::vector<QPixmap> m_images;
};

} // namespace platform
