#pragma once

#include <cstdint>
#include <string>

// Which device call failed, and so which code table explains the error.
enum class DeviceErrorTable { Open, Enumerate };

// The text of the error box after a failed OpenIPDev or EnumAttachIPDev:
// the call's name on the first line, then the reason for the library's last
// error, from the active string table. Call it right after the failed call.
std::string ComposeDeviceError(DeviceErrorTable table);

// The string id for an error code in a table.
int DeviceErrorStringId(DeviceErrorTable table, uint32_t code);
