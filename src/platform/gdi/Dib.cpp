#include "platform/gdi/Dib.h"

#include "platform/gdi/Palette.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace gdi {

namespace {

bool IsSupportedBitCount(int32_t bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The colours the pixel values 0..255 stand for; indices past the table
// are black.
std::array<Pixel, 256> ColourTable(
    const DibInfo* info, const DibLayout& layout, DibColors usage, const Palette* selected)
{
    std::array<Pixel, 256> table;
    table.fill(kBlack);
    const auto* raw = reinterpret_cast<const uint8_t*>(info) + info->bmiHeader.biSize;
    for (int32_t i = 0; i < layout.tableEntries; ++i) {
        if (usage == DibColors::Rgb) {
            const uint8_t* quad = raw + 4 * i;
            table[static_cast<size_t>(i)] = MakePixel(quad[2], quad[1], quad[0]);
        } else {
            uint16_t index;
            std::memcpy(&index, raw + 2 * i, sizeof index);
            const Palette& palette = selected ? *selected : StockDefaultPalette();
            if (index < palette.Size())
                table[static_cast<size_t>(i)] = palette.Entry(index);
        }
    }
    return table;
}

uint8_t Expand5(uint32_t v)
{
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TARVO_DIB_X86 1
#else
#define TARVO_DIB_X86 0
#endif

// Blue, green, red bytes to pixels. On a little-endian machine three words
// hold four pixels whose bytes are already in the pixel's order; the board's
// 24-bit images are the bulk of what the view decodes.
void Decode24Portable(const uint8_t* row, int32_t width, Pixel* out)
{
    int32_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 4 <= width; x += 4, row += 12) {
            uint32_t a;
            uint32_t b;
            uint32_t c;
            std::memcpy(&a, row, 4);
            std::memcpy(&b, row + 4, 4);
            std::memcpy(&c, row + 8, 4);
            out[x] = kBlack | (a & 0xFFFFFFu);
            out[x + 1] = kBlack | (a >> 24) | ((b & 0xFFFFu) << 8);
            out[x + 2] = kBlack | (b >> 16) | ((c & 0xFFu) << 16);
            out[x + 3] = kBlack | (c >> 8);
        }
    }
    for (; x < width; ++x, row += 3)
        out[x] = MakePixel(row[2], row[1], row[0]);
}

#if TARVO_DIB_X86
// Pixel writes of a decoded bitmap larger than this go around the caches
// (streaming stores): such a bitmap does not stay cached anyway, and a
// cached write would first read every line it fills and push out what the
// next steps read. Smaller bitmaps are read again at once by the blits.
constexpr int64_t kStreamingBytes = int64_t(8) << 20;

inline void StorePixels(Pixel* at, __m128i pixels, bool streaming)
{
    if (streaming)
        _mm_stream_si128(reinterpret_cast<__m128i*>(at), pixels);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), pixels);
}

// The pixels before the first that starts 16 bytes: streaming stores need
// that alignment.
inline int32_t UnalignedLead(const Pixel* out, int32_t width)
{
    const auto misalign = reinterpret_cast<uintptr_t>(out) & 15u;
    const auto lead = misalign == 0 ? 0 : static_cast<int32_t>((16u - misalign) / sizeof(Pixel));
    return std::min(lead, width);
}

// The same with one byte shuffle per four pixels, on processors that have it
// (nearly all that run the program; the check is made once).
__attribute__((target("ssse3"))) void Decode24Shuffle(
    const uint8_t* row, int32_t width, Pixel* out, bool streaming)
{
    const int32_t lead = streaming ? UnalignedLead(out, width) : 0;
    Decode24Portable(row, lead, out);
    row += 3 * lead;
    const __m128i order = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kBlack));
    int32_t x = lead;
    // Each step loads 16 bytes for the 12 it uses: stop while 6 pixels
    // (18 bytes) remain, so that no load reaches past the row.
    for (; x + 6 <= width; x += 4, row += 12) {
        const __m128i bgr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
        StorePixels(out + x, _mm_or_si128(_mm_shuffle_epi8(bgr, order), opaque), streaming);
    }
    Decode24Portable(row, width - x, out + x);
}

bool HasByteShuffle()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

void Decode24(const uint8_t* row, int32_t width, Pixel* out, bool streaming)
{
#if TARVO_DIB_X86
    if (HasByteShuffle()) {
        Decode24Shuffle(row, width, out, streaming);
        return;
    }
#endif
    (void)streaming;
    Decode24Portable(row, width, out);
}

