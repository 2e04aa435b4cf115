#pragma once

#include "bmp/ThumbnailGeometry.h"
#include "platform/gdi/Bitmap.h"

#include <QImage>
#include <QString>

#include <memory>

class CDibBitmap;

namespace bmp {

// Draws one BMP file after another into the same 80 x 80 bitmap, as the
// thumbnail run of the browse dialog does: one DIB object and one drawing
// bitmap serve every file. GUI thread only.
class ThumbnailPainter {
public:
    ThumbnailPainter();
    ~ThumbnailPainter();
    ThumbnailPainter(const ThumbnailPainter&) = delete;
    ThumbnailPainter& operator=(const ThumbnailPainter&) = delete;

    // Empties the DIB object and loads `path` into it; false when the file
    // is refused (not a BMP file, a bit count other than 1, 4, 8 or 24 ...).
    bool Load(const QString& path);

    // Where the loaded image goes in the square.
    ThumbRect Geometry() const;

    // The loaded image stretched (nearest pixel) into `where` of a white
    // 80 x 80 square, as the screen shows it.
    QImage Draw(const ThumbRect& where);

    // Empties the DIB object.
    void Release();

private:
    std::unique_ptr<CDibBitmap> m_dib;
    gdi::Bitmap m_canvas;
};

} // namespace bmp
