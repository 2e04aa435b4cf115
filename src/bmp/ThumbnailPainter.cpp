#include "bmp/ThumbnailPainter.h"

#include "platform/gdi/DeviceContext.h"
#include "view/CDibBitmap.h"

#include <cstdlib>
#include <mutex>

#include <malloc.h>

namespace bmp {

namespace {

// Every file takes and gives back some megabytes (the file, its bitmap, the
// packed copy). By default the allocator maps such blocks afresh and hands
// the heap's top back to the system after each file, so the next file faults
// every page in again, which costs many times the decoding itself. Blocks up
// to 16 MiB now come from the heap, and up to 32 MiB of free heap stays.
void KeepImageMemoryInProcess()
{
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
    });
}

} // namespace

ThumbnailPainter::ThumbnailPainter()
    : m_dib(std::make_unique<CDibBitmap>())
{
    KeepImageMemoryInProcess();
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
