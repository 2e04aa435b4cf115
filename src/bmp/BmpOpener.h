#pragma once

class CTarvoView;

namespace bmp {
// The Open BMP command: a BMP file into a fresh board image, shown at 1:1,
// the board image freed again. 1 when an image was loaded and shown.
int OpenBmpIntoBoard(CTarvoView& view);
} // namespace bmp
