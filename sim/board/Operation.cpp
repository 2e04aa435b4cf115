/*
 * Maps Op values to their C names and back through one name table, and marks which operations can
 * be made to fail. The table must list the names in the enum's order, because OpName indexes it by
 * the enum value and OpFromName returns the index it matched as the Op.
 */
#include "Operation.h"

#include <array>

namespace kmsim {

namespace {

constexpr std::array<std::string_view, kOpCount> kNames = {
    "DisableIPErrorMessage",
    "DisableIPErrorSkip",
    "EnumAttachIPDev",
    "OpenIPDev",
    "CloseIPDev",
    "GetIPLastError",
    "ClearIPError",
    "SetConfigType",
    "ResetTaskSignal",
    "ReciveTaskSignal",
    "CancelTaskSignal",
    "SignalRespons",
    "ReadImgTable",
    "CreateBMPImgObject",
    "GetBMPImgInfoEntry",
    "GetBMPImgBitsEntry",
    "DeleteBMPImgObject",
    "SaveBMPFileEX",
    "AllocCYUVImg",
    "IP_ClearImg",
    "LoadBMPFile",
    "FreeImg",
};

} // namespace

std::string_view OpName(Op op)
{
    const auto index = static_cast<size_t>(op);
    // A value outside the table gives "?" rather than reading past the end.
    return index < kNames.size() ? kNames[index] : std::string_view("?");
}

std::optional<Op> OpFromName(std::string_view name)
{
    // Linear search with an exact, case-sensitive match; an unknown name gives nullopt.
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name)
            return static_cast<Op>(i);
    }
    return std::nullopt;
}

bool OpCanFail(Op op)
{
    switch (op) {
    case Op::EnumAttachIPDev:
    case Op::OpenIPDev:
    case Op::CloseIPDev:
    case Op::SetConfigType:
    case Op::ResetTaskSignal:
    case Op::ReciveTaskSignal:
    case Op::SignalRespons:
    case Op::ReadImgTable:
    case Op::CreateBMPImgObject:
    case Op::SaveBMPFileEX:
    case Op::AllocCYUVImg:
    case Op::IP_ClearImg:
    case Op::LoadBMPFile:
    case Op::FreeImg:
        return true;
    // GetIPLastError, ClearIPError, CancelTaskSignal, the error-message switches and the three
    // object operations land here, so an injected fault never applies to them.
    default:
        return false;
    }
}

} // namespace kmsim
