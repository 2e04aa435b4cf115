#pragma once

#include <cstdio>
#include <string>

namespace platform::settings {

// Keys of the settings store, parts joined by backslashes.
inline constexpr const char* kVendorKey = "SOFTWARE\\DELVORA\\KM50SYS";
inline constexpr const char* kToolKey = "SOFTWARE\\DELVORA\\KM50SYS\\TOOLS\\Tarvo2";

// The per-board key: the tool key and "B%03d" with the board number.
inline std::string BoardKey(int boardNo)
{
    char part[16];
    std::snprintf(part, sizeof part, "B%03d", boardNo);
    return std::string(kToolKey) + "\\" + part;
}

// Machine-wide values, written by the installer's registration only.
inline constexpr const char* kUser = "User"; // vendor key: per-board values per user
inline constexpr const char* kLang = "Lang"; // tool key: 1 = English resources
inline constexpr const char* kPath = "Path"; // tool key: present = installed
inline constexpr const char* kExe = "Exe"; // tool key: present = installed

// Buffer sizes the installation values are read into.
inline constexpr std::size_t kPathBufferSize = 256;
inline constexpr std::size_t kExeBufferSize = 64;

} // namespace platform::settings
