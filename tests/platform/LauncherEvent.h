/*
 * Plays the launcher's part in the named-event tests. It creates a new POSIX semaphore named "/"
 * plus the given name with a count of zero. It lets a test read that count, then closes and
 * unlinks it when destroyed.
 */
#pragma once

#include <fcntl.h>
#include <semaphore.h>

#include <string>

// The launcher's side: creates the event and waits on it.
class LauncherEvent {
public:
    explicit LauncherEvent(std::string name)
        : m_name(std::move(name))
    {
        // O_EXCL makes this fail if the name already exists, and Valid then reports false.
        m_semaphore = sem_open(("/" + m_name).c_str(), O_CREAT | O_EXCL, 0600, 0);
    }
    ~LauncherEvent()
    {
        if (m_semaphore != SEM_FAILED) {
            sem_close(m_semaphore);
            sem_unlink(("/" + m_name).c_str());
        }
    }
    LauncherEvent(const LauncherEvent&) = delete;
    LauncherEvent& operator=(const LauncherEvent&) = delete;
    bool Valid() const { return m_semaphore != SEM_FAILED; }
    int Count() const
    {
        int value = -1;
        sem_getvalue(m_semaphore, &value);
        return value;
    }

private:
    std::string m_name;
    sem_t* m_semaphore;
};
