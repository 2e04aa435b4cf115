/*
 * Decodes BMP file bytes into top-down, unpadded BGR pixels, and encodes rectangles of board
 * images back into bottom-up, uncompressed BMP files. DecodeBmp checks the headers and palette,
 * sizes and zeroes the output, then passes the pixel area to either the uncompressed or the
 * run-length decoder, and both write through PutPixel. ReadBmpFile loads a whole file into memory
 * before decoding it, and StorePicture copies a decoded picture into board memory. EncodeBmp
 * expects a rectangle that ValidSaveRect has accepted, and WriteFileAtomically writes the result
 * through a uniquely named temporary file and a rename.
 */
#include "BmpCodec.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kmsim {

namespace {

// Offset of the info header in the file, and the start of the region that biSize measures when the
// palette and pixel offset are located.
constexpr size_t kFileHeaderSize = sizeof(DibFileHeader);
// Upper bound on the file size ReadBmpFile will load into memory; a larger file yields
// KMERR_FILE_BOARD before anything is read.
constexpr size_t kMaxFileSize = size_t(512) << 20;

// Copies sizeof(T) bytes through memcpy, so the source needs no alignment; the bytes land in host
// order with no swapping.
template <typename T> T ReadLe(const uint8_t* p)
{
    T value {};
    std::memcpy(&value, p, sizeof value);
    return value;
}

struct Palette {
    std::vector<DibRgbQuad> colours;
    // Out-of-range indices give black instead of reading past the table. For example, with a
    // 2-entry table that biClrUsed allowed in an 8-bit file, index 5 yields {0,0,0,0}, so damaged
    // pixel data cannot read outside the palette.
    DibRgbQuad at(uint32_t index) const
    {
        return index < colours.size() ? colours[index] : DibRgbQuad { 0, 0, 0, 0 };
    }
};

// No bounds check here: every caller keeps 0 <= x < width and 0 <= y < height. Offset example:
// width 10, x 3, y 2 gives (2*10+3)*3 = 69.
void PutPixel(DecodedBmp& out, int32_t x, int32_t y, DibRgbQuad c)
{
    uint8_t* p = out.bgr.data() + (size_t(y) * size_t(out.width) + size_t(x)) * 3;
    p[0] = c.rgbBlue;
    p[1] = c.rgbGreen;
    p[2] = c.rgbRed;
}

uint32_t DecodeUncompressed(const uint8_t* bits, size_t available, int32_t bitCount, bool topDown,
    const Palette& palette, DecodedBmp& out)
{
    const size_t stride = DibRowBytes(out.width, bitCount);
    // Every row, padding included, must be present in full; a truncated pixel area is refused
    // before any pixel is written.
    if (stride * size_t(out.height) > available)
        return KMERR_FILE_TYPE;
    for (int32_t row = 0; row < out.height; ++row) {
        const uint8_t* src = bits + size_t(row) * stride;
        // Without topDown the first stored row is the bottom one: with height 4, file row 0 goes
        // to y 3.
        const int32_t y = topDown ? row : out.height - 1 - row;
        for (int32_t x = 0; x < out.width; ++x) {
            DibRgbQuad c {};
            switch (bitCount) {
            case 1:
                // Leftmost pixel in the most significant bit: x 10 reads byte 1, shifted right by
                // 7 - 2 = 5.
                c = palette.at((src[x / 8] >> (7 - x % 8)) & 1u);
                break;
            case 4:
                // Even x takes the high nibble and odd x the low one, so x 3 is the low nibble of
                // byte 1.
                c = palette.at((src[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xFu);
                break;
            case 8:
                c = palette.at(src[x]);
                break;
            case 16: {
                const auto v = ReadLe<uint16_t>(src + size_t(x) * 2);
                const auto expand
                    = [](unsigned five) { return static_cast<uint8_t>((five << 3) | (five >> 2)); };
                // Blue is in bits 0-4, green in 5-9 and red in 10-14; bit 15 is ignored.
                c = DibRgbQuad { expand(v & 31u), expand((v >> 5) & 31u), expand((v >> 10) & 31u),
                    0 };
                break;
            }
            case 24:
            case 32: {
                // Bytes are taken in blue, green, red order; the fourth byte of a 32-bit pixel is
                // skipped.
                const uint8_t* p = src + size_t(x) * size_t(bitCount / 8);
                c = DibRgbQuad { p[0], p[1], p[2], 0 };
                break;
            }
            default:
                // Only reached for a depth DecodeBmp did not screen out; the function stops with
                // rows partly written.
                return KMERR_FILE_TYPE;
            }
            PutPixel(out, x, y, c);
        }
    }
    return KMERR_NONE;
}

// Run-length encoded rows, bottom-up; pixels the runs skip stay colour 0.
uint32_t DecodeRle(const uint8_t* data, size_t available, int32_t bitCount, const Palette& palette,
    DecodedBmp& out)
{
    // The fill comes first so every pixel has a value even when runs, moves or an early end leave
    // it untouched.
    for (int32_t y = 0; y < out.height; ++y) {
        for (int32_t x = 0; x < out.width; ++x)
            PutPixel(out, x, y, palette.at(0));
    }
    size_t pos = 0;
    int32_t x = 0;
    int32_t row = 0; // counted from the bottom
    // Pixels beyond the right edge or above the top row are dropped, and x only advances while
    // inside, so overlong runs cannot write outside the buffer.
    const auto put = [&](uint32_t index) {
        if (x < out.width && row < out.height) {
            PutPixel(out, x, out.height - 1 - row, palette.at(index));
            ++x;
        }
    };
    while (pos + 2 <= available) {
        const uint8_t count = data[pos];
        const uint8_t value = data[pos + 1];
        pos += 2;
        // Encoded run: count pixels of one index. For 4 bits the two nibbles alternate, high
        // first, so count 5 with value 0x12 gives indices 1, 2, 1, 2, 1.
        if (count > 0) {
            for (uint32_t i = 0; i < count; ++i)
                put(bitCount == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 0xFu));
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of picture
            return KMERR_NONE;
        } else if (value == 2) { // move
            if (pos + 2 > available)
                return KMERR_FILE_TYPE;
            // A move is clamped at the right edge; rows are not clamped here, but the check after
            // each record ends decoding once the row passes the top.
            x = std::min(x + data[pos], out.width);
            row += data[pos + 1];
            pos += 2;
        } else { // literal run of `value` pixels, padded to a 16-bit boundary
            // For 4 bits each byte holds two indices, so value 5 needs 3 bytes; the step below
            // adds one pad byte to reach 4.
            const size_t bytes = bitCount == 8 ? value : (size_t(value) + 1) / 2;
            if (pos + bytes > available)
                return KMERR_FILE_TYPE;
            for (uint32_t i = 0; i < value; ++i) {
                const uint8_t b = data[pos + (bitCount == 8 ? i : i / 2)];
                put(bitCount == 8 ? b : (i % 2 == 0 ? b >> 4 : b & 0xFu));
            }
            pos += bytes + (bytes % 2);
        }
        // Nothing above the top row can be drawn, so decoding stops here.
        if (row >= out.height)
            return KMERR_NONE;
    }
    // Files that simply stop without the end marker still show what they hold.
    return KMERR_NONE;
}

} // namespace

uint32_t DecodeBmp(const uint8_t* data, size_t size, DecodedBmp& out)
{
    // The file must hold at least both fixed headers and start with the BMP signature.
    if (size < kFileHeaderSize + sizeof(DibInfoHeader) || ReadLe<uint16_t>(data) != DIB_FILE_TYPE)
        return KMERR_FILE_TYPE;
    // bfOffBits sits at byte 10 of the file header: where the pixel data starts.
    const auto offBits = ReadLe<uint32_t>(data + 10);
    DibInfoHeader info {};
    std::memcpy(&info, data + kFileHeaderSize, sizeof info);
    // Larger info headers are accepted by skipping their extra fields; the 1024 cap keeps the
    // palette offset arithmetic small.
    if (info.biSize < sizeof(DibInfoHeader) || info.biSize > 1024 || info.biPlanes != 1)
        return KMERR_FILE_TYPE;
    const bool topDown = info.biHeight < 0;
    // INT32_MIN is refused because its negation below would overflow.
    if (info.biWidth <= 0 || info.biHeight == 0 || info.biHeight == INT32_MIN)
        return KMERR_FILE_TYPE;
    const int32_t height = topDown ? -info.biHeight : info.biHeight;
    const uint16_t bits = info.biBitCount;
    const uint32_t compression = info.biCompression;
    // Run-length compression is accepted only with its own depth: RLE8 with 8 bits, RLE4 with 4.
    const bool rle = (compression == DIB_COMPRESSION_RLE8 && bits == 8)
        || (compression == DIB_COMPRESSION_RLE4 && bits == 4);
    if (!rle && compression != DIB_COMPRESSION_RGB)
        return KMERR_FILE_TYPE;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return KMERR_FILE_TYPE;
    // Run-length data is decoded bottom-up only, so top-down RLE is refused.
    if (rle && topDown)
        return KMERR_FILE_TYPE;
    // A well-formed but oversized picture is reported as KMERR_FILE_BOARD, not as a bad file.
    if (info.biWidth > kMaxImageSide || height > kMaxImageSide)
        return KMERR_FILE_BOARD;

    Palette palette;
    if (bits <= 8) {
        const uint32_t full = 1u << bits;
        // biClrUsed 0 means a full table: 16 entries for 4 bits. A count above 2^bits is refused.
        const uint32_t entries = info.biClrUsed == 0 ? full : info.biClrUsed;
        if (entries > full)
            return KMERR_FILE_TYPE;
        const size_t tableAt = kFileHeaderSize + info.biSize;
        // The palette follows the info header directly, 4 bytes per entry, and must lie wholly
        // inside the file.
        if (tableAt + size_t(entries) * 4 > size)
            return KMERR_FILE_TYPE;
        palette.colours.resize(entries);
        std::memcpy(palette.colours.data(), data + tableAt, size_t(entries) * 4);
    }
    // The pixel data must start after the headers and inside the file, which leaves at least one
    // byte for the decoders.
    if (offBits < kFileHeaderSize + info.biSize || offBits >= size)
        return KMERR_FILE_TYPE;

    out.width = info.biWidth;
    out.height = height;
    out.bgr.assign(size_t(out.width) * size_t(out.height) * 3, 0);
    const uint8_t* pixels = data + offBits;
    const size_t available = size - offBits;
    // Both decoders are bounded by available, the bytes from offBits to the end of the file.
    return rle ? DecodeRle(pixels, available, bits, palette, out)
               : DecodeUncompressed(pixels, available, bits, topDown, palette, out);
}

uint32_t ReadBmpFile(const char* path, DecodedBmp& out)
{
    // A null or empty path is reported like an open failure.
    if (!path || !*path)
        return KMERR_FILE_OPEN;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return KMERR_FILE_OPEN;
    struct stat st { };
    // Only regular files are read, so directories and devices are refused before their size is
    // trusted.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return KMERR_FILE_OPEN;
    }
    if (static_cast<size_t>(st.st_size) > kMaxFileSize) {
        close(fd);
        return KMERR_FILE_BOARD;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    size_t done = 0;
    // read may return fewer bytes than asked; EINTR is retried, and 0 or another error ends the
    // loop, which the size check below turns into KMERR_FILE_ACCESS.
    while (done < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    close(fd);
    if (done != bytes.size())
        return KMERR_FILE_ACCESS;
    return DecodeBmp(bytes.data(), bytes.size(), out);
}

// Only the overlap of picture and memory is copied, so a size mismatch cannot write out of range.
// Memory that is not 24 bits receives one grey byte per pixel.
void StorePicture(const DecodedBmp& picture, SharedImage& memory)
{
    const int32_t width = std::min(picture.width, memory.width());
    const int32_t height = std::min(picture.height, memory.height());
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = picture.bgr.data() + size_t(y) * size_t(picture.width) * 3;
        uint8_t* dst = memory.row(y);
        if (memory.bitCount() == 24) {
            std::memcpy(dst, src, size_t(width) * 3);
        } else {
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = src + size_t(x) * 3;
                // The weights sum to 1000, so white (255,255,255) stays 255 and pure blue 255
                // becomes 114*255/1000 = 29.
                dst[x] = static_cast<uint8_t>((114u * p[0] + 587u * p[1] + 299u * p[2]) / 1000u);
            }
        }
    }
}

