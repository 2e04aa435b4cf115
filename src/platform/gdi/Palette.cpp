/*
 * A shared twenty-colour stock palette, and a slot holding at most one palette at a time, either
 * owned or the stock one; DeleteObject must empty the slot before another attach succeeds.
 */
#include "platform/gdi/Palette.h"

namespace gdi {

const Palette& StockDefaultPalette()
{
    // Built once, on the first call, and kept for the program's life.
    static const Palette stock({
        MakePixel(0x00, 0x00, 0x00),
        MakePixel(0x80, 0x00, 0x00),
        MakePixel(0x00, 0x80, 0x00),
        MakePixel(0x80, 0x80, 0x00),
        MakePixel(0x00, 0x00, 0x80),
        MakePixel(0x80, 0x00, 0x80),
        MakePixel(0x00, 0x80, 0x80),
        MakePixel(0xC0, 0xC0, 0xC0),
        MakePixel(0xC0, 0xDC, 0xC0),
        MakePixel(0xA6, 0xCA, 0xF0),
        MakePixel(0xFF, 0xFB, 0xF0),
        MakePixel(0xA0, 0xA0, 0xA4),
        MakePixel(0x80, 0x80, 0x80),
        MakePixel(0xFF, 0x00, 0x00),
        MakePixel(0x00, 0xFF, 0x00),
        MakePixel(0xFF, 0xFF, 0x00),
        MakePixel(0x00, 0x00, 0xFF),
        MakePixel(0xFF, 0x00, 0xFF),
        MakePixel(0x00, 0xFF, 0xFF),
        MakePixel(0xFF, 0xFF, 0xFF),
    });
    return stock;
}

bool PaletteSlot::Attach(std::unique_ptr<Palette> palette)
{
    // Null or an occupied slot is refused; the refused palette is destroyed when this returns.
    if (!palette || m_current)
        return false;
    m_owned = std::move(palette);
    m_current = m_owned.get();
    return true;
}

bool PaletteSlot::AttachStock()
{
    if (m_current)
        return false;
    // Borrowed, not owned: m_owned is left untouched, so DeleteObject only clears the pointer.
    m_current = &StockDefaultPalette();
    return true;
}

void PaletteSlot::DeleteObject()
{
    m_owned.reset();
    m_current = nullptr;
}

} // namespace gdi
