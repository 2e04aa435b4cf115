#pragma once

#include <memory>
#include <string>

namespace platform {

// One copy of the program per board: an exclusive lock on a file named after
// the guard ("TarvoMutex3") in the per-user runtime folder. The system drops
// the lock when the process ends, however it ends.
class SingleInstanceGuard {
public:
    // Takes the guard. Null when the lock file cannot be made at all (the
    // program then runs unguarded); otherwise AlreadyExists() tells whether
    // another process holds it.
    static std::unique_ptr<SingleInstanceGuard> Create(const std::string& name);

    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // True when another copy held the guard at creation; this one then owns
    // nothing.
    bool AlreadyExists() const { return !m_bOwned; }
    // Gives the guard up; does nothing when it is not owned.
    void Release();

private:
    SingleInstanceGuard(int fd, bool owned)
        : m_fd(fd)
        , m_bOwned(owned)
    {
    }

    int m_fd;
    bool m_bOwned;
};

} // namespace platform
