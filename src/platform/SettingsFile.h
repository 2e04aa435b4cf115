#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The text form of one key's values, in the manner of an exported registry
// file:
//   "sx"=dword:0000000a
//   "bmp_dir"="/srv/images"
//   "other"=hex:01,02
// Texts are stored with their terminator; the data of a value is its raw
// bytes. Lines that do not parse are dropped, so a damaged file reads as
// fewer (or no) values rather than failing.
struct StoredValue {
    enum class Type { Dword, String, Binary };
    Type type = Type::Binary;
    std::string data; // raw bytes; a String's ends with its terminator
};

using StoredValues = std::map<std::string, StoredValue>;

StoredValues ParseSettingsFile(std::string_view content);
std::string FormatSettingsFile(const StoredValues& values);

// A value name the store accepts: 1 to 255 bytes, no control characters.
bool IsValidValueName(std::string_view name);

} // namespace platform
