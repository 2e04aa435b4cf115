/*
 * Records the installation values in the machine-wide settings root. RunRegistrationTool reads
 * option/value pairs into a RegistrationRequest, fills in a default folder and name, and passes
 * the request to Register. Register checks both lengths against the settings buffers, writes Path
 * and Exe under the tool key and Lang there too, and writes User under the vendor key; Lang and
 * User are written only when they were given.
 */
#include "platform/Registration.h"

#include "platform/SettingsLayout.h"
#include "platform/SettingsStore.h"

#include <charconv>
#include <cstdint>
#include <filesystem>

namespace platform {

namespace {

constexpr const char* kUsage
    = "Usage: tarvo2-register [options]\n"
      "\n"
      "Records the Tarvo2 installation in the settings store, as an installer does.\n"
      "Without --path and --exe the program's own folder and name are taken from\n"
      "--program, or default to the folder of this tool and \"tarvo2\".\n"
      "\n"
      "Options:\n"
      "  --path DIR        folder of the program (value \"Path\", up to 255 bytes)\n"
      "  --exe NAME        file name of the program (value \"Exe\", up to 63 bytes)\n"
      "  --program FILE    the program file: sets both --path and --exe\n"
      "  --lang N          user interface language: 1 English, 0 Japanese (\"Lang\")\n"
      "  --user N          non-zero: keep per-board settings per user (\"User\")\n"
      "  --help            show this text\n"
      "\n"
      "The settings store is in $TARVO2_REGISTRY_DIR, else $XDG_CONFIG_HOME/tarvo2,\n"
      "else ~/.config/tarvo2.\n";

// Accepts only a whole decimal number that fits in 32 bits: "12" gives 12, while "12x", "-1", ""
// and values past the 32-bit range fail.
std::optional<uint32_t> ParseNumber(const std::string& text)
{
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}

std::string OwnFolder()
{
    std::error_code error;
    // Resolves the running program through /proc. On error the folder is empty, which Register
    // then rejects.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().string();
}

} // namespace

bool Register(const RegistrationRequest& request, std::ostream& errors)
{
    // The +1 leaves room for a terminating byte, so a buffer of N bytes takes a text of at most
    // N-1 bytes.
    if (request.path.empty() || request.path.size() + 1 > settings::kPathBufferSize) {
        errors << "tarvo2-register: the path must be 1 to " << settings::kPathBufferSize - 1
               << " bytes\n";
        return false;
    }
    if (request.exe.empty() || request.exe.size() + 1 > settings::kExeBufferSize) {
        errors << "tarvo2-register: the program name must be 1 to " << settings::kExeBufferSize - 1
               << " bytes\n";
        return false;
    }

    auto tool = RegistryKey::Create(RegistryRoot::LocalMachine, settings::kToolKey);
    if (!tool) {
        errors << "tarvo2-register: cannot create the settings key in "
               << RootDirectory(RegistryRoot::LocalMachine).string() << "\n";
        return false;
    }
    // The && chain stops at the first failed write; values already written stay in the store.
    bool ok = tool->SetString(settings::kPath, request.path)
        && tool->SetString(settings::kExe, request.exe);
    if (ok && request.lang)
        ok = tool->SetDword(settings::kLang, *request.lang);
    if (ok && request.user) {
        // User lives under a different key, which is created only when User was asked for.
        auto vendor = RegistryKey::Create(RegistryRoot::LocalMachine, settings::kVendorKey);
        ok = vendor && vendor->SetDword(settings::kUser, *request.user);
    }
    if (!ok)
        errors << "tarvo2-register: writing the settings failed\n";
    return ok;
}

int RunRegistrationTool(
    const std::vector<std::string>& arguments, std::ostream& out, std::ostream& errors)
{
    RegistrationRequest request;
    // Every option except --help consumes the next argument as its value, so an option at the end
    // without a value exits with 2. --help only wins if it is reached before such an error.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--help" || option == "-h") {
            out << kUsage;
            return 0;
        }
        if (i + 1 >= arguments.size()) {
            errors << "tarvo2-register: unknown option or missing value: " << option << "\n"
                   << "Try 'tarvo2-register --help'.\n";
            return 2;
        }
        const std::string& value = arguments[++i];
        if (option == "--path") {
            request.path = value;
        } else if (option == "--exe") {
            request.exe = value;
        } else if (option == "--program") {
            // Relative paths are made absolute against the current folder: "bin/tarvo2" gives path
            // <cwd>/bin and exe "tarvo2". Options apply in order, so a later --path or --exe
            // overrides this, and this overrides earlier ones.
            const std::filesystem::path program(value);
            request.path = std::filesystem::absolute(program).parent_path().string();
            request.exe = program.filename().string();
        } else if (option == "--lang" || option == "--user") {
            const auto number = ParseNumber(value);
            if (!number) {
                errors << "tarvo2-register: " << option << " takes a number, not '" << value
                       << "'\n";
                return 2;
            }
            (option == "--lang" ? request.lang : request.user) = number;
        } else {
            errors << "tarvo2-register: unknown option: " << option << "\n"
                   << "Try 'tarvo2-register --help'.\n";
            return 2;
        }
    }
    // Defaults are filled in only after all options are read, so they never hide an explicit
    // value.
    if (request.path.empty())
        request.path = OwnFolder();
    if (request.exe.empty())
        request.exe = "tarvo2";
    return Register(request, errors) ? 0 : 1;
}

} // namespace platform
