#pragma once

#include <filesystem>

namespace platform {

// The per-user folder for locks and sockets: $XDG_RUNTIME_DIR, or
// /tmp/tarvo2-<uid> created with mode 0700. Empty when neither can be used
// safely (a folder owned by someone else, or open to others).
std::filesystem::path RuntimeDirectory();

} // namespace platform