bool ValidSaveRect(const SharedImage& image, const KmRect& r)
{
    // Coordinates are inclusive, so left == right describes a single column and right must be
    // below the width.
    return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom
        && r.right < image.width() && r.bottom < image.height();
}

std::vector<uint8_t> EncodeBmp(const SharedImage& image, const KmRect& r)
{
    // Precondition: r has passed ValidSaveRect; with inclusive bounds, left 2 and right 5 give
    // width 4.
    const int32_t width = r.right - r.left + 1;
    const int32_t height = r.bottom - r.top + 1;
    const int32_t bitCount = image.bitCount();
    const uint32_t stride = DibRowBytes(width, bitCount);
    // 8-bit output carries a 256-entry grey table; 24-bit output has none.
    const uint32_t tableBytes = bitCount == 8 ? 256u * 4u : 0u;
    const uint32_t offBits = uint32_t(sizeof(DibFileHeader) + sizeof(DibInfoHeader)) + tableBytes;
    const size_t imageBytes = size_t(stride) * size_t(height);

    // The buffer starts zeroed, so row padding and unset header fields are 0.
    std::vector<uint8_t> bytes(offBits + imageBytes, 0);
    DibFileHeader file {};
    file.bfType = DIB_FILE_TYPE;
    file.bfSize = static_cast<uint32_t>(bytes.size());
    file.bfOffBits = offBits;
    DibInfoHeader info {};
    info.biSize = sizeof(DibInfoHeader);
    info.biWidth = width;
    // A positive height marks the file as bottom-up, matching the row order written below.
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = static_cast<uint16_t>(bitCount);
    info.biCompression = DIB_COMPRESSION_RGB;
    info.biSizeImage = static_cast<uint32_t>(imageBytes);
    info.biXPelsPerMeter = 3780;
    info.biYPelsPerMeter = 3780;
    std::memcpy(bytes.data(), &file, sizeof file);
    std::memcpy(bytes.data() + sizeof file, &info, sizeof info);
    for (uint32_t i = 0; i < tableBytes / 4; ++i) {
        const auto v = static_cast<uint8_t>(i);
        const DibRgbQuad grey { v, v, v, 0 };
        std::memcpy(bytes.data() + sizeof file + sizeof info + i * 4, &grey, 4);
    }
    // Only the pixel bytes of each row are copied; the padding up to stride stays zero.
    const size_t pixelBytes = size_t(width) * size_t(bitCount / 8);
    const size_t firstByte = size_t(r.left) * size_t(bitCount / 8);
    for (int32_t y = 0; y < height; ++y) {
        // File rows run bottom-up: the rectangle's bottom row comes first.
        const uint8_t* src = image.row(r.bottom - y) + firstByte;
        std::memcpy(bytes.data() + offBits + size_t(y) * stride, src, pixelBytes);
    }
    return bytes;
}

uint32_t WriteFileAtomically(const char* path, const std::vector<uint8_t>& bytes)
{
    if (!path || !*path)
        return KMERR_FILE_OPEN;
    // Shared across threads so that concurrent saves to the same path each get a distinct
    // temporary name.
    static std::atomic<unsigned> counter { 0 };
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = std::string(path) + ".tmp" + std::to_string(getpid()) + "-"
            + std::to_string(counter.fetch_add(1));
        // O_EXCL never opens an existing file, so a leftover temporary name is skipped with EEXIST
        // and the next counter value is tried, up to 100 times; any other error ends at once.
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return KMERR_FILE_OPEN;
    }
    if (fd < 0)
        return KMERR_FILE_OPEN;
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        // write may be partial, so the loop resumes at done; EINTR retries, and 0 or an error
        // stops with ok false.
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += size_t(n);
    }
    // fsync comes before the rename so the new name never points at data that is not yet on disk;
    // a failed close also counts as failure.
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    // On any failure the temporary file is removed and the target path is left as it was.
    if (!ok || rename(temp.c_str(), path) != 0) {
        unlink(temp.c_str());
        return KMERR_FILE_ACCESS;
    }
    return KMERR_NONE;
}

} // namespace kmsim
