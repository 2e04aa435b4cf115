#include "platform/NamedEvent.h"

#include <fcntl.h>
#include <limits.h>

namespace platform {

std::optional<std::string> NamedEvent::SemaphoreName(const std::string& name)
{
    // glibc keeps named semaphores as "sem.<name>" files, so the name has
    // four bytes less than a file name.
    constexpr std::size_t kMaxLength = NAME_MAX - 4;
    if (name.empty() || name.size() > kMaxLength)
        return std::nullopt;
    for (const char c : name) {
        if (c == '/' || c == '\0')
            return std::nullopt;
    }
    if (name == "." || name == "..")
        return std::nullopt;
    return "/" + name;
}

std::unique_ptr<NamedEvent> NamedEvent::Open(const std::string& name)
{
    const auto semaphoreName = SemaphoreName(name);
    if (!semaphoreName)
        return nullptr;
    // No O_CREAT: the launcher made the event; one that does not exist
    // means nobody waits for us.
    sem_t* semaphore = sem_open(semaphoreName->c_str(), 0);
    if (semaphore == SEM_FAILED)
        return nullptr;
    return std::unique_ptr<NamedEvent>(new NamedEvent(semaphore));
}

NamedEvent::~NamedEvent()
{
    sem_close(m_semaphore);
}

bool NamedEvent::Set()
{
    return sem_post(m_semaphore) == 0;
}

} // namespace platform