// A table of 256 entries that maps every value v to the grey (v, v, v): the
// board's monochrome images carry it.
bool IsGreyRamp(const std::array<Pixel, 256>& table, int32_t entries)
{
    if (entries != 256)
        return false;
    for (uint32_t v = 0; v < 256; ++v)
        if (table[v] != (kBlack | (v * 0x010101u)))
            return false;
    return true;
}

inline Pixel GreyPixel(uint8_t v)
{
    return kBlack | (uint32_t(v) * 0x010101u);
}

// 8-bit values through the grey ramp: each byte copied into the three
// channels, sixteen pixels per step where SSE2 is there (every x86-64).
void DecodeGrey(const uint8_t* row, int32_t width, Pixel* out, bool streaming)
{
    int32_t x = 0;
#if TARVO_DIB_X86
    for (const int32_t lead = streaming ? UnalignedLead(out, width) : 0; x < lead; ++x)
        out[x] = GreyPixel(row[x]);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kBlack));
    for (; x + 16 <= width; x += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i lo = _mm_unpacklo_epi8(v, v);
        const __m128i hi = _mm_unpackhi_epi8(v, v);
        StorePixels(out + x, _mm_or_si128(_mm_unpacklo_epi16(lo, lo), opaque), streaming);
        StorePixels(out + x + 4, _mm_or_si128(_mm_unpackhi_epi16(lo, lo), opaque), streaming);
        StorePixels(out + x + 8, _mm_or_si128(_mm_unpacklo_epi16(hi, hi), opaque), streaming);
        StorePixels(out + x + 12, _mm_or_si128(_mm_unpackhi_epi16(hi, hi), opaque), streaming);
    }
#else
    (void)streaming;
#endif
    for (; x < width; ++x)
        out[x] = GreyPixel(row[x]);
}

void DecodeRow(const uint8_t* row, const DibLayout& layout, const std::array<Pixel, 256>& table,
    Pixel* out, bool streaming)
{
    const int32_t w = layout.width;
    switch (layout.bitCount) {
    case 1:
        for (int32_t x = 0; x < w; ++x)
            out[x] = table[(row[x >> 3] >> (7 - (x & 7))) & 1u];
        break;
    case 4:
        for (int32_t x = 0; x < w; ++x)
            out[x] = table[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu];
        break;
    case 8:
        for (int32_t x = 0; x < w; ++x)
            out[x] = table[row[x]];
        break;
    case 16:
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t v = uint32_t(row[2 * x]) | (uint32_t(row[2 * x + 1]) << 8);
            out[x] = MakePixel(Expand5((v >> 10) & 31u), Expand5((v >> 5) & 31u), Expand5(v & 31u));
        }
        break;
    case 24:
        Decode24(row, w, out, streaming);
        break;
    case 32:
        for (int32_t x = 0; x < w; ++x, row += 4)
            out[x] = MakePixel(row[2], row[1], row[0]);
        break;
    default:
        break;
    }
}

// Runs an RLE8 or RLE4 stream of exactly `length` bytes. Rows count from the
// bottom; runs past the row's end are cut off there, and a stream that ends
// early keeps what it painted.
void DecodeRle(const uint8_t* stream, int64_t length, const DibLayout& layout,
    const std::array<Pixel, 256>& table, DecodedDib& out)
{
    const bool four = layout.compression == DIB_COMPRESSION_RLE4;
    const int32_t w = layout.width;
    const int32_t h = layout.height;
    Pixel* pixels = out.pixels.Bits();
    out.written.assign(static_cast<size_t>(int64_t(w) * h), 0);
    int64_t pos = 0;
    int32_t x = 0;
    int32_t y = 0; // stored row, 0 = bottom
    auto put = [&](uint32_t index) {
        if (x < w && y < h) {
            const int64_t at = int64_t(h - 1 - y) * w + x;
            pixels[at] = table[index & 0xFFu];
            out.written[static_cast<size_t>(at)] = 1;
        }
        ++x;
    };
    while (pos + 2 <= length && y < h) {
        const uint32_t count = stream[pos];
        const uint32_t value = stream[pos + 1];
        pos += 2;
        if (count > 0) {
            for (uint32_t i = 0; i < count && x < w; ++i)
                put(four ? ((i & 1) ? value & 0xFu : value >> 4) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta
            if (pos + 2 > length)
                break;
            x += stream[pos];
            y += stream[pos + 1];
            pos += 2;
        } else { // absolute run of `value` pixels, padded to 16 bits
            const int64_t bytes = four ? (value + 1) / 2 : value;
            const int64_t padded = (bytes + 1) & ~int64_t(1);
            if (pos + bytes > length)
                break;
            for (uint32_t i = 0; i < value && x < w; ++i) {
                const uint8_t b = stream[pos + (four ? i / 2 : i)];
                put(four ? ((i & 1) ? b & 0xFu : b >> 4) : b);
            }
            pos += padded;
        }
    }
}

} // namespace

