#pragma once

#include <kmimglib.h>

#include <cstdint>

namespace bmp {

// The rectangle the library's BMP saves take: the whole image, right and
// bottom inclusive.
KmRect WholeImageRect(const DibInfo& info);

// The save flag of a board image's table entry, as the library's BMP saves
// take it: 1 when set, else 0. A read that fills nothing counts as unset.
int32_t SaveFlagOf(int32_t hDevice, int32_t imageNo);

} // namespace bmp
