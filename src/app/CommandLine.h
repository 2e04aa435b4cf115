#pragma once

#include <cstdint>
#include <optional>
#include <ostream>

// What the launcher (or the user) passes, by position: board, mode, view
// width, view height, event name. Fields that fail their test stay unset.
struct StartArguments {
    std::optional<int32_t> boardNo; // 0 to 15
    std::optional<int32_t> type; // 0 to 2
    std::optional<int32_t> xLng; // 0 or more
    std::optional<int32_t> yLng; // 0 or more
    const char* eventName = nullptr; // 1 to 255 bytes
};

// Reads the positional arguments; they count only when there are at least
// two of them, and those after the fifth are ignored.
StartArguments ParseStartArguments(int argc, const char* const* argv);

// A decimal number read as the C library's atoi reads it (leading blanks, a
// sign, digits up to the first other character; no digits gives 0), except
// that a number outside 32 bits gives nothing instead of an undefined value.
std::optional<int32_t> ParseDecimal(const char* text);

// --help and --version, which are never positional arguments. Returns the
// exit code when one was given (after printing), nothing otherwise.
std::optional<int> HandleInformationOptions(
    int argc, const char* const* argv, std::ostream& out, std::ostream& errors);
