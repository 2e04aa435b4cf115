/*
 * Turns an X window dump into an RgbImage. CaptureWindow runs xwd for one window on a given
 * display and hands its output to DecodeWindowDump. The decoder reads the 25 big-endian header
 * words and accepts only version-7 Z-pixmap dumps of TrueColor or DirectColor visuals at 24 or 32
 * bits per pixel. It checks the sizes against the data actually present, then rebuilds every pixel
 * as 0xRRGGBB using the header's channel masks. Every failure returns nullopt and leaves a message
 * in error.
 */
#include "WindowCapture.h"

#include "ChildProcess.h"

#include <array>
#include <bit>

namespace e2e {

namespace {

// The dump's header: 25 big-endian 32-bit fields, then the window name.
enum HeaderField {
    kHeaderSize,
    kFileVersion,
    kPixmapFormat,
    kPixmapDepth,
    kPixmapWidth,
    kPixmapHeight,
    kXOffset,
    kByteOrder,
    kBitmapUnit,
    kBitmapBitOrder,
    kBitmapPad,
    kBitsPerPixel,
    kBytesPerLine,
    kVisualClass,
    kRedMask,
    kGreenMask,
    kBlueMask,
    kBitsPerRgb,
    kColormapEntries,
    kColourCount,
    // Only the first 20 positions are named; kFieldCount sets the header read to 25 words, or 100
    // bytes, and the remaining words go unused.
    kFieldCount = 25,
};
constexpr uint32_t kDumpVersion = 7;
constexpr uint32_t kZPixmap = 2;
constexpr uint32_t kTrueColor = 4;
constexpr uint32_t kDirectColor = 5;
// Each colour-map entry after the header takes 12 bytes; the entries are skipped, never read.
constexpr size_t kColourEntrySize = 12;

uint32_t BigEndian32(const unsigned char* p)
{
    // For example, the bytes 00 00 00 07 give 7.
    return (uint32_t { p[0] } << 24) | (uint32_t { p[1] } << 16) | (uint32_t { p[2] } << 8) | p[3];
}

// An 8-bit channel from a pixel by its mask.
uint32_t Channel(uint32_t pixel, uint32_t mask)
{
    if (mask == 0)
        return 0;
    // For example, mask 0x00FF0000 on pixel 0x00123456 gives 0x120000, shifted down by 16 to 0x12.
    // A zero mask returns early because countr_zero(0) is 32, and shifting a 32-bit value by 32 is
    // undefined.
    return ((pixel & mask) >> std::countr_zero(mask)) & 0xFF;
}

} // namespace

std::optional<RgbImage> DecodeWindowDump(std::string_view dump, std::string& error)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(dump.data());
    // 25 fields of 4 bytes each need at least 100 bytes.
    if (dump.size() < kFieldCount * 4) {
        error = "window dump shorter than its header";
        return std::nullopt;
    }
    std::array<uint32_t, kFieldCount> h {};
    for (size_t i = 0; i < h.size(); ++i)
        h[i] = BigEndian32(bytes + 4 * i);
    if (h[kFileVersion] != kDumpVersion || h[kPixmapFormat] != kZPixmap
        || (h[kVisualClass] != kTrueColor && h[kVisualClass] != kDirectColor)
        || (h[kBitsPerPixel] != 24 && h[kBitsPerPixel] != 32)) {
        error = "window dump of an unexpected kind (version " + std::to_string(h[kFileVersion])
            + ", format " + std::to_string(h[kPixmapFormat]) + ", visual class "
            + std::to_string(h[kVisualClass]) + ", " + std::to_string(h[kBitsPerPixel])
            + " bits per pixel)";
        return std::nullopt;
    }
    const size_t width = h[kPixmapWidth];
    const size_t height = h[kPixmapHeight];
    const size_t stride = h[kBytesPerLine];
    const size_t pixelBytes = h[kBitsPerPixel] / 8;
    // For example, a header size of 108 with 2 colour entries puts the pixels at byte 108 + 2 × 12
    // = 132.
    const size_t start = size_t { h[kHeaderSize] } + size_t { h[kColourCount] } * kColourEntrySize;
    // Since width is at least 1 and pixelBytes is at least 3, stride is never zero, so the
    // division is safe. Dividing instead of multiplying height by stride cannot overflow. For
    // example, a stride of 40 and a height of 10 need 400 bytes after start.
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || stride < width * pixelBytes
        || start > dump.size() || (dump.size() - start) / stride < height) {
        error = "window dump with inconsistent sizes";
        return std::nullopt;
    }
    // A non-zero byte-order field means the most significant byte of each pixel comes first.
    const bool mostSignificantFirst = h[kByteOrder] != 0;
    RgbImage image(static_cast<int>(width), static_cast<int>(height));
    for (size_t y = 0; y < height; ++y) {
        const unsigned char* row = bytes + start + y * stride;
        for (size_t x = 0; x < width; ++x) {
            const unsigned char* p = row + x * pixelBytes;
            uint32_t pixel = 0;
            for (size_t i = 0; i < pixelBytes; ++i) {
                // For example, a 32-bit pixel stored as 00 12 34 56 reads as 0x00123456 when the
                // most significant byte is first, and as 0x56341200 otherwise.
                const size_t shift = mostSignificantFirst ? 8 * (pixelBytes - 1 - i) : 8 * i;
                pixel |= uint32_t { p[i] } << shift;
            }
            // The channels are packed as 0xRRGGBB, each reduced to 8 bits by Channel.
            image.Set(static_cast<int>(x), static_cast<int>(y),
                (Channel(pixel, h[kRedMask]) << 16) | (Channel(pixel, h[kGreenMask]) << 8)
                    | Channel(pixel, h[kBlueMask]));
        }
    }
    return image;
}

std::optional<RgbImage> CaptureWindow(
    const std::string& display, const std::string& windowId, std::string& error)
{
    const RunResult dump
        = RunTool({ "xwd", "-silent", "-id", windowId }, { { "DISPLAY", display } });
    // A run that did not finish, or that exited non-zero, is reported with xwd's error output.
    if (!dump.finished || dump.exitCode != 0) {
        error = "xwd failed: " + dump.err;
        return std::nullopt;
    }
    // On a decode failure, DecodeWindowDump writes its own message into error.
    return DecodeWindowDump(dump.out, error);
}

} // namespace e2e
