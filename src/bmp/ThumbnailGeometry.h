#pragma once

namespace bmp {

// Side of the square every thumbnail is drawn in.
inline constexpr int kThumbSize = 80;

// Where an image of w x h pixels is drawn inside the 80 x 80 square: the
// long side fills it, the short side is centred, the aspect ratio stays.
struct ThumbRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const ThumbRect&, const ThumbRect&) = default;
};

// w and h are the header's sizes; a non-positive one gives an empty
// rectangle (nothing is drawn, the square stays white).
ThumbRect ThumbnailGeometry(int w, int h);

} // namespace bmp
