#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace platform {

// The installer's part of the settings store: the machine-wide values that
// the program reads but never writes ("Path", "Exe", and on request "Lang"
// and "User").
struct RegistrationRequest {
    std::string path; // the program's folder
    std::string exe; // the program's file name
    std::optional<uint32_t> lang; // 1: English resources
    std::optional<uint32_t> user; // non-zero: per-board values per user
};

// Writes the request; false (with a line on `errors`) when a value could not
// be written or does not fit its buffer.
bool Register(const RegistrationRequest& request, std::ostream& errors);

// The command line of the registration tool. Returns the exit code: 0 done
// (or help shown), 1 writing failed, 2 bad arguments.
int RunRegistrationTool(
    const std::vector<std::string>& arguments, std::ostream& out, std::ostream& errors);

} // namespace platform
