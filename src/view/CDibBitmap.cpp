#include "view/CDibBitmap.h"

#include "platform/gdi/Dib.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Colour-table entries a BMP file of this bit count carries; -1 when the
// file is not one we read.
int32_t FileTableEntries(int32_t bitCount)
{
    switch (bitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    case 24:
        return 0;
    default:
        return -1;
    }
}

} // namespace

CDibBitmap::~CDibBitmap()
{
    Release();
}

bool CDibBitmap::MakePalette(const DibInfo* info)
{
    m_palette.DeleteObject();
    if (!info)
        return false;
    const DibInfoHeader& header = info->bmiHeader;
    int32_t entries = 0;
    if (header.biClrUsed != 0) {
        const auto used = static_cast<int32_t>(header.biClrUsed);
        if (used < 0 || used > 256)
            return false;
        entries = used;
    } else {
        switch (header.biBitCount) {
        case 1:
            entries = 2;
            break;
        case 4:
            entries = 16;
            break;
        case 8:
            entries = 256;
            break;
        default:
            return false;
        }
    }
    const auto* table = reinterpret_cast<const uint8_t*>(info) + header.biSize;
    std::vector<gdi::Pixel> colours(static_cast<size_t>(entries));
    for (int32_t i = 0; i < entries; ++i) {
        const uint8_t* quad = table + 4 * i;
        colours[static_cast<size_t>(i)] = gdi::MakePixel(quad[2], quad[1], quad[0]);
    }
    return m_palette.Attach(std::make_unique<gdi::Palette>(std::move(colours)));
}

bool CDibBitmap::PackedLengths(const DibInfoHeader& header, size_t& headerBytes, size_t& imageBytes)
{
    const auto layout = gdi::ReadDibLayout(header);
    if (!layout)
        return false;
    const size_t entries = layout->bitCount <= 8 ? size_t(1) << layout->bitCount : 0;
    headerBytes = header.biSize + 4 * entries;
    // Uncompressed rows are exactly as long as the layout says, whatever
    // biSizeImage claims: a larger claim would copy past the caller's bits.
    imageBytes = static_cast<size_t>(layout->bitsBytes);
    return true;
}

bool CDibBitmap::CreateFromDib(const DibInfo* info, const void* bits, PackedCopy packed)
{
    size_t headerBytes = 0;
    size_t imageBytes = 0;
    if (!info || !bits || !PackedLengths(info->bmiHeader, headerBytes, imageBytes)) {
        m_palette.DeleteObject();
        return false;
    }
    if (!MakePalette(info) && !m_palette.AttachStock())
        return false;

    // The screen is true colour: the palette selected there does not change
    // what RGB colour tables map to, but it is the one in force if it did.
    gdi::Bitmap bitmap = std::move(m_spareBitmap);
    if (!gdi::CreateBitmapFromDib(info, bits, gdi::DibColors::Rgb, m_palette.Get(), bitmap)) {
        m_palette.DeleteObject();
        return false;
    }
    if (!Attach(std::move(bitmap))) {
        m_palette.DeleteObject();
        return false;
    }

    if (packed == PackedCopy::Skip) {
        m_nDibHeaderBytes = 0;
        m_nDibBytes = 0;
        return true;
    }
    const size_t packedBytes = headerBytes + imageBytes;
    if (!m_pDib || m_nDibCapacity < packedBytes || m_nDibCapacity > 2 * packedBytes) {
        m_pDib.reset(); // before the new block: two large ones at once may not fit
        m_nDibCapacity = 0;
        m_pDib = std::make_unique_for_overwrite<uint8_t[]>(packedBytes);
        m_nDibCapacity = packedBytes;
    }
    std::memcpy(m_pDib.get(), info, headerBytes);
    std::memcpy(m_pDib.get() + headerBytes, bits, imageBytes);
    m_nDibHeaderBytes = headerBytes;
    m_nDibBytes = headerBytes + imageBytes;
    return true;
}

bool CDibBitmap::LoadBmpFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 length = file.size();
    DibFileHeader fileHeader {};
    if (file.read(reinterpret_cast<char*>(&fileHeader), sizeof fileHeader) != sizeof fileHeader
        || fileHeader.bfType != DIB_FILE_TYPE)
        return false;

    // Everything the block must hold is known from the information header;
    // check it against the file before reserving memory for it.
    DibInfoHeader header {};
    if (file.peek(reinterpret_cast<char*>(&header), sizeof header) != sizeof header)
        return false;
    const int32_t entries = FileTableEntries(header.biBitCount);
    size_t packedHeader = 0;
    size_t imageBytes = 0;
    if (entries < 0 || !PackedLengths(header, packedHeader, imageBytes))
        return false;
    const size_t bitsOffset = header.biSize + 4 * size_t(entries);
    size_t needed = bitsOffset + imageBytes;
    // MakePalette reads biClrUsed entries after the header, if it takes them.
    const auto used = static_cast<int32_t>(header.biClrUsed);
    if (used > 0 && used <= 256)
        needed = std::max(needed, header.biSize + 4 * size_t(used));
    if (qint64(needed) > length - qint64(sizeof fileHeader))
        return false;

    std::vector<uint8_t> block(needed);
    if (file.read(reinterpret_cast<char*>(block.data()), qint64(needed)) != qint64(needed))
        return false;
    file.close();
    return CreateFromDib(reinterpret_cast<const DibInfo*>(block.data()), block.data() + bitsOffset);
}

void CDibBitmap::Release()
{
    m_palette.DeleteObject();
    m_nDibHeaderBytes = 0;
    m_nDibBytes = 0;
    // Pixels another bitmap still shows are not ours to write next time.
    if (m_bitmap.OwnsPixels())
        m_spareBitmap = std::move(m_bitmap);
    m_bitmap.Reset();
}

gdi::Bitmap* CDibBitmap::CreateUnfilled(int32_t width, int32_t height)
{
    if (!m_bitmap.IsNull())
        return nullptr;
    gdi::Bitmap bitmap = std::move(m_spareBitmap);
    if (!bitmap.Allocate(width, height) || !Attach(std::move(bitmap)))
        return nullptr;
    return &m_bitmap;
}

bool CDibBitmap::Attach(gdi::Bitmap bitmap)
{
    if (bitmap.IsNull() || !m_bitmap.IsNull())
        return false;
    m_bitmap = std::move(bitmap);
    return true;
}
