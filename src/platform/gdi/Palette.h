#pragma once

#include "platform/gdi/Bitmap.h"

#include <memory>
#include <vector>

namespace gdi {

// A logical palette: the colours a colour table names. On the true-colour
// display nothing is mapped through hardware; a palette selected into a
// device context decides which colours palette-indexed DIB data stands for.
class Palette {
public:
    explicit Palette(std::vector<Pixel> entries)
        : m_entries(std::move(entries))
    {
    }

    int32_t Size() const { return static_cast<int32_t>(m_entries.size()); }
    Pixel Entry(int32_t i) const { return m_entries[static_cast<size_t>(i)]; }
    const std::vector<Pixel>& Entries() const { return m_entries; }

private:
    std::vector<Pixel> m_entries;
};

// The stock default palette: the twenty static colours. It lives as long as
// the program and is never deleted.
const Palette& StockDefaultPalette();

// The slot an object keeps its palette in: either a palette of its own,
// which it deletes, or the stock palette, which it only points at.
class PaletteSlot {
public:
    PaletteSlot() = default;
    PaletteSlot(const PaletteSlot&) = delete;
    PaletteSlot& operator=(const PaletteSlot&) = delete;

    // False when `palette` is null or the slot already holds one.
    bool Attach(std::unique_ptr<Palette> palette);
    bool AttachStock();
    // Deletes an own palette, forgets the stock one; the slot is empty after.
    void DeleteObject();

    const Palette* Get() const { return m_current; }
    bool IsStock() const { return m_current != nullptr && !m_owned; }

private:
    std::unique_ptr<Palette> m_owned;
    const Palette* m_current = nullptr;
};

} // namespace gdi
