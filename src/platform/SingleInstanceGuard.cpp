/*
 * Takes a non-blocking exclusive flock on a lock file named after the guard in the runtime folder.
 * The descriptor stays open as long as the guard lives; Release drops only the lock, and the
 * destructor closes the file.
 */
#include "platform/SingleInstanceGuard.h"

#include "platform/RuntimeDirectory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

std::unique_ptr<SingleInstanceGuard> SingleInstanceGuard::Create(const std::string& name)
{
    // A slash would turn the name into a path into another folder, so such names are refused.
    if (name.empty() || name.find('/') != std::string::npos)
        return nullptr;
    const std::filesystem::path directory = RuntimeDirectory();
    if (directory.empty())
        return nullptr;
    const std::filesystem::path path = directory / (name + ".lock");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return nullptr;
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    // EWOULDBLOCK means another process holds the lock: the guard is still returned, unowned, so
    // the caller can tell. Other errors give null.
    if (result != 0 && errno != EWOULDBLOCK) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<SingleInstanceGuard>(new SingleInstanceGuard(fd, result == 0));
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    ::close(m_fd);
}

void SingleInstanceGuard::Release()
{
    if (!m_bOwned)
        return;
    ::flock(m_fd, LOCK_UN);
    m_bOwned = false;
}

} // namespace platform
