#pragma once

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Palette.h"

#include <kmdib.h>

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

// A device-independent bitmap kept three ways: as a device-dependent bitmap
// ready to blit, as the palette of its colour table, and as a packed copy
// (header, colour table, bits in one block) for readers of the image's own
// sizes and pixels. Also a plain holder of a bitmap, as the view's canvas.
//
// Threading: GUI thread only, like the drawing it serves.
class CDibBitmap {
public:
    CDibBitmap() = default;
    ~CDibBitmap();
    CDibBitmap(const CDibBitmap&) = delete;
    CDibBitmap& operator=(const CDibBitmap&) = delete;

    // Builds the palette of `info`'s colour table into the palette slot:
    // biClrUsed entries when it is nonzero (refused when, read as signed,
    // it is below 0 or above 256), else 2, 16 or 256 for 1, 4 or 8 bits.
    // False for any other bit count: no palette of its own.
    bool MakePalette(const DibInfo* info);

    // The bitmap and the packed copy from a DIB whose bits hold its rows
    // (or, compressed, biSizeImage bytes). A DIB of 8 bits or fewer must
    // carry its full colour table of 2^biBitCount entries. Without a palette
    // of its own the object holds the stock default palette.
    //
    // PackedCopy::Skip builds the bitmap and the palette only, for an owner
    // that keeps the DIB itself for as long as it keeps the object and reads
    // sizes and pixels there: copying megabytes per image that nobody reads
    // is a large part of showing it.
    enum class PackedCopy { Make, Skip };
    bool CreateFromDib(const DibInfo* info, const void* bits, PackedCopy packed = PackedCopy::Make);

    // Reads a BMP file of 1, 4, 8 or 24 bits and builds the object from it.
    // The bits are taken right after the colour table, not at bfOffBits.
    bool LoadBmpFile(const QString& path);

    // Deletes the palette, frees the packed copy, deletes the bitmap. The
    // memory of the copy and of a bitmap that shares its pixels with no
    // other is kept for the next build: an owner that rebuilds the object
    // image after image of one size would otherwise fault in megabytes of
    // fresh pages every time.
    void Release();

    // Takes `bitmap` as this object's bitmap; false when it is null or one
    // is already held.
    bool Attach(gdi::Bitmap bitmap);

    // A bitmap of width x height whose pixels the caller sets, attached to
    // an object that holds none (the view's canvas); null when the size is
    // refused or a bitmap is already held.
    gdi::Bitmap* CreateUnfilled(int32_t width, int32_t height);

    // The device-dependent bitmap; null when none.
    gdi::Bitmap* GetBitmap() { return m_bitmap.IsNull() ? nullptr : &m_bitmap; }
    const gdi::Bitmap* GetBitmap() const { return m_bitmap.IsNull() ? nullptr : &m_bitmap; }
    // The palette of the colour table or the stock default one; null when none.
    const gdi::Palette* GetPalette() const { return m_palette.Get(); }
    bool HasStockPalette() const { return m_palette.IsStock(); }

    // The packed copy: header, 2^biBitCount colour entries for 8 bits or
    // fewer (none above), then the bits. Null when none.
    const DibInfo* PackedDib() const { return reinterpret_cast<const DibInfo*>(PackedBlock()); }
    const DibInfoHeader* PackedHeader() const
    {
        return reinterpret_cast<const DibInfoHeader*>(PackedBlock());
    }
    const uint8_t* PackedBits() const
    {
        return m_nDibBytes ? m_pDib.get() + m_nDibHeaderBytes : nullptr;
    }
    size_t PackedSize() const { return m_nDibBytes; }

    // Lengths of the packed copy's parts for a header, or false when the
    // header is refused; shared with the bounds check of LoadBmpFile.
    static bool PackedLengths(const DibInfoHeader& header, size_t& headerBytes, size_t& imageBytes);

private:
    const uint8_t* PackedBlock() const { return m_nDibBytes ? m_pDib.get() : nullptr; }

    gdi::Bitmap m_bitmap;
    gdi::Bitmap m_spareBitmap; // the storage of the bitmap released last
    std::unique_ptr<uint8_t[]> m_pDib; // holds the packed copy while m_nDibBytes > 0
    size_t m_nDibCapacity = 0;
    size_t m_nDibHeaderBytes = 0;
    size_t m_nDibBytes = 0;
    gdi::PaletteSlot m_palette;
};
