#include "bmp/ThumbnailPainter.h"

#include "platform/gdi/DeviceContext.h"
#include "view/CDibBitmap.h"

#include <cstdlib>

namespace bmp {

ThumbnailPainter::ThumbnailPainter()
    : m_dib(std::make_unique<CDibBitmap>())
{
    m_canvas.Create(kThumbSize, kThumbSize);
}

ThumbnailPainter::~ThumbnailPainter() = default;

bool ThumbnailPainter::Load(const QString& path)
{
    m_dib->Release();
    return m_dib->LoadBmpFile(path);
}

ThumbRect ThumbnailPainter::Geometry() const
{
    const DibInfoHeader* header = m_dib->PackedHeader();
    if (!header)
        return {};
    // A top-down file (negative height) is drawn upright like any other.
    return ThumbnailGeometry(header->biWidth, std::abs(header->biHeight));
}

QImage ThumbnailPainter::Draw(const ThumbRect& where)
{
    gdi::DeviceContext target;
    target.SelectBitmap(&m_canvas);
    target.PatBlt(0, 0, kThumbSize, kThumbSize, gdi::PatternOp::Whiteness);

    const DibInfoHeader* header = m_dib->PackedHeader();
    gdi::Bitmap* bitmap = m_dib->GetBitmap();
    if (header && bitmap) {
        gdi::DeviceContext source;
        source.SelectBitmap(bitmap);
        const gdi::Palette* previous = target.SelectPalette(m_dib->GetPalette(), false);
        target.RealizePalette();
        target.SetStretchMode(gdi::StretchMode::ColorOnColor);
        target.StretchBlt(where.x, where.y, where.width, where.height, source, 0, 0,
            header->biWidth, std::abs(header->biHeight));
        target.SelectPalette(previous, false);
    }
    return m_canvas.Image();
}

void ThumbnailPainter::Release()
{
    m_dib->Release();
}

} // namespace bmp
