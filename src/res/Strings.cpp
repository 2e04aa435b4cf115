/*
 * Looks up texts by id in the active module's string table, either returning them as they are or
 * using them as printf formats. Both lookups read the module active at the time of the call.
 */
#include "res/Strings.h"

#include "res/ResourceModule.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace res {

namespace {

// Linear search; the first entry with the id wins. Null means the table has no such id.
const char* FindText(const ResourceModule& module, int id)
{
    for (std::size_t i = 0; i < module.stringCount; ++i) {
        if (module.strings[i].id == id)
            return module.strings[i].text;
    }
    return nullptr;
}

} // namespace

std::string LoadString(int id, bool* found)
{
    const char* text = FindText(ActiveModule(), id);
    // The `found` argument may be null when the caller does not need to know whether the id
    // exists.
    if (found != nullptr)
        *found = text != nullptr;
    return text != nullptr ? std::string(text) : std::string();
}

std::string FormatString(int id, ...)
{
    const char* format = FindText(ActiveModule(), id);
    if (format == nullptr)
        return {};

    va_list args;
    va_start(args, id);
    va_list measure;
    // vsnprintf uses up a va_list, so the length is measured on a copy and `args` stays fresh for
    // the second pass.
    va_copy(measure, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string result;
    // A negative length (an encoding error) or an empty result gives an empty string. For example,
    // with the English format "Zoom:%d" and 4 as the argument, the length is 6, the buffer holds 7
    // bytes, and the result is "Zoom:4".
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        result.assign(buffer.data(), static_cast<std::size_t>(length));
    }
#pragma GCC diagnostic pop
    va_end(args);
    return result;
}

} // namespace res
