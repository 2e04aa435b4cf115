#pragma once

class CTarvoView;

namespace bmp {
// The Save BMP command: the shown image to a file the user names.
void SaveShownImage(CTarvoView& view);
} // namespace bmp
