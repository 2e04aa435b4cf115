/*
 * Builds self-contained DIB snapshots of image rectangles and records which snapshot pointers are
 * live. CreateBmpImgObject lays out the header, a grey colour table for depths of 8 bits or fewer,
 * and bottom-up pixel rows in one block whose bits start on a 64-byte boundary, then registers the
 * object together with its block capacity. DeleteBmpImgObject refuses pointers missing from the
 * registry and hands large blocks to a small pool that later creations of a similar size draw
 * from. The registry, the capacity map and the pool are guarded by the one mutex RegistryMutex
 * returns.
 */
#include "BmpImgObject.h"

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kmsim {

namespace {

// Function-local statics are built on first use, so the registry exists before any object is
// created, whatever the initialisation order.
std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unordered_set<const KmBmpImgObject*>& Registry()
{
    static std::unordered_set<const KmBmpImgObject*> live;
    return live;
}

// Bits start on a cache line so the copy runs at full speed.
constexpr size_t kBitsAlignment = 64;

// Blocks of deleted objects kept for the next ones: a viewer reads image
// after image of the same size, and a fresh 5 MB block costs a page fault
// per 4 KB on its first write.
constexpr size_t kPooledMinimum = size_t(1) << 20;
constexpr size_t kPoolEntries = 2;

// A block kept from a deleted object, with the byte count it was allocated with.
struct PooledBlock {
    std::unique_ptr<uint8_t[]> block;
    size_t capacity = 0;
};

std::vector<PooledBlock>& Pool()
{
    // Oldest block first; DeleteBmpImgObject evicts from the front.
    static std::vector<PooledBlock> pool;
    return pool;
}

// The capacity of each live object's block, which the object itself does not record;
// DeleteBmpImgObject needs it to decide whether to pool the block.
std::unordered_map<const KmBmpImgObject*, size_t>& Capacities()
{
    static std::unordered_map<const KmBmpImgObject*, size_t> capacities;
    return capacities;
}

// Under the registry mutex.
std::unique_ptr<uint8_t[]> TakeBlock(size_t size)
{
    auto& pool = Pool();
    for (auto it = pool.begin(); it != pool.end(); ++it) {
        // A block is reused only if it fits and wastes no more than the requested size again: a 5
        // MB request takes an 8 MB block but not a 12 MB one.
        if (it->capacity >= size && it->capacity <= size * 2) {
            std::unique_ptr<uint8_t[]> block = std::move(it->block);
            pool.erase(it);
            return block;
        }
    }
    return nullptr;
}

} // namespace

KmBmpImgObject* CreateBmpImgObject(const SharedImage& image, const KmRect& rect, uint32_t& error)
{
    // Half-open bounds: right may equal the image width, but an empty or inverted rectangle is
    // refused.
    if (rect.left < 0 || rect.top < 0 || rect.right > image.width() || rect.bottom > image.height()
        || rect.left >= rect.right || rect.top >= rect.bottom) {
        error = KMERR_PARAMETER;
        return nullptr;
    }
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    const int32_t bitCount = image.bitCount();
    const uint32_t stride = DibRowBytes(width, bitCount);
    const size_t colours = bitCount <= 8 ? size_t(1) << bitCount : 0;
    const size_t infoBytes = sizeof(DibInfoHeader) + colours * sizeof(DibRgbQuad);
    // The header and table are rounded up to whole 64-byte units so the bits also start aligned:
    // 1064 bytes would become 1088.
    const size_t bitsAt = (infoBytes + kBitsAlignment - 1) / kBitsAlignment * kBitsAlignment;
    const size_t imageBytes = size_t(stride) * size_t(height);

    // The extra kBitsAlignment bytes leave room to move the start up to the next aligned address.
    const size_t capacity = bitsAt + imageBytes + kBitsAlignment;
    auto object = std::unique_ptr<KmBmpImgObject>(new (std::nothrow) KmBmpImgObject);
    // Only blocks of at least kPooledMinimum are looked up in the pool, under the mutex that also
    // guards it.
    if (object && capacity >= kPooledMinimum) {
        std::lock_guard lock(RegistryMutex());
        object->block = TakeBlock(capacity);
    }
    if (object && !object->block)
        object->block.reset(new (std::nothrow) uint8_t[capacity]);
    if (!object || !object->block) {
        error = KMERR_MEMORY;
        return nullptr;
    }
    uint8_t* base = object->block.get();
    const size_t misalign = reinterpret_cast<uintptr_t>(base) % kBitsAlignment;
    // A block whose address is 10 past a boundary starts 54 bytes in.
    uint8_t* start = base + (misalign == 0 ? 0 : kBitsAlignment - misalign);
    object->info = reinterpret_cast<DibInfo*>(start);
    object->bits = start + bitsAt;

    DibInfoHeader header {};
    header.biSize = sizeof(DibInfoHeader);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<uint16_t>(bitCount);
    header.biCompression = DIB_COMPRESSION_RGB;
    header.biSizeImage = static_cast<uint32_t>(imageBytes);
    std::memcpy(start, &header, sizeof header);
    for (size_t i = 0; i < colours; ++i) {
        const auto v = static_cast<uint8_t>(i);
        const DibRgbQuad grey { v, v, v, 0 };
        std::memcpy(start + sizeof header + i * sizeof grey, &grey, sizeof grey);
    }

    if (width == image.width() && height == image.height()) {
        std::memcpy(object->bits, image.bits(), imageBytes);
    } else {
        const size_t rowBytes = size_t(width) * size_t(bitCount / 8);
        const size_t firstByte = size_t(rect.left) * size_t(bitCount / 8);
        for (int32_t y = 0; y < height; ++y) {
            // Rows are flipped: the rectangle's top row goes to the last stored row, so the bits
            // are bottom-up.
            uint8_t* dst = object->bits + size_t(height - 1 - y) * stride;
            std::memcpy(dst, image.row(rect.top + y) + firstByte, rowBytes);
            // Padding is cleared explicitly because a pooled block still holds an earlier image's
            // bytes.
            std::memset(dst + rowBytes, 0, stride - rowBytes);
        }
    }
    // The object is registered only once fully built, so IsLiveBmpImgObject never reports a
    // half-made object.
    std::lock_guard lock(RegistryMutex());
    Registry().insert(object.get());
    Capacities()[object.get()] = capacity;
    return object.release();
}

bool IsLiveBmpImgObject(const KmBmpImgObject* object)
{
    std::lock_guard lock(RegistryMutex());
    return object && Registry().count(object) != 0;
}

bool DeleteBmpImgObject(KmBmpImgObject* object)
{
    std::lock_guard lock(RegistryMutex());
    // An unknown or already deleted pointer is not in the registry, so it is refused without being
    // touched.
    if (!object || Registry().erase(object) == 0)
        return false;
    const size_t capacity = Capacities()[object];
    Capacities().erase(object);
    if (capacity >= kPooledMinimum) {
        auto& pool = Pool();
        // With the pool full, the oldest block is dropped to make room.
        if (pool.size() == kPoolEntries)
            pool.erase(pool.begin());
        // The block is moved out before the object is deleted, so deleting the object does not
        // free it.
        pool.push_back(PooledBlock { std::move(object->block), capacity });
    }
    delete object;
    return true;
}

} // namespace kmsim
