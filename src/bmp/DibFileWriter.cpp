/*
 * Writes a bitmap held in memory as a BMP file. MeasureDib checks the info header and works out
 * how many bytes the header with its colour table and the pixel bits take. WriteDibFile builds the
 * file header from those sizes and writes file header, info block and bits, in that order, through
 * a QSaveFile. The target is replaced only when all three writes succeed and the commit goes
 * through.
 */
#include "bmp/DibFileWriter.h"

#include <QSaveFile>

#include <cstdint>
#include <cstdlib>

namespace bmp {
namespace {

constexpr uint32_t kBitFields = 3; // compression: three colour masks after the header

struct DibLayout {
    uint32_t headerBytes = 0; // header and colour table
    uint32_t imageBytes = 0;
};

// How many bytes of header, colour table and bits the record stands for;
// false for records no reader could take.
bool MeasureDib(const DibInfoHeader& header, DibLayout& layout)
{
    // A header shorter than the struct or longer than 1024 bytes is refused, as is a width of zero
    // or less. A height of zero or INT32_MIN is refused too; negative heights are otherwise
    // allowed.
    if (header.biSize < sizeof(DibInfoHeader) || header.biSize > 1024 || header.biWidth <= 0
        || header.biHeight == 0 || header.biHeight == INT32_MIN)
        return false;
    const uint32_t bitCount = header.biBitCount;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24
        && bitCount != 32)
        return false;

    uint64_t entries = 0;
    // Palette formats get 2^bitCount entries unless biClrUsed asks for fewer. For 8 bits,
    // biClrUsed 0 gives 256 entries, 16 gives 16, and 300 falls back to 256.
    if (bitCount <= 8) {
        const uint32_t full = 1u << bitCount;
        entries = header.biClrUsed != 0 && header.biClrUsed < full ? header.biClrUsed : full;
    } else {
        if (header.biClrUsed > 256)
            return false;
        entries = header.biClrUsed;
        // With BI_BITFIELDS and a header of exactly the struct's size, the three masks follow the
        // header and are counted as three four-byte entries. A larger header is taken to hold them
        // itself.
        if (header.biCompression == kBitFields && header.biSize == sizeof(DibInfoHeader))
            entries += 3;
    }

    uint64_t imageBytes = header.biSizeImage;
    if (imageBytes == 0) {
        if (header.biCompression != DIB_COMPRESSION_RGB && header.biCompression != kBitFields)
            return false; // compressed bits need their stored length
        // Uncompressed bits with no stored size are row bytes times the absolute height, so a
        // negative (top-down) height measures the same.
        imageBytes = uint64_t { DibRowBytes(header.biWidth, static_cast<int32_t>(bitCount)) }
            * static_cast<uint64_t>(std::llabs(header.biHeight));
    }
    // Four bytes per colour entry: biSize 40 with 256 entries gives 40 + 1024 = 1064 bytes.
    const uint64_t headerBytes = header.biSize + 4 * entries;
    // The whole file has to fit the 32-bit bfSize field.
    if (sizeof(DibFileHeader) + headerBytes + imageBytes > UINT32_MAX)
        return false;
    layout.headerBytes = static_cast<uint32_t>(headerBytes);
    layout.imageBytes = static_cast<uint32_t>(imageBytes);
    return true;
}

} // namespace

bool WriteDibFile(const QString& path, const DibInfo& info, const void* bits)
{
    DibLayout layout;
    if (!bits || !MeasureDib(info.bmiHeader, layout))
        return false;

    DibFileHeader fileHeader {};
    fileHeader.bfType = DIB_FILE_TYPE;
    // The bits start right after the file header, the info header and the colour table.
    fileHeader.bfOffBits = static_cast<uint32_t>(sizeof fileHeader) + layout.headerBytes;
    fileHeader.bfSize = fileHeader.bfOffBits + layout.imageBytes;

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto write = [&file](const void* data, uint32_t size) {
        return file.write(static_cast<const char*>(data), static_cast<qint64>(size))
            == static_cast<qint64>(size);
    };
    // The colour table is written straight from the memory after info's header, so the caller must
    // keep it there with headerBytes readable.
    if (!write(&fileHeader, sizeof fileHeader) || !write(&info, layout.headerBytes)
        || !write(bits, layout.imageBytes))
        return false; // the unfinished file is dropped; the old one stays
    return file.commit();
}

} // namespace bmp
