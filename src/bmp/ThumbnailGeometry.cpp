#include "bmp/ThumbnailGeometry.h"

namespace bmp {

ThumbRect ThumbnailGeometry(int w, int h)
{
    if (w <= 0 || h <= 0)
        return {};
    if (w == h)
        return { 0, 0, kThumbSize, kThumbSize };
    // Single precision on purpose: 1000 x 999 must come out 80 x 79, the
    // short side truncated, not rounded.
    const float sw = static_cast<float>(w) / static_cast<float>(kThumbSize);
    const float sh = static_cast<float>(h) / static_cast<float>(kThumbSize);
    ThumbRect r;
    if (sh > sw) {
        r.height = static_cast<int>(static_cast<float>(h) / sh);
        r.width = static_cast<int>(static_cast<float>(w) / sh);
        r.x = (kThumbSize - r.width) / 2;
    } else {
        r.width = static_cast<int>(static_cast<float>(w) / sw);
        r.height = static_cast<int>(static_cast<float>(h) / sw);
        r.y = (kThumbSize - r.height) / 2;
    }
    return r;
}

} // namespace bmp
