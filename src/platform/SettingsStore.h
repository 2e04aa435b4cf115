#pragma once

#include "platform/RegistryRoot.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The settings store takes the place of the registry: keys are folders below
// one folder per root, and each key keeps its values in one small text file.
//
// The store's folder is $TARVO2_REGISTRY_DIR when set, else
// $XDG_CONFIG_HOME/tarvo2, else ~/.config/tarvo2; the machine-wide root is
// its "machine" folder and the current user's root its "user" folder.
std::filesystem::path SettingsStoreDirectory();
std::filesystem::path RootDirectory(RegistryRoot root);

// One key, opened for reading or created for writing. A key holds nothing
// open between calls, so there is nothing to close.
//
// Several copies of the program, one per board, may write at the same moment:
// each value is written as a read-modify-write under an exclusive lock of the
// key, and the file is replaced whole (temporary file, fsync, rename), so a
// reader sees either the old or the new file and no copy's value is lost.
// A file that cannot be read or parsed reads as holding no values.
class RegistryKey {
public:
    // The key at `path` (parts joined by backslashes) if it exists; nullopt
    // when it does not or the path is not a valid key path.
    static std::optional<RegistryKey> Open(RegistryRoot root, std::string_view path);
    // The key at `path`, created with its parents when missing; nullopt when
    // it cannot be created.
    static std::optional<RegistryKey> Create(RegistryRoot root, std::string_view path);

    // A 32-bit value: read when the stored data is exactly four bytes,
    // whatever type it was stored with.
    std::optional<uint32_t> QueryDword(std::string_view name) const;
    // A text read into a buffer of `bufferSize` bytes: nullopt when the
    // stored data, or the text with its terminator, does not fit.
    std::optional<std::string> QueryString(std::string_view name, std::size_t bufferSize) const;

    // Stores a 32-bit value, or a text with its terminator. False when the
    // value could not be written; what was stored before then stays.
    bool SetDword(std::string_view name, uint32_t value);
    bool SetString(std::string_view name, std::string_view text);

    const std::filesystem::path& Directory() const { return m_directory; }

private:
    explicit RegistryKey(std::filesystem::path directory)
        : m_directory(std::move(directory))
    {
    }

    std::optional<std::string> QueryRaw(std::string_view name) const;
    bool SetRaw(std::string_view name, bool isDword, std::string data);

    std::filesystem::path m_directory;
};

} // namespace platform
