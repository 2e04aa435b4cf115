#pragma once

#include <memory>
#include <optional>
#include <string>

#include <semaphore.h>

namespace platform {

// The launcher's named event: a POSIX named semaphore that the launcher
// created and waits on. Setting the event posts the semaphore once.
class NamedEvent {
public:
    // Opens the launcher's event; null when the name cannot form a
    // semaphore name or no such semaphore exists. Never creates one.
    static std::unique_ptr<NamedEvent> Open(const std::string& name);

    // The semaphore name for an event name: "/" and the name. Nullopt when
    // the name is empty, holds a slash or is too long for the system.
    static std::optional<std::string> SemaphoreName(const std::string& name);

    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    // Sets the event; false when the post failed.
    bool Set();

private:
    explicit NamedEvent(sem_t* semaphore)
        : m_semaphore(semaphore)
    {
    }

    sem_t* m_semaphore;
};

} // namespace platform
