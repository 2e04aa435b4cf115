#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kmsim {

// Limits of one board image. Larger requests are refused rather than trusted.
inline constexpr int32_t kMaxImageSide = 8192;

// Pixels of one board image in DIB layout (rows bottom-up, each padded to a
// multiple of 4 bytes; 24-bit BGR for colour, 8-bit grey for mono), kept in a
// sealed memfd so that the daemon can hand the same memory to its clients and
// a read is a single copy. The seals stop any process from shrinking the
// file under a mapping (which would turn reads into SIGBUS).
//
// Threading: the pixels are shared memory; concurrent readers and writers
// are not serialised (a board's memory behaves the same way).
class SharedImage {
public:
    // Creates zeroed image memory. Returns null and sets `error` on failure.
    static std::shared_ptr<SharedImage> Create(
        int32_t width, int32_t height, int32_t bitCount, uint32_t& error);
    // Maps memory received from the daemon. Takes ownership of `fd` (closed on failure too).
    static std::shared_ptr<SharedImage> Map(
        int fd, int32_t width, int32_t height, int32_t bitCount, bool writable, uint32_t& error);

    ~SharedImage();
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;

    static bool ValidFormat(int32_t width, int32_t height, int32_t bitCount);

    int fd() const { return m_fd; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t bitCount() const { return m_bitCount; }
    uint32_t stride() const { return m_stride; }
    size_t size() const { return m_size; }
    uint8_t* bits() const { return m_bits; }
    // Row `y` counted from the top of the image.
    uint8_t* row(int32_t y) const
    {
        return m_bits + static_cast<size_t>(m_height - 1 - y) * m_stride;
    }

private:
    SharedImage(
        int fd, uint8_t* bits, size_t size, int32_t width, int32_t height, int32_t bitCount);

    int m_fd;
    uint8_t* m_bits;
    size_t m_size;
    int32_t m_width;
    int32_t m_height;
    int32_t m_bitCount;
    uint32_t m_stride;
};

} // namespace kmsim
