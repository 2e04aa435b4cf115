#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kmsim {

// Every operation of the device library, by its C name. The board's fault
// injection, the tool's `fail` command and the in-process call log name
// operations through this list.
enum class Op : uint16_t {
    DisableIPErrorMessage,
    DisableIPErrorSkip,
    EnumAttachIPDev,
    OpenIPDev,
    CloseIPDev,
    GetIPLastError,
    ClearIPError,
    SetConfigType,
    ResetTaskSignal,
    ReciveTaskSignal,
    CancelTaskSignal,
    SignalRespons,
    ReadImgTable,
    CreateBMPImgObject,
    GetBMPImgInfoEntry,
    GetBMPImgBitsEntry,
    DeleteBMPImgObject,
    SaveBMPFileEX,
    AllocCYUVImg,
    IP_ClearImg,
    LoadBMPFile,
    FreeImg,
};

inline constexpr int kOpCount = static_cast<int>(Op::FreeImg) + 1;

std::string_view OpName(Op op);
std::optional<Op> OpFromName(std::string_view name);

// The operations that reach the board and can therefore be made to fail
// from the board side. The others are answered by the library alone.
bool OpCanFail(Op op);

} // namespace kmsim
