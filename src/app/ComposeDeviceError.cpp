#include "app/ComposeDeviceError.h"

#include "device/DeviceLibrary.h"
#include "res/Strings.h"

namespace {

struct CodeText {
    uint32_t code;
    int id;
};

constexpr int kDriverErrorId = 138; // every code the tables do not list

constexpr CodeText kOpenTable[] = {
    { 0x20101, 140 },
    { 0x20102, 142 },
    { 0x20103, 133 },
    { 0x20104, 134 },
    { 0x20105, 135 },
    { 0x20106, 136 },
    { 0x20107, 141 },
    { 0x20108, 138 },
    { 0x20109, 150 },
    { 0x2010A, 144 },
    { 0x2010B, 147 },
    { 0x2010C, 145 },
    { 0x2010D, 148 },
    { 0x2010E, 149 },
    { 0x2010F, 146 },
    { 0x20203, 137 },
};

// After enumeration the same "driver not running" code means the unit was
// not recognised at all.
constexpr CodeText kEnumerateTable[] = {
    { 0x20102, 132 },
    { 0x20103, 133 },
    { 0x20104, 134 },
    { 0x20105, 135 },
    { 0x20106, 136 },
    { 0x20203, 137 },
};

template <std::size_t N> int Lookup(const CodeText (&table)[N], uint32_t code)
{
    for (const CodeText& entry : table) {
        if (entry.code == code)
            return entry.id;
    }
    return kDriverErrorId;
}

} // namespace

int DeviceErrorStringId(DeviceErrorTable table, uint32_t code)
{
    return table == DeviceErrorTable::Open ? Lookup(kOpenTable, code)
                                           : Lookup(kEnumerateTable, code);
}

std::string ComposeDeviceError(DeviceErrorTable table)
{
    std::string text
        = table == DeviceErrorTable::Open ? "[ OpenIPDev ]\n" : "[ EnumAttachIPDev ]\n";
    const uint32_t code = Device().GetIPLastError();
    // A text the table lacks adds nothing: the box shows the prefix alone.
    text += res::LoadString(DeviceErrorStringId(table, code));
    return text;
}
