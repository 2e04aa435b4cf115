/*
 * Keeps settings on the file system. A root picks a folder below the store folder, a backslash key
 * path becomes nested folders, and each key's values live in one text file that the settings-file
 * functions parse and format. Open and Create check the path and the folder. A read parses the
 * whole file and picks one name, without a lock. A write takes an exclusive flock on the key's
 * lock file, rereads the file, changes one value and replaces the file through a synced temporary
 * and a rename. Dwords travel as four little-endian bytes, texts as their bytes plus one
 * terminator.
 */
#include "platform/SettingsStore.h"

#include "platform/SettingsFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace platform {

namespace {

// The file holding a key's values, and the file whose flock serialises writers of that key; both
// sit in the key's own folder.
constexpr const char* kValuesFile = "values";
constexpr const char* kLockFile = ".lock";

// An unset variable and one set to the empty string both give an empty path, which callers read as
// absent, so the next fallback is tried.
std::filesystem::path EnvPath(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? std::filesystem::path(value)
                                                : std::filesystem::path();
}

// The key's folder below the root, or empty when the path is not a key path:
// parts joined by single backslashes, none of them empty, "." or "..", or
// holding a slash or a control character.
std::filesystem::path KeyDirectory(RegistryRoot root, std::string_view path)
{
    if (path.empty())
        return {};
    // When the store folder is unknown this is empty and the parts are appended to a relative
    // path, which is why Open and Create also check RootDirectory themselves.
    std::filesystem::path directory = RootDirectory(root);
    while (true) {
        // Example: for "A\\B", end is 1 and the part is "A"; the prefix "A\\" is removed, the last
        // part "B" has no separator, end is npos, and the loop stops after appending it. A
        // trailing backslash leaves an empty last part and fails.
        const std::size_t end = path.find('\\');
        const std::string_view part = path.substr(0, end);
        // Refusing "." and ".." keeps every key path below its root folder, since no part can step
        // up or stay in place.
        if (part.empty() || part == "." || part == ".." || part.size() > 255)
            return {};
        for (const char c : part) {
            // A slash would split one part into two folders, so it is refused rather than joined.
            if (c == '/' || static_cast<unsigned char>(c) < 0x20)
                return {};
        }
        directory /= std::string(part);
        if (end == std::string_view::npos)
            break;
        path.remove_prefix(end + 1);
    }
    return directory;
}

// Closes a descriptor when it leaves scope; closing the lock file releases
// the lock.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }
    // Hands the descriptor over without closing it, so the caller can close it and check the
    // result; the destructor then skips it because m_fd is -1.
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// The whole file, or nullopt when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        return std::nullopt;
    struct stat info { };
    // Only a regular file is read; a folder, pipe or device at this path reads as absent.
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // A key's file holds a dozen short values; anything far larger is not
    // ours and reads as empty.
    constexpr off_t kLimit = 1 << 20;
    // fstat gives the size at the moment of the call; the loop below checks again, so a file that
    // grows past the limit while being read also reads as absent.
    if (info.st_size > kLimit)
        return std::nullopt;
    std::string content;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            // A read interrupted by a signal is retried; any other error makes the whole file
            // unreadable rather than partly read.
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(n));
        if (content.size() > static_cast<std::size_t>(kLimit))
            return std::nullopt;
    }
    return content;
}

