#pragma once

#include "SharedImage.h"

#include <kmimglib.h>

#include <cstdint>
#include <memory>

// The snapshot behind a KmBmpImgObject: header, colour table (2^bits grey
// entries for 8-bit images) and the pixel bits in one block, bits bottom-up
// with rows padded to 4 bytes.
struct KmBmpImgObject {
    std::unique_ptr<uint8_t[]> block;
    DibInfo* info = nullptr;
    uint8_t* bits = nullptr;
};

namespace kmsim {

// Copies the rectangle [left, right) x [top, bottom) of the image into a new
// object; a rectangle covering the whole image is one copy. Null and
// `error` set when the rectangle does not fit or memory runs out.
KmBmpImgObject* CreateBmpImgObject(const SharedImage& image, const KmRect& rect, uint32_t& error);

// Live objects are tracked so that an unknown or already deleted pointer
// is refused instead of freed twice.
bool IsLiveBmpImgObject(const KmBmpImgObject* object);
bool DeleteBmpImgObject(KmBmpImgObject* object);

} // namespace kmsim
