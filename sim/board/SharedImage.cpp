/*
 * Creates and maps image memory backed by memfd files. Create makes a zero-filled memfd of exactly
 * the DIB size, seals its length and maps it read-write. Map takes a descriptor from elsewhere and
 * maps it only after checking that it is long enough and shrink-sealed. Both hand the descriptor
 * and mapping to a SharedImage, whose destructor unmaps and closes them. Both report failure as a
 * null result with `error` set.
 */
#include "SharedImage.h"

#include <kmimglib.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kmsim {

namespace {

size_t ImageBytes(int32_t width, int32_t height, int32_t bitCount)
{
    // Padded row length times height; at the 8192 limit and 24 bits this is 24576 * 8192 bytes,
    // 192 MiB, far inside size_t.
    return static_cast<size_t>(DibRowBytes(width, bitCount)) * static_cast<size_t>(height);
}

} // namespace

bool SharedImage::ValidFormat(int32_t width, int32_t height, int32_t bitCount)
{
    // Only 24-bit and 8-bit images with sides from 1 to kMaxImageSide pass, and this bound is what
    // keeps ImageBytes small.
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide
        && (bitCount == 24 || bitCount == 8);
}

SharedImage::SharedImage(
    int fd, uint8_t* bits, size_t size, int32_t width, int32_t height, int32_t bitCount)
    : m_fd(fd)
    , m_bits(bits)
    , m_size(size)
    , m_width(width)
    , m_height(height)
    , m_bitCount(bitCount)
    , m_stride(DibRowBytes(width, bitCount))
{
}

SharedImage::~SharedImage()
{
    munmap(m_bits, m_size);
    close(m_fd);
}

std::shared_ptr<SharedImage> SharedImage::Create(
    int32_t width, int32_t height, int32_t bitCount, uint32_t& error)
{
    if (!ValidFormat(width, height, bitCount)) {
        error = KMERR_PARAMETER;
        return nullptr;
    }
    const size_t size = ImageBytes(width, height, bitCount);
    // Sealing has to be allowed at creation or F_ADD_SEALS below fails; close-on-exec keeps the fd
    // out of child processes.
    const int fd = memfd_create("kmsim-image", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        error = KMERR_MEMORY;
        return nullptr;
    }
    // ftruncate zero-fills the new length, which gives the zeroed image; the seals then fix that
    // length, and F_SEAL_SEAL forbids any later change of seals, while writes stay allowed.
    if (ftruncate(fd, static_cast<off_t>(size)) != 0
        || fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        close(fd);
        error = KMERR_MEMORY;
        return nullptr;
    }
    void* bits = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (bits == MAP_FAILED) {
        close(fd);
        error = KMERR_MEMORY;
        return nullptr;
    }
    return std::shared_ptr<SharedImage>(
        new SharedImage(fd, static_cast<uint8_t*>(bits), size, width, height, bitCount));
}

std::shared_ptr<SharedImage> SharedImage::Map(
    int fd, int32_t width, int32_t height, int32_t bitCount, bool writable, uint32_t& error)
{
    struct stat st { };
    // An invalid format gives size 0, which the check below refuses, so the fd is still closed on
    // that path.
    const size_t size
        = ValidFormat(width, height, bitCount) ? ImageBytes(width, height, bitCount) : 0;
    // A file shorter than its image would fault on access; one without the
    // shrink seal could become shorter later.
    const int seals = fcntl(fd, F_GET_SEALS);
    if (size == 0 || fstat(fd, &st) != 0 || static_cast<size_t>(st.st_size) < size || seals < 0
        || (seals & F_SEAL_SHRINK) == 0) {
        close(fd);
        error = KMERR_DRIVER;
        return nullptr;
    }
    const int prot = writable ? PROT_READ | PROT_WRITE : PROT_READ;
    // MAP_POPULATE faults the pages in now, so the first read of the pixels does not pay for it.
    void* bits = mmap(nullptr, size, prot, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (bits == MAP_FAILED) {
        close(fd);
        error = KMERR_MEMORY;
        return nullptr;
    }
    return std::shared_ptr<SharedImage>(
        new SharedImage(fd, static_cast<uint8_t*>(bits), size, width, height, bitCount));
}

} // namespace kmsim