bool WriteAll(int fd, const std::string& content)
{
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Replaces `target` whole: a reader sees the old file or the new one, and a
// crash leaves at worst a stray temporary file.
bool ReplaceFile(const std::filesystem::path& target, const std::string& content)
{
    // mkstemp needs a writable, null-terminated template whose trailing X's it replaces, so the
    // name is copied into a vector. The temporary sits in the target's folder so that the rename
    // stays within one file system.
    std::string temporary = (target.parent_path() / ".values.XXXXXX").string();
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    FileDescriptor fd(::mkstemp(name.data()));
    if (fd.Get() < 0)
        return false;
    const std::filesystem::path temporaryPath(name.data());
    // Each step runs only if the one before succeeded. The close is checked because some write
    // errors show only there, and Release keeps the guard from closing the descriptor a second
    // time. fchmod sets the same 0644 the lock file gets.
    const bool written = ::fchmod(fd.Get(), 0644) == 0 && WriteAll(fd.Get(), content)
        && ::fsync(fd.Get()) == 0 && ::close(fd.Release()) == 0;
    // On any failure the temporary is removed and the target stays as it was.
    if (!written || ::rename(temporaryPath.c_str(), target.c_str()) != 0) {
        ::unlink(temporaryPath.c_str());
        return false;
    }
    // Make the rename itself durable.
    FileDescriptor directory(
        ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A failed folder sync is not reported, since the new file is already in place.
    if (directory.Get() >= 0)
        ::fsync(directory.Get());
    return true;
}

} // namespace

std::filesystem::path SettingsStoreDirectory()
{
    // Example: with TARVO2_REGISTRY_DIR and XDG_CONFIG_HOME unset and HOME=/home/x, the store is
    // /home/x/.config/tarvo2. An empty result means there is no store, and every key operation
    // then fails.
    if (auto dir = EnvPath("TARVO2_REGISTRY_DIR"); !dir.empty())
        return dir;
    if (auto config = EnvPath("XDG_CONFIG_HOME"); !config.empty())
        return config / "tarvo2";
    if (auto home = EnvPath("HOME"); !home.empty())
        return home / ".config" / "tarvo2";
    return {};
}

std::filesystem::path RootDirectory(RegistryRoot root)
{
    const std::filesystem::path store = SettingsStoreDirectory();
    if (store.empty())
        return {};
    // Every root other than LocalMachine maps to the user folder.
    return store / (root == RegistryRoot::LocalMachine ? "machine" : "user");
}

std::optional<RegistryKey> RegistryKey::Open(RegistryRoot root, std::string_view path)
{
    std::filesystem::path directory = KeyDirectory(root, path);
    if (directory.empty() || RootDirectory(root).empty())
        return std::nullopt;
    std::error_code error;
    // With an error_code, is_directory does not throw; an error counts as the key not existing.
    if (!std::filesystem::is_directory(directory, error))
        return std::nullopt;
    return RegistryKey(std::move(directory));
}

std::optional<RegistryKey> RegistryKey::Create(RegistryRoot root, std::string_view path)
{
    std::filesystem::path directory = KeyDirectory(root, path);
    if (directory.empty() || RootDirectory(root).empty())
        return std::nullopt;
    std::error_code error;
    // Its error is ignored: the is_directory check below decides, and it also accepts a folder
    // another process created in the meantime.
    std::filesystem::create_directories(directory, error);
    if (!std::filesystem::is_directory(directory, error))
        return std::nullopt;
    return RegistryKey(std::move(directory));
}

std::optional<std::string> RegistryKey::QueryRaw(std::string_view name) const
{
    // The same name test SetRaw applies, so no name that SetRaw refuses can be asked for.
    if (!IsValidValueName(name))
        return std::nullopt;
    // Writers replace the file whole, so reading needs no lock.
    const auto content = ReadWholeFile(m_directory / kValuesFile);
    if (!content)
        return std::nullopt;
    // The whole file is parsed for each query; a missing file and an unreadable one both give
    // nullopt.
    StoredValues values = ParseSettingsFile(*content);
    const auto found = values.find(std::string(name));
    if (found == values.end())
        return std::nullopt;
    // The map is local to this call, so its data can be moved out.
    return std::move(found->second.data);
}

std::optional<uint32_t> RegistryKey::QueryDword(std::string_view name) const
{
    const auto data = QueryRaw(name);
    if (!data || data->size() != 4)
        return std::nullopt;
    uint32_t value = 0;
    // Little-endian: starting from the last byte and shifting left, the bytes 0A 00 00 00 give
    // 0x0000000A. The type stored with the value is not checked.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>((*data)[static_cast<std::size_t>(i)]);
    return value;
}

std::optional<std::string> RegistryKey::QueryString(
    std::string_view name, std::size_t bufferSize) const
{
    auto data = QueryRaw(name);
    // The raw data, terminator included, must fit first: with bufferSize 4, "abc\0" passes, the
    // text becomes "abc", and 3 + 1 fits below.
    if (!data || data->size() > bufferSize)
        return std::nullopt;
    const std::size_t end = data->find('\0');
    if (end != std::string::npos)
        data->resize(end);
    // The text must fit with its terminator.
    if (data->size() + 1 > bufferSize)
        return std::nullopt;
    return data;
}

bool RegistryKey::SetRaw(std::string_view name, bool isDword, std::string data)
{
    if (!IsValidValueName(name))
        return false;
    // The lock sits on its own file because the values file is replaced by rename, and a lock on
    // the replaced file would not guard the new one. O_NOFOLLOW refuses a symbolic link at the
    // lock's path.
    FileDescriptor lock(
        ::open((m_directory / kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (lock.Get() < 0)
        return false;
    // Blocks until no other writer of this key holds the lock; a signal restarts the wait.
    while (::flock(lock.Get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return false;
    }
    // Under the lock: read what other copies stored, change one value, put
    // the whole file back.
    const std::filesystem::path file = m_directory / kValuesFile;
    StoredValues values;
    // A missing or unreadable file starts from no values, so the write then leaves only this one
    // value in the file.
    if (const auto content = ReadWholeFile(file))
        values = ParseSettingsFile(*content);
    // operator[] adds the name when it is missing and otherwise overwrites both the type and the
    // data of the existing value.
    StoredValue& value = values[std::string(name)];
    value.type = isDword ? StoredValue::Type::Dword : StoredValue::Type::String;
    value.data = std::move(data);
    // The lock is still held here and goes only when lock leaves scope, after the rename.
    return ReplaceFile(file, FormatSettingsFile(values));
}

bool RegistryKey::SetDword(std::string_view name, uint32_t value)
{
    std::string data;
    // Low byte first: 10 becomes 0A 00 00 00, the order QueryDword reads back.
    for (int shift = 0; shift < 32; shift += 8)
        data += static_cast<char>((value >> shift) & 0xffu);
    return SetRaw(name, true, std::move(data));
}

bool RegistryKey::SetString(std::string_view name, std::string_view text)
{
    // A text ends at its first terminator, as the buffers it comes from do.
    const std::string_view stored = text.substr(0, text.find('\0'));
    std::string data(stored);
    data += '\0';
    return SetRaw(name, false, std::move(data));
}

} // namespace platform
