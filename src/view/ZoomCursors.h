#pragma once

#include <QCursor>

#include <array>
#include <cstdint>

namespace view {

// Cursor resources of the click zoom, 32 x 32, hot spot at the top-left
// corner: a magnifier of 17 pixels across centred at (15, 15), black with
// a white outline, carrying a minus (137) or a plus (138).
inline constexpr int kZoomOutCursorId = 137;
inline constexpr int kZoomInCursorId = 138;
inline constexpr int kZoomCursorSize = 32;

enum class CursorPixel : uint8_t { Transparent, Black, White };
using CursorPicture = std::array<std::array<CursorPixel, kZoomCursorSize>, kZoomCursorSize>;

// The picture of cursor 137 or 138, indexed [y][x].
CursorPicture ZoomCursorPicture(int id);

// The cursor itself, made once per id; the arrow for an unknown id.
const QCursor& ZoomCursor(int id);

} // namespace view