std::optional<DibLayout> ReadDibLayout(const DibInfoHeader& header)
{
    if (header.biSize < sizeof(DibInfoHeader) || header.biSize > 1024)
        return std::nullopt;
    DibLayout layout;
    layout.width = header.biWidth;
    layout.bottomUp = header.biHeight > 0;
    const int64_t height = header.biHeight < 0 ? -int64_t(header.biHeight) : header.biHeight;
    if (!Bitmap::IsAcceptableSize(layout.width, height))
        return std::nullopt;
    layout.height = static_cast<int32_t>(height);
    layout.bitCount = header.biBitCount;
    if (!IsSupportedBitCount(layout.bitCount))
        return std::nullopt;
    layout.compression = header.biCompression;
    layout.rowBytes = DibRowBytes(layout.width, layout.bitCount);
    switch (layout.compression) {
    case DIB_COMPRESSION_RGB:
        layout.bitsBytes = layout.rowBytes * layout.height;
        break;
    case DIB_COMPRESSION_RLE8:
    case DIB_COMPRESSION_RLE4:
        if (layout.bitCount != (layout.compression == DIB_COMPRESSION_RLE8 ? 8 : 4)
            || !layout.bottomUp || header.biSizeImage == 0)
            return std::nullopt;
        layout.bitsBytes = header.biSizeImage;
        break;
    default:
        return std::nullopt;
    }
    if (layout.bitCount <= 8) {
        const int32_t full = 1 << layout.bitCount;
        const int64_t used = header.biClrUsed;
        layout.tableEntries = used > 0 && used < full ? static_cast<int32_t>(used) : full;
    }
    return layout;
}

bool DecodeDib(const DibInfo* info, const void* bits, DibColors usage, const Palette* selected,
    DecodedDib& out)
{
    out.written.clear();
    const auto layout = info && bits ? ReadDibLayout(info->bmiHeader) : std::nullopt;
    if (!layout) {
        out.pixels.Reset();
        return false;
    }
    // Uncompressed rows set every pixel, so the storage of a bitmap of the
    // same size that `out` brings along is taken as it is. An RLE stream may
    // skip pixels, and those stay black.
    const bool everyPixel = layout->compression == DIB_COMPRESSION_RGB;
    if (!(everyPixel ? out.pixels.Allocate(layout->width, layout->height)
                     : out.pixels.Create(layout->width, layout->height)))
        return false;
    const auto table = ColourTable(info, *layout, usage, selected);
    const auto* data = static_cast<const uint8_t*>(bits);
    if (layout->compression != DIB_COMPRESSION_RGB) {
        DecodeRle(data, layout->bitsBytes, *layout, table, out);
        return true;
    }
    Pixel* pixels = out.pixels.Bits();
    const bool grey = layout->bitCount == 8 && IsGreyRamp(table, layout->tableEntries);
#if TARVO_DIB_X86
    const bool streaming
        = int64_t(layout->width) * layout->height * int64_t(sizeof(Pixel)) >= kStreamingBytes;
#else
    const bool streaming = false;
#endif
    for (int32_t stored = 0; stored < layout->height; ++stored) {
        const int32_t y = layout->bottomUp ? layout->height - 1 - stored : stored;
        const uint8_t* row = data + stored * layout->rowBytes;
        Pixel* target = pixels + int64_t(y) * layout->width;
        if (grey)
            DecodeGrey(row, layout->width, target, streaming);
        else
            DecodeRow(row, *layout, table, target, streaming);
    }
#if TARVO_DIB_X86
    if (streaming)
        _mm_sfence(); // the streamed pixels are seen before anything after
#endif
    return true;
}

bool CreateBitmapFromDib(
    const DibInfo* info, const void* bits, DibColors usage, const Palette* selected, Bitmap& out)
{
    DecodedDib decoded;
    decoded.pixels = std::move(out); // its storage, when the size matches
    if (!DecodeDib(info, bits, usage, selected, decoded)) {
        out.Reset();
        return false;
    }
    // Pixels the stream skipped keep the black of the fresh bitmap.
    out = std::move(decoded.pixels);
    return true;
}

} // namespace gdi
