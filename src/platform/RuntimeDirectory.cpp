#include "platform/RuntimeDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform {

std::filesystem::path RuntimeDirectory()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && runtime[0] == '/')
        return runtime;

    const uid_t uid = ::getuid();
    const std::filesystem::path fallback = "/tmp/tarvo2-" + std::to_string(uid);
    if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // /tmp is shared: use the folder only if it is ours, a real folder and
    // closed to others.
    struct stat info { };
    if (::lstat(fallback.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != uid
        || (info.st_mode & 077) != 0)
        return {};
    return fallback;
}

} // namespace platform
