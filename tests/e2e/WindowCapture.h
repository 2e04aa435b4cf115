#pragma once

#include "RgbImage.h"

#include <optional>
#include <string>
#include <string_view>

namespace e2e {

// Decodes a window dump in the X window dump format (as xwd writes it) of a
// true-colour window; nullopt with `error` set for anything else.
std::optional<RgbImage> DecodeWindowDump(std::string_view dump, std::string& error);

// What the X server holds for the window now, read with xwd: the window's
// own pixels, not the program's buffers.
std::optional<RgbImage> CaptureWindow(
    const std::string& display, const std::string& windowId, std::string& error);

} // namespace e2e
