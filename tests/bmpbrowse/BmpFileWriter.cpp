/*
 * Builds BMP test files in memory and writes them with QFile. WriteBmpFile lays out a 14-byte file
 * header and a 40-byte info header. For bit counts up to 8 it adds a grey colour table. It then
 * adds zero-padded pixel rows from the bottom row up, asking the callback for each pixel.
 * WriteSolidBmp is WriteBmpFile with a constant 24-bit callback, and WriteBytes does the final
 * write for both.
 */
#include "BmpFileWriter.h"

#include <kmdib.h>

#include <QFile>

#include <cstring>
#include <vector>

bool WriteBmpFile(const QString& path, int32_t width, int32_t height, int bitCount,
    const std::function<Rgb(int32_t x, int32_t y)>& pixel)
{
    // Only bit counts of 8 or fewer get a table: 8 bits gives 256 entries, while 16, 24 and 32
    // give none.
    const uint32_t table = bitCount <= 8 ? (1u << bitCount) : 0;
    const uint32_t stride = DibRowBytes(width, bitCount);
    const uint32_t imageBytes = stride * static_cast<uint32_t>(height);
    // Pixel data starts after both headers and the table: 14 + 40 + 4 × 256 = 1078 for 8 bits, and
    // 54 with no table.
    const uint32_t offBits = 14 + 40 + 4 * table;

    DibFileHeader file {};
    file.bfType = DIB_FILE_TYPE;
    file.bfSize = offBits + imageBytes;
    file.bfOffBits = offBits;
    DibInfoHeader info {};
    info.biSize = 40;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = static_cast<uint16_t>(bitCount);
    info.biSizeImage = imageBytes;

    QByteArray bytes;
    bytes.append(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    for (uint32_t i = 0; i < table; ++i) {
        // Spreads the greys evenly from 0 to 255. With 256 entries, entry i is i × 255 / 255 = i.
        const auto grey = static_cast<uint8_t>(i * 255 / (table - 1));
        const DibRgbQuad quad { grey, grey, grey, 0 };
        bytes.append(reinterpret_cast<const char*>(&quad), sizeof quad);
    }
    std::vector<uint8_t> row(stride);
    // BMP rows are stored bottom-up, so the first row written is y = height - 1 and the callback's
    // y counts from the top.
    for (int32_t y = height - 1; y >= 0; --y) {
        // Zeroed for every row so the padding bytes past the last pixel stay 0.
        std::fill(row.begin(), row.end(), uint8_t(0));
        for (int32_t x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            if (bitCount == 24) {
                row[size_t(x) * 3] = c.b;
                row[size_t(x) * 3 + 1] = c.g;
                row[size_t(x) * 3 + 2] = c.r;
            } else if (bitCount == 8) {
                // Grey is the plain channel average; for example, pure red gives (255 + 0 + 0) / 3
                // = 85.
                row[size_t(x)] = static_cast<uint8_t>((c.r + c.g + c.b) / 3);
            } else if (bitCount == 32) {
                const uint8_t quad[4] = { c.b, c.g, c.r, 0 };
                std::memcpy(&row[size_t(x) * 4], quad, 4);
            } else if (bitCount == 16) {
                const auto v
                    = static_cast<uint16_t>(((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
                std::memcpy(&row[size_t(x) * 2], &v, 2);
            }
        }
        bytes.append(reinterpret_cast<const char*>(row.data()), static_cast<qsizetype>(row.size()));
    }
    return WriteBytes(path, bytes);
}

bool WriteSolidBmp(const QString& path, int32_t width, int32_t height, Rgb colour)
{
    return WriteBmpFile(path, width, height, 24, [colour](int32_t, int32_t) { return colour; });
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    // False if the file cannot be opened or fewer bytes than given were written.
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}
